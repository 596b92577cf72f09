#pragma once

#include "EngineParameters.h"

// Tone and envelope base periods of a note, in chip period units.
struct BasePeriods
{
    double tone = 0.0;
    double envelope = 0.0;
};

namespace tuning
{
// Envelope-to-tone ratio for the ratioIdx parameter; any other value counts as 1.
double envelopeRatio (double ratioIdx) noexcept;

// Frequency in hertz of a MIDI note (A4 = note 69 = 440 Hz); 440 without a note.
double noteFrequency (int midiNote) noexcept;

// "Native Pitch" rounds both periods down to whole chip periods; "Perfect Pitch" keeps the
// fractions; a manual envelope replaces the envelope period. The tone period gives a square
// wave one octave below the note's frequency.
BasePeriods basePeriods (double frequencyHz, const EngineParameters& parameters) noexcept;
} // namespace tuning
