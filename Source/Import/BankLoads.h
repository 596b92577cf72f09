#pragma once

#include "Bank/EditHistory.h"
#include "Bank/InstrumentBank.h"
#include "Documents/InstrumentDocuments.h"
#include "FileKinds.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Every way the bank changes from a file or from the factory banks: Load and Load All (Brindle's
// own files and the tracker world's, see FileKinds.h) and the factory's whole bank, one sample or
// one ornament. Each goes through one step (`load` below): it opens a step of the history named
// after what asked for it ("Load", "Load All", "Load bank drums"), applies, commits, and tells the
// host by one rule. Owned beside the bank it serves (by the processor), so that a message posted
// by a finished load never outlives the bank. Message thread only. A refused file, or an import
// that could not be exact, is kept as the last notice for the window to show; so is a save that
// could not be written, which the window's file commands report here.
class BankLoads
{
public:
    using Target = fileKinds::Target;

    // What a load came to: accepted, or refused with the reason in a few words ("not UTF-8
    // text", "not a regular file"; at most 30 characters, for the grid's header).
    struct LoadOutcome
    {
        documents::RefusalReason refusal = documents::RefusalReason::none;
        juce::String reason;   // empty when accepted

        bool accepted() const noexcept { return refusal == documents::RefusalReason::none; }
    };

    // The last refused load or save, or the last import that could not be exact. `serial` advances
    // with every such load and only then (0: none yet), so a window that polls it sees each
    // once, also one that happened while it was closed; `millisecondCounter`
    // (juce::Time::getMillisecondCounter at the load) tells it how old the notice is.
    struct Notice
    {
        std::uint32_t serial = 0;
        juce::String text;     // "Load refused: not UTF-8 text", "Save All refused: disk is full",
                               // "Load All: S3 steps 4, 5: envelope differs ..."
        juce::String reason;   // a refusal's reason alone, as in LoadOutcome; empty for an import
        std::uint32_t millisecondCounter = 0;
        bool refused = false;
    };

    BankLoads (InstrumentBank& bankToServe, EditHistory& historyToRecordIn);
    ~BankLoads();

    // Reads the file into the current sample, the current ornament (slot 0 included) or the
    // bank, by its kind (FileKinds.h). A file that is not there or not a regular file moves
    // nothing; one that was read and refused leaves the bank as it was. Either becomes the last
    // notice.
    LoadOutcome loadFrom (const juce::File& file, Target target);
    LoadOutcome loadSampleFrom (const juce::File& file)   { return loadFrom (file, Target::sample); }
    LoadOutcome loadOrnamentFrom (const juce::File& file) { return loadFrom (file, Target::ornament); }
    LoadOutcome loadAllFrom (const juce::File& file)      { return loadFrom (file, Target::bank); }

    // A factory bank (see FactoryBanks.h) whole, as Load All; or one of its samples (slot 0..15
    // there) into the current sample slot; or one of its ornaments (1..16 there) into the
    // current ornament slot, never into slot 0 (no ornament). False, with nothing changed, for
    // an unknown bank or slot.
    bool loadFactoryBank (const juce::String& name);
    bool loadFactorySample (const juce::String& name, int factorySlot);
    bool loadFactoryOrnament (const juce::String& name, int factorySlot);

    Notice lastNotice() const { return notice; }

    // A save of the target's document that could not be written, with the reason in a few
    // words ("disk is full"): "Save refused: ..." ("Save All" for the bank) becomes the last
    // notice, in the red of a refused load.
    void tellSaveRefused (Target target, const juce::String& reason);

    // The button that asks for a file load: "Load", or "Load All" for the bank. Its history
    // step and its notices are named after it.
    static const char* captionFor (Target target) noexcept;

    // The refusal reason as the musician reads it, for a document of the given target.
    static juce::String describe (documents::RefusalReason reason, Target target);

private:
    enum class Source
    {
        file,
        factory
    };

    // The one load step: a history step named `caption` around `apply`; then the host is told,
    // after the load has returned, when the load was accepted, and by a sample load from a file
    // also when the file was refused (loads of a sample have always announced any file they
    // opened, and stored projects and hosts may rely on it).
    fileKinds::Reading load (const juce::String& caption, Target target, Source source,
                             const std::function<fileKinds::Reading (InstrumentBank&)>& apply);

    LoadOutcome refuse (Target target, const fileKinds::Reading& reading);
    void tell (const juce::String& text, const juce::String& reason, bool refused);

    // Posts the message that runs the bank's markTrackerDataChanged on the message thread,
    // unless the bank is gone by then. (The change count it advances repaints an open window.)
    void postTrackerDataChanged();

    InstrumentBank& bank;
    EditHistory& history;

    // Shared with posted messages; cleared on destruction, read on the message thread.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    Notice notice;

    JUCE_DECLARE_NON_COPYABLE (BankLoads)
};
