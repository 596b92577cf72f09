// Load and Load All take the tracker world's files beside Brindle's own, told apart by their
// extension: real files in a temporary folder, through the file commands the toolbar runs.

#include "Import/BankLoads.h"
#include "Documents/InstrumentDocuments.h"
#include "Support/DataTestHelpers.h"
#include "Support/TrackerFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using datatest::BankSnapshot;
using Load = BankLoads::LoadOutcome (BankLoads::*) (const juce::File&);

// Every line is tone-on, the first at volume 15 and the rest at 9. The default two lines land as
// envData 15 then 9 in the chosen slot, and 70 lines run past the 64 steps there is room for.
trackerfixture::Sample leadSample (std::size_t numLines = 2)
{
    trackerfixture::Sample sample;
    for (std::size_t i = 0; i < numLines; ++i)
    {
        trackerfixture::Line line;
        line.tone = true;
        line.volume = i == 0 ? 15 : 9;
        sample.lines.push_back (line);
    }
    return sample;
}

// Tracker sample 1 and ornament 1 (offsets 0, 4, 7). Load All puts sample 1 in slot 0 under the
// name "<stem> S1", which the module cases check.
trackerfixture::Instruments smallModule()
{
    trackerfixture::Instruments instruments;
    instruments.samples[1] = leadSample();
    instruments.ornaments[1] = { 0, { 0, 4, 7 } };
    return instruments;
}

class TrackerFileLoad : public ::testing::Test
{
protected:
    // Load writes into the selected slots, so sample files go to sample 4 and ornament files to
    // ornament 2, the slots the checks read.
    TrackerFileLoad()
    {
        bank.selectSample (4);
        bank.selectOrnament (2);
    }

    // Writes the bytes under the given name in the temporary folder and returns that file for a
    // load command.
    juce::File write (const juce::String& name, const std::string& bytes)
    {
        const auto file = folder.file (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    // Members are built in declaration order, and history and commands are built from bank, so
    // bank must be declared first.
    datatest::TemporaryFolder folder;
    InstrumentBank bank;
    EditHistory history { bank };
    BankLoads commands { bank, history };
};
} // namespace

TEST_F (TrackerFileLoad, EachKindOfTrackerFileLandsWhereItsButtonLoads)
{
    const auto module = smallModule();
    InstrumentBank brindleBank;
    brindleBank.setSampleName (0, "From a bank doc");
    const auto bankText = documents::bankDocument (brindleBank);

    // Each case pairs a file with the command the toolbar would run on it and a check of the slots
    // it should fill. load is a BankLoads member pointer, called below through commands.
    const struct
    {
        const char* fileName;
        std::string bytes;
        Load load;
        std::function<void (const InstrumentBank&)> check;
    } cases[] {
        { "lead.vts", trackerfixture::vtsText (leadSample()), &BankLoads::loadSampleFrom, [] (const InstrumentBank& b) {
              EXPECT_EQ (b.sampleNames()[4], "lead");
              EXPECT_EQ (b.tables().envData[4][0].get(), 15);
              EXPECT_EQ (b.tables().envData[4][1].get(), 9);
              // Slot 3 is reset to its default name before each case, so any other name here means
              // the file wrote beyond slot 4.
              EXPECT_EQ (b.sampleNames()[3], InstrumentBank::defaultSampleName (3)) << "one slot only";
          } },
        { "trill.vto", trackerfixture::vtoText ({ 0, { 0, 12 } }), &BankLoads::loadOrnamentFrom, [] (const InstrumentBank& b) {
              EXPECT_EQ (b.ornamentNames()[2], "trill");
              EXPECT_EQ (b.tables().ornData[2][1].get(), 12);
          } },
        { "song.pt3", trackerfixture::pt3Bytes (module), &BankLoads::loadAllFrom, [] (const InstrumentBank& b) {
              // 15 is the module sample's first volume, and 7 is the third offset of ornament 1.
              EXPECT_EQ (b.sampleNames()[0], "song S1");
              EXPECT_EQ (b.tables().envData[0][0].get(), 15);
              EXPECT_EQ (b.tables().ornData[1][2].get(), 7);
          } },
        { "song.vt2", trackerfixture::textModule (module, trackerfixture::MaskStyle::dots), &BankLoads::loadAllFrom,
          [] (const InstrumentBank& b) { EXPECT_EQ (b.sampleNames()[0], "song S1"); EXPECT_EQ (b.tables().ornData[1][1].get(), 4); } },
        { "song.txt", trackerfixture::textModule (module, trackerfixture::MaskStyle::dots), &BankLoads::loadAllFrom,
          [] (const InstrumentBank& b) { EXPECT_EQ (b.sampleNames()[0], "song S1"); } },
        { "bank.txt", bankText.toStdString(), &BankLoads::loadAllFrom,   // a bank document called .txt stays one
          [] (const InstrumentBank& b) { EXPECT_EQ (b.sampleNames()[0], "From a bank doc"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        // Re-patterning before each case covers what earlier cases wrote, so each check sees only
        // this load's values.
        datatest::patterned (31).applyTo (bank);
        bank.setSampleName (3, InstrumentBank::defaultSampleName (3));
        // Taken before the load, so the checks below compare increments and not totals.
        const auto steps = history.numUndoSteps();
        const auto notices = commands.lastNotice().serial;

        const auto outcome = (commands.*c.load) (write (c.fileName, c.bytes));
        EXPECT_TRUE (outcome.accepted()) << outcome.reason;
        c.check (bank);
        EXPECT_EQ (history.numUndoSteps(), steps + 1) << "one step, like a Brindle file";
        // Notices are counted by serial: an unchanged serial means the load posted nothing.
        EXPECT_EQ (commands.lastNotice().serial, notices) << "an exact import says nothing: " << commands.lastNotice().text;
    }
}

TEST_F (TrackerFileLoad, ARefusedTrackerFileChangesNothingAndSaysWhy)
{
    const struct
    {
        const char* fileName;
        std::string bytes;
        Load load;
        const char* notice;
    } cases[] {
        { "noise.pt3", std::string (300, 'x'), &BankLoads::loadAllFrom, "Load All refused: " },
        { "cut.pt3", trackerfixture::pt3Bytes (smallModule()).substr (0, 120), &BankLoads::loadAllFrom, "Load All refused: " },
        { "huge.pt3", std::string (300 * 1024, '\0'), &BankLoads::loadAllFrom, "Load All refused: too large" },
        { "letter.vts", "Dear musician,\nthis is no sample.\n", &BankLoads::loadSampleFrom, "Load refused: " },
        { "empty.vto", "", &BankLoads::loadOrnamentFrom, "Load refused: " },
        { "notes.vt2", "[Module]\n\n[Sample1]\nthis is not a sample line\n", &BankLoads::loadAllFrom, "Load All refused: " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        datatest::patterned (47).applyTo (bank);
        // The snapshot covers the whole bank, so a refused load that wrote anything at all fails
        // here and reports the first difference.
        const auto before = BankSnapshot::of (bank);
        const auto serial = commands.lastNotice().serial;

        const auto outcome = (commands.*c.load) (write (c.fileName, c.bytes));
        EXPECT_FALSE (outcome.accepted());
        EXPECT_EQ (BankSnapshot::of (bank), before) << before.firstDifference (BankSnapshot::of (bank));
        // A refusal posts exactly one notice, flagged refused, whose text starts with the
        // command's prefix: "Load All refused: " for modules, "Load refused: " for single files.
        // Its reason must be 1 to 30 characters long.
        EXPECT_EQ (commands.lastNotice().serial, serial + 1);
        EXPECT_TRUE (commands.lastNotice().refused);
        EXPECT_TRUE (commands.lastNotice().text.startsWith (c.notice)) << commands.lastNotice().text;
        EXPECT_GT (commands.lastNotice().reason.length(), 0);
        EXPECT_LE (commands.lastNotice().reason.length(), 30) << commands.lastNotice().reason;
    }
}

TEST_F (TrackerFileLoad, AnImportThatCannotBeExactLoadsAndSaysWhere)
{
    // 70 lines: the steps past 64 have no room.
    const auto outcome = commands.loadSampleFrom (write ("long.vts", trackerfixture::vtsText (leadSample (70))));
    // Accepted despite the cut: the stem still names slot 4, and one notice that is not a refusal,
    // beginning "Load: ", reports the cut. The serial is 1 because the fixture is fresh.
    ASSERT_TRUE (outcome.accepted());
    EXPECT_EQ (bank.sampleNames()[4], "long");
    EXPECT_EQ (commands.lastNotice().serial, 1u);
    EXPECT_FALSE (commands.lastNotice().refused);
    EXPECT_TRUE (commands.lastNotice().text.startsWith ("Load: ")) << commands.lastNotice().text;
}

// What Load All says of a module is about what it loaded: the frame rate it was made for, and
// never the second chip of a TurboSound module, which it does not load.
TEST_F (TrackerFileLoad, LoadAllSaysWhatItLoadedAndNothingOfTheSecondChip)
{
    auto wobbling = smallModule();
    // Sample 2 is a single envelope line with an unkept field 3, a step the import cannot make
    // exact. A module whose loaded chip holds it therefore gives an "S2 steps 0" notice.
    wobbling.samples[2] = { 0, { [] { trackerfixture::Line l; l.envelope = true; l.field = 3; l.volume = 15; return l; }() } };
    const auto exact = smallModule();

    struct Case { const char* file; std::string bytes; const char* notice; };
    // A nullptr notice means the load must post none: in both pairs, the inexact or 60 Hz module
    // is the second chip.
    const Case cases[] = {
        { "slow.vt2", trackerfixture::textModule (exact, trackerfixture::MaskStyle::dots, false, "48828"),
          "Load All: made for 48.828 Hz frames, plays at 50 Hz (2.4% faster)" },
        { "pair.pt3", trackerfixture::turboSoundPair (trackerfixture::pt3Bytes (exact), trackerfixture::pt3Bytes (wobbling)), nullptr },
        { "pair.vt2", trackerfixture::textModule (exact, trackerfixture::MaskStyle::dots)
                      + trackerfixture::textModule (wobbling, trackerfixture::MaskStyle::dots, false, "60000"), nullptr },
        { "first.pt3", trackerfixture::turboSoundPair (trackerfixture::pt3Bytes (wobbling), trackerfixture::pt3Bytes (exact)),
          "Load All: S2 steps 0: envelope differs from the tracker" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto serial = commands.lastNotice().serial;
        ASSERT_TRUE (commands.loadAllFrom (write (c.file, c.bytes)).accepted());
        // The loaded chip in every case carries smallModule's ornament 1, so offset 7 confirms the
        // load reached the bank.
        EXPECT_EQ (bank.tables().ornData[1][2].get(), 7);

        if (c.notice == nullptr)
        {
            EXPECT_EQ (commands.lastNotice().serial, serial) << commands.lastNotice().text;
            continue;
        }

        EXPECT_EQ (commands.lastNotice().serial, serial + 1);
        EXPECT_EQ (commands.lastNotice().text, c.notice);
        EXPECT_FALSE (commands.lastNotice().refused);
    }
}
