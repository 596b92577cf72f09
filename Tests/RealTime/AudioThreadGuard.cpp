/*
 * Counts heap allocations and mutex locks made by the current thread while an
 * audio_thread_guard::Scope is alive, by replacing the global operator new/delete and
 * pthread_mutex_lock. The flag and counters are thread_local, so other threads never add to them.
 * A Scope zeroes both counts and starts watching, counts() reads them, and its destructor stops
 * watching. Each delete form calls free, because every new form here gets its memory from malloc
 * or aligned_alloc.
 */
#include "Support/AudioThreadGuard.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool watching = false;
thread_local long allocations = 0;
thread_local long locks = 0;

void* allocate (std::size_t size)
{
    if (watching)
        ++allocations;
    // A request for 0 bytes becomes 1, so a zero-size new still gets a non-null block from malloc.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (watching)
        ++allocations;
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up:
    // 10 bytes at alignment 16 gives (10 + 15) / 16 * 16 = 16.
    if (auto* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// Every mutex in the process (JUCE's CriticalSection, std::mutex) goes through here.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    // RTLD_NEXT finds the next pthread_mutex_lock after this one. The lookup runs once, on the
    // first lock.
    static const auto realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (watching)
        ++locks;
    return realLock (mutex);
}

namespace audio_thread_guard
{
Scope::Scope() noexcept
{
    allocations = 0;
    locks = 0;
    watching = true;
}

Scope::~Scope()
{
    watching = false;
}

Counts Scope::counts() const noexcept
{
    return { allocations, locks };
}
} // namespace audio_thread_guard
