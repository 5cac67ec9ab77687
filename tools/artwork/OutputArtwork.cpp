/*
 * Puts captions on the output group's buttons, recognises text-field slices by their id and draws
 * the three state pictures of the Skip switch. The functions share no state and can run in any
 * order. A caption comes from captionOf, which answers an unknown id with an empty string;
 * paintCaption turns that into false before it touches the graphics context. The Skip pictures sit
 * at fixed sheet coordinates, not at a region passed in.
 */
#include "tools/artwork/OutputArtwork.h"

#include "framework/gui/Palette.h"
#include "plugin/editor/frame/OutputGroupIds.h"

#include <map>

namespace OutputArtwork
{
using namespace KZ::Palette;

namespace
{
juce::Font fontOf(juce::Typeface::Ptr typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

juce::String captionOf(const juce::String& elementId)
{
    static const std::map<juce::String, juce::String> captions {
        { OutputGroupIds::reverbRoutingButton, "Routing" },
        { OutputGroupIds::speakersetupSaveButton, "Save" },
        { OutputGroupIds::speakersetupLoadButton, "Load" },
        { OutputGroupIds::speakersetupOpenfolderButton, "Folder" },
        { OutputGroupIds::speakersetupAddchannelButton, "+" },
        { OutputGroupIds::speakersetupRemovechannelButton, juce::String(juce::CharPointer_UTF8("\xe2\x80\x93")) },
    };
    const auto found = captions.find(elementId);
    return found != captions.end() ? found->second : juce::String();
}
} // namespace

bool paintCaption(juce::Graphics& g, const juce::String& elementId, juce::Rectangle<float> area,
                  juce::Typeface::Ptr typeface)
{
    const auto caption = captionOf(elementId);
    if (caption.isEmpty())
        return false;
    // Small buttons: the caption fills more of them than the frame's captions do.
    const bool sign = caption.length() == 1;
    // The length counts characters, not bytes, so the en dash is one sign like the plus although
    // it takes three bytes in UTF-8. On a button 20 high a sign gets a font height of 15 and a
    // word gets 12.
    g.setFont(fontOf(typeface, area.getHeight() * (sign ? 0.75f : 0.6f)));
    g.drawText(caption, area.translated(0.0f, sign ? -1.0f : 0.0f), juce::Justification::centred);
    return true;
}

bool isSheetPiece(const juce::String& elementId)
{
    // "textField_a_2" is a slice, while "textField_a" and "textField_a_12" are not, since the
    // underscore must stand directly before the last digit.
    return elementId.startsWith("textField_")
           && (elementId.endsWith("_1") || elementId.endsWith("_2") || elementId.endsWith("_3"));
}

void paintRowPieces(juce::Graphics& g, juce::Typeface::Ptr typeface)
{
    // Skip: normal, hover, and lit while the channel is skipped.
    const juce::Rectangle<float> strip { 2870.0f, 260.0f, 130.0f, 120.0f };
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(strip.toNearestInt());
    const float h = strip.getHeight() / 3.0f;
    const auto font = fontOf(typeface, h * 0.6f);
    for (int k = 0; k < 3; ++k)
    {
        // Each picture is 40 high, a third of the strip, and its body is 126 by 36 after the
        // margin. Picture 1 therefore starts at y 300 and its body at y 302.
        const auto body = juce::Rectangle<float>(strip.getX(), strip.getY() + h * static_cast<float>(k), strip.getWidth(), h)
                              .reduced(2.0f);
        const float radius = body.getHeight() * 0.25f;
        const bool lit = k == 2;
        g.setGradientFill(juce::ColourGradient(k == 1 ? raised.brighter(0.2f) : raised, body.getX(), body.getY(), panel,
                                               body.getX(), body.getBottom(), false));
        g.fillRoundedRectangle(body, radius);
        if (lit)
        {
            g.setColour(juce::Colour(0xffd9822b).withAlpha(0.85f));
            g.fillRoundedRectangle(body.reduced(3.0f), radius * 0.8f);
        }
        g.setColour(lit ? juce::Colour(0xffd9822b) : line);
        g.drawRoundedRectangle(body.reduced(1.0f), radius, 2.0f);
        g.setColour(lit ? ground : (k == 1 ? pale : accent));
        g.setFont(font);
        g.drawText("Skip", body, juce::Justification::centred);
    }
}
} // namespace OutputArtwork
