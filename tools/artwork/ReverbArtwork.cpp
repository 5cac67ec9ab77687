/*
 * Paints the reverb page's panels, fader caps, disabled knobs and button captions, choosing the
 * picture by element id. The panels are laid out in the page's own pixels, and a Panel value
 * carries the scale through the helpers, so one set of numbers serves any picture size. Cuts and
 * captions come in through separate functions that return false for ids they don't know. No
 * painting state is kept between calls, so their order is free as far as this code is concerned.
 */
#include "tools/artwork/ReverbArtwork.h"

#include "framework/gui/Palette.h"
#include "plugin/editor/frame/ReverbPageIds.h"

#include <map>

namespace ReverbArtwork
{
namespace
{
using namespace KZ::Palette;
using R = juce::Rectangle<float>;

const juce::Colour legend { 0xff8fa3b0 };

juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

// Maps the panel's layout pixels (1043 wide) onto its picture.
struct Panel
{
    R area;
    float k;
    // The scale comes from the width alone and is used for heights too. A picture 2086 wide gives
    // k = 2, so at(10, 10, 155, 291) lands 20 pixels in and down from the corner and measures 310
    // by 582.
    explicit Panel(R a) : area(a), k(a.getWidth() / 1043.0f) {}
    R at(float x, float y, float w, float h) const { return { area.getX() + x * k, area.getY() + y * k, w * k, h * k }; }
};

void paintPanelGround(juce::Graphics& g, const Panel& p)
{
    g.setColour(ground);
    g.fillRect(p.area);
    const auto body = p.area.reduced(3.0f * p.k);
    g.setGradientFill(juce::ColourGradient(raised, body.getX(), body.getY(), panel, body.getX(), body.getBottom(), false));
    g.fillRoundedRectangle(body, 12.0f * p.k);
    g.setColour(line);
    g.drawRoundedRectangle(body.reduced(0.75f * p.k), 12.0f * p.k, 1.5f * p.k);
    g.setColour(juce::Colours::white.withAlpha(0.035f));
    g.drawLine(body.getX() + 14.0f * p.k, body.getY() + 1.5f * p.k, body.getRight() - 14.0f * p.k,
               body.getY() + 1.5f * p.k, 1.0f * p.k);
}

// A recessed well holding one group of controls, its title at the top.
void paintSection(juce::Graphics& g, const Panel& p, R r, const char* title, const juce::Typeface::Ptr& typeface)
{
    // The rectangle r is already in picture pixels, so only the constants here are multiplied by
    // k. Scaling r again would move the section off its place.
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRoundedRectangle(r, 8.0f * p.k);
    g.setColour(line.withAlpha(0.8f));
    g.drawRoundedRectangle(r.reduced(0.5f * p.k), 8.0f * p.k, 1.0f * p.k);
    auto font = fontOf(typeface, 10.5f * p.k);
    font.setExtraKerningFactor(0.14f);
    g.setFont(font);
    g.setColour(accent.withAlpha(0.85f));
    const R titleArea { r.getX(), r.getY() + 5.0f * p.k, r.getWidth(), 14.0f * p.k };
    g.drawText(title, titleArea, juce::Justification::centred);
    // The line under the title is 40 layout pixels wide and shrinks only in sections narrower than
    // 64, to keep 12 free on each side. The narrowest one in use is 90 wide, so they all get 40.
    const float w = std::min(r.getWidth() - 24.0f * p.k, 40.0f * p.k);
    g.setColour(accent.withAlpha(0.35f));
    g.fillRect(R(r.getCentreX() - w / 2.0f, titleArea.getBottom() + 2.0f * p.k, w, 1.0f * p.k));
}

void paintLegend(juce::Graphics& g, const Panel& p, float centreX, float y, const juce::String& text,
                 const juce::Typeface::Ptr& typeface)
{
    auto font = fontOf(typeface, 9.0f * p.k);
    font.setExtraKerningFactor(0.08f);
    g.setFont(font);
    g.setColour(legend);
    // The given point is the middle of the text, not its corner: a legend at (50, 55) gets the box
    // from x 5 to 95 and y 49 to 61.
    g.drawText(text, p.at(centreX - 45.0f, y - 6.0f, 90.0f, 12.0f), juce::Justification::centred);
}

// The upper panel: room, modulation, tail, tail equaliser and mix sections
// around the controls the page places on it.
void paintUpperPanel(juce::Graphics& g, R area, const juce::Typeface::Ptr& typeface)
{
    const Panel p(area);
    paintPanelGround(g, p);
    struct Section
    {
        float x, w;
        const char* title;
    };
    // Positions and widths are in layout pixels and leave gaps of 4 between sections: the first
    // ends at 165 and the next begins at 169. The last ends at 1033, which matches the margin of
    // 10 on the left. A new width means moving all sections to its right.
    const Section sections[] = {
        { 10, 155, "ROOM" }, { 169, 90, "MODULATION" }, { 263, 130, "TAIL" }, { 397, 484, "TAIL EQUALISER" }, { 885, 148, "MIX" },
    };
    for (const auto& s : sections)
        paintSection(g, p, p.at(s.x, 10.0f, s.w, 291.0f), s.title, typeface);

    const struct
    {
        float x, y;
        const char* text;
    } legends[] = {
        { 50, 55, "WIDTH" },     { 122, 55, "LENGTH" },    { 50, 161, "HEIGHT" },     { 121, 161, "DENSITY" },
        { 213, 55, "RATE" },     { 213, 161, "DEPTH" },    { 329, 70, "AVERAGE TIME" }, { 923, 55, "PRE-DELAY" },
        { 991, 55, "WET GAIN" }, { 957, 161, "DRY / WET" },
    };
    for (const auto& l : legends)
        paintLegend(g, p, l.x, l.y, l.text, typeface);

    // Nine fader slots over the travel of the caps' centres, with level ticks.
    const char* const bands[] = { "62.5", "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };
    for (int j = 0; j < 9; ++j)
    {
        // The slot centres run from 435 to 851 in steps of 52, inside the equaliser section that
        // spans 397 to 881. They have to agree with where the page places its faders.
        const float cx = 435.0f + 52.0f * static_cast<float>(j);
        paintLegend(g, p, cx, 44.0f, bands[j], typeface);
        // The slot reaches 3 layout pixels beyond the first and last tick, from 66 to 249 against
        // 69 to 246.
        const auto slot = p.at(cx - 2.0f, 66.0f, 4.0f, 183.0f);
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.fillRoundedRectangle(slot, 2.0f * p.k);
        g.setColour(line.brighter(0.1f));
        g.drawRoundedRectangle(slot, 2.0f * p.k, 0.75f * p.k);
        for (int t = 0; t <= 4; ++t)
        {
            // Five ticks divide the travel into steps of 44.25: 69, 113.25, 157.5, 201.75 and 246.
            // The top one alone is drawn in the accent colour.
            const float y = 69.0f + (246.0f - 69.0f) * static_cast<float>(t) / 4.0f;
            g.setColour(t == 0 ? accent.withAlpha(0.5f) : line.brighter(0.25f));
            g.fillRect(p.at(cx - 13.0f, y - 0.5f, 6.0f, 1.0f));
            g.fillRect(p.at(cx + 7.0f, y - 0.5f, 6.0f, 1.0f));
        }
    }
}

// The lower panel: a plain panel, since the sources page cuts its list and
// panner frames from the same picture; the tabs and dividers sit on it.
void paintLowerPanel(juce::Graphics& g, R area) { paintPanelGround(g, Panel(area)); }

// The tail equaliser's cap: its body in the upper part of the picture, so the
// value text under the fader stays clear at the bottom of the travel.
void paintFaderCap(juce::Graphics& g, R area)
{
    const float k = area.getWidth() / 36.0f;
    // In a picture 36 units wide the body ends at unit 29 and its shadow at 30.5; what lies below
    // is left unpainted. A cut 72 pixels wide has k = 2 and a body of 60 by 56.
    const R body { area.getX() + 3.0f * k, area.getY() + 1.0f * k, 30.0f * k, 28.0f * k };
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(body.translated(0.0f, 1.5f * k), 4.0f * k);
    g.setGradientFill(juce::ColourGradient(raised.brighter(0.35f), body.getX(), body.getY(), panel, body.getX(),
                                           body.getBottom(), false));
    g.fillRoundedRectangle(body, 4.0f * k);
    g.setColour(line.brighter(0.3f));
    g.drawRoundedRectangle(body.reduced(0.5f * k), 4.0f * k, 1.0f * k);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    // The two dark grooves lie 3 units away from the centre on either side, which leaves room for
    // the accent line of 2 units between them.
    g.fillRect(R(body.getX() + 5.0f * k, body.getCentreY() - 4.0f * k, body.getWidth() - 10.0f * k, 1.0f * k));
    g.fillRect(R(body.getX() + 5.0f * k, body.getCentreY() + 3.0f * k, body.getWidth() - 10.0f * k, 1.0f * k));
    g.setColour(accent);
    g.fillRect(R(body.getX() + 4.0f * k, body.getCentreY() - 1.0f * k, body.getWidth() - 8.0f * k, 2.0f * k));
}

// A knob without its pointer, its cap dimmed: what a disabled knob shows, on
// the sources page too.
void paintDisabledKnob(juce::Graphics& g, R area)
{
    // This is the same 0.84 share of the cell's smaller side that the panner's knob beds reckon
    // with. Another value would make a knob change size when it is disabled. A cell of 100 by 120
    // gives a knob of 84.
    const float size = std::min(area.getWidth(), area.getHeight()) * 0.84f;
    const auto knob = area.withSizeKeepingCentre(size, size);
    g.setColour(juce::Colours::black.withAlpha(0.3f));
    g.fillEllipse(knob.translated(0.0f, size * 0.04f));
    g.setGradientFill(juce::ColourGradient(raised.brighter(0.1f), knob.getX(), knob.getY(), panel, knob.getX(),
                                           knob.getBottom(), false));
    g.fillEllipse(knob);
    g.setColour(line);
    g.drawEllipse(knob.reduced(1.0f), 2.0f);
}

void paintPowerSymbol(juce::Graphics& g, R area, juce::Colour colour)
{
    const float s = std::min(area.getWidth(), area.getHeight()) * 0.42f;
    const auto c = area.getCentre();
    juce::Path ring;
    // JUCE measures these angles clockwise from the top, so 40 to 320 degrees leaves an opening of
    // 80 degrees there for the stem. The last argument starts a new sub-path; without it the empty
    // path would begin with a line from the origin.
    ring.addCentredArc(c.x, c.y, s / 2.0f, s / 2.0f, 0.0f, juce::degreesToRadians(40.0f), juce::degreesToRadians(320.0f),
                       true);
    g.setColour(colour);
    g.strokePath(ring, juce::PathStrokeType(s * 0.13f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawLine(c.x, c.y - s * 0.62f, c.x, c.y - s * 0.05f, s * 0.13f);
}
} // namespace

// The region is in sheet pixels. True also covers the value fields' frames, for which nothing is
// drawn, so a caller can't take it as a sign that pixels changed. The fader caps are matched by
// the start of their id, which lets one branch serve every band.
bool paintCut(juce::Graphics& g, const juce::String& id, juce::Rectangle<float> area, juce::Typeface::Ptr typeface)
{
    if (id == ReverbPageIds::revMetalImage)
        paintUpperPanel(g, area, typeface);
    else if (id == ReverbPageIds::revDisplayImage)
        paintLowerPanel(g, area);
    else if (id.startsWith(ReverbPageIds::mfreqSliderStem))
        paintFaderCap(g, area);
    else if (id == ReverbPageIds::modulationFreqSlider || id == ReverbPageIds::modulationAmpSlider)
        paintDisabledKnob(g, area);
    else if (! id.startsWith("image_eqslider_eq"))
        return false;
    // The value fields' frames keep the shared name-field pieces they cut.
    return true;
}

// Names the same slider ids that paintCut has branches for. A slider added to one of the two must
// be added to the other, or it is announced without being painted or painted without being
// announced.
bool paintsSliderCut(const juce::String& sliderId)
{
    return sliderId.startsWith(ReverbPageIds::mfreqSliderStem) || sliderId == ReverbPageIds::modulationFreqSlider
        || sliderId == ReverbPageIds::modulationAmpSlider;
}

bool paintCaption(juce::Graphics& g, const juce::String& id, juce::Rectangle<float> area, juce::Colour colour,
                  juce::Typeface::Ptr typeface)
{
    // The two tail switches share one picture: a power symbol.
    if (id == ReverbPageIds::modulationOnButton || id == ReverbPageIds::lateReverberationButton)
    {
        // These two ids have no entry in the caption table, so they must be dealt with before the
        // lookup, which would return false for them.
        paintPowerSymbol(g, area, colour);
        return true;
    }
    static const std::map<juce::String, juce::String> captions {
        { "button_complexity1", "1" },
        { "button_complexity2", "2" },
        { "button_complexity3", "3" },
        { "button_complexity4", "4" },
        { ReverbPageIds::dryButton, "Dry" },
        { ReverbPageIds::wetButton, "Wet" },
        { ReverbPageIds::reverbReverbEqButton, "Spatial EQ" },
        { "button_spcFreq1", "62.5 Hz" },
        { "button_spcFreq2", "125 Hz" },
        { "button_spcFreq3", "250 Hz" },
        { "button_spcFreq4", "500 Hz" },
        { "button_spcFreq5", "1 kHz" },
        { "button_spcFreq6", "2 kHz" },
        { "button_spcFreq7", "4 kHz" },
        { "button_spcFreq8", "8 kHz" },
        { "button_spcFreq9", "16 kHz" },
        { ReverbPageIds::spcFreqAllButton, "All" },
        { ReverbPageIds::spcOverwriteButton, "Overwrite" },
        { ReverbPageIds::spcResetButton, "Reset" },
    };
    // The lookup happens before the graphics context is changed, so an unknown id leaves font and
    // colour as they were.
    const auto found = captions.find(id);
    if (found == captions.end())
        return false;
    // The tall overwrite and reset buttons keep the band buttons' text size.
    auto font = fontOf(typeface, std::min(area.getHeight() * 0.5f, 22.0f));
    font.setExtraKerningFactor(0.06f);
    // Long captions shrink to keep a margin on both sides.
    const float room = area.getWidth() * 0.82f, width = font.getStringWidthFloat(found->second);
    // Text width grows in step with font height, so one multiplication is enough. On a button 100
    // wide the room is 82; a caption measuring 120 at height 20 is reduced to about 13.7. The
    // measurement must come after the kerning is set, since kerning adds to the width.
    if (width > room)
        font.setHeight(font.getHeight() * room / width);
    g.setFont(font);
    g.setColour(colour);
    g.drawText(found->second, area, juce::Justification::centred);
    return true;
}
} // namespace ReverbArtwork
