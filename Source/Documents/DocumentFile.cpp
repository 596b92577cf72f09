#include "DocumentFile.h"

namespace documents
{
atomicFile::Outcome writeDocumentFile (const juce::File& chosen, const juce::String& extension, const juce::String& text)
{
    // Not a path: the framework would put a sibling of it in the root folder.
    if (chosen == juce::File())
        return { atomicFile::Failure::other, "no file name" };

    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    return atomicFile::write (chosen.withFileExtension (extension), bytes.getData(), bytes.getDataSize());
}
} // namespace documents
