/*
 * Turns the trackers' sample, ornament and module text into instrument records, refusing a whole
 * file with a reason on the first bad line. Lines hands out trimmed lines one at a time and only
 * moves forward, so every reader walks line indices upward. LineReader splits one sample line into
 * its fields. readSampleBlock, strayText and parseOrnamentLine serve both the single-instrument
 * readers and TextModuleReader, which dispatches on section headers and fills one TextModule per
 * "[Module]". Each public reader checks the size first, then parses, and only after a full parse
 * converts the records and adds notices.
 */
#include "TrackerText.h"

#include <array>
#include <vector>

namespace trackerImport
{
namespace
{
// Callers pass only non-negative values here (section numbers already range-checked, counts), so
// the cast keeps the value.
std::size_t at (int index) noexcept { return static_cast<std::size_t> (index); }

// Carriage return counts as blank, so lines of a CRLF file lose their '\r' when trimmed; '\n'
// never reaches here because Lines splits on it.
bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed (std::string_view text) noexcept
{
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);

    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);

    return text;
}

// ASCII only: other bytes, such as 8-bit title characters, come back unchanged, so
// case-insensitive matching only affects keys, headers and mask letters.
char lower (char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; }

bool equalsIgnoringCase (std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;

    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower (a[i]) != lower (b[i]))
            return false;

    return true;
}

bool startsWithIgnoringCase (std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && equalsIgnoringCase (text.substr (0, prefix.size()), prefix);
}

// Gives -1 for any other character; LineReader::digits also rejects a value at or above its base,
// so 'A' fails a decimal field.
int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text's lines, trimmed, found as they are asked for (in order): a text of many short lines
// costs no more memory than one line.
class Lines
{
public:
    explicit Lines (std::string_view all) : rest (all)
    {
        // A UTF-8 byte-order mark is not part of the first line.
        if (rest.substr (0, 3) == "\xef\xbb\xbf")
            rest.remove_prefix (3);

        load();
    }

    // Every query moves forward to line i and never back: asking for a line before the current one
    // returns the current line, so callers must ask in non-decreasing order. has is false once the
    // text runs out, and isLast is true when nothing follows line i.
    bool has (std::size_t i) noexcept                      { moveTo (i); return present && index == i; }
    std::string_view operator[] (std::size_t i) noexcept   { moveTo (i); return current; }
    bool isLast (std::size_t i) noexcept                   { moveTo (i); return rest.empty(); }

private:
    void load() noexcept
    {
        present = ! rest.empty();
        const auto end = rest.find ('\n');
        current = trimmed (rest.substr (0, end));
        // Without a newline the rest is the last line and is consumed whole.
        rest.remove_prefix (end == std::string_view::npos ? rest.size() : end + 1);
    }

    void moveTo (std::size_t i) noexcept
    {
        for (; index < i && present; ++index)
            load();
    }

    std::string_view rest, current;
    std::size_t index = 0;
    bool present = false;
};

bool isHeader (std::string_view line) noexcept
{
    // Expects a trimmed line; "[]" counts as a header with an empty name.
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

std::string_view headerName (std::string_view line) noexcept
{
    return line.substr (1, line.size() - 2);
}

// "Sample12" -> 12 for prefix "Sample"; -1 when it is not that section.
int sectionNumber (std::string_view name, std::string_view prefix) noexcept
{
    if (! startsWithIgnoringCase (name, prefix))
        return -1;

    const auto digits = name.substr (prefix.size());

    // One or two digits only: "Sample" alone and "Sample123" are not sections of that kind, while
    // "Sample05" gives 5.
    if (digits.empty() || digits.size() > 2)
        return -1;

    int number = 0;

    for (const auto c : digits)
    {
        if (c < '0' || c > '9')
            return -1;

        number = number * 10 + (c - '0');
    }

    return number;
}

// Reads the characters of a sample line one field at a time.
class LineReader
{
public:
    explicit LineReader (std::string_view lineText) : text (lineText) {}

    bool done() const noexcept { return position == text.size(); }

    // Consumes a character only when it is one of choices; otherwise the position stays put, so
    // the caller can try something else.
    std::optional<char> oneOf (std::string_view choices) noexcept
    {
        if (done() || choices.find (text[position]) == std::string_view::npos)
            return std::nullopt;

        return text[position++];
    }

    // A mask letter: the capital is on, the small letter or '.' off.
    std::optional<bool> mask (char capital) noexcept
    {
        // The trailing zero ends the array as a C string, so the view holds three letters: mask
        // ('T') accepts 'T', 't' or '.'.
        const char choices[] = { capital, lower (capital), '.', 0 };
        const auto c = oneOf (choices);

        if (! c.has_value())
            return std::nullopt;

        return *c == capital;
    }

    // True only when at least one space or tab was consumed, which makes field separators
    // mandatory.
    bool spaces() noexcept
    {
        const auto start = position;

        while (! done() && (text[position] == ' ' || text[position] == '\t'))
            ++position;

        return position > start;
    }

    // Reads exactly count digits in base; too few, or one out of range, gives nothing. "0F" in
    // base 16 gives 15.
    std::optional<int> digits (int count, int base) noexcept
    {
        int value = 0;

        for (int i = 0; i < count; ++i)
        {
            const auto digit = done() ? -1 : hexValue (text[position]);

            if (digit < 0 || digit >= base)
                return std::nullopt;

            value = value * base + digit;
            ++position;
        }

        return value;
    }

    // The sign is required: "+001" gives 1, "-02" gives -2 and "001" fails. The magnitude is read
    // only after a sign, so a magnitude with a value implies a sign.
    std::optional<int> signedNumber (int count, int base) noexcept
    {
        const auto sign = oneOf ("+-");
        const auto magnitude = sign.has_value() ? digits (count, base) : std::nullopt;

        if (! magnitude.has_value())
            return std::nullopt;

        return *sign == '-' ? -*magnitude : *magnitude;
    }

    // '^' accumulates, '_' does not.
    std::optional<bool> keep() noexcept
    {
        const auto c = oneOf ("^_");
        return c.has_value() ? std::optional<bool> (*c == '^') : std::nullopt;
    }

private:
    std::string_view text;
    std::size_t position = 0;
};

Verdict refused (Refusal refusal, juce::String reason)
{
    return { refusal, std::move (reason) };
}

// The size checks every text reader starts with.
std::optional<Verdict> sizeRefusal (std::size_t size, std::size_t limit)
{
    // An empty file is refused before the limit is checked; the reason states the limit in kB, so
    // 64 * 1024 bytes reads "over 64 kB".
    if (size == 0)
        return refused (Refusal::empty, "empty file");

    if (size > limit)
        return refused (Refusal::tooLarge, "too large (over " + juce::String (static_cast<int> (limit / 1024)) + " kB)");

    return std::nullopt;
}

Verdict badLine (const char* what, std::size_t index)
{
    return refused (Refusal::malformed, juce::String (what) + " " + juce::String (static_cast<int> (index + 1)));
}

// The sample lines from `first` to a blank line, a section header or the end. On success
// `next` is the line after them.
struct SampleBlock
{
    TrackerSample sample;
    // The sample's loop is the index of the last marked line; this counts all marks for the
    // notice.
    int loopMarks = 0;
    std::size_t next = 0;
};

std::optional<SampleBlock> readSampleBlock (Lines& lines, std::size_t first, bool decimalNoise, Verdict& verdict)
{
    SampleBlock block;
    auto i = first;

    for (; lines.has (i) && ! lines[i].empty() && ! isHeader (lines[i]); ++i)
    {
        // The check comes before parsing, so 255 lines are accepted and a 256th refuses the
        // sample.
        if (block.sample.lines.size() == at (maxRecordLength))
        {
            verdict = badLine ("sample too long at line", i);
            return std::nullopt;
        }

        const auto parsed = parseSampleLine (lines[i], decimalNoise);

        if (! parsed.has_value())
        {
            // A bad last line is most likely a file cut short.
            verdict = badLine (lines.isLast (i) ? "cut sample line" : "bad sample line", i);
            if (lines.isLast (i))
                verdict.refusal = Refusal::truncated;
            return std::nullopt;
        }

        if (parsed->loopMark)
        {
            // The index before the push is the marked line's own; each mark overwrites, so marks
            // on the 2nd and 5th lines leave loop 4.
            block.sample.loop = static_cast<int> (block.sample.lines.size());
            ++block.loopMarks;
        }

        block.sample.lines.push_back (parsed->line);
    }

    // next may be a blank line, a header or past the end; each caller decides which of these it
    // allows.
    block.next = i;
    return block;
}

// After a record only blank lines may come before the next section (or the end).
std::optional<Verdict> strayText (Lines& lines, std::size_t& i, bool headerAllowed)
{
    // Moves the caller's index past blank lines, so on success it rests on the next header or past
    // the end.
    while (lines.has (i) && lines[i].empty())
        ++i;

    // Single-instrument files pass headerAllowed false, so a second header there is stray text
    // too.
    if (! lines.has (i) || (headerAllowed && isHeader (lines[i])))
        return std::nullopt;

    return badLine ("stray text at line", i);
}

std::optional<std::size_t> findHeader (Lines& lines, std::string_view name)
{
    for (std::size_t i = 0; lines.has (i); ++i)
        if (isHeader (lines[i]) && equalsIgnoringCase (headerName (lines[i]), name))
            return i;

    return std::nullopt;
}

void addLoopMarkNotice (std::vector<Notice>& notices, int marks, bool ornament, int number, int module)
{
    // One mark or none raises nothing; with several, the last one has already been taken as the
    // loop.
    if (marks > 1)
        notices.push_back ({ NoticeKind::severalLoopMarks, ornament, number, module, 0 });
}

constexpr int defaultFrameRateMilliHertz = 50000;   // a module without "IntFreq="

// One "[Module]" block's instruments as the text holds them.
struct TextModule
{
    TrackerSamples samples;
    TrackerOrnaments ornaments;
    std::vector<Notice> notices;
    bool decimalNoise = false;
    int frameRateMilliHertz = defaultFrameRateMilliHertz;
};
// "IntFreq=48828": the frame rate in mHz. Anything but a plain positive number is left alone.
std::optional<int> milliHertzIn (std::string_view value) noexcept
{
    value = trimmed (value);

    // Nine digits at most keep the number within int; zero, signs and other text are refused,
    // leaving the block's default.
    if (value.empty() || value.size() > 9)
        return std::nullopt;

    int number = 0;

    for (const auto c : value)
    {
        if (c < '0' || c > '9')
            return std::nullopt;

        number = number * 10 + (c - '0');
    }

    return number > 0 ? std::optional<int> (number) : std::nullopt;
}

// The text module, section by section: "[Module]" opens a chip's block and its key lines
// follow; "[SampleN]" and "[OrnamentN]" hold its instruments; "[Info]" is free text up to
// "[/Info]"; patterns and anything newer are skipped.
class TextModuleReader
{
public:
    explicit TextModuleReader (std::string_view text) : lines (text) {}

    Verdict read()
    {
        // The first non-blank line must be the [Module] header, and the loop below reads it as its
        // first section, so blocks is never empty when a key or an instrument is read.
        while (lines.has (i) && lines[i].empty())
            ++i;

        if (! lines.has (i) || ! isHeader (lines[i]) || ! equalsIgnoringCase (headerName (lines[i]), "Module"))
            return refused (Refusal::notTrackerFile, "not a tracker text module");

        while (lines.has (i))
        {
            // i moves past the header before readSection, which reads from i and reports the
            // header as i - 1.
            const auto line = lines[i++];

            if (! isHeader (line))
            {
                // Any non-header line outside a section's own lines comes here, including lines
                // after "[/Info]"; readKey ignores all but two keys.
                readKey (line);
                continue;
            }

            if (const auto verdict = readSection (headerName (line)); ! verdict.accepted())
                return verdict;
        }

        return {};
    }

    const std::vector<TextModule>& modules() const noexcept { return blocks; }

private:
    // Keys of the [Module] block: the noise digits' base and the frame rate matter here.
    void readKey (std::string_view line)
    {
        if (blocks.empty())
            return;

        // 6 and 8 are the lengths of "Noise=" and "IntFreq=". Noise=DEC only affects samples whose
        // sections come after it, since readSample passes the flag as it stands then.
        if (startsWithIgnoringCase (line, "Noise=") && equalsIgnoringCase (trimmed (line.substr (6)), "DEC"))
            blocks.back().decimalNoise = true;

        if (startsWithIgnoringCase (line, "IntFreq="))
            if (const auto rate = milliHertzIn (line.substr (8)))
                blocks.back().frameRateMilliHertz = *rate;
    }

    // The section whose header line was the one before `i`.
    Verdict readSection (std::string_view name)
    {
        if (equalsIgnoringCase (name, "Module"))
            return startModule();

        if (equalsIgnoringCase (name, "Info"))
        {
            skipInfo();
            return {};
        }

        if (const auto sample = sectionNumber (name, "Sample"); sample >= 0)
            return readSample (sample);

        if (const auto ornament = sectionNumber (name, "Ornament"); ornament >= 0)
            return readOrnament (ornament);

        // Patterns and anything newer: not instruments.
        while (lines.has (i) && ! isHeader (lines[i]))
            ++i;

        return {};
    }

    Verdict startModule()
    {
        // Eight blocks are allowed; a ninth "[Module]" refuses the file.
        if (static_cast<int> (blocks.size()) == maxTextModules)
            return badLine ("too many modules at line", i - 1);

        blocks.emplace_back();
        return {};
    }

    // Free text, which may hold anything, up to its end mark.
    void skipInfo()
    {
        // The end mark is matched case-insensitively on the trimmed line; without one, the rest of
        // the text is skipped.
        while (lines.has (i) && ! equalsIgnoringCase (lines[i], "[/Info]"))
            ++i;

        // Steps past the end mark; at the end of text, i only moves further past the last line,
        // which has() still reports as absent.
        ++i;
    }

    Verdict readSample (int number)
    {
        auto& module = blocks.back();

        // Samples are stored under their own number, so a repeated number within one module is
        // refused, while the same number in another module is a separate slot.
        if (number < firstTrackerSample || number > lastTrackerSample || module.samples[at (number)].has_value())
            return badLine ("bad section at line", i - 1);

        Verdict verdict;
        auto block = readSampleBlock (lines, i, module.decimalNoise, verdict);

        if (! block.has_value())
            return verdict;

        // The sample is stored only after the stray-text check, so a refused section adds nothing
        // to the module.
        i = block->next;

        if (const auto stray = strayText (lines, i, true))
            return *stray;

        addLoopMarkNotice (module.notices, block->loopMarks, false, number, currentModule());
        module.samples[at (number)] = std::move (block->sample);
        return {};
    }

    Verdict readOrnament (int number)
    {
        auto& module = blocks.back();

        // sectionNumber never gives a negative, so only the upper bound is checked and "Ornament0"
        // is accepted.
        if (number > lastTrackerOrnament || module.ornaments[at (number)].has_value())
            return badLine ("bad section at line", i - 1);

        // The ornament is the one line right after the header: a blank line there fails to parse
        // and is reported as a bad line, while the end of text counts as a cut file.
        const auto parsed = lines.has (i) ? parseOrnamentLine (lines[i]) : std::nullopt;

        if (! parsed.has_value())
            return lines.has (i) ? badLine ("bad ornament line", i) : refused (Refusal::truncated, "no ornament line");

        ++i;

        if (const auto stray = strayText (lines, i, true))
            return *stray;

        addLoopMarkNotice (module.notices, parsed->loopMarks, true, number, currentModule());
        module.ornaments[at (number)] = parsed->ornament;
        return {};
    }

    // Zero-based index of the newest block, used to tag notices with their module.
    int currentModule() const noexcept { return static_cast<int> (blocks.size()) - 1; }

    Lines lines;
    std::size_t i = 0;
    std::vector<TextModule> blocks;
};
} // namespace

std::optional<SampleLineText> parseSampleLine (std::string_view text, bool decimalNoise)
{
    // The whole line is trimmed first, so blanks may follow only the last field.
    LineReader reader (trimmed (text));
    SampleLineText result;
    auto& line = result.line;

    // Fields in order: three mask letters, a signed three-digit hex tone offset with its keep
    // mark, a signed two-digit noise or envelope field with its keep mark, a hex volume digit with
    // its slide mark, and an optional loop mark. "TnE +001^ -02_ F- L" gives tone and envelope on,
    // noise off, tone 1 kept, field -2 not kept, volume 15 sliding down, and a loop mark.
    const auto tone = reader.mask ('T');
    const auto noise = reader.mask ('N');
    const auto envelope = reader.mask ('E');

    if (! tone || ! noise || ! envelope || ! reader.spaces())
        return std::nullopt;

    line.toneOn = *tone;
    line.noiseOn = *noise;
    line.envelopeOn = *envelope;

    const auto toneOffset = reader.signedNumber (3, 16);
    const auto keepTone = reader.keep();

    if (! toneOffset || ! keepTone || ! reader.spaces())
        return std::nullopt;

    line.tone = *toneOffset;
    line.keepTone = *keepTone;

    // Two digits in base 10 under Noise=DEC, otherwise base 16, so "+10" is 10 or 16 before the
    // reading below.
    const auto field = reader.signedNumber (2, decimalNoise ? 10 : 16);
    const auto keepField = reader.keep();

    if (! field || ! keepField || ! reader.spaces())
        return std::nullopt;

    // The tracker keeps five bits and reads them signed: "+10" is -16.
    line.noiseOrEnvelope = signExtend (*field, lineOffsetBits);
    line.keepNoiseOrEnvelope = *keepField;

    const auto volume = reader.digits (1, 16);
    const auto slide = reader.oneOf ("+-_");

    if (! volume || ! slide)
        return std::nullopt;

    line.volume = *volume;
    // '_' means no slide; '+' slides up and '-' slides down.
    line.volumeSlide = *slide != '_';
    line.slideUp = *slide == '+';

    // After the slide mark, only blanks and one 'L' or 'l' may follow; anything else leaves the
    // reader short of the end, and the line fails below.
    if (reader.spaces())
        result.loopMark = reader.oneOf ("Ll").has_value();

    if (! reader.done())
        return std::nullopt;

    return result;
}

std::optional<OrnamentLineText> parseOrnamentLine (std::string_view text)
{
    text = trimmed (text);
    OrnamentLineText result;

    // A blank line has no items, and an ornament needs at least one.
    if (text.empty())
        return std::nullopt;

    while (true)
    {
        const auto comma = text.find (',');
        auto item = trimmed (text.substr (0, comma));

        // An 'L' before an item makes that item's index the loop; a later mark overrides, so
        // "L0,L-12" gives loop 1.
        if (! item.empty() && (item.front() == 'L' || item.front() == 'l'))
        {
            result.ornament.loop = static_cast<int> (result.ornament.offsets.size());
            ++result.loopMarks;
            item.remove_prefix (1);
        }

        // The sign comes after any loop mark: "L-12" parses, "-L12" does not.
        const auto negative = ! item.empty() && item.front() == '-';

        if (! item.empty() && (item.front() == '-' || item.front() == '+'))
            item.remove_prefix (1);

        // Each item needs one to four decimal digits after its sign. The count check sits before
        // the push, so a 256th item is refused. An empty item, as in "1,,2" or after a trailing
        // comma, fails the line.
        if (item.empty() || item.size() > 4 || static_cast<int> (result.ornament.offsets.size()) == maxRecordLength)
            return std::nullopt;

        int value = 0;

        for (const auto c : item)
        {
            if (c < '0' || c > '9')
                return std::nullopt;

            value = value * 10 + (c - '0');
        }

        result.ornament.offsets.push_back (negative ? -value : value);

        if (comma == std::string_view::npos)
            break;

        // Only the item after the last comma ends the loop, so "L0,-12,5" gives offsets 0, -12 and
        // 5 with loop 0.
        text.remove_prefix (comma + 1);
    }

    return result;
}

SampleImport readVtsSample (const char* data, std::size_t size, const juce::String& stem)
{
    SampleImport result;

    if (const auto refusal = sizeRefusal (size, maxInstrumentTextSize))
        return { *refusal, {} };

    Lines lines ({ data, size });
    const auto header = findHeader (lines, "Sample");

    if (! header.has_value())
        return { refused (Refusal::notTrackerFile, "not a tracker sample file"), {} };

    // A single sample file carries no Noise= key, so noise digits are read as hex; on failure,
    // readSampleBlock has already written the reason into result.verdict.
    auto block = readSampleBlock (lines, *header + 1, false, result.verdict);

    if (! block.has_value())
        return result;

    // A header followed directly by a blank line, another header or the end holds no sample.
    if (block->sample.lines.empty())
        return { refused (Refusal::truncated, "no sample lines"), {} };

    // After the sample lines, only blank lines may follow, not even another header.
    if (const auto stray = strayText (lines, block->next, false))
        return { *stray, {} };

    result.result = convertSample (block->sample, singleName (stem));
    addLoopMarkNotice (result.result.notices, block->loopMarks, false, -1, 0);
    return result;
}

OrnamentImport readVtoOrnament (const char* data, std::size_t size, const juce::String& stem)
{
    if (const auto refusal = sizeRefusal (size, maxInstrumentTextSize))
        return { *refusal, {} };

    Lines lines ({ data, size });
    const auto header = findHeader (lines, "Ornament");

    if (! header.has_value())
        return { refused (Refusal::notTrackerFile, "not a tracker ornament file"), {} };

    auto i = *header + 1;

    // The ornament line must follow the header directly; a blank line there counts as a cut file
    // here, while in a module it is a bad line.
    if (! lines.has (i) || lines[i].empty())
        return { refused (Refusal::truncated, "no ornament line"), {} };

    const auto parsed = parseOrnamentLine (lines[i]);

    if (! parsed.has_value())
        return { badLine ("bad ornament line", i), {} };

    ++i;

    if (const auto stray = strayText (lines, i, false))
        return { *stray, {} };

    OrnamentImport result;
    result.result = convertOrnament (parsed->ornament, singleName (stem));
    addLoopMarkNotice (result.result.notices, parsed->loopMarks, true, -1, 0);
    return result;
}

ModuleImport readVortexTextModule (const char* data, std::size_t size, const juce::String& stem)
{
    ModuleImport result;

    if (const auto refusal = sizeRefusal (size, maxModuleTextSize))
    {
        result.verdict = *refusal;
        return result;
    }

    TextModuleReader reader ({ data, size });

    if (const auto verdict = reader.read(); ! verdict.accepted())
    {
        result.verdict = verdict;
        return result;
    }

    for (const auto& module : reader.modules())
    {
        std::vector<Notice> leading;

        // A module whose IntFreq differs from ourFrameRateMilliHertz gets a frame-rate notice
        // ahead of its own notices; the module index given is the number of modules already in
        // result.
        if (module.frameRateMilliHertz != ourFrameRateMilliHertz)
            leading.push_back ({ NoticeKind::frameRate, false, -1, static_cast<int> (result.modules.size()), 0, module.frameRateMilliHertz });

        addModule (result, module.samples, module.ornaments, stem, leading, module.notices);
    }

    return result;
}
} // namespace trackerImport
