#include "ParameterTurtle.h"

#include <sstream>

namespace parameterTurtle
{
namespace
{
std::string quoted (const char* text)
{
    std::string result = "\"";
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == '"' || *c == '\\')
            result += '\\';
        result += *c;
    }
    return result + "\"";
}

// The label of a switch's off and on positions.
const char* switchText (const ParameterRow& row, int value)
{
    if (row.text == ValueText::listed && value < row.numTexts)
        return row.texts[value];
    return paramTexts::offOn[value];
}

constexpr const char* statementEnd = " .\n";
} // namespace

std::string statementFor (const ParameterRow& row)
{
    std::ostringstream out;
    out << "plug:" << row.id << "\n"
        << "\ta lv2:Parameter ;\n"
        << "\trdfs:label " << quoted (row.name) << " ;\n"
        << "\trdfs:range " << (row.isSwitch ? "atom:Bool" : "atom:Int") << " ;\n"
        // Whole-number literals: a host reads them as numbers whatever the range.
        << "\tlv2:default " << row.defaultValue << " ;\n"
        << "\tlv2:minimum " << row.minimum << " ;\n"
        << "\tlv2:maximum " << row.maximum;

    if (row.isSwitch)
    {
        out << " ;\n\tlv2:portProperty lv2:toggled ;\n\tlv2:scalePoint ";
        for (int value = 0; value <= 1; ++value)
            out << (value == 0 ? "" : " , ") << "[\n\t\trdfs:label " << quoted (switchText (row, value))
                << " ;\n\t\trdf:value " << value << " ;\n\t]";
    }

    out << statementEnd;
    return out.str();
}

std::string replaceStatements (std::string& dsp)
{
    for (const auto& row : parameterTable)
    {
        const auto start = dsp.find (std::string ("\nplug:") + row.id + "\n");
        if (start == std::string::npos)
            return row.id;

        const auto end = dsp.find (statementEnd, start);
        if (end == std::string::npos)
            return row.id;

        const auto first = start + 1;
        dsp.replace (first, end + std::char_traits<char>::length (statementEnd) - first, statementFor (row));
    }
    return {};
}
} // namespace parameterTurtle
