#pragma once

#include "Bank/InstrumentBank.h"
#include "Documents/InstrumentDocuments.h"
#include "Documents/RegularFile.h"
#include "TrackerInstrument.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

// Every kind of file that a load reads, in one table: Brindle's own documents (.brsmp, .brorn,
// .brall) and the tracker world's files where one of them would go (a .vts sample, a .vto
// ornament; a .pt3, .vt2 or .txt module for the bank). A file is read once, whole or not at
// all, and its kind is told by its extension and, for a .txt, by its first line; the row gives
// the size cap and the reader that applies the bytes. Shared by the window's loads and the
// renderer. Readers take untrusted bytes; a refused file leaves the bank unchanged.
namespace fileKinds
{
enum class Target
{
    sample,
    ornament,
    bank
};

// What a reader made of a file.
struct Reading
{
    documents::RefusalReason refusal = documents::RefusalReason::none;
    juce::String reason;                          // a few words when refused (at most 30 characters)
    std::vector<trackerImport::Notice> notices;   // what an import could not bring over exactly

    bool accepted() const noexcept { return refusal == documents::RefusalReason::none; }
};

// Applies the bytes into `slot` (a sample 0..15, an ornament 0..16; ignored for the bank).
// `stem` names what a tracker file brings (the file's name without its extension).
using Reader = Reading (*) (InstrumentBank& bank, const char* data, std::size_t size, const juce::String& stem, int slot);

struct Kind
{
    const char* name;          // "Vortex Tracker sample": for messages
    Target target;
    const char* extension;     // lower case, with the dot
    const char* firstLine;     // what the text must begin with (after blanks and a byte-order mark), or null
    bool brindleDocument;      // Brindle's own JSON document: also what any other extension is read as
    std::size_t maxBytes;
    Reader read;
};

// The rows, in the order a file is matched against them.
const std::vector<Kind>& table();

// The kind that a file with this name and these first bytes is read as, for the target: the
// first row whose extension and first line match, else the target's Brindle document.
const Kind& kindOf (Target target, const juce::String& fileName, const char* data, std::size_t size);

// The extension of Brindle's own document for the target: ".brsmp", ".brorn", ".brall".
const char* documentExtension (Target target);

// The chooser patterns of the target's kinds, Brindle's own first: "*.brall;*.pt3;*.txt;*.vt2".
juce::String patternsFor (Target target);

// A file read once, and the kind it turned out to be.
struct Opened
{
    const Kind* kind = nullptr;       // the kind it was read as; null when refused unread
    regularFile::Contents contents;   // the bytes, or why there are none
    std::size_t sizeCap = 0;          // the cap it was read against
    juce::String stem;                // its name without the extension

    // Whether there was a regular file to read (too large or unreadable ones included).
    bool found() const noexcept;
    bool accepted() const noexcept { return kind != nullptr && contents.accepted(); }
};

// Reads the file for the target, once: only a regular file, and at most as many bytes as the
// largest kind its extension may be allows; then the kind its name and first line make it, and
// that kind's own cap.
Opened open (const juce::File& file, Target target);

// The opened file's reader applied to the bank into `slot`; a file refused as such keeps its
// refusal ("not a regular file", "too large (over 64 kB)", "cannot be read").
Reading apply (InstrumentBank& bank, const Opened& opened, int slot);

// The refusal of a file refused before any reader saw it (none for one that was read).
Reading refusalOf (const Opened& opened);
} // namespace fileKinds
