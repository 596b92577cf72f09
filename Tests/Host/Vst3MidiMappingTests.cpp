// The pitch wheel and the host's panic reach the VST3 build only through its MIDI mapping: a host
// asks the controller which parameter stands for a controller, and sends the wheel's moves as
// points of that parameter, each at its own sample offset. These tests drive the built bundle
// through the SDK's interfaces, as such a host does.

#include "HostedBrindle.h"
#include "Support/HostContract.h"
#include "Vst3DirectHost.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
using Steinberg::Vst::ParameterInfo;
using Note = Vst3DirectHost::Note;
using Change = Vst3DirectHost::Change;

constexpr double rate = 48000.0;
constexpr int blockSize = 4096;

double wheel (int value) { return value / 16383.0; }   // as hosts normalise the 14-bit value

// A block's worth of a plug-in parameter set from its plain value, at the block's start.
Change setting (const Vst3DirectHost& host, const char* id, double plainValue)
{
    const auto* row = hostContract::find (id);
    const auto info = host.parameterTitled (row->name);
    EXPECT_TRUE (info.has_value()) << row->name;
    return { info.has_value() ? info->id : Steinberg::Vst::kNoParamId,
             { { 0, hostContract::toNormalised (*row, plainValue) } } };
}

struct Block
{
    int length = blockSize;
    std::vector<Note> notes;
    std::vector<Change> changes;
};

// Plays the blocks on a fresh instance; the first block also carries `settings`.
std::vector<float> play (std::vector<Block> blocks, const std::vector<std::pair<const char*, double>>& settings,
                         const std::function<void (Vst3DirectHost&, std::vector<Block>&)>& mapChanges = {})
{
    Vst3DirectHost host (hostedBrindle::bundle(), rate, blockSize);
    EXPECT_EQ (host.error(), "");
    if (mapChanges)
        mapChanges (host, blocks);
    for (const auto& [id, value] : settings)
        blocks.front().changes.push_back (setting (host, id, value));

    std::vector<float> out;
    for (const auto& block : blocks)
    {
        const auto played = host.process (block.length, block.notes, block.changes);
        EXPECT_EQ (played.size(), static_cast<std::size_t> (block.length));
        out.insert (out.end(), played.begin(), played.end());
    }
    return out;
}

// Sets the changes' ids to the parameter mapped for (channel, controller), given in place of the id
// as channel * 256 + controller.
void mapControllers (Vst3DirectHost& host, std::vector<Block>& blocks)
{
    for (auto& block : blocks)
        for (auto& change : block.changes)
        {
            const auto mapped = host.mappedParameter (static_cast<int> (change.id / 256), static_cast<int> (change.id % 256));
            ASSERT_TRUE (mapped.has_value());
            change.id = *mapped;
        }
}

Steinberg::Vst::ParamID onChannel (int channel, int controller)
{
    return static_cast<Steinberg::Vst::ParamID> (channel * 256 + controller);
}
} // namespace

TEST (Vst3MidiMapping, TheWheelAndThePanicControllersAreMappedOnEveryChannelToParametersNoHostAutomates)
{
    Vst3DirectHost host (hostedBrindle::bundle(), rate, blockSize);
    ASSERT_EQ (host.error(), "");

    const auto infos = host.parameters();
    const auto& contract = hostContract::parameters();
    ASSERT_GT (infos.size(), contract.size() + 1);

    // Ours first, in the contract's order and automatable, then the bypass: no host index moved.
    std::set<Steinberg::Vst::ParamID> ours;
    for (std::size_t i = 0; i < contract.size(); ++i)
    {
        EXPECT_EQ (infos[i].title, contract[i].name) << "position " << i;
        EXPECT_NE (infos[i].flags & ParameterInfo::kCanAutomate, 0) << contract[i].id;
        ours.insert (infos[i].id);
    }
    EXPECT_NE (infos[contract.size()].flags & ParameterInfo::kIsBypass, 0);
    ours.insert (infos[contract.size()].id);

    // Everything after them stands for a MIDI controller: no host may automate it.
    const auto automatable = std::count_if (infos.begin(), infos.end(),
                                            [] (const auto& info) { return (info.flags & ParameterInfo::kCanAutomate) != 0; });
    EXPECT_EQ (automatable, static_cast<long> (contract.size() + 1));

    for (int channel = 0; channel < 16; ++channel)
    {
        for (const int controller : { int (Steinberg::Vst::kPitchBend), int (Steinberg::Vst::kCtrlAllSoundsOff),
                                      int (Steinberg::Vst::kCtrlResetAllCtrlers), int (Steinberg::Vst::kCtrlAllNotesOff) })
        {
            SCOPED_TRACE (juce::String ("channel ") + juce::String (channel) + ", controller " + juce::String (controller));
            const auto mapped = host.mappedParameter (channel, controller);
            ASSERT_TRUE (mapped.has_value());
            EXPECT_EQ (ours.count (*mapped), 0u);
            const auto info = std::find_if (infos.begin(), infos.end(), [&] (const auto& i) { return i.id == *mapped; });
            ASSERT_NE (info, infos.end()) << "the mapped parameter is listed";
            EXPECT_EQ (info->flags & ParameterInfo::kCanAutomate, 0);
        }
    }
}

TEST (Vst3MidiMapping, EveryWheelPointActsAtItsOwnSampleInsideABlock)
{
    const std::vector<std::pair<const char*, double>> range { { "pitchBendRange", 12.0 } };
    const std::vector<Note> strike { { 0, true, 0, 64, 100 } };
    const std::vector<std::pair<int, int>> moves { { 700, 16383 }, { 1500, 0 }, { 2201, 4096 }, { 3000, 12000 } };

    // Four points of the wheel on channel 3 in one block...
    Block oneBlock { blockSize, strike, { { onChannel (2, Steinberg::Vst::kPitchBend), {} } } };
    for (const auto& [offset, value] : moves)
        oneBlock.changes.front().points.push_back ({ offset, wheel (value) });
    const auto inOneBlock = play ({ oneBlock }, range, mapControllers);

    // ...sound as each point at the start of a block of its own.
    std::vector<Block> split;
    int start = 0;
    for (std::size_t i = 0; i <= moves.size(); ++i)
    {
        const auto end = i < moves.size() ? moves[i].first : blockSize;
        Block block { end - start, i == 0 ? strike : std::vector<Note> {}, {} };
        if (i > 0)
            block.changes.push_back ({ onChannel (2, Steinberg::Vst::kPitchBend), { { 0, wheel (moves[i - 1].second) } } });
        split.push_back (block);
        start = end;
    }
    const auto pointByPoint = play (split, range, mapControllers);
    ASSERT_EQ (inOneBlock.size(), pointByPoint.size());
    EXPECT_EQ (inOneBlock, pointByPoint);

    // Nothing before the first point's sample is bent; the bend is heard soon after it.
    const auto unbent = play ({ { blockSize, strike, {} } }, range);
    const auto firstDifference = std::mismatch (inOneBlock.begin(), inOneBlock.end(), unbent.begin()).first - inOneBlock.begin();
    EXPECT_GE (firstDifference, 700);
    EXPECT_LT (firstDifference, 700 + 300);
}

// A host's panic through the mapping, at its sample inside a block, on any channel: the same as
// the note-offs (All Notes Off), silence from its sample (All Sound Off, with the band-limited
// output's pending steps cut), a centred wheel (Reset All Controllers).
TEST (Vst3MidiMapping, AHostsPanicActsAtItsSample)
{
    int at = 3001;
    const std::vector<std::pair<const char*, double>> instrument { { "bandLimited", 1.0 }, { "pitchBendRange", 7.0 } };
    const auto held = [] (std::vector<Note> more = {}) {
        std::vector<Note> notes { { 10, true, 0, 60, 100 }, { 900, true, 4, 67, 90 } };
        notes.insert (notes.end(), more.begin(), more.end());
        return notes;
    };
    const Change bent { onChannel (0, Steinberg::Vst::kPitchBend), { { 0, wheel (13000) } } };
    const auto render = [&] (std::vector<Note> notes, std::vector<Change> changes, bool bendFirst = true) {
        if (bendFirst)
            changes.insert (changes.begin(), bent);
        return play ({ { blockSize, std::move (notes), std::move (changes) }, { blockSize, {}, {} } }, instrument,
                     mapControllers);
    };
    const auto panic = [&] (int channel, int controller) {
        return render (held(), { { onChannel (channel, controller), { { at, 0.0 } } } });
    };

    const auto untouched = render (held(), {});
    // A sample just after the chip's output moved: the band-limited output plays that step out
    // over the samples after it, so the note-offs leave a tail there.
    const auto sounding = [&untouched] (int i) { return std::abs (untouched[static_cast<std::size_t> (i)]) > 0.01f; };
    while (at < blockSize - 8 && ! (sounding (at - 8) && sounding (at) && sounding (at + 4)))
        ++at;
    ASSERT_LT (at, blockSize);
    const auto noteOffs = render (held ({ { at, false, 0, 60, 0 }, { at, false, 4, 67, 0 } }), {});
    ASSERT_NE (noteOffs, untouched);

    EXPECT_EQ (panic (5, Steinberg::Vst::kCtrlAllNotesOff), noteOffs);

    const auto soundOff = panic (15, Steinberg::Vst::kCtrlAllSoundsOff);
    EXPECT_TRUE (std::equal (soundOff.begin(), soundOff.begin() + at, untouched.begin()));
    EXPECT_TRUE (std::all_of (soundOff.begin() + at, soundOff.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::any_of (noteOffs.begin() + at, noteOffs.end(), [] (float v) { return v != 0.0f; }))
        << "the note-offs leave a tail that All Sound Off must cut";

    const auto reset = panic (9, Steinberg::Vst::kCtrlResetAllCtrlers);
    auto bentThenCentred = bent;
    bentThenCentred.points.push_back ({ at, wheel (8192) });
    const auto centred = render (held(), { bentThenCentred }, false);
    EXPECT_EQ (reset, centred);
    EXPECT_NE (reset, untouched);

    // The sustain pedal and the modulation wheel change nothing.
    EXPECT_EQ (panic (0, 64), untouched);
    EXPECT_EQ (panic (0, 1), untouched);
}
