#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The grid's text styles. Each asks the look-and-feel's default typeface for a height and a
// style only, so the grid follows whatever sans-serif face the platform provides.
namespace gridFonts
{
inline juce::Font plain (float height) { return juce::Font (height, juce::Font::plain); }
inline juce::Font bold (float height)  { return juce::Font (height, juce::Font::bold); }

inline juce::Font headerLabel()      { return plain (12.0f); }  // headings, button labels
inline juce::Font name()             { return bold (12.0f); }
inline juce::Font rowLabel()         { return bold (13.0f); }   // page and row labels
inline juce::Font operationRow()     { return bold (12.0f); }   // operation and offset rows
inline juce::Font stepNumber()       { return plain (11.0f); }
inline juce::Font barValue()         { return bold (10.0f); }
inline juce::Font ornamentStep()     { return plain (10.0f); }
inline juce::Font ornamentValue()    { return bold (14.0f); }
inline juce::Font viewLabel()        { return bold (12.0f); }
inline juce::Font disabledBanner()   { return bold (24.0f); }
inline juce::Font confirmText()      { return plain (11.0f); }

// Text widths measured the way the layout needs them: rounded up to whole pixels.
inline int widthOf (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (std::ceil (font.getStringWidthFloat (text)));
}
} // namespace gridFonts
