// brindle-lv2-turtle OUT_DIR URI BINARY VERSION MAKER HOMEPAGE EMAIL: writes the LV2 bundle's
// manifest.ttl, dsp.ttl and ui.ttl into OUT_DIR, from the parameter table (see ParameterTurtle.h).

#include "ParameterTurtle.h"

#include <fstream>
#include <iostream>

namespace
{
bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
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
    if (argc != 8)
    {
        std::cerr << "usage: brindle-lv2-turtle OUT_DIR URI BINARY VERSION MAKER HOMEPAGE EMAIL\n";
        return 2;
    }

    const std::string dir = argv[1];
    const parameterTurtle::Bundle bundle { argv[2], argv[3], argv[4], argv[5], argv[6], argv[7] };

    auto ok = writeFile (dir + "/manifest.ttl", parameterTurtle::manifestTurtle (bundle));
    ok = writeFile (dir + "/dsp.ttl", parameterTurtle::dspTurtle (bundle)) && ok;
    ok = writeFile (dir + "/ui.ttl", parameterTurtle::uiTurtle (bundle)) && ok;
    return ok ? 0 : 1;
}
