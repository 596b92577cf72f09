/*
 * Converts tracker samples and ornaments into the bank's steps and writes them into an
 * `InstrumentBank`. For a sample, each line is first mapped literally. `historyOf` then replays
 * the tracker's noise accumulator and volume slide over the record and its loop passes, and
 * `applyRules` rewrites the noise field and the slide where the literal step would play something
 * else. `trackerFrames` and `ourFrames` simulate the same frames, one by the tracker's arithmetic
 * and one by the bank sequencer's; every step where they still differ is named in a notice.
 * `addModule` gathers converted instruments and notices per module, and the apply functions write
 * them only for an accepted verdict.
 */
#include "TrackerInstrument.h"

#include "Engine/PsgTables.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace trackerImport
{
namespace
{
constexpr int maxSteps = bank::numSteps;
constexpr int loopPasses = 40;   // enough for every accumulator pattern to repeat or to drift visibly
constexpr int noiseRange = psg::noisePeriodRange;
constexpr int maxVolume = psg::maxVolume;
constexpr int periodRange = static_cast<int> (psg::tonePeriodRange);   // both sides wrap the tone period to 12 bits
constexpr int envelopeSumBits = 8;    // both envelope accumulators are one signed byte
constexpr int envelopeRange = 1 << envelopeSumBits;
constexpr int maxOrnamentOffset = bank::maxOrnamentOffset;
constexpr int toneOffsetRange = 65536; // the tracker's tone accumulator is 16 bits

constexpr int longestName = 16;       // what the grid's name field holds

constexpr bool sameKey (const char* a, const char* b) noexcept
{
    return std::string_view (a) == std::string_view (b);
}

// Every imported value lands in a field of ours.
constexpr bool everyMappedFieldIsOurs() noexcept
{
    // A nested linear search at compile time; its cost falls on the build only.
    for (const auto& mapped : mappedFields)
    {
        bool found = false;
        for (const auto& field : sampleFields)
            found = found || sameKey (mapped.key, field.key);
        if (! found)
            return false;
    }
    return true;
}

static_assert (everyMappedFieldIsOurs(), "a mapped field's key is not in SampleFields.h");

std::size_t at (int index) noexcept { return static_cast<std::size_t> (index); }

// Remainder in 0..range-1.
int wrap (int value, int range) noexcept
{
    // `%` keeps the sign of the dividend, so a negative remainder is shifted up. `wrap (-3, 32)`
    // is 29 and `wrap (35, 32)` is 3; `range` must be positive.
    const auto r = value % range;
    return r < 0 ? r + range : r;
}

int signedByte (int value) noexcept { return signExtend (value, envelopeSumBits); }

// A record's length and loop made playable by our sequencer: at most 64 steps, at least one,
// and a loop inside them.
struct Bounds
{
    // The defaults describe one step that loops on itself.
    int length = 1, loopStart = 0, loopEnd = 0;
    bool cut = false, loopPastEnd = false, noLines = false;
};

Bounds boundsOf (std::size_t length, int loop) noexcept
{
    Bounds b;
    b.noLines = length == 0;
    b.cut = length > static_cast<std::size_t> (maxSteps);
    // An 80-line record with loop 70 is cut to 64 steps, and its loop, now past the end, becomes
    // the last step: 63..63. A 10-line record with loop 3 plays 0..9 and loops 3..9. An empty
    // record gets length 1.
    b.length = static_cast<int> (std::clamp<std::size_t> (length, 1, maxSteps));
    // An empty record reports only `noLines`, never `loopPastEnd`.
    b.loopPastEnd = ! b.noLines && (loop < 0 || loop >= b.length);
    b.loopStart = b.loopPastEnd || b.noLines ? b.length - 1 : loop;
    b.loopEnd = b.length - 1;
    return b;
}

// Positions as both sequencers visit them: the whole record, then the loop again and again.
std::vector<int> playOrder (int loopStart, int loopEnd)
{
    std::vector<int> order;
    // The reserve is the exact count. A loop of 3..9 gives 10 + 40 × 7 = 290 positions.
    order.reserve (at (loopEnd + 1 + loopPasses * (loopEnd - loopStart + 1)));

    for (int position = 0; position <= loopEnd; ++position)
        order.push_back (position);

    for (int pass = 0; pass < loopPasses; ++pass)
        for (int position = loopStart; position <= loopEnd; ++position)
            order.push_back (position);

    return order;
}

// The lines that play: at most 64, and a silent line for an empty record.
std::vector<TrackerLine> playedLines (const TrackerSample& sample, const Bounds& b)
{
    if (b.noLines)
        return { TrackerLine {} };

    // When lines exist, `b.length` never exceeds `lines.size()`, so the range stays inside the
    // record.
    return { sample.lines.begin(), sample.lines.begin() + b.length };
}

void addNotice (std::vector<Notice>& notices, NoticeKind kind, bool ornament, int number, int module, std::uint64_t steps = 0)
{
    notices.push_back ({ kind, ornament, number, module, steps });
}

void addBoundsNotices (std::vector<Notice>& notices, const Bounds& b, bool ornament, int number, int module)
{
    // `noLines` comes alone; `cut` and `loopPastEnd` may come together, in this order.
    if (b.noLines)     addNotice (notices, NoticeKind::noLines, ornament, number, module);
    if (b.cut)         addNotice (notices, NoticeKind::lengthCut, ornament, number, module);
    if (b.loopPastEnd) addNotice (notices, NoticeKind::loopPastEnd, ornament, number, module);
}

// Bit n stands for step n, or for sample n in a `samplesNotImported` notice; n must be below 64.
std::uint64_t stepBit (int step) noexcept { return std::uint64_t { 1 } << static_cast<unsigned> (step); }

// "made for 48.828 Hz frames, plays at 50 Hz (2.4% faster)"
juce::String frameRateText (int milliHertz)
{
    const auto hertz = [] (int mHz) {
        // 50000 mHz formats as "50.000", then "50." and finally "50"; 48828 stays "48.828".
        return juce::String (mHz / 1000.0, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    };

    if (milliHertz <= 0)
        return "made for another frame rate, plays at " + hertz (ourFrameRateMilliHertz) + " Hz";

    // The change is measured against the file's rate. A positive change means our frames are
    // faster; the figure shows its absolute value to one decimal.
    const auto change = 100.0 * (static_cast<double> (ourFrameRateMilliHertz) / milliHertz - 1.0);
    return "made for " + hertz (milliHertz) + " Hz frames, plays at " + hertz (ourFrameRateMilliHertz) + " Hz ("
         + juce::String (std::abs (change), 1) + "% " + (change > 0.0 ? "faster" : "slower") + ")";
}

juce::String stepList (std::uint64_t steps)
{
    juce::StringArray numbers;

    // Example: bits 0, 5 and 63 give "0, 5, 63".
    for (int step = 0; step < maxSteps; ++step)
        if ((steps & stepBit (step)) != 0)
            numbers.add (juce::String (step));

    return numbers.joinIntoString (", ");
}

// What the tracker's accumulators look like on each visit of a line, over the same passes.
struct LineHistory
{
    std::optional<int> noiseBefore;   // the noise accumulator on the first visit
    bool noiseRepeats = true;         // ... and the same on every visit
    bool slideAlwaysSaturated = true; // the volume slide was at its limit on every visit
};

std::vector<LineHistory> historyOf (const std::vector<TrackerLine>& lines, const Bounds& b)
{
    // One entry per played line, indexed like `lines`.
    std::vector<LineHistory> history (lines.size());
    int noise = 0, slide = 0;

    for (const auto position : playOrder (b.loopStart, b.loopEnd))
    {
        const auto& line = lines[at (position)];
        auto& h = history[at (position)];

        // The value recorded is the accumulator before the line's own offset is added.
        if (! h.noiseBefore.has_value())
            h.noiseBefore = noise;
        else if (*h.noiseBefore != noise)
            h.noiseRepeats = false;

        if (line.volumeSlide)
        {
            const auto limit = line.slideUp ? maxVolume : -maxVolume;
            // Checked before this visit's step is taken. A slide-up line that loops on itself
            // starts from 0 on its first visit, so it is never always saturated.
            h.slideAlwaysSaturated = h.slideAlwaysSaturated && slide == limit;

            if (slide != limit)
                slide += line.slideUp ? 1 : -1;
        }

        // Only a kept offset on a noise line carries into the accumulator, as in `trackerFrames`.
        if (line.noiseOn && line.keepNoiseOrEnvelope)
            noise = wrap (noise + line.noiseOrEnvelope, noiseRange);
    }

    return history;
}

// The rules, by the names docs/tracker-import.md gives them. Each decides the step's
// noise/envelope field (noiseData and its accumulate flag, opsEnvData) or its volume slide.
enum class FieldRule
{
    plainNoisePeriod,    // "plain noise period": the tracker's noise value, stored absolute
    accumulateZero,      // "accumulate zero": noise 0, accumulating, plays the running sum
    keepAccumulating,    // "drifting noise keeps accumulating": the line's offset, accumulating
    firstPassValue,      // not representable: the first pass's noise value, named in a notice
    envelopeOffset       // "envelope sums stay out of the noise": noise off, accumulates only under the envelope
};

FieldRule fieldRuleFor (const TrackerLine& line, const LineHistory& h, bool drifting) noexcept
{
    // With the noise off, the field feeds the envelope, which `historyOf` does not track.
    if (! line.noiseOn)
        return FieldRule::envelopeOffset;

    const auto keep = line.keepNoiseOrEnvelope;

    // While some noise line drifts from pass to pass, the accumulating lines stay accumulating
    // so that our accumulator keeps pace with the tracker's.
    if (h.noiseRepeats && ! (drifting && keep && ! line.envelopeOn))
        return FieldRule::plainNoisePeriod;

    // An offset of 0 adds nothing to the sum whether it is kept or not.
    if (line.noiseOrEnvelope == 0)
        return FieldRule::accumulateZero;

    if (keep && ! line.envelopeOn)
        return FieldRule::keepAccumulating;

    // The lines left play a value that changes from pass to pass, and no single step can follow
    // it. They keep the first pass's value, and `addDifferenceNotices` reports what still differs.
    return FieldRule::firstPassValue;
}

void setField (ImportedStep& step, int noiseData, bool accumulates) noexcept
{
    step.noiseData = noiseData;
    // `opsEnvData` set to 1 makes the step accumulate; `noiseData` then holds an offset instead of
    // a period.
    step.opsEnvData = accumulates ? 1 : 0;
}

// Rule "a held slide is no slide": the tracker's volume slide stops at +-15, ours would run on;
// where the tracker's slide is at its limit on every visit of the line, the step has none.
bool heldSlide (const TrackerLine& line, const LineHistory& h) noexcept
{
    return line.volumeSlide && h.slideAlwaysSaturated;
}

// The step's fields under the rules, where the literal mapping would play something else.
void applyRules (ImportedStep& step, const TrackerLine& line, const LineHistory& h, bool drifting)
{
    if (heldSlide (line, h))
        step.opsVolData = 0;

    const auto r = line.noiseOrEnvelope;
    const auto raw = wrap (r, noiseRange);
    // `firstPass` is what the tracker plays on the line's first visit. An accumulator of 4 and an
    // offset of -1 give 3.
    const auto firstPass = wrap (h.noiseBefore.value_or (0) + r, noiseRange);

    switch (fieldRuleFor (line, h, drifting))
    {
        case FieldRule::plainNoisePeriod:  setField (step, firstPass, false); break;
        case FieldRule::accumulateZero:    setField (step, 0, true); break;
        case FieldRule::keepAccumulating:  setField (step, raw, true); break;
        case FieldRule::firstPassValue:    setField (step, firstPass, false); break;
        // Accumulation is kept only for a kept offset with the envelope on. That is the only case
        // where `ourFrames` adds a noise-off step's offset into the envelope sum.
        case FieldRule::envelopeOffset:    setField (step, raw, line.keepNoiseOrEnvelope && line.envelopeOn); break;
    }
}

void addDifferenceNotices (std::vector<Notice>& notices, const std::vector<FrameOutput>& tracker,
                           const std::vector<FrameOutput>& ours, int number, int module)
{
    std::uint64_t tone = 0, volume = 0, noise = 0, envelope = 0;

    // Both lists come from the same loop bounds, so their lengths match; `min` bounds the loop
    // regardless.
    for (std::size_t i = 0; i < std::min (tracker.size(), ours.size()); ++i)
    {
        const auto& t = tracker[i];
        const auto& o = ours[i];
        // The bit is the step that played the frame, so a step that differs on any pass is listed
        // once.
        const auto bit = stepBit (o.step);

        if (t.tone != o.tone)          tone |= bit;
        if (t.volume != o.volume)      volume |= bit;
        if (t.noise != o.noise)        noise |= bit;
        if (t.envelope != o.envelope)  envelope |= bit;
    }

    if (tone != 0)     addNotice (notices, NoticeKind::toneDiffers, false, number, module, tone);
    if (volume != 0)   addNotice (notices, NoticeKind::volumeDiffers, false, number, module, volume);
    if (noise != 0)    addNotice (notices, NoticeKind::noiseDiffers, false, number, module, noise);
    if (envelope != 0) addNotice (notices, NoticeKind::envelopeDiffers, false, number, module, envelope);
}

ImportedSample stepsOf (const std::vector<TrackerLine>& lines, const Bounds& b, const juce::String& name)
{
    ImportedSample sample;
    sample.name = name;
    sample.loopStart = b.loopStart;
    sample.loopEnd = b.loopEnd;

    // Steps past the played lines keep `ImportedStep`'s defaults.
    for (std::size_t i = 0; i < lines.size(); ++i)
        sample.steps[i] = literalStep (lines[i]);

    return sample;
}
} // namespace

bool TrackerSample::isEmpty() const noexcept
{
    // Only a one-line record with loop 0 and every field off or zero counts as empty; `addModule`
    // skips such samples.
    if (loop != 0 || lines.size() != 1)
        return false;

    const auto& l = lines.front();
    return ! l.toneOn && ! l.noiseOn && ! l.envelopeOn && l.tone == 0 && l.noiseOrEnvelope == 0 && ! l.keepTone
        && ! l.keepNoiseOrEnvelope && l.volume == 0 && ! l.volumeSlide;
}

bool TrackerOrnament::isEmpty() const noexcept
{
    // An ornament with no entries is not empty by this test, so it is still converted and reported
    // as `noLines`. One whose entries are all zero is skipped.
    return ! offsets.empty() && std::all_of (offsets.begin(), offsets.end(), [] (int offset) { return offset == 0; });
}

bool ImportedStep::operator== (const ImportedStep& o) const noexcept
{
    return envData == o.envData && noiseData == o.noiseData && valData == o.valData && maskTData == o.maskTData
        && maskNData == o.maskNData && maskEData == o.maskEData && opsVolData == o.opsVolData
        && opsToneData == o.opsToneData && opsEnvData == o.opsEnvData;
}

bool FrameOutput::operator== (const FrameOutput& o) const noexcept
{
    return tone == o.tone && volume == o.volume && noise == o.noise && envelope == o.envelope && step == o.step;
}

juce::String Notice::text() const
{
    // A negative number gives just "Sample" or "Ornament". Otherwise the name reads like "S3", or
    // "Module 2 S3" for a second module.
    const auto who = number < 0 ? juce::String (ornament ? "Ornament" : "Sample")
                                : (module > 0 ? "Module 2 " : "") + juce::String (ornament ? "O" : "S") + juce::String (number);
    // Example: bits 0 and 5 with `toneDiffers` give "S3 steps 0, 5: tone differs from the
    // tracker". With no bits set, the step list is left out.
    const auto atSteps = [this] (const char* what) { return (steps != 0 ? " steps " + stepList (steps) : juce::String()) + ": " + what; };

    switch (kind)
    {
        case NoticeKind::lengthCut:          return who + ": longer than 64 steps, cut";
        case NoticeKind::loopPastEnd:        return who + ": loop past the end, the last step loops";
        case NoticeKind::noLines:            return who + (ornament ? ": empty, one zero step" : ": empty, one silent step");
        case NoticeKind::offsetClamped:      return who + atSteps ("offset clamped to +-96");
        case NoticeKind::toneDiffers:        return who + atSteps ("tone differs from the tracker");
        case NoticeKind::volumeDiffers:      return who + atSteps ("volume differs from the tracker");
        case NoticeKind::noiseDiffers:       return who + atSteps ("noise differs from the tracker");
        case NoticeKind::envelopeDiffers:    return who + atSteps ("envelope differs from the tracker");
        case NoticeKind::ornamentZeroMoved:  return who + ": the default ornament of every note, now ornament " + juce::String (defaultOrnamentSlot);
        case NoticeKind::severalLoopMarks:   return who + ": several loop marks, the last counts";
        case NoticeKind::frameRate:          return (module > 0 ? "Module 2: " : "") + frameRateText (frameRateMilliHertz);
        case NoticeKind::samplesNotImported: break;
    }

    juce::StringArray numbers;

    // Here `steps` holds sample numbers, one bit each; only numbers past `lastLoadedSample` are
    // listed, as "S" followed by the number.
    for (int n = lastLoadedSample + 1; n <= lastTrackerSample; ++n)
        if ((steps & stepBit (n)) != 0)
            numbers.add ("S" + juce::String (n));

    return (module > 0 ? "Module 2 " : "") + numbers.joinIntoString (", ") + ": no slot, not imported";
}

const MappedField* mappedFieldFor (const char* key) noexcept
{
    for (const auto& mapped : mappedFields)
        if (sameKey (mapped.key, key))
            return &mapped;

    // A key that no mapped field has gives null.
    return nullptr;
}

ImportedStep literalStep (const TrackerLine& line) noexcept
{
    ImportedStep step;
    step.envData = line.volume;
    // Slide codes: 2 up, 1 down, 0 none, the same codes `ourFrames` reads back.
    step.opsVolData = line.volumeSlide ? (line.slideUp ? 2 : 1) : 0;
    // The remainder keeps the sign of `-tone`, so tone 5 stores -5. `ourFrames` negates it again
    // to get the period.
    step.valData = (-line.tone) % periodRange;   // ours subtracts what the tracker adds
    step.opsToneData = line.keepTone ? 1 : 0;
    step.noiseData = wrap (line.noiseOrEnvelope, noiseRange);
    step.opsEnvData = line.keepNoiseOrEnvelope ? 1 : 0;
    step.maskTData = line.toneOn ? 1 : 0;
    step.maskNData = line.noiseOn ? 1 : 0;
    step.maskEData = line.envelopeOn ? 1 : 0;
    return step;
}

ImportedSample literalSample (const TrackerSample& sample, const juce::String& name)
{
    const auto b = boundsOf (sample.lines.size(), sample.loop);
    // The same steps as `convertSample` makes before its rules, with no notices.
    return stepsOf (playedLines (sample, b), b, name);
}

SampleConversion convertSample (const TrackerSample& sample, const juce::String& name, int number, int module)
{
    const auto b = boundsOf (sample.lines.size(), sample.loop);
    const auto lines = playedLines (sample, b);

    SampleConversion result;
    result.sample = stepsOf (lines, b, name);
    addBoundsNotices (result.notices, b, false, number, module);

    const auto history = historyOf (lines, b);
    bool drifting = false;

    for (std::size_t i = 0; i < lines.size(); ++i)
        drifting = drifting || (lines[i].noiseOn && ! history[i].noiseRepeats);

    for (std::size_t i = 0; i < lines.size(); ++i)
        applyRules (result.sample.steps[i], lines[i], history[i], drifting);

    // The record as read is compared with the converted steps over the same passes, so any
    // difference left after the rules becomes a notice.
    addDifferenceNotices (result.notices, trackerFrames (sample), ourFrames (result.sample), number, module);
    return result;
}

OrnamentConversion convertOrnament (const TrackerOrnament& ornament, const juce::String& name, int number, int module)
{
    const auto b = boundsOf (ornament.offsets.size(), ornament.loop);

    OrnamentConversion result;
    result.ornament.name = name;
    result.ornament.loopStart = b.loopStart;
    result.ornament.loopEnd = b.loopEnd;
    addBoundsNotices (result.notices, b, true, number, module);

    std::uint64_t clamped = 0;

    // For an empty record nothing is read, and the offsets keep `ImportedOrnament`'s defaults.
    for (int i = 0; i < b.length && ! b.noLines; ++i)
    {
        const auto offset = ornament.offsets[at (i)];
        result.ornament.offsets[at (i)] = std::clamp (offset, -maxOrnamentOffset, maxOrnamentOffset);

        // Each clamped entry adds its step's bit, and all of them go into a single notice.
        if (result.ornament.offsets[at (i)] != offset)
            clamped |= stepBit (i);
    }

    if (clamped != 0)
        addNotice (result.notices, NoticeKind::offsetClamped, true, number, module, clamped);

    return result;
}

std::vector<FrameOutput> trackerFrames (const TrackerSample& sample)
{
    const auto b = boundsOf (sample.lines.size(), sample.loop);
    const auto lines = playedLines (sample, b);

    // The tracker's per-frame order: accumulators first, then the output of the line.
    int toneAccumulator = 0, slide = 0, noiseAccumulator = 0, envelopeAccumulator = 0;
    std::vector<FrameOutput> frames;

    for (const auto position : playOrder (b.loopStart, b.loopEnd))
    {
        const auto& line = lines[at (position)];
        FrameOutput out;
        out.step = position;

        // An accumulator of 10 and a line tone of -3 play 7; with `keepTone`, 7 becomes the new
        // accumulator.
        const auto tone = toneAccumulator + line.tone;
        if (line.keepTone)
            toneAccumulator = wrap (tone, toneOffsetRange);
        // The kept accumulator wraps at 16 bits, the period played at `periodRange`.
        out.tone = wrap (tone, periodRange);

        if (line.volumeSlide)
        {
            if (line.slideUp && slide < maxVolume)        ++slide;
            else if (! line.slideUp && slide > -maxVolume) --slide;
        }
        // The slide moves before the volume is read, so a slide line plays its own step. The sum
        // is clamped to 0..`maxVolume`.
        out.volume = std::clamp (line.volume + slide, 0, maxVolume);

        // The field goes to the noise or, with the noise off, to the envelope; on noise lines
        // the envelope gets no sample offset at all.
        int envelopeOffset = 0;

        if (line.noiseOn)
        {
            const auto noise = noiseAccumulator + line.noiseOrEnvelope;
            if (line.keepNoiseOrEnvelope)
                noiseAccumulator = wrap (noise, noiseRange);
            out.noise = wrap (noise, noiseRange);
        }
        else
        {
            // A noise-off line adds its offset into the envelope sum, folded into a signed byte;
            // the sum is kept only with the keep flag.
            envelopeOffset = signedByte (envelopeAccumulator + line.noiseOrEnvelope);
            if (line.keepNoiseOrEnvelope)
                envelopeAccumulator = envelopeOffset;
        }

        // On noise lines `envelopeOffset` is 0, so an envelope there plays 0.
        if (line.envelopeOn)
            out.envelope = wrap (envelopeOffset, envelopeRange);

        frames.push_back (out);
    }

    return frames;
}

std::vector<FrameOutput> ourFrames (const ImportedSample& sample)
{
    // The sequencer's arithmetic for one step and its tick (InstrumentSequencer::buildRegisters
    // and tick), at full global volume and global noise 0.
    const auto loopStart = std::clamp (sample.loopStart, 0, maxSteps - 1);
    // `loopEnd` is at least `loopStart`, and both use the same bounds as `trackerFrames`, so the
    // frame counts match.
    const auto loopEnd = std::clamp (sample.loopEnd, loopStart, maxSteps - 1);
    const auto frameCount = playOrder (loopStart, loopEnd).size();

    // Wide enough that no stored value can overflow them over the frames played.
    long long toneAccumulator = 0, slide = 0;
    int noiseAccumulator = 0, envelopeAccumulator = 0;
    int position = 0;
    std::vector<FrameOutput> frames;

    for (std::size_t frame = 0; frame < frameCount; ++frame)
    {
        const auto index = bank::clampIndex (position, maxSteps);
        const auto& s = sample.steps[at (index)];
        // The stored field is reduced to `noiseRange` and then sign-extended into the offset that
        // accumulating steps add.
        const auto noise = s.noiseData % noiseRange;
        const auto delta = signExtend (noise, lineOffsetBits);
        const auto accumulates = s.opsEnvData == 1;
        const auto volumeStep = s.opsVolData == 1 ? -1 : (s.opsVolData == 2 ? 1 : 0);

        FrameOutput out;
        out.step = index;
        // The negation undoes `literalStep`'s stored negation. Adding `periodRange` and taking `%`
        // again brings a negative remainder into 0..`periodRange`-1.
        out.tone = static_cast<int> ((-(toneAccumulator + s.valData) % periodRange + periodRange) % periodRange);
        // This step's slide counts in its own frame, as in `trackerFrames`, but the running slide
        // here has no ±`maxVolume` limit.
        out.volume = static_cast<int> (std::clamp<long long> (slide + s.envData + volumeStep, 0, maxVolume));

        if (s.maskNData == 1)
            out.noise = accumulates ? (s.maskEData == 1 ? noiseAccumulator : wrap (noiseAccumulator + delta, noiseRange))
                                    : wrap (noise, noiseRange);

        if (s.maskEData == 1)
            out.envelope = wrap (envelopeAccumulator + (accumulates ? delta : 0), envelopeRange);

        frames.push_back (out);

        // The accumulators advance only after the frame is recorded, so a step's kept tone shows
        // from the next frame on.
        slide += volumeStep;
        if (s.opsToneData == 1)
            toneAccumulator += s.valData;
        if (accumulates)
        {
            if (s.maskEData == 1)
                envelopeAccumulator = signedByte (envelopeAccumulator + delta);
            else
                noiseAccumulator = wrap (noiseAccumulator + delta, noiseRange);
        }

        // Past `loopEnd` the position returns to `loopStart`.
        position = position + 1 > sample.loopEnd ? sample.loopStart : position + 1;
    }

    return frames;
}

juce::String instrumentName (const juce::String& stem, const char* prefix, int number)
{
    const auto suffix = " " + juce::String (prefix) + juce::String (number);
    // The stem is cut so that name and suffix fit in 16 characters. "Ambient Strings Pad" with "S"
    // and 12 becomes "Ambient Stri S12".
    return stem.substring (0, longestName - suffix.length()).trimEnd() + suffix;
}

juce::String singleName (const juce::String& stem)
{
    return stem.substring (0, longestName).trimEnd();
}

bool applySample (InstrumentBank& target, const ImportedSample& sample, int slot)
{
    // An out-of-range slot returns false and leaves the bank untouched.
    if (slot < 0 || slot >= bank::numSamples)
        return false;

    // The bank asks for each field of each step, and `importedValue` gives it from the converted
    // step.
    target.setSampleSteps (slot, [&] (const SampleField& field, int step) {
        return importedValue (field, sample.steps[at (step)]);
    });
    target.setSampleName (slot, sample.name);
    target.setSampleLoopStart (slot, sample.loopStart);
    target.setSampleLoopEnd (slot, sample.loopEnd);
    return true;
}

bool applyOrnament (InstrumentBank& target, const ImportedOrnament& ornament, int slot)
{
    if (slot < 0 || slot >= bank::numOrnaments)
        return false;

    // Every step is written, including those past `loopEnd`, so nothing of the slot's old ornament
    // stays.
    for (int step = 0; step < bank::numSteps; ++step)
        target.setOrnamentStep (slot, step, ornament.offsets[at (step)]);

    target.setOrnamentName (slot, ornament.name);
    target.setOrnamentLoopStart (slot, ornament.loopStart);
    target.setOrnamentLoopEnd (slot, ornament.loopEnd);
    return true;
}

bool applySample (InstrumentBank& target, const SampleImport& import, int slot)
{
    return import.verdict.accepted() && applySample (target, import.result.sample, slot);
}

bool applyOrnament (InstrumentBank& target, const OrnamentImport& import, int slot)
{
    return import.verdict.accepted() && applyOrnament (target, import.result.ornament, slot);
}

bool applyModule (InstrumentBank& target, const ModuleImport& import, int module)
{
    // A refused import or a module index outside `modules` returns false without touching the
    // bank.
    if (! import.verdict.accepted() || module < 0 || at (module) >= import.modules.size())
        return false;

    const auto& set = import.modules[at (module)];

    for (int slot = 0; slot < bank::numSamples; ++slot)
    {
        // Every sample slot is either written or reset, so a module replaces the whole sample set;
        // slot n takes tracker sample n + `firstTrackerSample`.
        if (const auto& sample = set.samples[at (slot + firstTrackerSample)])
            applySample (target, *sample, slot);
        else
            target.resetSampleSlot (slot);
    }

    // Slot 0 is left as it is; every other ornament slot is written or reset.
    for (int slot = 1; slot < bank::numOrnaments; ++slot)
    {
        // Ornament slot 16 takes the tracker's ornament 0, the one every note starts with.
        const auto number = slot == defaultOrnamentSlot ? 0 : slot;

        if (const auto& ornament = set.ornaments[at (number)])
            applyOrnament (target, *ornament, slot);
        else
            target.resetOrnamentSlot (slot);
    }

    return true;
}

void addModule (ModuleImport& import, const TrackerSamples& samples, const TrackerOrnaments& ornaments,
                const juce::String& stem, const std::vector<Notice>& leading, const std::vector<Notice>& trailing)
{
    // The module's index is its place in `modules`: 0 for the first, 1 for the second of a
    // TurboSound pair.
    const auto module = static_cast<int> (import.modules.size());
    auto& set = import.modules.emplace_back();
    auto& notices = set.notices;
    notices = leading;
    std::uint64_t withoutSlot = 0;

    for (int number = firstTrackerSample; number <= lastTrackerSample; ++number)
    {
        const auto& sample = samples[at (number)];

        // Absent and empty samples are skipped; `applyModule` resets their slots.
        if (! sample.has_value() || sample->isEmpty())
            continue;

        // Samples past `lastLoadedSample` are still converted and stored; only their notices
        // shrink to one summary.
        auto converted = convertSample (*sample, instrumentName (stem, "S", number), number, module);
        set.samples[at (number)] = std::move (converted.sample);

        // Only what a whole-bank import brings in is worth a notice.
        if (number <= lastLoadedSample)
            notices.insert (notices.end(), converted.notices.begin(), converted.notices.end());
        else
            withoutSlot |= stepBit (number);
    }

    if (withoutSlot != 0)
        addNotice (notices, NoticeKind::samplesNotImported, false, 0, module, withoutSlot);

    for (int number = 0; number <= lastTrackerOrnament; ++number)
    {
        const auto& ornament = ornaments[at (number)];

        if (! ornament.has_value() || ornament->isEmpty())
            continue;

        auto converted = convertOrnament (*ornament, instrumentName (stem, "O", number), number, module);
        set.ornaments[at (number)] = std::move (converted.ornament);
        notices.insert (notices.end(), converted.notices.begin(), converted.notices.end());

        // Converting tracker ornament 0 also adds a notice that it moves to the default ornament
        // slot.
        if (number == 0)
            addNotice (notices, NoticeKind::ornamentZeroMoved, true, 0, module);
    }

    // The notices follow a fixed order: leading, sample notices, the no-slot summary, ornament
    // notices, then trailing.
    notices.insert (notices.end(), trailing.begin(), trailing.end());

    // What applyModule loads by default, and Load All with it.
    if (module == 0)
        import.notices = notices;
}
} // namespace trackerImport
