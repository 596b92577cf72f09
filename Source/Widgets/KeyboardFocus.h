#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hosts move the keyboard focus from a plug-in window to their own and back around clicks.
// While the window has lost it, no component holds the focus, and when the window regains it
// the framework hands it back to the component that had it. A text field that loses the focus
// only that way must stay open for the keys that follow.
namespace keyboardFocus
{
inline bool movedToAnotherComponent() noexcept
{
    return juce::Component::getCurrentlyFocusedComponent() != nullptr;
}

// Keeps the keys for `keeper` (and the text fields inside the tree): no other control of the
// tree takes the focus, so that Return or Space never clicks a button the framework handed the
// focus back to. A click on such a control passes the focus on to `keeper`.
inline void keepKeysFor (juce::Component& keeper, juce::Component& root)
{
    if (&root == &keeper || dynamic_cast<juce::TextEditor*> (&root) != nullptr)
        return;

    root.setWantsKeyboardFocus (false);

    for (auto* child : root.getChildren())
        keepKeysFor (keeper, *child);
}
} // namespace keyboardFocus
