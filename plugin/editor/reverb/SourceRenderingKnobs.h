#pragma once

#include "reverb/model/ReverbParameterIndex.h"

#include <juce_graphics/juce_graphics.h>

// The source rendering panel's six knobs: where they stand, what they show
// and which reverb parameter they edit.
namespace SourceRenderingKnobs
{
struct Knob
{
    // The ids' common part: "slider_" + key, "label_" + key, "drawing_slider_" + key.
    const char* key;
    const char* labelText;
    juce::Rectangle<int> label;
    int labelAtlasWidth;
    juce::Rectangle<int> arc;
    juce::Rectangle<int> knob;
    juce::Rectangle<int> field;
    const char* parameterId;
    int roomParameter;
    // Shown as percent of the engine's value.
    bool percent;
    int decimals;
    const char* unit;
    float doubleClickValue;
    // Off in Classic mode, where objects have no distance.
    bool distanceKnob;
};

namespace Index = ReverbParameterIndex;
constexpr int room(int index) { return Index::roomParameter(index); }

// clang-format off
inline const Knob all[] = {
    { "movingEarlies", "Individual Earlies", { 35, 35, 100, 20 }, 200, { 55, 55, 60, 60 }, { 66, 66, 38, 38 },
      { 55, 111, 60, 16 }, "Moving Reflections", room(Index::ratioOfMovingEarlyReflections), true, 1, "%", 100.0f, false },
    { "directionFocus", "Direction Focus", { 120, 145, 120, 20 }, 240, { 150, 165, 60, 60 }, { 161, 176, 38, 38 },
      { 150, 221, 60, 16 }, "Direction Focus", room(Index::directionFocus), true, 0, "%", 0.0f, false },
    { "directfalloff", "Distance Gain Dry", { 220, 35, 120, 20 }, 240, { 250, 55, 60, 60 }, { 261, 66, 38, 38 },
      { 250, 111, 60, 16 }, "Dist Gain Dry", room(Index::fallOffDry), false, 2, "dB", 0.0f, true },
    { "tailbalance", "Distance Gain Wet", { 320, 145, 120, 20 }, 240, { 350, 165, 60, 60 }, { 361, 176, 38, 38 },
      { 350, 221, 60, 16 }, "Dist Gain Wet", room(Index::fallOffWet), false, 2, "dB", 0.0f, true },
    { "distspread", "Distance Spread Radius", { 410, 35, 140, 20 }, 280, { 450, 55, 60, 60 }, { 461, 66, 38, 38 },
      { 450, 111, 60, 16 }, "Dist Spread Radius", room(Index::nearFieldRadius), false, 1, "m", 0.0f, true },
    { "distspreadcurve", "Distance Spread Curve", { 510, 145, 140, 20 }, 280, { 550, 165, 60, 60 },
      { 561, 176, 38, 38 }, { 550, 221, 60, 16 }, "Dist Spread Exponent", room(Index::nearFieldCurve), false, 2, "dB", 0.0f, true },
};
// clang-format on
} // namespace SourceRenderingKnobs
