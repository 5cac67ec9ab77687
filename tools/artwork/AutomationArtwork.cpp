/*
 * Repaints the button strips and row bands whose regions AutomationPictures lists, on a sheet that
 * other painters have already drawn on. paintPieces empties a button region before paintStrip
 * draws its three states there, then lays the bands as one-pixel columns with paintBand. It has to
 * run after the general cut painting, or that would cover its pictures again.
 */
#include "tools/artwork/AutomationArtwork.h"

#include "framework/gui/Palette.h"
#include "plugin/editor/automation/AutomationPictures.h"

namespace AutomationArtwork
{
namespace
{
using namespace KZ::Palette;

juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

// Normal, hover and pressed from the top; the tabs' pressed picture is also
// their lit one, with the accent bar under the caption.
void paintStrip(juce::Graphics& g, const AutomationPictures::Piece& piece, const juce::Typeface::Ptr& typeface)
{
    const bool tab = juce::String(piece.name).startsWith("button_reverb_");
    const auto strip = piece.region.toFloat();
    const float h = strip.getHeight() / 3.0f;
    for (int state = 0; state < 3; ++state)
    {
        const juce::Rectangle<float> cell(strip.getX(), strip.getY() + h * static_cast<float>(state), strip.getWidth(), h);
        const auto body = cell.reduced(3.0f);
        const float radius = body.getHeight() * 0.22f;
        auto top = state == 1 ? raised.brighter(0.18f) : raised;
        // A pressed tab gets lighter because this cell doubles as its lit state; another button
        // gets darker, as if pushed in.
        if (state == 2)
            top = tab ? raised.brighter(0.3f) : panel.darker(0.3f);
        g.setGradientFill(juce::ColourGradient(top, body.getX(), body.getY(), panel, body.getX(), body.getBottom(), false));
        g.fillRoundedRectangle(body, radius);
        g.setColour(state == 0 ? line : accent.withAlpha(0.8f));
        g.drawRoundedRectangle(body.reduced(1.0f), radius, 2.0f);
        if (tab && state == 2)
        {
            g.setColour(accent);
            g.fillRoundedRectangle(body.getX() + body.getWidth() * 0.2f, body.getBottom() - 7.0f, body.getWidth() * 0.6f,
                                   3.0f, 1.5f);
        }
        g.setColour(state == 0 ? accent.withAlpha(0.85f) : pale);
        g.setFont(fontOf(typeface, body.getHeight() * 0.6f));
        // A tab's bar lies 4 to 7 pixels above the body's bottom, so its caption is centred in a
        // slightly shorter area and moves up by 2 pixels.
        g.drawText(piece.caption, body.withTrimmedBottom(tab ? 4.0f : 0.0f), juce::Justification::centred);
    }
}

void paintBand(juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> gradientSpan)
{
    const auto span = gradientSpan.toFloat();
    g.setGradientFill(juce::ColourGradient(raised, span.getX(), span.getY(), panel, span.getX(), span.getBottom(), false));
    g.fillRect(area);
}
} // namespace

void paintPieces(juce::Graphics& g, juce::Typeface::Ptr typeface)
{
    for (const auto* piece : AutomationPictures::all)
    {
        if (piece->look != AutomationPictures::Look::button)
            continue;
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(piece->region);
        g.setColour(juce::Colours::transparentBlack);
        // Replaces the pixels instead of blending, since blending a transparent colour would
        // change nothing. Without it, older painting would show in the margin and rounded corners
        // that paintStrip leaves uncovered.
        g.getInternalContext().fillRect(piece->region, true);
        paintStrip(g, *piece, typeface);
    }
    // The lane setup lists' row bands share their right-hand column with the
    // snapshot rows' bands (and their edge strip entirely): paint only what is theirs.
    const auto& top = AutomationPictures::parameterRowTop.region;
    const auto& bottom = AutomationPictures::parameterRowBottom.region;
    paintBand(g, top.withWidth(1), top);
    // Starts 60 pixels down but keeps the whole region as gradient span, so its shades match the
    // column beside it row by row.
    paintBand(g, { top.getX() + 1, top.getY() + 60, 1, top.getHeight() - 60 }, top);
    paintBand(g, bottom.withWidth(1), bottom);
}
} // namespace AutomationArtwork
