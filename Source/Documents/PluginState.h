#pragma once

#include "Bank/InstrumentBank.h"
#include "JsonGate.h"
#include "Engine/SampleFields.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The host's copy of one instance: parameters and instrument bank in the framework's
// binary-XML framing (magic number, length, one line of UTF-8 XML, a terminating zero).
//
// The element:
//   <BrindleState formatVersion="4">
//     <Parameters ...> the parameter tree, trackerDataVersion included </Parameters>
//     <Bank> the bank document as one-line JSON, plus "ornament0": ornament slot 0 as a bank
//            entry, since a single-ornament file can be loaded into that slot </Bank>
//     <Window width="1275" height="501"/>   the plug-in window's size in pixels
//   </BrindleState>
namespace pluginState
{
inline constexpr const char* stateTag = "BrindleState";
inline constexpr const char* versionAttribute = "formatVersion";
inline constexpr const char* bankTag = "Bank";
inline constexpr const char* parametersTag = "Parameters";   // the parameter tree's type, hence its tag
inline constexpr const char* windowTag = "Window";

// The format version this build writes. States of 1.0.3 and before carry no version: they
// are version 1. A later version only adds fields (a row in SampleFields.h names the version
// that added it) or parameters; a field never changes its meaning under the same key.
//   2: the parameters Pitch Bend Range and Velocity. A parameter a state lacks loads at its
//      default, which is how every earlier state sounded.
//   3: the window's size (<Window>). A state without it opens the window at the default size,
//      the size every earlier build opened at.
//   4: the parameters Chord, Chord Speed, Tick Rate, Vibrato Depth and Vibrato Speed, each
//      loading at its default (no chord, the 50 Hz tick, no vibrato) from an earlier state.
inline constexpr int formatVersion = 4;

// The plug-in window's size in pixels. The window keeps its aspect ratio and opens at the width;
// the height travels with it for whoever reads the state.
struct WindowSize
{
    int width = 850;
    int height = 334;

    constexpr bool operator== (const WindowSize& other) const noexcept { return width == other.width && height == other.height; }
    constexpr bool operator!= (const WindowSize& other) const noexcept { return ! operator== (other); }
};

// The window's own limits (the editor checks that it has the same): a size read from a state
// is brought within them, each dimension on its own.
inline constexpr WindowSize minimumWindowSize { 850, 334 };
inline constexpr WindowSize maximumWindowSize { 2550, 1002 };

// Sizes of the element, in bytes of UTF-8. The reader admits what the writer can produce
// and refuses anything larger. The writer's element is bounded because every part is:
//   bank text  = keys, brackets and the names' quotes (6.7 kB measured, 16 kB allowed)
//              + every value at its widest: "-2147483648" and the separator ", "
//              + every name at the longest string a reader admits (inputChecks::maxJsonStringLength
//                UTF-16 units), each unit at its widest once escaped for JSON and then for
//                XML: '"' becomes \" and then \&quot; (7 bytes; a control character or a
//                character beyond U+FFFF takes 6 per unit, every other character less);
//   parameters = the tree with each of the processor's parameters at its widest entry
//                (<PARAM id="..." value="..."/> with a 64-character id and a 24-character
//                value fit in 128 bytes), the change stamp trackerDataVersion at its widest
//                (a 64-bit number), and anything else a restored tree carried as it is;
//                the reader refuses a tree that would be written longer than
//                maxParametersXmlLength (the processor's own needs 2.1 kB counted this way);
//   the rest   = the XML header, the element's own tags and the window's size (written within
//                its limits: four digits each).
// The document readers bound names the same way, so every bank they accept fits; and a
// restored state is never written longer than it was counted, so every state the reader
// accepts is written again into one it accepts.
namespace limits
{
inline constexpr int numBankValues = bank::numSamples * (static_cast<int> (sampleFields.size()) * bank::numSteps + 2)
                                   + bank::numOrnaments * (bank::numSteps + 2);
inline constexpr int numBankNames = bank::numSamples + bank::numOrnaments;
inline constexpr int widestValue = 13;
inline constexpr int widestEscapedUnit = 7;
inline constexpr int bankSkeletonLength = 16 * 1024;
inline constexpr int widestParameterEntry = 128;
inline constexpr int widestVersionAttribute = 64;
inline constexpr int elementTagsLength = 512;
} // namespace limits

inline constexpr int maxBankXmlLength = limits::bankSkeletonLength + limits::numBankValues * limits::widestValue
                                      + limits::numBankNames * inputChecks::maxJsonStringLength * limits::widestEscapedUnit;
inline constexpr int maxParametersXmlLength = 16 * 1024;
inline constexpr int maxXmlLength = limits::elementTagsLength + maxParametersXmlLength + maxBankXmlLength;

// The parameter tree (with each parameter's current value), the bank and the window's size
// (within its limits), framed.
void write (juce::AudioProcessorValueTreeState& parameters, const InstrumentBank& bank, WindowSize window,
            juce::MemoryBlock& destData);

// Restores parameters and bank and gives the window's size, or, when anything in the blob is not
// what write() produces (framing, XML, element names, format version, parameter values, any bank
// field, a window dimension that is not a plain number, the limits above), changes nothing and
// returns false. Bank values are stored without clamping. A state without the window's size, or
// without one of its dimensions, gives the default; a dimension out of the window's limits is
// brought within them. Does not
// run the bank's markTrackerDataChanged, since the host handed this state over and already
// knows it; counts the change (InstrumentBank::countChange, an atomic), so an open window
// repaints.
//
// Versions: a state of an earlier version is brought forward (see readBank). A state of a
// later version than this build knows, written by a newer build, loads as far as this build
// understands it: every field this build knows must be there and well-formed as always,
// fields it does not know are left out. Refusing it instead would leave the instance at its
// defaults, silently (a host cannot be told), and a save would then overwrite the project's
// instrument with them; since versions only add fields, what is loaded sounds as the newer
// build played it but for the added features.
//
// `rows` is the sample field table the state is checked against; a test passes an extended
// copy to check how states written before a new field load.
bool restore (juce::AudioProcessorValueTreeState& parameters, InstrumentBank& bank, WindowSize& window, const void* data,
              int sizeInBytes, SampleFieldRows rows = allSampleFields);

// A size within the window's limits, each dimension on its own.
WindowSize withinLimits (WindowSize size) noexcept;

// The format version of a state element: 1 when it has none, 0 (refused) when the attribute
// is not a plain decimal number from 1 to 999999999.
int versionOf (const juce::XmlElement& state);

// The bank part of a state of `version`, parsed, checked and brought forward to `rows`: a
// sample lacking a field its version predates gets the field at its default on every step;
// a field the version has must be there as 64 numbers. A void var when refused.
juce::var readBank (const juce::String& bankText, int version, SampleFieldRows rows = allSampleFields);
} // namespace pluginState
