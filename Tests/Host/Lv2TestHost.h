#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A small LV2 host over lilv, for the tests that load the built LV2 bundle as a host does: it reads
// the ports the bundle declares, instantiates the plug-in with the features it requires, sets
// control ports, sends MIDI, runs blocks and keeps the audio, watches the notices on the atom
// output, and saves and restores the state through the state interface or as a session file.
class Lv2TestHost
{
public:
    // One port as the bundle declares it.
    struct Port
    {
        std::uint32_t index = 0;
        std::string symbol, name;
        bool input = false, control = false, audio = false, atom = false;
        float defaultValue = 0.0f, minimum = 0.0f, maximum = 0.0f;
        bool hasDefault = false, hasMinimum = false, hasMaximum = false;
        std::vector<std::string> properties;                     // lv2:portProperty, full URIs
        std::vector<std::pair<float, std::string>> scalePoints;  // value, label; by value
        std::vector<std::string> supports;                       // atom:supports, full URIs

        bool hasProperty (const std::string& uri) const;
    };

    using State = std::vector<std::pair<std::string, std::string>>;

    // `maximumBlock` is the largest block the host announces (buf-size's maxBlockLength option);
    // run() may still hand the plug-in more, up to `bufferFrames`.
    Lv2TestHost (const std::string& bundlePath, const std::string& pluginUri, double sampleRate = 48000.0,
                 std::uint32_t maximumBlock = 1024);
    ~Lv2TestHost();

    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    // Empty when the plug-in was found and instantiated; otherwise what failed.
    const std::string& error() const noexcept { return failure; }

    const std::vector<Port>& ports() const noexcept { return declared; }
    const Port* port (const std::string& symbol) const;

    // The value on an input control port, as the host holds it (the default until set).
    void setControl (const std::string& symbol, float value);
    float control (const std::string& symbol) const;

    // Queues a MIDI message for the next block at `frame`.
    void sendMidi (std::vector<std::uint8_t> bytes, std::uint32_t frame = 0);

    // Queues the host's time position with this tempo, as a host tells a change of tempo.
    void sendTempo (float bpm, std::uint32_t frame = 0);

    static constexpr std::uint32_t bufferFrames = 8192;

    // Runs one block (frames at most bufferFrames). Returns the left audio output's samples; a
    // frame the plug-in left unwritten is NaN.
    std::vector<float> run (std::uint32_t frames = 256);

    // Whether the last block's atom output held a state:StateChanged notice.
    bool lastBlockSaidStateChanged() const noexcept { return stateChangedSeen; }

    // The plug-in's state as its state interface stores it: the value of each key, by key URI.
    State saveState();
    bool restoreState (const State& state);

    // Loads a session state written by lilv_state_save (state.ttl) and applies it as a host
    // restoring a session does: its port values onto the ports, then its state.
    bool restoreSessionFile (const std::string& stateTtlPath);

private:
    struct World;
    std::unique_ptr<World> world;
    std::vector<Port> declared;
    std::string failure;
    bool stateChangedSeen = false;
};

namespace lv2Uris
{
inline constexpr const char* integer = "http://lv2plug.in/ns/lv2core#integer";
inline constexpr const char* toggled = "http://lv2plug.in/ns/lv2core#toggled";
inline constexpr const char* enumeration = "http://lv2plug.in/ns/lv2core#enumeration";
inline constexpr const char* midiEvent = "http://lv2plug.in/ns/ext/midi#MidiEvent";
inline constexpr const char* timePosition = "http://lv2plug.in/ns/ext/time#Position";
} // namespace lv2Uris
