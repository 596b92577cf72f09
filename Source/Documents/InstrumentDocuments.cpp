#include "InstrumentDocuments.h"

#include "InputChecks.h"
#include "Engine/SampleFields.h"

#include <array>
#include <cstring>
#include <string>

namespace documents
{
namespace
{
std::size_t index (int value) noexcept { return static_cast<std::size_t> (value); }

// Slot checks used by the readers and the *FromVar helpers, which refuse out-of-range slots rather
// than clamping them as the writers do.
bool isSampleSlot (int slot) noexcept   { return slot >= 0 && slot < bank::numSamples; }
bool isOrnamentSlot (int slot) noexcept { return slot >= 0 && slot < bank::numOrnaments; }

// Copies one bank row into a JSON array by reading each element's get(); the reservation assumes a
// row of bank::numSteps elements.
template <typename Row>
juce::var rowToVar (const Row& row)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated (bank::numSteps);

    for (const auto& value : row)
        values.add (value.get());

    return values;
}

// Like rowToVar, but for one sample field, reading each of the bank::numSteps steps through the
// field's accessor.
juce::var fieldToVar (const BankTables& source, const SampleField& field, std::size_t slot)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated (bank::numSteps);

    for (std::size_t step = 0; step < bank::numSteps; ++step)
        values.add (field.at (source, slot, step).get());

    return values;
}

// A name as stored in a document. The framework's JSON writer escapes a character beyond
// U+FFFF as a UTF-16 surrogate pair, but its parser decodes each half on its own; going
// through UTF-16 joins the halves into the character again.
juce::String nameFrom (const juce::DynamicObject& object)
{
    // A missing "name" gives an empty string here; callers that want the slot's default name test
    // hasProperty first.
    const auto text = object.getProperty ("name").toString();
    return juce::String (text.toUTF16());
}

// Null when the property is missing or is not an array; callers test for null before using it.
const juce::Array<juce::var>* arrayProperty (const juce::DynamicObject& object, const char* name)
{
    return object.getProperty (name).getArray();
}

// The element at `step`, or the field's default where a short array ends.
int stepValue (const juce::Array<juce::var>* values, int step, int fallback) noexcept
{
    // A null array also gives the fallback, so a sample object lacking a non-leading field writes
    // that field's default at every step.
    if (values == nullptr || step >= values->size())
        return fallback;

    return inputChecks::toInt (values->getReference (step));
}

// A missing loop point reads as 0 rather than keeping the bank's current value, so any reader that
// calls this overwrites both loop points.
int loopPoint (const juce::DynamicObject& object, const char* name)
{
    return object.hasProperty (name) ? inputChecks::toInt (object.getProperty (name)) : 0;
}

// Chooses what ornamentFromObject writes; the ornament readers differ only in these rules.
enum class OrnamentRules
{
    file,        // name (missing: empty), offsets, loop points
    clipboard,   // name (missing: empty), offsets; loop points untouched
    bankEntry    // name (missing: the slot's default), offsets, loop points
};

void ornamentFromObject (InstrumentBank& target, const juce::DynamicObject& object, int slot, OrnamentRules rules)
{
    // Only bank entries fall back to the slot's default name; for file and clipboard documents a
    // missing name empties it.
    if (rules == OrnamentRules::bankEntry && ! object.hasProperty ("name"))
        target.setOrnamentName (slot, InstrumentBank::defaultOrnamentName (slot));
    else
        target.setOrnamentName (slot, nameFrom (object));

    // Offsets change only when the array holds exactly bank::numSteps elements; a shorter or
    // longer one leaves every step as it was, while the name and loop points are still written.
    if (const auto* offsets = arrayProperty (object, "ornData"); offsets != nullptr && offsets->size() == bank::numSteps)
        for (int step = 0; step < bank::numSteps; ++step)
            target.setOrnamentStep (slot, step, inputChecks::toInt (offsets->getReference (step)));

    // The clipboard form carries no loop points, so pasting keeps the slot's current ones.
    if (rules != OrnamentRules::clipboard)
    {
        target.setOrnamentLoopStart (slot, loopPoint (object, "loopStart"));
        target.setOrnamentLoopEnd (slot, loopPoint (object, "loopEnd"));
    }
}

// Builds one ornament object. withType adds the document "type" for standalone documents, and
// withLoop adds loop points, which only the clipboard form omits. The slot must already be valid:
// callers clamp it or iterate a known range.
juce::DynamicObject::Ptr ornamentObject (const InstrumentBank& source, int slot, bool withType, bool withLoop)
{
    const auto s = index (slot);
    juce::DynamicObject::Ptr object = new juce::DynamicObject();

    if (withType)
        object->setProperty ("type", ornamentType);

    object->setProperty ("name", source.ornamentNames()[s]);
    object->setProperty ("ornData", rowToVar (source.tables().ornData[s]));

    if (withLoop)
    {
        object->setProperty ("loopStart", source.tables().ornamentLoopStart[s].get());
        object->setProperty ("loopEnd", source.tables().ornamentLoopEnd[s].get());
    }

    return object;
}

// The framework's JSON writer escapes U+0007 as "\a", which JSON does not define and the
// readers refuse; this writes it as "\u0007". The writer emits backslashes only inside
// strings, where each one starts a two-character escape, so escapes are found by skipping
// pairs. Text without that escape comes back unchanged.
juce::String withStandardEscapes (const juce::String& json)
{
    if (! json.contains ("\\a"))
        return json;

    // Works on UTF-8 bytes. Escape bytes are ASCII and never occur inside a multi-byte sequence,
    // so scanning byte by byte cannot split a character.
    const std::string text (json.toRawUTF8());
    std::string result;
    result.reserve (text.size() + 64);

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // A lone backslash at the very end is copied as is.
        if (text[i] != '\\' || i + 1 == text.size())
        {
            result += text[i];
            continue;
        }

        // The pre-increment consumes the escape letter, so the loop's own ++i moves past the whole
        // pair.
        const auto letter = text[++i];

        if (letter == 'a')
            result += "\\u0007";
        else
            (result += '\\') += letter;
    }

    return juce::String::fromUTF8 (result.data(), static_cast<int> (result.size()));
}

juce::String toText (const juce::var& document)
{
    // Multi-line JSON: the framework writes its default new line, CR LF.
    return withStandardEscapes (juce::JSON::toString (document, false));
}

// Records the reason and returns false, so a reader can refuse in one return statement.
bool refuse (RefusalReason& why, RefusalReason reason) noexcept
{
    why = reason;
    return false;
}

// The parsed document when the text is strict JSON and an object of the given "type";
// otherwise a void var, and the reason in `why`.
juce::var typedDocument (const juce::String& text, const char* type, RefusalReason& why)
{
    // When parse refuses, `why` is already set and hasType is not consulted, so the first failed
    // check is the one reported.
    auto document = parse (text, inputChecks::JsonDialect::strict, why);

    if (why == RefusalReason::none && ! hasType (document, type))
        why = RefusalReason::wrongType;

    return why == RefusalReason::none ? document : juce::var();
}

bool readOrnament (InstrumentBank& target, const juce::String& text, int slot, OrnamentRules rules, RefusalReason& why)
{
    // The slot is checked before the text, so an out-of-range slot reports noSlot even for text
    // that would be refused anyway.
    if (! isOrnamentSlot (slot))
        return refuse (why, RefusalReason::noSlot);

    const auto document = typedDocument (text, ornamentType, why);

    if (why != RefusalReason::none)
        return false;

    // typedDocument returns a non-void value only when hasType found an object, so
    // getDynamicObject is not null here.
    ornamentFromObject (target, *document.getDynamicObject(), slot, rules);
    return true;
}

// Maps the gate's verdict one to one; notJson, and any value the switch does not list, ends as
// notJson.
RefusalReason reasonFor (inputChecks::JsonVerdict verdict) noexcept
{
    switch (verdict)
    {
        case inputChecks::JsonVerdict::admitted:       return RefusalReason::none;
        case inputChecks::JsonVerdict::nestedTooDeep:  return RefusalReason::nestedTooDeep;
        case inputChecks::JsonVerdict::numberTooLong:  return RefusalReason::numberTooLong;
        case inputChecks::JsonVerdict::stringTooLong:  return RefusalReason::stringTooLong;
        case inputChecks::JsonVerdict::notJson:        break;
    }

    return RefusalReason::notJson;
}
} // namespace

// The reason is discarded; an empty result then stands for a refusal.
juce::String textFromUtf8 (const char* data, std::size_t size)
{
    auto ignored = RefusalReason::none;
    return textFromUtf8 (data, size, ignored);
}

juce::String textFromUtf8 (const char* data, std::size_t size, RefusalReason& why)
{
    // Skips a UTF-8 byte-order mark (EF BB BF). Example: input of exactly those three bytes leaves
    // size 0 and so reports empty, not notUtf8.
    if (size >= 3 && static_cast<unsigned char> (data[0]) == 0xef && static_cast<unsigned char> (data[1]) == 0xbb
        && static_cast<unsigned char> (data[2]) == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    // The first failed check is the reason reported; the length limit comes before the UTF-8 scan,
    // so oversized input is never walked.
    if (size == 0)
        why = RefusalReason::empty;
    else if (size > static_cast<std::size_t> (maxTextLength))
        why = RefusalReason::tooLarge;
    else if (! inputChecks::isWellFormedUtf8 (data, size))
        why = RefusalReason::notUtf8;
    else
        why = RefusalReason::none;

    if (why != RefusalReason::none)
        return {};

    // size is at most maxTextLength here, so the int cast cannot overflow.
    return juce::String::fromUTF8 (data, static_cast<int> (size));
}

juce::var parse (const juce::String& text, inputChecks::JsonDialect dialect)
{
    auto ignored = RefusalReason::none;
    return parse (text, dialect, ignored);
}

juce::var parse (const juce::String& text, inputChecks::JsonDialect dialect, RefusalReason& why)
{
    // Measures the UTF-8 byte length, so the limit counts bytes rather than characters.
    const auto utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    // Length first, then the gate. The framework's parser runs only on text the gate admitted.
    why = length > static_cast<std::size_t> (maxTextLength) ? RefusalReason::tooLarge
                                                            : reasonFor (inputChecks::checkJson (utf8, length, dialect));

    if (why != RefusalReason::none)
        return {};

    // The gate only validated and built nothing, so the text is parsed again here.
    return juce::JSON::parse (text);
}

bool hasType (const juce::var& value, const char* expectedType)
{
    const auto* object = value.getDynamicObject();
    // Exact, case-sensitive comparison; a value that is not an object fails.
    return object != nullptr && object->getProperty ("type").toString() == expectedType;
}

juce::var sampleToVar (const InstrumentBank& source, int slot)
{
    // Writers clamp the slot instead of refusing it, unlike the readers.
    const auto s = index (bank::clampIndex (slot, bank::numSamples));
    juce::DynamicObject::Ptr object = new juce::DynamicObject();

    object->setProperty ("name", source.sampleNames()[s]);

    // One array per entry of sampleFields, keyed by the field's key, so the document's step tables
    // follow that table.
    for (const auto& field : sampleFields)
        object->setProperty (field.key, fieldToVar (source.tables(), field, s));

    object->setProperty ("loopStart", source.tables().sampleLoopStart[s].get());
    object->setProperty ("loopEnd", source.tables().sampleLoopEnd[s].get());

    return juce::var (object.get());
}

void sampleFromVar (InstrumentBank& target, const juce::DynamicObject* object, int slot)
{
    // Bad input is ignored without a report. readSampleDocument has already checked the slot, and
    // applyBankDocument passes each array element here, where a non-object gives null.
    if (object == nullptr || ! isSampleSlot (slot))
        return;

    // Unlike the ornament file rules, a missing name restores the slot's default name.
    target.setSampleName (slot, object->hasProperty ("name") ? nameFrom (*object)
                                                             : InstrumentBank::defaultSampleName (slot));

    // The leading field decides whether the steps change at all.
    if (const auto* lead = arrayProperty (*object, sampleFields.front().key); lead != nullptr && lead->size() == bank::numSteps)
    {
        // Each field's array is looked up once; a missing or non-array property stays null, and
        // stepValue then writes that field's default. Example: if the lead array has
        // bank::numSteps elements but the second field's array has 10, that field gets its stored
        // values for steps 0..9 and its defaultValue from step 10 on.
        std::array<const juce::Array<juce::var>*, sampleFields.size()> arrays {};
        for (std::size_t f = 0; f < sampleFields.size(); ++f)
            arrays[f] = arrayProperty (*object, sampleFields[f].key);

        target.setSampleSteps (slot, [&] (const SampleField& field, int step) {
            // Recovers the field's position in sampleFields by pointer subtraction, which holds
            // only while setSampleSteps passes references to elements of sampleFields itself.
            const auto f = static_cast<std::size_t> (&field - sampleFields.data());
            return stepValue (arrays[f], step, field.defaultValue);
        });
    }

    // Loop points are written even when the steps were left alone.
    target.setSampleLoopStart (slot, loopPoint (*object, "loopStart"));
    target.setSampleLoopEnd (slot, loopPoint (*object, "loopEnd"));
}

// The sample sits under "sample" beside "type", unlike the ornament document, whose fields are at
// the top level.
juce::String sampleDocument (const InstrumentBank& source, int slot)
{
    juce::DynamicObject::Ptr document = new juce::DynamicObject();
    document->setProperty ("type", sampleType);
    document->setProperty ("sample", sampleToVar (source, slot));
    return toText (juce::var (document.get()));
}

juce::String ornamentFileDocument (const InstrumentBank& source, int slot)
{
    return toText (juce::var (ornamentObject (source, bank::clampIndex (slot, bank::numOrnaments), true, true).get()));
}

juce::String ornamentClipboardDocument (const InstrumentBank& source, int slot)
{
    return toText (juce::var (ornamentObject (source, bank::clampIndex (slot, bank::numOrnaments), true, false).get()));
}

juce::var bankToVar (const InstrumentBank& source)
{
    juce::Array<juce::var> samples, ornaments;

    for (int slot = 0; slot < bank::numSamples; ++slot)
        samples.add (sampleToVar (source, slot));

    // Ornament 0 is left out, so element 0 of the array is slot 1. applyBankDocument reverses this
    // with slot - 1, and stateBankText adds slot 0 separately.
    for (int slot = 1; slot < bank::numOrnaments; ++slot)
        ornaments.add (juce::var (ornamentObject (source, slot, false, true).get()));

    juce::DynamicObject::Ptr document = new juce::DynamicObject();
    document->setProperty ("type", bankType);
    document->setProperty ("samples", samples);
    document->setProperty ("ornaments", ornaments);
    return juce::var (document.get());
}

juce::String bankDocument (const InstrumentBank& source)
{
    return toText (bankToVar (source));
}

bool readSampleDocument (InstrumentBank& target, const juce::String& text, int slot)
{
    // The overloads without a reason accept exactly what the reporting ones accept.
    auto ignored = RefusalReason::none;
    return readSampleDocument (target, text, slot, ignored);
}

bool readSampleDocument (InstrumentBank& target, const juce::String& text, int slot, RefusalReason& why)
{
    if (! isSampleSlot (slot))
        return refuse (why, RefusalReason::noSlot);

    const auto document = typedDocument (text, sampleType, why);

    if (why != RefusalReason::none)
        return false;

    // A document whose "sample" is missing or not an object is still accepted and returns true,
    // but sampleFromVar then changes nothing.
    sampleFromVar (target, document.getProperty ("sample", {}).getDynamicObject(), slot);
    return true;
}

bool readOrnamentFileDocument (InstrumentBank& target, const juce::String& text, int slot)
{
    auto ignored = RefusalReason::none;
    return readOrnamentFileDocument (target, text, slot, ignored);
}

bool readOrnamentFileDocument (InstrumentBank& target, const juce::String& text, int slot, RefusalReason& why)
{
    return readOrnament (target, text, slot, OrnamentRules::file, why);
}

bool readOrnamentClipboardDocument (InstrumentBank& target, const juce::String& text, int slot)
{
    // Ornament 0 stands for "no ornament": pasting never writes it.
    auto ignored = RefusalReason::none;
    // Slot 0 returns false without reaching readOrnament; other out-of-range slots are refused
    // there.
    return slot != 0 && readOrnament (target, text, slot, OrnamentRules::clipboard, ignored);
}

void applyBankDocument (InstrumentBank& target, const juce::var& document)
{
    // Each section applies only when its array has exactly the expected length. A section of the
    // wrong length is skipped whole while the other can still apply, and a non-object element
    // leaves only its own slot untouched.
    if (const auto* samples = document.getProperty ("samples", {}).getArray(); samples != nullptr && samples->size() == bank::numSamples)
        for (int slot = 0; slot < bank::numSamples; ++slot)
            sampleFromVar (target, samples->getReference (slot).getDynamicObject(), slot);

    // Element slot - 1 holds ornament slot, so element 0 is slot 1.
    if (const auto* ornaments = document.getProperty ("ornaments", {}).getArray(); ornaments != nullptr && ornaments->size() == bank::numOrnaments - 1)
        for (int slot = 1; slot < bank::numOrnaments; ++slot)
            if (const auto* entry = ornaments->getReference (slot - 1).getDynamicObject())
                ornamentFromObject (target, *entry, slot, OrnamentRules::bankEntry);
}

juce::var ornamentEntryToVar (const InstrumentBank& source, int slot)
{
    return juce::var (ornamentObject (source, bank::clampIndex (slot, bank::numOrnaments), false, true).get());
}

void ornamentEntryFromVar (InstrumentBank& target, const juce::DynamicObject* entry, int slot)
{
    // Slot 0 is allowed here, unlike in the clipboard reader; this is how applyStateBank restores
    // it.
    if (entry != nullptr && isOrnamentSlot (slot))
        ornamentFromObject (target, *entry, slot, OrnamentRules::bankEntry);
}

juce::String stateBankText (const InstrumentBank& source)
{
    // Starts from the bank document and adds ornament 0 under ornamentZeroKey, so applyStateBank
    // can restore the one slot bankToVar leaves out.
    auto document = bankToVar (source);

    if (auto* object = document.getDynamicObject())
        object->setProperty (ornamentZeroKey, ornamentEntryToVar (source, 0));

    // true selects the one-line form, unlike toText; escapes are rewritten the same way.
    return withStandardEscapes (juce::JSON::toString (document, true));
}

void applyStateBank (InstrumentBank& target, const juce::var& document)
{
    // The bank part first, then slot 0; a missing ornamentZeroKey entry leaves slot 0 as it was.
    applyBankDocument (target, document);
    ornamentEntryFromVar (target, document.getProperty (ornamentZeroKey, {}).getDynamicObject(), 0);
}

bool readBankDocument (InstrumentBank& target, const juce::String& text)
{
    auto ignored = RefusalReason::none;
    return readBankDocument (target, text, ignored);
}

bool readBankDocument (InstrumentBank& target, const juce::String& text, RefusalReason& why)
{
    // There is no slot argument, since a bank document targets all slots, so only parsing and the
    // type test can refuse it.
    const auto document = typedDocument (text, bankType, why);

    if (why != RefusalReason::none)
        return false;

    applyBankDocument (target, document);
    return true;
}
} // namespace documents
