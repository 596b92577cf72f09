#pragma once

#include <juce_core/juce_core.h>

#include <dlfcn.h>

// Opening a VST3 bundle's module as a host must: the library inside the bundle, entered with
// ModuleEntry before its factory is used and left with ModuleExit.
namespace vst3Module
{
inline juce::File libraryIn (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

class ModuleHandle
{
public:
    explicit ModuleHandle (const juce::File& library)
        : handle (dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle != nullptr)
            if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry")))
                entered = entry (handle);
    }

    ~ModuleHandle()
    {
        if (handle == nullptr)
            return;

        if (entered)
            if (auto* exitModule = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exitModule();

        dlclose (handle);
    }

    ModuleHandle (const ModuleHandle&) = delete;
    ModuleHandle& operator= (const ModuleHandle&) = delete;

    void* symbol (const char* name) const { return handle != nullptr ? dlsym (handle, name) : nullptr; }
    bool isOpen() const noexcept { return handle != nullptr; }
    bool isEntered() const noexcept { return entered; }

private:
    void* handle = nullptr;
    bool entered = false;
};
} // namespace vst3Module
