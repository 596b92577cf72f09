// The production parameter table against the host contract written out in Tests/Support.

#include "Support/ContractComparison.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// An empty joined string means differencesFromContract found nothing; otherwise every difference
// is printed as the failure message, one per line.
TEST (ParameterContract, TheProductionTableIsTheContract)
{
    EXPECT_EQ (hostContract::differencesFromContract (parameterTable).joinIntoString ("\n"), "");
}

// A copy of the table, changed as a careless edit would change it, must not pass as the contract.
TEST (ParameterContract, AChangedCopyOfTheTableIsCaught)
{
    // Only four texts; the case below sets numTexts to 4 to match and expects the report to name
    // the text of 4.
    static constexpr const char* fewerShapes[] { "8", "A", "C", "E" };
    // A replacement text list for ratioIdx; the case using it expects the report to name the text
    // of 7.
    static constexpr const char* renamedRatio[] { "1:1", "3:4", "1:2", "1:4", "3:1", "5:2", "2:1", "2:3" };

    // Each case pairs a label for the failure message, an edit applied to a copy of the table, and
    // a phrase the report must contain.
    struct Case
    {
        const char* change;
        std::function<void (std::vector<ParameterRow>&)> apply;
        const char* reported; // what the differences must name
    };
    const std::vector<Case> cases {
        { "a row more",
          [] (auto& rows) {
              // Param::count as the index puts the new row past every real one, and the report
              // names it by its ID.
              rows.push_back ({ Param::count, "extraParam", "Extra", false, 0, 3, 0, 3, ValueText::number, nullptr, 0 });
          },
          "extraParam is not in the contract" },
        { "the last row dropped", [] (auto& rows) { rows.pop_back(); }, "vibratoSpeed is missing" },
        { "two rows swapped", [] (auto& rows) { std::swap (rows[8], rows[9]); }, "cmdSpeed: the ID is 'cmdSteps'" },
        { "a renamed parameter", [] (auto& rows) { rows[1].name = "Ornament"; }, "ornament: the name" },
        { "a changed ID", [] (auto& rows) { rows[15].id = "volume"; }, "noteVol: the ID" },
        { "a wider range", [] (auto& rows) { rows[14].maximum = 32; }, "patternNoise: the maximum" },
        { "a raised minimum", [] (auto& rows) { rows[0].minimum = 0; }, "sample: the minimum" },
        { "another default", [] (auto& rows) { rows[3].defaultValue = 0; }, "envShape: the default" },
        { "a switch made an integer", [] (auto& rows) { rows[4].isSwitch = false; }, "envMode: the kind" },
        { "a text changed", [] (auto& rows) { rows[6].texts = renamedRatio; }, "ratioIdx: the text of 7" },
        { "a text missing",
          [] (auto& rows) {
              // The texts and numTexts are changed together, so the row's list and its count agree
              // and only the content is shorter.
              rows[3].texts = fewerShapes;
              rows[3].numTexts = 4;
          },
          "envShape: the text of 4" },
        { "hexadecimal shown as decimal", [] (auto& rows) { rows[15].text = ValueText::number; }, "noteVol: the text of 10" },
    };

    for (const auto& c : cases)
    {
        // Each case edits a fresh copy of parameterTable, so edits never accumulate from one case
        // to the next.
        std::vector<ParameterRow> rows (parameterTable.begin(), parameterTable.end());
        c.apply (rows);
        const auto differences = hostContract::differencesFromContract (rows).joinIntoString ("\n");
        // Containment rather than equality: an edit can produce several differences (a swap
        // touches two rows), and only the named one is required.
        EXPECT_TRUE (differences.contains (c.reported)) << c.change << ":\n" << differences;
    }
}
