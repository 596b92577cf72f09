/*
 * Copies the current sample or ornament to the system clipboard as document text and pastes such
 * text back into the current slot; a paste the reader accepts ends with the processor's
 * markTrackerDataChanged.
 */
#include "Clipboard.h"

#include "InstrumentDocuments.h"
#include "Processor/BrindleAudioProcessor.h"

namespace clipboard
{
void copySample (BrindleAudioProcessor& processor)
{
    const auto& bank = processor.getBank();
    juce::SystemClipboard::copyTextToClipboard (documents::sampleDocument (bank, bank.currentSampleSlot()));
}

void copyOrnament (BrindleAudioProcessor& processor)
{
    const auto& bank = processor.getBank();

    // Only ornament slots 1 up to the count are copied; slot 0 (no ornament) or an out-of-range
    // selection copies nothing and leaves the clipboard as it was.
    if (const auto slot = bank.currentOrnament.load(); slot > 0 && slot < bank::numOrnaments)
        juce::SystemClipboard::copyTextToClipboard (documents::ornamentClipboardDocument (bank, slot));
}

void pasteSample (BrindleAudioProcessor& processor)
{
    auto& bank = processor.getBank();

    // An accepted document is announced even when its "sample" object turned out unusable.
    if (documents::readSampleDocument (bank, juce::SystemClipboard::getTextFromClipboard(), bank.currentSampleSlot()))
        processor.markTrackerDataChanged();
}

void pasteOrnament (BrindleAudioProcessor& processor)
{
    auto& bank = processor.getBank();
    const auto slot = bank.currentOrnament.load();

    // Ornament 0 means "none": the clipboard is not even read.
    if (slot <= 0 || slot >= bank::numOrnaments)
        return;

    if (documents::readOrnamentClipboardDocument (bank, juce::SystemClipboard::getTextFromClipboard(), slot))
        processor.markTrackerDataChanged();
}
} // namespace clipboard
