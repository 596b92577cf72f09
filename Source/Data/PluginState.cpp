#include "PluginState.h"

#include "InputChecks.h"
#include "InstrumentDocuments.h"
#include "SampleFields.h"
#include "XmlGate.h"

namespace pluginState
{
namespace
{
// The framework's binary-XML magic number (AudioProcessor::copyXmlToBinary).
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr int headerSize = 8;

// The state element nests three levels (state, Parameters, PARAM).
constexpr int maxXmlDepth = 8;

// getXmlFromBinary trusts the stored length only as far as the data reaches and would parse
// a truncated blob. Here the whole frame must be present: header, text, terminating zero;
// and the text must be well-formed UTF-8, which the framework's String conversion needs.
bool framingIsComplete (const void* data, int sizeInBytes, juce::uint32& xmlLength)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return false;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlMagic)
        return false;

    xmlLength = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (xmlLength == 0 || xmlLength > static_cast<juce::uint32> (maxXmlLength)
        || static_cast<juce::uint64> (xmlLength) + headerSize + 1 > static_cast<juce::uint64> (sizeInBytes))
        return false;

    const auto* text = bytes + headerSize;

    if (text[xmlLength] != 0)
        return false;

    return inputChecks::isWellFormedUtf8 (text, xmlLength);
}

bool isNumber (const juce::var& value) noexcept
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

bool isNumberProperty (const juce::DynamicObject& object, const char* name)
{
    return isNumber (object.getProperty (name));
}

bool isStepArray (const juce::DynamicObject& object, const char* name)
{
    const auto* values = object.getProperty (name).getArray();

    if (values == nullptr || values->size() != bank::numSteps)
        return false;

    for (const auto& value : *values)
        if (! isNumber (value))
            return false;

    return true;
}

bool isCompleteSample (const juce::var& value)
{
    const auto* object = value.getDynamicObject();

    if (object == nullptr || ! object->getProperty ("name").isString())
        return false;

    for (const auto& field : sampleFields)
        if (! isStepArray (*object, field.key))
            return false;

    return isNumberProperty (*object, "loopStart") && isNumberProperty (*object, "loopEnd");
}

bool isCompleteOrnament (const juce::var& value)
{
    const auto* object = value.getDynamicObject();

    return object != nullptr && object->getProperty ("name").isString() && isStepArray (*object, "ornData")
        && isNumberProperty (*object, "loopStart") && isNumberProperty (*object, "loopEnd");
}

bool isCompleteArray (const juce::var& value, int size, bool (*isComplete) (const juce::var&))
{
    const auto* elements = value.getArray();

    if (elements == nullptr || elements->size() != size)
        return false;

    for (const auto& element : *elements)
        if (! isComplete (element))
            return false;

    return true;
}

// The state writes every bank field; a bank part lacking any of them is not ours and is
// refused as a whole rather than filled with defaults.
bool isCompleteBank (const juce::var& document)
{
    return documents::hasType (document, documents::bankType)
        && isCompleteArray (document.getProperty ("samples", {}), bank::numSamples, isCompleteSample)
        && isCompleteArray (document.getProperty ("ornaments", {}), bank::numOrnaments - 1, isCompleteOrnament)
        && isCompleteOrnament (document.getProperty (documents::ornamentZeroKey, {}));
}

bool isPlainEntry (const juce::ValueTree& child)
{
    for (int i = 0; i < child.getNumProperties(); ++i)
        if (const auto name = child.getPropertyName (i); name != juce::Identifier ("id") && name != juce::Identifier ("value"))
            return false;

    return child.hasType ("PARAM") && child.getNumChildren() == 0;
}

// The parameter tree's length as the writer will write it, with every parameter of ours at
// its widest entry and the bank's change stamp at its widest: the processor rewrites the value
// of the first entry with each ID, adds the entries a tree lacks and restamps the change.
// Everything else in a restored tree goes back out unchanged. An entry of ours that holds
// nothing else is left out of the count and one that holds more is counted without its value,
// so writing a restored tree never makes it longer than counted, and the written tree counts
// the same again.
std::size_t writtenLength (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    auto others = tree.createCopy();
    juce::StringArray ownIds;

    for (int i = 0; i < others.getNumChildren();)
    {
        auto child = others.getChild (i);
        const auto id = child.getProperty ("id").toString();

        if (parameters.getParameter (id) != nullptr && ! ownIds.contains (id))
        {
            ownIds.add (id);

            if (isPlainEntry (child))
            {
                others.removeChild (i, nullptr);
                continue;
            }

            child.removeProperty ("value", nullptr);
        }

        ++i;
    }

    // The processor stamps this 64-bit number whenever the bank changes.
    others.removeProperty ("trackerDataVersion", nullptr);

    const auto xml = others.createXml();
    const auto ownEntries = static_cast<std::size_t> (parameters.processor.getParameters().size());

    return (xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).getNumBytesAsUTF8() : 0)
         + ownEntries * static_cast<std::size_t> (limits::widestParameterEntry)
         + static_cast<std::size_t> (limits::widestVersionAttribute);
}

bool parametersAreReadable (const juce::XmlElement& parameters)
{
    for (const auto* child : parameters.getChildIterator())
        if (child->hasAttribute ("value") && ! inputChecks::isPlainNumber (child->getStringAttribute ("value")))
            return false;

    return true;
}

} // namespace

void write (juce::AudioProcessorValueTreeState& parameters, const InstrumentBank& bank, juce::MemoryBlock& destData)
{
    juce::XmlElement state (stateTag);

    if (auto tree = parameters.copyState().createXml())
        state.addChildElement (tree.release());

    state.createNewChildElement (bankTag)->addTextElement (documents::stateBankText (bank));

    juce::AudioProcessor::copyXmlToBinary (state, destData);
}

bool restore (juce::AudioProcessorValueTreeState& parameters, InstrumentBank& bank, const void* data, int sizeInBytes)
{
    juce::uint32 xmlLength = 0;

    if (! framingIsComplete (data, sizeInBytes, xmlLength)
        || ! inputChecks::admitsXml (static_cast<const char*> (data) + headerSize, xmlLength, maxXmlDepth))
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return false;

    const auto* parametersXml = xml->getChildByName (parameters.state.getType());
    const auto* bankXml = xml->getChildByName (bankTag);

    if (parametersXml == nullptr || bankXml == nullptr || ! parametersAreReadable (*parametersXml))
        return false;

    const auto tree = juce::ValueTree::fromXml (*parametersXml);
    const auto bankDocument = documents::parse (bankXml->getAllSubText(), inputChecks::JsonDialect::framework);

    if (! tree.isValid() || writtenLength (tree, parameters) > static_cast<std::size_t> (maxParametersXmlLength)
        || ! isCompleteBank (bankDocument))
        return false;

    // Everything checked: from here on the state is applied whole.
    parameters.replaceState (tree);
    documents::applyStateBank (bank, bankDocument);
    bank.countChange();
    return true;
}
} // namespace pluginState
