// Writes the LV2 session state of a built Brindle.lv2 as a host saves it (lilv_state_save), for
// the fixture format-1/lv2-state/. Belongs to no target; README.md says how it was run.
//
//   g++ -std=c++17 WriteLv2State.cpp $(pkg-config --cflags --libs lilv-0) -o write-lv2-state
//   ./write-lv2-state BUNDLE_DIR STATE_BLOB OUT_DIR
//
// STATE_BLOB (a state the plug-in's getStateInformation wrote) is handed to the plug-in through
// its state interface; then a few parameters are moved as a host moves them (patch:Set on the
// control input), one block runs, and the state is saved with the port values.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
// Interned URIs: a URI's URID is its index here plus one. So 0 is never handed out, and a URI
// keeps its number for the whole run.
std::vector<std::string> uris;

// Serves both the host's URID map feature and direct calls with a null handle, so the forge,
// options and state code get the same URIDs as the plug-in. A linear search finds a known URI, and
// an unknown one is appended and gets the new size: the first URI mapped becomes 1, the second 2.
LV2_URID map (LV2_URID_Map_Handle, const char* uri)
{
    for (std::size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID> (i + 1);
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

// The inverse of map: valid URIDs run from 1 to the number of interned URIs, and 0 or anything
// larger yields null.
const char* unmap (LV2_URID_Unmap_Handle, LV2_URID urid)
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

std::string base64 (const std::string& bytes)
{
    // The framework's MemoryBlock::toBase64Encoding: "<size>." then its own 64-character alphabet.
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // Bits are read from the least significant end of each byte, six per character, so one
    // character can span two bytes and the last is padded with zero bits. Three bytes (24 bits)
    // give four characters; one byte (8 bits) gives two.
    const auto numBits = bytes.size() * 8;
    std::string text = std::to_string (bytes.size()) + ".";
    for (std::size_t bit = 0; bit < numBits; bit += 6)
    {
        int value = 0;
        for (int i = 0; i < 6; ++i)
        {
            const auto b = bit + static_cast<std::size_t> (i);
            if (b < numBits && (static_cast<unsigned char> (bytes[b / 8]) >> (b % 8)) & 1)
                value |= 1 << i;
        }
        text += alphabet[value];
    }
    return text;
}

// The host side of the restore call: it answers one key with one null-terminated string, the
// encoded blob.
struct Retrieve
{
    LV2_URID key, stringType;
    std::string text;

    // Called by the plug-in during restore for each key it asks for, and any key other than the
    // state key gets null. The size counts the terminating null. The returned pointer stays valid
    // while this object lives, which covers the restore call in main.
    static const void* get (LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                            std::uint32_t* flags)
    {
        auto& self = *static_cast<Retrieve*> (handle);
        if (key != self.key)
            return nullptr;
        *size = self.text.size() + 1;
        *type = self.stringType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self.text.c_str();
    }
};

// Values of every port that is neither audio nor atom, keyed by port index. The plug-in reads them
// through the connected pointers, and portValue hands the same addresses to the state saver.
// std::map keeps element addresses fixed across insertions, so those pointers stay valid.
std::map<std::uint32_t, float> controls;

// Port-value callback for lilv_state_new_from_instance. It scans all controls for the one whose
// port symbol equals the requested one and returns that float as atom Float; a symbol that matches
// no control gets null.
const void* portValue (const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type)
{
    auto* plugin = static_cast<const LilvPlugin*> (user);
    for (auto& [index, value] : controls)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        if (std::strcmp (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), symbol) == 0)
        {
            *size = sizeof (float);
            *type = map (nullptr, "http://lv2plug.in/ns/ext/atom#Float");
            return &value;
        }
    }
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly three arguments are needed. A wrong count exits with 2, which sets usage errors
    // apart from the failures below, which exit with 1.
    if (argc != 4)
    {
        std::cerr << "usage: write-lv2-state BUNDLE_DIR STATE_BLOB OUT_DIR\n";
        return 2;
    }
    // The plug-in URI also prefixes the state key and each parameter's property URI below.
    const std::string uri = "https://www.example.com/plugins/brindle";

    std::ifstream blobFile (argv[2], std::ios::binary);
    const std::string blob ((std::istreambuf_iterator<char> (blobFile)), std::istreambuf_iterator<char>());

    LV2_URID_Map uridMap { nullptr, map };
    LV2_URID_Unmap uridUnmap { nullptr, unmap };
    std::int32_t blockLength = 1024;
    // Tells the plug-in its largest block is 1024 frames, the length of every audio buffer below.
    // The all-zero entry ends the options array.
    LV2_Options_Option options[] { { LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_BUF_SIZE__maxBlockLength),
                                     sizeof (blockLength), map (nullptr, LV2_ATOM__Int), &blockLength },
                                   { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature unmapFeature { LV2_URID__unmap, &uridUnmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    // Together with the options, this promises a block never exceeds the maximum; the run below
    // uses 256 frames.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The same null-terminated feature list goes to instantiate, restore and the state capture.
    const LV2_Feature* features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    auto* world = lilv_world_new();
    // The bundle is a directory, so its file URI ends with a slash.
    auto* bundle = lilv_new_file_uri (world, nullptr, (std::string (argv[1]) + "/").c_str());
    lilv_world_load_bundle (world, bundle);
    auto* uriNode = lilv_new_uri (world, uri.c_str());
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    if (plugin == nullptr)
    {
        std::cerr << "no plug-in\n";
        return 1;
    }

    auto* instance = lilv_plugin_instantiate (plugin, 48000.0, features);
    if (instance == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }

    // One 1024-frame buffer per port index, so audio[i] lines up with port i, though only audio
    // ports use theirs.
    std::vector<std::vector<float>> audio (lilv_plugin_get_num_ports (plugin), std::vector<float> (1024));
    // The buffers are made of 64-bit words so the atoms inside are 8-byte aligned; each holds 8192
    // × 8 = 65536 bytes.
    std::vector<std::uint64_t> atomIn (8192), atomOut (8192);
    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        if (lilv_port_is_a (plugin, port, audioClass))
            lilv_instance_connect_port (instance, i, audio[i].data());
        else if (lilv_port_is_a (plugin, port, atomClass))
            lilv_instance_connect_port (instance, i, lilv_port_is_a (plugin, port, inputClass) ? atomIn.data() : atomOut.data());
        else
        {
            // A control starts at the default its range declares, or at 0 when it declares none.
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
        }
    }
    for (auto& [index, value] : controls)
        lilv_instance_connect_port (instance, index, &value);
    lilv_instance_activate (instance);

    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    // The key is the plug-in URI plus ":StateString", typed atom String, and the value is the blob
    // in the framework's base64 form.
    Retrieve retrieve { map (nullptr, (uri + ":StateString").c_str()), map (nullptr, LV2_ATOM__String), base64 (blob) };
    // Restores with flags 0; the plug-in pulls its key through Retrieve::get.
    if (state->restore (lilv_instance_get_handle (instance), &Retrieve::get, &retrieve, 0, features) != LV2_STATE_SUCCESS)
    {
        std::cerr << "restore failed\n";
        return 1;
    }

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &uridMap);
    // The forge takes its capacity in bytes, hence the word count times 8.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (atomIn.data()), atomIn.size() * 8);
    LV2_Atom_Forge_Frame sequence;
    // Event times are audio frames (unit 0).
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    // The parameter symbols and the values a host would set; each becomes one patch:Set event at
    // frame 0.
    const std::pair<const char*, float> moves[] { { "sample", 5 }, { "envShape", 2 }, { "ratioIdx", 3 },
                                                  { "cmdType", 4 }, { "cmdSteps", 77 }, { "noteVol", 9 },
                                                  { "manualEnvVal", 1234 } };
    for (const auto& [id, value] : moves)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        // The patch:Set object's property is the parameter URI (the plug-in URI, a colon, the
        // symbol), and its value is the float.
        lv2_atom_forge_object (&forge, &object, 0, map (nullptr, LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, map (nullptr, LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, map (nullptr, (uri + ":" + id).c_str()));
        lv2_atom_forge_key (&forge, map (nullptr, LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }
    // Closing the sequence frame fixes its size, so the plug-in sees all seven events.
    lv2_atom_forge_pop (&forge, &sequence);
    auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
    out->type = map (nullptr, LV2_ATOM__Chunk);
    // The output port gets an empty Chunk whose size is the room available: 65536 bytes minus the
    // 8-byte atom header gives 65528.
    out->size = static_cast<std::uint32_t> (atomOut.size() * 8 - sizeof (LV2_Atom));
    // One 256-frame block lets the plug-in apply the queued parameter changes before the state is
    // taken.
    lilv_instance_run (instance, 256);

    // Captures the plug-in's own state plus the control values from portValue, which gets the
    // plug-in as its user data. argv[3] is the save directory.
    auto* saved = lilv_state_new_from_instance (plugin, instance, &uridMap, nullptr, nullptr, nullptr, argv[3],
                                                portValue, const_cast<LilvPlugin*> (plugin),
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    // Writes the state as state.ttl in the output directory. A result of 0 gives exit status 0,
    // anything else 1.
    const auto result = lilv_state_save (world, &uridMap, &uridUnmap, saved, nullptr, argv[3], "state.ttl");
    lilv_state_free (saved);
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    lilv_world_free (world);
    return result == 0 ? 0 : 1;
}
