#include "StateDocuments.h"

#include "Import/FactoryBanks.h"
#include "Documents/InstrumentDocuments.h"
#include "Documents/PluginState.h"
#include "Import/TrackerFiles.h"
#include "Engine/ParameterTable.h"

namespace
{
using pluginState::bankTag;
using pluginState::parametersTag;

struct Document
{
    juce::String text;
    juce::var parsed;
};

// Reads and checks one document; the reason for a refusal goes to `error`.
Document readDocument (const juce::File& file, const char* expectedType, juce::String& error)
{
    Document document;

    if (! file.existsAsFile())
    {
        error = "file not found: " + file.getFullPathName();
        return document;
    }

    document.text = documents::readTextFile (file);
    if (document.text.isEmpty())
    {
        error = file.getFullPathName() + " is refused: it is empty, unreadable, over 4 MiB or not UTF-8 text";
        return document;
    }

    document.parsed = documents::parse (document.text);

    if (document.parsed.isVoid())
        error = file.getFullPathName() + " is refused: it is not JSON";
    else if (document.parsed.isArray() || document.parsed.getDynamicObject() == nullptr)
        error = file.getFullPathName() + " is refused: it is not a JSON object";
    else if (! documents::hasType (document.parsed, expectedType))
    {
        const auto* object = document.parsed.getDynamicObject();
        const auto type = object->getProperty ("type");
        error = file.getFullPathName() + " is refused: its \"type\" is "
              + (object->hasProperty ("type") ? "\"" + type.toString() + "\"" : juce::String ("missing"))
              + ", expected \"" + expectedType + "\"";
    }

    return document;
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
bool isTrackerFile (const std::optional<juce::File>& file, trackerFiles::Target target)
{
    return file && trackerFiles::isTrackerFile (*file, target);
}

// Imports a tracker file into the bank; an error message when the importer refuses it.
juce::String importTrackerFile (InstrumentBank& bank, const juce::File& file, trackerFiles::Target target, int slot,
                                juce::StringArray& notices)
{
    const auto outcome = trackerFiles::importFile (bank, file, target, slot);
    if (! outcome.accepted())
        return file.getFullPathName() + " is refused: " + outcome.verdict.reason;

    for (const auto& notice : outcome.notices)
        notices.add (file.getFileName() + ": " + notice.text());
    return {};
}
} // namespace

juce::String applyInstrumentDocuments (juce::AudioProcessor& processor, const RenderOptions& options, DocumentSlots& slots)
{
    slots = {};
    const bool hasBank = options.bank || options.factoryBank.isNotEmpty();
    if (! hasBank && ! options.sample && ! options.ornament)
        return {};

    juce::String error;
    Document bankDocument, sampleDocument, ornamentDocument;

    using trackerFiles::Target;
    const auto trackerBank = isTrackerFile (options.bank, Target::bank);
    const auto trackerSample = isTrackerFile (options.sample, Target::sample);
    const auto trackerOrnament = isTrackerFile (options.ornament, Target::ornament);

    if (options.bank && ! trackerBank)
        bankDocument = readDocument (*options.bank, documents::bankType, error);
    else if (options.factoryBank.isNotEmpty())
        bankDocument.parsed = documents::parse (factoryBanks::document (options.factoryBank));
    if (error.isEmpty() && options.sample && ! trackerSample)
        sampleDocument = readDocument (*options.sample, documents::sampleType, error);
    if (error.isEmpty() && options.ornament && ! trackerOrnament)
        ornamentDocument = readDocument (*options.ornament, documents::ornamentType, error);
    if (error.isNotEmpty())
        return error;

    StateLayers layers (processor);
    auto* state = layers.pluginElement();
    auto* bankElement = state != nullptr ? state->getChildByName (bankTag) : nullptr;
    const auto* parameters = state != nullptr ? state->getChildByName (parametersTag) : nullptr;

    InstrumentBank bank;
    if (bankElement == nullptr || parameters == nullptr || ! readStateBank (*bankElement, bank))
        return "the plug-in's state carries no instrument bank that can be edited";

    if (trackerBank)
        error = importTrackerFile (bank, *options.bank, Target::bank, 0, slots.notices);
    else if (hasBank)
        documents::applyBankDocument (bank, bankDocument.parsed);

    if (options.sample)
    {
        const auto sample = settingOr (options, "sample", parameterValue (*parameters, "sample", 1.0));
        const auto& range = rowOf (Param::sample);
        slots.sample = juce::jlimit (range.minimum, range.maximum, juce::roundToInt (sample));
        if (trackerSample)
            error = error.isNotEmpty() ? error : importTrackerFile (bank, *options.sample, Target::sample, slots.sample - 1, slots.notices);
        else
            documents::readSampleDocument (bank, sampleDocument.text, slots.sample - 1);
    }

    if (options.ornament)
    {
        const auto& range = rowOf (Param::ornament);
        const auto ornament = juce::jlimit (range.minimum, range.maximum,
                                            juce::roundToInt (settingOr (options, "ornament",
                                                                         parameterValue (*parameters, "ornament", 0.0))));
        slots.ornament = ornament == 0 ? 1 : ornament;
        slots.ornamentNeedsSelecting = ornament == 0;
        if (trackerOrnament)
            error = error.isNotEmpty() ? error : importTrackerFile (bank, *options.ornament, Target::ornament, slots.ornament, slots.notices);
        else
            documents::readOrnamentFileDocument (bank, ornamentDocument.text, slots.ornament);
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
