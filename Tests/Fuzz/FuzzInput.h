#pragma once

#include "Documents/InstrumentDocuments.h"
#include "Documents/PluginState.h"
#include "Import/Pt3Module.h"
#include "Import/TrackerText.h"
#include "Processor/BrindleAudioProcessor.h"

#include <cstddef>
#include <cstdint>

// How a fuzz input is read: the first byte picks the reader and the target slot, the rest is
// the document text or the state blob. Shared by the fuzz target and the test of its seeds, so
// that a seed means the same to both.
namespace fuzzInput
{
enum Reader
{
    sampleReader, ornamentFileReader, ornamentClipboardReader, bankReader, stateReader,
    trackerSampleReader, trackerOrnamentReader, trackerTextModuleReader, pt3Reader,
    numReaders
};

inline Reader readerOf (std::uint8_t selector) { return static_cast<Reader> (selector % numReaders); }
inline int slotOf (std::uint8_t selector)      { return (selector / numReaders) % bank::numOrnaments; }

// Hands the body to the reader the selector picks; true when that reader accepted it.
inline bool read (BrindleAudioProcessor& processor, std::uint8_t selector, const char* body, std::size_t size)
{
    const auto slot = slotOf (selector);
    auto& bank = processor.getBank();

    if (readerOf (selector) == stateReader)
    {
        pluginState::WindowSize window;
        return pluginState::restore (processor.getValueTreeState(), bank, window, body, static_cast<int> (size));
    }

    // Tracker files are read as bytes; the slot number also picks the half of a TurboSound pair.
    switch (readerOf (selector))
    {
        case trackerSampleReader:     return trackerImport::applySample (bank, trackerImport::readVtsSample (body, size, "fuzz"), slot % bank::numSamples);
        case trackerOrnamentReader:   return trackerImport::applyOrnament (bank, trackerImport::readVtoOrnament (body, size, "fuzz"), slot);
        case trackerTextModuleReader: return trackerImport::applyModule (bank, trackerImport::readVortexTextModule (body, size, "fuzz"), slot % 2);
        case pt3Reader:               return trackerImport::applyModule (bank, trackerImport::readPt3Module (body, size, "fuzz"), slot % 2);
        default:                      break;
    }

    // The way file text becomes a String; clipboard text arrives as a String already.
    const auto text = documents::textFromUtf8 (body, size);

    switch (readerOf (selector))
    {
        case sampleReader:            return documents::readSampleDocument (bank, text, slot % bank::numSamples);
        case ornamentFileReader:      return documents::readOrnamentFileDocument (bank, text, slot);
        case ornamentClipboardReader: return documents::readOrnamentClipboardDocument (bank, text, slot);
        case bankReader:              return documents::readBankDocument (bank, text);
        default:                      return false;
    }
}
} // namespace fuzzInput
