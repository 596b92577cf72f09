#include "Tuning.h"

#include "PsgTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The envelope's base period is an eighth of the tone's: the envelope then steps eight times
// per toggle of the tone, sixteen per cycle of the square, so a sawtooth (32 steps) spans
// exactly two cycles of the tone and a triangle (64) four. Envelope and tone stay locked in
// phase (the sawtooth an octave below the tone), and a tone that gates the envelope cuts the
// same slices out of it on every pass. The ratio multiplies the eighth, its names ("1:1" to
// "3:2") being the factor; each keeps a few whole envelope cycles against a few whole tone
// cycles. "Native Pitch" rounds the product down to a whole period, so there the lock holds
// only to within one period unit.
constexpr double envelopeStepsPerToneStep = 8.0;
} // namespace

namespace tuning
{
double envelopeRatio (double ratioIdx) noexcept
{
    static constexpr std::array<double, 8> ratios { 1.0, 0.75, 0.5, 0.25, 3.0, 2.5, 2.0, 1.5 };

    for (std::size_t i = 0; i < ratios.size(); ++i)
        if (ratioIdx == static_cast<double> (i))
            return ratios[i];

    return 1.0;
}

double noteFrequency (int midiNote) noexcept
{
    if (midiNote < 0)
        return 440.0;

    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

BasePeriods basePeriods (double frequencyHz, const EngineParameters& parameters) noexcept
{
    const auto raw = psg::clockStepsPerSecond / std::max (frequencyHz, 0.1);
    const auto ratio = envelopeRatio (parameters[Param::ratioIdx]);

    BasePeriods periods;

    if (parameters[Param::perfectTune] == 1.0)
    {
        periods.tone = std::max (raw, 1.0);
        periods.envelope = std::max (periods.tone / envelopeStepsPerToneStep * ratio, 1.0);
    }
    else
    {
        periods.tone = std::max (std::floor (raw), 1.0);
        periods.envelope = std::max (std::floor (periods.tone / envelopeStepsPerToneStep * ratio), 1.0);
    }

    if (parameters[Param::envMode] == 1.0)
        periods.envelope = parameters[Param::manualEnvVal];

    return periods;
}
} // namespace tuning
