/*
 * Loads one plug-in from an LV2 bundle through lilv and drives it block by block for tests. The
 * constructor describes every declared port, instantiates the plug-in with URID map/unmap, options
 * and bounded-block features, then connects the ports to host-owned buffers and activates it. MIDI
 * and tempo events queued by sendMidi and sendTempo are forged into the input atom sequence at the
 * next run. Each run also offers an empty output chunk, returns the first audio output and records
 * whether the plug-in reported a state:StateChanged object. State is saved and restored as
 * URI/string pairs through the plug-in's state interface, or restored from a state file whose port
 * values go through setControl.
 */
#include "Lv2TestHost.h"

// Built with the LV2 bundle only: lilv and the LV2 headers come with it (scripts/debian-packages.txt).
#ifdef BRINDLE_LV2_BUNDLE_PATH

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace
{
// Size of each atom buffer: writeAtomIn gives the forge all of it, and prepareAtomOut offers it
// less one atom header.
constexpr std::size_t atomBufferBytes = 64 * 1024;

// The host's URID table: a URI's URID is its index plus one.
struct UridTable
{
    std::vector<std::string> uris;

    // Linear search, so mapping the same URI twice gives the same URID; a new URI is appended, so
    // the first URI ever mapped gets 1, the next 2, and 0 is never returned.
    LV2_URID map (const char* uri)
    {
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    // URID 0 and anything past the table give nullptr; with three URIs, 3 gives uris[2] and 4
    // gives nullptr.
    const char* unmap (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    // The C callbacks recover the table from the handle that World puts into the map and unmap
    // features.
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
    // Holding the bytes as 64-bit words gives the required alignment: 65536 / 8 = 8192 zeroed
    // words.
    std::vector<std::uint64_t> words = std::vector<std::uint64_t> (atomBufferBytes / sizeof (std::uint64_t));

    void* data() { return words.data(); }
    LV2_Atom_Sequence* sequence() { return static_cast<LV2_Atom_Sequence*> (data()); }
};

// One event waiting for the next run; a tempo above 0 selects a position object, otherwise the
// bytes are written as a MIDI event.
struct QueuedEvent
{
    std::vector<std::uint8_t> bytes;   // a MIDI message, or
    // Offset within the next block; writeAtomIn sorts on it.
    std::uint32_t frame;
    float tempo = 0.0f;                // above 0: a time:Position with this time:beatsPerMinute
};

// Reads each node as a URI, so it suits only nodes that hold URIs.
std::vector<std::string> uriList (const LilvNodes* nodes)
{
    std::vector<std::string> result;
    LILV_FOREACH (nodes, i, nodes)
        result.emplace_back (lilv_node_as_uri (lilv_nodes_get (nodes, i)));
    return result;
}
} // namespace

bool Lv2TestHost::Port::hasProperty (const std::string& uri) const
{
    return std::find (properties.begin(), properties.end(), uri) != properties.end();
}

// Owns the lilv world, the instance and every buffer the plug-in is connected to. The features
// point at World's own members, so it has to stay at one address, which holding it through a
// unique_ptr gives.
struct Lv2TestHost::World
{
    UridTable urids;
    LV2_URID_Map uridMap { &urids, &UridTable::mapCallback };
    LV2_URID_Unmap uridUnmap { &urids, &UridTable::unmapCallback };
    // The constructor overwrites this with maximumBlock before instantiation; options[0] points
    // here, so the plug-in reads that value.
    std::int32_t blockLength = 1024;
    // options[1] stays zeroed, which ends the options list.
    std::array<LV2_Options_Option, 2> options {};
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature unmapFeature { LV2_URID__unmap, &uridUnmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    // Carries no data; it tells the plug-in that no block will exceed the maximum block length.
    LV2_Feature boundedBlockFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Null-terminated list passed to instantiate, save, restore and state-file restore.
    std::array<const LV2_Feature*, 5> features { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr };

    LilvWorld* lilv = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    AtomBuffer atomIn, atomOut;
    std::vector<QueuedEvent> queued;

    World()
    {
        // An instance-scoped maxBlockLength of type atom:Int, four bytes, read from blockLength;
        // these are the first two URIs mapped, so they get URIDs 1 and 2.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (blockLength),
                       urids.map (LV2_ATOM__Int), &blockLength };
    }

    ~World()
    {
        // Deactivates before freeing, and only when instantiation succeeded; the plug-in
        // description belongs to the lilv world, freed last.
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (lilv);
    }

    LV2_URID map (const char* uri) { return urids.map (uri); }

    LilvNode* uriNode (const char* uri) const { return lilv_new_uri (lilv, uri); }

    // Builds a temporary class node for the query and frees it again.
    bool isA (const LilvPort* port, const char* classUri) const
    {
        auto* node = uriNode (classUri);
        const auto result = lilv_port_is_a (plugin, port, node);
        lilv_node_free (node);
        return result;
    }

    // Returns the URIs of all values of the predicate on the port, or an empty list when there are
    // none.
    std::vector<std::string> values (const LilvPort* port, const char* predicate) const
    {
        auto* node = uriNode (predicate);
        auto* nodes = lilv_port_get_value (plugin, port, node);
        auto result = nodes != nullptr ? uriList (nodes) : std::vector<std::string>();
        lilv_nodes_free (nodes);
        lilv_node_free (node);
        return result;
    }

    // Each of default, minimum and maximum may be missing; then its has-flag is false and the
    // value keeps the Port's own initial value. Scale points are sorted so their order does not
    // depend on lilv.
    Port describe (std::uint32_t index) const
    {
        const auto* lilvPort = lilv_plugin_get_port_by_index (plugin, index);
        Port port;
        port.index = index;
        port.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, lilvPort));
        if (auto* name = lilv_port_get_name (plugin, lilvPort))
        {
            port.name = lilv_node_as_string (name);
            lilv_node_free (name);
        }
        port.input = isA (lilvPort, LV2_CORE__InputPort);
        port.control = isA (lilvPort, LV2_CORE__ControlPort);
        port.audio = isA (lilvPort, LV2_CORE__AudioPort);
        port.atom = isA (lilvPort, LV2_ATOM__AtomPort);

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, lilvPort, &defaultValue, &minimum, &maximum);
        const auto take = [] (LilvNode* node, float& value, bool& present) {
            present = node != nullptr;
            if (present)
                value = lilv_node_as_float (node);
            lilv_node_free (node);
        };
        take (defaultValue, port.defaultValue, port.hasDefault);
        take (minimum, port.minimum, port.hasMinimum);
        take (maximum, port.maximum, port.hasMaximum);

        auto* properties = lilv_port_get_properties (plugin, lilvPort);
        port.properties = uriList (properties);
        lilv_nodes_free (properties);
        port.supports = values (lilvPort, LV2_ATOM__supports);

        if (auto* points = lilv_port_get_scale_points (plugin, lilvPort))
        {
            LILV_FOREACH (scale_points, i, points)
            {
                const auto* point = lilv_scale_points_get (points, i);
                port.scalePoints.emplace_back (lilv_node_as_float (lilv_scale_point_get_value (point)),
                                               lilv_node_as_string (lilv_scale_point_get_label (point)));
            }
            lilv_scale_points_free (points);
            std::sort (port.scalePoints.begin(), port.scalePoints.end());
        }
        return port;
    }

    // Both arrays are indexed by port index and sized to the port count, which holds because
    // describe ran for indices 0..n-1. They must not be resized after this, since the plug-in
    // keeps the pointers.
    void connectPorts (const std::vector<Port>& ports)
    {
        controls.assign (ports.size(), 0.0f);
        audio.resize (ports.size());

        for (const auto& port : ports)
        {
            if (port.audio)
            {
                // Every audio port, input or output, gets bufferFrames zeroed samples; the host
                // never writes input audio, so inputs stay silent.
                audio[port.index].assign (bufferFrames, 0.0f);
                lilv_instance_connect_port (instance, port.index, audio[port.index].data());
            }
            else if (port.atom)
            {
                // All input atom ports share atomIn and all output atom ports share atomOut.
                lilv_instance_connect_port (instance, port.index, (port.input ? atomIn : atomOut).data());
            }
            else
            {
                // Control ports and any other kind start at the declared default.
                controls[port.index] = port.defaultValue;
                lilv_instance_connect_port (instance, port.index, &controls[port.index]);
            }
        }
    }

    // Rebuilds the input sequence from the queue on each run, with times in frames.
    void writeAtomIn()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &uridMap);
        lv2_atom_forge_set_buffer (&forge, static_cast<std::uint8_t*> (atomIn.data()), atomBufferBytes);

        LV2_Atom_Forge_Frame sequenceFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        // Stable, so events on the same frame keep their send order: a tempo at 0 and two MIDI
        // messages at 64 come out as tempo, then both MIDI in the order sent.
        std::stable_sort (queued.begin(), queued.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; });
        for (const auto& message : queued)
        {
            lv2_atom_forge_frame_time (&forge, message.frame);
            if (message.tempo > 0.0f)
            {
                // As a host tells its transport: a position object, the tempo a float.
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&forge, &object, 0, map (LV2_TIME__Position));
                lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
                lv2_atom_forge_float (&forge, 1.0f);
                lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float (&forge, message.tempo);
                lv2_atom_forge_pop (&forge, &object);
                continue;
            }
            // An atom header with the byte count and MIDI type, then the raw message bytes.
            lv2_atom_forge_atom (&forge, static_cast<std::uint32_t> (message.bytes.size()), map (LV2_MIDI__MidiEvent));
            lv2_atom_forge_write (&forge, message.bytes.data(), static_cast<std::uint32_t> (message.bytes.size()));
        }
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        // Each queued event reaches only one block.
        queued.clear();
    }

    // Needed before every run because the plug-in overwrites this header with its own sequence.
    void prepareAtomOut()
    {
        // The host offers the whole buffer as an empty chunk; the plug-in writes a sequence into it.
        auto* atom = &atomOut.sequence()->atom;
        atom->type = map (LV2_ATOM__Chunk);
        // 65536 - 8 = 65528 bytes of space for the plug-in.
        atom->size = static_cast<std::uint32_t> (atomBufferBytes - sizeof (LV2_Atom));
    }

    bool atomOutSaysStateChanged()
    {
        const auto* sequence = atomOut.sequence();
        // A header still of type Chunk means the plug-in wrote no sequence.
        if (sequence->atom.type != map (LV2_ATOM__Sequence))
            return false;

        // Only object events are checked, and only their otype.
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype == map (LV2_STATE__StateChanged))
                return true;
        }
        return false;
    }
};

Lv2TestHost::Lv2TestHost (const std::string& bundlePath, const std::string& pluginUri, double sampleRate,
                          std::uint32_t maximumBlock)
    : world (std::make_unique<World>())
{
    // Stored before instantiation so the maxBlockLength option carries it.
    world->blockLength = static_cast<std::int32_t> (maximumBlock);
    auto* lilv = world->lilv;
    // The trailing slash makes the file URI name the bundle directory.
    auto* bundle = lilv_new_file_uri (lilv, nullptr, (bundlePath + "/").c_str());
    lilv_world_load_bundle (lilv, bundle);
    lilv_node_free (bundle);

    auto* uri = world->uriNode (pluginUri.c_str());
    world->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilv), uri);
    lilv_node_free (uri);
    // On either failure the host keeps no instance, so run, saveState and restoreSessionFile find
    // nothing to drive.
    if (world->plugin == nullptr)
    {
        failure = "no plug-in " + pluginUri + " in " + bundlePath;
        return;
    }

    // Ports are described before instantiation so connectPorts has the full list.
    for (std::uint32_t index = 0; index < lilv_plugin_get_num_ports (world->plugin); ++index)
        declared.push_back (world->describe (index));

    world->instance = lilv_plugin_instantiate (world->plugin, sampleRate, world->features.data());
    if (world->instance == nullptr)
    {
        failure = "the plug-in did not instantiate";
        return;
    }

    world->connectPorts (declared);
    lilv_instance_activate (world->instance);
}

Lv2TestHost::~Lv2TestHost() = default;

// Linear search returning the first port with that symbol, as a pointer into declared.
const Lv2TestHost::Port* Lv2TestHost::port (const std::string& symbol) const
{
    for (const auto& candidate : declared)
        if (candidate.symbol == symbol)
            return &candidate;
    return nullptr;
}

// Unknown and non-control symbols are ignored; the plug-in reads the new value at the next run.
void Lv2TestHost::setControl (const std::string& symbol, float value)
{
    if (const auto* found = port (symbol); found != nullptr && found->control)
        world->controls[found->index] = value;
}

// For an output control port this is what the plug-in last wrote; unknown symbols read 0.
float Lv2TestHost::control (const std::string& symbol) const
{
    const auto* found = port (symbol);
    return found != nullptr && found->control ? world->controls[found->index] : 0.0f;
}

// Held until the next run; frame is relative to the start of that block.
void Lv2TestHost::sendMidi (std::vector<std::uint8_t> bytes, std::uint32_t frame)
{
    world->queued.push_back ({ std::move (bytes), frame });
}

// The bpm must be above 0 to be forged as a position rather than as MIDI.
void Lv2TestHost::sendTempo (float bpm, std::uint32_t frame)
{
    world->queued.push_back ({ {}, frame, bpm });
}

std::vector<float> Lv2TestHost::run (std::uint32_t frames)
{
    if (world->instance == nullptr || ! failure.empty())
        return {};

    // A request larger than the buffers is cut to bufferFrames.
    frames = std::min (frames, bufferFrames);
    world->writeAtomIn();
    world->prepareAtomOut();
    // Output audio is filled with NaN first, so any sample the plug-in fails to write stands out.
    for (const auto& candidate : declared)
        if (candidate.audio && ! candidate.input)
            std::fill (world->audio[candidate.index].begin(), world->audio[candidate.index].end(),
                       std::numeric_limits<float>::quiet_NaN());
    lilv_instance_run (world->instance, frames);
    stateChangedSeen = world->atomOutSaysStateChanged();

    // Only the first declared audio output is returned, trimmed to frames; with no audio output
    // the result is empty.
    for (const auto& candidate : declared)
        if (candidate.audio && ! candidate.input)
            return { world->audio[candidate.index].begin(), world->audio[candidate.index].begin() + frames };
    return {};
}

namespace
{
// Records each stored key as its URI and its value as text; type and flags are ignored.
struct StateWriter
{
    LV2_URID_Unmap* unmap;
    Lv2TestHost::State values;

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
    const Lv2TestHost::State* values;
    LV2_URID stringType;

    // Maps each saved URI and compares it with the requested key, which may add URIs to the table;
    // the value is returned as an atom:String whose size counts the zero, so "abc" gives 4. The
    // pointer refers into the caller's State, which must outlive the restore call.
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

// Null when there is no instance or the plug-in offers no state interface.
const LV2_State_Interface* stateInterface (LilvInstance* instance)
{
    return instance != nullptr
             ? static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface))
             : nullptr;
}

// Receives each port value from a state file; only four-byte values are taken as floats and sent
// to setControl, and their symbols are recorded.
struct PortSetter
{
    Lv2TestHost* host;
    std::vector<std::string> symbolsSet;

    static void set (const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t)
    {
        auto& self = *static_cast<PortSetter*> (user);
        if (size != sizeof (float))
            return;
        float number;
        std::memcpy (&number, value, sizeof (number));
        self.host->setControl (symbol, number);
        self.symbolsSet.emplace_back (symbol);
    }
};
} // namespace

// Empty when the plug-in has no state interface.
Lv2TestHost::State Lv2TestHost::saveState()
{
    const auto* state = stateInterface (world->instance);
    if (state == nullptr)
        return {};

    StateWriter writer { &world->uridUnmap, {} };
    state->save (lilv_instance_get_handle (world->instance), &StateWriter::store, &writer,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, world->features.data());
    return writer.values;
}

// False when there is no state interface or the plug-in reports anything but success.
bool Lv2TestHost::restoreState (const State& values)
{
    const auto* state = stateInterface (world->instance);
    if (state == nullptr)
        return false;

    StateReader reader { &world->uridMap, &values, world->map (LV2_ATOM__String) };
    return state->restore (lilv_instance_get_handle (world->instance), &StateReader::retrieve, &reader,
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, world->features.data())
        == LV2_STATE_SUCCESS;
}

// True once the file is parsed and its values are handed to the plug-in, however many ports it
// sets.
bool Lv2TestHost::restoreSessionFile (const std::string& stateTtlPath)
{
    if (world->instance == nullptr)
        return false;

    auto* state = lilv_state_new_from_file (world->lilv, &world->uridMap, nullptr, stateTtlPath.c_str());
    if (state == nullptr)
        return false;

    PortSetter setter { this, {} };
    lilv_state_restore (state, world->instance, &PortSetter::set, &setter, 0, world->features.data());
    lilv_state_free (state);
    return true;
}
#endif
