#pragma once

#include "Engine/ParameterTable.h"

#include <string>

// The LV2 statements about the plug-in's parameters, written from the parameter table.
//
// JUCE 7.0.5's LV2 export declares every parameter with rdfs:range atom:Float. A host builds its
// control from the range: Ardour 7 makes a property a toggle only for atom:Bool and steps it in
// whole numbers only for atom:Int or atom:Long; it reads no lv2:portProperty on a property. So the
// switches are declared atom:Bool and the integers atom:Int. JUCE's wrapper reads Bool, Int, Long,
// Float and Double values from the host; its own patch:Set messages carry atom:Float whatever the
// range, and Ardour 7.3 stores an atom:Float value for any property it knows.
namespace parameterTurtle
{
// The statement about one parameter, from "plug:<id>" to its closing " .".
std::string statementFor (const ParameterRow& row);

// Replaces the statement about each parameter of the table in `dsp` (the text of dsp.ttl) with
// statementFor (row). Returns the ID of a parameter whose statement is missing, or an empty
// string when every statement was replaced.
std::string replaceStatements (std::string& dsp);
} // namespace parameterTurtle
