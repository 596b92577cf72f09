/*
 * Decides which reader a loaded file goes through, then runs it. `open` takes the rows the file
 * name could match and reads the file once under the largest cap among them. `kindOf` then settles
 * the kind from the name and the first bytes, and the chosen kind's own cap is checked again.
 * `apply` hands the accepted bytes to that row's reader; a file refused earlier gets its `Reading`
 * from `refusalOf`. The one table feeds `kindOf`, `open`, `documentExtension` and `patternsFor`,
 * so a new row changes matching, caps and chooser patterns together.
 */
#include "FileKinds.h"

#include "Pt3Module.h"
#include "TrackerText.h"

#include <algorithm>
#include <cstring>

namespace fileKinds
{
namespace
{
using documents::RefusalReason;

// The cap of each Brindle document row, made a `size_t` so it can stand in the table beside the
// tracker caps.
constexpr std::size_t documentCap = static_cast<std::size_t> (documents::maxTextLength);

// Brindle's documents: UTF-8 text, then `readText`, the document reader of the target.
template <typename ReadText>
Reading fromDocument (const char* data, std::size_t size, ReadText&& readText)
{
    Reading reading;
    // The UTF-8 conversion may refuse the bytes on its own. The target's reader runs only on text
    // that converted, and writes its own refusal into the same field.
    const auto text = documents::textFromUtf8 (data, size, reading.refusal);
    if (reading.accepted())
        readText (text, reading.refusal);
    return reading;
}

Reading readSampleDocument (InstrumentBank& bank, const char* data, std::size_t size, const juce::String&, int slot)
{
    // Fits the document reader to the `Reader` signature; the file's stem is not passed on.
    return fromDocument (data, size, [&] (const juce::String& text, RefusalReason& refusal)
                         { documents::readSampleDocument (bank, text, slot, refusal); });
}

Reading readOrnamentDocument (InstrumentBank& bank, const char* data, std::size_t size, const juce::String&, int slot)
{
    return fromDocument (data, size, [&] (const juce::String& text, RefusalReason& refusal)
                         { documents::readOrnamentFileDocument (bank, text, slot, refusal); });
}

Reading readBankDocument (InstrumentBank& bank, const char* data, std::size_t size, const juce::String&, int)
{
    // The bank document is read into the whole bank, so this adapter drops both the stem and the
    // slot.
    return fromDocument (data, size, [&] (const juce::String& text, RefusalReason& refusal)
                         { documents::readBankDocument (bank, text, refusal); });
}

// The tracker's files: the importer reads, and only an accepted file is applied.
Reading fromImport (const trackerImport::Verdict& verdict, std::vector<trackerImport::Notice> notices)
{
    // Every tracker refusal becomes `foreignFile`, keeping the importer's own words as the reason;
    // the notices of a refused import are dropped.
    if (! verdict.accepted())
        return { RefusalReason::foreignFile, verdict.reason, {} };

    return { RefusalReason::none, {}, std::move (notices) };
}

Reading readVts (InstrumentBank& bank, const char* data, std::size_t size, const juce::String& stem, int slot)
{
    const auto imported = trackerImport::readVtsSample (data, size, stem);
    // This runs even when the import was refused. The overload that takes the whole import checks
    // the verdict first, so a refused file writes nothing into the bank.
    trackerImport::applySample (bank, imported, slot);
    return fromImport (imported.verdict, imported.result.notices);
}

Reading readVto (InstrumentBank& bank, const char* data, std::size_t size, const juce::String& stem, int slot)
{
    const auto imported = trackerImport::readVtoOrnament (data, size, stem);
    trackerImport::applyOrnament (bank, imported, slot);
    return fromImport (imported.verdict, imported.result.notices);
}

Reading readPt3 (InstrumentBank& bank, const char* data, std::size_t size, const juce::String& stem, int)
{
    const auto imported = trackerImport::readPt3Module (data, size, stem);
    trackerImport::applyModule (bank, imported);
    // The notices passed on are the import's own list, which `addModule` copies from the first
    // module only.
    return fromImport (imported.verdict, imported.notices);
}

Reading readTextModule (InstrumentBank& bank, const char* data, std::size_t size, const juce::String& stem, int)
{
    const auto imported = trackerImport::readVortexTextModule (data, size, stem);
    trackerImport::applyModule (bank, imported);
    return fromImport (imported.verdict, imported.notices);
}

bool isBlank (char c) noexcept
{
    // These are the same six characters the C library counts as blanks in its default locale.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Whether the bytes begin with `line`, after blanks and a UTF-8 byte-order mark.
bool beginsWith (const char* data, std::size_t size, const char* line)
{
    // `at` never passes `size`, so the `size - at` subtractions below cannot wrap.
    std::size_t at = 0;
    while (at < size && isBlank (data[at]))
        ++at;

    constexpr char mark[] = "\xef\xbb\xbf";
    // Blanks are skipped only before the mark. Two spaces, then the mark, then "[Module]" match;
    // the mark, then a space, then "[Module]" does not.
    if (size - at >= 3 && std::memcmp (data + at, mark, 3) == 0)
        at += 3;

    const auto length = std::strlen (line);
    return size - at >= length && std::memcmp (data + at, line, length) == 0;
}

bool hasExtension (const Kind& kind, const juce::String& fileName)
{
    // Case is ignored, so "SONG.PT3" takes the .pt3 row. The test looks at the end of the whole
    // name, so "a.b.vt2" matches .vt2.
    return fileName.endsWithIgnoreCase (kind.extension);
}

juce::String sizeText (std::size_t bytes)
{
    // Sizes are cut to whole units. For example, `maxPt3Size` is 131088 bytes, about 128.02 kB,
    // and reads "128 kB".
    constexpr std::size_t mebibyte = 1024 * 1024;
    return bytes >= mebibyte ? juce::String (static_cast<juce::int64> (bytes / mebibyte)) + " MiB"
                             : juce::String (static_cast<juce::int64> (bytes / 1024)) + " kB";
}
} // namespace

// A function-local static: it is built on the first call and the same rows serve every caller.
const std::vector<Kind>& table()
{
    // Within a target the first row that matches wins; Brindle's own document comes last and
    // takes every file the rows before it did not.
    static const std::vector<Kind> rows {
        { "Vortex Tracker sample",      Target::sample,   ".vts",   nullptr,    false, trackerImport::maxInstrumentTextSize, readVts },
        { "Brindle sample",             Target::sample,   ".brsmp", nullptr,    true,  documentCap,                          readSampleDocument },
        { "Vortex Tracker ornament",    Target::ornament, ".vto",   nullptr,    false, trackerImport::maxInstrumentTextSize, readVto },
        { "Brindle ornament",           Target::ornament, ".brorn", nullptr,    true,  documentCap,                          readOrnamentDocument },
        { "ProTracker 3 module",        Target::bank,     ".pt3",   nullptr,    false, trackerImport::maxPt3Size,            readPt3 },
        { "Vortex Tracker text module", Target::bank,     ".txt",   "[Module]", false, trackerImport::maxModuleTextSize,     readTextModule },
        { "Vortex Tracker text module", Target::bank,     ".vt2",   nullptr,    false, trackerImport::maxModuleTextSize,     readTextModule },
        { "Brindle bank",               Target::bank,     ".brall", nullptr,    true,  documentCap,                          readBankDocument },
    };

    return rows;
}

const Kind& kindOf (Target target, const juce::String& fileName, const char* data, std::size_t size)
{
    // Each target has exactly one Brindle row in the table, so this ends as that row whatever
    // order the loop meets it in.
    const Kind* document = nullptr;

    for (const auto& kind : table())
    {
        if (kind.target != target)
            continue;

        // A document row is never matched by extension; it is only kept as the fallback. So
        // "x.brall" and "x.json" both reach the final return, and so does a "notes.txt" that does
        // not begin with "[Module]".
        if (kind.brindleDocument)
            document = &kind;
        else if (hasExtension (kind, fileName) && (kind.firstLine == nullptr || beginsWith (data, size, kind.firstLine)))
            return kind;
    }

    // Never null with the table as it stands, since every target has a Brindle row.
    jassert (document != nullptr);
    return *document;
}

const char* documentExtension (Target target)
{
    // The first Brindle row for the target wins. The "" below is returned only for a target
    // without such a row.
    for (const auto& kind : table())
        if (kind.target == target && kind.brindleDocument)
            return kind.extension;

    jassertfalse;
    return "";
}

juce::String patternsFor (Target target)
{
    // The Brindle pattern always leads, and the tracker patterns follow in order. For the bank
    // this gives "*.brall;*.pt3;*.txt;*.vt2".
    juce::StringArray own, tracker;

    for (const auto& kind : table())
        if (kind.target == target)
            (kind.brindleDocument ? own : tracker).addIfNotAlreadyThere (juce::String ("*") + kind.extension);

    // `false` asks for a case-sensitive ascending sort. `addIfNotAlreadyThere` above keeps one
    // pattern when two rows share an extension.
    tracker.sort (false);
    own.addArray (tracker);
    return own.joinIntoString (";");
}

bool Opened::found() const noexcept
{
    // Only `missing` and `notRegular` mean there was nothing to read. A file refused as too large
    // or unreadable still counts as found.
    return contents.refusal != regularFile::Refusal::missing && contents.refusal != regularFile::Refusal::notRegular;
}

Opened open (const juce::File& file, Target target)
{
    Opened opened;
    const auto fileName = file.getFileName();
    opened.stem = file.getFileNameWithoutExtension();

    // Read once, bounded by the kinds the name allows: a row without a first line to check
    // settles the kind; rows that check one may still leave the file to Brindle's document.
    const Kind* document = nullptr;
    // Once a row with no first line to check matches the name, `kindOf` will return that row or an
    // earlier one. Later rows, the document included, add no cap.
    bool settled = false;

    for (const auto& kind : table())
    {
        if (kind.target != target || settled)
            continue;

        if (kind.brindleDocument)
            document = &kind;
        else if (hasExtension (kind, fileName))
        {
            // For example, "song.txt" into the bank matches only the text-module row. That row
            // checks "[Module]", so the read cap becomes the larger of `maxModuleTextSize` and the
            // bank document's cap. "song.pt3" settles at once with `maxPt3Size`.
            opened.sizeCap = std::max (opened.sizeCap, kind.maxBytes);
            settled = kind.firstLine == nullptr;
        }
    }

    // The document's cap counts only when no row settled. Example: "x.brsmp" into a sample matches
    // no tracker row, so its cap is `documentCap` alone.
    if (! settled && document != nullptr)
        opened.sizeCap = std::max (opened.sizeCap, document->maxBytes);

    // On a refusal the bytes are absent and `kind` stays null; `Opened::accepted` and `refusalOf`
    // rely on this.
    opened.contents = regularFile::read (file, opened.sizeCap);
    if (! opened.contents.accepted())
        return opened;

    const auto* data = static_cast<const char*> (opened.contents.bytes.getData());
    const auto size = opened.contents.bytes.getSize();
    opened.kind = &kindOf (target, fileName, data, size);
    // The read cap was the largest the name allowed. Once the first line has picked the kind, that
    // kind's own cap applies, and `sizeCap` now holds it for the refusal message.
    opened.sizeCap = opened.kind->maxBytes;

    if (size > opened.kind->maxBytes)
    {
        // The bytes are released so nothing over the kind's cap is kept. `kind` stays set, but the
        // contents no longer count as accepted, so `apply` returns the refusal.
        opened.contents.bytes.reset();
        opened.contents.refusal = regularFile::Refusal::tooLarge;
    }

    return opened;
}

Reading refusalOf (const Opened& opened)
{
    // `missing` and `unreadable` share one refusal, worded as for an unreadable file.
    switch (opened.contents.refusal)
    {
        case regularFile::Refusal::none:        return {};
        // The figure is `sizeCap`. It is the read cap when `regularFile::read` refused the file,
        // and the chosen kind's cap when `open` refused it afterwards.
        case regularFile::Refusal::tooLarge:    return { RefusalReason::tooLarge, "too large (over " + sizeText (opened.sizeCap) + ")", {} };
        case regularFile::Refusal::notRegular:  return { RefusalReason::notRegularFile, regularFile::describe (opened.contents.refusal), {} };
        case regularFile::Refusal::missing:
        case regularFile::Refusal::unreadable:  break;
    }

    return { RefusalReason::unreadable, regularFile::describe (regularFile::Refusal::unreadable), {} };
}

Reading apply (InstrumentBank& bank, const Opened& opened, int slot)
{
    // The reader is reached only with a kind and accepted bytes.
    if (! opened.accepted())
        return refusalOf (opened);

    return opened.kind->read (bank, static_cast<const char*> (opened.contents.bytes.getData()),
                              opened.contents.bytes.getSize(), opened.stem, slot);
}
} // namespace fileKinds
