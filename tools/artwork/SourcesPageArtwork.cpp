/*
 * Draws the sources page's switches, list-row pieces and positioning mode button, and supplies
 * captions for the page's buttons. paintGuiPieces walks the picture table and paints its pieces
 * straight into a sheet, while paintCut and captionFor answer for a single element id and report
 * ids they do not know with false or an empty string. Nothing is kept between calls except the
 * constant caption table, and the typeface is passed down as an argument.
 */
#include "tools/artwork/SourcesPageArtwork.h"

#include "framework/gui/Palette.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/SourcesListPictures.h"

#include <map>

namespace SourcesPageArtwork
{
namespace
{
using namespace KZ::Palette;

juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

// A switch's three pictures from the top: off, off under the pointer, on.
void paintSwitch(juce::Graphics& g, juce::Rectangle<int> region, const juce::String& caption,
                 const juce::Typeface::Ptr& typeface, bool gear)
{
    // The strip holds three cells of equal height, chosen by the state's number. With gear set,
    // the caption is not used.
    const auto strip = region.toFloat();
    const float h = strip.getHeight() / 3.0f;
    for (int state = 0; state < 3; ++state)
    {
        const juce::Rectangle<float> cell(strip.getX(), strip.getY() + h * static_cast<float>(state), strip.getWidth(), h);
        const auto body = cell.reduced(2.0f);
        const float radius = body.getHeight() * 0.22f;
        const bool on = state == 2;
        auto top = state == 1 ? raised.brighter(0.2f) : raised;
        g.setGradientFill(juce::ColourGradient(on ? accent.withAlpha(0.85f) : top, body.getX(), body.getY(),
                                               on ? accent.darker(0.5f) : panel, body.getX(), body.getBottom(), false));
        g.fillRoundedRectangle(body, radius);
        g.setColour(on ? pale : state == 1 ? accent.withAlpha(0.8f) : line);
        g.drawRoundedRectangle(body.reduced(1.0f), radius, 2.0f);
        // On the lit accent body the ink turns dark to stay readable; on the dark bodies it is
        // accent, or pale under the pointer.
        const auto ink = on ? ground : state == 1 ? pale : accent;
        g.setColour(ink);
        if (gear)
        {
            // A cog: a ring with six teeth.
            const auto c = body.getCentre();
            // Sizes follow the body's height: at 50 pixels r is 13, and the teeth reach 1.45 r,
            // nearly 19 pixels from the centre, inside the body's 25.
            const float r = body.getHeight() * 0.26f;
            juce::Path cog;
            for (int k = 0; k < 6; ++k)
            {
                juce::Path tooth;
                // The tooth is built around the origin, pointing up, from 1.45 r to 0.85 r, so its
                // foot overlaps the ring and leaves no gap.
                tooth.addRectangle(-r * 0.22f, -r * 1.45f, r * 0.44f, r * 0.6f);
                // The rotation comes first, while the tooth still lies around the origin, and then
                // the move to the centre. Each step is pi / 3, or 60 degrees, so six teeth close
                // the circle.
                tooth.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi * static_cast<float>(k) / 3.0f)
                                         .translated(c.x, c.y));
                cog.addPath(tooth);
            }
            cog.addEllipse(c.x - r, c.y - r, 2.0f * r, 2.0f * r);
            g.fillPath(cog);
            // The hole is not cut out but painted over in a colour close to the body's, so it
            // hides the gradient beneath it.
            g.setColour(on ? accent.darker(0.3f) : panel);
            g.fillEllipse(c.x - r * 0.45f, c.y - r * 0.45f, r * 0.9f, r * 0.9f);
        }
        else
        {
            g.setFont(fontOf(typeface, body.getHeight() * 0.55f));
            g.drawText(caption, body, juce::Justification::centred);
        }
    }
}

// The mode button, 99 x 58 at scale 1: a room and a listener with arrows
// between them above a recessed window, in which the caption label (the
// lowest 17 pixels less 3) tells the mode.
void paintModeSwitch(juce::Graphics& g, juce::Rectangle<float> frame, bool down)
{
    // One design unit in pixels, taken from the width alone: a frame 198 wide gives 2. The frame's
    // height must keep the 99 to 58 proportion for the drawing to fit.
    const float k = frame.getWidth() / 99.0f;
    const auto at = [&](float x, float y, float w, float h) {
        return juce::Rectangle<float>(frame.getX() + x * k, frame.getY() + y * k, w * k, h * k);
    };
    const auto body = at(1.0f, 1.0f, 97.0f, 56.0f);
    const float radius = 7.0f * k;
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(body.translated(0.0f, 1.0f * k), radius);
    g.setGradientFill(juce::ColourGradient(down ? ground : raised.brighter(0.1f), body.getX(), body.getY(), panel,
                                           body.getX(), body.getBottom(), false));
    g.fillRoundedRectangle(body, radius);
    g.setColour(down ? accent.withAlpha(0.8f) : line.brighter(0.1f));
    g.drawRoundedRectangle(body.reduced(0.75f * k), radius, 1.5f * k);

    // Held down, the room, head and arrows sink by one design unit; the caption's window stays
    // where it is, so the label needs no shift.
    const float dy = down ? 1.0f : 0.0f;
    const auto ink = down ? pale : accent;
    const float stroke = 1.6f * k;
    // The room: a box in perspective.
    const auto room = at(11.0f, 9.0f + dy, 20.0f, 20.0f);
    juce::Path box;
    // The front face is a square of 15 units at the lower left. The lines after it run along the
    // back edges, offset 5 units up and right, and the last one joins the two upper right corners.
    box.addRectangle(room.getX(), room.getY() + 5.0f * k, 15.0f * k, 15.0f * k);
    box.startNewSubPath(room.getX(), room.getY() + 5.0f * k);
    box.lineTo(room.getX() + 5.0f * k, room.getY());
    box.lineTo(room.getRight(), room.getY());
    box.lineTo(room.getRight(), room.getBottom() - 5.0f * k);
    box.lineTo(room.getX() + 15.0f * k, room.getBottom());
    box.startNewSubPath(room.getX() + 15.0f * k, room.getY() + 5.0f * k);
    box.lineTo(room.getRight(), room.getY());
    g.setColour(ink);
    g.strokePath(box, juce::PathStrokeType(stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The listener: a head seen from above, nose forward, with its ears.
    const auto head = at(70.0f, 11.0f + dy, 16.0f, 16.0f);
    g.drawEllipse(head, stroke);
    juce::Path nose;
    nose.addTriangle(head.getCentreX() - 3.0f * k, head.getY() + 0.5f * k, head.getCentreX() + 3.0f * k,
                     head.getY() + 0.5f * k, head.getCentreX(), head.getY() - 4.0f * k);
    g.fillPath(nose);
    // The ears reach 0.5 units into the head, so they touch its outline.
    g.fillRoundedRectangle(head.getX() - 2.5f * k, head.getCentreY() - 3.0f * k, 3.0f * k, 6.0f * k, 1.5f * k);
    g.fillRoundedRectangle(head.getRight() - 0.5f * k, head.getCentreY() - 3.0f * k, 3.0f * k, 6.0f * k, 1.5f * k);
    // Two arrows between them: the button swaps the mode.
    g.setColour(ink.withAlpha(0.85f));
    // The upper arrow, at 15, runs right from 38 to 62; the lower one, at 23, runs back. The empty
    // rectangles serve only to turn design units into points.
    for (const float y : { 15.0f, 23.0f })
    {
        const bool right = y < 20.0f;
        const juce::Line<float> arrow(at(right ? 38.0f : 62.0f, y + dy, 0, 0).getPosition(),
                                      at(right ? 62.0f : 38.0f, y + dy, 0, 0).getPosition());
        g.drawArrow(arrow, 1.4f * k, 6.0f * k, 5.0f * k);
    }
    // The caption's window.
    const auto window = at(6.0f, 39.0f, 87.0f, 17.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(window, 4.0f * k);
    g.setColour(line);
    g.drawRoundedRectangle(window.reduced(0.5f * k), 4.0f * k, 1.0f * k);
    g.setColour(accent.withAlpha(0.3f));
    g.fillRect(window.getX() + 6.0f * k, window.getBottom() - 2.0f * k, window.getWidth() - 12.0f * k, 1.0f * k);
}
} // namespace

void paintGuiPieces(juce::Graphics& g, juce::Typeface::Ptr typeface)
{
    namespace P = SourcesListPictures;
    for (const auto* piece : P::all)
    {
        juce::Graphics::ScopedSaveState state(g);
        // Keeps each piece from painting over its neighbours in the sheet; the saved state lifts
        // the clip again for the next piece.
        g.reduceClipRegion(piece->region);
        const auto r = piece->region.toFloat();
        // Pieces are told apart by address, not by content, so the table must point at the named
        // objects themselves. The setup piece gets the cog in place of its caption.
        if (piece->button)
            paintSwitch(g, piece->region, piece->caption, typeface, piece == &P::setup);
        else if (piece == &P::nameOverlay)
        {
            g.setColour(juce::Colours::black.withAlpha(0.45f));
            g.fillRoundedRectangle(r.reduced(1.0f), 6.0f);
            g.setColour(line);
            g.drawRoundedRectangle(r.reduced(2.0f), 6.0f, 2.0f);
        }
        else if (piece == &P::background1)
        {
            // The row's band runs through the snapshot rows' top and bottom bands; the stretch between is plain.
            g.setColour(panel);
            // The band covers 60 to 122 pixels below the piece's top; the clip cuts off what lies
            // beyond a shorter piece.
            g.fillRect(r.getX(), r.getY() + 60.0f, r.getWidth(), 62.0f);
        }
        // background2 and background3 lie inside the rows' right-hand edge the widgets paint.
    }
    // "gui" (2800, 130), the knobs' still face, is the reverb page's disabled modulation knob.
}

// On false nothing has been drawn, so the caller is free to try another painter for the cut.
bool paintCut(juce::Graphics& g, const juce::String& id, juce::Rectangle<int> region)
{
    if (id != SourcesPageIds::sourceTypeButton)
        return false;
    const auto r = region.toFloat();
    // The upper half is the normal picture and the lower half the held one: a cut of 99 x 116
    // gives two frames of 58.
    const float h = r.getHeight() / 2.0f;
    for (int k = 0; k < 2; ++k)
        paintModeSwitch(g, r.withY(r.getY() + h * static_cast<float>(k)).withHeight(h), k == 1);
    return true;
}

juce::String captionFor(const juce::String& id)
{
    // Built once, on the first call. The remove button's caption is not ASCII, so it is handed
    // over explicitly as UTF-8.
    static const std::map<juce::String, juce::String> captions {
        { SourcesPageIds::sourceAddButton, "+" },
        { SourcesPageIds::sourceRemButton, juce::String(juce::CharPointer_UTF8("\xe2\x88\x92")) },
        { SourcesPageIds::sourceSetupButton, "Sources Setup" },
        { SourcesPageIds::selectListenerButton, "Select Listener" },
        { SourcesPageIds::sourceAutoParamsButton, "..." },
        { SourcesPageIds::pannerView3dButton, "3D" },
        { SourcesPageIds::pannerViewTopButton, "Top" },
        { SourcesPageIds::pannerViewSideButton, "Side" },
        { SourcesPageIds::pannerViewMapButton, "Map" },
        { SourcesPageIds::pannerViewMapSpeakersButton, "Speakers" },
        { SourcesPageIds::pannerAutomationModeButton, "Automation" },
    };
    // An id missing from the table gives an empty string, so a new button on the page shows no
    // caption from here until it has an entry.
    const auto found = captions.find(id);
    return found != captions.end() ? found->second : juce::String();
}
} // namespace SourcesPageArtwork
