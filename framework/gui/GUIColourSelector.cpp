#include "framework/gui/GUIColourSelector.h"

#include <algorithm>

namespace KZ
{
GUIColourSelector::GUIColourSelector(const ColourSelectorDescription& record, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(record))
{
    components.push_back(&hueSelector);
}

GUIColourSelector::~GUIColourSelector() = default;

void GUIColourSelector::setHue(float hue, bool notify)
{
    colour = juce::Colour(hue, 1.0f, 1.0f, static_cast<juce::uint8>(255));
    if (notify)
        colourChanged(colour);
}

void GUIColourSelector::layout()
{
    hueSelector.setBounds(computeBounds(0));
    laidOut = true;
}

void GUIColourSelector::HueSelector::mouseDrag(const juce::MouseEvent& event)
{
    const int w = getWidth();
    if (w <= 0)
        return;
    // Hue 1 would wrap round to red at the right end.
    const float hue = std::clamp(static_cast<float>(event.x) / static_cast<float>(w), 0.0f, 0.999f);
    owner.setHue(hue, true);
    repaint();
}

void GUIColourSelector::HueSelector::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    juce::ColourGradient gradient;
    gradient.point1 = { 0.0f, 0.0f };
    gradient.point2 = { static_cast<float>(w), 0.0f };
    gradient.isRadial = false;
    // Integer steps: w + 1 stops from 0 to 1 without rounding drift.
    for (int i = 0; i <= w; ++i)
    {
        const double p = static_cast<double>(i) / w;
        gradient.addColour(p, juce::Colour(static_cast<float>(p), 1.0f, 1.0f, static_cast<juce::uint8>(0x59)));
    }
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 3.0f);

    const auto current = owner.getColour();
    const float x = static_cast<float>(static_cast<int>(static_cast<float>(w - 1) * current.getHue()));
    g.setColour(current);
    g.fillRoundedRectangle(x, 1.0f, 3.0f, static_cast<float>(h - 2), 2.0f);
}
} // namespace KZ
