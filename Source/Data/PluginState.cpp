#include "PluginState.h"

#include "InstrumentDocuments.h"
#include "Processor/BrindleAudioProcessor.h"

namespace pluginState
{
namespace
{
const char* const stateTag = "BrindleState";
const char* const bankTag = "Bank";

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

    return documents::isWellFormedUtf8 (text, xmlLength);
}

// The framework's XML parser recurses once per element and understands DTDs; before it sees
// the text, this admits only what the state writer produces: an optional <?xml ...?> header,
// elements with quoted attributes, text, and the five named or short numeric character
// references, nested no deeper than maxXmlDepth.
class XmlGate
{
public:
    XmlGate (const char* text, std::size_t length) noexcept : p (text), end (text + length) {}

    bool admits() noexcept
    {
        if (startsWith ("<?xml"))
        {
            while (p != end && ! startsWith ("?>"))
                ++p;

            if (p == end)
                return false;

            p += 2;
        }

        int depth = 0;
        bool sawElement = false;

        while (p != end)
        {
            if (*p == '&')
            {
                if (! reference())
                    return false;

                continue;
            }

            if (*p != '<')
            {
                if (*p == '>' && depth == 0 && sawElement)
                    return false;

                ++p;
                continue;
            }

            ++p;

            if (p == end || *p == '!' || *p == '?')
                return false;

            if (*p == '/')
            {
                if (--depth < 0 || ! skipTo ('>'))
                    return false;

                continue;
            }

            if (++depth > maxXmlDepth || (sawElement && depth == 1))
                return false;

            sawElement = true;
            bool selfClosing = false;

            if (! tag (selfClosing))
                return false;

            if (selfClosing)
                --depth;
        }

        return sawElement && depth == 0;
    }

private:
    bool startsWith (const char* prefix) const noexcept
    {
        auto q = p;

        for (; *prefix != 0; ++prefix, ++q)
            if (q == end || *q != *prefix)
                return false;

        return true;
    }

    bool skipTo (char wanted) noexcept
    {
        while (p != end && *p != wanted)
        {
            if (*p == '<' || *p == '"' || *p == '\'')
                return false;

            ++p;
        }

        if (p == end)
            return false;

        ++p;
        return true;
    }

    // After '<': the name, attributes with quoted values, then '>' or '/>'.
    bool tag (bool& selfClosing) noexcept
    {
        while (p != end)
        {
            const auto c = *p;

            if (c == '"' || c == '\'')
            {
                ++p;

                while (p != end && *p != c)
                {
                    if (*p == '<')
                        return false;

                    if (*p == '&')
                    {
                        if (! reference())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }

                if (p == end)
                    return false;

                ++p;
                continue;
            }

            if (c == '<' || c == '&')
                return false;

            ++p;

            if (c == '>')
                return true;

            if (c == '/' && p != end && *p == '>')
            {
                ++p;
                selfClosing = true;
                return true;
            }
        }

        return false;
    }

    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    static bool isHexDigit (char c) noexcept
    {
        return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool reference() noexcept
    {
        ++p;   // '&'

        for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (name))
            {
                p += std::strlen (name);
                return true;
            }
        }

        if (p == end || *p != '#')
            return false;

        ++p;
        const auto hex = p != end && (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        int count = 0;

        while (p != end && (hex ? isHexDigit (*p) : isDigit (*p)))
        {
            ++p;
            ++count;
        }

        if (count == 0 || count > (hex ? 6 : 7) || p == end || *p != ';')
            return false;

        ++p;
        return true;
    }

    const char* p;
    const char* const end;
};

// A parameter value as the framework writes it: a plain decimal number. Its double reader
// overflows on very long exponents and reads "nan" and "inf".
bool isPlainNumber (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 64)
        return false;

    auto s = text.getCharPointer();

    if (*s == '-')
        ++s;

    int mantissaDigits = 0;

    while (s.isDigit())
    {
        ++s;
        ++mantissaDigits;
    }

    if (*s == '.')
        for (++s; s.isDigit(); ++s)
            ++mantissaDigits;

    if (mantissaDigits == 0)
        return false;

    if (*s == 'e' || *s == 'E')
    {
        ++s;

        if (*s == '+' || *s == '-')
            ++s;

        int exponentDigits = 0;

        for (; s.isDigit(); ++s)
            ++exponentDigits;

        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    return s.isEmpty();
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

    for (const auto* field : { "envData", "noiseData", "valData", "maskTData", "maskNData", "maskEData",
                               "opsVolData", "opsToneData", "opsEnvData" })
        if (! isStepArray (*object, field))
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
        if (child->hasAttribute ("value") && ! isPlainNumber (child->getStringAttribute ("value")))
            return false;

    return true;
}

void repaintEditor (BrindleAudioProcessor& processor)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* editor = processor.getActiveEditor())
            editor->repaint();
    }
    else
    {
        processor.getFileCommands().repaintEditorLater();
    }
}
} // namespace

void write (BrindleAudioProcessor& processor, juce::MemoryBlock& destData)
{
    auto& parameters = processor.getValueTreeState();
    juce::XmlElement state (stateTag);

    if (auto tree = parameters.copyState().createXml())
        state.addChildElement (tree.release());

    state.createNewChildElement (bankTag)->addTextElement (documents::stateBankText (processor.getBank()));

    juce::AudioProcessor::copyXmlToBinary (state, destData);
}

bool restore (BrindleAudioProcessor& processor, const void* data, int sizeInBytes)
{
    juce::uint32 xmlLength = 0;

    if (! framingIsComplete (data, sizeInBytes, xmlLength)
        || ! XmlGate (static_cast<const char*> (data) + headerSize, xmlLength).admits())
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return false;

    auto& parameters = processor.getValueTreeState();
    const auto* parametersXml = xml->getChildByName (parameters.state.getType());
    const auto* bankXml = xml->getChildByName (bankTag);

    if (parametersXml == nullptr || bankXml == nullptr || ! parametersAreReadable (*parametersXml))
        return false;

    const auto tree = juce::ValueTree::fromXml (*parametersXml);
    const auto bankDocument = documents::parse (bankXml->getAllSubText(), documents::JsonDialect::framework);

    if (! tree.isValid() || writtenLength (tree, parameters) > static_cast<std::size_t> (maxParametersXmlLength)
        || ! isCompleteBank (bankDocument))
        return false;

    // Everything checked: from here on the state is applied whole.
    parameters.replaceState (tree);

    documents::applyStateBank (processor.getBank(), bankDocument);

    repaintEditor (processor);
    return true;
}
} // namespace pluginState
