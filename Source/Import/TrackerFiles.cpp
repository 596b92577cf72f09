/*
 * Reads tracker files by their extension alone, without the `fileKinds` table. `isTrackerFile`
 * tells whether a load should come here. `importFile` checks that the file exists and its size
 * before loading it whole, picks the reader from the target (and, for a bank, the extension), and
 * applies only an accepted result. `summary` turns the notices into one status line.
 */
#include "TrackerFiles.h"

#include "Pt3Module.h"
#include "TrackerText.h"

#include <algorithm>

namespace trackerFiles
{
namespace
{
juce::String extensionOf (const juce::File& file)
{
    // Lower-cased once, so every comparison below is against a lower-case literal and "SONG.PT3"
    // counts as .pt3.
    return file.getFileExtension().toLowerCase();
}

std::size_t largestFileFor (Target target, const juce::String& extension)
{
    switch (target)
    {
        case Target::sample:
        case Target::ornament:  return trackerImport::maxInstrumentTextSize;
        case Target::bank:      break;
    }

    // Every bank file except a .pt3 is read as a text module, under the text-module cap.
    return extension == ".pt3" ? trackerImport::maxPt3Size : trackerImport::maxModuleTextSize;
}

bool opensAsTextModule (const juce::File& file)
{
    char head[64] {};
    juce::FileInputStream stream (file);
    // Reads at most 63 bytes into a zeroed 64-byte buffer. A stream that fails to open gives 0;
    // `jmax` turns a negative read into an empty string, which matches nothing.
    const auto length = stream.openedOk() ? stream.read (head, sizeof (head) - 1) : 0;
    const auto text = juce::String::fromUTF8 (head, juce::jmax (0, length)).trimStart();
    // Blanks are trimmed before the mark is looked for. So blanks, then the mark, then "[Module]"
    // match, but the mark followed by blanks does not.
    return text.startsWith ("[Module]") || text.startsWith (juce::String::fromUTF8 ("\xef\xbb\xbf[Module]"));
}

trackerImport::Verdict refusal (trackerImport::Refusal why, const juce::String& words)
{
    return { why, words };
}
} // namespace

bool isTrackerFile (const juce::File& file, Target target)
{
    const auto extension = extensionOf (file);

    switch (target)
    {
        case Target::sample:    return extension == ".vts";
        case Target::ornament:  return extension == ".vto";
        case Target::bank:      break;
    }

    // Any text may be called .txt: a bank document stays one, a text module opens its header.
    if (extension == ".txt")
        return opensAsTextModule (file);

    return extension == ".pt3" || extension == ".vt2";
}

juce::String patternsFor (Target target)
{
    switch (target)
    {
        case Target::sample:    return "*.vts";
        case Target::ornament:  return "*.vto";
        case Target::bank:      break;
    }

    return "*.pt3;*.txt;*.vt2";
}

Outcome importFile (InstrumentBank& bank, const juce::File& file, Target target, int slot)
{
    const auto extension = extensionOf (file);

    // The size is checked before anything is read, so that nothing larger is ever held.
    if (! file.existsAsFile())
        return { refusal (trackerImport::Refusal::malformed, "cannot be read"), {} };

    // The size on disk is compared before loading. For example, a .pt3 over 131088 bytes is
    // refused as "too large (over 128 kB)", the cap rounded down to whole kB.
    if (file.getSize() > static_cast<juce::int64> (largestFileFor (target, extension)))
        return { refusal (trackerImport::Refusal::tooLarge,
                          "too large (over " + juce::String (largestFileFor (target, extension) / 1024) + " kB)"), {} };

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return { refusal (trackerImport::Refusal::malformed, "cannot be read"), {} };

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    const auto stem = file.getFileNameWithoutExtension();

    switch (target)
    {
        case Target::sample:
        {
            const auto imported = trackerImport::readVtsSample (data, size, stem);
            // `applySample` checks the verdict itself, so a refused sample leaves the bank
            // unchanged; the same holds for the ornament and module paths.
            trackerImport::applySample (bank, imported, slot);
            return { imported.verdict, imported.result.notices };
        }

        case Target::ornament:
        {
            const auto imported = trackerImport::readVtoOrnament (data, size, stem);
            trackerImport::applyOrnament (bank, imported, slot);
            return { imported.verdict, imported.result.notices };
        }

        case Target::bank:
            break;
    }

    // .txt and .vt2 both go to the text reader. `importFile` does not repeat the "[Module]" test
    // that `isTrackerFile` makes.
    const auto imported = extension == ".pt3" ? trackerImport::readPt3Module (data, size, stem)
                                              : trackerImport::readVortexTextModule (data, size, stem);
    trackerImport::applyModule (bank, imported);
    return { imported.verdict, imported.notices };
}

juce::String summary (const std::vector<trackerImport::Notice>& notices)
{
    if (notices.empty())
        return {};

    auto text = notices.front().text();
    // Example: three notices give the first notice's text followed by " (+2 more)".
    if (notices.size() > 1)
        text << " (+" << static_cast<int> (notices.size() - 1) << " more)";
    return text;
}
} // namespace trackerFiles
