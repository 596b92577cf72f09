#pragma once

#include "Bank/InstrumentBank.h"

// Moves one sample or one ornament of the bank through the system clipboard as JSON text (the
// sample document, or the ornament document without loop points). An accepted paste ends with
// the bank's markTrackerDataChanged. Message thread only; nothing is reported to the user.
namespace clipboard
{
void copySample (const InstrumentBank& bank);
void copyOrnament (const InstrumentBank& bank);   // does nothing while ornament 0 is current
void pasteSample (InstrumentBank& bank);
void pasteOrnament (InstrumentBank& bank);        // does nothing while ornament 0 is current
} // namespace clipboard
