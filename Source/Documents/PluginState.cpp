#include "PluginState.h"

#include "InputChecks.h"
#include "InstrumentDocuments.h"
#include "Engine/SampleFields.h"
#include "XmlGate.h"

#include <algorithm>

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

juce::var defaultSteps (const SampleField& field)
{
    juce::Array<juce::var> values;
    values.insertMultiple (0, field.defaultValue, bank::numSteps);
    return values;
}

// The newest version the rows know: this build's, or a test's extended table's.
int knownVersion (SampleFieldRows rows) noexcept
{
    auto newest = formatVersion;

    for (const auto& field : rows)
        newest = std::max (newest, field.addedInVersion);

    return newest;
}

// Checks a sample of a state of `version` and brings it forward: a field added after that
// version is given its default where missing; any other field must be there.
bool isCompleteSample (juce::var& value, SampleFieldRows rows, int version)
{
    auto* object = value.getDynamicObject();

    if (object == nullptr || ! object->getProperty ("name").isString())
        return false;

    for (const auto& field : rows)
    {
        if (field.addedInVersion > version && ! object->hasProperty (field.key))
            object->setProperty (field.key, defaultSteps (field));

        if (! isStepArray (*object, field.key))
            return false;
    }

    return isNumberProperty (*object, "loopStart") && isNumberProperty (*object, "loopEnd");
}

bool isCompleteOrnament (const juce::var& value)
{
    const auto* object = value.getDynamicObject();

    return object != nullptr && object->getProperty ("name").isString() && isStepArray (*object, "ornData")
        && isNumberProperty (*object, "loopStart") && isNumberProperty (*object, "loopEnd");
}

template <typename IsComplete>
bool isCompleteArray (const juce::var& value, int size, IsComplete&& isComplete)
{
    auto* elements = value.getArray();

    if (elements == nullptr || elements->size() != size)
        return false;

    for (auto& element : *elements)
        if (! isComplete (element))
            return false;

    return true;
}

// The state writes every bank field of its version; a bank part lacking any of them is not
// ours and is refused as a whole rather than filled with defaults. Only a field its version
// could not know is filled.
bool isCompleteBank (const juce::var& document, SampleFieldRows rows, int version)
{
    return documents::hasType (document, documents::bankType)
        && isCompleteArray (document.getProperty ("samples", {}), bank::numSamples,
                            [rows, version] (juce::var& sample) { return isCompleteSample (sample, rows, version); })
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

// A state written before a parameter existed has no value for it: it loads at its default.
// The framework would restore that default without writing it into the tree when the
// parameter already holds it, and the next saved state would carry the entry without a value;
// so the default goes into the tree here.
juce::ValueTree withEveryParameter (const juce::ValueTree& restored, const juce::AudioProcessorValueTreeState& parameters)
{
    auto tree = restored.createCopy();

    for (auto* parameter : parameters.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        auto entry = tree.getChildWithProperty ("id", ranged->paramID);
        if (! entry.isValid())
        {
            entry = juce::ValueTree ("PARAM");
            entry.setProperty ("id", ranged->paramID, nullptr);
            tree.appendChild (entry, nullptr);
        }

        if (! entry.hasProperty ("value"))
            entry.setProperty ("value", ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
    }

    return tree;
}

bool parametersAreReadable (const juce::XmlElement& parameters)
{
    for (const auto* child : parameters.getChildIterator())
        if (child->hasAttribute ("value") && ! inputChecks::isPlainNumber (child->getStringAttribute ("value")))
            return false;

    return true;
}

// One dimension of the window: the default when the state has none, as a parameter a state
// lacks; refused when it is not a plain number, as a parameter's value; else within `lowest` and
// `highest`, rounded to a pixel.
bool readDimension (const juce::XmlElement* window, const char* name, int lowest, int highest, int& dimension)
{
    if (window == nullptr || ! window->hasAttribute (name))
        return true;

    const auto text = window->getStringAttribute (name);
    if (! inputChecks::isPlainNumber (text))
        return false;

    dimension = juce::roundToInt (juce::jlimit (static_cast<double> (lowest), static_cast<double> (highest), text.getDoubleValue()));
    return true;
}

} // namespace

int versionOf (const juce::XmlElement& state)
{
    if (! state.hasAttribute (versionAttribute))
        return 1;

    const auto text = state.getStringAttribute (versionAttribute);

    if (text.isEmpty() || text.length() > 9 || text[0] == '0' || ! text.containsOnly ("0123456789"))
        return 0;

    return text.getIntValue();
}

juce::var readBank (const juce::String& bankText, int version, SampleFieldRows rows)
{
    if (version < 1)
        return {};

    // A later version's samples are checked for what this build knows; the fields it adds
    // are not read.
    auto document = documents::parse (bankText, inputChecks::JsonDialect::framework);
    return isCompleteBank (document, rows, std::min (version, knownVersion (rows))) ? document : juce::var();
}

WindowSize withinLimits (WindowSize size) noexcept
{
    return { juce::jlimit (minimumWindowSize.width, maximumWindowSize.width, size.width),
             juce::jlimit (minimumWindowSize.height, maximumWindowSize.height, size.height) };
}

void write (juce::AudioProcessorValueTreeState& parameters, const InstrumentBank& bank, WindowSize window,
            juce::MemoryBlock& destData)
{
    juce::XmlElement state (stateTag);
    state.setAttribute (versionAttribute, formatVersion);

    if (auto tree = parameters.copyState().createXml())
        state.addChildElement (tree.release());

    state.createNewChildElement (bankTag)->addTextElement (documents::stateBankText (bank));

    const auto size = withinLimits (window);
    auto* windowElement = state.createNewChildElement (windowTag);
    windowElement->setAttribute ("width", size.width);
    windowElement->setAttribute ("height", size.height);

    juce::AudioProcessor::copyXmlToBinary (state, destData);
}

bool restore (juce::AudioProcessorValueTreeState& parameters, InstrumentBank& bank, WindowSize& window, const void* data,
              int sizeInBytes, SampleFieldRows rows)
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
    const auto* windowXml = xml->getChildByName (windowTag);
    WindowSize size;

    if (parametersXml == nullptr || bankXml == nullptr || ! parametersAreReadable (*parametersXml)
        || ! readDimension (windowXml, "width", minimumWindowSize.width, maximumWindowSize.width, size.width)
        || ! readDimension (windowXml, "height", minimumWindowSize.height, maximumWindowSize.height, size.height))
        return false;

    const auto tree = juce::ValueTree::fromXml (*parametersXml);
    const auto bankDocument = readBank (bankXml->getAllSubText(), versionOf (*xml), rows);

    if (! tree.isValid() || writtenLength (tree, parameters) > static_cast<std::size_t> (maxParametersXmlLength)
        || bankDocument.isVoid())
        return false;

    // Everything checked: from here on the state is applied whole.
    parameters.replaceState (withEveryParameter (tree, parameters));
    documents::applyStateBank (bank, bankDocument);
    bank.countChange();
    window = size;
    return true;
}
} // namespace pluginState
