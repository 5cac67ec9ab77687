/*
 * Paints the help tour's pages as separate pictures, and the three-state buttons and widget pieces
 * straight onto a sheet the caller supplies. A page has no fixed height: its title and body are
 * laid out first, the picture is sized from the result, and the drawing then takes the same
 * heights off the box from the top. Sheet pieces are the other way round, with their regions given
 * by the layout headers and the drawing fitted into them.
 */
#include "tools/artwork/HelpPages.h"

#include "framework/gui/Palette.h"
#include "plugin/editor/widgets/HelpOverlayLayout.h"
#include "plugin/editor/widgets/WidgetPictures.h"

#include <algorithm>
#include <cmath>

namespace HelpPages
{
namespace
{
using namespace KZ::Palette;

// Without a typeface the default font is used at the same height, so painting still works, though
// text may wrap differently and change a page's height.
juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

// One tour page's text. The lines are joined with line breaks, so each starts on a new line even
// where the box has room left, and a long one may wrap further.
struct Page
{
    const char* title;
    std::vector<const char*> lines;
};

// Page numbers start at 1 and are clamped, so 0 gives the first page and a number past the end
// gives the last. The table is sized by numPages, so a change to that count needs a matching
// change to the entries here.
const Page& pageText(int page)
{
    static const Page pages[HelpOverlayLayout::numPages] = {
        { "Welcome to Tessaril Corvallo",
          { "An immersive reverb and spatial renderer.",
            "Place your sources as objects in a room around the listener,",
            "shape the room, and render to any speaker layout or to headphones.",
            "Use the arrows below to take the tour; close it at any time." } },
        { "Handling",
          { "Rest the pointer on a control for two seconds to see what it does.",
            "Hold Shift or Ctrl while dragging for fine adjustments.",
            "Double-click a control to reset it to its default." } },
        { "Pages and presets",
          { "Switch between the Sources and the Reverb page at the top.",
            "The display shows the current preset; the arrows step through the folder,",
            "the display opens the preset list and the dots save, load or open the folder." } },
        { "Sources and objects",
          { "Each source groups one or more objects fed by the plug-in's inputs.",
            "Add, remove and set up sources in the list; select the listener here too." } },
        { "Positions",
          { "The knobs place the selected objects: X, Y, Z or azimuth, elevation, distance.",
            "A source is positioned in the room or relative to the listener." } },
        { "The panner",
          { "Four views of the room: 3D, top, side and map.",
            "Drag the objects to move them; the selection follows your clicks." } },
        { "The reverb",
          { "The main reverb parameters: pre-delay, reverb length in nine bands,",
            "room size and the directional equaliser." } },
        { "Reverb details and output",
          { "The tabs of the lower section: expert settings, source rendering,",
            "routing, snapshots and automation. Choose Object or Classic mode,",
            "binaural rendering for headphones, and the instance name." } },
    };
    return pages[juce::jlimit(1, HelpOverlayLayout::numPages, page) - 1];
}

// The box's lines, wrapped to its width.
juce::TextLayout bodyLayout(const Page& text, const juce::Typeface::Ptr& typeface, float width)
{
    juce::StringArray lines;
    for (const auto* l : text.lines)
        lines.add(l);
    juce::AttributedString body;
    body.setJustification(juce::Justification::topLeft);
    body.setLineSpacing(6.0f);
    body.append(lines.joinIntoString("\n"), fontOf(typeface, 40.0f), juce::Colours::white.withAlpha(0.85f));
    juce::TextLayout layout;
    layout.createLayout(body, width);
    return layout;
}
} // namespace

// Measures title and body before creating the picture, because the height depends on how both
// wrap. The height sum and the slices taken from the box further down must be changed together, or
// the body runs off the bottom or leaves a gap.
juce::Image paintTutorialPage(int page, juce::Typeface::Ptr typeface)
{
    using namespace HelpOverlayLayout;
    const auto& text = pageText(page);
    // Two pixels per editor pixel, as every picture of the editor.
    const float width = 2.0f * static_cast<float>(textBoxWidth(page));
    const float padX = 56.0f, padY = 48.0f;
    const auto body = bodyLayout(text, typeface, width - 2.0f * padX);
    const juce::Font title = fontOf(typeface, 64.0f);
    // The title wraps too in a narrow box.
    juce::GlyphArrangement titleLines;
    // Measured at the width the title is later drawn in, the box less padX on both sides. For a
    // box 800 pixels wide that is 800 - 112 = 688.
    titleLines.addJustifiedText(title, text.title, 0.0f, 0.0f, width - 2.0f * padX, juce::Justification::left);
    // Short titles still get 96 pixels; a taller one gets its measured height plus 32, so 128
    // measured pixels become 160.
    const float titleHeight = std::max(96.0f, titleLines.getBoundingBox(0, -1, true).getHeight() + 32.0f);
    // Padding, 40 for the page counter, the title, the body and the 8-pixel gap above it. With a
    // 96-pixel title and a body of 300.5, that is 96 + 40 + 96 + 300.5 + 8 = 540.5, rounded up to
    // 541 so the last row is not cut off.
    const float height = std::ceil(2.0f * padY + 40.0f + titleHeight + body.getHeight() + 8.0f);

    // Created cleared, so the corners outside the rounded box stay transparent.
    juce::Image picture(juce::Image::ARGB, static_cast<int>(width), static_cast<int>(height), true);
    juce::Graphics g(picture);
    const juce::Rectangle<float> box(0.0f, 0.0f, width, height);
    g.setGradientFill(juce::ColourGradient(raised, 0.0f, 0.0f, panel, 0.0f, height, false));
    g.fillRoundedRectangle(box, 24.0f);
    g.setColour(line);
    g.drawRoundedRectangle(box.reduced(1.5f), 24.0f, 3.0f);

    auto inner = box.reduced(padX, padY);
    g.setColour(accent);
    g.setFont(fontOf(typeface, 30.0f));
    g.drawText(juce::String(page) + " / " + juce::String(numPages), inner.removeFromTop(40.0f),
               juce::Justification::centredLeft);
    g.setColour(pale);
    g.setFont(title);
    // Breaks the title over at most three lines inside the height measured above.
    g.drawFittedText(text.title, inner.removeFromTop(titleHeight).toNearestInt(), juce::Justification::centredLeft, 3);
    // The 8 pixels trimmed here are the ones added at the end of the height sum.
    body.draw(g, inner.withTrimmedTop(8.0f));
    return picture;
}

// Pairs each page's picture with its name from the layout header; the caller builds the file name
// from it.
std::vector<std::pair<juce::String, juce::Image>> paintTutorialPages(juce::Typeface::Ptr typeface)
{
    std::vector<std::pair<juce::String, juce::Image>> pages;
    for (int page = 1; page <= HelpOverlayLayout::numPages; ++page)
        pages.emplace_back(HelpOverlayLayout::pictureName(page), paintTutorialPage(page, typeface));
    return pages;
}

// Normal, hover and pressed, from the top.
void paintButtonStrip(juce::Graphics& g, juce::Rectangle<int> region, const juce::String& caption,
                      const juce::Typeface::Ptr& typeface)
{
    const auto strip = region.toFloat();
    const float h = strip.getHeight() / 3.0f;
    for (int state = 0; state < 3; ++state)
    {
        const juce::Rectangle<float> cell(strip.getX(), strip.getY() + h * static_cast<float>(state), strip.getWidth(), h);
        const auto body = cell.reduced(2.0f);
        const float radius = body.getHeight() * 0.25f;
        auto top = state == 1 ? raised.brighter(0.2f) : raised;
        if (state == 2)
            top = panel.darker(0.3f);
        g.setGradientFill(juce::ColourGradient(top, body.getX(), body.getY(), panel, body.getX(), body.getBottom(), false));
        g.fillRoundedRectangle(body, radius);
        g.setColour(state == 0 ? line : accent.withAlpha(0.8f));
        g.drawRoundedRectangle(body.reduced(1.0f), radius, 2.0f);
        // The caption turns pale on hover alone; when pressed it returns to the accent colour on a
        // darker body.
        g.setColour(state == 1 ? pale : accent);
        // Arrow captions are drawn as paths, so their shape does not depend on the font.
        if (caption == "<" || caption == ">")
        {
            // The sign mirrors one chevron for both directions. In a body 50 pixels high, ">" runs
            // from 7 pixels left of the centre to a tip 7 pixels right of it, with its arms 13
            // pixels above and below.
            const float d = caption == ">" ? 1.0f : -1.0f;
            const auto c = body.getCentre();
            const float s = body.getHeight();
            juce::Path chevron;
            chevron.startNewSubPath(c.x - d * s * 0.14f, c.y - s * 0.26f);
            chevron.lineTo(c.x + d * s * 0.14f, c.y);
            chevron.lineTo(c.x - d * s * 0.14f, c.y + s * 0.26f);
            g.strokePath(chevron, juce::PathStrokeType(s * 0.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        else
        {
            g.setFont(fontOf(typeface, body.getHeight() * 0.5f));
            g.drawText(caption, body, juce::Justification::centred);
        }
    }
}

void paintNavigationButtons(juce::Graphics& g, juce::Typeface::Ptr typeface)
{
    for (const auto& nav : HelpOverlayLayout::navigationButtons)
        paintButtonStrip(g, nav.region, nav.caption, typeface);
}

// Paints each piece by its look, clipped to its own region so that nothing spills onto neighbours
// on the sheet. The saved state lifts the clip again before the next piece.
void paintWidgetPieces(juce::Graphics& g, juce::Typeface::Ptr typeface)
{
    using WidgetPictures::Look;
    for (const auto* piece : WidgetPictures::all)
    {
        const auto r = piece->region.toFloat();
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(piece->region);
        switch (piece->look)
        {
            case Look::button:
                paintButtonStrip(g, piece->region, piece->caption, typeface);
                break;
            case Look::band:
                g.setGradientFill(juce::ColourGradient(raised, r.getX(), r.getY(), panel, r.getX(), r.getBottom(), false));
                g.fillRect(r);
                break;
            case Look::edge:
                // Its left column borders the bands' one-pixel column: keep it band-coloured,
                // so the bands' filtering picks up no accent.
                g.setGradientFill(juce::ColourGradient(raised, r.getX(), r.getY(), panel, r.getX(), r.getBottom(), false));
                g.fillRect(r);
                g.setColour(accent.withAlpha(0.8f));
                // Inset by 3 pixels left and right but running the full height, so a region 8
                // pixels wide shows a rule 2 pixels wide.
                g.fillRect(r.reduced(3.0f, 0.0f));
                break;
            case Look::frame:
                g.setColour(juce::Colours::black.withAlpha(0.5f));
                // The fill stops 2 pixels short of top and bottom, while the lines cover the
                // second and third rows from either edge. They overlap the fill by one row, so no
                // gap shows, and the outermost rows stay unpainted.
                g.fillRect(r.reduced(0.0f, 2.0f));
                g.setColour(line);
                g.fillRect(r.getX(), r.getY() + 1.0f, r.getWidth(), 2.0f);
                g.fillRect(r.getX(), r.getBottom() - 3.0f, r.getWidth(), 2.0f);
                // The left end piece gets a closing line on its left and the right end piece one
                // on its right; other frame pieces stay open at the sides.
                if (juce::String(piece->name) == WidgetPictures::nameLeft.name)
                    g.fillRect(r.getX() + 1.0f, r.getY() + 1.0f, 2.0f, r.getHeight() - 2.0f);
                if (juce::String(piece->name) == WidgetPictures::nameRight.name)
                    g.fillRect(r.getRight() - 3.0f, r.getY() + 1.0f, 2.0f, r.getHeight() - 2.0f);
                break;
        }
    }
}
} // namespace HelpPages
