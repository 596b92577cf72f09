#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// Runs the next message on the platform's queue (juce_events, Linux); not in the module's headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lv2Wrapper
{
// The framework's message thread inside an LV2 host, which has no JUCE message loop: while no
// window is open, a thread of the plug-in's own runs the messages (the parameter catch-up's timer,
// the value tree's flushes). A window makes the host's UI thread the message thread instead
// (HostDrivenLoop), since X11 windows belong to the thread that drives them.
class MessageThread final : public juce::Thread
{
public:
    MessageThread();
    ~MessageThread() override;

    void start();
    void stop();

private:
    void run() override;

    juce::WaitableEvent started;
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
