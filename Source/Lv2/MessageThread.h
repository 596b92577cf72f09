#pragma once

#include <juce_events/juce_events.h>
// JUCE's own interface to the descriptors its Linux message loop watches (the message queue's
// socket, an X display's connection), as its VST3 wrapper hands them to a host's run loop.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>

namespace juce
{
// Runs the next message on the platform's queue (juce_events, Linux); not in the module's headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lv2Wrapper
{
// The framework's message thread inside an LV2 host, which has no JUCE message loop: while no
// window is open, a thread of the plug-in's own runs the messages (the value tree's flushes, a
// restored state's notices). A window makes the host's UI thread the message thread instead
// (HostDrivenLoop), since X11 windows belong to the thread that drives them.
//
// The thread sleeps in poll() on the descriptors JUCE's loop watches, with no timeout: every
// message (a timer's callback too: JUCE's timer thread posts one when a timer is due) writes to
// the message queue's socket and wakes it. A descriptor of its own wakes it to stop, and when
// the set of watched descriptors changes.
class MessageThread final : public juce::Thread, private juce::LinuxEventLoopInternal::Listener
{
public:
    MessageThread();
    ~MessageThread() override;

    void start();
    void stop();

private:
    void run() override;
    void fdCallbacksChanged() override;
    void wake() noexcept;

    juce::WaitableEvent started;
    int wakeDescriptor = -1;
    std::atomic<bool> watchedChanged { true };
};

// While a window is open: the host's UI thread is the message thread, and runs the pending
// messages when the host calls the window's idle function.
class HostDrivenLoop
{
public:
    HostDrivenLoop();
    ~HostDrivenLoop();

    void runPendingMessages();

private:
    juce::SharedResourcePointer<MessageThread> messageThread;
};
} // namespace lv2Wrapper
