#pragma once

#include "Engine/ParameterTable.h"

#include <string>

// The LV2 bundle's description (manifest.ttl, dsp.ttl, ui.ttl), written from the parameter table
// and the port layout of Source/Lv2/PortLayout.h: one input control port per parameter.
namespace parameterTurtle
{
struct Bundle
{
    std::string uri;        // the plug-in's URI
    std::string binary;     // the shared library's file name
    std::string version;    // "major.minor.micro"
    std::string maker, homepage, email;
};

// The statement of one parameter's control port, from "[" to "]": index, symbol (the parameter
// ID), name, default, minimum, maximum; lv2:integer for every parameter, lv2:toggled for a
// switch, lv2:enumeration for a listed parameter, with a scale point per value text.
std::string portFor (const ParameterRow& row);

std::string manifestTurtle (const Bundle& bundle);
std::string dspTurtle (const Bundle& bundle);
std::string uiTurtle (const Bundle& bundle);
} // namespace parameterTurtle
