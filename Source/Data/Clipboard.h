#pragma once

class BrindleAudioProcessor;

// Moves one sample or one ornament through the system clipboard as JSON text (the sample
// document, or the ornament document without loop points). Message thread only; nothing is
// reported to the user.
namespace clipboard
{
void copySample (BrindleAudioProcessor& processor);
void copyOrnament (BrindleAudioProcessor& processor);   // does nothing while ornament 0 is current
void pasteSample (BrindleAudioProcessor& processor);
void pasteOrnament (BrindleAudioProcessor& processor);  // does nothing while ornament 0 is current
} // namespace clipboard
