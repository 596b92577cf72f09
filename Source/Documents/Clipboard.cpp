#include "Clipboard.h"

#include "InstrumentDocuments.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace clipboard
{
void copySample (const InstrumentBank& bank)
{
    juce::SystemClipboard::copyTextToClipboard (documents::sampleDocument (bank, bank.currentSampleSlot()));
}

void copyOrnament (const InstrumentBank& bank)
{
    if (const auto slot = bank.selectedOrnament(); slot > 0 && slot < bank::numOrnaments)
        juce::SystemClipboard::copyTextToClipboard (documents::ornamentClipboardDocument (bank, slot));
}

void pasteSample (InstrumentBank& bank)
{
    // An accepted document is announced even when its "sample" object turned out unusable.
    if (documents::readSampleDocument (bank, juce::SystemClipboard::getTextFromClipboard(), bank.currentSampleSlot()))
        bank.markTrackerDataChanged();
}

void pasteOrnament (InstrumentBank& bank)
{
    const auto slot = bank.selectedOrnament();

    // Ornament 0 means "none": the clipboard is not even read.
    if (slot <= 0 || slot >= bank::numOrnaments)
        return;

    if (documents::readOrnamentClipboardDocument (bank, juce::SystemClipboard::getTextFromClipboard(), slot))
        bank.markTrackerDataChanged();
}
} // namespace clipboard
