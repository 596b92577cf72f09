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

// What lies under the pointer or is pressed in the header: toolbar buttons are 1..4.
namespace toolbarControl
{
constexpr int none = -1;
constexpr int toggle = 5;   // the triangle that switches the button sets
} // namespace toolbarControl
