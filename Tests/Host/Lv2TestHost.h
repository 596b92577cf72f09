#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A small LV2 host over lilv, for the tests that read the built LV2 bundle as a host does: it loads
// the bundle's Turtle, instantiates the plug-in with the features JUCE's LV2 wrapper requires, runs
// blocks, sends patch:Set messages on the control input and reads those on the control output, and
// saves and restores the plug-in's state through its state interface.
class Lv2TestHost
{
public:
    // What the bundle declares about one parameter, read as a host reads it.
    struct Property
    {
        std::string uri;
        std::string id;    // the URI after the plug-in's URI and ':'
        std::string range; // rdfs:range, a full URI
        double defaultValue = 0.0, minimum = 0.0, maximum = 0.0;
        bool hasDefault = false, hasMinimum = false, hasMaximum = false;
        bool readable = false;
    };

    // A patch:Set message on the plug-in's control output.
    struct PatchSet
    {
        std::string property;  // full URI
        std::string valueType; // full URI of the value's atom type
        double value = 0.0;
    };

    Lv2TestHost (const std::string& bundlePath, const std::string& pluginUri, double sampleRate = 48000.0);
    ~Lv2TestHost();

    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    // Empty when the plug-in was found and instantiated; otherwise what failed.
    const std::string& error() const noexcept { return failure; }

    // The plug-in's patch:writable properties, in the order the bundle lists them.
    const std::vector<Property>& properties() const noexcept { return writable; }

    // Queues a patch:Set for the next block, the value an atom of `valueType` (atom:Bool, atom:Int,
    // atom:Long, atom:Float or atom:Double).
    void sendPatchSet (const std::string& propertyUri, const std::string& valueType, double value);

    // Runs one block (the queued messages first, at frame 0) and returns the patch:Set messages the
    // plug-in wrote on its control output.
    std::vector<PatchSet> run (std::uint32_t frames = 256);

    // The plug-in's state as its state interface stores it: the value of each key, by key URI.
    std::vector<std::pair<std::string, std::string>> saveState();

    // Restores a state of the shape saveState() returns.
    bool restoreState (const std::vector<std::pair<std::string, std::string>>& state);

private:
    struct World;
    std::unique_ptr<World> world;
    std::vector<Property> writable;
    std::string failure;
};

namespace lv2Uris
{
inline constexpr const char* atomBool = "http://lv2plug.in/ns/ext/atom#Bool";
inline constexpr const char* atomInt = "http://lv2plug.in/ns/ext/atom#Int";
inline constexpr const char* atomLong = "http://lv2plug.in/ns/ext/atom#Long";
inline constexpr const char* atomFloat = "http://lv2plug.in/ns/ext/atom#Float";
inline constexpr const char* atomDouble = "http://lv2plug.in/ns/ext/atom#Double";
inline constexpr const char* atomPath = "http://lv2plug.in/ns/ext/atom#Path";
} // namespace lv2Uris
