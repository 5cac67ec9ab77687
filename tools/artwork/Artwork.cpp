// Paints every picture of the main editor at its size and writes them as PNG
// files: the full-resolution region first, then its half-resolution copy.
//
// Usage: tessaril_artwork OUTPUT_FOLDER
#include "plugin/editor/frame/MainAtlases.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>

namespace
{
// The look-and-feel's colours: ground, panels, lines and the accent.
const juce::Colour ground { 0xff121518 };
const juce::Colour panel { 0xff1b2126 };
const juce::Colour raised { 0xff232c32 };
const juce::Colour line { 0xff2f3a42 };
const juce::Colour accent { 0xff66ccff };
const juce::Colour pale { 0xffb2e5ff };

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

// The main frame: a framed ground with a thin accent rule under the title band.
void paintFrame(juce::Graphics& g, juce::Rectangle<float> area)
{
    paintGround(g, area);
    const auto inner = area.reduced(24.0f);
    paintPanel(g, inner.withTrimmedTop(120.0f), 24.0f);
    g.setColour(accent.withAlpha(0.7f));
    g.fillRect(inner.getX() + 24.0f, inner.getY() + 96.0f, inner.getWidth() - 48.0f, 3.0f);
}

// A page background: a ground with soft panels in a grid.
void paintPage(juce::Graphics& g, juce::Rectangle<float> area)
{
    paintGround(g, area);
    const float cell = 320.0f;
    for (float y = area.getY() + 16.0f; y + cell <= area.getBottom(); y += cell + 16.0f)
        for (float x = area.getX() + 16.0f; x + cell <= area.getRight(); x += cell + 16.0f)
            paintPanel(g, { x, y, cell, cell }, 18.0f);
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

// Frames over the full turn, row by row, in cells of the given size.
void paintKnobFrames(juce::Graphics& g, juce::Rectangle<float> area, float cellWidth, float cellHeight, float turn)
{
    const int columns = std::max(1, static_cast<int>(area.getWidth() / cellWidth));
    const int rows = std::max(1, static_cast<int>(area.getHeight() / cellHeight));
    const int frames = columns * rows;
    for (int k = 0; k < frames; ++k)
    {
        const float position = frames > 1 ? static_cast<float>(k) / static_cast<float>(frames - 1) : 0.0f;
        const float angle = (position - 0.5f) * turn;
        paintKnob(g, { area.getX() + static_cast<float>(k % columns) * cellWidth,
                       area.getY() + static_cast<float>(k / columns) * cellHeight, cellWidth, cellHeight },
                  angle);
    }
}

// Source-number labels: rounded tags with the numbers 1 to 64.
void paintSourceNumbers(juce::Graphics& g, juce::Rectangle<float> area)
{
    const int columns = 4, rows = 16;
    const float w = area.getWidth() / columns, h = area.getHeight() / rows;
    g.setFont(juce::Font(h * 0.42f, juce::Font::bold));
    for (int n = 0; n < columns * rows; ++n)
    {
        const juce::Rectangle<float> cell { area.getX() + static_cast<float>(n % columns) * w,
                                            area.getY() + static_cast<float>(n / columns) * h, w, h };
        g.setColour(juce::Colours::white);
        g.drawText(juce::String(n + 1), cell, juce::Justification::centred);
    }
}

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

void paintControls(juce::Graphics& g, juce::Rectangle<float> area)
{
    paintGround(g, area);
    const float cell = std::min(area.getHeight(), 120.0f);
    for (float x = area.getX() + 8.0f; x + cell <= area.getRight(); x += cell + 8.0f)
        paintPanel(g, { x, area.getY() + 8.0f, cell, area.getHeight() - 16.0f }, 10.0f);
}

void paintRegion(const MainAtlases::Atlas& atlas, juce::Graphics& g, juce::Rectangle<float> area)
{
    const juce::String name(atlas.name);
    if (name == "background")
        paintFrame(g, area);
    else if (name == "RevBack" || name == "SrcBack")
        paintPage(g, area);
    else if (name == "KnobS")
        paintKnobFrames(g, area, 102.0f, 90.0f, 1.5f * juce::MathConstants<float>::pi);
    else if (name == "Knob360")
        paintKnobFrames(g, area, 102.0f, 102.0f, 2.0f * juce::MathConstants<float>::pi);
    else if (name == "KnobL")
        paintKnobFrames(g, area, 206.0f, 188.0f, 1.5f * juce::MathConstants<float>::pi);
    else if (name == "sourcenums")
        paintSourceNumbers(g, area);
    else if (name == "resize")
        paintResizeHandle(g, area);
    else
        paintControls(g, area);
}

juce::Image paint(const MainAtlases::Atlas& atlas)
{
    juce::Image picture(juce::Image::ARGB, atlas.width, atlas.height, true);
    const juce::Rectangle<int> region { atlas.regionX, atlas.regionY, atlas.regionWidth, atlas.regionHeight };
    {
        juce::Graphics g(picture);
        g.reduceClipRegion(region);
        paintRegion(atlas, g, region.toFloat());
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
    if (argc != 2)
    {
        std::cerr << "usage: tessaril_artwork OUTPUT_FOLDER\n";
        return 2;
    }
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "tessaril_artwork: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    for (const auto& atlas : MainAtlases::all)
    {
        const auto picture = paint(atlas);
        const auto file = folder.getChildFile(juce::String(atlas.name) + ".png");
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
