#pragma once

#include <juce_graphics/juce_graphics.h>

// The grid keeps its own palette, apart from the window's look-and-feel: a dark tracker
// screen on which volume is cyan, noise orange and the loop green.
namespace gridColours
{
inline const juce::Colour background        { 0xff262626 };
inline const juce::Colour headerBand        { 0xff1e1e1e };
inline const juce::Colour text              { 0xffffffff };
inline const juce::Colour viewStrip         { 0xff191919 };
inline const juce::Colour viewDivider       { 0xff4b4b4b };
inline const juce::Colour viewLabelSelected { 0xffe6e6e6 };
inline const juce::Colour viewLabelOther    { 0xff646464 };
inline const juce::Colour toggleActive      { 0xffffffff };
inline const juce::Colour toggleIdle        { 0xffc8c8c8 };
inline const juce::Colour pageNavigation    { 0xffc8c8c8 };
inline const juce::Colour rowLabel          { 0xffa0a5af };
inline const juce::Colour barArea           { 0xff141414 };
inline const juce::Colour loopStrip         { 0xff191919 };
inline const juce::Colour columnLine        { 0xff4b505f };
inline const juce::Colour zeroValue         { 0xff787d87 };
inline const juce::Colour negativeValue     { 0xffff6666 };
inline const juce::Colour positiveValue     { 0xff00ccff };   // also the volume bars
inline const juce::Colour positiveOrnament  { 0xff66ccff };
inline const juce::Colour noiseBar          { 0xffff8000 };
inline const juce::Colour loopMarker        { 0xff33cc33 };
inline const juce::Colour playPosition      { 0x26ffffff };
inline const juce::Colour maskOutline       { 0xff646464 };
inline const juce::Colour maskDot           { 0xffe6e6e6 };
inline const juce::Colour cellOutline       { 0xff2d2d37 };
inline const juce::Colour ornamentStepNumber{ 0xff646464 };
inline const juce::Colour disabledVeil      { 0x99000000 };
inline const juce::Colour outerFrame        { 0x4cffffff };
inline const juce::Colour confirmVeil       { 0xb2000000 };
inline const juce::Colour confirmBox        { 0xff2e2e2e };
inline const juce::Colour confirmBoxOutline { 0xff7f7f7f };
inline const juce::Colour yesButton         { 0xff4c994c };
inline const juce::Colour noButton          { 0xffb24c4c };
inline const juce::Colour noticeFill        { 0xff8c2e2e };   // a refused load, over the names
inline const juce::Colour inexactNoticeFill { 0xff8a6414 };   // an import that loaded but is not exact: amber

// Toolbar fills, buttons 1..4, for the edit set (Copy, Paste, Reset, Reset All) and the
// file set (Save, Load, Save All, Load All).
inline const juce::Colour editSetFills[4] { juce::Colour (0xff336699), juce::Colour (0xff339966),
                                            juce::Colour (0xff994c33), juce::Colour (0xffb23333) };
inline const juce::Colour fileSetFills[4] { juce::Colour (0xff663366), juce::Colour (0xff336633),
                                            juce::Colour (0xff803380), juce::Colour (0xff338033) };

// Opacities of the two bar layers and of their value labels.
constexpr float backLayerOpacity = 0.1f;
constexpr float frontLabelOpacity = 0.9f;
constexpr float backLabelOpacity = 0.2f;
} // namespace gridColours
