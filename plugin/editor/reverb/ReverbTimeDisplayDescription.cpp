/*
 * Holds the scale shared by the spectral reverb-time faders and the records that draw them.
 * Positions come from the logarithm of the seconds, bent by two powers, and secondsAt undoes those
 * steps in reverse order. appendDescription lays out one title, one frame behind all value fields,
 * and a label, scale picture and fader for each band.
 */
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/reverb/ReverbGroupRecords.h"
#include "plugin/editor/reverb/ReverbTimeDisplay.h"

#include <cmath>

namespace ReverbTimeDisplay
{
namespace
{
using namespace ReverbGroupRecords;
using KZ::DescriptionBuilding::addImage;

constexpr const char* group = ReverbPageIds::revExpertGroup;
constexpr const char* bandTexts[numBands] = { "62.5 Hz", "125 Hz", "250 Hz", "500 Hz", "1 kHz",
                                              "2 kHz",   "4 kHz",  "8 kHz",  "16 kHz" };

// Raises the magnitude and puts the sign back, because std::pow of a negative base with a
// fractional exponent is not a number: -0.125 to the power 2/3 gives -0.25.
float signedPower(float d, float exponent)
{
    return (d >= 0.0f ? 1.0f : -1.0f) * std::pow(std::abs(d), exponent);
}
} // namespace

juce::String bandText(int band)
{
    // Out-of-range bands take the nearest caption, so -1 reads "62.5 Hz".
    return bandTexts[juce::jlimit(0, numBands - 1, band)];
}

float proportionOf(float seconds, float maximum, float minimum)
{
    // The logarithm has no value at or below zero: the bottom of the scale.
    if (! (seconds > minimum))
        return 0.0f;
    // d runs from -1 at the minimum to 1 at the maximum. Over 0.01 to 30 s, 2.41 s gives d = 0.37,
    // then 0.5 + 0.5 * 0.515 = 0.758, and that to the power 2.5 is 0.5.
    const float d = 2.0f * std::log(seconds / minimum) / std::log(maximum / minimum) - 1.0f;
    const float p = std::pow(0.5f + 0.5f * signedPower(d, 2.0f / 3.0f), 2.5f);
    return juce::jlimit(0.0f, 1.0f, std::isfinite(p) ? p : 1.0f);
}

float secondsAt(float proportion, float maximum, float minimum)
{
    const float p = juce::jlimit(0.0f, 1.0f, std::isfinite(proportion) ? proportion : 0.0f);
    const float d = 2.0f * std::pow(p, 0.4f) - 1.0f;
    // The exponents 0.4 and 1.5 are the reciprocals of the 2.5 and 2/3 in proportionOf; change one
    // and its partner must follow.
    const float v = minimum * std::pow(maximum / minimum, 0.5f + 0.5f * signedPower(d, 1.5f));
    return juce::jlimit(minimum, maximum, v);
}

void appendDescription(KZ::GUIDescription& d)
{
    constexpr int stretched = juce::RectanglePlacement::stretchToFit;
    constexpr int unscaled = juce::RectanglePlacement::doNotResize;
    addLabel(d, "label_reverbtimespectral", group, {}, { 180, 66, 160, 20 }, 320, 40, "Reverb Time (Spectral)",
             juce::Justification::left);
    // The frame of the row of value fields: left end in two halves, stretched middle, right end.
    addImage(d, "image_rtfreqs1", {}, group, 3, fixed(180, 284, 5, 10), { cut("gui", 120, 600, 10, 20) }, stretched);
    addImage(d, "image_rtfreqs1U", {}, group, 3, fixed(180, 290, 5, 10), { cut("gui", 120, 620, 10, 20) }, stretched);
    addImage(d, "image_rtfreqs2", {}, group, 3, fixed(185, 284, 553, 16), { cut("gui", 130, 600, 20, 40) }, stretched);
    addImage(d, "image_rtfreqs3", {}, group, 3, fixed(738, 284, 5, 10), { cut("gui", 150, 600, 10, 20) }, stretched);
    addImage(d, "image_rtfreqs3u", {}, group, 3, fixed(738, 290, 5, 10), { cut("gui", 150, 620, 10, 20) }, stretched);
    for (int b = 0; b < numBands; ++b)
    {
        const juce::String n(b + 1);
        // Bands are 64 pixels apart, so the last field ends at 171 + 512 + 60 = 743, exactly where
        // the frame ends.
        const int x = 64 * b;
        addLabel(d, ReverbPageIds::freqLabelStem + n, group, {}, { 170 + x, 96, 70, 16 }, 140, 32, bandText(b),
                 juce::Justification::centred);
        addImage(d, ReverbPageIds::rtfreqImageStem + n, {}, group, 3, fixed(204 + x, 126, 4, 143),
                 { cut("gui", 610, 0, 8, 286) }, unscaled);
        addSlider(d, ReverbPageIds::freqSliderStem + n, group, {}, 4, { 195 + x, 116, 21, 163 },
                  { 171 + x, 283, 60, 16 }, cut("gui", 160, 600, 42, 54), 120);
    }
}
} // namespace ReverbTimeDisplay
