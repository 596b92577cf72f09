#include "MessageThread.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace lv2Wrapper
{
// The name shows in a thread list (top, /proc); Linux keeps 15 characters of it.
MessageThread::MessageThread() : Thread ("Brindle LV2 msg")
{
    wakeDescriptor = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    jassert (wakeDescriptor >= 0);
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    start();
}

MessageThread::~MessageThread()
{
    // No stopDispatchLoop(): the loop here ends with the thread, and a quit message would stop
    // every later message of the process's message manager from being posted.
    stop();
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    if (wakeDescriptor >= 0)
        close (wakeDescriptor);
}

void MessageThread::start()
{
    started.reset();
    watchedChanged.store (true);
    startThread (Priority::normal);
    started.wait (10000);
}

void MessageThread::stop()
{
    signalThreadShouldExit();
    wake();
    stopThread (-1);
}

void MessageThread::fdCallbacksChanged()
{
    watchedChanged.store (true);
    wake();
}

void MessageThread::wake() noexcept
{
    if (wakeDescriptor < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write (wakeDescriptor, &one, sizeof (one));
}

void MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();

    // The wake descriptor first, then those JUCE's loop watches.
    std::vector<pollfd> watched;
    while (! threadShouldExit())
    {
        if (watchedChanged.exchange (false))
        {
            watched.assign (1, pollfd { wakeDescriptor, POLLIN, 0 });
            for (const auto descriptor : juce::LinuxEventLoopInternal::getRegisteredFds())
                watched.push_back ({ descriptor, POLLIN, 0 });
        }

        if (poll (watched.data(), static_cast<nfds_t> (watched.size()), -1) < 0)
        {
            if (errno == EINTR)
                continue;
            // Nothing to wait on that poll accepts: fall back to looking now and then.
            sleep (100);
            watchedChanged.store (true);
            continue;
        }

        if (watched.front().revents != 0)
        {
            std::uint64_t count;
            [[maybe_unused]] const auto drained = read (wakeDescriptor, &count, sizeof (count));
        }

        for (auto it = std::next (watched.begin()); it != watched.end(); ++it)
        {
            if (it->revents == 0)
                continue;

            if ((it->revents & POLLNVAL) == 0)
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (it->fd);

            // A descriptor closed or hung up stays ready for ever: poll() skips it (a negative
            // descriptor) until the watched set changes, rather than wake without end.
            if ((it->revents & (POLLNVAL | POLLHUP | POLLERR)) != 0)
                it->fd = -1;
        }
    }
}

HostDrivenLoop::HostDrivenLoop()
{
    messageThread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

HostDrivenLoop::~HostDrivenLoop()
{
    messageThread->start();
}

void HostDrivenLoop::runPendingMessages()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace lv2Wrapper
