#pragma once

// The grid's view and its pending questions and edits, by name.
enum class GridView
{
    samples,
    ornaments
};

// The reset question on show, if any; each names what YES resets.
enum class ResetQuestion
{
    none,
    thisSample,
    allSamples,
    thisOrnament,
    allOrnaments
};

// Whose name the inline editor is open on, if any.
enum class NameEditTarget
{
    none,
    sample,
    ornament
};

// What lies under the pointer or is pressed in the header: the toolbar's four buttons, left
// to right, each named for what it does in the edit set and in the file set, and the triangle
// that switches the sets.
enum class ToolbarControl
{
    none,
    copyOrSave,
    pasteOrLoad,
    resetOrSaveAll,
    resetAllOrLoadAll,
    toggle
};

inline constexpr int numToolbarButtons = 4;
inline constexpr ToolbarControl toolbarButtons[numToolbarButtons] {
    ToolbarControl::copyOrSave, ToolbarControl::pasteOrLoad, ToolbarControl::resetOrSaveAll, ToolbarControl::resetAllOrLoadAll
};

// A button's place in the toolbar, 0..3 (the toggle and none have none: 0).
constexpr int toolbarIndex (ToolbarControl button) noexcept
{
    const auto index = static_cast<int> (button) - static_cast<int> (ToolbarControl::copyOrSave);
    return index < 0 || index >= numToolbarButtons ? 0 : index;
}
