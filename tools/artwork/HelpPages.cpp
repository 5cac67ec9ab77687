#include "tools/artwork/HelpPages.h"

#include "plugin/editor/widgets/HelpOverlayLayout.h"
#include "plugin/editor/widgets/WidgetPictures.h"
#include "tools/artwork/Palette.h"


namespace HelpPages
{
namespace
{
using namespace Palette;
// The dark layer over the editor.
const juce::Colour shade { 0xe6080a0c };

juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

struct Page
{
    const char* title;
    std::vector<const char*> lines;
    // The explained part, in editor pixels of the 1115 x 807 window; empty: none.
    juce::Rectangle<int> window;
};

const Page& pageText(int page)
{
    static const Page pages[HelpOverlayLayout::numPages] = {
        { "Welcome to Tessaril Corvallo",
          { "An immersive reverb and spatial renderer.",
            "Place your sources as objects in a room around the listener,",
            "shape the room, and render to any speaker layout or to headphones.",
            "Use the arrows below to take the tour; close it at any time." },
          {} },
        { "Handling",
          { "Rest the pointer on a control for two seconds to see what it does.",
            "Hold Shift or Ctrl while dragging for fine adjustments.",
            "Double-click a control to reset it to its default." },
          {} },
        { "Pages and presets",
          { "Switch between the Sources and the Reverb page at the top.",
            "The display shows the current preset; the arrows step through the folder,",
            "the display opens the preset list and the dots save, load or open the folder." },
          { 230, 40, 655, 60 } },
        { "Sources and objects",
          { "Each source groups one or more objects fed by the plug-in's inputs.",
            "Add, remove and set up sources in the list; select the listener here too." },
          { 36, 100, 330, 671 } },
        { "Positions",
          { "The knobs place the selected objects: X, Y, Z or azimuth, elevation, distance.",
            "A source is positioned in the room or relative to the listener." },
          { 366, 100, 190, 671 } },
        { "The panner",
          { "Four views of the room: 3D, top, side and map.",
            "Drag the objects to move them; the selection follows your clicks." },
          { 556, 100, 523, 671 } },
        { "The reverb",
          { "The main reverb parameters: pre-delay, reverb length in nine bands,",
            "room size and the directional equaliser." },
          { 36, 100, 1043, 330 } },
        { "Reverb details and output",
          { "The tabs of the lower section: expert settings, source rendering,",
            "routing, snapshots and automation. Choose Object or Classic mode,",
            "binaural rendering for headphones, and the instance name." },
          { 36, 430, 1043, 341 } },
    };
    return pages[juce::jlimit(1, HelpOverlayLayout::numPages, page) - 1];
}
} // namespace

juce::Image paintTutorialPage(int page, juce::Typeface::Ptr typeface)
{
    using namespace HelpOverlayLayout;
    juce::Image picture(juce::Image::ARGB, pageWidth, pageHeight, true);
    juce::Graphics g(picture);
    const auto& text = pageText(page);
    const float scale = 2.0f; // the pictures carry two pixels per editor pixel
    const auto window = text.window.toFloat() * scale;

    juce::Path layer;
    layer.addRectangle(0.0f, 0.0f, static_cast<float>(pageWidth), static_cast<float>(pageHeight));
    if (! window.isEmpty())
    {
        layer.addRoundedRectangle(window, 16.0f);
        layer.setUsingNonZeroWinding(false);
    }
    g.setColour(shade);
    g.fillPath(layer);
    if (! window.isEmpty())
    {
        g.setColour(accent.withAlpha(0.9f));
        g.drawRoundedRectangle(window, 16.0f, 4.0f);
    }

    // The text box sits where the window leaves room: below, above or beside it.
    const juce::Rectangle<float> whole(0.0f, 0.0f, static_cast<float>(pageWidth), static_cast<float>(pageHeight));
    // Tall enough for the title and the lines, no taller.
    const float boxHeight = 270.0f + 50.0f * static_cast<float>(text.lines.size());
    auto box = juce::Rectangle<float>(1500.0f, boxHeight).withCentre(whole.getCentre());
    if (! window.isEmpty())
    {
        const float below = whole.getBottom() - window.getBottom(), above = window.getY();
        const float right = whole.getRight() - window.getRight(), left = window.getX();
        const float best = std::max({ below, above, right, left });
        if (best == below && below >= boxHeight + 40.0f)
            box = juce::Rectangle<float>(std::min(1500.0f, whole.getWidth() - 120.0f), boxHeight)
                      .withCentre({ whole.getCentreX(), window.getBottom() + below / 2.0f });
        else if (best == above && above >= boxHeight + 40.0f)
            box = juce::Rectangle<float>(std::min(1500.0f, whole.getWidth() - 120.0f), boxHeight)
                      .withCentre({ whole.getCentreX(), above / 2.0f });
        else if (best == right)
            box = juce::Rectangle<float>(right - 120.0f, boxHeight + 200.0f).withCentre({ window.getRight() + right / 2.0f, whole.getCentreY() });
        else
            box = juce::Rectangle<float>(left - 120.0f, boxHeight + 200.0f).withCentre({ left / 2.0f, whole.getCentreY() });
    }
    g.setGradientFill(juce::ColourGradient(raised, box.getX(), box.getY(), panel, box.getX(), box.getBottom(), false));
    g.fillRoundedRectangle(box, 24.0f);
    g.setColour(line);
    g.drawRoundedRectangle(box.reduced(1.5f), 24.0f, 3.0f);

    auto inner = box.reduced(56.0f, 48.0f);
    g.setColour(accent);
    g.setFont(fontOf(typeface, 30.0f));
    g.drawText(juce::String(page) + " / " + juce::String(numPages), inner.removeFromTop(40.0f),
               juce::Justification::centredLeft);
    g.setColour(pale);
    g.setFont(fontOf(typeface, 64.0f));
    g.drawFittedText(text.title, inner.removeFromTop(96.0f).toNearestInt(), juce::Justification::centredLeft, 1);
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    g.setFont(fontOf(typeface, 40.0f));
    juce::StringArray lines;
    for (const auto* l : text.lines)
        lines.add(l);
    g.drawFittedText(lines.joinIntoString("\n"), inner.toNearestInt(), juce::Justification::topLeft,
                     static_cast<int>(lines.size()) * 3, 0.9f);
    return picture;
}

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
        g.setColour(state == 1 ? pale : accent);
        if (caption == "<" || caption == ">")
        {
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
                g.fillRect(r.reduced(3.0f, 0.0f));
                break;
            case Look::frame:
                g.setColour(juce::Colours::black.withAlpha(0.5f));
                g.fillRect(r.reduced(0.0f, 2.0f));
                g.setColour(line);
                g.fillRect(r.getX(), r.getY() + 1.0f, r.getWidth(), 2.0f);
                g.fillRect(r.getX(), r.getBottom() - 3.0f, r.getWidth(), 2.0f);
                if (juce::String(piece->name) == WidgetPictures::nameLeft.name)
                    g.fillRect(r.getX() + 1.0f, r.getY() + 1.0f, 2.0f, r.getHeight() - 2.0f);
                if (juce::String(piece->name) == WidgetPictures::nameRight.name)
                    g.fillRect(r.getRight() - 3.0f, r.getY() + 1.0f, 2.0f, r.getHeight() - 2.0f);
                break;
        }
    }
}
} // namespace HelpPages
