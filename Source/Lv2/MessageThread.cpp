#include "MessageThread.h"

namespace lv2Wrapper
{
MessageThread::MessageThread() : Thread ("Brindle LV2 messages")
{
    start();
}

MessageThread::~MessageThread()
{
    // No stopDispatchLoop(): the loop here ends with the thread, and a quit message would stop
    // every later message of the process's message manager from being posted.
    stop();
}

void MessageThread::start()
{
    started.reset();
    startThread (Priority::normal);
    started.wait (10000);
}

void MessageThread::stop()
{
    signalThreadShouldExit();
    stopThread (-1);
}

void MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();

    while (! threadShouldExit())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            sleep (1);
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
