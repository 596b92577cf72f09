#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths that name something other than a regular file, or a file that will not hold still: what a
// reader must refuse without blocking and without reading without end.
namespace oddFiles
{
enum class Kind
{
    fifo,            // a named pipe nobody writes to: opening it for reading would wait
    linkToZero,      // a symbolic link to /dev/zero: reports size 0, reads without end
    linkToUrandom,   // a symbolic link to /dev/urandom
    folder,
    linkLoop,        // a link to a link to the first
    growing          // a regular file that a writer thread keeps appending to
};

struct Case
{
    const char* label;
    Kind kind;
};

inline const std::vector<Case>& cases()
{
    static const std::vector<Case> all { { "a FIFO", Kind::fifo },
                                         { "a link to /dev/zero", Kind::linkToZero },
                                         { "a link to /dev/urandom", Kind::linkToUrandom },
                                         { "a folder", Kind::folder },
                                         { "a link loop", Kind::linkLoop },
                                         { "a file that grows while it is read", Kind::growing } };
    return all;
}

// Makes `path` that kind of entry and removes it again on destruction. A growing file starts
// just under `cap` bytes (sparse, so nothing is written for it) and gains 64 KiB at a time
// until it is 4 MiB past the cap or the entry goes.
class Entry
{
public:
    Entry (Kind kindToMake, const juce::File& where, std::size_t cap) : kind (kindToMake), path (where)
    {
        const auto* name = path.getFullPathName().toRawUTF8();

        switch (kind)
        {
            case Kind::fifo:           made = ::mkfifo (name, 0600) == 0; break;
            case Kind::linkToZero:     made = ::symlink ("/dev/zero", name) == 0; break;
            case Kind::linkToUrandom:  made = ::symlink ("/dev/urandom", name) == 0; break;
            case Kind::folder:         made = path.createDirectory().wasOk(); break;
            case Kind::linkLoop:
            {
                const auto other = path.getSiblingFile (path.getFileName() + ".other").getFullPathName();
                made = ::symlink (other.toRawUTF8(), name) == 0 && ::symlink (name, other.toRawUTF8()) == 0;
                break;
            }
            case Kind::growing:
            {
                const auto start = cap > 4096 ? cap - 4096 : 0;
                const auto fd = ::open (name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                made = fd >= 0 && ::ftruncate (fd, static_cast<off_t> (start)) == 0;
                if (fd >= 0)
                    ::close (fd);
                if (made)
                    writer = std::thread ([this, name = std::string (name), end = cap + (4u << 20)] { append (name, end); });
                break;
            }
        }
    }

    ~Entry()
    {
        stop = true;
        if (writer.joinable())
            writer.join();

        ::unlink (path.getFullPathName().toRawUTF8());
        ::unlink (path.getSiblingFile (path.getFileName() + ".other").getFullPathName().toRawUTF8());
        if (kind == Kind::folder)
            path.deleteRecursively();
    }

    Entry (const Entry&) = delete;
    Entry& operator= (const Entry&) = delete;

    bool made = false;

private:
    void append (const std::string& name, std::size_t end)
    {
        const auto fd = ::open (name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return;

        const std::vector<char> chunk (64 * 1024, 'x');
        struct stat info {};
        while (! stop && ::fstat (fd, &info) == 0 && static_cast<std::size_t> (info.st_size) < end)
            if (::write (fd, chunk.data(), chunk.size()) < 0)
                break;

        ::close (fd);
    }

    Kind kind;
    juce::File path;
    std::atomic<bool> stop { false };
    std::thread writer;
};

// Ends the whole test program when a step takes far longer than it may: a reader that blocks on
// a pipe or reads without end would otherwise hang the test run until its time-out.
class Watchdog
{
public:
    Watchdog (std::string whatToName, std::chrono::milliseconds limit) : what (std::move (whatToName))
    {
        thread = std::thread ([this, limit] {
            std::unique_lock<std::mutex> lock (mutex);
            if (! done.wait_for (lock, limit, [this] { return finished; }))
            {
                std::fprintf (stderr, "\nwatchdog: %s did not return within %lld ms\n", what.c_str(),
                              static_cast<long long> (limit.count()));
                std::_Exit (EXIT_FAILURE);
            }
        });
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};
} // namespace oddFiles
