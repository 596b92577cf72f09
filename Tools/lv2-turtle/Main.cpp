// brindle-lv2-turtle DSP.TTL...: rewrites the parameter statements of the LV2 export's dsp.ttl in
// place (see ParameterTurtle.h). Run after JUCE's LV2 helper has written the file.

#include "ParameterTurtle.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace
{
bool rewrite (const char* path)
{
    std::string dsp;
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
        {
            std::cerr << "brindle-lv2-turtle: cannot read " << path << "\n";
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        dsp = text.str();
    }

    if (const auto missing = parameterTurtle::replaceStatements (dsp); ! missing.empty())
    {
        std::cerr << "brindle-lv2-turtle: " << path << " has no statement about the parameter " << missing << "\n";
        return false;
    }

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << dsp;
    out.flush();
    if (! out)
    {
        std::cerr << "brindle-lv2-turtle: cannot write " << path << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: brindle-lv2-turtle DSP.TTL...\n";
        return 2;
    }

    auto ok = true;
    for (int i = 1; i < argc; ++i)
        ok = rewrite (argv[i]) && ok;
    return ok ? 0 : 1;
}
