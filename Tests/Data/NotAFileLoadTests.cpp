// Load and Load All given paths that are not regular files, or a file that will not hold still:
// every kind of file each button takes, through the loads the toolbar runs, on a real processor.
// A reader that blocked on the pipe or read /dev/zero without end would hang the host's window;
// here the watchdog ends the test program instead.

#include "Import/BankLoads.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Support/DataTestHelpers.h"
#include "Support/OddFiles.h"
#include "Support/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using datatest::BankSnapshot;
using Target = BankLoads::Target;

struct Button
{
    const char* fileName;   // the extension decides the kind of file read
    Target target;
};

const Button buttons[] {
    { "odd.brsmp", Target::sample },   { "odd.vts", Target::sample },
    { "odd.brorn", Target::ornament }, { "odd.vto", Target::ornament },
    { "odd.brall", Target::bank },     { "odd.pt3", Target::bank },
    { "odd.vt2", Target::bank },       { "odd.txt", Target::bank },
};
} // namespace

TEST (NotAFileLoad, IsRefusedAtOnceAndMovesNothing)
{
    datatest::TemporaryFolder folder;
    BrindleAudioProcessor processor;
    auto& bank = processor.getBank();
    auto& loads = processor.getBankLoads();
    datatest::patterned (17).applyTo (bank);
    bank.selectSample (6);
    bank.selectOrnament (4);

    for (const auto& odd : oddFiles::cases())
    {
        for (const auto& button : buttons)
        {
            const auto label = juce::String (odd.label) + " called " + button.fileName;
            SCOPED_TRACE (label);

            const auto file = folder.file (button.fileName);
            const auto cap = fileKinds::kindOf (button.target, button.fileName, "", 0).maxBytes;
            const oddFiles::Entry entry (odd.kind, file, cap);
            ASSERT_TRUE (entry.made);

            test_support::HostNotifications notifications (processor);
            const auto before = BankSnapshot::of (bank);
            const auto steps = processor.getEditHistory().numUndoSteps();
            const auto serial = loads.lastNotice().serial;
            const auto started = juce::Time::getMillisecondCounterHiRes();

            BankLoads::LoadOutcome outcome;
            {
                const oddFiles::Watchdog watchdog (label.toStdString(), std::chrono::seconds (20));
                outcome = loads.loadFrom (file, button.target);
            }
            const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

            EXPECT_LT (elapsedMs, 1000.0);
            EXPECT_FALSE (outcome.accepted());
            EXPECT_EQ (BankSnapshot::of (bank), before) << before.firstDifference (BankSnapshot::of (bank));
            EXPECT_EQ (processor.getEditHistory().numUndoSteps(), steps);
            EXPECT_EQ (loads.lastNotice().serial, serial + 1);
            EXPECT_EQ (loads.lastNotice().text, BankLoads::captionFor (button.target) + juce::String (" refused: ") + outcome.reason);

            if (odd.kind == oddFiles::Kind::growing)
            {
                // A regular file: refused as too large, or for what the reader found in the part
                // it read. Only a sample load tells the host of a file it opened, as it always has.
                EXPECT_TRUE (outcome.reason.isNotEmpty());
                EXPECT_EQ (notifications.count, button.target == Target::sample ? 1 : 0);
            }
            else
            {
                EXPECT_EQ (outcome.refusal, documents::RefusalReason::notRegularFile);
                EXPECT_EQ (outcome.reason, "not a regular file");
                EXPECT_EQ (notifications.count, 0);
            }
        }
    }
}
