#pragma once

#include "Bank/InstrumentBank.h"
#include "Engine/InstrumentSequencer.h"
#include "Engine/SampleFields.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Samples and ornaments of the trackers' PT3 world (binary modules, the text modules and the
// single-instrument text files), first as the files hold them and then in our terms. The
// readers (TrackerText.h, Pt3Module.h) decode to the tracker's terms; this file maps those to
// steps of ours and says where our sequencer cannot play what the tracker plays.
//
// The two sequencers differ in where the line's noise/envelope offset goes: the tracker routes
// it by the noise mask and adds its accumulator on every line, kept or not; ours routes it by
// the envelope mask and either sets an absolute noise period or accumulates. The conversion
// therefore runs both over the first pass and 40 loop passes, stores absolute noise periods
// where the tracker's value repeats on every visit, and reports the steps that still differ.
// docs/tracker-import.md describes the mapping and names its rules.
namespace trackerImport
{
// The tracker's numbering: a module's sample table has entries 0..31 (0 unused, the editors
// offer 1..31) and its ornament table 0..15 (0 plays under every note without an ornament).
// A whole-bank import loads samples 1..16 into our 16 slots; 17..31 have no slot.
inline constexpr int trackerSampleTableSize = 32;
inline constexpr int trackerOrnamentTableSize = 16;
inline constexpr int firstTrackerSample = 1;
inline constexpr int lastTrackerSample = trackerSampleTableSize - 1;
inline constexpr int lastLoadedSample = firstTrackerSample + bank::numSamples - 1;
inline constexpr int lastTrackerOrnament = trackerOrnamentTableSize - 1;
inline constexpr int defaultOrnamentSlot = bank::numOrnaments - 1;   // where the tracker's ornament 0 goes

// The low `bits` of `value` read as a two's complement number: 5 bits give -16..15.
constexpr int signExtend (int value, int bits) noexcept
{
    const auto sign = 1u << static_cast<unsigned> (bits - 1);
    const auto low = static_cast<unsigned> (value) & ((sign << 1) - 1u);
    return static_cast<int> (low ^ sign) - static_cast<int> (sign);
}

inline constexpr int lineOffsetBits = 5;   // a line's noise/envelope offset, -16..15

// One sample line as the tracker stores it (the masks already turned to "on" flags).
struct TrackerLine
{
    bool toneOn = false, noiseOn = false, envelopeOn = false;
    int tone = 0;                  // added to the tone period; 16-bit signed in the binary
    int noiseOrEnvelope = 0;       // -16..15: a noise offset on noise-on lines, else an envelope offset
    bool keepTone = false;         // accumulate the tone offset
    bool keepNoiseOrEnvelope = false;
    int volume = 0;                // 0..15
    bool volumeSlide = false;
    bool slideUp = false;          // only when volumeSlide
};

// Lines in play order; after the last, play continues at `loop`. As read: up to 255 lines,
// any loop value.
struct TrackerSample
{
    int loop = 0;
    std::vector<TrackerLine> lines;

    // The tracker's unused sample: one silent line with every mask off, looping on itself.
    bool isEmpty() const noexcept;
};

struct TrackerOrnament
{
    int loop = 0;
    std::vector<int> offsets;   // semitones, positive = up

    bool isEmpty() const noexcept;   // offsets present, and every one 0
};

// One step of ours, named after the bank's tables.
struct ImportedStep
{
    int envData = 0, noiseData = 0, valData = 0;
    int maskTData = 0, maskNData = 0, maskEData = 0;
    int opsVolData = 0, opsToneData = 0, opsEnvData = 0;

    bool operator== (const ImportedStep& other) const noexcept;
    bool operator!= (const ImportedStep& other) const noexcept { return ! operator== (other); }
};

// Which of our sample fields (SampleFields.h, by key) each imported value goes to.
struct MappedField
{
    const char* key;
    int ImportedStep::* value;
};

inline constexpr std::array<MappedField, 9> mappedFields { {
    { "envData", &ImportedStep::envData },       { "noiseData", &ImportedStep::noiseData },
    { "valData", &ImportedStep::valData },       { "maskTData", &ImportedStep::maskTData },
    { "maskNData", &ImportedStep::maskNData },   { "maskEData", &ImportedStep::maskEData },
    { "opsVolData", &ImportedStep::opsVolData }, { "opsToneData", &ImportedStep::opsToneData },
    { "opsEnvData", &ImportedStep::opsEnvData },
} };

// The imported value for one of our fields; null for a field the tracker has no counterpart of.
const MappedField* mappedFieldFor (const char* key) noexcept;

// Imported steps into one sample slot, row by row of a field table: the bank's writer passes
// SampleFields.h's table (through InstrumentBank::setSampleSteps). A field the tracker has no counterpart of gets its default on every
// step, the value that leaves a sample sounding as it did before the field existed.
template <typename Field>
int importedValue (const Field& field, const ImportedStep& step) noexcept
{
    const auto* mapped = mappedFieldFor (field.key);
    return mapped != nullptr ? step.*(mapped->value) : field.defaultValue;
}

template <typename Tables, typename Rows>
void writeSteps (Tables& tables, std::size_t slot, const std::array<ImportedStep, bank::numSteps>& steps, const Rows& rows) noexcept
{
    for (const auto& field : rows)
        for (std::size_t step = 0; step < bank::numSteps; ++step)
            field.at (tables, slot, step) = importedValue (field, steps[step]);
}

struct ImportedSample
{
    juce::String name;
    std::array<ImportedStep, bank::numSteps> steps {};
    int loopStart = 0, loopEnd = 0;
};

struct ImportedOrnament
{
    juce::String name;
    std::array<int, bank::numSteps> offsets {};
    int loopStart = 0, loopEnd = 0;
};

// Something an import could not carry over exactly.
enum class NoticeKind
{
    lengthCut,            // more than 64 lines or entries: the rest is dropped
    loopPastEnd,          // the loop starts at or after the end: the last step repeats
    noLines,              // length 0: one silent step (or a zero offset) stands in
    offsetClamped,        // ornament offsets beyond +-96 semitones
    toneDiffers,          // what our sequencer plays differs from the tracker, at `steps`
    volumeDiffers,
    noiseDiffers,
    envelopeDiffers,
    ornamentZeroMoved,    // the tracker's default ornament, in ornament slot 16
    samplesNotImported,   // samples 17..31 hold data but have no slot
    severalLoopMarks,     // a text sample marks more than one loop line: the last counts
    frameRate             // the module plays its frames at another rate than our 50 Hz ticks
};

// Our sequencer's ticks per second, in the unit the text modules give their rate in.
inline constexpr int ourFrameRateMilliHertz = static_cast<int> (InstrumentSequencer::ticksPerSecond * 1000.0);

struct Notice
{
    NoticeKind kind;
    bool ornament = false;       // about an ornament (else a sample)
    int number = -1;             // the tracker's instrument number; -1 for a single-instrument file
    int module = 0;              // 0, or 1 for the second module of a TurboSound pair
    std::uint64_t steps = 0;     // bit n: step n, for the kinds that name steps (sample n for samplesNotImported)
    int frameRateMilliHertz = 0; // for frameRate: the module's frame rate

    juce::String text() const;   // "S3 steps 4, 5: envelope differs from the tracker"
};

struct SampleConversion
{
    ImportedSample sample;
    std::vector<Notice> notices;
};

struct OrnamentConversion
{
    ImportedOrnament ornament;
    std::vector<Notice> notices;
};

// Section by section mapping, without the rules: what each line says taken field by field.
ImportedStep literalStep (const TrackerLine& line) noexcept;

// The tracker sample in our terms, with the rules for noise, envelope and volume slides applied
// and notices for what still differs. `number` and `module` only label the notices (-1: a
// single-instrument file).
SampleConversion convertSample (const TrackerSample& sample, const juce::String& name, int number = -1, int module = 0);
OrnamentConversion convertOrnament (const TrackerOrnament& ornament, const juce::String& name, int number = -1, int module = 0);

// A conversion's steps with the literal mapping instead of the rules (loops as convertSample).
ImportedSample literalSample (const TrackerSample& sample, const juce::String& name);

// What the tracker plays for one sample, and what our sequencer plays for the same steps, one
// frame (tick) at a time, from the note start: the first pass and then 40 passes of the loop.
struct FrameOutput
{
    int tone = 0;                  // offset added to the tone period, 0..4095 (the period wraps at 4096)
    int volume = 0;                // 0..15 at full channel volume
    std::optional<int> noise;      // noise period 0..31 while the noise is on
    std::optional<int> envelope;   // envelope period offset 0..255 (a signed byte) while the envelope is on
    int step = 0;                  // the line or step that sounds

    bool operator== (const FrameOutput& other) const noexcept;
};

std::vector<FrameOutput> trackerFrames (const TrackerSample& sample);   // loops bounded as convertSample does
std::vector<FrameOutput> ourFrames (const ImportedSample& sample);

// Why a reader refused a file as a whole. The bank is never touched by a reader.
enum class Refusal
{
    none,
    tooLarge,
    empty,
    notTrackerFile,    // no header of the expected kind
    truncated,         // a record or line runs past the end
    malformed,         // a line or field the grammar does not allow
    pointerOutside     // a binary offset beyond the end of the module
};

// A refused read: what, and a few words for the window (at most 30 characters).
struct Verdict
{
    Refusal refusal = Refusal::none;
    juce::String reason;

    bool accepted() const noexcept { return refusal == Refusal::none; }
};

struct SampleImport
{
    Verdict verdict;
    SampleConversion result;
};

struct OrnamentImport
{
    Verdict verdict;
    OrnamentConversion result;
};

// One module's instruments, by the tracker's numbers: samples 1..31 (index 0 unused), ornaments
// 0..15. Empty instruments (the tracker's unused sample, an all-zero ornament) are absent.
// `notices` says what loading this module with applyModule cannot carry over exactly.
struct InstrumentSet
{
    std::array<std::optional<ImportedSample>, trackerSampleTableSize> samples;
    std::array<std::optional<ImportedOrnament>, trackerOrnamentTableSize> ornaments;
    std::vector<Notice> notices;
};

struct ModuleImport
{
    Verdict verdict;
    std::vector<InstrumentSet> modules;   // one, or two for a TurboSound pair

    // What loading the first module (applyModule's default, what Load All loads) cannot carry
    // over exactly: the file's own notices (its frame rate) and that module's. A second
    // module's notices stay in its set: it is loaded only on request.
    std::vector<Notice> notices;
};

// Names: the file's stem for single files, "<stem> S<n>" and "<stem> O<n>" for a module's
// instruments, at most 16 characters (the stem is shortened to fit).
juce::String instrumentName (const juce::String& stem, const char* prefix, int number);
juce::String singleName (const juce::String& stem);

// Writers into the bank. The bank's change notification is the caller's, as for documents.
// False (bank unchanged) for a slot out of range.
bool applySample (InstrumentBank& bank, const ImportedSample& sample, int slot);      // slot 0..15
bool applyOrnament (InstrumentBank& bank, const ImportedOrnament& ornament, int slot); // slot 0..16

// The same for a reader's result: false (bank unchanged) when the reader refused the file.
bool applySample (InstrumentBank& bank, const SampleImport& import, int slot);
bool applyOrnament (InstrumentBank& bank, const OrnamentImport& import, int slot);

// A whole-bank import, like loading a bank file: tracker samples 1..16 into sample slots 0..15,
// ornaments 1..15 into slots 1..15 and ornament 0 into slot 16. Every one of those slots is
// replaced; where the module has no such instrument the slot gets a reset's values and its
// default name. False (bank unchanged) when `module` is not one of the import's.
bool applyModule (InstrumentBank& bank, const ModuleImport& import, int module = 0);

// A module's instruments as a reader decoded them, by the tracker's numbers.
using TrackerSamples = std::array<std::optional<TrackerSample>, trackerSampleTableSize>;
using TrackerOrnaments = std::array<std::optional<TrackerOrnament>, trackerOrnamentTableSize>;

// Builds one module's result from decoded instruments: conversions, names and the module's
// notices, between what the reader found about the module as a whole (`leading`: its frame
// rate) and in its records (`trailing`: loop marks). Shared by both module readers.
void addModule (ModuleImport& import, const TrackerSamples& samples, const TrackerOrnaments& ornaments,
                const juce::String& stem, const std::vector<Notice>& leading = {}, const std::vector<Notice>& trailing = {});
} // namespace trackerImport
