/*
 * Collects the arguments after the program's name, each decoded from argv as UTF-8.
 */
#include "CommandLine.h"

juce::StringArray commandLineArguments (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return arguments;
}
