#pragma once

#include "AtomicFile.h"

#include <juce_core/juce_core.h>

// Writing a document the musician saves (a sample, an ornament or the bank) to the file chosen
// for it.
namespace documents
{
// Writes `text` to `chosen` with its extension replaced by (or given) `extension`, as UTF-8
// without a byte-order mark and with CR LF line breaks, through atomicFile::write: the file that
// was there is replaced whole or not at all. Creates no folder.
atomicFile::Outcome writeDocumentFile (const juce::File& chosen, const juce::String& extension, const juce::String& text);
} // namespace documents
