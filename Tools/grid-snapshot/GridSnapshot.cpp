// Renders the tracker grid to a PNG file with JUCE's software renderer; needs no display.
//
//   grid-snapshot OUT.png [--demo] [--ornament-view] [--page P] [--sample S] [--ornament O]
//                 [--play STEP] [--file-set] [--confirm 1|2] [--refused FILE] [--size WxH]
//
// --demo fills sample 1 and ornament 1 with a small pattern, so that every kind of cell shows.
// --confirm presses Reset (1) or Reset All (2) so that the question is on show; the view
// decides whether it asks about the sample or the ornament. --refused loads FILE as a sample, as
// the Load button does, so that a refusal's notice is on show.

#include "Editor/ProcessorGridModel.h"
#include "Grid/TrackerGrid.h"
#include "Processor/BrindleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// This simulates a left-button click. The same event is used for the press and the release, so no
// drag is seen between them.
void pressAt (TrackerGrid& grid, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), position,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &grid, &grid, now, position, now, 1, false);
    grid.mouseDown (press);
    grid.mouseUp (press.withNewPosition (position));
}

// Example, step 5 of the first sample slot: volume 10, noise 35 % 32 = 3, toneOffset 0 (5 % 5 ==
// 0), toneOn 1, noiseOn 1, envelopeOn 1 (5 % 4 == 1), volumeOperation 2, toneOperation 0 and
// envelopeOperation 0.
void fillDemoBank (InstrumentBank& bank)
{
    constexpr std::size_t s = 0;
    for (std::size_t step = 0; step < 20; ++step)
    {
        const auto n = static_cast<int> (step);
        bank.setSampleStep (stepField::volume, static_cast<int> (s), static_cast<int> (step), juce::jmax (0, 15 - n));
        bank.setSampleStep (stepField::noise, static_cast<int> (s), static_cast<int> (step), (n * 7) % 32);
        bank.setSampleStep (stepField::toneOffset, static_cast<int> (s), static_cast<int> (step), n % 5 == 0 ? 0 : (n % 2 == 0 ? 16 * n : -3 * n));
        bank.setSampleStep (stepField::toneOn, static_cast<int> (s), static_cast<int> (step), n % 3 == 0 ? 0 : 1);
        bank.setSampleStep (stepField::noiseOn, static_cast<int> (s), static_cast<int> (step), n % 2);
        bank.setSampleStep (stepField::envelopeOn, static_cast<int> (s), static_cast<int> (step), n % 4 == 1 ? 1 : 0);
        bank.setSampleStep (stepField::volumeOperation, static_cast<int> (s), static_cast<int> (step), n % 3);
        bank.setSampleStep (stepField::toneOperation, static_cast<int> (s), static_cast<int> (step), n % 4 == 2 ? 1 : 0);
        bank.setSampleStep (stepField::envelopeOperation, static_cast<int> (s), static_cast<int> (step), n % 5 == 3 ? 1 : 0);
    }
    bank.setSampleLoopStart (static_cast<int> (s), 4);
    bank.setSampleLoopEnd (static_cast<int> (s), 11);
    bank.setSampleName (static_cast<int> (s), "Lead pluck");

    constexpr int arpeggio[] { 0, 4, 7, 12, -12, 0, 24, -5 };
    // Ornament 1 gets 24 steps that repeat the 8-value arpeggio three times. Ornaments are
    // addressed from 1 here, while samples are addressed from 0.
    for (std::size_t step = 0; step < 24; ++step)
        bank.setOrnamentStep (1, static_cast<int> (step), arpeggio[step % 8]);
    bank.setOrnamentLoopStart (1, 8);
    bank.setOrnamentLoopEnd (1, 15);
    bank.setOrnamentName (1, "Major arp");
}

// The fallback is returned when the flag is absent or is the last argument. A value that is not a
// number gives 0.
int intOption (const juce::StringArray& args, const char* name, int fallback)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1].getIntValue() : fallback;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // The first argument must be the output path, not an option.
    if (args.isEmpty() || args[0].startsWith ("-"))
    {
        std::cerr << "usage: grid-snapshot OUT.png [--demo] [--ornament-view] [--page P] [--sample S]"
                     " [--ornament O] [--play STEP] [--file-set] [--confirm 1|2] [--size WxH]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    BrindleAudioProcessor processor;
    auto& bank = processor.getBank();

    if (args.contains ("--demo"))
        fillDemoBank (bank);

    // --sample counts from 1. The --ornament value is passed on unchanged and defaults to 0.
    bank.selectSample (intOption (args, "--sample", 1) - 1);
    bank.selectOrnament (intOption (args, "--ornament", 0));
    // Without --play this is -1.
    processor.currentSampleStep = intOption (args, "--play", -1);

    int width = 756, height = 224;
    if (const auto index = args.indexOf ("--size"); index >= 0 && index + 1 < args.size())
    {
        // Example: "800x300" gives 800 by 300. Text with no "x" keeps the whole string as the
        // width and gives a height of 0, which the check below refuses.
        width = args[index + 1].upToFirstOccurrenceOf ("x", false, false).getIntValue();
        height = args[index + 1].fromFirstOccurrenceOf ("x", false, false).getIntValue();
    }

    if (width < 100 || height < 160)
    {
        std::cerr << "grid-snapshot: size too small\n";
        return 2;
    }

    TrackerGrid grid (gridModelOf (processor));
    grid.setSize (width, height);
    grid.setPage (intOption (args, "--page", 1) - 1);

    if (args.contains ("--ornament-view"))
        pressAt (grid, { 12.0f, static_cast<float> (height) - 10.0f });

    // The header areas exist once the grid has painted.
    grid.createComponentSnapshot (grid.getLocalBounds());

    if (args.contains ("--file-set"))
        pressAt (grid, grid.getToggleArea().getCentre());

    if (const auto question = intOption (args, "--confirm", 0); question == 1 || question == 2)
        pressAt (grid, grid.getButtonArea (question == 1 ? ToolbarControl::resetOrSaveAll : ToolbarControl::resetAllOrLoadAll).getCentre());

    if (const auto refused = args.indexOf ("--refused"); refused >= 0 && refused + 1 < args.size())
    {
        // The path is taken relative to the working directory. The grid does not see the outcome
        // of the load until pollChanges runs.
        processor.getBankLoads().loadSampleFrom (juce::File::getCurrentWorkingDirectory().getChildFile (args[refused + 1]));
        grid.pollChanges();
    }

    const auto image = grid.createComponentSnapshot (grid.getLocalBounds());
    juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
    // The old file is deleted because FileOutputStream appends to an existing file rather than
    // replacing it.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "grid-snapshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
