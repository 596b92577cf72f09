#pragma once

#include "Grid/GridModel.h"
#include "Processor/BrindleAudioProcessor.h"

// The part of the processor that the grid works on.
inline GridModel gridModelOf (BrindleAudioProcessor& processor)
{
    return { processor.getBank(), processor.getEditHistory(), processor.getBankLoads(),
             processor.currentSampleStep, processor.fileDialogFolders };
}
