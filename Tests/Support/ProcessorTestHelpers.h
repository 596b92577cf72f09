#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace test_support
{
// Counts the host notifications that say the state outside the parameters changed, for as
// long as it lives.
struct HostNotifications : juce::AudioProcessorListener
{
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    juce::AudioProcessor& processor;
    int count = 0;
};

// The system clipboard needs an X display on Linux (the test command runs the tests under
// xvfb-run); without one, clipboard tests are skipped rather than failed.
inline bool clipboardAvailable()
{
    const auto* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
        return false;

    const auto probe = "clipboard probe " + juce::String (juce::Time::getHighResolutionTicks());
    juce::SystemClipboard::copyTextToClipboard (probe);
    return juce::SystemClipboard::getTextFromClipboard() == probe;
}
} // namespace test_support
