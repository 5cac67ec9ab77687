/*
 * Paints the reverb groups' switches and fader tracks into the regions they are cut from, and the
 * knob and fader cap at fixed places on two sheets. For a cut, the region is tested first, then
 * the track ids, and last the caption table, where a missing id means the cut is not handled here.
 * A switch region is divided into stacked frames, and paintSwitch draws each one in its off, hover
 * or on look. The sheet pieces need no element id, only the sheet's name.
 */
#include "tools/artwork/ReverbGroupArtwork.h"

#include "framework/gui/Palette.h"
#include "plugin/editor/frame/ReverbPageIds.h"

#include <map>

namespace ReverbGroupArtwork
{
namespace
{
using namespace KZ::Palette;

const std::map<juce::String, juce::String>& captions()
{
    static const std::map<juce::String, juce::String> texts = [] {
        std::map<juce::String, juce::String> t {
            { ReverbPageIds::reverbCharacterExpertButton, "Room Character" },
            { ReverbPageIds::reverbRenderingButton, "Source Rendering" },
            { ReverbPageIds::roomModesButton, "Room Modes" },
            { ReverbPageIds::diffuseEarliesButton, "Diffuse ER" },
            { ReverbPageIds::directdelayButton, "Direct Delay" },
        };
        // The twelve seed buttons have ids made of a common stem and a number, and that number is
        // also the caption.
        for (int i = 1; i <= 12; ++i)
            t[ReverbPageIds::matSeedButton + juce::String(i)] = juce::String(i);
        return t;
    }();
    return texts;
}

// Cuts of the widgets' name-field frame (its three pieces, already on the
// sheet): value-field frames of every panel, whatever their ids.
bool isValueFrame(juce::Rectangle<int> region)
{
    // The whole cut must lie within x 120 to 160 and y 600 to 640. A region from x 130 to 150
    // passes, one from 150 to 170 doesn't and goes on to the id tests.
    return juce::Rectangle<int>(120, 600, 40, 40).contains(region);
}

juce::Font font(juce::Typeface::Ptr typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

// One state picture of a switch: 0 off, 1 hover, 2 on (lit with a bar).
void paintSwitch(juce::Graphics& g, const juce::String& caption, juce::Rectangle<float> area, int look,
                 juce::Typeface::Ptr typeface, bool tab)
{
    // The margin is 5 percent of the height but at least 2 pixels, which keeps neighbouring frames
    // apart. A frame 40 high gets a body of 36 and counts as small below; one 100 high gets 90 and
    // counts as large.
    const auto body = area.reduced(std::max(2.0f, area.getHeight() * 0.05f));
    const float radius = std::min(10.0f, body.getHeight() * 0.2f);
    auto top = look == 2 ? raised.brighter(0.3f) : raised;
    if (look == 1)
        top = top.brighter(0.15f);
    g.setGradientFill(juce::ColourGradient(top, body.getX(), body.getY(), panel, body.getX(), body.getBottom(), false));
    g.fillRoundedRectangle(body, radius);
    g.setColour(look == 2 ? accent.withAlpha(0.9f) : line.brighter(0.1f));
    g.drawRoundedRectangle(body.reduced(1.0f), radius, 2.0f);
    const bool small = body.getHeight() < 45.0f;
    if (look == 2 && small && ! tab)
    {
        // Too small for a lamp: the whole face glows.
        g.setColour(accent.withAlpha(0.22f));
        g.fillRoundedRectangle(body.reduced(2.0f), radius);
    }
    if (look == 2 && ! small && ! tab)
    {
        // A lamp above the caption.
        const float w = body.getWidth() * 0.34f;
        // The glow is 2 pixels larger than the lamp on every side and must be painted first, or it
        // would tint the lamp.
        g.setColour(accent.withAlpha(0.25f));
        g.fillRoundedRectangle(body.getCentreX() - w / 2.0f - 2.0f, body.getY() + 5.0f, w + 4.0f, 9.0f, 4.0f);
        g.setColour(accent);
        g.fillRoundedRectangle(body.getCentreX() - w / 2.0f, body.getY() + 7.0f, w, 5.0f, 2.5f);
    }
    if (look == 2 && tab)
    {
        g.setColour(accent);
        g.fillRoundedRectangle(body.getX() + body.getWidth() * 0.15f, body.getBottom() - 4.0f, body.getWidth() * 0.7f,
                               2.0f, 1.0f);
    }
    g.setColour(look == 0 ? accent.withAlpha(0.8f) : pale);
    // Small faces give the text a large share of their height, large ones 30 percent up to 24. A
    // body of 36 gets 19.8, or about 22.3 as a tab; a body of 90 stops at 24.
    g.setFont(font(typeface, small ? body.getHeight() * (tab ? 0.62f : 0.55f) : std::min(24.0f, body.getHeight() * 0.3f)));
    auto text = body.reduced(6.0f, 0.0f);
    if (tab)
        text = text.withTrimmedBottom(3.0f);
    // The top quarter is taken off in every look, not just when the lamp is lit, so the caption
    // doesn't jump when the switch changes state.
    if (! small && ! tab)
        text = text.withTrimmedTop(body.getHeight() * 0.25f);
    g.drawFittedText(caption, text.toNearestInt(), juce::Justification::centred, 1, 0.8f);
}

// The knob: a dark cap with a ring and a pointer straight down (the slider
// turns the picture from there).
void paintKnob(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto knob = area.reduced(area.getWidth() * 0.08f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(knob.translated(0.0f, 2.0f));
    g.setGradientFill(juce::ColourGradient(raised.brighter(0.35f), knob.getX(), knob.getY(), ground, knob.getX(),
                                           knob.getBottom(), false));
    g.fillEllipse(knob);
    g.setColour(line.brighter(0.3f));
    g.drawEllipse(knob.reduced(1.0f), 2.0f);
    const auto c = knob.getCentre();
    const float r = knob.getWidth() * 0.5f;
    g.setColour(pale);
    // The pointer must stay straight down, because that is the position the rotation starts from.
    // In the 76 pixel picture it runs from about 8 to 27 pixels below the centre.
    g.drawLine(c.x, c.y + r * 0.25f, c.x, c.y + r * 0.85f, 4.0f);
}

// The fader's cap: a raised block with a lit centre line.
void paintFaderCap(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The 4 pixels left free at the bottom hold the shadow, which is shifted down by 2, so it
    // stays inside the cut.
    const auto cap = area.reduced(2.0f, 4.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(cap.translated(0.0f, 2.0f), 5.0f);
    g.setGradientFill(juce::ColourGradient(raised.brighter(0.45f), cap.getX(), cap.getY(), raised.darker(0.3f),
                                           cap.getX(), cap.getBottom(), false));
    g.fillRoundedRectangle(cap, 5.0f);
    g.setColour(line.brighter(0.3f));
    g.drawRoundedRectangle(cap.reduced(1.0f), 5.0f, 1.5f);
    g.setColour(accent);
    g.fillRect(cap.getX() + 5.0f, cap.getCentreY() - 1.5f, cap.getWidth() - 10.0f, 3.0f);
}

// The fader's track behind the cap.
void paintScale(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillRoundedRectangle(area.reduced(1.0f, 2.0f), 3.0f);
    g.setColour(line.brighter(0.2f));
    g.drawRoundedRectangle(area.reduced(1.0f, 2.0f), 3.0f, 1.0f);
}
} // namespace

bool paintCut(juce::Graphics& g, const juce::String& id, juce::Rectangle<int> region, int frames,
              juce::Typeface::Ptr typeface)
{
    // This test comes before the ids because a frame slice is already on the sheet, and painting
    // over it would change every field that shares it.
    if (isValueFrame(region))
        return true;
    if (id.startsWith(ReverbPageIds::rtfreqImageStem))
    {
        paintScale(g, region.toFloat());
        return true;
    }
    const auto found = captions().find(id);
    if (found == captions().end())
        return false;
    const auto r = region.toFloat();
    // A frame count of zero can't divide by zero here; the loop then paints nothing and the result
    // is still true.
    const float h = r.getHeight() / static_cast<float>(std::max(1, frames));
    const bool tab = id.startsWith("button_reverb_");
    // With two frames k is doubled, so they show looks 0 and 2, off and on, and the hover look is
    // left out. With three frames k is the look itself. A region 120 high with three frames gives
    // pictures of 40.
    for (int k = 0; k < frames; ++k)
        paintSwitch(g, found->second, { r.getX(), r.getY() + h * static_cast<float>(k), r.getWidth(), h },
                    frames == 2 ? k * 2 : k, typeface, tab);
    return true;
}

void paintSheet(const juce::String& atlas, juce::Graphics& g, juce::Typeface::Ptr)
{
    if (atlas == "gui2")
        paintKnob(g, { 0.0f, 36.0f, 76.0f, 76.0f });
    // The cap covers x 160 to 202 and so begins exactly where the name-field frame tested in
    // isValueFrame ends. Moving it left would paint over that frame.
    if (atlas == "gui")
        paintFaderCap(g, { 160.0f, 600.0f, 42.0f, 54.0f });
}
} // namespace ReverbGroupArtwork
