/*
 * Runs every change of the bank from a file or a factory bank through one step. `load` wraps the
 * caller's apply function in a begin/commit pair of the edit history, then decides whether to post
 * a TrackerDataChangedMessage. `loadFrom` opens a file by its kind and reads it into the slot
 * current at that moment; it turns refusals and inexact imports into the stored notice through
 * `refuse` and `tell`. The three factory loads wrap `factoryBanks` calls with `factoryReading`, so
 * they share the same path. The alive token is shared with every posted message and cleared by the
 * destructor, so a message delivered after destruction does nothing.
 */
#include "BankLoads.h"

#include "FactoryBanks.h"

namespace
{
using documents::RefusalReason;
using Target = BankLoads::Target;
using fileKinds::Reading;

// Ends a load with the bank's markTrackerDataChanged once the load that posted it has
// returned. Holds the lifetime token of the loads, and so of the bank they sit beside: a host
// may destroy the instance between posting and delivery.
class TrackerDataChangedMessage : public juce::CallbackMessage
{
public:
    TrackerDataChangedMessage (InstrumentBank& bankToTell, std::shared_ptr<std::atomic<bool>> aliveToken)
        : bank (&bankToTell), alive (std::move (aliveToken))
    {
    }

    // Runs on the message thread once the queue delivers it, after the posting load has returned.
    // The bank is touched only while the token still reads true.
    void messageCallback() override
    {
        if (alive->load())
            bank->markTrackerDataChanged();
    }

private:
    // Not owned, and dereferenced only when `alive` reads true.
    InstrumentBank* bank;
    std::shared_ptr<std::atomic<bool>> alive;
};

// A factory load's verdict: the factory's readers take what they know and refuse the rest.
Reading factoryReading (bool accepted)
{
    // True maps to a default Reading. False maps to a `noSlot` refusal that carries its own words
    // in `reason`, so `refuse` would show those words rather than describe's.
    return accepted ? Reading {} : Reading { RefusalReason::noSlot, "no such factory instrument", {} };
}

// One line for the musician: the first notice, and how many more there are.
juce::String summary (const std::vector<trackerImport::Notice>& notices)
{
    if (notices.empty())
        return {};

    // Example: three notices give the first notice's text followed by " (+2 more)".
    auto text = notices.front().text();
    if (notices.size() > 1)
        text << " (+" << static_cast<int> (notices.size() - 1) << " more)";
    return text;
}
} // namespace

BankLoads::BankLoads (InstrumentBank& bankToServe, EditHistory& historyToRecordIn)
    : bank (bankToServe), history (historyToRecordIn)
{
}

BankLoads::~BankLoads()
{
    // Any message still queued reads false and skips the bank. The atomic itself lives on in those
    // messages' shared pointers.
    alive->store (false);
}

const char* BankLoads::captionFor (Target target) noexcept
{
    // The same strings name the history step and begin each notice, so the two read alike.
    return target == Target::bank ? "Load All" : "Load";
}

Reading BankLoads::load (const juce::String& caption, Target target, Source source,
                         const std::function<Reading (InstrumentBank&)>& apply)
{
    // Begin and commit always pair around `apply`, whether it accepts or refuses. `apply` runs
    // synchronously, so the references its lambda captures stay valid.
    history.begin (caption);
    const auto reading = apply (bank);
    history.commit();

    // Example: a refused sample file still posts, while a refused factory sample, or a refused
    // ornament or bank file, posts nothing. The post is queued, so the host hears of it only after
    // this step has committed.
    if (reading.accepted() || (source == Source::file && target == Target::sample))
        postTrackerDataChanged();

    return reading;
}

BankLoads::LoadOutcome BankLoads::loadFrom (const juce::File& file, Target target)
{
    const auto opened = fileKinds::open (file, target);

    // Nothing there to open, or not a file at all: nothing moves but the notice.
    if (! opened.found())
        return refuse (target, fileKinds::refusalOf (opened));

    // The slot is the one current when the load runs, not when it was asked for.
    const auto slot = target == Target::ornament ? bank.currentOrnamentSlot() : bank.currentSampleSlot();
    const auto caption = captionFor (target);
    const auto reading = load (caption, target, Source::file,
                               [&] (InstrumentBank& into) { return fileKinds::apply (into, opened, slot); });

    // The history step and any post have already happened; a refusal here only adds the notice.
    if (! reading.accepted())
        return refuse (target, reading);

    // An accepted import may still carry notices. These become a notice marked not refused, with
    // an empty reason.
    if (! reading.notices.empty())
        tell (juce::String (caption) + ": " + summary (reading.notices), {}, false);

    return {};
}

bool BankLoads::loadFactoryBank (const juce::String& name)
{
    // A refused factory load never posts, because the file-and-sample rule in `load` does not
    // apply to `Source::factory`.
    return load ("Load bank " + name, Target::bank, Source::factory, [&] (InstrumentBank& into) {
               return factoryReading (factoryBanks::load (into, name));
           }).accepted();
}

bool BankLoads::loadFactorySample (const juce::String& name, int factorySlot)
{
    const auto names = factoryBanks::sampleNames (name);
    // juce::StringArray gives an empty string for an index out of range. An unknown bank or slot
    // therefore yields the caption "Load sample ", and the load then returns false.
    const auto caption = "Load sample " + names[factorySlot];

    return load (caption, Target::sample, Source::factory, [&] (InstrumentBank& into) {
               return factoryReading (factoryBanks::loadSample (into, name, factorySlot, into.currentSampleSlot()));
           }).accepted();
}

bool BankLoads::loadFactoryOrnament (const juce::String& name, int factorySlot)
{
    const auto names = factoryBanks::ornamentNames (name);
    // Ornament names start at factory slot 1, hence the minus one: `factorySlot` 3 reads
    // `names[2]`.
    const auto caption = "Load ornament " + names[factorySlot - 1];

    return load (caption, Target::ornament, Source::factory, [&] (InstrumentBank& into) {
               // Read inside `apply`, after the history step has begun. Slot 0 is refused here
               // before `factoryBanks` is called, although `loadOrnament` itself accepts target
               // slot 0.
               const auto slot = into.currentOrnamentSlot();
               return factoryReading (slot != 0 && factoryBanks::loadOrnament (into, name, factorySlot, slot));
           }).accepted();
}

BankLoads::LoadOutcome BankLoads::refuse (Target target, const Reading& reading)
{
    // The reader's own words win, and only a blank reason falls back to `describe`. For example, a
    // `noSlot` refusal without words becomes "no slot to load into".
    const auto words = reading.reason.isNotEmpty() ? reading.reason : describe (reading.refusal, target);

    tell (juce::String (captionFor (target)) + " refused: " + words, words, true);
    return { reading.refusal, words };
}

void BankLoads::tellSaveRefused (Target target, const juce::String& reason)
{
    tell (juce::String (target == Target::bank ? "Save All" : "Save") + " refused: " + reason, reason, true);
}

void BankLoads::tell (const juce::String& text, const juce::String& reason, bool refused)
{
    // Each call replaces the notice and advances `serial` by one, so a window comparing serials
    // sees each notice once.
    notice = { notice.serial + 1, text, reason, juce::Time::getMillisecondCounter(), refused };
}

juce::String BankLoads::describe (RefusalReason reason, Target target)
{
    switch (reason)
    {
        case RefusalReason::none:           return {};
        case RefusalReason::unreadable:     return "cannot be read";
        case RefusalReason::notRegularFile: return "not a regular file";
        case RefusalReason::empty:          return "empty file";
        // Integer division rounds down: a limit of 5,000,000 bytes would read "over 4 MiB".
        case RefusalReason::tooLarge:       return "too large (over " + juce::String (documents::maxTextLength / (1024 * 1024)) + " MiB)";
        case RefusalReason::notUtf8:        return "not UTF-8 text";
        case RefusalReason::notJson:        return "not JSON";
        case RefusalReason::nestedTooDeep:  return "nested too deeply";
        case RefusalReason::numberTooLong:  return "a number is too long";
        case RefusalReason::stringTooLong:  return "a name or text is too long";
        case RefusalReason::noSlot:         return "no slot to load into";
        case RefusalReason::foreignFile:    return "not a tracker file it can read";
        // `wrongType` alone breaks out here and takes the target's wording below.
        case RefusalReason::wrongType:      break;
    }

    switch (target)
    {
        case Target::sample:    return "not a Brindle sample file";
        case Target::ornament:  return "not a Brindle ornament file";
        case Target::bank:      break;
    }

    return "not a Brindle bank file";
}

// The message is handed to the JUCE message queue, which releases it after delivery. It holds a
// copy of the alive token, so its check still works after this object is gone.
void BankLoads::postTrackerDataChanged()
{
    (new TrackerDataChangedMessage (bank, alive))->post();
}
