// Paints every picture of the main editor at its size and writes them as PNG
// files: the full-resolution region first, then its half-resolution copy.
// The regions the element descriptions cut are read from the descriptions and
// painted for what their element is.
//
// Usage: tessaril_artwork [--send] OUTPUT_FOLDER FONT_FILE
// With --send: the send editor's pictures instead.
#include "framework/gui/Palette.h"
#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/frame/MainAtlases.h"
#include "plugin/editor/frame/MainFrameDescription.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/output/OutputGroupsDescription.h"
#include "plugin/editor/panner/SourcesPageDescription.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "tools/artwork/AutomationArtwork.h"
#include "tools/artwork/HelpPages.h"
#include "tools/artwork/OutputArtwork.h"
#include "tools/artwork/PannerArtwork.h"
#include "tools/artwork/ReverbArtwork.h"
#include "tools/artwork/ReverbGroupArtwork.h"
#include "tools/artwork/SendArtwork.h"
#include "tools/artwork/SourcesArtwork.h"
#include "tools/artwork/SourcesPageArtwork.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
using namespace KZ::Palette;

void paintGround(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setGradientFill(juce::ColourGradient(raised.darker(0.35f), area.getX(), area.getY(), ground, area.getX(),
                                           area.getBottom(), false));
    g.fillRect(area);
}

void paintPanel(juce::Graphics& g, juce::Rectangle<float> area, float radius)
{
    g.setGradientFill(juce::ColourGradient(raised, area.getX(), area.getY(), panel, area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle(area, radius);
    g.setColour(line);
    g.drawRoundedRectangle(area.reduced(1.0f), radius, 2.0f);
    g.setColour(juce::Colours::white.withAlpha(0.04f));
    g.drawLine(area.getX() + radius, area.getY() + 2.0f, area.getRight() - radius, area.getY() + 2.0f, 2.0f);
}

// The main frame: a panel on the ground with a thin accent rule along its
// top. The panel's top edge and the rule lie in the frame's top slice, which
// keeps its height, so a taller window stretches only plain panel and they
// stay above the title band at every size.
void paintFrame(juce::Graphics& g, juce::Rectangle<float> area)
{
    paintGround(g, area);
    const auto body = area.reduced(24.0f).withTrimmedTop(24.0f);
    paintPanel(g, body, 24.0f);
    g.setColour(accent.withAlpha(0.7f));
    g.fillRect(body.getX() + 24.0f, body.getY() + 10.0f, body.getWidth() - 48.0f, 3.0f);
}

// A knob frame: a dark cap, a ring and a pointer at `angle` (radians, clockwise from up).
void paintKnob(juce::Graphics& g, juce::Rectangle<float> cellArea, float angle)
{
    const float size = std::min(cellArea.getWidth(), cellArea.getHeight()) * 0.84f;
    const auto knob = cellArea.withSizeKeepingCentre(size, size);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillEllipse(knob.translated(0.0f, size * 0.04f));
    g.setGradientFill(juce::ColourGradient(raised.brighter(0.25f), knob.getX(), knob.getY(), ground, knob.getX(),
                                           knob.getBottom(), false));
    g.fillEllipse(knob);
    g.setColour(line.brighter(0.2f));
    g.drawEllipse(knob.reduced(1.0f), 2.0f);
    const auto c = knob.getCentre();
    const float r = size * 0.36f;
    juce::Line<float> pointer(c.x + 0.35f * r * std::sin(angle), c.y - 0.35f * r * std::cos(angle),
                              c.x + r * std::sin(angle), c.y - r * std::cos(angle));
    g.setColour(pale);
    g.drawLine(pointer, std::max(2.0f, size * 0.06f));
}

// Frames down each column first: frame k of n shows the pointer at k / (n - 1)
// of `sweep` clockwise from `start` (radians from up), as the slider reads
// them; a full turn from up by default.
void paintKnobFrames(juce::Graphics& g, juce::Rectangle<float> area, float cellWidth, float cellHeight,
                     float start = 0.0f, float sweep = juce::MathConstants<float>::twoPi)
{
    const int columns = std::max(1, static_cast<int>(area.getWidth() / cellWidth));
    const int rows = std::max(1, static_cast<int>(area.getHeight() / cellHeight));
    const int frames = columns * rows;
    for (int k = 0; k < frames; ++k)
    {
        const float position = frames > 1 ? static_cast<float>(k) / static_cast<float>(frames - 1) : 0.0f;
        paintKnob(g, { area.getX() + static_cast<float>(k / rows) * cellWidth,
                       area.getY() + static_cast<float>(k % rows) * cellHeight, cellWidth, cellHeight },
                  start + position * sweep);
    }
}

// The full-turn knobs start pointing down, so that their middle value (an
// azimuth or an angle of 0) points up, where the panner draws the front.
constexpr float fullTurnStart = juce::MathConstants<float>::pi;

// The ranged knobs turn from lower left over the top to lower right.
constexpr float rangedStart = -0.75f * juce::MathConstants<float>::pi;
constexpr float rangedSweep = 1.5f * juce::MathConstants<float>::pi;

// The resize handle: three diagonal grip lines towards the lower right.
void paintResizeHandle(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(accent.withAlpha(0.8f));
    for (int k = 1; k <= 3; ++k)
    {
        const float d = static_cast<float>(k) * area.getWidth() / 4.0f;
        g.drawLine(area.getRight() - d, area.getBottom() - 3.0f, area.getRight() - 3.0f, area.getBottom() - d, 3.0f);
    }
}

juce::Typeface::Ptr editorTypeface;

juce::Font captionFont(float height)
{
    return editorTypeface != nullptr ? juce::Font(editorTypeface).withHeight(height) : juce::Font(height);
}

// What an element cut from a picture shows.
struct Cut
{
    juce::String elementId;
    bool button = false;
    int frames = 1; // stacked state pictures, top first
    juce::Rectangle<int> region;
};

enum class Look
{
    off,
    on,
    hover,
    pressed
};

void paintCaption(juce::Graphics& g, const juce::String& id, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour(colour);
    if (OutputArtwork::paintCaption(g, id, area, editorTypeface))
        return;
    const auto c = area.getCentre();
    const float s = std::min(area.getWidth(), area.getHeight());
    if (id.endsWith("Previous") || id.endsWith("Next"))
    {
        const float d = id.endsWith("Next") ? 1.0f : -1.0f;
        juce::Path chevron;
        chevron.startNewSubPath(c.x - d * s * 0.12f, c.y - s * 0.22f);
        chevron.lineTo(c.x + d * s * 0.12f, c.y);
        chevron.lineTo(c.x - d * s * 0.12f, c.y + s * 0.22f);
        g.strokePath(chevron, juce::PathStrokeType(s * 0.08f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }
    if (id.endsWith("Options"))
    {
        for (int k = -1; k <= 1; ++k)
            g.fillEllipse(juce::Rectangle<float>(s * 0.11f, s * 0.11f).withCentre({ c.x + static_cast<float>(k) * s * 0.22f, c.y }));
        return;
    }
    static const std::map<juce::String, juce::String> captions {
        { MainFrameIds::aboutWindowButton, "TESSARIL  CORVALLO" },
        { MainFrameIds::aboutWindow2Button, "About" },
        { MainFrameIds::sourceHandlingWindowButton, "Sources" },
        { MainFrameIds::reverbParamWindowButton, "Reverb" },
    };
    const auto found = captions.find(id);
    if (found == captions.end())
    {
        // Another page's button: its own artwork knows what it shows.
        if (! ReverbArtwork::paintCaption(g, id, area, colour, editorTypeface))
            if (const auto text = SourcesPageArtwork::captionFor(id); text.isNotEmpty())
            {
                g.setFont(captionFont(area.getHeight() * 0.4f));
                g.drawText(text, area, juce::Justification::centred);
            }
        return;
    }
    const bool wordmark = id == MainFrameIds::aboutWindowButton;
    auto font = captionFont(area.getHeight() * (wordmark ? 0.42f : 0.4f));
    if (wordmark)
        font.setExtraKerningFactor(0.12f);
    g.setFont(font);
    g.drawText(found->second, area, wordmark ? juce::Justification::centredLeft : juce::Justification::centred);
}

void paintButtonFrame(juce::Graphics& g, const Cut& cut, juce::Rectangle<float> area, Look look)
{
    const bool plain = cut.elementId == MainFrameIds::aboutWindowButton;
    if (! plain)
    {
        const auto body = area.reduced(area.getHeight() * 0.06f);
        const float radius = body.getHeight() * 0.18f;
        auto top = look == Look::on ? raised.brighter(0.25f) : raised;
        if (look == Look::hover)
            top = top.brighter(0.15f);
        if (look == Look::pressed)
            top = ground;
        g.setGradientFill(juce::ColourGradient(top, body.getX(), body.getY(), panel, body.getX(), body.getBottom(), false));
        g.fillRoundedRectangle(body, radius);
        g.setColour(look == Look::on ? accent.withAlpha(0.9f) : line);
        g.drawRoundedRectangle(body.reduced(1.0f), radius, 2.0f);
        if (look == Look::on)
        {
            g.setColour(accent);
            g.fillRoundedRectangle(body.getX() + body.getWidth() * 0.2f, body.getBottom() - 7.0f, body.getWidth() * 0.6f, 3.0f, 1.5f);
        }
    }
    const auto colour = look == Look::on || look == Look::hover ? pale : accent.withAlpha(plain ? 1.0f : 0.85f);
    paintCaption(g, cut.elementId, area, colour);
}

// A button's state pictures from the top, in the order the button shows
// them: two (off, on), three (off, hover, on) or four (off, off pressed, on,
// on pressed); a single picture shows its normal look.
void paintButton(juce::Graphics& g, const Cut& cut)
{
    const auto r = cut.region.toFloat();
    const float h = r.getHeight() / static_cast<float>(cut.frames);
    static const Look two[] = { Look::off, Look::on };
    static const Look three[] = { Look::off, Look::hover, Look::on };
    static const Look four[] = { Look::off, Look::pressed, Look::on, Look::on };
    for (int k = 0; k < cut.frames; ++k)
        paintButtonFrame(g, cut, { r.getX(), r.getY() + h * static_cast<float>(k), r.getWidth(), h },
                         cut.frames == 2 ? two[k] : cut.frames == 3 ? three[k] : four[std::min(k, 3)]);
}

// A display the text is written on: recessed, with an accent hairline.
void paintDisplay(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto body = area.reduced(4.0f);
    const float radius = body.getHeight() * 0.2f;
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillRoundedRectangle(body, radius);
    g.setColour(line);
    g.drawRoundedRectangle(body.reduced(1.0f), radius, 2.0f);
    g.setColour(accent.withAlpha(0.35f));
    g.drawLine(body.getX() + radius, body.getBottom() - 3.0f, body.getRight() - radius, body.getBottom() - 3.0f, 1.5f);
}

void paintCut(juce::Graphics& g, const Cut& cut)
{
    if (ReverbArtwork::paintCut(g, cut.elementId, cut.region.toFloat(), editorTypeface))
        return;
    if (cut.button)
        paintButton(g, cut);
    else
        paintDisplay(g, cut.region.toFloat());
}

void paintRegion(const MainAtlases::Atlas& atlas, juce::Graphics& g, juce::Rectangle<float> area)
{
    const juce::String name(atlas.name);
    if (name == "background")
        paintFrame(g, area);
    else if (name == "KnobS")
        paintKnobFrames(g, area, 102.0f, 90.0f, rangedStart, rangedSweep);
    else if (name == "Knob360")
        paintKnobFrames(g, area, 102.0f, 102.0f, fullTurnStart);
    else if (name == "KnobL")
        paintKnobFrames(g, area, 206.0f, 188.0f, rangedStart, rangedSweep);
    else if (name == "sourcenums")
        PannerArtwork::paintMarkers(g, area);
    else if (name == "resize")
        paintResizeHandle(g, area);
    else if (name == "auth")
        HelpPages::paintNavigationButtons(g, editorTypeface);
    else if (name == "gui")
    {
        HelpPages::paintWidgetPieces(g, editorTypeface);
        PannerArtwork::paintPannerPieces(g);
        OutputArtwork::paintRowPieces(g, editorTypeface);
        SourcesArtwork::paintSourcesSetupPieces(g, editorTypeface);
        SourcesPageArtwork::paintGuiPieces(g, editorTypeface);
    }
    // The control sheets hold only what the elements cut from them.
}

juce::Image paint(const MainAtlases::Atlas& atlas, const std::vector<Cut>& cuts)
{
    juce::Image picture(juce::Image::ARGB, atlas.width, atlas.height, true);
    const juce::Rectangle<int> region { atlas.regionX, atlas.regionY, atlas.regionWidth, atlas.regionHeight };
    {
        juce::Graphics g(picture);
        g.reduceClipRegion(region);
        paintRegion(atlas, g, region.toFloat());
        ReverbGroupArtwork::paintSheet(atlas.name, g, editorTypeface);
        // The frame slices "background" as a whole; elsewhere each cut is its element's picture.
        if (juce::String(atlas.name) != "background")
            for (const auto& cut : cuts)
            {
                if (OutputArtwork::isSheetPiece(cut.elementId))
                    continue;
                juce::Graphics::ScopedSaveState state(g);
                g.reduceClipRegion(cut.region);
                if (! PannerArtwork::paintCut(atlas.name, g, cut.elementId, cut.region)
                    && ! ReverbGroupArtwork::paintCut(g, cut.elementId, cut.region, cut.frames, editorTypeface)
                    && ! SourcesPageArtwork::paintCut(g, cut.elementId, cut.region))
                    paintCut(g, cut);
            }
        if (juce::String(atlas.name) == "gui")
            AutomationArtwork::paintPieces(g, editorTypeface);
    }
    if (atlas.halfX >= 0 && atlas.halfY >= 0)
    {
        const auto full = picture.getClippedImage(region).createCopy();
        const auto half = full.rescaled(std::max(1, region.getWidth() / 2), std::max(1, region.getHeight() / 2),
                                        juce::Graphics::highResamplingQuality);
        juce::Graphics g(picture);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        const juce::Rectangle<int> place { atlas.halfX, atlas.halfY, half.getWidth(), half.getHeight() };
        picture.clear(place);
        g.drawImageAt(half, atlas.halfX, atlas.halfY);
    }
    return picture;
}
} // namespace

int main(int argc, char** argv)
{
    const bool send = argc == 4 && juce::String(argv[1]) == "--send";
    if (send)
        ++argv;
    if (argc != 3 && ! send)
    {
        std::cerr << "usage: tessaril_artwork [--send] OUTPUT_FOLDER FONT_FILE\n";
        return 2;
    }
    juce::MemoryBlock fontData;
    if (! juce::File(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2])).loadFileAsData(fontData))
    {
        std::cerr << "tessaril_artwork: cannot read the font " << argv[2] << "\n";
        return 1;
    }
    editorTypeface = juce::Typeface::createSystemTypefaceFor(fontData.getData(), fontData.getSize());

    // Every cut the descriptions make, by picture.
    KZ::GUIDescription description;
    MainFrame::appendFrameElements(description);
    SourcesPageDescription::append(description);
    ReverbPageDescription::appendPage(description);
    ReverbPageDescription::appendExpertGroup(description);
    ReverbPageDescription::appendSpatialEqGroup(description);
    ReverbPageDescription::appendSourceRenderingGroup(description);
    AutomationGroupsDescription::appendSnapshotsGroup(description);
    AutomationGroupsDescription::appendAutomationGroup(description);
    OutputGroupsDescription::appendRoutingGroup(description);
    OutputGroupsDescription::appendMeterGroup(description);
    PannerArtwork::placeKnobBeds(description);
    std::map<juce::String, std::vector<Cut>> cuts;
    for (const auto& image : description.images)
        for (const auto& t : image.textures)
            cuts[t.name].push_back({ image.id, false, 1, t.region });
    for (const auto& slider : description.sliders)
        for (const auto& t : slider.textures)
            if (t.frameStrip == 0 && ReverbArtwork::paintsSliderCut(slider.id))
                cuts[t.name].push_back({ slider.id, false, 1, t.region });
    for (const auto& button : description.buttons)
        for (const auto& t : button.textures)
            cuts[t.name].push_back({ button.id, true, t.frameStrip == 1 ? button.frameCount + 2 : 1, t.region });
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "tessaril_artwork: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    std::vector<std::pair<juce::String, juce::Image>> pictures;
    if (send)
        pictures = SendArtwork::paintAll(editorTypeface);
    else
    {
        for (const auto& atlas : MainAtlases::all)
            pictures.emplace_back(atlas.name, paint(atlas, cuts[atlas.name]));
        for (auto& page : HelpPages::paintTutorialPages(editorTypeface))
            pictures.push_back(std::move(page));
    }
    for (const auto& [name, picture] : pictures)
    {
        const auto file = folder.getChildFile(name + ".png");
        // Written beside and moved into place, so a stopped build leaves no half file.
        const auto temporary = file.getSiblingFile(file.getFileName() + ".part");
        temporary.deleteFile();
        {
            juce::FileOutputStream out(temporary);
            juce::PNGImageFormat png;
            if (! out.openedOk() || ! png.writeImageToStream(picture, out))
            {
                std::cerr << "tessaril_artwork: cannot write " << temporary.getFullPathName() << "\n";
                return 1;
            }
        }
        if (! temporary.moveFileTo(file))
        {
            std::cerr << "tessaril_artwork: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
