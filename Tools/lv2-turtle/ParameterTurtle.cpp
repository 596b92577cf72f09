/*
 * Builds the three Turtle documents of an LV2 bundle as strings, from a Bundle description and the
 * parameter table. manifestTurtle names the plug-in and its UI, refers hosts to dsp.ttl and
 * ui.ttl, and declares one preset with its program state key. dspTurtle writes the plug-in's
 * metadata and its ports: one control port per parameterTable row through portFor, then the event
 * input, the notice output and the audio outputs, all at indexes taken from lv2Ports. Every
 * document starts with the same prefix block, and every free text goes through quoted, so that the
 * functions need no shared state or call order.
 */
#include "ParameterTurtle.h"

#include "Lv2/PortLayout.h"

#include <sstream>

namespace parameterTurtle
{
namespace
{
// Wraps text in double quotes and puts a backslash before each quote or backslash, so a name
// cannot end the Turtle string early: say "hi" becomes "say \"hi\"".
std::string quoted (const std::string& text)
{
    std::string result = "\"";
    for (const auto c : text)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

// The label of a value: the row's own text where it has one, else "Off"/"On" for a switch.
std::string textOf (const ParameterRow& row, int value)
{
    // Texts are indexed by the offset from the minimum: with minimum 1 and value 3 the label is
    // texts[2], if numTexts is above 2. A value past the listed texts falls through to the switch
    // label or the plain number.
    if (row.text == ValueText::listed && value - row.minimum < row.numTexts)
        return row.texts[value - row.minimum];
    // Unlike the listed case, this indexes by the value itself rather than its offset, which fits
    // a switch ranging over 0 and 1.
    if (row.isSwitch)
        return paramTexts::offOn[value];
    return std::to_string (value);
}

// Splits on '.' and returns the part at index as an int: for "1.4.2", index 1 gives 4. A missing
// part gives 0 ("1.4" at index 2), while a part that is not a number makes std::stoi throw.
int versionPart (const std::string& version, int index)
{
    std::istringstream parts (version);
    std::string part;
    for (int i = 0; std::getline (parts, part, '.'); ++i)
        if (i == index)
            return std::stoi (part);
    return 0;
}

// Placed at the head of each document, so that every abbreviation used later (lv2:, atom:, ui: and
// so on) resolves.
constexpr const char* prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                 "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                 "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                 "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                 "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
                                 "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                                 "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                                 "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                 "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                 "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
                                 "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                 "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
                                 "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                                 "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                                 "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";
} // namespace

std::string portFor (const ParameterRow& row)
{
    std::ostringstream out;
    out << "[\n"
        << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << static_cast<std::size_t> (row.index) << " ;\n"
        << "\t\tlv2:symbol " << quoted (row.id) << " ;\n"
        << "\t\tlv2:name " << quoted (row.name) << " ;\n"
        << "\t\tlv2:default " << row.defaultValue << " ;\n"
        << "\t\tlv2:minimum " << row.minimum << " ;\n"
        << "\t\tlv2:maximum " << row.maximum << " ;\n"
        << "\t\tlv2:portProperty lv2:integer";

    // A switch gets lv2:toggled but never also lv2:enumeration, even when it has listed texts;
    // both kinds get scale points.
    const auto labelled = row.isSwitch || row.text == ValueText::listed;
    if (row.isSwitch)
        out << " , lv2:toggled";
    else if (labelled)
        out << " , lv2:enumeration";

    if (labelled)
    {
        // The property list so far has no terminator, so " ;" is written here. There is one scale
        // point per value from minimum to maximum inclusive: a 0..2 parameter gives three, with "
        // , " before all but the first.
        out << " ;\n\t\tlv2:scalePoint ";
        for (int value = row.minimum; value <= row.maximum; ++value)
            out << (value == row.minimum ? "" : " , ") << "[ rdfs:label " << quoted (textOf (row, value))
                << " ; rdf:value " << value << " ]";
    }

    // No trailing " ;" here, since the caller puts " , " or " ." straight after the closing
    // bracket.
    out << "\n\t]";
    return out.str();
}

std::string manifestTurtle (const Bundle& bundle)
{
    std::ostringstream out;
    out << prefixes
        << "<" << bundle.uri << ">\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary <" << bundle.binary << "> ;\n"
        << "\trdfs:seeAlso <dsp.ttl> .\n\n"
        << "<" << bundle.uri << lv2Ports::uiSuffix << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:binary <" << bundle.binary << "> ;\n"
        << "\trdfs:seeAlso <ui.ttl> .\n\n"
        // The one program, as the framework's export listed it (sessions may name it).
        << "<" << bundle.uri << ":preset1>\n"
        << "\ta pset:Preset ;\n"
        << "\tlv2:appliesTo <" << bundle.uri << "> ;\n"
        << "\trdfs:label \"Default\" ;\n"
        << "\tstate:state [ <" << bundle.uri << lv2Ports::programKeySuffix << "> \"0\"^^xsd:int ; ] .\n\n"
        // The preset's one state key, described so that a validator knows it.
        << "<" << bundle.uri << lv2Ports::programKeySuffix << ">\n"
        << "\ta rdf:Property ;\n"
        << "\trdfs:label \"Program\" ;\n"
        << "\trdfs:comment \"The number of the program a preset selects.\" ;\n"
        << "\trdfs:range xsd:int .\n";
    return out.str();
}

std::string dspTurtle (const Bundle& bundle)
{
    std::ostringstream out;
    out << prefixes
        << "<" << bundle.uri << ">\n"
        // A project as well, which is what its maintainer and release describe.
        << "\ta lv2:InstrumentPlugin , doap:Project ;\n"
        << "\tdoap:name \"Brindle\" ;\n"
        << "\tlv2:minorVersion " << versionPart (bundle.version, 1) << " ;\n"
        << "\tlv2:microVersion " << versionPart (bundle.version, 2) << " ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\ta foaf:Person ;\n"
        << "\t\tfoaf:name " << quoted (bundle.maker) << " ;\n"
        << "\t\tfoaf:homepage <" << bundle.homepage << "> ;\n"
        << "\t\tfoaf:mbox <mailto:" << bundle.email << "> ;\n"
        << "\t] ;\n"
        << "\tdoap:release [ a doap:Version ; doap:revision " << quoted (bundle.version) << " ] ;\n"
        << "\tui:ui <" << bundle.uri << lv2Ports::uiSuffix << "> ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
        << "\tlv2:requiredFeature urid:map , opts:options , bufs:boundedBlockLength ;\n"
        << "\topts:requiredOption bufs:maxBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tlv2:port ";

    // Each parameter port is followed by " , ", which is always valid because the event ports are
    // written next.
    for (const auto& row : parameterTable)
        out << portFor (row) << " , ";

    // These ports take their indexes from lv2Ports rather than the table, so the layout must keep
    // them apart from every row.index.
    out << "[\n"
        << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
        << "\t\tlv2:index " << lv2Ports::eventInput << " ;\n"
        << "\t\tlv2:symbol \"in\" ;\n"
        << "\t\tlv2:name \"In\" ;\n"
        << "\t\tatom:bufferType atom:Sequence ;\n"
        << "\t\tatom:supports midi:MidiEvent ;\n"
        // The host's tempo, which Tick Rate at Host Tempo follows; hosts send it only where asked.
        << "\t\tatom:supports time:Position ;\n"
        << "\t\tlv2:designation lv2:control ;\n"
        << "\t\trsz:minimumSize " << lv2Ports::atomPortMinimumSize << "\n"
        << "\t] , [\n"
        << "\t\ta lv2:OutputPort , atom:AtomPort ;\n"
        << "\t\tlv2:index " << lv2Ports::noticeOutput << " ;\n"
        << "\t\tlv2:symbol \"out\" ;\n"
        << "\t\tlv2:name \"Out\" ;\n"
        << "\t\tatom:bufferType atom:Sequence ;\n"
        // The state-changed notice is a patch-style object message.
        << "\t\tatom:supports patch:Message ;\n"
        << "\t\tlv2:designation lv2:control ;\n"
        << "\t\trsz:minimumSize " << lv2Ports::atomPortMinimumSize << "\n"
        << "\t]";

    // Audio outputs take consecutive indexes from firstAudioOutput, with 1-based names: channel 0
    // has index firstAudioOutput and symbol audio_out_1.
    for (std::uint32_t channel = 0; channel < lv2Ports::numAudioOutputs; ++channel)
        out << " , [\n"
            << "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << lv2Ports::firstAudioOutput + channel << " ;\n"
            << "\t\tlv2:symbol \"audio_out_" << channel + 1 << "\" ;\n"
            << "\t\tlv2:name \"Audio Out " << channel + 1 << "\"\n"
            << "\t]";

    // Ends the plug-in subject's single statement, which began at its URI.
    out << " .\n";
    return out.str();
}

// Gives no type for the UI subject, since the manifest already declares it an X11 UI; this adds
// only its features and extension data.
std::string uiTurtle (const Bundle& bundle)
{
    std::ostringstream out;
    out << prefixes
        << "<" << bundle.uri << lv2Ports::uiSuffix << ">\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:touch ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return out.str();
}
} // namespace parameterTurtle
