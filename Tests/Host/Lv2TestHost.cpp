#include "Lv2TestHost.h"

// Built with the LV2 bundle only: lilv and the LV2 headers come with it (scripts/debian-packages.txt).
#ifdef BRINDLE_LV2_BUNDLE_PATH

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr std::uint32_t maxBlockLength = 1024;
constexpr std::size_t atomBufferBytes = 64 * 1024;

// The host's URID table: a URI's URID is its index plus one.
struct UridTable
{
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    const char* unmap (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridTable*> (handle)->map (uri);
    }

    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        return static_cast<UridTable*> (handle)->unmap (urid);
    }
};

// Atom buffers must be 64-bit aligned.
struct AtomBuffer
{
    std::vector<std::uint64_t> words = std::vector<std::uint64_t> (atomBufferBytes / sizeof (std::uint64_t));

    void* data() { return words.data(); }
    LV2_Atom_Sequence* sequence() { return static_cast<LV2_Atom_Sequence*> (data()); }
};

struct QueuedPatchSet
{
    LV2_URID property;
    LV2_URID valueType;
    double value;
};

std::string nodeText (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : std::string();
}
} // namespace

struct Lv2TestHost::World
{
    UridTable urids;
    LV2_URID_Map uridMap { &urids, &UridTable::mapCallback };
    LV2_URID_Unmap uridUnmap { &urids, &UridTable::unmapCallback };
    std::int32_t blockLength = static_cast<std::int32_t> (maxBlockLength);
    std::array<LV2_Options_Option, 2> options {};
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature unmapFeature { LV2_URID__unmap, &uridUnmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    LV2_Feature boundedBlockFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::array<const LV2_Feature*, 5> features { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr };

    LilvWorld* lilv = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    AtomBuffer controlIn, controlOut;
    bool hasControlIn = false, hasControlOut = false;
    std::vector<QueuedPatchSet> queued;

    World()
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (blockLength),
                       urids.map (LV2_ATOM__Int), &blockLength };
    }

    ~World()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (lilv);
    }

    LV2_URID map (const char* uri) { return urids.map (uri); }

    LilvNode* uriNode (const char* uri) const { return lilv_new_uri (lilv, uri); }

    // One value of a subject, as the bundle states it, or nullptr.
    LilvNode* get (const LilvNode* subject, const char* predicate) const
    {
        auto* predicateNode = uriNode (predicate);
        auto* value = lilv_world_get (lilv, subject, predicateNode, nullptr);
        lilv_node_free (predicateNode);
        return value;
    }

    bool isA (const LilvPort* port, const char* classUri) const
    {
        auto* node = uriNode (classUri);
        const auto result = lilv_port_is_a (plugin, port, node);
        lilv_node_free (node);
        return result;
    }

    void connectPorts()
    {
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
        audio.resize (numPorts);

        for (std::uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            const auto isInput = isA (port, LV2_CORE__InputPort);

            if (isA (port, LV2_CORE__AudioPort))
            {
                audio[index].assign (maxBlockLength, 0.0f);
                lilv_instance_connect_port (instance, index, audio[index].data());
            }
            else if (isA (port, LV2_ATOM__AtomPort))
            {
                (isInput ? hasControlIn : hasControlOut) = true;
                lilv_instance_connect_port (instance, index, (isInput ? controlIn : controlOut).data());
            }
            else
            {
                // Control ports (enabled, free-wheeling, latency) sit at their defaults.
                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                lilv_instance_connect_port (instance, index, &controls[index]);
            }
        }
    }

    void writeControlIn()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &uridMap);
        lv2_atom_forge_set_buffer (&forge, static_cast<std::uint8_t*> (controlIn.data()), atomBufferBytes);

        LV2_Atom_Forge_Frame sequenceFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        for (const auto& message : queued)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame objectFrame;
            lv2_atom_forge_object (&forge, &objectFrame, 0, map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, message.property);
            lv2_atom_forge_key (&forge, map (LV2_PATCH__value));

            if (message.valueType == map (LV2_ATOM__Bool))
                lv2_atom_forge_bool (&forge, message.value != 0.0);
            else if (message.valueType == map (LV2_ATOM__Int))
                lv2_atom_forge_int (&forge, static_cast<std::int32_t> (message.value));
            else if (message.valueType == map (LV2_ATOM__Long))
                lv2_atom_forge_long (&forge, static_cast<std::int64_t> (message.value));
            else if (message.valueType == map (LV2_ATOM__Double))
                lv2_atom_forge_double (&forge, message.value);
            else
                lv2_atom_forge_float (&forge, static_cast<float> (message.value));

            lv2_atom_forge_pop (&forge, &objectFrame);
        }

        lv2_atom_forge_pop (&forge, &sequenceFrame);
        queued.clear();
    }

    void prepareControlOut()
    {
        // The host offers the whole buffer as an empty chunk; the plug-in writes a sequence into it.
        auto* atom = &controlOut.sequence()->atom;
        atom->type = map (LV2_ATOM__Chunk);
        atom->size = static_cast<std::uint32_t> (atomBufferBytes - sizeof (LV2_Atom));
    }

    double numericValue (const LV2_Atom* atom)
    {
        const auto* body = static_cast<const void*> (atom + 1);
        if (atom->type == map (LV2_ATOM__Float))
            return *static_cast<const float*> (body);
        if (atom->type == map (LV2_ATOM__Double))
            return *static_cast<const double*> (body);
        if (atom->type == map (LV2_ATOM__Int) || atom->type == map (LV2_ATOM__Bool))
            return *static_cast<const std::int32_t*> (body);
        if (atom->type == map (LV2_ATOM__Long))
            return static_cast<double> (*static_cast<const std::int64_t*> (body));
        return 0.0;
    }

    std::vector<PatchSet> readControlOut()
    {
        std::vector<PatchSet> messages;
        const auto* sequence = controlOut.sequence();
        if (sequence->atom.type != map (LV2_ATOM__Sequence))
            return messages;

        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != map (LV2_ATOM__Object))
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map (LV2_PATCH__Set))
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);

            PatchSet message;
            if (property != nullptr && property->type == map (LV2_ATOM__URID))
                if (const auto* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body))
                    message.property = uri;
            if (value != nullptr)
            {
                if (const auto* type = urids.unmap (value->type))
                    message.valueType = type;
                message.value = numericValue (value);
            }
            messages.push_back (message);
        }
        return messages;
    }
};

Lv2TestHost::Lv2TestHost (const std::string& bundlePath, const std::string& pluginUri, double sampleRate)
    : world (std::make_unique<World>())
{
    auto* lilv = world->lilv;
    auto* bundle = lilv_new_file_uri (lilv, nullptr, (bundlePath + "/").c_str());
    lilv_world_load_bundle (lilv, bundle);
    lilv_node_free (bundle);

    auto* uri = world->uriNode (pluginUri.c_str());
    world->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilv), uri);
    lilv_node_free (uri);
    if (world->plugin == nullptr)
    {
        failure = "no plug-in " + pluginUri + " in " + bundlePath;
        return;
    }

    // Reading the plug-in's own values loads the files its manifest refers to.
    auto* writableNode = world->uriNode (LV2_PATCH__writable);
    auto* readableNode = world->uriNode (LV2_PATCH__readable);
    auto* writableNodes = lilv_plugin_get_value (world->plugin, writableNode);
    auto* readableNodes = lilv_plugin_get_value (world->plugin, readableNode);

    LILV_FOREACH (nodes, i, writableNodes)
    {
        const auto* node = lilv_nodes_get (writableNodes, i);
        Property property;
        property.uri = lilv_node_as_uri (node);
        const auto prefix = pluginUri + ":";
        property.id = property.uri.rfind (prefix, 0) == 0 ? property.uri.substr (prefix.size()) : property.uri;
        property.readable = lilv_nodes_contains (readableNodes, node);

        auto* range = world->get (node, "http://www.w3.org/2000/01/rdf-schema#range");
        property.range = nodeText (range);
        lilv_node_free (range);

        const auto readNumber = [&] (const char* predicate, double& value, bool& present) {
            auto* number = world->get (node, predicate);
            present = number != nullptr && (lilv_node_is_float (number) || lilv_node_is_int (number));
            if (present)
                value = lilv_node_as_float (number);
            lilv_node_free (number);
        };
        readNumber (LV2_CORE__default, property.defaultValue, property.hasDefault);
        readNumber (LV2_CORE__minimum, property.minimum, property.hasMinimum);
        readNumber (LV2_CORE__maximum, property.maximum, property.hasMaximum);
        writable.push_back (property);
    }

    lilv_nodes_free (writableNodes);
    lilv_nodes_free (readableNodes);
    lilv_node_free (writableNode);
    lilv_node_free (readableNode);

    world->instance = lilv_plugin_instantiate (world->plugin, sampleRate, world->features.data());
    if (world->instance == nullptr)
    {
        failure = "the plug-in did not instantiate";
        return;
    }

    world->connectPorts();
    if (! world->hasControlIn || ! world->hasControlOut)
    {
        failure = "the plug-in has no atom control input and output";
        return;
    }
    lilv_instance_activate (world->instance);
}

Lv2TestHost::~Lv2TestHost() = default;

void Lv2TestHost::sendPatchSet (const std::string& propertyUri, const std::string& valueType, double value)
{
    world->queued.push_back ({ world->map (propertyUri.c_str()), world->map (valueType.c_str()), value });
}

std::vector<Lv2TestHost::PatchSet> Lv2TestHost::run (std::uint32_t frames)
{
    if (world->instance == nullptr || ! failure.empty())
        return {};

    world->writeControlIn();
    world->prepareControlOut();
    lilv_instance_run (world->instance, std::min (frames, maxBlockLength));
    return world->readControlOut();
}

namespace
{
struct StateWriter
{
    LV2_URID_Unmap* unmap;
    std::vector<std::pair<std::string, std::string>> values;

    static LV2_State_Status store (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                   std::uint32_t, std::uint32_t)
    {
        auto& writer = *static_cast<StateWriter*> (handle);
        const auto* text = static_cast<const char*> (value);
        // String values come with their terminating zero.
        const auto length = size > 0 && text[size - 1] == '\0' ? size - 1 : size;
        writer.values.emplace_back (writer.unmap->unmap (writer.unmap->handle, key), std::string (text, length));
        return LV2_STATE_SUCCESS;
    }
};

struct StateReader
{
    LV2_URID_Map* map;
    const std::vector<std::pair<std::string, std::string>>* values;
    LV2_URID stringType;

    static const void* retrieve (LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                 std::uint32_t* flags)
    {
        const auto& reader = *static_cast<StateReader*> (handle);
        for (const auto& [uri, text] : *reader.values)
        {
            if (reader.map->map (reader.map->handle, uri.c_str()) != key)
                continue;
            *size = text.size() + 1;
            *type = reader.stringType;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return text.c_str();
        }
        return nullptr;
    }
};

const LV2_State_Interface* stateInterface (LilvInstance* instance)
{
    return instance != nullptr
             ? static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface))
             : nullptr;
}
} // namespace

std::vector<std::pair<std::string, std::string>> Lv2TestHost::saveState()
{
    const auto* state = stateInterface (world->instance);
    if (state == nullptr)
        return {};

    StateWriter writer { &world->uridUnmap, {} };
    state->save (lilv_instance_get_handle (world->instance), &StateWriter::store, &writer,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, world->features.data());
    return writer.values;
}

bool Lv2TestHost::restoreState (const std::vector<std::pair<std::string, std::string>>& values)
{
    const auto* state = stateInterface (world->instance);
    if (state == nullptr)
        return false;

    StateReader reader { &world->uridMap, &values, world->map (LV2_ATOM__String) };
    return state->restore (lilv_instance_get_handle (world->instance), &StateReader::retrieve, &reader,
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, world->features.data())
        == LV2_STATE_SUCCESS;
}
#endif
