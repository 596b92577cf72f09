#pragma once

#include "Bank/InstrumentBank.h"
#include "JsonGate.h"

#include <juce_core/juce_core.h>

// The JSON documents that carry instruments out of the plug-in and back: the sample document
// (one sample), the ornament document (one ornament, with loop points in files and without on
// the clipboard) and the bank document (every sample and ornaments 1..16).
//
// Readers take untrusted text. They return true when the document was accepted; a refused
// document leaves the bank exactly as it was. Inside an accepted document values are stored
// as converted (inputChecks::toInt), without range checks: consumers bound what they index
// with.
namespace documents
{
inline constexpr const char* sampleType = "Brindle_Sample";
inline constexpr const char* ornamentType = "Brindle_Ornament";
inline constexpr const char* bankType = "Brindle_All";

// Longest text a reader looks at. A full bank in the multi-line form is about 200 kB; anything
// far beyond that is not one of ours and is refused before it costs memory and time.
inline constexpr int maxTextLength = 4 * 1024 * 1024;

// Why a reader or a text reading refused its input: the first check it failed, `none` when
// it accepted. The overloads that report it accept exactly what the others accept.
enum class RefusalReason
{
    none,
    unreadable,      // a file that is missing or cannot be read
    notRegularFile,  // a folder, pipe, device or socket, or a loop of links, not a file
    empty,           // no bytes (after a byte-order mark)
    tooLarge,        // longer than maxTextLength
    notUtf8,         // not well-formed UTF-8, or holding a zero byte
    notJson,         // not strict JSON (see JsonGate.h)
    nestedTooDeep,   // the JSON gate's limits
    numberTooLong,
    stringTooLong,
    wrongType,       // JSON, but not an object whose "type" is the reader's
    noSlot,          // the slot to read into is out of range
    foreignFile      // another program's file that its importer refused (the importer says why)
};

// Parses JSON text, or returns a void var when the text is longer than maxTextLength or does
// not pass the JSON gate (strict JSON within its limits; see JsonGate.h).
juce::var parse (const juce::String& text, inputChecks::JsonDialect dialect = inputChecks::JsonDialect::strict);
juce::var parse (const juce::String& text, inputChecks::JsonDialect dialect, RefusalReason& why);

// Text of a document read from bytes: empty when the bytes are not well-formed UTF-8 or
// longer than maxTextLength. A leading UTF-8 byte-order mark is skipped.
juce::String textFromUtf8 (const char* data, std::size_t size);
juce::String textFromUtf8 (const char* data, std::size_t size, RefusalReason& why);

// A new sample object holding the slot's name, its nine step tables and its loop points.
juce::var sampleToVar (const InstrumentBank& bank, int slot);

// Stores a sample object into a slot (0..15); does nothing for a null object or a slot out of
// range. Step values change only when "envData" holds exactly 64 elements.
void sampleFromVar (InstrumentBank& bank, const juce::DynamicObject* object, int slot);

// Document texts (multi-line JSON, CR LF line breaks), in strict JSON: U+0007 is written as
// "\u0007", not as the framework writer's "\a".
juce::String sampleDocument (const InstrumentBank& bank, int slot);
juce::String ornamentFileDocument (const InstrumentBank& bank, int slot);       // with loop points
juce::String ornamentClipboardDocument (const InstrumentBank& bank, int slot);  // without loop points
juce::String bankDocument (const InstrumentBank& bank);
juce::var bankToVar (const InstrumentBank& bank);

// Readers. The slot is where the content goes; a slot out of range refuses the document.
bool readSampleDocument (InstrumentBank& bank, const juce::String& text, int slot);
bool readOrnamentFileDocument (InstrumentBank& bank, const juce::String& text, int slot);      // slot 0 allowed
bool readOrnamentClipboardDocument (InstrumentBank& bank, const juce::String& text, int slot); // slot 0 refused
bool readBankDocument (InstrumentBank& bank, const juce::String& text);

// The same readers, telling why they refused (`none` when they accepted).
bool readSampleDocument (InstrumentBank& bank, const juce::String& text, int slot, RefusalReason& why);
bool readOrnamentFileDocument (InstrumentBank& bank, const juce::String& text, int slot, RefusalReason& why);
bool readBankDocument (InstrumentBank& bank, const juce::String& text, RefusalReason& why);

// Applies an already parsed bank document (a var that passed the "type" test).
void applyBankDocument (InstrumentBank& bank, const juce::var& document);

// The bank as the plug-in's state carries it: the bank document plus ornament slot 0 under
// "ornament0" (a single-ornament file can be loaded into that slot), as one-line JSON; and
// such a document, already parsed and checked, applied back. States written before U+0007
// was escaped the strict way hold "\a": their bank text is parsed in the framework dialect.
inline constexpr const char* ornamentZeroKey = "ornament0";
juce::String stateBankText (const InstrumentBank& bank);
void applyStateBank (InstrumentBank& bank, const juce::var& document);

// One ornament as a bank document entry ("name", "ornData", "loopStart", "loopEnd"), and
// back with the bank reader's rules (a missing name gives the slot's default name).
juce::var ornamentEntryToVar (const InstrumentBank& bank, int slot);
void ornamentEntryFromVar (InstrumentBank& bank, const juce::DynamicObject* entry, int slot);

// True when `value` is an object whose "type" is exactly `expectedType`.
bool hasType (const juce::var& value, const char* expectedType);
} // namespace documents
