#pragma once

#include <juce_core/juce_core.h>

class BrindleAudioProcessor;

// The host's copy of one instance: parameters and instrument bank in the framework's
// binary-XML framing (magic number, length, one line of UTF-8 XML, a terminating zero).
//
// The element:
//   <BrindleState>
//     <Parameters ...> the parameter tree, trackerDataVersion included </Parameters>
//     <Bank> the bank document as one-line JSON, plus "ornament0": ornament slot 0 as a bank
//            entry, since a single-ornament file can be loaded into that slot </Bank>
//   </BrindleState>
namespace pluginState
{
void write (BrindleAudioProcessor& processor, juce::MemoryBlock& destData);

// Restores parameters and bank, or, when anything in the blob is not what write() produces
// (framing, XML, element names, parameter values, any bank field), changes nothing and
// returns false. Values are stored without clamping. Does not call markTrackerDataChanged:
// the host handed this state over and already knows it. An open editor is repainted on the
// message thread.
bool restore (BrindleAudioProcessor& processor, const void* data, int sizeInBytes);
} // namespace pluginState
