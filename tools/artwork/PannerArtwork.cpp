#include "tools/artwork/PannerArtwork.h"

#include "tools/artwork/Palette.h"

#include <cmath>

namespace PannerArtwork
{
namespace
{
using namespace Palette;

const juce::Colour metalLight { 0xffb9c3ca };
const juce::Colour metalDark { 0xff7d8a94 };

// Brushed metal: a cool vertical sheen with fine horizontal grain.
void paintMetal(juce::Graphics& g, juce::Rectangle<float> r)
{
    juce::ColourGradient sheen(metalDark, r.getX(), r.getY(), metalDark.darker(0.1f), r.getRight(), r.getY(), false);
    sheen.addColour(0.35, metalLight);
    sheen.addColour(0.6, metalLight.darker(0.05f));
    g.setGradientFill(sheen);
    g.fillRect(r);
    juce::Random grain(23);
    for (float y = r.getY(); y < r.getBottom(); y += 2.0f)
    {
        g.setColour(juce::Colours::white.withAlpha(0.03f + 0.04f * grain.nextFloat()));
        g.fillRect(r.getX(), y, r.getWidth(), 1.0f);
    }
    // Bevelled edges.
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.fillRect(r.getX(), r.getY(), 2.0f, r.getHeight());
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRect(r.getRight() - 2.0f, r.getY(), 2.0f, r.getHeight());
}

// A knob plate: a recessed well with a ring the knob sits in.
void paintPlate(juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto well = r.reduced(6.0f);
    g.setColour(juce::Colours::black.withAlpha(0.18f));
    g.fillRoundedRectangle(well.translated(0.0f, 2.0f), 14.0f);
    g.setGradientFill(juce::ColourGradient(metalDark.darker(0.15f), well.getX(), well.getY(), metalLight.darker(0.08f),
                                           well.getX(), well.getBottom(), false));
    g.fillRoundedRectangle(well, 14.0f);
    g.setColour(juce::Colours::white.withAlpha(0.45f));
    g.drawRoundedRectangle(well.reduced(1.0f).translated(0.0f, 1.0f), 13.0f, 1.5f);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.drawRoundedRectangle(well.reduced(1.0f), 13.0f, 1.5f);
    // The knob's bed, centred below the caption band.
    const float d = std::min(well.getWidth(), well.getHeight()) * 0.62f;
    const auto bed = juce::Rectangle<float>(d, d).withCentre({ well.getCentreX(), well.getY() + well.getHeight() * 0.52f });
    g.setColour(juce::Colours::black.withAlpha(0.22f));
    g.fillEllipse(bed.expanded(4.0f));
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.drawEllipse(bed.expanded(4.0f), 1.5f);
}

// The panel frames: a dark inset panel with a fine accent edge.
void paintFramePanel(juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour(ground.darker(0.4f));
    g.fillRoundedRectangle(r, 10.0f);
    g.setColour(line.brighter(0.15f));
    g.drawRoundedRectangle(r.reduced(1.0f), 9.0f, 2.0f);
    g.setColour(accent.withAlpha(0.12f));
    g.drawRoundedRectangle(r.reduced(3.0f), 8.0f, 1.0f);
}

// A direction marker in a 100-pixel cell: a disc with a pointer up (the
// direction the image is turned to); selected markers get a glowing ring.
void paintMarker(juce::Graphics& g, juce::Rectangle<float> cell, bool selected, bool listener, bool pointer)
{
    const auto c = cell.getCentre();
    const float r = listener ? 22.0f : 19.0f;
    if (selected)
    {
        g.setColour(juce::Colours::white.withAlpha(0.25f));
        g.fillEllipse(juce::Rectangle<float>(2 * r + 18.0f, 2 * r + 18.0f).withCentre(c));
    }
    if (pointer)
    {
        juce::Path wedge;
        wedge.addTriangle(c.x - r * 0.55f, c.y - r * 0.75f, c.x + r * 0.55f, c.y - r * 0.75f, c.x, c.y - r - 16.0f);
        g.setColour(juce::Colours::white);
        g.fillPath(wedge);
    }
    const auto disc = juce::Rectangle<float>(2 * r, 2 * r).withCentre(c);
    g.setColour(juce::Colours::white.withAlpha(listener ? 0.9f : 0.35f));
    g.fillEllipse(disc);
    g.setColour(juce::Colours::white);
    g.drawEllipse(disc.reduced(1.5f), selected ? 5.0f : 3.0f);
    if (listener)
    {
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.fillEllipse(juce::Rectangle<float>(10.0f, 10.0f).withCentre(c));
    }
}
} // namespace

void paintMarkers(juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x0 = area.getX(), y0 = area.getY();
    g.setFont(juce::Font(30.0f, juce::Font::bold));
    for (int n = 0; n < 64; ++n)
    {
        const juce::Rectangle<float> cell { x0 + static_cast<float>(n % 8) * 64.0f, y0 + static_cast<float>(n / 8) * 64.0f,
                                            64.0f, 64.0f };
        // Dark edge under white digits: readable on any source colour.
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        for (const auto& d : { juce::Point<float>(-1.5f, 0.0f), { 1.5f, 0.0f }, { 0.0f, -1.5f }, { 0.0f, 1.5f } })
            g.drawText(juce::String(n + 1), cell.translated(d.x, d.y), juce::Justification::centred);
        g.setColour(juce::Colours::white);
        g.drawText(juce::String(n + 1), cell, juce::Justification::centred);
    }
    for (int k = 0; k < 6; ++k)
        paintMarker(g, { x0 + 512.0f, y0 + 100.0f * static_cast<float>(k), 100.0f, 100.0f }, k % 2 == 1, k < 2, k < 4);
}

void paintPannerPieces(juce::Graphics& g)
{
    // A loudspeaker seen from the front, 36 x 48: cabinet, woofer, tweeter.
    const juce::Rectangle<float> cell { 2800.0f, 450.0f, 36.0f, 48.0f };
    const auto box = cell.reduced(3.0f, 2.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(box.translated(0.0f, 1.5f), 4.0f);
    g.setGradientFill(juce::ColourGradient(pale, box.getX(), box.getY(), accent.darker(0.4f), box.getX(), box.getBottom(), false));
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(ground);
    g.fillEllipse(juce::Rectangle<float>(8.0f, 8.0f).withCentre({ box.getCentreX(), box.getY() + 10.0f }));
    g.fillEllipse(juce::Rectangle<float>(20.0f, 20.0f).withCentre({ box.getCentreX(), box.getBottom() - 14.0f }));
    g.setColour(pale.withAlpha(0.8f));
    g.fillEllipse(juce::Rectangle<float>(7.0f, 7.0f).withCentre({ box.getCentreX(), box.getBottom() - 14.0f }));
}

bool paintCut(const juce::String& atlas, juce::Graphics& g, const juce::String& id, juce::Rectangle<int> region)
{
    const auto r = region.toFloat();
    if (atlas == "SrcBack")
    {
        if (id == "image_backgroundSourcesPanning")
            paintMetal(g, r);
        else if (id == "image_backgroundSourcesPanningb")
        {
            paintMetal(g, r);
            g.setColour(juce::Colours::black.withAlpha(0.4f));
            g.fillRect(r.withTop(r.getBottom() - 3.0f));
        }
        else
            paintPlate(g, r);
        return true;
    }
    if (atlas == "RevBack" && (id.startsWith("image_SrcList_") || id.startsWith("image_pan_")))
    {
        // The nine pieces are cut from one panel 2086 x 630 at (0, 622).
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(region);
        paintFramePanel(g, { 0.0f, 622.0f, 2086.0f, 630.0f });
        return true;
    }
    return false;
}
} // namespace PannerArtwork
