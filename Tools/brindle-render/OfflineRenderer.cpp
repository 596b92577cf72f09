/*
 * Drives an AudioProcessor through an offline render in blocks whose sizes cycle through the
 * constructor's list. stream does the work: it sorts the parameter changes and applies those that
 * are due before each block. It then cuts the block short at the next change, tempo change or
 * mapped MIDI message, processes it and passes it to the sink. process collects the sink's blocks
 * into one stereo buffer, and render wraps process between prepare and release; stream reads the
 * sample rate from the processor, so prepare must come first.
 */
#include "OfflineRenderer.h"

#include <algorithm>

OfflineRenderer::OfflineRenderer (std::vector<int> blockSizes) : sizes (std::move (blockSizes))
{
    // A size of zero or below would give blocks that never advance start, so such sizes are
    // dropped; if none remain, 512 is used, which keeps getMaximumBlockSize from reading an empty
    // range.
    sizes.erase (std::remove_if (sizes.begin(), sizes.end(), [] (int size) { return size <= 0; }), sizes.end());

    if (sizes.empty())
        sizes.push_back (512);
}

int OfflineRenderer::getMaximumBlockSize() const noexcept
{
    return *std::max_element (sizes.begin(), sizes.end());
}

juce::AudioBuffer<float> OfflineRenderer::render (juce::AudioProcessor& processor, double sampleRate,
                                                  const TimedMidi& events, int numSamples,
                                                  std::vector<ParameterChange> changes, const Progress& progress) const
{
    prepare (processor, sampleRate);
    auto output = process (processor, events, numSamples, std::move (changes), progress);
    release (processor);
    return output;
}

juce::AudioBuffer<float> OfflineRenderer::render (juce::AudioProcessor& processor, double sampleRate,
                                                  const juce::MidiBuffer& events, int numSamples,
                                                  std::vector<ParameterChange> changes, const Progress& progress) const
{
    return render (processor, sampleRate, TimedMidi (events), numSamples, std::move (changes), progress);
}

void OfflineRenderer::prepare (juce::AudioProcessor& processor, double sampleRate) const
{
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, getMaximumBlockSize());
}

void OfflineRenderer::release (juce::AudioProcessor& processor)
{
    processor.releaseResources();
}

juce::AudioBuffer<float> OfflineRenderer::process (juce::AudioProcessor& processor, const juce::MidiBuffer& events,
                                                   int numSamples, std::vector<ParameterChange> changes,
                                                   const Progress& progress) const
{
    return process (processor, TimedMidi (events), numSamples, std::move (changes), progress);
}

juce::AudioBuffer<float> OfflineRenderer::process (juce::AudioProcessor& processor, const TimedMidi& events,
                                                   int numSamples, std::vector<ParameterChange> changes,
                                                   const Progress& progress) const
{
    // A negative numSamples gives an empty buffer; each block from the sink is copied at
    // `written`, the running count of frames, so the blocks land end to end.
    juce::AudioBuffer<float> output (2, juce::jmax (0, numSamples));
    output.clear();
    int written = 0;

    stream (processor, events, numSamples, std::move (changes),
            [&] (const juce::AudioBuffer<float>& block, int numFrames)
            {
                for (int channel = 0; channel < 2; ++channel)
                    output.copyFrom (channel, written, block, juce::jmin (channel, block.getNumChannels() - 1), 0, numFrames);
                written += numFrames;
                return true;
            },
            progress);
    return output;
}

bool OfflineRenderer::stream (juce::AudioProcessor& processor, const TimedMidi& events, std::int64_t numSamples,
                              std::vector<ParameterChange> changes, const BlockSink& sink, const Progress& progress) const
{
    // A stable sort keeps changes at one position in the caller's order, so when two changes set
    // one parameter at the same sample, the later one in the list is applied last and wins.
    std::stable_sort (changes.begin(), changes.end(),
                      [] (const auto& a, const auto& b) { return a.samplePosition < b.samplePosition; });

    // The block has at least two channels, so the sink always finds a left and a right; it is
    // allocated once at the largest block size.
    const auto channels = juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, getMaximumBlockSize());
    juce::MidiBuffer blockEvents;

    // The play head is the processor's only while this render runs.
    RenderPlayHead playHead (processor.getSampleRate(), tempos);
    // Clears the processor's play head on every exit, including an early stop by the sink;
    // declared after playHead, it is destroyed first, so the processor never points at a destroyed
    // play head.
    struct PlayHeadFor
    {
        juce::AudioProcessor& processor;
        bool installed;
        ~PlayHeadFor() { if (installed) processor.setPlayHead (nullptr); }
    } const playHeadFor { processor, ! tempos.empty() };
    if (playHeadFor.installed)
        processor.setPlayHead (&playHead);

    auto change = changes.cbegin();
    std::size_t eventCursor = 0;
    std::size_t sizeIndex = 0;
    std::int64_t lastReport = 0;

    for (std::int64_t start = 0; start < numSamples;)
    {
        for (; change != changes.cend() && change->samplePosition <= start; ++change)
            if (change->parameter != nullptr)
                change->parameter->setValueNotifyingHost (change->normalisedValue);

        // The size index advances even when a block is then cut short. Example with sizes {512}
        // and one change at 700: blocks cover 0..512, then 512..700 (cut at the change), then
        // start at 700 with the change applied.
        auto length = static_cast<int> (std::min<std::int64_t> (sizes[sizeIndex], numSamples - start));
        sizeIndex = (sizeIndex + 1) % sizes.size();

        if (change != changes.cend() && change->samplePosition < start + length)
            length = static_cast<int> (change->samplePosition - start);

        // A host tells the tempo once a block: the block ends where it changes.
        if (const auto nextTempo = playHead.moveTo (start); nextTempo > start && nextTempo < start + length)
            length = static_cast<int> (nextTempo - start);

        // JUCE's VST3 hosting hands a controller or wheel message to the plug-in as a parameter
        // change at the start of its block, whatever its offset: the block ends where one falls,
        // so that it acts at its own sample.
        length = static_cast<int> (events.nextMappedMessage (eventCursor, start, start + length) - start);

        blockEvents.clear();
        events.copyBlock (eventCursor, start, length, blockEvents);

        // Resizing keeps the allocation, and length never exceeds the maximum block size, so no
        // memory is allocated here.
        block.setSize (channels, length, false, false, true);
        block.clear();
        processor.processBlock (block, blockEvents);

        // A false from the sink ends the render at once, before progress counts that block.
        if (! sink (block, length))
            return false;

        start += length;

        // Progress is reported at most once per 65536 samples, and always for the last block.
        if (progress && (start - lastReport >= 65536 || start == numSamples))
        {
            progress (start, numSamples);
            lastReport = start;
        }
    }

    return true;
}
