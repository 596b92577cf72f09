/*
 * Parses binary PT3 modules into tracker samples and ornaments and hands each module to
 * `addModule`. `readPt3Module` checks the size, splits a TurboSound pair by its footer, and calls
 * `readModule` once per module. `readModule` decides whether the module has its header or lacks
 * its first 100 bytes. It then reads every sample and ornament record through `ModuleBytes`, whose
 * `holds` test guards each byte it reads. A module goes to `addModule` only after all its records
 * are read. A refusal returns a fresh import that carries only the verdict.
 */
#include "Pt3Module.h"

#include <cstring>

namespace trackerImport
{
namespace
{
// Offsets are counted as the full header counts them. In a headerless file, `ModuleBytes`
// subtracts the 100 missing bytes.
constexpr std::size_t sampleOffsets = 0x69;     // little-endian words, samples 0..31
constexpr std::size_t ornamentOffsets = 0xa9;   // words, ornaments 0..15
constexpr std::size_t positionList = 0xc9;
constexpr std::size_t patternTableOffset = 0x67;
constexpr std::size_t cutHeaderBytes = 100;     // what headerless game files leave out
constexpr std::size_t footerSize = 16;

std::size_t at (int index) noexcept { return static_cast<std::size_t> (index); }

// One module's bytes and where its offsets count from.
class ModuleBytes
{
public:
    // `shift` is 0 or 100, the header bytes the file lacks; offsets below it name bytes that are
    // not in the file.
    ModuleBytes (const unsigned char* moduleData, std::size_t moduleSize, std::size_t missingHeaderBytes) noexcept
        : data (moduleData), size (moduleSize), shift (missingHeaderBytes) {}

    // The byte at a module offset, when the file holds it.
    bool holds (std::size_t offset, std::size_t count) const noexcept
    {
        // Written so that no sum can wrap. Offset 150 with shift 100 is file byte 50, and `holds
        // (150, 4)` needs a size of at least 54. A count of 0 at exactly the end holds, so a
        // record with no lines fits.
        return offset >= shift && offset - shift <= size && count <= size - (offset - shift);
    }

    // Precondition: `holds (offset, 1)`; `byte` makes no bounds check of its own.
    unsigned byte (std::size_t offset) const noexcept { return data[offset - shift]; }
    // The word is little-endian and needs `holds (offset, 2)`.
    unsigned word (std::size_t offset) const noexcept { return byte (offset) | (byte (offset + 1) << 8); }

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t shift;
};

bool startsWith (const unsigned char* data, std::size_t size, const char* text) noexcept
{
    const auto length = std::strlen (text);
    return size >= length && std::memcmp (data, text, length) == 0;
}

// A game file without the first 100 header bytes: the position list (pattern numbers times 3,
// ended by 0xFF) sits where the header says, and the pattern table follows it directly.
bool isHeaderless (const unsigned char* data, std::size_t size) noexcept
{
    // The header offsets of such files still count from the cut bytes, so the test reads them at
    // full-header offsets with a shift of 100.
    const ModuleBytes bytes (data, size, cutHeaderBytes);

    if (! bytes.holds (patternTableOffset, 2))
        return false;

    // Every entry must be a multiple of 3 until the 0xFF end mark. Running off the end of the file
    // without finding one refuses the file.
    for (auto offset = positionList; bytes.holds (offset, 1); ++offset)
    {
        const auto entry = bytes.byte (offset);

        if (entry == 0xff)
            return offset > positionList && bytes.word (patternTableOffset) == offset + 1;

        if (entry % 3 != 0)
            return false;
    }

    return false;
}

TrackerLine lineFrom (unsigned b0, unsigned b1, unsigned b2, unsigned b3) noexcept
{
    TrackerLine line;
    // The slide direction is read only with a slide set. `b0` shifted right by one and
    // sign-extended to `lineOffsetBits` is the offset for noise or envelope. `b1` packs the flags
    // above its low nibble and the volume in that nibble.
    line.volumeSlide = (b0 & 0x80) != 0;
    line.slideUp = line.volumeSlide && (b0 & 0x40) != 0;
    line.noiseOrEnvelope = signExtend (static_cast<int> (b0 >> 1), lineOffsetBits);
    // The masks are stored inverted: a set bit turns the channel's part off.
    line.envelopeOn = (b0 & 0x01) == 0;
    line.noiseOn = (b1 & 0x80) == 0;
    line.keepTone = (b1 & 0x40) != 0;
    line.keepNoiseOrEnvelope = (b1 & 0x20) != 0;
    line.toneOn = (b1 & 0x10) == 0;
    line.volume = static_cast<int> (b1 & 0x0f);
    // The tone is `b2` low, `b3` high, read as a signed 16-bit value.
    line.tone = signExtend (static_cast<int> (b2 | (b3 << 8)), 16);
    return line;
}

Verdict recordRefusal (const ModuleBytes& bytes, std::size_t offset, const char* kind, int number)
{
    // Names the record as in "S3" or "O0".
    const auto who = juce::String (kind) + juce::String (number);

    // A record whose first byte lies outside the file points outside it. One that starts inside
    // but whose declared entries reach past the end is truncated, e.g. "S3 runs past the end".
    if (! bytes.holds (offset, 1))
        return { Refusal::pointerOutside, who + " points outside the file" };

    return { Refusal::truncated, who + " runs past the end" };
}

Verdict readModule (ModuleImport& result, const unsigned char* data, std::size_t size, const juce::String& stem)
{
    std::size_t shift = 0;

    // Either signature means a full header. Any other file must pass the headerless test or is
    // refused as not a PT3 module.
    if (! startsWith (data, size, "ProTracker 3.") && ! startsWith (data, size, "Vortex Tracker II"))
    {
        if (! isHeaderless (data, size))
            return { Refusal::notTrackerFile, "not a ProTracker 3 module" };

        shift = cutHeaderBytes;
    }

    const ModuleBytes bytes (data, size, shift);

    // Bytes 0..0xc9 must be present, and they cover every sample and ornament word read below. A
    // headerless file got the same guarantee from `isHeaderless`, which found its position list,
    // from 0xc9 onward, inside the file.
    if (shift == 0 && ! bytes.holds (0, positionList + 1))
        return { Refusal::truncated, "header cut short" };

    TrackerSamples samples;
    TrackerOrnaments ornaments;

    for (int number = firstTrackerSample; number <= lastTrackerSample; ++number)
    {
        const std::size_t offset = bytes.word (sampleOffsets + 2 * at (number));

        // A word of 0 marks an unused sample; its entry stays absent.
        if (offset == 0)
            continue;

        // The loop and length bytes must be in the file before the length is trusted; after them
        // come 4 bytes per declared line. The length is one byte, so a record declares at most 255
        // lines, or 1020 bytes.
        if (! bytes.holds (offset, 2) || ! bytes.holds (offset + 2, 4 * bytes.byte (offset + 1)))
            return recordRefusal (bytes, offset, "S", number);

        TrackerSample sample;
        sample.loop = static_cast<int> (bytes.byte (offset));
        const auto length = bytes.byte (offset + 1);
        // The length is at most 255 and already checked against the file, so the file cannot make
        // this reserve grow past that.
        sample.lines.reserve (length);

        for (std::size_t line = offset + 2; line < offset + 2 + 4 * length; line += 4)
            sample.lines.push_back (lineFrom (bytes.byte (line), bytes.byte (line + 1), bytes.byte (line + 2), bytes.byte (line + 3)));

        samples[at (number)] = std::move (sample);
    }

    for (int number = 0; number <= lastTrackerOrnament; ++number)
    {
        const std::size_t offset = bytes.word (ornamentOffsets + 2 * at (number));

        if (offset == 0)
            continue;

        // Ornament entries are one byte each, so a record spans at most 2 + 255 bytes.
        if (! bytes.holds (offset, 2) || ! bytes.holds (offset + 2, bytes.byte (offset + 1)))
            return recordRefusal (bytes, offset, "O", number);

        TrackerOrnament ornament;
        ornament.loop = static_cast<int> (bytes.byte (offset));
        const auto length = bytes.byte (offset + 1);

        for (std::size_t entry = offset + 2; entry < offset + 2 + length; ++entry)
            ornament.offsets.push_back (signExtend (static_cast<int> (bytes.byte (entry)), 8));

        ornaments[at (number)] = std::move (ornament);
    }

    // Reached only when every record was read, so a refused module adds nothing here.
    addModule (result, samples, ornaments, stem);
    return {};
}
} // namespace

ModuleImport readPt3Module (const char* text, std::size_t size, const juce::String& stem)
{
    ModuleImport result;
    const auto* data = reinterpret_cast<const unsigned char*> (text);

    if (size == 0)
    {
        result.verdict = { Refusal::empty, "empty file" };
        return result;
    }

    if (size > maxPt3Size)
    {
        // The message is fixed text: `maxPt3Size` is 131088 bytes, which rounds down to 128 kB.
        result.verdict = { Refusal::tooLarge, "too large (over 128 kB)" };
        return result;
    }

    // A TurboSound pair: the footer gives the first module's size and the second's.
    if (size > footerSize && std::memcmp (data + size - 4, "02TS", 4) == 0)
    {
        // Both sizes are little-endian words: the first module's at footer bytes 4..5, the
        // second's at 10..11. Example: modules of 3000 and 2500 bytes in a 5516-byte file pass,
        // and the second starts at byte 3000.
        const auto* footer = data + size - footerSize;
        const auto first = static_cast<std::size_t> (footer[4] | (footer[5] << 8));
        const auto second = static_cast<std::size_t> (footer[10] | (footer[11] << 8));

        // Each size is at most 65535, so their sum cannot wrap. A zero size, or sizes that run
        // into the footer, refuse the whole file.
        if (first == 0 || second == 0 || first + second > size - footerSize)
        {
            result.verdict = { Refusal::malformed, "bad TurboSound footer" };
            return result;
        }

        // Each half is its own module with its own header test, so one may be headerless and the
        // other not. The second lands at index 1 of `modules`, and its notices read "Module 2".
        for (const auto& [start, length] : { std::pair { std::size_t { 0 }, first }, std::pair { first, second } })
        {
            if (const auto verdict = readModule (result, data + start, length, stem); ! verdict.accepted())
                return { verdict, {}, {} };
        }

        return result;
    }

    if (const auto verdict = readModule (result, data, size, stem); ! verdict.accepted())
        return { verdict, {}, {} };

    return result;
}
} // namespace trackerImport
