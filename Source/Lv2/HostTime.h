#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <optional>

namespace lv2Wrapper
{
// The host's time position as it arrives on the MIDI input: objects of time:Position, at their
// frames, of which the tempo (time:beatsPerMinute) is what the processor uses. A host sends one
// when something changes (the tempo, the transport), so the last tempo holds until the next.
class HostTime final : public juce::AudioPlayHead
{
public:
    explicit HostTime (const LV2_URID_Map& map)
    {
        const auto mapUri = [&map] (const char* uri) { return map.map (map.handle, uri); };
        atomObject = mapUri (LV2_ATOM__Object);
        atomBlank = mapUri (LV2_ATOM__Blank);
        atomFloat = mapUri (LV2_ATOM__Float);
        atomDouble = mapUri (LV2_ATOM__Double);
        atomInt = mapUri (LV2_ATOM__Int);
        atomLong = mapUri (LV2_ATOM__Long);
        position = mapUri (LV2_TIME__Position);
        beatsPerMinute = mapUri (LV2_TIME__beatsPerMinute);
    }

    // The tempo an event of the MIDI input carries: a time:Position with time:beatsPerMinute.
    std::optional<double> tempoIn (const LV2_Atom_Event& event) const noexcept
    {
        if (event.body.type != atomObject && event.body.type != atomBlank)
            return std::nullopt;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);
        if (object->body.otype != position)
            return std::nullopt;

        std::optional<double> found;
        LV2_ATOM_OBJECT_FOREACH (object, property)
        {
            if (property->key == beatsPerMinute)
                found = numberIn (property->value);
        }
        return found;
    }

    void setTempo (double bpm) noexcept { tempo = bpm; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (tempo > 0.0)
            info.setBpm (tempo);
        return info;
    }

private:
    std::optional<double> numberIn (const LV2_Atom& value) const noexcept
    {
        const auto* body = &value + 1;
        if (value.type == atomFloat && value.size >= sizeof (float))
            return static_cast<double> (*reinterpret_cast<const float*> (body));
        if (value.type == atomDouble && value.size >= sizeof (double))
            return *reinterpret_cast<const double*> (body);
        if (value.type == atomInt && value.size >= sizeof (std::int32_t))
            return static_cast<double> (*reinterpret_cast<const std::int32_t*> (body));
        if (value.type == atomLong && value.size >= sizeof (std::int64_t))
            return static_cast<double> (*reinterpret_cast<const std::int64_t*> (body));
        return std::nullopt;
    }

    LV2_URID atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong, position, beatsPerMinute;
    double tempo = 0.0;   // none until the host tells one
};
} // namespace lv2Wrapper
