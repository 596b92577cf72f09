// Opens the editor on a fresh processor at a given size and writes what it draws to a PNG.
#include "Processor/BrindleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
int usage()
{
    std::cerr << "usage: editor-snapshot WIDTH HEIGHT OUTPUT.png [--about]\n";
    return 2;
}

// The old file is deleted first because FileOutputStream appends to an existing file instead of
// replacing it.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
        return usage();

    // getIntValue gives 0 for text that is not a number, which the check below refuses.
    const auto width = juce::String (argv[1]).getIntValue();
    const auto height = juce::String (argv[2]).getIntValue();
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
    // Only the fourth argument is examined; anything after it is ignored.
    const auto openAbout = argc > 4 && juce::String (argv[4]) == "--about";
    if (width <= 0 || height <= 0)
        return usage();

    // The initialiser must outlive the processor and the editor, and the inner block destroys both
    // of them first.
    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        BrindleAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setSize (width, height);

        if (openAbout)
            if (auto* about = dynamic_cast<juce::Button*> (editor->findChildWithID ("aboutButton")))
                about->triggerClick();

        // Deliver the asynchronous updates (slider values, command selection, button clicks).
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        // A scale of 1.0 makes one image pixel per component unit, so the PNG is WIDTH × HEIGHT.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        if (! writePng (image, output))
        {
            std::cerr << "could not write " << output.getFullPathName() << "\n";
            result = 1;
        }

        // The processor is told its editor is going before the unique_ptr deletes it at the end of
        // the block.
        processor.editorBeingDeleted (editor.get());
    }
    return result;
}
