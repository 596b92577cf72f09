/*
 * Checks the tracker importers beneath the file commands: the binary and text module readers, the
 * single sample and ornament file readers, the apply calls that write an import into an
 * InstrumentBank, and the conversion from tracker lines to steps. Fixture instruments are built
 * line by line with L, encoded into each format by trackerfixture, read back, and compared with
 * expected steps or across formats. Where the tracker's arithmetic differs from ours, trackerPlays
 * models the tracker frame by frame and sequencerPlays records the real sequencer's registers. The
 * two are compared over a first pass and 40 loop passes. Refusals, bounds, notices, TurboSound
 * pairs, frame rates and a widened field table are then checked case by case.
 */
#include "Import/Pt3Module.h"
#include "Import/TrackerText.h"
#include "Engine/InstrumentSequencer.h"
#include "Support/DataTestHelpers.h"
#include "Support/TrackerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace trackerImport
{
// Readable failure messages for notice lists.
void PrintTo (NoticeKind kind, std::ostream* out)
{
    *out << Notice { kind }.text().fromFirstOccurrenceOf (": ", false, false);
}
} // namespace trackerImport

using namespace trackerImport;
using trackerfixture::MaskStyle;
using datatest::BankSnapshot;

namespace
{
// Turns an int index into a size_t subscript; every caller passes a slot, step, length or sample
// number that is not negative, since a negative one would wrap to a huge index.
std::size_t at (int i) { return static_cast<std::size_t> (i); }

// A line from a compact row: masks as "TNE" (capital on, '.' off), then the fields with the
// text format's marks ('^' keep, '+'/'-' slide).
trackerfixture::Line L (const char* masks, int tone, char keepTone, int field, char keepField, int volume, char slide)
{
    trackerfixture::Line line;
    // A mask is on only for its capital letter, so "tNE" and ".NE" both leave the tone off; only
    // the position of each letter in the string matters.
    line.tone = masks[0] == 'T';
    line.noise = masks[1] == 'N';
    line.envelope = masks[2] == 'E';
    line.toneOffset = tone;
    // Only '^' turns a keep on; '_' and any other character leave it off.
    line.keepTone = keepTone == '^';
    line.field = field;
    line.keepField = keepField == '^';
    line.volume = volume;
    // The slide keeps the mark character itself: '+' up, '-' down, '_' none, which decoded and
    // trackerPlays read back.
    line.slide = slide;
    return line;
}

trackerfixture::Sample sampleOf (std::vector<trackerfixture::Line> lines, int loop = 0)
{
    // Aggregate order is loop first, then lines; the default loop 0 makes the whole sample repeat
    // from its first line.
    return { loop, std::move (lines) };
}

// The tracker's sample in the importer's terms, field by field as the file layout defines them.
TrackerSample decoded (const trackerfixture::Sample& sample)
{
    TrackerSample result;
    result.loop = sample.loop;

    for (const auto& l : sample.lines)
    {
        TrackerLine line;
        line.toneOn = l.tone;
        line.noiseOn = l.noise;
        line.envelopeOn = l.envelope;
        line.tone = l.toneOffset;
        line.keepTone = l.keepTone;
        line.noiseOrEnvelope = l.field;
        line.keepNoiseOrEnvelope = l.keepField;
        line.volume = l.volume;
        // Any mark other than '_' sets volumeSlide, and only '+' sets slideUp, so '-' reads as a
        // slide down.
        line.volumeSlide = l.slide != '_';
        line.slideUp = l.slide == '+';
        result.lines.push_back (line);
    }

    return result;
}

ModuleImport readPt3 (const std::string& bytes, const juce::String& stem = "fixture")
{
    // The stem names the imported instruments, as in "fixture S1" for sample 1, which
    // EveryFieldOfABinaryLineLandsInItsStep checks.
    return readPt3Module (bytes.data(), bytes.size(), stem);
}

ModuleImport readText (const std::string& text, const juce::String& stem = "fixture")
{
    // Same stem rule as readPt3, here for text modules.
    return readVortexTextModule (text.data(), text.size(), stem);
}

// What one frame sounds like: the tone period's offset (mod 4096), the volume, and the noise
// period and envelope offset (mod 256) where those are on.
struct Frame
{
    int tone = 0, volume = 0;
    std::optional<int> noise, envelope;

    // The optionals are compared as well, so a frame with the noise off never equals one with the
    // noise on, even at period 0.
    bool operator== (const Frame& o) const { return tone == o.tone && volume == o.volume && noise == o.noise && envelope == o.envelope; }
    bool operator!= (const Frame& o) const { return ! operator== (o); }
};

// Keeps the remainder in 0..range-1 for negative values too: wrap (-3, 32) is (-3 + 32) % 32 = 29,
// where a plain % would give -3.
int wrap (int value, int range) { return ((value % range) + range) % range; }

// The frames of the first pass and 40 loop passes.
int frameCount (const trackerfixture::Sample& s)
{
    // For 3 lines looping from 1 this is 3 + 40 * 2 = 83 frames, enough for an accumulator's drift
    // to show on the loop passes.
    const auto length = static_cast<int> (s.lines.size());
    return length + 40 * (length - s.loop);
}

// The tracker's player, per frame, as the format describes it: accumulators are updated before
// the output and added on every line, kept or not; the volume slide stops at +-15; the
// noise/envelope field goes to the noise while the noise is on and to the envelope otherwise.
std::vector<Frame> trackerPlays (const trackerfixture::Sample& s)
{
    // The sums persist across frames and across the jump back to the loop. Only kept lines change
    // toneSum, noiseSum and envelopeSum, while slide moves on every sliding line, kept or not.
    int toneSum = 0, slide = 0, noiseSum = 0, envelopeSum = 0, position = 0;
    std::vector<Frame> frames;

    for (int f = 0; f < frameCount (s); ++f)
    {
        const auto& l = s.lines[at (position)];
        Frame frame;
        // An unkept line still hears the sum: with toneSum 5 and an unkept offset -3 the frame
        // plays 2, and toneSum stays 5.
        const auto tone = toneSum + l.toneOffset;
        if (l.keepTone) toneSum = tone;
        frame.tone = wrap (tone, 4096);

        // It is the slide that stops at +-15, not the volume. At volume 15, once 15 slides down
        // have brought the slide to -15, a further '-' changes nothing, and a following '+' lifts
        // the volume to 1 at once (the V1 case).
        if (l.slide == '+') slide = std::min (slide + 1, 15);
        if (l.slide == '-') slide = std::max (slide - 1, -15);
        frame.volume = std::clamp (l.volume + slide, 0, 15);

        int envelopeOffset = 0;
        if (l.noise)
        {
            // On noise lines the field feeds only the noise sum and envelopeOffset stays 0, so an
            // envelope on the same line gets no offset (the E2 case).
            const auto noise = noiseSum + l.field;
            if (l.keepField) noiseSum = noise;
            frame.noise = wrap (noise, 32);
        }
        else
        {
            // Casting to signed char folds the byte into -128..127, so 200 becomes -56.
            // envelopeSum therefore always stays a signed byte.
            envelopeOffset = static_cast<signed char> (wrap (envelopeSum + l.field, 256));
            if (l.keepField) envelopeSum = envelopeOffset;
        }
        if (l.envelope)
            frame.envelope = wrap (envelopeOffset, 256);

        frames.push_back (frame);
        // After the last line the play jumps to the loop line; differingSteps walks the steps in
        // this same order.
        position = position + 1 == static_cast<int> (s.lines.size()) ? s.loop : position + 1;
    }

    return frames;
}

// Our sequencer playing the sample from slot 0: a note, then one frame per 50 Hz tick, read
// from the registers right after each tick.
std::vector<Frame> sequencerPlays (const ImportedSample& sample, int frames)
{
    // At 44100 samples a second, 882 samples make one 50 Hz frame (44100 / 50), the tick rendered
    // between reads.
    constexpr double rate = 44100.0;
    InstrumentBank bank;
    applySample (bank, sample, 0);
    std::atomic<int> playStep { -1 };
    // playStep starts at -1 and is only handed to the sequencer; nothing in this function reads
    // it.
    InstrumentSequencer sequencer (bank.tables(), playStep);

    EngineParameters parameters;
    parameters[Param::perfectTune] = 0;
    parameters[Param::envMode] = 1;          // a fixed envelope base, so the offset reads back
    parameters[Param::manualEnvVal] = 1000;
    const auto frequency = tuning::noteFrequency (60);

    std::vector<Frame> seen;
    const auto read = [&] {
        const auto& r = sequencer.getRegisters();
        const auto& state = sequencer.getState();
        Frame frame;
        // Only offsets are compared: the register value minus the sequencer's tone base, rounded
        // and wrapped to 12 bits as trackerPlays wraps the tone.
        frame.tone = wrap (static_cast<int> (std::lround (r.tonePeriod - state.toneBase)), 4096);
        // Halved so that it lines up with trackerPlays' 0..15 volumes.
        frame.volume = static_cast<int> (r.fixedAmplitude) / 2;
        if (r.noiseEnabled)
            frame.noise = static_cast<int> (r.noisePeriod);
        if (r.envelopeEnabled)
            frame.envelope = wrap (static_cast<int> (std::lround (r.envelopePeriod - state.envelopeBase)), 256);
        seen.push_back (frame);
    };

    // This first call differs from the tick calls in two flags and is read at once, so seen[0] is
    // step 0, before any tick has run.
    sequencer.renderSample ({ parameters, false, frequency, 1.0, true, 0, 0, rate });
    read();

    // Each further frame is read after one 882-sample tick, until the requested count is reached.
    while (static_cast<int> (seen.size()) < frames)
    {
        for (int i = 0; i < 882; ++i)
            sequencer.renderSample ({ parameters, true, frequency, 1.0, false, 0, 0, rate });
        read();
    }

    return seen;
}

std::vector<Frame> framesOf (const std::vector<FrameOutput>& outputs)
{
    std::vector<Frame> frames;

    for (const auto& o : outputs)
        frames.push_back ({ o.tone, o.volume, o.noise, o.envelope });

    return frames;
}

// Steps (of the sample) at which two plays differ.
std::uint64_t differingSteps (const trackerfixture::Sample& s, const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    // Walks the frames in the same step order as trackerPlays and sets one bit for each step that
    // differs on any visit. A difference seen only on a later loop pass at step 1 still gives
    // 0b10. The 64-bit mask holds steps 0..63.
    std::uint64_t steps = 0;
    int position = 0;

    for (std::size_t f = 0; f < std::min (a.size(), b.size()); ++f)
    {
        if (a[f] != b[f])
            steps |= std::uint64_t { 1 } << position;

        position = position + 1 == static_cast<int> (s.lines.size()) ? s.loop : position + 1;
    }

    return steps;
}

std::vector<NoticeKind> kindsOf (const std::vector<Notice>& notices)
{
    // Keeps only the kinds, so expectations check which notices came and in what order, not their
    // wording.
    std::vector<NoticeKind> kinds;

    for (const auto& n : notices)
        kinds.push_back (n.kind);

    return kinds;
}

// The rows that every bit of a line and every text form pass through: one sample each.
struct FieldCase
{
    const char* what;
    trackerfixture::Line line;
    // The step the importer must produce when this line is the only line of its sample.
    ImportedStep expected;
    bool textCanSay = true;   // the text format has a spelling for it
};

ImportedStep step (int env, int noise, int val, int t, int n, int e, int opsVol, int opsTone, int opsEnv)
{
    ImportedStep s;
    // Argument order is envData (the volume), noiseData, valData (the tone with its sign flipped),
    // the T, N and E masks, then opsVol, opsTone and opsEnv. For example, "slide down" expects
    // opsVolData 1 and "slide up" 2.
    s.envData = env; s.noiseData = noise; s.valData = val;
    s.maskTData = t; s.maskNData = n; s.maskEData = e;
    s.opsVolData = opsVol; s.opsToneData = opsTone; s.opsEnvData = opsEnv;
    return s;
}

trackerfixture::Line directionBitAlone()
{
    // The fixture writes the slide direction bit without the slide bit. The expected step has no
    // slide, and the text format cannot spell this line, so the row's textCanSay is false.
    auto line = L ("T..", 0, '_', 0, '_', 9, '_');
    line.directionBitAlone = true;
    return line;
}

// Each sample is one line looping on itself, so accumulating lines drift from visit to visit.
const std::vector<FieldCase>& fieldCases()
{
    // Worked rows: tone +0x123 lands as valData -0x123, and 0x7fff keeps its low 12 bits 0xfff, so
    // -0xfff, while -0x8000 has low 12 bits 0. Noise -3 and envelope offset -1 wrap in 5 bits to
    // 29 and 31, and noise -16 gives 16. Built once and shared; fieldInstruments and both field
    // tests rely on this order.
    static const std::vector<FieldCase> cases {
        { "volume F, tone on",                   L ("T..", 0, '_', 0, '_', 15, '_'),      step (15, 0, 0, 1, 0, 0, 0, 0, 0) },
        { "volume 1, everything off",            L ("...", 0, '_', 0, '_', 1, '_'),       step (1, 0, 0, 0, 0, 0, 0, 0, 0) },
        { "tone +123 is added: ours subtracts",  L ("T..", 0x123, '_', 0, '_', 8, '_'),   step (8, 0, -0x123, 1, 0, 0, 0, 0, 0) },
        { "tone -FFF kept",                      L ("T..", -0xfff, '^', 0, '_', 8, '_'),  step (8, 0, 0xfff, 1, 0, 0, 0, 1, 0) },
        { "tone beyond 12 bits wraps",           L ("T..", 0x7fff, '_', 0, '_', 8, '_'),  step (8, 0, -0xfff, 1, 0, 0, 0, 0, 0), false },
        { "tone -32768 is 0 in 12 bits",         L ("T..", -0x8000, '_', 0, '_', 8, '_'), step (8, 0, 0, 1, 0, 0, 0, 0, 0), false },
        { "slide down",                          L ("T..", 0, '_', 0, '_', 7, '-'),       step (7, 0, 0, 1, 0, 0, 1, 0, 0) },
        { "slide up",                            L ("T..", 0, '_', 0, '_', 7, '+'),       step (7, 0, 0, 1, 0, 0, 2, 0, 0) },
        { "direction bit without slide bit",     directionBitAlone(),                     step (9, 0, 0, 1, 0, 0, 0, 0, 0), false },
        { "noise +5 becomes its period",         L (".N.", 0, '_', 5, '_', 3, '_'),       step (3, 5, 0, 0, 1, 0, 0, 0, 0) },
        { "noise -3 becomes period 29",          L (".N.", 0, '_', -3, '_', 3, '_'),      step (3, 29, 0, 0, 1, 0, 0, 0, 0) },
        { "noise -16, the lowest",               L (".N.", 0, '_', -16, '_', 3, '_'),     step (3, 16, 0, 0, 1, 0, 0, 0, 0) },
        { "noise +2 kept, drifting: accumulates", L (".N.", 0, '_', 2, '^', 3, '_'),      step (3, 2, 0, 0, 1, 0, 0, 0, 1) },
        { "noise kept under the envelope",       L (".NE", 0, '_', 2, '^', 3, '_'),       step (3, 2, 0, 0, 1, 1, 0, 0, 0) },
        { "envelope offset -1 kept",             L ("..E", 0, '_', -1, '^', 3, '_'),      step (3, 31, 0, 0, 0, 1, 0, 0, 1) },
        { "envelope offset +4 not kept",         L ("..E", 0, '_', 4, '_', 3, '_'),       step (3, 4, 0, 0, 0, 1, 0, 0, 0) },
        { "kept field with noise and envelope off", L ("...", 0, '_', 3, '^', 3, '_'),    step (3, 3, 0, 0, 0, 0, 0, 0, 0) },
        { "every enable on",                     L ("TNE", 0, '_', 0, '_', 12, '_'),      step (12, 0, 0, 1, 1, 1, 0, 0, 0) },
    };
    return cases;
}

trackerfixture::Instruments fieldInstruments (bool textOnly)
{
    trackerfixture::Instruments instruments;
    // Numbers run from 1 in case order and skip the rows the text cannot say when textOnly is set,
    // so the two sets number their samples differently. Each test compares within one set only.
    int number = 1;

    for (const auto& c : fieldCases())
        if (! textOnly || c.textCanSay)
            instruments.samples[number++] = sampleOf ({ c.line });

    return instruments;
}
} // namespace

TEST (TrackerLines, EveryFieldOfABinaryLineLandsInItsStep)
{
    const auto import = readPt3 (trackerfixture::pt3Bytes (fieldInstruments (false)));
    ASSERT_TRUE (import.verdict.accepted()) << import.verdict.reason;
    // One module, because the bytes are a single module and not a TurboSound pair.
    ASSERT_EQ (import.modules.size(), 1u);

    int number = 1;
    for (const auto& c : fieldCases())
    {
        SCOPED_TRACE (c.what);
        const auto& sample = import.modules[0].samples[at (number)];
        ASSERT_TRUE (sample.has_value());
        // Each one-line sample loops on itself, so steps[1] lies past the end and must be a
        // default ImportedStep, and both loop bounds are 0.
        EXPECT_TRUE (sample->steps[0] == c.expected);
        EXPECT_TRUE (sample->steps[1] == ImportedStep {}) << "steps past the end are silent";
        EXPECT_EQ (sample->loopStart, 0);
        EXPECT_EQ (sample->loopEnd, 0);
        // The name is the stem plus " S" and the tracker's sample number.
        EXPECT_EQ (sample->name, "fixture S" + juce::String (number));
        ++number;
    }
}

TEST (TrackerLines, TextModulesInBothMaskStylesAndSingleFilesReadAsTheBinary)
{
    // Only the rows the text can express, so this binary reading numbers its samples differently
    // from the previous test's.
    const auto instruments = fieldInstruments (true);
    const auto binary = readPt3 (trackerfixture::pt3Bytes (instruments));
    ASSERT_TRUE (binary.verdict.accepted());

    // Four text readings, each mask style with hex and with decimal noise, each compared step for
    // step with the binary reading of the same instruments.
    for (const auto style : { MaskStyle::letters, MaskStyle::dots })
    {
        for (const bool decimalNoise : { false, true })
        {
            const auto text = readText (trackerfixture::textModule (instruments, style, decimalNoise));
            ASSERT_TRUE (text.verdict.accepted()) << text.verdict.reason;

            for (const auto& [number, fixture] : instruments.samples)
            {
                SCOPED_TRACE (number);
                ASSERT_TRUE (text.modules[0].samples[at (number)].has_value());
                EXPECT_TRUE (text.modules[0].samples[at (number)]->steps == binary.modules[0].samples[at (number)]->steps);

                const auto file = trackerfixture::vtsText (fixture, style);
                // The single .vts reader uses the stem as the whole name, "one", without a
                // module's " S<n>" suffix.
                const auto single = readVtsSample (file.data(), file.size(), "one");
                ASSERT_TRUE (single.verdict.accepted()) << single.verdict.reason;
                EXPECT_TRUE (single.result.sample.steps == binary.modules[0].samples[at (number)]->steps);
                EXPECT_EQ (single.result.sample.name, "one");
            }
        }
    }
}

TEST (TrackerLines, EveryGrammarFormOfTheSampleLine)
{
    struct Case
    {
        const char* text;
        bool decimal, accepted;
        bool t = false, n = false, e = false;
        int tone = 0, field = 0, volume = 0;
        bool keepTone = false, keepField = false, slide = false, up = false, loop = false;
    };
    // Each row gives the text, decimal noise, whether it is accepted, then the expected masks,
    // tone, field, volume, keeps, slide, direction and loop mark. The tone takes a sign and three
    // hex digits, the field a sign and two digits, and the volume one hex digit followed by '_',
    // '+' or '-'. The field keeps its low 5 bits as signed: hex +15 is 0x15 = 21, read as -11, hex
    // +10 is -16 and +1F is -1. Decimal +15 stays 15, and decimal +1A is refused.
    const Case cases[] = {
        { "TNE +FFF^ -10^ F+ L",  false, true,  true, true, true, 0xfff, -16, 15, true, true, true, true, true },
        { "tne -001_ +0F_ 0-",    false, true,  false, false, false, -1, 15, 0, false, false, true, false, false },
        { "... +000_ +00_ 0_",    false, true,  false, false, false, 0, 0, 0, false, false, false, false, false },
        { "TnE +100_ +10_ 8_",    false, true,  true, false, true, 0x100, -16, 8, false, false, false, false, false },
        { "T.. +000_ +1F_ 1_",    false, true,  true, false, false, 0, -1, 1, false, false, false, false, false },
        { "Tne +001_ +05_ 1_ l",  false, true,  true, false, false, 1, 5, 1, false, false, false, false, true },
        { "  .N. +abc^ -0a_ c_ \r", false, true, false, true, false, 0xabc, -10, 12, true, false, false, false, false },
        { "TNE +000_ +15_ 0_",    true,  true,  true, true, true, 0, 15, 0, false, false, false, false, false },
        { "TNE +000_ +15_ 0_",    false, true,  true, true, true, 0, -11, 0, false, false, false, false, false },   // 0x15 keeps 5 bits
        { "TNE +000_ +1A_ 0_",    true,  false },
        { "TXE +000_ +00_ 0_",    false, false },
        { "tNE +000_ +00_ 0_",    false, true,  false, true, true, 0, 0, 0, false, false, false, false, false },
        { "TNE+000_ +00_ 0_",     false, false },
        { "TNE +00_ +00_ 0_",     false, false },
        { "TNE +0000_ +00_ 0_",   false, false },
        { "TNE 000_ +00_ 0_",     false, false },
        { "TNE +000 +00_ 0_",     false, false },
        { "TNE +000_ +00_ G_",    false, false },
        { "TNE +000_ +00_ 0",     false, false },
        { "TNE +000_ +00_ 0_ X",  false, false },
        { "TNE +000_ +00_ 0_ L x", false, false },
        { "TN",                   false, false },
        { "",                     false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The decimal flag changes only how the field's digits are read, as the two "+15" rows
        // show.
        const auto parsed = parseSampleLine (c.text, c.decimal);
        ASSERT_EQ (parsed.has_value(), c.accepted);

        if (! c.accepted)
            continue;

        const auto& l = parsed->line;
        EXPECT_EQ (l.toneOn, c.t);
        EXPECT_EQ (l.noiseOn, c.n);
        EXPECT_EQ (l.envelopeOn, c.e);
        EXPECT_EQ (l.tone, c.tone);
        EXPECT_EQ (l.noiseOrEnvelope, c.field);
        EXPECT_EQ (l.volume, c.volume);
        EXPECT_EQ (l.keepTone, c.keepTone);
        EXPECT_EQ (l.keepNoiseOrEnvelope, c.keepField);
        EXPECT_EQ (l.volumeSlide, c.slide);
        EXPECT_EQ (l.slideUp, c.up);
        EXPECT_EQ (parsed->loopMark, c.loop);
    }
}

TEST (TrackerLines, EveryGrammarFormOfTheOrnamentLine)
{
    struct Case { const char* text; bool accepted; int loop = 0; std::vector<int> offsets {}; };
    // An ornament line is comma-separated signed offsets, with spaces and '+' allowed. An L or l
    // before an offset sets the loop to that offset's index, so "19,L0" loops from 1. Empty items,
    // a trailing comma, a bare L, a letter and "12345" are refused.
    const Case cases[] = {
        { "L0,-12,-5,-17",   true,  0, { 0, -12, -5, -17 } },
        { "19,L0",           true,  1, { 19, 0 } },
        { "0",               true,  0, { 0 } },
        { " 3 , l+4 ,-100 ", true,  1, { 3, 4, -100 } },
        { "",                false },
        { "1,,2",            false },
        { "1,a",             false },
        { "L",               false },
        { "12345",           false },
        { "1,",              false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parsed = parseOrnamentLine (c.text);
        ASSERT_EQ (parsed.has_value(), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (parsed->ornament.loop, c.loop);
            EXPECT_EQ (parsed->ornament.offsets, c.offsets);
        }
    }
}

namespace
{
// One situation where the tracker's arithmetic and ours differ: the stored fields of one step
// under the literal mapping and under the rules, and which of the two plays what the tracker
// plays, frame by frame.
struct Fields
{
    // The three step fields where the literal mapping and the rules part, in the order the rows
    // list them.
    int noiseData, opsEnvData, opsVolData;
};

struct RuleCase
{
    const char* id;
    trackerfixture::Sample sample;
    int focus;                    // the step whose fields the row shows
    Fields literal, ruled;
    // Whether each mapping, played by the sequencer, equals trackerPlays on every frame of
    // frameCount.
    bool literalPlaysTracker, ruledPlaysTracker;
    // The notice kinds the import must give, in order; empty where the ruled sample plays exactly.
    std::vector<NoticeKind> notices;
};

std::vector<trackerfixture::Line> slideCase()
{
    // Sixteen lines slide down, then one line slides up and loops on itself (loop 16). The
    // tracker's slide reaches -15 on step 14, so the '-' on step 15 changes nothing. That is why
    // the ruled row stores opsVolData 0 there, while the literal row stores 1.
    std::vector<trackerfixture::Line> lines (16, L ("T..", 0, '_', 0, '_', 15, '-'));
    lines.push_back (L ("T..", 0, '_', 0, '_', 15, '+'));
    return lines;
}

const std::vector<RuleCase>& ruleCases()
{
    // Fields read noiseData, opsEnvData, opsVolData. In N1 the tracker plays noise 3 on step 0 and
    // keeps it, then 3 + 1 = 4 on step 1 on every visit. The ruled row stores that 4, where the
    // literal row copies the line's 1.
    static const std::vector<RuleCase> cases {
        // Noise on, not kept, after accumulation: the tracker still adds its accumulator.
        { "N1", sampleOf ({ L ("TN.", 0, '_', 3, '^', 15, '_'), L ("TN.", 0, '_', 1, '_', 15, '_'), L ("TN.", 0, '_', 0, '_', 15, '_') }, 1),
          1, { 1, 0, 0 }, { 4, 0, 0 }, false, true, {} },
        // A loop whose noise sum returns to 0, under the envelope: ours would route it to the envelope.
        { "N2", sampleOf ({ L (".NE", 0, '_', 8, '^', 15, '_'), L (".NE", 0, '_', -8, '^', 15, '_') }, 0),
          1, { 24, 1, 0 }, { 0, 0, 0 }, false, true, {} },
        // A drifting loop: "accumulate zero" plays the accumulator.
        { "N3", sampleOf ({ L (".N.", 0, '_', 1, '^', 15, '_'), L (".N.", 0, '_', 0, '_', 15, '_') }, 0),
          1, { 0, 0, 0 }, { 0, 1, 0 }, false, true, {} },
        // ... also where the zero offset is kept under the envelope: keeping 0 adds nothing, and
        // the tracker plays noise 1, 1, 2, 2, 3, 3...
        { "N3 kept zero under the envelope", sampleOf ({ L ("TN.", 0, '_', 1, '^', 15, '_'), L ("TNE", 0, '_', 0, '^', 15, '_') }, 0),
          1, { 0, 1, 0 }, { 0, 1, 0 }, true, true, {} },
        // Noise and envelope off, kept: the tracker accumulates the envelope; ours must not
        // accumulate the noise instead.
        { "N4", sampleOf ({ L ("...", 0, '_', 4, '^', 15, '_'), L (".N.", 0, '_', 1, '^', 15, '_') }, 1),
          0, { 4, 1, 0 }, { 4, 0, 0 }, false, true, {} },
        // ... and when an envelope line uses that accumulation later, nothing can carry it.
        { "R2", sampleOf ({ L ("...", 0, '_', 4, '^', 15, '_'), L ("..E", 0, '_', 0, '_', 15, '_') }, 1),
          0, { 4, 1, 0 }, { 4, 0, 0 }, false, false, { NoticeKind::envelopeDiffers } },
        // Noise and envelope on, kept, the sum repeating: baked, exact.
        { "R1 repeating", sampleOf ({ L ("TNE", 0, '_', 2, '^', 15, '_'), L ("TNE", 0, '_', -2, '^', 15, '_') }, 0),
          0, { 2, 1, 0 }, { 2, 0, 0 }, false, true, {} },
        // ... drifting: not representable.
        { "R1 drifting", sampleOf ({ L ("TNE", 0, '_', 2, '^', 15, '_') }, 0),
          0, { 2, 1, 0 }, { 2, 0, 0 }, false, false, { NoticeKind::noiseDiffers } },
        // Envelope offset for one frame only.
        { "E1", sampleOf ({ L ("..E", 0, '_', 3, '_', 15, '_') }, 0),
          0, { 3, 0, 0 }, { 3, 0, 0 }, false, false, { NoticeKind::envelopeDiffers } },
        // Noise lines give the envelope no offset, even after envelope accumulation.
        { "E2", sampleOf ({ L ("..E", 0, '_', 2, '^', 15, '_'), L (".NE", 0, '_', 0, '_', 15, '_') }, 1),
          1, { 0, 0, 0 }, { 0, 0, 0 }, false, false, { NoticeKind::envelopeDiffers } },
        // The tracker's slide stops at -15; ours would go on and answer the slide up a level late.
        { "V1", sampleOf (slideCase(), 16),
          15, { 0, 0, 1 }, { 0, 0, 0 }, false, true, {} },
    };
    return cases;
}
} // namespace

TEST (TrackerRules, EachCaseOfDifferingArithmeticPlaysAsTheTrackerOrIsNamed)
{
    for (const auto& c : ruleCases())
    {
        SCOPED_TRACE (c.id);
        trackerfixture::Instruments instruments;
        instruments.samples[1] = c.sample;
        const auto import = readPt3 (trackerfixture::pt3Bytes (instruments));
        ASSERT_TRUE (import.verdict.accepted());
        ASSERT_TRUE (import.modules[0].samples[1].has_value());
        const auto& ruled = *import.modules[0].samples[1];
        // literalSample maps the decoded lines without the rules; it is what the row's literal
        // fields and literalPlaysTracker describe.
        const auto literal = literalSample (decoded (c.sample), "literal");

        const auto& r = ruled.steps[at (c.focus)];
        const auto& l = literal.steps[at (c.focus)];
        EXPECT_EQ (l.noiseData, c.literal.noiseData);
        EXPECT_EQ (l.opsEnvData, c.literal.opsEnvData);
        EXPECT_EQ (l.opsVolData, c.literal.opsVolData);
        EXPECT_EQ (r.noiseData, c.ruled.noiseData);
        EXPECT_EQ (r.opsEnvData, c.ruled.opsEnvData);
        EXPECT_EQ (r.opsVolData, c.ruled.opsVolData);

        // The single-sample text file imports the same steps.
        const auto vts = trackerfixture::vtsText (c.sample);
        const auto single = readVtsSample (vts.data(), vts.size(), "literal");
        ASSERT_TRUE (single.verdict.accepted()) << single.verdict.reason;
        // The .vts reader must apply the same rules, so its steps equal the binary module's.
        EXPECT_TRUE (single.result.sample.steps == ruled.steps);

        const auto tracker = trackerPlays (c.sample);
        const auto literalPlays = sequencerPlays (literal, frameCount (c.sample));
        const auto ruledPlays = sequencerPlays (ruled, frameCount (c.sample));
        // Each comparison covers all frameCount frames, so a single differing frame on any loop
        // pass makes it false.
        EXPECT_EQ (literalPlays == tracker, c.literalPlaysTracker);
        EXPECT_EQ (ruledPlays == tracker, c.ruledPlaysTracker);

        // The importer's picture of both sequencers is the real one.
        EXPECT_TRUE (framesOf (trackerFrames (decoded (c.sample))) == tracker);
        EXPECT_TRUE (framesOf (ourFrames (ruled)) == ruledPlays);
        EXPECT_TRUE (framesOf (ourFrames (literal)) == literalPlays);

        // What still differs is reported, naming exactly the steps where it is heard.
        EXPECT_EQ (kindsOf (import.notices), c.notices);
        // The OR of every notice's step mask must equal the steps where the ruled play differs
        // from the tracker's. It is 0 for the exact cases and bit 0 for E1's single line.
        std::uint64_t named = 0;
        for (const auto& notice : import.notices)
            named |= notice.steps;
        EXPECT_EQ (named, differingSteps (c.sample, ruledPlays, tracker));
    }
}

TEST (TrackerRules, AToneOffsetAccumulatesAsInTheTracker)
{
    // Tone offsets and their accumulation map without rules: kept and unkept lines, a loop.
    const auto sample = sampleOf ({ L ("T..", 5, '^', 0, '_', 15, '_'), L ("T..", -3, '_', 0, '_', 15, '_'),
                                    L ("T..", 0x7ff, '^', 0, '_', 15, '_') }, 1);
    // convertSample takes the decoded lines directly, with no file. The kept 5 and 0x7ff and the
    // unkept -3 need no rules, so there is no notice and the play matches.
    const auto converted = convertSample (decoded (sample), "tone");
    EXPECT_TRUE (converted.notices.empty());
    EXPECT_TRUE (sequencerPlays (converted.sample, frameCount (sample)) == trackerPlays (sample));
}

TEST (TrackerBounds, LengthsAndLoopsOutOfRangeAreMadePlayable)
{
    struct Case { const char* what; int length, loop; int loopStart, loopEnd; std::vector<NoticeKind> notices; };
    // Worked: 70 lines are cut to steps 0..63 (lengthCut), and a loop at 66 lies past that cut, so
    // it moves to 63 with a second notice. A loop at or past a 5-line length moves to the last
    // step, 4. Length 0 leaves one silent step, looping 0..0.
    const Case cases[] = {
        { "64 lines fit",                     64, 10, 10, 63, {} },
        { "70 lines: the first 64",           70, 10, 10, 63, { NoticeKind::lengthCut } },
        { "loop past the cut",                70, 66, 63, 63, { NoticeKind::lengthCut, NoticeKind::loopPastEnd } },
        { "loop at the length",               5, 5, 4, 4, { NoticeKind::loopPastEnd } },
        { "loop far past the end",            5, 200, 4, 4, { NoticeKind::loopPastEnd } },
        { "length 0: one silent step",        0, 0, 0, 0, { NoticeKind::noLines } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every line has volume 9 and every ornament offset is 2, so step 0 shows 9 and 2 whenever
        // a line was kept.
        trackerfixture::Sample sample { c.loop, std::vector<trackerfixture::Line> (at (c.length), L ("T..", 0, '_', 0, '_', 9, '_')) };
        trackerfixture::Ornament ornament { c.loop, std::vector<int> (at (c.length), 2) };
        trackerfixture::Instruments instruments;
        instruments.samples[1] = sample;
        instruments.ornaments[1] = ornament;

        const auto import = readPt3 (trackerfixture::pt3Bytes (instruments));
        ASSERT_TRUE (import.verdict.accepted());
        const auto& s = *import.modules[0].samples[1];
        const auto& o = *import.modules[0].ornaments[1];
        EXPECT_EQ (s.loopStart, c.loopStart);
        EXPECT_EQ (s.loopEnd, c.loopEnd);
        EXPECT_EQ (o.loopStart, c.loopStart);
        EXPECT_EQ (o.loopEnd, c.loopEnd);
        EXPECT_EQ (s.steps[0].envData, c.length > 0 ? 9 : 0);
        EXPECT_EQ (o.offsets[0], c.length > 0 ? 2 : 0);

        std::vector<NoticeKind> sampleNotices, ornamentNotices;
        for (const auto& n : import.notices)
            (n.ornament ? ornamentNotices : sampleNotices).push_back (n.kind);
        EXPECT_EQ (sampleNotices, c.notices);
        EXPECT_EQ (ornamentNotices, c.notices);
    }
}

TEST (TrackerBounds, OrnamentOffsetsAreClampedToTheEditorsRange)
{
    // Offsets past +-96 are clamped: 100 to 96 and -127 to -96, while 96, -96 and 12 pass. Step 5,
    // past the end, reads 0. loopEnd 4 is the last of the five offsets, and the name is cut to 16
    // characters. The mask 0b11 names steps 0 and 1, the two clamped offsets.
    const trackerfixture::Ornament ornament { 0, { 100, -127, 96, -96, 12 } };
    const auto text = trackerfixture::vtoText (ornament);
    const auto import = readVtoOrnament (text.data(), text.size(), "a rather long file name");
    ASSERT_TRUE (import.verdict.accepted());
    const auto& o = import.result.ornament;
    EXPECT_EQ (std::vector<int> (o.offsets.begin(), o.offsets.begin() + 6), (std::vector<int> { 96, -96, 96, -96, 12, 0 }));
    EXPECT_EQ (o.loopEnd, 4);
    EXPECT_EQ (o.name, "a rather long fi");
    ASSERT_EQ (import.result.notices.size(), 1u);
    EXPECT_EQ (import.result.notices[0].kind, NoticeKind::offsetClamped);
    EXPECT_EQ (import.result.notices[0].steps, 0b11u);
    EXPECT_EQ (import.result.notices[0].text(), "Ornament steps 0, 1: offset clamped to +-96");
}

namespace
{
trackerfixture::Instruments wholeModule()
{
    // Each odd sample carries its number as tone and volume, so sample 5 lands as valData -5 and
    // envData 5. Samples 17 and up carry volume number % 16 but find no slot.
    trackerfixture::Instruments instruments;

    for (int number = 1; number <= 31; number += 2)   // odd numbers only: the even slots stay empty
        instruments.samples[number] = sampleOf ({ L ("T..", number, '_', 0, '_', number % 16, '_') });

    instruments.samples[20] = sampleOf ({ L ("...", 0, '_', 0, '_', 0, '_') });   // the tracker's empty sample
    // Ornament 0 cannot go to slot 0; expectWholeModuleIn finds it in ornament slot 16.
    instruments.ornaments[0] = { 0, { 0, 12 } };
    instruments.ornaments[3] = { 1, { 3, 7, 10 } };
    instruments.ornaments[15] = { 0, { -1 } };
    return instruments;
}

void expectWholeModuleIn (const InstrumentBank& bank, const juce::String& stem)
{
    // Slot n holds tracker sample n + 1. Odd numbers carry the module's values under the stem's
    // name, and even numbers must read as after Reset: envData 15, valData 0 and the default name.
    for (int slot = 0; slot < bank::numSamples; ++slot)
    {
        SCOPED_TRACE (slot);
        const auto number = slot + 1;

        if (number % 2 == 1)
        {
            EXPECT_EQ (bank.sampleNames()[at (slot)], stem + " S" + juce::String (number));
            EXPECT_EQ (bank.tables().valData[at (slot)][0].get(), -number);
            EXPECT_EQ (bank.tables().envData[at (slot)][0].get(), number % 16);
        }
        else
        {
            // Absent: a reset's values and the default name, as after Reset.
            EXPECT_EQ (bank.sampleNames()[at (slot)], InstrumentBank::defaultSampleName (slot));
            EXPECT_EQ (bank.tables().envData[at (slot)][0].get(), 15);
            EXPECT_EQ (bank.tables().valData[at (slot)][0].get(), 0);
        }
    }

    // Ornament 3's loop 1 over three offsets gives loop bounds 1..2. Ornament 4 is absent and
    // reset, and tracker ornament 0 lands in slot 16.
    EXPECT_EQ (bank.ornamentNames()[3], stem + " O3");
    EXPECT_EQ (bank.tables().ornData[3][2].get(), 10);
    EXPECT_EQ (bank.tables().ornamentLoopStart[3].get(), 1);
    EXPECT_EQ (bank.tables().ornamentLoopEnd[3].get(), 2);
    EXPECT_EQ (bank.tables().ornData[15][0].get(), -1);
    EXPECT_EQ (bank.ornamentNames()[4], InstrumentBank::defaultOrnamentName (4));
    EXPECT_EQ (bank.tables().ornData[4][0].get(), 0);
    EXPECT_EQ (bank.ornamentNames()[16], stem + " O0");
    EXPECT_EQ (bank.tables().ornData[16][1].get(), 12);
}
} // namespace

TEST (TrackerModules, SamplesAndOrnamentsGoToTheirSlotsAndReplaceTheBank)
{
    const auto instruments = wholeModule();
    const auto pt3 = trackerfixture::pt3Bytes (instruments);
    // With its first 100 bytes dropped, the file must still read as the same instruments.
    const auto headerless = pt3.substr (100);
    const auto text = trackerfixture::textModule (instruments, MaskStyle::dots);

    struct Case { const char* what; ModuleImport import; };
    const Case cases[] = {
        { "binary", readPt3 (pt3, "song") },
        { "binary saved by the text tracker", readPt3 (trackerfixture::pt3Bytes (instruments, "Vortex Tracker II 1.0 module: "), "song") },
        { "binary without its first 100 bytes", readPt3 (headerless, "song") },
        { "text", readText (text, "song") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.import.verdict.accepted()) << c.import.verdict.reason;

        InstrumentBank bank;
        // Patterning first makes it visible whether applyModule reset the absent slots and left
        // ornament slot 0 alone.
        datatest::patterned (3).applyTo (bank);
        const auto ornamentZero = BankSnapshot::of (bank).ornaments[0];
        ASSERT_TRUE (applyModule (bank, c.import));
        expectWholeModuleIn (bank, "song");
        EXPECT_TRUE (BankSnapshot::of (bank).ornaments[0] == ornamentZero) << "ornament slot 0 is never imported";

        // Sample 20's line has every mask off and volume 0, the tracker's empty sample, so it is
        // left absent. Sample 31 stays in the import even though no slot takes it.
        EXPECT_FALSE (c.import.modules[0].samples[20].has_value()) << "the empty sample is absent";
        EXPECT_TRUE (c.import.modules[0].samples[31].has_value()) << "kept for the asking";

        const auto kinds = kindsOf (c.import.notices);
        EXPECT_EQ (kinds, (std::vector<NoticeKind> { NoticeKind::samplesNotImported, NoticeKind::ornamentZeroMoved }));
        // The first notice lists the odd numbers 17 to 31, the samples that exist but have no
        // slot.
        EXPECT_EQ (c.import.notices[0].text(), "S17, S19, S21, S23, S25, S27, S29, S31: no slot, not imported");
    }
}

TEST (TrackerModules, BothHalvesOfATurboSoundPairAreOffered)
{
    trackerfixture::Instruments first, second;
    first.samples[1] = sampleOf ({ L ("T..", 1, '_', 0, '_', 5, '_') });
    second.samples[1] = sampleOf ({ L ("T..", 2, '_', 0, '_', 6, '_') });
    second.ornaments[2] = { 0, { 7 } };

    // The first chip has sample 1 only; the second has sample 1 and ornament 2, so each index
    // passed to applyModule shows which half it wrote.
    const auto binary = readPt3 (trackerfixture::turboSoundPair (trackerfixture::pt3Bytes (first), trackerfixture::pt3Bytes (second)));
    // Free text between the blocks may look like anything, sections included.
    const auto text = readText (trackerfixture::textModule (first, MaskStyle::letters) + "[Info]\r\n[Sample1]\r\nnot a line\r\n[/Info]\r\n"
                                + trackerfixture::textModule (second, MaskStyle::dots));

    for (const auto* import : { &binary, &text })
    {
        ASSERT_TRUE (import->verdict.accepted()) << import->verdict.reason;
        ASSERT_EQ (import->modules.size(), 2u);

        InstrumentBank bank;
        // Chip 0 gives valData -1, and ornament 2 reads 0 because that half has no ornament 2.
        ASSERT_TRUE (applyModule (bank, *import, 0));
        EXPECT_EQ (bank.tables().valData[0][0].get(), -1);
        EXPECT_EQ (bank.tables().ornData[2][0].get(), 0);

        ASSERT_TRUE (applyModule (bank, *import, 1));
        EXPECT_EQ (bank.tables().valData[0][0].get(), -2);
        EXPECT_EQ (bank.tables().envData[0][0].get(), 6);
        EXPECT_EQ (bank.tables().ornData[2][0].get(), 7);

        const auto before = BankSnapshot::of (bank);
        // Index 2 is past the two modules, so applyModule returns false and the bank stays as it
        // was.
        EXPECT_FALSE (applyModule (bank, *import, 2));
        EXPECT_TRUE (BankSnapshot::of (bank) == before);
    }
}

namespace
{
// Every refusal leaves the bank as it was, through the same calls a loader makes.
struct RefusalCase
{
    const char* what;
    // Chooses the reader and the apply call the refusal test uses for these bytes.
    enum Kind { sampleFile, ornamentFile, textModule, binaryModule } kind;
    std::string bytes;
    Refusal refusal;
    const char* reason;
};

std::string pt3With (const std::function<void (std::string&)>& edit)
{
    // A small valid module, sample 1 with two lines and ornament 1 with two offsets, which edit
    // then changes byte by byte.
    trackerfixture::Instruments instruments;
    instruments.samples[1] = sampleOf ({ L ("T..", 0, '_', 0, '_', 9, '_'), L ("T..", 0, '_', 0, '_', 8, '_') });
    instruments.ornaments[1] = { 0, { 1, 2 } };
    auto bytes = trackerfixture::pt3Bytes (instruments);
    edit (bytes);
    return bytes;
}

std::vector<RefusalCase> refusalCases()
{
    const auto sample = trackerfixture::vtsText (sampleOf ({ L ("T..", 0, '_', 0, '_', 9, '_'), L ("T..", 0, '_', 0, '_', 9, '_') }));
    const auto module = trackerfixture::textModule (wholeModule(), MaskStyle::letters);
    const auto pt3 = pt3With ([] (std::string&) {});
    // The offset of sample 1's record, read as a little-endian word from its pointer at 0x6b (0x69
    // + 2 * 1, the same table the S5 case writes at 0x69 + 2 * 5). Cutting the file 7 bytes into
    // that record makes S1 run past the end.
    const auto sampleRecord = static_cast<std::size_t> (static_cast<unsigned char> (pt3[0x6b]) | static_cast<unsigned char> (pt3[0x6c]) << 8);

    return {
        { "sample: empty",                   RefusalCase::sampleFile, "", Refusal::empty, "empty file" },
        { "sample: oversized",               RefusalCase::sampleFile, sample + std::string (70000, ' '), Refusal::tooLarge, "too large (over 64 kB)" },
        { "sample: no header",               RefusalCase::sampleFile, sample.substr (10), Refusal::notTrackerFile, "not a tracker sample file" },
        { "sample: cut in a line",           RefusalCase::sampleFile, sample.substr (0, sample.size() - 9), Refusal::truncated, "cut sample line 3" },
        { "sample: header alone",            RefusalCase::sampleFile, "[Sample]\r\n", Refusal::truncated, "no sample lines" },
        { "sample: bad line",                RefusalCase::sampleFile, "[Sample]\nT.. +000_ +00_ 9_\nT.. +000_ +00 9_\nT.. +000_ +00_ 9_\n", Refusal::malformed, "bad sample line 3" },
        { "sample: text after it",           RefusalCase::sampleFile, sample + "more\r\n", Refusal::malformed, "stray text at line 5" },
        { "sample: over 255 lines",          RefusalCase::sampleFile, "[Sample]\n" + [] { std::string t; for (int i = 0; i < 256; ++i) t += "T.. +000_ +00_ 9_\n"; return t; }(), Refusal::malformed, "sample too long at line 257" },
        { "ornament: no header",             RefusalCase::ornamentFile, "L0,1,2\r\n", Refusal::notTrackerFile, "not a tracker ornament file" },
        { "ornament: header alone",          RefusalCase::ornamentFile, "[Ornament]\r\n", Refusal::truncated, "no ornament line" },
        { "ornament: bad line",              RefusalCase::ornamentFile, "[Ornament]\r\nL0,1,\r\n", Refusal::malformed, "bad ornament line 2" },
        { "ornament: oversized",             RefusalCase::ornamentFile, "[Ornament]\r\n0" + std::string (70000, '\n'), Refusal::tooLarge, "too large (over 64 kB)" },
        { "module: not one",                 RefusalCase::textModule, "Title=x\r\n" + module, Refusal::notTrackerFile, "not a tracker text module" },
        { "module: cut in a sample line",    RefusalCase::textModule, "[Module]\r\n[Sample1]\r\nT.. +000_ +0", Refusal::truncated, "cut sample line 3" },
        { "module: sample 32",               RefusalCase::textModule, "[Module]\r\n[Sample32]\r\nT.. +000_ +00_ 9_\r\n", Refusal::malformed, "bad section at line 2" },
        { "module: sample twice",            RefusalCase::textModule, "[Module]\n[Sample1]\nT.. +000_ +00_ 9_\n[Sample1]\nT.. +000_ +00_ 9_\n", Refusal::malformed, "bad section at line 4" },
        { "module: ornament 16",             RefusalCase::textModule, "[Module]\n[Ornament16]\n0\n", Refusal::malformed, "bad section at line 2" },
        { "module: ornament line missing",   RefusalCase::textModule, "[Module]\n[Ornament1]\n", Refusal::truncated, "no ornament line" },
        { "module: oversized",               RefusalCase::textModule, module + std::string (4 * 1024 * 1024, '\n'), Refusal::tooLarge, "too large (over 4096 kB)" },
        { "pt3: not one",                    RefusalCase::binaryModule, std::string (300, 'x'), Refusal::notTrackerFile, "not a ProTracker 3 module" },
        { "pt3: header cut short",           RefusalCase::binaryModule, pt3.substr (0, 0xc0), Refusal::truncated, "header cut short" },
        { "pt3: sample cut short",           RefusalCase::binaryModule, pt3.substr (0, sampleRecord + 7), Refusal::truncated, "S1 runs past the end" },
        { "pt3: sample outside",             RefusalCase::binaryModule, pt3With ([] (std::string& b) { trackerfixture::putWord (b, 0x69 + 2 * 5, 0xfff0); }), Refusal::pointerOutside, "S5 points outside the file" },
        { "pt3: ornament outside",           RefusalCase::binaryModule, pt3With ([] (std::string& b) { trackerfixture::putWord (b, 0xa9 + 2 * 1, b.size()); }), Refusal::pointerOutside, "O1 points outside the file" },
        { "pt3: ornament length too long",   RefusalCase::binaryModule, pt3With ([] (std::string& b) { b[b.size() - 3] = 3; }), Refusal::truncated, "O1 runs past the end" },
        { "pt3: oversized",                  RefusalCase::binaryModule, pt3 + std::string (140000, '\0'), Refusal::tooLarge, "too large (over 128 kB)" },
        { "pt3: TurboSound sizes too big",   RefusalCase::binaryModule, trackerfixture::turboSoundPair (pt3, pt3).substr (1), Refusal::malformed, "bad TurboSound footer" },
        { "pt3: second TurboSound half bad", RefusalCase::binaryModule, trackerfixture::turboSoundPair (pt3, pt3.substr (0, sampleRecord + 7)), Refusal::truncated, "S1 runs past the end" },
    };
}
} // namespace

TEST (TrackerRefusals, RefusedFilesLeaveTheBankUnchanged)
{
    for (const auto& c : refusalCases())
    {
        SCOPED_TRACE (c.what);
        InstrumentBank bank;
        datatest::patterned (11).applyTo (bank);
        const auto before = BankSnapshot::of (bank);
        Verdict verdict;

        // Single files go to slot 3; modules go through applyModule, and a refused module must
        // leave no modules in the import. A pair whose second half alone is cut is refused as a
        // whole.
        switch (c.kind)
        {
            case RefusalCase::sampleFile:
            {
                const auto import = readVtsSample (c.bytes.data(), c.bytes.size(), "x");
                EXPECT_FALSE (applySample (bank, import, 3));
                verdict = import.verdict;
                break;
            }
            case RefusalCase::ornamentFile:
            {
                const auto import = readVtoOrnament (c.bytes.data(), c.bytes.size(), "x");
                EXPECT_FALSE (applyOrnament (bank, import, 3));
                verdict = import.verdict;
                break;
            }
            case RefusalCase::textModule:
            case RefusalCase::binaryModule:
            {
                const auto import = c.kind == RefusalCase::textModule ? readText (c.bytes) : readPt3 (c.bytes);
                EXPECT_FALSE (applyModule (bank, import));
                EXPECT_TRUE (import.modules.empty());
                verdict = import.verdict;
                break;
            }
        }

        EXPECT_EQ (verdict.refusal, c.refusal);
        EXPECT_EQ (verdict.reason, c.reason);
        // Every reason stays within 30 characters.
        EXPECT_LE (verdict.reason.length(), 30);
        EXPECT_TRUE (BankSnapshot::of (bank) == before) << BankSnapshot::of (bank).firstDifference (before);
    }
}

TEST (TrackerSingleFiles, ASampleOrOrnamentGoesToTheGivenSlotOnly)
{
    // Text before the header, an upper-case [SAMPLE] and trailing blank lines are all accepted.
    // "TnE +002^ +01^ D_" gives volume 13, field 1, valData -2, the tone and envelope masks and
    // both keeps, as step0 below shows.
    const auto sampleText = "some header text\r\n[SAMPLE]\r\nTnE +002^ +01^ D_\r\nTne +001_ +00_ C- L\r\n\r\n\r\n";
    const auto ornamentText = "[ornament]\r\n19,L0,-12\r\n";

    InstrumentBank bank;
    datatest::patterned (5).applyTo (bank);
    auto expected = BankSnapshot::of (bank);

    const auto sample = readVtsSample (sampleText, std::strlen (sampleText), "bass");
    ASSERT_TRUE (sample.verdict.accepted()) << sample.verdict.reason;
    ASSERT_TRUE (applySample (bank, sample, 7));
    // Sample slot 16 and ornament slot 17 are out of range, so those applies return false and
    // change nothing, which the final snapshot confirms.
    EXPECT_FALSE (applySample (bank, sample, 16));

    const auto ornament = readVtoOrnament (ornamentText, std::strlen (ornamentText), "arp");
    ASSERT_TRUE (ornament.verdict.accepted());
    // A single ornament file may go to ornament slot 0, which a module's ornaments never reach.
    ASSERT_TRUE (applyOrnament (bank, ornament, 0));
    EXPECT_FALSE (applyOrnament (bank, ornament, 17));

    auto& s = expected.samples[7];
    s.name = "bass";
    // The L on the second line loops it on itself: loop 1..1.
    s.loopStart = 1;
    s.loopEnd = 1;
    // The rest of the slot is zeroed, so every field reads 0 on the steps past the two lines.
    for (auto& field : s.fields)
        std::fill (field.begin(), field.end(), 0);
    // Values follow the order of step(): env, noise, val, the three masks, then opsVol, opsTone
    // and opsEnv. step1's opsVol 1 is the '-' of "C-".
    const int step0[] = { 13, 1, -2, 1, 0, 1, 0, 1, 1 };
    const int step1[] = { 12, 0, -1, 1, 0, 0, 1, 0, 0 };
    for (std::size_t f = 0; f < datatest::numSampleFields; ++f)
    {
        s.fields[f][0] = step0[f];
        s.fields[f][1] = step1[f];
    }

    auto& o = expected.ornaments[0];
    o.name = "arp";
    // In "19,L0,-12" the L marks offset 1, so the loop runs 1..2.
    o.loopStart = 1;
    o.loopEnd = 2;
    std::fill (o.offsets.begin(), o.offsets.end(), 0);
    o.offsets[0] = 19;
    o.offsets[2] = -12;

    EXPECT_TRUE (BankSnapshot::of (bank) == expected) << BankSnapshot::of (bank).firstDifference (expected);
}

TEST (TrackerSingleFiles, TheLastOfSeveralLoopMarksCountsAndIsNoticed)
{
    const auto text = std::string ("[Sample]\nT.. +000_ +00_ 1_ L\nT.. +000_ +00_ 2_\nT.. +000_ +00_ 3_ L\nT.. +000_ +00_ 4_\n");
    const auto import = readVtsSample (text.data(), text.size(), "marks");
    ASSERT_TRUE (import.verdict.accepted());
    EXPECT_EQ (import.result.sample.loopStart, 2);
    EXPECT_EQ (import.result.sample.loopEnd, 3);
    ASSERT_EQ (import.result.notices.size(), 1u);
    EXPECT_EQ (import.result.notices[0].text(), "Sample: several loop marks, the last counts");
}

TEST (TrackerModules, OnlyTheLoadedModuleIsCountedInTheNotices)
{
    // A one-frame envelope offset (E1) cannot be exact; a plain tone line is.
    trackerfixture::Instruments exact, inexact;
    exact.samples[1] = sampleOf ({ L ("T..", 1, '_', 0, '_', 5, '_') });
    inexact.samples[1] = sampleOf ({ L ("..E", 0, '_', 3, '_', 15, '_') });

    // Both builders make the same two-chip file, in binary and in text, and the loop runs every
    // expectation through each.
    const auto binaryPair = [] (const auto& first, const auto& second) {
        return readPt3 (trackerfixture::turboSoundPair (trackerfixture::pt3Bytes (first), trackerfixture::pt3Bytes (second)));
    };
    const auto textPair = [] (const auto& first, const auto& second) {
        return readText (trackerfixture::textModule (first, MaskStyle::dots) + trackerfixture::textModule (second, MaskStyle::letters));
    };

    for (const auto& [format, read] : { std::pair { "binary", std::function<ModuleImport (const trackerfixture::Instruments&, const trackerfixture::Instruments&)> (binaryPair) },
                                        std::pair { "text", std::function<ModuleImport (const trackerfixture::Instruments&, const trackerfixture::Instruments&)> (textPair) } })
    {
        SCOPED_TRACE (format);
        const auto secondDiffers = read (exact, inexact);
        ASSERT_TRUE (secondDiffers.verdict.accepted());
        ASSERT_EQ (secondDiffers.modules.size(), 2u);
        // The top-level list is only for the first chip; the second chip's notice stays in
        // modules[1], prefixed "Module 2".
        EXPECT_TRUE (secondDiffers.notices.empty()) << "the second chip is never loaded by Load All";
        EXPECT_TRUE (secondDiffers.modules[0].notices.empty());
        ASSERT_EQ (secondDiffers.modules[1].notices.size(), 1u) << "kept with the module it is about";
        EXPECT_EQ (secondDiffers.modules[1].notices[0].text(), "Module 2 S1 steps 0: envelope differs from the tracker");

        const auto firstDiffers = read (inexact, exact);
        ASSERT_EQ (firstDiffers.notices.size(), 1u);
        EXPECT_EQ (firstDiffers.notices[0].text(), "S1 steps 0: envelope differs from the tracker");
        // modules[0] carries the same kinds as the top-level list.
        EXPECT_EQ (kindsOf (firstDiffers.modules[0].notices), kindsOf (firstDiffers.notices));
        EXPECT_TRUE (firstDiffers.modules[1].notices.empty());
    }
}

TEST (TrackerModules, AModuleForAnotherFrameRateIsNamedWithItsRate)
{
    trackerfixture::Instruments instruments;
    instruments.samples[1] = sampleOf ({ L ("T..", 1, '_', 0, '_', 5, '_') });

    struct Case { const char* intFreq; const char* notice; };
    // Rates are in millihertz: 48828 is 48.828 Hz, and 50 / 48.828 is about 1.024, hence 2.4%
    // faster. 50 / 60 is 0.833, 16.7% slower, and 50 / 100 is 50.0% slower. 50000, an empty value,
    // 0 and text give no notice.
    const Case cases[] = {
        { "48828", "made for 48.828 Hz frames, plays at 50 Hz (2.4% faster)" },
        { "60000", "made for 60 Hz frames, plays at 50 Hz (16.7% slower)" },
        { "100000", "made for 100 Hz frames, plays at 50 Hz (50.0% slower)" },
        { "50000", nullptr },
        { "", nullptr },           // no rate given: the tracker's 50 Hz
        { "0", nullptr },          // not a rate: left alone, as the tracker's player does not run
        { "fast", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.intFreq);
        const auto import = readText (trackerfixture::textModule (instruments, MaskStyle::dots, false, c.intFreq));
        ASSERT_TRUE (import.verdict.accepted()) << import.verdict.reason;

        if (c.notice == nullptr)
        {
            EXPECT_TRUE (import.notices.empty());
            continue;
        }

        ASSERT_EQ (import.notices.size(), 1u);
        EXPECT_EQ (import.notices[0].kind, NoticeKind::frameRate);
        EXPECT_EQ (import.notices[0].text(), c.notice);
    }

    // Each chip of a TurboSound text module has its own rate; the first chip's is the loaded one,
    // and its rate comes before what its instruments say.
    instruments.samples[2] = sampleOf ({ L ("..E", 0, '_', 3, '_', 15, '_') });
    // Sample 2 is the E1 line, so both chips also get an envelope notice. The top-level list gives
    // the first chip's 48828 rate first, then that envelope notice, and modules[1] holds its own
    // pair.
    const auto pair = readText (trackerfixture::textModule (instruments, MaskStyle::dots, false, "48828")
                                + trackerfixture::textModule (instruments, MaskStyle::dots, false, "60000"));
    ASSERT_TRUE (pair.verdict.accepted());
    EXPECT_EQ (kindsOf (pair.notices), (std::vector<NoticeKind> { NoticeKind::frameRate, NoticeKind::envelopeDiffers }));
    EXPECT_EQ (pair.notices[0].frameRateMilliHertz, 48828);
    ASSERT_EQ (pair.modules[1].notices.size(), 2u);
    EXPECT_EQ (pair.modules[1].notices[0].text(), "Module 2: made for 60 Hz frames, plays at 50 Hz (16.7% slower)");
}

TEST (TrackerLines, SignExtensionReadsTheLowBitsAsTwosComplement)
{
    struct Case { int value, bits, expected; };
    // Only the low bits count, read as two's complement: 0x30 in 5 bits keeps 0x10, so -16. -17
    // keeps 15, and 300 in 8 bits keeps 44.
    const Case cases[] = {
        { 15, 5, 15 }, { 16, 5, -16 }, { 31, 5, -1 }, { 0x30, 5, -16 }, { -3, 5, -3 }, { -17, 5, 15 },
        { 0x7f, 8, 127 }, { 0x80, 8, -128 }, { 0xff, 8, -1 }, { -129, 8, 127 }, { 300, 8, 44 },
        { 0x7fff, 16, 32767 }, { 0x8000, 16, -32768 }, { 0xffff, 16, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (signExtend (c.value, c.bits), c.expected) << c.value << " in " << c.bits << " bits";
}

namespace
{
// The bank's tables with one more sample field, as a later version would add it.
struct WiderTables : BankTables
{
    // tiltData is reachable only through the row that widerTable adds, so writeSteps and
    // resetSteps must handle it from the row alone.
    bank::StepTable<bank::numSamples> tiltData;
};

// Import writes tiltDefault on every step; reset writes tiltFirstStep on step 0 and tiltDefault on
// the rest, as the test checks.
constexpr int tiltDefault = 7;
constexpr int tiltFirstStep = 9;

std::vector<BasicSampleField<WiderTables>> widerTable()
{
    // The widened existing rows come first, in sampleFields' order, so rows[f] and sampleFields[f]
    // name the same field for each f below sampleFields.size(). The new row comes last.
    std::vector<BasicSampleField<WiderTables>> rows;

    for (const auto& field : sampleFields)
        rows.push_back (widened<WiderTables> (field));

    rows.push_back ({ "tiltData", &WiderTables::tiltData, bank::opsVol, tiltDefault, tiltFirstStep, 99 });
    return rows;
}

void fillSlot (WiderTables& tables, std::size_t slot, const std::vector<BasicSampleField<WiderTables>>& rows, int value)
{
    // Writes one value into every row and every step of a single slot, so any row that writeSteps
    // or resetSteps skips keeps -55 and fails.
    for (const auto& field : rows)
        for (std::size_t step = 0; step < bank::numSteps; ++step)
            field.at (tables, slot, step) = value;
}
} // namespace

TEST (TrackerFields, AFieldAddedToTheTableGetsItsDefaultFromImportAndReset)
{
    const auto rows = widerTable();
    const auto tables = std::make_unique<WiderTables>();
    constexpr std::size_t slot = 3;
    constexpr int stale = -55;

    const auto sample = sampleOf ({ L ("TN.", 0x12, '^', 3, '_', 9, '-'), L ("..E", -4, '_', -2, '^', 4, '+') }, 1);
    const auto converted = convertSample (decoded (sample), "wider");

    // An import writes every row: the tracker's values, and the new field's default on every step.
    fillSlot (*tables, slot, rows, stale);
    // writeSteps on the wider tables and applySample on a real bank must agree on every row they
    // share.
    writeSteps (*tables, slot, converted.sample.steps, rows);

    InstrumentBank bank;
    ASSERT_TRUE (applySample (bank, converted.sample, static_cast<int> (slot)));

    for (std::size_t step = 0; step < bank::numSteps; ++step)
    {
        SCOPED_TRACE (step);
        EXPECT_EQ (tables->tiltData[slot][step].get(), tiltDefault);

        for (std::size_t field = 0; field < sampleFields.size(); ++field)
            EXPECT_EQ (rows[field].at (*tables, slot, step).get(), sampleFields[field].at (bank.tables(), slot, step).get()) << sampleFields[field].key;
    }

    EXPECT_EQ (bank.tables().valData[slot][0].get(), -0x12);
    // The second line's kept envelope field sets opsEnv on step 1.
    EXPECT_EQ (bank.tables().opsData[slot][1][bank::opsEnv].get(), 1);
    EXPECT_EQ (bank.tables().maskEData[slot][2].get(), 0) << "past the length: a silent step";

    // A reset writes every row its reset value, the new one included.
    fillSlot (*tables, slot, rows, stale);
    resetSteps (*tables, slot, rows);

    for (std::size_t step = 0; step < bank::numSteps; ++step)
        for (const auto& field : rows)
            EXPECT_EQ (field.at (*tables, slot, step).get(), field.resetValue (step)) << field.key << " step " << step;

    EXPECT_EQ (tables->tiltData[slot][0].get(), tiltFirstStep);
    EXPECT_EQ (tables->tiltData[slot][1].get(), tiltDefault);
    EXPECT_EQ (tables->envData[slot][0].get(), 15);

    // Only the slot asked for.
    EXPECT_EQ (tables->tiltData[slot - 1][5].get(), 0);
    EXPECT_EQ (tables->envData[slot + 1][5].get(), 0);
}
