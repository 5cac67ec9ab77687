/*
 * Paints the sources page's metal strip, its knob plates, the numbered and directional markers and
 * a loudspeaker icon. The plates depend on an order of calls: placeKnobBeds first works out from
 * the page description where knobs lie on each plate picture and keeps the result in knobBeds,
 * then paintCut looks a plate up there by its region and hands the bed to paintPlate. The markers
 * and the icon use none of that state and can be painted at any time.
 */
#include "tools/artwork/PannerArtwork.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/Palette.h"
#include "plugin/editor/frame/PageElementIds.h"

#include <cmath>
#include <map>
#include <tuple>

namespace PannerArtwork
{
namespace
{
using namespace KZ::Palette;

const juce::Colour metalLight { 0xffb9c3ca };
const juce::Colour metalDark { 0xff7d8a94 };

// Brushed metal: a cool vertical sheen with fine horizontal grain.
void paintMetal(juce::Graphics& g, juce::Rectangle<float> r)
{
    // Both ends of the gradient share one y, so the shade runs from left to right and is brightest
    // at 35 percent of the width.
    juce::ColourGradient sheen(metalDark, r.getX(), r.getY(), metalDark.darker(0.1f), r.getRight(), r.getY(), false);
    sheen.addColour(0.35, metalLight);
    sheen.addColour(0.6, metalLight.darker(0.05f));
    g.setGradientFill(sheen);
    g.fillRect(r);
    // The fixed seed repeats the same grain on each call, so two strips of equal height get
    // matching lines and a repaint changes nothing.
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

// Where the knobs sit on each plate picture, in the plate's layout pixels:
// their centre and size, averaged over the plates that share the picture.
struct KnobBed
{
    juce::Point<float> centre;
    float diameter = 0.0f;
};
// The key is the picture's region in the sheet, not the plate's id, because several plates can cut
// the same picture. While the map is empty, plates are painted without a ring.
std::map<std::tuple<int, int, int, int>, KnobBed> knobBeds;

std::tuple<int, int, int, int> keyOf(juce::Rectangle<int> r) { return { r.getX(), r.getY(), r.getWidth(), r.getHeight() }; }

// A knob plate: a recessed well below a caption band of bare metal, with a
// ring the knob sits in.
void paintPlate(juce::Graphics& g, juce::Rectangle<float> r, const KnobBed* bed)
{
    // 2 picture pixels per layout pixel; the caption above may reach 5 layout pixels into the plate.
    const float k = r.getWidth() / 112.0f;
    // A plate picture 224 wide gives k = 2, so the well starts 20 pixels below the top and stays
    // 12 pixels away from the sides and the bottom.
    const auto well = r.withTrimmedTop(10.0f * k).reduced(6.0f * k, 0.0f).withTrimmedBottom(6.0f * k);
    const float radius = 7.0f * k;
    g.setColour(juce::Colours::black.withAlpha(0.18f));
    g.fillRoundedRectangle(well.translated(0.0f, 1.0f * k), radius);
    g.setGradientFill(juce::ColourGradient(metalDark.darker(0.15f), well.getX(), well.getY(), metalLight.darker(0.08f),
                                           well.getX(), well.getBottom(), false));
    g.fillRoundedRectangle(well, radius);
    g.setColour(juce::Colours::white.withAlpha(0.45f));
    g.drawRoundedRectangle(well.reduced(0.5f * k).translated(0.0f, 0.5f * k), radius, 0.75f * k);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.drawRoundedRectangle(well.reduced(0.5f * k), radius, 0.75f * k);
    if (bed == nullptr)
        return;
    // The ring is 6 layout pixels wider than the knob, which leaves 3 on each side. A knob of
    // diameter 42 at k = 2 gets a ring of 96 picture pixels.
    const float d = bed->diameter * k + 6.0f * k;
    const auto ring = juce::Rectangle<float>(d, d).withCentre(r.getPosition() + bed->centre * k);
    g.setColour(juce::Colours::black.withAlpha(0.22f));
    g.fillEllipse(ring);
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.drawEllipse(ring, 0.75f * k);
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
        // The base corners lie about 0.93 r from the centre, inside the disc painted next, so no
        // gap shows between pointer and disc. For the listener the tip is 38 pixels above the
        // centre, within the 50 that the cell offers.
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

// Matches knobs to plates by position, since the two have different parents. Knob centres that
// fall on plates with the same picture are summed under that picture's region and then averaged.
// Each call replaces the earlier result.
void placeKnobBeds(const KZ::GUIDescription& d)
{
    const KZ::DescriptionBuilding::References none;
    juce::Point<int> strip;
    for (const auto& v : d.viewports)
        if (v.id == SourcesPageIds::sourcesMetalViewport && v.layout)
            strip = v.layout(0, none).getPosition();
    std::map<std::tuple<int, int, int, int>, std::pair<KnobBed, int>> sums;
    for (const auto& plate : d.images)
    {
        if (plate.parent != SourcesPageIds::sourcesMetalViewport || plate.textures.empty()
            || plate.textures.front().name != "SrcBack" || ! plate.layout)
            continue;
        // Plate layouts are relative to the metal strip, so the strip's position is added to bring
        // them into the same coordinates as the knobs. Without a matching viewport the offset
        // stays at zero.
        const auto area = plate.layout(0, none).translated(strip.x, strip.y);
        for (const auto& knob : d.sliders)
        {
            if (knob.parent != SourcesPageIds::sourcesPanningViewport || ! knob.layout)
                continue;
            const auto face = knob.layout(0, none).toFloat();
            if (! area.toFloat().contains(face.getCentre()))
                continue;
            // The film strips draw the knob at 0.84 of its cell's smaller side.
            auto& [bed, n] = sums[keyOf(plate.textures.front().region)];
            // The centre is stored relative to the plate's corner, which lets plates at different
            // places on the page be averaged. Centres at x 54 and 58 on two plates give a bed at
            // 56.
            bed.centre += face.getCentre() - area.getPosition().toFloat();
            bed.diameter += std::min(face.getWidth(), face.getHeight()) * 0.84f;
            ++n;
        }
    }
    knobBeds.clear();
    // An entry in sums exists only once a knob has been found for it, so the count is at least 1
    // and the division is always defined.
    for (const auto& [key, sum] : sums)
        knobBeds[key] = { sum.first.centre / static_cast<float>(sum.second), sum.first.diameter / static_cast<float>(sum.second) };
}

void paintMarkers(juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x0 = area.getX(), y0 = area.getY();
    g.setFont(juce::Font(30.0f, juce::Font::bold));
    for (int n = 0; n < 64; ++n)
    {
        // Number n + 1 goes to column n % 8 and row n / 8: for n = 10 that is column 2, row 1,
        // with the text 11. The cells keep their size whatever the area's size is; only its corner
        // counts.
        const juce::Rectangle<float> cell { x0 + static_cast<float>(n % 8) * 64.0f, y0 + static_cast<float>(n / 8) * 64.0f,
                                            64.0f, 64.0f };
        // Dark edge under white digits: readable on any source colour.
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        for (const auto& d : { juce::Point<float>(-1.5f, 0.0f), { 1.5f, 0.0f }, { 0.0f, -1.5f }, { 0.0f, 1.5f } })
            g.drawText(juce::String(n + 1), cell.translated(d.x, d.y), juce::Justification::centred);
        g.setColour(juce::Colours::white);
        g.drawText(juce::String(n + 1), cell, juce::Justification::centred);
    }
    // Odd k is the selected look. The pairs are 0 and 1 for the listener, 2 and 3 for a disc with
    // a pointer, 4 and 5 for a disc without one; a change of order changes which cell shows which
    // marker.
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
    // The small cone covers y 458 to 466 and the large one 472 to 492, so they stay apart inside a
    // cabinet that runs from 452 to 496.
    g.fillEllipse(juce::Rectangle<float>(8.0f, 8.0f).withCentre({ box.getCentreX(), box.getY() + 10.0f }));
    g.fillEllipse(juce::Rectangle<float>(20.0f, 20.0f).withCentre({ box.getCentreX(), box.getBottom() - 14.0f }));
    g.setColour(pale.withAlpha(0.8f));
    g.fillEllipse(juce::Rectangle<float>(7.0f, 7.0f).withCentre({ box.getCentreX(), box.getBottom() - 14.0f }));
}

// A true result means the cut needs no further painting, not that something was drawn here: the
// frame pieces of "RevBack" return true untouched. Any id in "SrcBack" that is not one of the two
// backgrounds is treated as a knob plate.
bool paintCut(const juce::String& atlas, juce::Graphics& g, const juce::String& id, juce::Rectangle<int> region)
{
    const auto r = region.toFloat();
    if (atlas == "SrcBack")
    {
        if (id == SourcesPageIds::backgroundSourcesPanningImage)
            paintMetal(g, r);
        else if (id == SourcesPageIds::backgroundSourcesPanningbImage)
        {
            paintMetal(g, r);
            g.setColour(juce::Colours::black.withAlpha(0.4f));
            g.fillRect(r.withTop(r.getBottom() - 3.0f));
        }
        else
        {
            // The lookup needs exactly the region the description gave, as x, y, width and height
            // all belong to the key. A region that differs by one pixel gets a plate without a
            // ring.
            const auto found = knobBeds.find(keyOf(region));
            paintPlate(g, r, found != knobBeds.end() ? &found->second : nullptr);
        }
        return true;
    }
    // The frames' nine pieces are cut from the reverb page's lower panel, which paints that picture.
    if (atlas == "RevBack" && (id.startsWith("image_SrcList_") || id.startsWith("image_pan_")))
        return true;
    return false;
}
} // namespace PannerArtwork
