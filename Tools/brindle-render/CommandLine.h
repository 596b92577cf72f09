#pragma once

#include <juce_core/juce_core.h>

// The program's arguments (without the program's name) as Unicode text. On Windows the arguments
// are taken from the UTF-16 command line, since the narrow argv arrives in the ANSI code page, in
// which a name like "Ωmega ü.mid" cannot be written; elsewhere argv is UTF-8.
juce::StringArray commandLineArguments (int argc, char* argv[]);
