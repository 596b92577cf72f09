#pragma once

#include <atomic>

// Counts heap allocations and mutex locks made by the current thread while a guard is alive.
// The counting hooks (global operator new/delete and pthread_mutex_lock) are defined in
// AudioThreadGuard.cpp, which only the real-time test executable links.
namespace audio_thread_guard
{
struct Counts
{
    long allocations = 0;
    long locks = 0;
};

class Scope
{
public:
    Scope() noexcept;
    ~Scope();
    Counts counts() const noexcept;

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};
} // namespace audio_thread_guard
