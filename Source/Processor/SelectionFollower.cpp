/*
 * Copies the two parameters' current plain values into the bank's selection, once at construction
 * and again on every change a listener callback reports, so the bank starts in step with the
 * parameters' current values.
 */
#include "SelectionFollower.h"

SelectionFollower::SelectionFollower (juce::RangedAudioParameter& sampleParameter,
                                      juce::RangedAudioParameter& ornamentParameter, InstrumentBank& bankToSelectIn)
    : sample (sampleParameter), ornament (ornamentParameter), bank (bankToSelectIn)
{
    sample.addListener (this);
    ornament.addListener (this);
    follow();
}

SelectionFollower::~SelectionFollower()
{
    sample.removeListener (this);
    ornament.removeListener (this);
}

void SelectionFollower::follow() noexcept
{
    const auto plain = [] (const juce::RangedAudioParameter& parameter) {
        // convertFrom0to1 maps the normalised value back to the parameter's own range, and the
        // cast truncates toward zero, so 3.0 becomes 3.
        return static_cast<int> (parameter.convertFrom0to1 (parameter.getValue()));
    };

    // The sample parameter counts from 1, the bank's slots from 0; ornament 0 stands for none.
    bank.selectSample (plain (sample) - 1);
    bank.selectOrnament (plain (ornament));
}
