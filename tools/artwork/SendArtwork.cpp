/*
 * Draws the sheets of the send editor from vector shapes and returns the finished images by name.
 * paintAll has the panel describe its elements, sorts their textures into cuts by sheet name, and
 * hands each sheet with its cuts to paint. There a sheet-wide ground goes down first, the cuts are
 * painted over it under their own clips, and a half-size copy is made last from the finished
 * pixels. The typeface travels in a file-level variable that paintAll sets before anything is
 * drawn, so two calls must not run at the same time.
 */
#include "tools/artwork/SendArtwork.h"

#include "framework/gui/Palette.h"
#include "send/editor/SendAtlases.h"
#include "send/editor/SendEditorIds.h"
#include "send/editor/SendPanel.h"

#include <cmath>
#include <map>

namespace SendArtwork
{
namespace
{
// The look-and-feel's colours, as the main editor's pictures use them.
using namespace KZ::Palette;

// Set by paintAll and read by fontOf; it keeps its reference to the typeface after paintAll
// returns, until the next call replaces it.
juce::Typeface::Ptr face;

// Without a typeface the default font is used at the same height. The kerning is a share of the
// font height, so 0.12 at 20 pixels adds 2.4 pixels between letters.
juce::Font fontOf(float height, float kerning = 0.0f)
{
    auto font = face != nullptr ? juce::Font(face).withHeight(height) : juce::Font(height);
    font.setExtraKerningFactor(kerning);
    return font;
}

// The frame: a dark ground with a soft rim that the 72-pixel corners and edges cut.
void paintBackground(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setGradientFill(juce::ColourGradient(raised.darker(0.2f), area.getX(), area.getY(), ground, area.getX(),
                                           area.getBottom(), false));
    g.fillRect(area);
    // A faint grain over the centre, fine enough to tile when the centre is cut unscaled.
    g.setColour(juce::Colours::white.withAlpha(0.012f));
    // The lines repeat every 4 pixels, so a tile whose height is a multiple of 4 joins its
    // neighbour without a break in the pattern.
    for (float y = area.getY(); y < area.getBottom(); y += 4.0f)
        g.fillRect(area.getX(), y, area.getWidth(), 1.0f);
    const auto rim = area.reduced(14.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRoundedRectangle(rim.translated(0.0f, 2.0f), 30.0f, 4.0f);
    g.setColour(line);
    g.drawRoundedRectangle(rim, 30.0f, 3.0f);
    g.setColour(accent.withAlpha(0.5f));
    // The bar starts 14 + 60 = 74 pixels from the side, just past the 72-pixel corner, so no
    // corner piece holds a part of it. The 1.5 pixel lift centres its 3 pixels on the rim line.
    g.fillRoundedRectangle(rim.getX() + 60.0f, rim.getY() - 1.5f, rim.getWidth() - 120.0f, 3.0f, 1.5f);
}

// The display's nine-piece frame: a recessed rounded panel.
void paintDisplay(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(juce::Colour(0xff0e1113));
    g.fillRoundedRectangle(area, 9.0f);
    g.setColour(line);
    // The stroke is centred on its path, so the inset of 1 keeps the whole 2-pixel line inside the
    // area.
    g.drawRoundedRectangle(area.reduced(1.0f), 9.0f, 2.0f);
}

// The text height is a share of the cut's height: 0.5 of a 40-pixel cut gives 20-pixel letters.
void paintWordmark(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& word, float heightShare,
                   juce::Justification justification, juce::Colour colour)
{
    g.setColour(colour);
    g.setFont(fontOf(area.getHeight() * heightShare, 0.12f));
    g.drawText(word, area, justification);
}

// The pass-through switch, top to bottom: off, hover, on.
void paintSwitch(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The strip is split evenly, so 96 pixels give cells of 32 starting at 0, 32 and 64; a height
    // that 3 does not divide gives fractional cell edges.
    const float h = area.getHeight() / 3.0f;
    for (int state = 0; state < 3; ++state)
    {
        const juce::Rectangle<float> r { area.getX(), area.getY() + h * static_cast<float>(state), area.getWidth(), h };
        const auto body = r.reduced(3.0f);
        const float radius = body.getHeight() * 0.3f;
        const bool on = state == 2;
        auto top = on ? raised.brighter(0.25f) : raised;
        if (state == 1)
            top = top.brighter(0.15f);
        g.setGradientFill(juce::ColourGradient(top, body.getX(), body.getY(), panel, body.getX(), body.getBottom(), false));
        g.fillRoundedRectangle(body, radius);
        g.setColour(on ? accent.withAlpha(0.9f) : line);
        g.drawRoundedRectangle(body.reduced(1.0f), radius, 2.0f);
        // A lamp on the left, lit when on.
        const auto lamp = juce::Rectangle<float>(8.0f, 8.0f).withCentre({ body.getX() + 16.0f, body.getCentreY() });
        g.setColour(on ? accent : line.brighter(0.3f));
        g.fillEllipse(lamp);
        // Hover and on share the pale caption, so it is the lamp and the rim that tell those two
        // states apart.
        g.setColour(on || state == 1 ? pale : accent.withAlpha(0.8f));
        g.setFont(fontOf(body.getHeight() * 0.62f, 0.04f));
        // The lamp covers 12 to 20 pixels from the body's left edge; starting the text at 30
        // leaves a gap of 10.
        g.drawText("PASS THROUGH", body.withTrimmedLeft(30.0f), juce::Justification::centredLeft);
    }
}

// The gain knob: a dark cap with its pointer straight down.
void paintKnob(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The largest circle that fits, less 2 pixels on each side, which leaves room for the shadow
    // moved down by 2.
    const float size = std::min(area.getWidth(), area.getHeight()) - 4.0f;
    const auto knob = area.withSizeKeepingCentre(size, size);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillEllipse(knob.translated(0.0f, 2.0f));
    g.setGradientFill(juce::ColourGradient(raised.brighter(0.3f), knob.getX(), knob.getY(), ground, knob.getX(),
                                           knob.getBottom(), false));
    g.fillEllipse(knob);
    g.setColour(line.brighter(0.25f));
    g.drawEllipse(knob.reduced(1.0f), 2.0f);
    const auto c = knob.getCentre();
    g.setColour(pale);
    // The pointer runs from 0.14 to 0.4 of the diameter below the centre, so it stops short of the
    // edge at 0.5: for a 100-pixel cap, from 14 to 40.
    g.drawLine(c.x, c.y + size * 0.14f, c.x, c.y + size * 0.4f, 4.0f);
}

// A radius of half the body's height makes the ends round: a 36-pixel bar has a body of 32 and a
// radius of 16.
void paintBar(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto body = area.reduced(2.0f);
    g.setColour(juce::Colour(0xff0e1113));
    g.fillRoundedRectangle(body, body.getHeight() * 0.5f);
    g.setColour(line);
    g.drawRoundedRectangle(body.reduced(1.0f), body.getHeight() * 0.5f, 2.0f);
}

// One element's rectangle in a sheet, in sheet pixels; the id picks what is painted there.
struct Cut
{
    juce::String elementId;
    juce::Rectangle<int> region;
};

// The caller has already clipped to the region. An id that matches nothing here leaves the sheet's
// ground showing.
void paintCut(juce::Graphics& g, const Cut& cut)
{
    const auto r = cut.region.toFloat();
    if (cut.elementId.startsWith("image_OptList"))
        return; // the display frame is painted once, whole
    if (cut.elementId == SendEditorIds::aboutWindowButton)
        paintWordmark(g, r, "TESSARIL  PELLIS", 0.42f, juce::Justification::centredLeft, accent);
    else if (cut.elementId == SendEditorIds::aboutWindow2Button)
        paintWordmark(g, r, "MORVANE AUDIO", 0.5f, juce::Justification::centredRight, accent.withAlpha(0.8f));
    else if (cut.elementId == SendEditorIds::passButton)
        paintSwitch(g, r);
    else if (cut.elementId == SendEditorIds::gainSlider)
        paintKnob(g, r);
}

juce::Image paint(const SendAtlases::Atlas& atlas, const std::vector<Cut>& cuts)
{
    // Starts fully transparent, so pixels that no painting reaches stay see-through.
    juce::Image picture(juce::Image::ARGB, atlas.width, atlas.height, true);
    const juce::Rectangle<int> region { atlas.regionX, atlas.regionY, atlas.regionWidth, atlas.regionHeight };
    {
        // The inner block ends this Graphics before the pixels are copied below, so all drawing
        // has reached the image by then.
        juce::Graphics g(picture);
        // Cuts off the grounds painted at fixed sizes where the sheet's region is smaller.
        g.reduceClipRegion(region);
        const juce::String name(atlas.name);
        if (name == "background")
            paintBackground(g, region.toFloat());
        else if (name == "gui")
            paintDisplay(g, { 0.0f, 0.0f, 450.0f, 1300.0f });
        else if (name == "gui2")
            paintBar(g, { 0.0f, 0.0f, 322.0f, 36.0f });
        for (const auto& cut : cuts)
        {
            // Restores the clip after each cut. Clips only ever shrink, so without this a second
            // cut beside the first would paint nothing.
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(cut.region);
            paintCut(g, cut);
        }
    }
    // getClippedImage gives a view onto the sheet's own pixels; the copy detaches it from the
    // drawing that follows.
    const auto full = picture.getClippedImage(region).createCopy();
    // Halves round down but never reach 0: 325 becomes 162, and 1 stays 1.
    const auto half = full.rescaled(std::max(1, region.getWidth() / 2), std::max(1, region.getHeight() / 2),
                                    juce::Graphics::highResamplingQuality);
    const juce::Rectangle<int> place { atlas.halfX, atlas.halfY, half.getWidth(), half.getHeight() };
    // Drawing blends over what is there, so the place is emptied first to keep old pixels from
    // showing through the copy's transparent parts. Where it overlapped the region, the full-size
    // picture would be lost.
    picture.clear(place);
    juce::Graphics(picture).drawImageAt(half, atlas.halfX, atlas.halfY);
    return picture;
}
} // namespace

std::vector<std::pair<juce::String, juce::Image>> paintAll(juce::Typeface::Ptr typeface)
{
    face = typeface;
    KZ::GUIDescription description;
    SendPanel::appendElements(description, nullptr, nullptr);
    // Cuts are kept in the order images, buttons, sliders, so where regions overlap, the later
    // kind is painted on top.
    std::map<juce::String, std::vector<Cut>> cuts;
    for (const auto& image : description.images)
        for (const auto& t : image.textures)
            cuts[t.name].push_back({ image.id, t.region });
    for (const auto& button : description.buttons)
        for (const auto& t : button.textures)
            cuts[t.name].push_back({ button.id, t.region });
    for (const auto& slider : description.sliders)
        for (const auto& t : slider.textures)
            cuts[t.name].push_back({ slider.id, t.region });

    std::vector<std::pair<juce::String, juce::Image>> pictures;
    // For a sheet that no element cuts, the lookup yields an empty list; the sheet still gets its
    // ground and its half-size copy.
    for (const auto& atlas : SendAtlases::all)
        pictures.emplace_back(atlas.name, paint(atlas, cuts[atlas.name]));
    return pictures;
}
} // namespace SendArtwork
