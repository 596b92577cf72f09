// The LV2 entry points: the plug-in (lv2_descriptor) and its window (lv2ui_descriptor).

#include "DspInstance.h"
#include "WindowInstance.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <cstring>

namespace
{
using lv2Wrapper::DspInstance;
using lv2Wrapper::WindowInstance;

// Walks the host's null-terminated feature list and returns the data of the first feature whose
// URI matches. A null list or no match gives nullptr, so a feature that is present but carries
// null data looks the same as one that is absent.
const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

// Same walk as featureData, but it only asks whether the URI is present, so a feature that carries
// no data still counts.
bool hasFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return true;
    return false;
}

// The host's largest block, from its options (an Int or a Long); 0 when it names none.
int maximumBlockLength (const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    if (options == nullptr)
        return 0;

    const auto key = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map.map (map.handle, LV2_ATOM__Int);
    const auto longType = map.map (map.handle, LV2_ATOM__Long);

    // The option list ends with an entry whose key is 0 and whose value is null. An entry with
    // only one of the two zeroed does not end the walk.
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->key != key || option->value == nullptr)
            continue;
        // The value is taken only when its declared type and size agree. For example, a Long of
        // 4096 returns 4096, while an Int that claims 8 bytes is skipped and the walk goes on.
        if (option->type == intType && option->size == sizeof (std::int32_t))
            return static_cast<int> (*static_cast<const std::int32_t*> (option->value));
        if (option->type == longType && option->size == sizeof (std::int64_t))
            return static_cast<int> (*static_cast<const std::int64_t*> (option->value));
    }
    return 0;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    // Without the URID map or the host's promise of bounded blocks, no instance is made and the
    // host gets nullptr.
    if (map == nullptr || ! hasFeature (features, LV2_BUF_SIZE__boundedBlockLength))
        return nullptr;

    const auto blockLength = maximumBlockLength (features, *map);
    // A missing, malformed or non-positive maximum block also refuses the instance, since the
    // processor is prepared for that length.
    if (blockLength <= 0)
        return nullptr;

    // The host owns this handle until it calls the descriptor's cleanup, which deletes it.
    return new DspInstance (sampleRate, blockLength, *map);
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, std::uint32_t,
                            const LV2_Feature* const*)
{
    return static_cast<DspInstance*> (handle)->save (store, stateHandle);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle,
                               std::uint32_t, const LV2_Feature* const*)
{
    return static_cast<DspInstance*> (handle)->restore (retrieve, stateHandle);
}

const void* extensionData (const char* uri)
{
    // A function-local static, so every query for the state interface returns the same address.
    static const LV2_State_Interface state { saveState, restoreState };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

// The window's URI is the plug-in's URI plus uiSuffix. The string is never changed, so the pointer
// from c_str() that lv2ui_descriptor hands out stays valid.
const std::string uiUri = std::string (BRINDLE_LV2_URI) + lv2Ports::uiSuffix;

LV2UI_Handle instantiateWindow (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                                LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // Instance access gives the very DspInstance that instantiate returned, so the window drives
    // that object directly rather than going through ports alone.
    auto* instance = static_cast<DspInstance*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
    // A window needs the instance, a parent to embed in and a write function; lacking any of them,
    // none is made.
    if (instance == nullptr || parent == nullptr || write == nullptr)
        return nullptr;

    // Resize and touch are optional and reach the window as nullptr when the host lacks them.
    const auto* resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
    const auto* touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
    auto* window = new WindowInstance (*instance, write, controller, parent, resize, touch);
    *widget = window->widget();
    return window;
}

void cleanupWindow (LV2UI_Handle handle)
{
    delete static_cast<WindowInstance*> (handle);
}

void windowPortEvent (LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    static_cast<WindowInstance*> (handle)->portEvent (port, size, format, buffer);
}

int windowIdle (LV2UI_Handle handle)
{
    return static_cast<WindowInstance*> (handle)->idle();
}

int windowResize (LV2UI_Feature_Handle handle, int width, int height)
{
    return static_cast<WindowInstance*> (handle)->hostResized (width, height);
}

const void* windowExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle { windowIdle };
    // The handle field stays null because a host calling ui_resize from extension data passes the
    // window's own handle, which windowResize takes as the WindowInstance.
    static const LV2UI_Resize resize { nullptr, windowResize };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}
} // namespace

extern "C"
{
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    // Deactivation does nothing; cleanup deletes the instance that instantiate created.
    static const LV2_Descriptor descriptor {
        BRINDLE_LV2_URI,
        instantiate,
        [] (LV2_Handle handle, std::uint32_t port, void* data) { static_cast<DspInstance*> (handle)->connect (port, data); },
        [] (LV2_Handle handle) { static_cast<DspInstance*> (handle)->activate(); },
        [] (LV2_Handle handle, std::uint32_t frames) { static_cast<DspInstance*> (handle)->run (frames); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle) { delete static_cast<DspInstance*> (handle); },
        extensionData
    };
    // The bundle holds one plug-in, so only index 0 names a descriptor.
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    static const LV2UI_Descriptor descriptor { uiUri.c_str(), instantiateWindow, cleanupWindow, windowPortEvent,
                                               windowExtensionData };
    // Likewise only one window, at index 0.
    return index == 0 ? &descriptor : nullptr;
}
}
