#include "StateDocuments.h"

#include "Import/FactoryBanks.h"
#include "Documents/InstrumentDocuments.h"
#include "Documents/PluginState.h"
#include "Engine/ParameterTable.h"

namespace
{
using pluginState::bankTag;
using pluginState::parametersTag;

using fileKinds::Target;

// Checks one file named on the command line, read once: only a regular file, within its kind's
// cap. Brindle's own document is parsed and its "type" checked here, so that the message says
// what exactly is wrong; a tracker file is judged by the importer when it is applied.
juce::String readInput (const juce::File& file, Target target, const char* expectedType, fileKinds::Opened& opened)
{
    const auto path = file.getFullPathName();
    opened = fileKinds::open (file, target);

    if (opened.contents.refusal == regularFile::Refusal::missing)
        return "file not found: " + path;
    if (! opened.accepted())
        return path + " is refused: " + fileKinds::refusalOf (opened).reason;
    if (! opened.kind->brindleDocument)
        return {};

    auto why = documents::RefusalReason::none;
    const auto& bytes = opened.contents.bytes;
    const auto text = documents::textFromUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize(), why);
    if (why == documents::RefusalReason::empty)
        return path + " is refused: it is empty";
    if (why != documents::RefusalReason::none)
        return path + " is refused: it is not UTF-8 text";

    const auto parsed = documents::parse (text);

    if (parsed.isVoid())
        return path + " is refused: it is not JSON";
    if (parsed.isArray() || parsed.getDynamicObject() == nullptr)
        return path + " is refused: it is not a JSON object";
    if (! documents::hasType (parsed, expectedType))
    {
        const auto* object = parsed.getDynamicObject();
        const auto type = object->getProperty ("type");
        return path + " is refused: its \"type\" is "
             + (object->hasProperty ("type") ? "\"" + type.toString() + "\"" : juce::String ("missing"))
             + ", expected \"" + expectedType + "\"";
    }

    return {};
}

double parameterValue (const juce::XmlElement& parameters, const char* id, double fallback)
{
    for (const auto* child : parameters.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child->getDoubleAttribute ("value", fallback);

    return fallback;
}

double settingOr (const RenderOptions& options, const char* id, double fallback)
{
    for (const auto& setting : options.settings)
        if (juce::String (setting.range.id) == id)
            return setting.plainValue;

    return fallback;
}

// The bank as the plug-in's state carries it.
bool readStateBank (const juce::XmlElement& element, InstrumentBank& bank)
{
    // As the plug-in reads its state: older states may hold the framework's own escapes.
    const auto document = documents::parse (element.getAllSubText(), inputChecks::JsonDialect::framework);
    if (! documents::hasType (document, documents::bankType))
        return false;

    documents::applyStateBank (bank, document);
    return true;
}

// A hosted VST3 instance hands the host its own wrapping of the plug-in's state: an XML element
// holding the component's stream in base64, and in that stream the plug-in's blob followed by the
// VST3 wrapper's private data. A directly linked processor hands over the plug-in's blob itself.
// Only the plug-in's element is edited; every other byte goes back as it came.
class StateLayers
{
public:
    explicit StateLayers (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        hostElement = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
        if (hostElement != nullptr && hostElement->hasTagName (hostStateTag))
        {
            auto* component = hostElement->getChildByName (componentTag);
            juce::MemoryBlock stream;
            if (component == nullptr || ! stream.fromBase64Encoding (component->getAllSubText()))
                return;

            splitPluginBlob (stream);
        }
        else
        {
            hostElement.reset();
            splitPluginBlob (state);
        }
    }

    juce::XmlElement* pluginElement() const noexcept { return plugin.get(); }

    juce::MemoryBlock assemble() const
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*plugin, blob);
        blob.append (trailer.getData(), trailer.getSize());

        if (hostElement == nullptr)
            return blob;

        auto* component = hostElement->getChildByName (componentTag);
        component->deleteAllTextElements();
        component->addTextElement (blob.toBase64Encoding());

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*hostElement, state);
        return state;
    }

private:
    static constexpr const char* hostStateTag = "VST3PluginState";
    static constexpr const char* componentTag = "IComponent";

    // The plug-in's blob is the framework's binary XML: 4-byte magic, 4-byte text length, the text
    // and a zero byte. What follows belongs to the VST3 wrapper.
    void splitPluginBlob (const juce::MemoryBlock& bytes)
    {
        plugin = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), static_cast<int> (bytes.getSize()));
        if (plugin == nullptr)
            return;

        const auto textLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (bytes.getData(), 4));
        const auto blobSize = juce::jmin (bytes.getSize(), static_cast<size_t> (textLength) + 9);
        trailer.append (juce::addBytesToPointer (bytes.getData(), blobSize), bytes.getSize() - blobSize);
    }

    std::unique_ptr<juce::XmlElement> hostElement;
    std::unique_ptr<juce::XmlElement> plugin;
    juce::MemoryBlock trailer;
};
} // namespace

namespace
{
// Applies a file read by readInput into the slot; an error message when the importer refuses it.
juce::String applyInput (InstrumentBank& bank, const juce::File& file, const fileKinds::Opened& opened, int slot,
                         juce::StringArray& notices)
{
    const auto reading = fileKinds::apply (bank, opened, slot);
    if (! reading.accepted())
        return file.getFullPathName() + " is refused: " + reading.reason;

    for (const auto& notice : reading.notices)
        notices.add (file.getFileName() + ": " + notice.text());
    return {};
}
} // namespace

juce::String readInstrumentFiles (const RenderOptions& options, InstrumentFiles& files)
{
    files = {};
    juce::String error;

    if (options.bank)
        error = readInput (*options.bank, Target::bank, documents::bankType, files.bank);
    if (error.isEmpty() && options.sample)
        error = readInput (*options.sample, Target::sample, documents::sampleType, files.sample);
    if (error.isEmpty() && options.ornament)
        error = readInput (*options.ornament, Target::ornament, documents::ornamentType, files.ornament);

    return error;
}

juce::String applyInstrumentDocuments (juce::AudioProcessor& processor, const RenderOptions& options,
                                       const InstrumentFiles& files, DocumentSlots& slots)
{
    slots = {};
    const bool hasBank = options.bank || options.factoryBank.isNotEmpty();
    if (! hasBank && ! options.sample && ! options.ornament)
        return {};

    StateLayers layers (processor);
    auto* state = layers.pluginElement();
    auto* bankElement = state != nullptr ? state->getChildByName (bankTag) : nullptr;
    const auto* parameters = state != nullptr ? state->getChildByName (parametersTag) : nullptr;

    InstrumentBank bank;
    if (bankElement == nullptr || parameters == nullptr || ! readStateBank (*bankElement, bank))
        return "the plug-in's state carries no instrument bank that can be edited";

    juce::String error;

    if (options.bank)
        error = applyInput (bank, *options.bank, files.bank, 0, slots.notices);
    else if (options.factoryBank.isNotEmpty())
        documents::applyBankDocument (bank, documents::parse (factoryBanks::document (options.factoryBank)));

    if (options.sample)
    {
        const auto sample = settingOr (options, "sample", parameterValue (*parameters, "sample", 1.0));
        const auto& range = rowOf (Param::sample);
        slots.sample = juce::jlimit (range.minimum, range.maximum, juce::roundToInt (sample));
        if (error.isEmpty())
            error = applyInput (bank, *options.sample, files.sample, slots.sample - 1, slots.notices);
    }

    if (options.ornament)
    {
        const auto& range = rowOf (Param::ornament);
        const auto ornament = juce::jlimit (range.minimum, range.maximum,
                                            juce::roundToInt (settingOr (options, "ornament",
                                                                         parameterValue (*parameters, "ornament", 0.0))));
        slots.ornament = ornament == 0 ? 1 : ornament;
        slots.ornamentNeedsSelecting = ornament == 0;
        if (error.isEmpty())
            error = applyInput (bank, *options.ornament, files.ornament, slots.ornament, slots.notices);
    }

    if (error.isNotEmpty())
        return error;

    const auto wanted = documents::stateBankText (bank);
    bankElement->deleteAllTextElements();
    bankElement->addTextElement (wanted);

    const auto changed = layers.assemble();
    processor.setStateInformation (changed.getData(), static_cast<int> (changed.getSize()));

    // The plug-in decides what it accepts: read the state back to be sure the bank arrived.
    StateLayers after (processor);
    InstrumentBank check;
    auto* afterBank = after.pluginElement() != nullptr ? after.pluginElement()->getChildByName (bankTag) : nullptr;
    if (afterBank == nullptr || ! readStateBank (*afterBank, check) || documents::stateBankText (check) != wanted)
        return "the plug-in did not accept the instrument documents through its state";

    return {};
}
