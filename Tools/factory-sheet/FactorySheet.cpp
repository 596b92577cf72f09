// Draws one picture per factory bank: each sample played as a held note for one second through
// the processor, its waveform over that second (the lowest and highest output within a tick
// around each column of pixels) under its name. Also prints every sample's peak and level as a Markdown table.
//
//   factory-sheet OUT_FOLDER      writes OUT_FOLDER/factory-<bank>.png for every bank
//
// Samples that enable the hardware envelope play with envelope shape "8" (a falling sawtooth),
// the others with the default "F"; every note is 48 (C3) at 48 kHz.

#include "Import/FactoryBanks.h"
#include "Processor/BrindleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 1;
// 48000 samples: one second at the rate above.
constexpr int length = static_cast<int> (rate) * seconds;
constexpr int note = 48;
// 48000 / 512 is 93.75, so play runs 93 full blocks and a last one of 384 samples.
constexpr int blockSize = 512;

// The loop below places slot k at column k % 4, row k / 4. The image is 8 + 4 × 308 = 1240 by 36 +
// 4 × 158 = 668 pixels.
constexpr int columns = 4, rows = 4;
constexpr int cellWidth = 300, cellHeight = 150, titleHeight = 36, margin = 8;

const juce::Colour background { 0xff15171c }, cellBackground { 0xff1f232b }, wave { 0xff7fd1a8 },
    text { 0xffe8e8e8 }, dimText { 0xff8a93a3 }, axis { 0xff353b47 };

bool usesEnvelope (const InstrumentBank& bank, int slot)
{
    const auto s = static_cast<std::size_t> (slot);
    // Only steps 0 through the loop end, inclusive, are checked; a nonzero maskEData value on any
    // of them counts.
    for (int step = 0; step <= bank.tables().sampleLoopEnd[s]; ++step)
        if (bank.tables().maskEData[s][static_cast<std::size_t> (step)] != 0)
            return true;
    return false;
}

void setParameter (BrindleAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

std::vector<float> play (const juce::String& bankName, int slot, bool envelope)
{
    // Each note gets a fresh processor, so nothing from the previous sample's note carries over.
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    factoryBanks::load (processor.getBank(), bankName);
    // The sample parameter counts from 1, while slots count from 0.
    setParameter (processor, idOf (Param::sample), static_cast<float> (slot + 1));
    setParameter (processor, idOf (Param::envShape), envelope ? 0.0f : 4.0f);

    std::vector<float> out;
    out.reserve (length);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The note-on sits at offset 0 of the first block only. The buffer is cleared after that block
    // and no note-off is ever sent, so the note is held for the whole second.
    midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        // Reallocation is avoided, so shrinking for the short last block reuses the existing
        // memory.
        buffer.setSize (2, n, false, false, true);
        processor.processBlock (buffer, midi);
        midi.clear();
        // Only the left channel is kept.
        for (int i = 0; i < n; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

struct Levels
{
    float peak = 0.0f;
    double acRms = 0.0;
};

// The peak is the largest absolute sample. acRms is measured about the mean, so a steady offset
// adds nothing: a constant 0.1 gives mean 0.1 and acRms 0, shown as -120 dB.
Levels measure (const std::vector<float>& out)
{
    double sum = 0.0;
    Levels levels;
    for (auto v : out)
    {
        sum += static_cast<double> (v);
        levels.peak = std::max (levels.peak, std::abs (v));
    }
    const auto mean = sum / static_cast<double> (out.size());
    double squares = 0.0;
    for (auto v : out)
        squares += (static_cast<double> (v) - mean) * (static_cast<double> (v) - mean);
    levels.acRms = std::sqrt (squares / static_cast<double> (out.size()));
    return levels;
}

juce::String decibels (double gain)
{
    // A gain of zero, or anything below -120 dB, prints as -120. The result has one decimal place.
    return juce::String (juce::Decibels::gainToDecibels (gain, -120.0), 1);
}

// The chip's output is 0 .. 0.25: the cell's height shows that range.
void drawCell (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& title, const juce::String& caption,
               const std::vector<float>& out)
{
    g.setColour (cellBackground);
    g.fillRect (cell);

    auto area = cell.reduced (6);
    auto header = area.removeFromTop (18);
    g.setColour (text);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (title, header, juce::Justification::centredLeft);
    g.setColour (dimText);
    g.setFont (juce::Font (11.0f));
    g.drawText (caption, header, juce::Justification::centredRight);

    g.setColour (axis);
    g.drawHorizontalLine (area.getBottom(), static_cast<float> (area.getX()), static_cast<float> (area.getRight()));

    g.setColour (wave);
    const auto width = area.getWidth();
    const auto toY = [&] (float v)
    { return static_cast<float> (area.getBottom()) - juce::jlimit (0.0f, 1.0f, v / 0.25f) * static_cast<float> (area.getHeight()); };

    // Each column spans a tick (20 ms) around its time: the level the sample gives each tick,
    // whatever the note's period, rather than stripes where a column holds half a cycle.
    const auto window = static_cast<long> (rate / 50.0);
    const auto total = static_cast<long> (out.size());

    for (int x = 0; x < width; ++x)
    {
        // Columns are 160 samples apart across the 300-pixel area: x = 150 centres on sample
        // 24000, with its window running from 23520 to 24480.
        const auto centre = total * x / width;
        // The window is clamped to the buffer, so column 0 covers only samples 0 to 479.
        const auto from = static_cast<std::size_t> (std::max (0L, centre - window / 2));
        const auto to = static_cast<std::size_t> (std::min (total, centre + window / 2));
        auto low = out[from], high = out[from];
        for (auto i = from; i < to; ++i)
        {
            low = std::min (low, out[i]);
            high = std::max (high, out[i]);
        }
        const auto px = static_cast<float> (area.getX() + x);
        // One pixel is added below the low point so that a flat stretch still draws a visible
        // line.
        g.drawLine (px + 0.5f, toY (high), px + 0.5f, toY (low) + 1.0f, 1.0f);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: factory-sheet OUT_FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // The result is not checked here; a folder that cannot be written shows up below as a failed
    // PNG.
    folder.createDirectory();

    std::cout << "| Bank | Slot | Sample | Envelope shape | Peak (dBFS) | Level about the mean (dB RMS) |\n"
              << "|---|---|---|---|---|---|\n";

    for (const auto& bankName : factoryBanks::names())
    {
        InstrumentBank bank;
        // This bank supplies only names and the envelope check; play loads the same bank again
        // into each processor.
        factoryBanks::load (bank, bankName);

        // The final argument clears the image before anything is drawn on it.
        juce::Image image (juce::Image::RGB, margin + columns * (cellWidth + margin),
                           titleHeight + rows * (cellHeight + margin), true);
        juce::Graphics g (image);
        g.fillAll (background);
        g.setColour (text);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText ("Factory bank \"" + bankName + "\": each sample, note 48 held for 1 s at 48 kHz (output range per 20 ms)",
                    juce::Rectangle<int> (margin, 0, image.getWidth() - 2 * margin, titleHeight),
                    juce::Justification::centredLeft);

        for (int slot = 0; slot < bank::numSamples; ++slot)
        {
            const auto envelope = usesEnvelope (bank, slot);
            const auto out = play (bankName, slot, envelope);
            const auto levels = measure (out);
            const auto& name = bank.sampleNames()[static_cast<std::size_t> (slot)];

            const juce::Rectangle<int> cell (margin + (slot % columns) * (cellWidth + margin),
                                             titleHeight + (slot / columns) * (cellHeight + margin), cellWidth, cellHeight);
            drawCell (g, cell, juce::String (slot + 1) + " " + name,
                      (envelope ? "env 8, " : "") + juce::String ("peak ") + decibels (levels.peak) + " dB", out);

            std::cout << "| " << bankName << " | " << slot + 1 << " | " << name << " | " << (envelope ? "8" : "F") << " | "
                      << decibels (levels.peak) << " | " << decibels (levels.acRms) << " |\n";
        }

        const auto file = folder.getChildFile ("factory-" + bankName + ".png");
        // The old file is deleted because FileOutputStream appends to an existing file.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            // The tool stops at the first failed file. PNGs and table rows from earlier banks are
            // already written.
            return 1;
        }
    }

    return 0;
}
