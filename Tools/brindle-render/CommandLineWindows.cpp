#include "CommandLine.h"

#include <windows.h>
#include <shellapi.h>

juce::StringArray commandLineArguments (int argc, char* argv[])
{
    int count = 0;
    auto** wide = ::CommandLineToArgvW (::GetCommandLineW(), &count);

    // Without the wide command line, the narrow one is all there is.
    if (wide == nullptr)
        return juce::StringArray (argv + 1, argc - 1);

    juce::StringArray arguments;
    for (int i = 1; i < count; ++i)
        arguments.add (juce::String (wide[i]));
    ::LocalFree (wide);
    return arguments;
}
