/*
 * Checks the processor's EditHistory. begin() opens an action, the bank is edited, and commit()
 * records a step only if the bank ended up different. Undo and redo restore whole BankSnapshots,
 * and each one moves the bank's change count and tells the host. A new action after an undo drops
 * the redo steps, and the history keeps at most 200 steps and at most defaultLimits.maxBytes. A
 * state that setStateInformation accepts clears the history and closes an open action, even when
 * it is restored on another thread; a refused state leaves the history alone.
 */
#include "Bank/EditHistory.h"
#include "Documents/JsonGate.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Support/DataTestHelpers.h"
#include "Support/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using datatest::BankSnapshot;
using test_support::HostNotifications;

namespace
{
struct EditHistoryTest : ::testing::Test
{
    // Pattern 41 gives a known starting bank.
    EditHistoryTest() { datatest::patterned (41).applyTo (bank); }

    BankSnapshot now() const { return BankSnapshot::of (bank); }

    // One recorded action: the bank becomes `after`.
    bool record (const juce::String& caption, const BankSnapshot& after)
    {
        history.begin (caption);
        after.applyTo (bank);
        return history.commit();
    }

    BrindleAudioProcessor processor;
    // Declared after `processor`, so the processor is built before these references bind to its
    // bank and history.
    InstrumentBank& bank = processor.getBank();
    EditHistory& history = processor.getEditHistory();
};

TEST_F (EditHistoryTest, UndoAndRedoRestoreEveryValueNameAndLoopPointAndTellTheHost)
{
    HostNotifications notifications (processor);
    const auto before = now();
    // Pattern 42 differs from pattern 41 everywhere, as the comment on this line says.
    const auto after = datatest::patterned (42);   // differs everywhere, names and extremes included

    ASSERT_TRUE (record ("Load All", after));
    EXPECT_EQ (history.undoCaption(), "Load All");
    EXPECT_FALSE (history.canRedo());

    for (int round = 0; round < 2; ++round)
    {
        // An undo and a redo add 2 to the change count in each round, and the two rounds add 4
        // host notifications in all.
        const auto changes = bank.changeCount();
        ASSERT_TRUE (history.undo());
        EXPECT_EQ (now(), before) << before.firstDifference (now());
        EXPECT_EQ (history.redoCaption(), "Load All");
        EXPECT_FALSE (history.canUndo());

        ASSERT_TRUE (history.redo());
        EXPECT_EQ (now(), after) << after.firstDifference (now());
        EXPECT_EQ (bank.changeCount(), changes + 2) << "each undo and redo repaints the window";
    }

    EXPECT_EQ (notifications.count, 4) << "each undo and redo tells the host";
    EXPECT_FALSE (history.redo()) << "nothing left to redo";
}

TEST_F (EditHistoryTest, AnActionThatChangedNothingAddsNoStep)
{
    history.begin ("volume drag");
    const int volume = bank.tables().envData[3][7];
    // `^ 1` flips the lowest bit and the next line restores it, so the bank ends as it began and
    // commit finds nothing to record.
    bank.setSampleStep (stepField::volume, 3, 7, volume ^ 1);
    bank.setSampleStep (stepField::volume, 3, 7, volume);
    EXPECT_FALSE (history.commit());
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.commit()) << "no action open";
}

TEST_F (EditHistoryTest, ANewActionAfterAnUndoDropsTheRedoSteps)
{
    // `first` changes one value and `second` also renames ornament 5, giving two steps.
    auto first = now();
    first.samples[2].fields[datatest::val][9] = 77;
    auto second = first;
    second.ornaments[5].name = "Trill";

    record ("tone offset drag", first);
    record ("ornament name", second);
    history.undo();
    ASSERT_EQ (history.redoCaption(), "ornament name");

    // A third action recorded after undoing `second`. The undo steps are then `first` and `third`:
    // two steps.
    auto third = first;
    third.samples[0].loopEnd = 12;
    ASSERT_TRUE (record ("sample loop", third));
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.numUndoSteps(), 2);
    EXPECT_EQ (history.undoCaption(), "sample loop");
}

TEST_F (EditHistoryTest, KeepsTheNewestTwoHundredSteps)
{
    ASSERT_EQ (EditHistory::defaultLimits.maxSteps, 200);
    std::vector<BankSnapshot> states { now() };

    for (int edit = 0; edit < 230; ++edit)
    {
        auto next = states.back();
        // Each edit writes its own index into one envelope cell: sample edit % 16, step edit % 64.
        // This makes every state differ from the one before.
        next.samples[static_cast<std::size_t> (edit % 16)].fields[datatest::env][static_cast<std::size_t> (edit % 64)] = edit;
        ASSERT_TRUE (record ("volume drag", next));
        states.push_back (next);
    }

    EXPECT_EQ (history.numUndoSteps(), 200);
    while (history.undo()) {}
    // `states[k]` is the bank after k edits. Keeping the newest 200 of 230 steps means undoing all
    // of them reaches `states[30]`.
    EXPECT_EQ (now(), states[30]) << "the 30 oldest steps were dropped";
    EXPECT_EQ (history.numRedoSteps(), 200);
}

TEST_F (EditHistoryTest, LargeLoadsStayUnderTheMemoryCap)
{
    // Banks that differ in every value and whose every name has the longest length a reader
    // admits, each unit three bytes of UTF-8: the largest step a load can make.
    const auto widest = [] (int seed) {
        auto snapshot = datatest::patterned (seed);
        // Every name is maxJsonStringLength copies of U+20AC or U+20AD. Each of those takes three
        // bytes in UTF-8.
        const auto name = juce::String::repeatedString (juce::String::charToString (static_cast<juce::juce_wchar> (0x20ac + seed)),
                                                        inputChecks::maxJsonStringLength);
        for (auto& sample : snapshot.samples)
            sample.name = name;
        for (auto& ornament : snapshot.ornaments)
            ornament.name = name;
        return snapshot;
    };

    std::vector<BankSnapshot> states { now() };
    for (int load = 0; load < 20; ++load)
    {
        // Seeds 50 and 51 alternate, so every load differs from the previous one.
        states.push_back (widest (load % 2 == 0 ? 50 : 51));
        ASSERT_TRUE (record ("Load All", states.back()));
        EXPECT_LE (history.bytesHeld(), EditHistory::defaultLimits.maxBytes) << "after load " << load;
    }

    const auto kept = history.numUndoSteps();
    EXPECT_GE (kept, 12) << "the stated figure";
    EXPECT_LT (kept, 20) << "the cap dropped the oldest";

    while (history.undo()) {}
    // `states` holds 21 banks, so undoing `kept` steps lands on `states[20 - kept]`. For example,
    // with kept = 15 it lands on `states[5]`.
    EXPECT_EQ (now(), states[static_cast<std::size_t> (20 - kept)]);
}

TEST_F (EditHistoryTest, AnAcceptedStateClearsTheHistoryAndARefusedOneDoesNot)
{
    BrindleAudioProcessor source;
    datatest::patterned (43).applyTo (source.getBank());
    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto edited = now();
    edited.samples[1].name = "Kick";
    record ("sample name", edited);
    history.undo();
    // Record, undo and record again, so that a redo step exists before the states are restored.
    record ("sample name", edited);
    history.undo();
    ASSERT_TRUE (history.canRedo());

    const char garbage[] = "not a state";
    // sizeof includes the terminating zero. The processor refuses this state and must keep the
    // redo step.
    processor.setStateInformation (garbage, static_cast<int> (sizeof (garbage)));
    EXPECT_TRUE (history.canRedo());

    // A host may restore on a thread of its own while an action is open on the message thread.
    history.begin ("volume drag");
    // The history's action is open on this thread while the accepted state is restored on another
    // thread. join() waits for the restore to finish.
    std::thread hostThread ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    hostThread.join();

    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (history.isOpen());
    EXPECT_FALSE (history.commit()) << "the open action saw another bank";
    EXPECT_FALSE (history.undo());
    // The bank is now the restored source bank.
    EXPECT_EQ (now(), BankSnapshot::of (source.getBank()));
}
} // namespace
