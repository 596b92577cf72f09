/*
 * Opens the library inside a VST3 bundle through a module handle that enters it, gets the factory
 * from its GetPluginFactory symbol, and copies what the factory says about itself and each class
 * into plain strings and numbers. Failures to open, enter or get a factory set `error` and give
 * nullopt. Both factory interfaces are released before the handle goes out of scope, which exits
 * and closes the module.
 */
#include "Vst3FactoryInfo.h"

#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace
{
juce::String text (const char* chars, size_t capacity)
{
    // The SDK's fixed-size char arrays need not end in a zero, so strnlen stops at `capacity`.
    return juce::String::fromUTF8 (chars, static_cast<int> (strnlen (chars, capacity)));
}

} // namespace

std::optional<Vst3FactoryInfo> Vst3FactoryInfo::read (const juce::File& bundle, juce::String& error)
{
    vst3Module::ModuleHandle module (vst3Module::libraryIn (bundle));

    if (! module.isOpen())
    {
        error = "dlopen failed: " + juce::String (dlerror());
        return std::nullopt;
    }

    if (! module.isEntered())
    {
        error = "ModuleEntry missing or failed";
        return std::nullopt;
    }

    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto* getFactory = reinterpret_cast<GetFactory> (module.symbol ("GetPluginFactory"));
    Steinberg::IPluginFactory* factory = getFactory != nullptr ? getFactory() : nullptr;

    if (factory == nullptr)
    {
        error = "GetPluginFactory missing or returned nothing";
        return std::nullopt;
    }

    Vst3FactoryInfo info;
    Steinberg::PFactoryInfo factoryInfo;

    // On failure, vendor stays empty and flags stay 0, but reading goes on.
    if (factory->getFactoryInfo (&factoryInfo) == Steinberg::kResultOk)
    {
        info.vendor = text (factoryInfo.vendor, sizeof (factoryInfo.vendor));
        info.flags = factoryInfo.flags;
    }

    void* factory2Pointer = nullptr;

    // Without IPluginFactory2, `classes` stays empty.
    if (factory->queryInterface (Steinberg::IPluginFactory2_iid, &factory2Pointer) == Steinberg::kResultOk && factory2Pointer != nullptr)
    {
        auto* factory2 = static_cast<Steinberg::IPluginFactory2*> (factory2Pointer);

        for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
        {
            Steinberg::PClassInfo2 classInfo;

            // A class whose info can't be read is skipped, so positions in `classes` can differ
            // from the factory's indices.
            if (factory2->getClassInfo2 (i, &classInfo) != Steinberg::kResultOk)
                continue;

            ClassInfo entry;
            entry.category = text (classInfo.category, sizeof (classInfo.category));
            entry.name = text (classInfo.name, sizeof (classInfo.name));
            entry.subCategories = text (classInfo.subCategories, sizeof (classInfo.subCategories));
            entry.vendor = text (classInfo.vendor, sizeof (classInfo.vendor));
            entry.version = text (classInfo.version, sizeof (classInfo.version));
            entry.sdkVersion = text (classInfo.sdkVersion, sizeof (classInfo.sdkVersion));
            entry.classFlags = classInfo.classFlags;
            entry.cardinality = classInfo.cardinality;
            info.classes.push_back (entry);
        }

        // Balances the reference that queryInterface handed out.
        factory2->release();
    }

    factory->release();
    return info;
}
