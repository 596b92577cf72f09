/*
 * Records an undo step as the difference between the bank when an action began and when it ends,
 * and replays that step in either direction. A requested clear is honoured at the start of begin
 * and commit, so an action that was open when the request arrived yields no step. Undo and redo
 * commit first, so an open action becomes the step they act on.
 */
#include "EditHistory.h"

#include <utility>

EditHistory::EditHistory (InstrumentBank& bankToWatch, Limits limitsToKeep)
    : bank (bankToWatch), limits (limitsToKeep)
{
}

void EditHistory::begin (const juce::String& caption)
{
    clearIfRequested();
    commit();

    opening.capture (bank);
    openCaption = caption;
    open = true;
}

bool EditHistory::commit()
{
    clearIfRequested();

    if (! open)
        return false;

    open = false;
    auto step = differenceFromOpening();

    if (step.values.empty() && step.names.empty())
        return false;

    // A new step starts a new branch: the undone steps can no longer be redone, so their bytes
    // leave the total.
    for (const auto& dropped : redoSteps)
        bytes -= dropped.bytes;
    redoSteps.clear();

    bytes += step.bytes;
    undoSteps.push_back (std::move (step));
    dropOldestBeyondLimits();
    return true;
}

EditHistory::Step EditHistory::differenceFromOpening() const
{
    Step step;
    step.caption = openCaption;

    for (int i = 0; i < BankImage::numValues; ++i)
        if (const auto now = BankImage::valueIn (bank.tables(), i).get(); now != opening.value (i))
            step.values.push_back ({ i, opening.value (i), now });

    for (int i = 0; i < BankImage::numNames; ++i)
        if (const auto& now = BankImage::nameIn (bank, i); now != opening.name (i))
            step.names.push_back ({ i, opening.name (i), now });

    // Trims the vectors so the storage they keep stays close to what the byte count below assumes.
    step.values.shrink_to_fit();
    step.names.shrink_to_fit();

    step.bytes = sizeof (Step) + step.caption.getNumBytesAsUTF8() + step.values.size() * sizeof (ValueChange)
               + step.names.size() * sizeof (NameChange);

    for (const auto& name : step.names)
        step.bytes += name.before.getNumBytesAsUTF8() + name.after.getNumBytesAsUTF8();

    return step;
}

void EditHistory::dropOldestBeyondLimits()
{
    // Stops at one step, so the newest step stays even when it alone exceeds maxSteps or maxBytes.
    while (undoSteps.size() > 1
           && (undoSteps.size() > static_cast<std::size_t> (limits.maxSteps) || bytes > limits.maxBytes))
    {
        bytes -= undoSteps.front().bytes;
        undoSteps.pop_front();
    }
}

juce::String EditHistory::undoCaption() const
{
    return canUndo() ? undoSteps.back().caption : juce::String();
}

juce::String EditHistory::redoCaption() const
{
    return canRedo() ? redoSteps.back().caption : juce::String();
}

bool EditHistory::undo()
{
    commit();

    if (undoSteps.empty())
        return false;

    redoSteps.push_back (std::move (undoSteps.back()));
    undoSteps.pop_back();
    // The step that has just moved to the redo stack is written back with its before entries; redo
    // writes the after entries.
    apply (redoSteps.back(), false);
    return true;
}

bool EditHistory::redo()
{
    commit();

    if (redoSteps.empty())
        return false;

    undoSteps.push_back (std::move (redoSteps.back()));
    redoSteps.pop_back();
    apply (undoSteps.back(), true);
    return true;
}

void EditHistory::apply (const Step& step, bool forward)
{
    for (const auto& change : step.values)
        bank.setImageValue (change.index, forward ? change.after : change.before);

    for (const auto& change : step.names)
        bank.setImageName (change.index, forward ? change.after : change.before);

    // Sends one change notice for the whole step, after all of its entries are written.
    bank.markTrackerDataChanged();
}

void EditHistory::clear()
{
    // Marks every request seen so far as served, so a direct clear also cancels any pending
    // request.
    clearsDone = clearRequests.load (std::memory_order_relaxed);
    undoSteps.clear();
    redoSteps.clear();
    bytes = 0;
    open = false;
}

void EditHistory::clearIfRequested()
{
    if (const auto requests = clearRequests.load (std::memory_order_relaxed); requests != clearsDone)
    {
        clearsDone = requests;
        clear();
    }
}
