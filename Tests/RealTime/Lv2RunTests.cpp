// The built LV2 library's run function on the audio thread: port changes, MIDI and the sound,
// with no allocation and no lock. The library is loaded as a host loads it (dlopen, its
// descriptor); its allocations and locks go through the same counting hooks as the processor's.

#include "Support/AudioThreadGuard.h"
#include "Engine/ParameterTable.h"

#include <gtest/gtest.h>

#ifdef BRINDLE_LV2_BINARY_PATH
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> uris;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    for (std::size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID> (i + 1);
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

// An atom sequence of 3-byte MIDI events and the host's time positions, written by hand into
// 64-bit aligned words.
class MidiSequence
{
public:
    explicit MidiSequence (LV2_URID sequenceType, LV2_URID midiType) : sequence (sequenceType), midi (midiType) {}

    // The types of a time position with its tempo: the object, time:Position, time:beatsPerMinute
    // and the float it is given in.
    struct TimeTypes
    {
        LV2_URID object, position, beatsPerMinute, floatType;
    };

    // MIDI events through the block, and the tempo told at its start and again at its last frame.
    void fill (std::mt19937& random, std::uint32_t frames, const TimeTypes& time, float bpmAtStart, float bpmAtEnd)
    {
        fill (random, frames);
        const auto midiBytes = header()->atom.size - sizeof (LV2_Atom_Sequence_Body);
        std::vector<std::uint8_t> midiEvents (midiBytes);
        std::memcpy (midiEvents.data(), header() + 1, midiBytes);

        clear();
        addTempo (0, time, bpmAtStart);
        std::memcpy (reinterpret_cast<std::uint8_t*> (words.data()) + sizeof (LV2_Atom) + header()->atom.size, midiEvents.data(),
                     midiBytes);
        header()->atom.size += static_cast<std::uint32_t> (midiBytes);
        addTempo (static_cast<std::int64_t> (frames) - 1, time, bpmAtEnd);
    }

    void fill (std::mt19937& random, std::uint32_t frames)
    {
        clear();
        std::uniform_int_distribution<int> position (0, static_cast<int> (frames) - 1), note (30, 90), kind (0, 3);
        std::array<int, 4> positions {};
        for (auto& p : positions)
            p = position (random);
        std::sort (positions.begin(), positions.end());
        for (const auto p : positions)
        {
            const auto on = kind (random) != 0;
            add (static_cast<std::int64_t> (p), { static_cast<std::uint8_t> (on ? 0x90 : 0x80),
                                                  static_cast<std::uint8_t> (note (random)), 100 });
        }
    }

    void clear()
    {
        auto* head = header();
        head->atom.type = sequence;
        head->atom.size = sizeof (LV2_Atom_Sequence_Body);
        head->body.unit = 0;
        head->body.pad = 0;
    }

    void add (std::int64_t frame, std::array<std::uint8_t, 3> bytes)
    {
        LV2_Atom_Event event {};
        event.time.frames = frame;
        event.body.type = midi;
        event.body.size = static_cast<std::uint32_t> (bytes.size());

        // The event goes after the sequence's header and the events so far; 3 bytes pad to 8.
        auto* base = reinterpret_cast<std::uint8_t*> (words.data());
        const auto offset = sizeof (LV2_Atom) + header()->atom.size;
        std::memcpy (base + offset, &event, sizeof (event));
        std::memcpy (base + offset + sizeof (event), bytes.data(), bytes.size());
        header()->atom.size += static_cast<std::uint32_t> (sizeof (event) + 8);
    }

    void addTempo (std::int64_t frame, const TimeTypes& time, float bpm)
    {
        struct
        {
            LV2_Atom_Event event;
            LV2_Atom_Object_Body object;
            LV2_Atom_Property_Body property;
            float value;
            std::uint32_t pad;
        } tempo {};
        static_assert (sizeof (tempo) % 8 == 0);
        tempo.event.time.frames = frame;
        tempo.event.body.type = time.object;
        tempo.event.body.size = static_cast<std::uint32_t> (sizeof (tempo) - sizeof (LV2_Atom_Event) - sizeof (std::uint32_t));
        tempo.object.otype = time.position;
        tempo.property.key = time.beatsPerMinute;
        tempo.property.value.type = time.floatType;
        tempo.property.value.size = sizeof (float);
        tempo.value = bpm;

        auto* base = reinterpret_cast<std::uint8_t*> (words.data());
        std::memcpy (base + sizeof (LV2_Atom) + header()->atom.size, &tempo, sizeof (tempo));
        header()->atom.size += static_cast<std::uint32_t> (sizeof (tempo));
    }

    void* data() { return words.data(); }

private:
    LV2_Atom_Sequence* header() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }

    std::vector<std::uint64_t> words = std::vector<std::uint64_t> (1024);
    LV2_URID sequence, midi;
};
} // namespace

TEST (RealTimeSafety, Lv2RunNeitherAllocatesNorLocksWhilePortsAndNotesChange)
{
    auto* library = dlopen (BRINDLE_LV2_BINARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto descriptorOf = reinterpret_cast<const LV2_Descriptor* (*) (std::uint32_t)> (dlsym (library, "lv2_descriptor"));
    ASSERT_NE (descriptorOf, nullptr);
    const auto* descriptor = descriptorOf (0);
    ASSERT_NE (descriptor, nullptr);

    constexpr std::uint32_t maxBlock = 512;
    LV2_URID_Map map { nullptr, mapUri };
    std::int32_t blockLength = maxBlock;
    LV2_Options_Option options[] { { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength),
                                     sizeof (blockLength), mapUri (nullptr, LV2_ATOM__Int), &blockLength },
                                   { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    // The hooks see the library's own allocations and locks (creating the instance makes many), so
    // that the zeros below mean something.
    LV2_Handle handle = nullptr;
    {
        audio_thread_guard::Scope probe;
        handle = descriptor->instantiate (descriptor, 48000.0, BRINDLE_LV2_BINARY_PATH, features);
        ASSERT_GE (probe.counts().allocations, 1);
        ASSERT_GE (probe.counts().locks, 1);
    }
    ASSERT_NE (handle, nullptr);

    // The ports: the parameters at their rows' indices, then MIDI in, notices out, two audio outs.
    std::array<float, numParameters> controls {};
    for (const auto& row : parameterTable)
        controls[static_cast<std::size_t> (row.index)] = static_cast<float> (row.defaultValue);
    MidiSequence midi (mapUri (nullptr, LV2_ATOM__Sequence), mapUri (nullptr, LV2_MIDI__MidiEvent));
    midi.clear();
    std::vector<std::uint64_t> notices (1024);
    // Some blocks are longer than the host announced: rendered in pieces, on the same path.
    constexpr std::uint32_t longBlock = 3 * maxBlock + 77;
    std::vector<float> left (longBlock), right (longBlock);

    std::uint32_t port = 0;
    for (; port < numParameters; ++port)
        descriptor->connect_port (handle, port, &controls[port]);
    descriptor->connect_port (handle, port++, midi.data());
    descriptor->connect_port (handle, port++, notices.data());
    descriptor->connect_port (handle, port++, left.data());
    descriptor->connect_port (handle, port++, right.data());
    descriptor->activate (handle);

    std::mt19937 random (20261213);
    double energy = 0.0;
    const MidiSequence::TimeTypes time { mapUri (nullptr, LV2_ATOM__Object), mapUri (nullptr, LV2_TIME__Position),
                                         mapUri (nullptr, LV2_TIME__beatsPerMinute), mapUri (nullptr, LV2_ATOM__Float) };
    for (int block = 0; block < 400; ++block)
    {
        const auto frames = static_cast<std::uint32_t> (block % 5 == 0   ? 1
                                                        : block % 3 == 0 ? maxBlock
                                                        : block % 7 == 0 ? longBlock
                                                                         : 333);
        // Tick Rate at Host Tempo for most blocks, the tempo changing at the start of every block
        // and again at its last frame.
        controls[static_cast<std::size_t> (Param::tickRate)] = block % 13 == 0 ? 0.0f : 1.0f;
        midi.fill (random, frames, time, 40.0f + static_cast<float> ((block * 37) % 300), 90.5f + static_cast<float> (block % 50));
        auto* noticeHeader = reinterpret_cast<LV2_Atom*> (notices.data());
        noticeHeader->type = 0;
        noticeHeader->size = static_cast<std::uint32_t> (notices.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));

        // The host moves ports between blocks, some every block, some now and then.
        controls[static_cast<std::size_t> (Param::cmdType)] = static_cast<float> (block % 9);
        controls[static_cast<std::size_t> (Param::ornament)] = static_cast<float> (block % 17);
        controls[static_cast<std::size_t> (Param::envShape)] = static_cast<float> (block % 5);
        controls[static_cast<std::size_t> (Param::cmdSpeed)] = static_cast<float> (block % 3);
        controls[static_cast<std::size_t> (Param::cmdSteps)] = 17.0f;
        controls[static_cast<std::size_t> (Param::bandLimited)] = static_cast<float> ((block / 7) % 2);
        controls[static_cast<std::size_t> (Param::noteVol)] = static_cast<float> (block % 16) + 0.3f;

        audio_thread_guard::Scope guard;
        descriptor->run (handle, frames);
        const auto counts = guard.counts();
        ASSERT_EQ (counts.allocations, 0) << "block " << block;
        ASSERT_EQ (counts.locks, 0) << "block " << block;

        for (std::uint32_t i = 0; i < frames; ++i)
            energy += static_cast<double> (left[i]) * static_cast<double> (left[i]);
    }
    EXPECT_GT (energy, 0.0) << "the notes sounded";

    descriptor->deactivate (handle);
    descriptor->cleanup (handle);
    dlclose (library);
}
#endif
