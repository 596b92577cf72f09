#pragma once

#include "BankImage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The undo and redo steps of what the window does to one bank. An action is opened before it
// touches the bank (begin, with the caption the menu shows) and closed when it ends (commit);
// its step keeps, for every value and name that the action changed, the entry before and
// after, so an undo or redo writes back exactly those entries. Bounded by a number of steps
// and by the bytes the steps hold; the oldest go first. Message thread only, but for
// requestClear.
class EditHistory
{
public:
    struct Limits
    {
        int maxSteps;
        std::size_t maxBytes;   // counted as in bytesHeld; the newest step is always kept
    };

    // 200 steps; 4 MiB holds at least 12 Load Alls of banks that differ in every value and
    // whose names all have the longest length a reader admits (about 330 kB a step).
    static constexpr Limits defaultLimits { 200, 4 * 1024 * 1024 };

    explicit EditHistory (InstrumentBank& bankToWatch, Limits limitsToKeep = defaultLimits);

    // Opens an action: remembers the bank as it is now. An action still open is committed
    // first (a pending Ctrl-click loop pair, when another edit begins).
    void begin (const juce::String& caption);

    // Closes the open action. Records a step, and drops every redo step, only when the bank
    // differs from what begin saw; returns whether it did. Without an open action, nothing.
    bool commit();

    bool isOpen() const noexcept { return open && ! clearIsPending(); }

    bool canUndo() const noexcept  { return numUndoSteps() > 0; }
    bool canRedo() const noexcept  { return numRedoSteps() > 0; }
    juce::String undoCaption() const;   // empty when there is nothing to undo
    juce::String redoCaption() const;

    // Write back the entries of the newest step as they were before it (undo) or of the
    // next undone step as they were after it (redo), then count a change of the tracker data
    // (the bank's markTrackerDataChanged). An open action is committed first. Return whether
    // there was a step.
    bool undo();
    bool redo();

    void clear();

    // Any thread (a host may hand a state over on its own): the history is cleared before its
    // next use, and the action open now records nothing.
    void requestClear() noexcept { clearRequests.fetch_add (1, std::memory_order_relaxed); }

    int numUndoSteps() const noexcept { return clearIsPending() ? 0 : static_cast<int> (undoSteps.size()); }
    int numRedoSteps() const noexcept { return clearIsPending() ? 0 : static_cast<int> (redoSteps.size()); }

    // What the steps hold: their changed values (12 bytes each), names and captions as UTF-8,
    // and the bookkeeping of every step and name.
    std::size_t bytesHeld() const noexcept { return clearIsPending() ? 0 : bytes; }

private:
    struct ValueChange
    {
        int index, before, after;
    };

    struct NameChange
    {
        int index;
        juce::String before, after;
    };

    struct Step
    {
        juce::String caption;
        std::vector<ValueChange> values;
        std::vector<NameChange> names;
        std::size_t bytes = 0;
    };

    Step differenceFromOpening() const;
    void apply (const Step& step, bool forward);
    void dropOldestBeyondLimits();
    void clearIfRequested();
    bool clearIsPending() const noexcept { return clearRequests.load (std::memory_order_relaxed) != clearsDone; }

    InstrumentBank& bank;
    Limits limits;

    BankImage opening;   // the bank when the open action began
    juce::String openCaption;
    bool open = false;

    std::deque<Step> undoSteps;    // oldest first
    std::vector<Step> redoSteps;   // the next to redo last
    std::size_t bytes = 0;

    std::atomic<std::uint32_t> clearRequests { 0 };
    std::uint32_t clearsDone = 0;

    JUCE_DECLARE_NON_COPYABLE (EditHistory)
};
