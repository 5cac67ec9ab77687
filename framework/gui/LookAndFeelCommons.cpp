/*
 * Supplies the colours, fonts and drawing of JUCE widgets for a plugin editor. Construction fills
 * the colour table and, if given usable font data, registers the object as the toolkit's default
 * look; destruction passes that role on to the newest one left. Menu items and labels share one
 * text renderer, which draws at double size and scales to the editor's render scale. Combo boxes
 * first ask the editor whether OpenGL draws them, and choose font, arrow and text inset to match.
 * The editor pointer may be null, in which case the code reading it falls back to plain values.
 */
#include "framework/gui/LookAndFeelCommons.h"

#include "framework/gui/EditorFont.h"
#include "framework/gui/EditorTypeface.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace KZ
{
// Builds the look, then replaces the fonts its constructor chose. The order matters, because the
// constructor writes its own font into the editor and copies it into the members. If no typeface
// can be made here, those earlier fonts stay.
std::unique_ptr<LookAndFeelCommons> LookAndFeelCommons::makeWithEditorFont(PluginEditorCommons& editor)
{
    const auto fontData = getEditorFontData();
    auto lookAndFeel = std::make_unique<LookAndFeelCommons>(&editor, fontData.data, fontData.size);
    if (auto typeface = makeTypefaceFromData(fontData.data, fontData.size))
    {
        // Both calls set the same height, so the later one, 12 points, is what counts.
        auto editorFont = juce::Font(typeface).withHeight(14.0f).withPointHeight(12.0f);
        // Set before the sized copies below are taken, so they carry the same letter spacing.
        editorFont.setExtraKerningFactor(0.025f);
        editor.font = editorFont;
        lookAndFeel->textButtonFont = editorFont;
        lookAndFeel->titleBarFont = editorFont;
        lookAndFeel->popupMenuFont = editorFont.withPointHeight(13.0f);
        lookAndFeel->editorFontCopy = editorFont;
        lookAndFeel->editorFontCopy2 = editorFont.withPointHeight(11.0f);
        lookAndFeel->hintFont = editorFont.withPointHeight(13.0f);
    }
    return lookAndFeel;
}

namespace
{
// A title-bar button of document windows: a shape in the button's colour over
// a rounded hover fill.
class DocumentWindowButton : public juce::Button
{
public:
    DocumentWindowButton(const juce::String& name, juce::Colour c, juce::Path normal, juce::Path toggled)
        : juce::Button(name), colour(c), normalShape(std::move(normal)), toggledShape(std::move(toggled))
    {
    }

    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override
    {
        auto background = juce::Colours::grey;
        // The fill comes from the colour scheme of the enclosing window's look, and grey remains
        // if there is no such window or its look is not a V4 one. Under the look defined below
        // that scheme entry is fully transparent, so the button shows no fill until the mouse is
        // over it.
        if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
            if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*>(&window->getLookAndFeel()))
                background = v4->getCurrentColourScheme().getUIColour(juce::LookAndFeel_V4::ColourScheme::widgetBackground);

        g.setColour(isMouseOverButton ? Palette::raised : background);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 5.0f);

        // Pressed and disabled look the same: the shape's alpha drops to 0x99, which is 153 of 255
        // or 60 percent.
        const bool dim = ! isEnabled() || (getParentComponent() != nullptr && ! getParentComponent()->isEnabled())
                         || isButtonDown;
        g.setColour(dim ? colour.withAlpha(static_cast<juce::uint8>(0x99)) : colour);
        const auto& shape = getToggleState() ? toggledShape : normalShape;
        // The inset follows the height alone. A 20 by 20 button has 7 taken off each side, leaving
        // 6 by 6 for the shape.
        const float inset = static_cast<float>(getHeight()) * 0.35f;
        auto area = getLocalBounds().toFloat().reduced(inset);
        area.setSize(std::max(0.0f, area.getWidth()), std::max(0.0f, area.getHeight()));
        g.fillPath(shape, shape.getTransformToScaleToFit(area, true));
    }

private:
    juce::Colour colour;
    juce::Path normalShape;
    juce::Path toggledShape;
};

juce::Colour multipliedAlpha(juce::Colour c, float factor)
{
    return c.withMultipliedAlpha(factor);
}

bool enabledWithParent(const juce::Component& c)
{
    return c.isEnabled() && (c.getParentComponent() == nullptr || c.getParentComponent()->isEnabled());
}

// Every look-and-feel that made itself the default, oldest first (message thread).
std::vector<LookAndFeelCommons*>& defaultCandidates()
{
    // Created on first use and holding plain pointers. Each entry is taken out again by the
    // destructor of the object it points to.
    static std::vector<LookAndFeelCommons*> candidates;
    return candidates;
}

juce::Font doubled(const juce::Font& font)
{
    return font.withPointHeight(font.getHeightInPoints() * 2.0f);
}
} // namespace

// The order inside matters: the font block may write a new font into the editor, and the members
// at the end copy whatever the editor then holds.
LookAndFeelCommons::LookAndFeelCommons(PluginEditorCommons* owner, const void* fontData, size_t fontDataSize)
    : editor(owner)
{
    setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff000000));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff000000));
    setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xff000000));
    setColour(juce::GroupComponent::textColourId, juce::Colour(0xff000000));
    // Colours are written alpha first. 0xe6 is 230 of 255, about 90 percent opaque, and the
    // highlight's 0x40 is 64 of 255, about 25 percent.
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xe6090b0d));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0x4066ccff));
    setColour(juce::PopupMenu::textColourId, Palette::accent);
    setColour(juce::PopupMenu::highlightedTextColourId, Palette::accent);
    // The toolkit's dark grey 0xff555555, darkened by 0.4.
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff3c3c3c));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xff3c3c3c));
    setColour(juce::AlertWindow::backgroundColourId, juce::Colour(0xff000000));
    setColour(juce::AlertWindow::outlineColourId, juce::Colour(0xff808080));
    setColour(juce::AlertWindow::textColourId, juce::Colour(0xff808080));
    setColour(juce::BubbleComponent::backgroundColourId, juce::Colour(0xb2000000));
    setColour(juce::BubbleComponent::outlineColourId, juce::Colour(0xb2808080));
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xccffffff));
    // The hue is a fraction of the colour circle: 0.5555556 * 360 is 200 degrees. Fill and outline
    // share it and differ in saturation and brightness.
    setColour(juce::ComboBox::backgroundColourId, juce::Colour::fromHSV(0.5555556f, 0.333f, 0.2f, 1.0f));
    setColour(juce::ComboBox::outlineColourId, juce::Colour::fromHSV(0.5555556f, 0.4f, 0.3f, 1.0f));
    setColour(juce::ComboBox::focusedOutlineColourId, juce::Colour::fromHSV(0.5555556f, 0.4f, 0.3f, 1.0f));
    setColour(juce::ScrollBar::thumbColourId, Palette::accent);
    // Only what reads the scheme directly sees this: the title bar and its buttons.
    getCurrentColourScheme().setUIColour(ColourScheme::widgetBackground, juce::Colour(0x00000000));
    setColour(juce::DocumentWindow::textColourId, Palette::accent);

    if (fontData != nullptr && fontDataSize > 0)
    {
        auto typeface = makeTypefaceFromData(fontData, fontDataSize);
        if (typeface != nullptr && editor != nullptr)
        {
            auto font = juce::Font(typeface).withPointHeight(13.0f);
            // Lowers the letters by a tenth while the width stays, as JUCE raises the horizontal
            // scale to make up for it, here by 1 / 0.9 or about 1.11.
            font.setHeightWithoutChangingWidth(std::clamp(font.getHeight() * 0.9f, 0.1f, 10000.0f));
            editor->font = font;
        }
        if (typeface != nullptr)
        {
            // These defaults are shared by everything in the process that uses the same JUCE, not
            // just this editor. The entry is added at the back, so the newest look is the last
            // one.
            setDefaultSansSerifTypeface(typeface);
            juce::LookAndFeel::setDefaultLookAndFeel(this);
            defaultCandidates().push_back(this);
        }
    }

    // Runs without font data too, and then takes over the font the editor already had.
    if (editor != nullptr)
    {
        textButtonFont = editor->font;
        titleBarFont = editor->font;
        popupMenuFont = editor->font;
        editorFontCopy = editor->font;
        editorFontCopy2 = editor->font;
    }
}

LookAndFeelCommons::~LookAndFeelCommons()
{
    // This object leaves the list before a successor is picked, or back() could return the one
    // being destroyed. If A and then B registered, destroying B makes A the default, while
    // destroying A leaves B in place. An empty list passes null, which returns JUCE to its
    // built-in look.
    auto& candidates = defaultCandidates();
    candidates.erase(std::remove(candidates.begin(), candidates.end(), this), candidates.end());
    // With two editors open, closing one leaves the other's look as the default.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel(candidates.empty() ? nullptr : candidates.back());
}

float LookAndFeelCommons::getEditorRenderScale() const
{
    return editor != nullptr ? editor->getRenderScale() : 1.0f;
}

bool LookAndFeelCommons::isDrawnByOpenGL(const juce::Component& box) const
{
    if (editor == nullptr)
        return false;
    // The box is matched by its component name, which has to equal the element's id. A box the
    // editor does not know counts as not drawn by OpenGL.
    const auto* element = editor->findElement(box.getName());
    return element != nullptr && element->isDrawnByOpenGL();
}

// Draws one line of text into an image of twice the logical size, then scales it to the pixels
// really needed. A 100 by 20 area at render scale 1.5 is drawn at 200 by 40 and returned at 150 by
// 30. Callers draw the result back into the logical area, so its pixel size affects sharpness and
// not layout.
juce::Image LookAndFeelCommons::renderSupersampledText(const juce::String& text, const juce::Font& font,
                                                       juce::Colour colour, juce::Justification justification,
                                                       juce::Point<int> size, float renderScale, float alphaBoost)
{
    // An empty area still gives an image of at least one pixel, so the steps below have a valid
    // one to work on.
    const int w = std::max(1, size.x * 2);
    const int h = std::max(1, size.y * 2);
    juce::Image big(juce::Image::ARGB, w, h, true);
    {
        // The inner block ends the graphics context before the image is read or rescaled.
        juce::Graphics g(big);
        g.setColour(colour);
        g.setFont(doubled(font));
        g.drawFittedText(text, 0, 0, w, h, justification, 1, 0.0f);
    }
    const int outW = std::max(1, static_cast<int>(static_cast<float>(w) * renderScale * 0.5f));
    const int outH = std::max(1, static_cast<int>(static_cast<float>(h) * renderScale * 0.5f));
    // At a render scale of 2 the sizes agree and the drawn image is returned without resampling.
    auto result = (outW == w && outH == h) ? big : big.rescaled(outW, outH, juce::Graphics::highResamplingQuality);
    if (alphaBoost != 1.0f)
    {
        // Resampling thins the strokes; lift the alpha again, colour kept.
        juce::Image::BitmapData pixels(result, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
            {
                auto c = pixels.getPixelColour(x, y);
                // Capped because the value goes into one byte. With a boost of 1.3, alpha 100
                // becomes 130, and 220 would give 286 and stays at 255.
                const int a = std::min(255, juce::roundToInt(c.getAlpha() * alphaBoost));
                pixels.setPixelColour(x, y, c.withAlpha(static_cast<juce::uint8>(a)));
            }
    }
    return result;
}

void LookAndFeelCommons::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                       bool isMouseOver, bool)
{
    juce::Rectangle<int> thumb = isScrollbarVertical ? juce::Rectangle<int>(x, thumbStartPosition, width, thumbSize)
                                                     : juce::Rectangle<int>(thumbStartPosition, y, thumbSize, height);
    // Leaves two pixels free on each side: a thumb of 12 by 40 is drawn as 8 by 36. One of less
    // than 4 pixels shrinks to zero and not below.
    thumb = { thumb.getX() + 2, thumb.getY() + 2, std::max(0, thumb.getWidth() - 4), std::max(0, thumb.getHeight() - 4) };
    auto colour = bar.findColour(juce::ScrollBar::thumbColourId);
    g.setColour(isMouseOver ? colour.withAlpha(static_cast<juce::uint8>(0xff)) : colour.withAlpha(static_cast<juce::uint8>(0x80)));
    g.fillRoundedRectangle(thumb.toFloat(), 2.0f);
}

void LookAndFeelCommons::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A toggleable button shows its toggle state and ignores being pressed; other buttons show the
    // press. The constructor gives both states the same colour, so they differ just where one of
    // the two has been set to something else.
    const bool on = button.isToggleable() ? button.getToggleState() : shouldDrawButtonAsDown;
    auto colour = button.findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    // A clear colour is left alone, since contrasting would mix in a faint tint and the early exit
    // below would no longer apply.
    if (shouldDrawButtonAsHighlighted && colour.getAlpha() != 0)
        colour = colour.contrasting(0.05f);
    // Most buttons show pictures on a clear background: filling nothing
    // would still cost the OpenGL composite a draw (and its first, a shader).
    if (colour.isTransparent())
        return;
    g.setColour(colour);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(button.getWidth()), static_cast<float>(button.getHeight()), 3.0f);
}

// The button's height is ignored, so text buttons of different sizes share one font.
juce::Font LookAndFeelCommons::getTextButtonFont(juce::TextButton&, int)
{
    return textButtonFont;
}

void LookAndFeelCommons::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editorComponent)
{
    g.setColour(editorComponent.findColour(juce::TextEditor::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
}

void LookAndFeelCommons::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    const juce::Rectangle<int> bounds(1, 1, std::max(0, alert.getWidth() - 2), std::max(0, alert.getHeight() - 2));
    g.reduceClipRegion(bounds);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), 14.0f);

    // Icon size: a box with bounds 158 high gives min(178, 130) = 130. With extra components or
    // more than two buttons it is also held to the text height plus 50, so 40 lines of pixels
    // allow 90.
    int s = std::min(bounds.getHeight() + 20, 130);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        s = std::min(s, textArea.getHeight() + 50);
    // The negative divisor moves the icon up and left by a tenth of its size, -13 for 130. The
    // clip region set above cuts off what sticks out.
    const juce::Rectangle<int> iconRect(s / -10, s / -10, s, s);

    juce::Path icon;
    juce::String character;
    juce::Colour colour;
    int iconSpace = 0;
    switch (alert.getAlertType())
    {
        case juce::MessageBoxIconType::WarningIcon:
            character = "!";
            colour = juce::Colour(0x66ff2a00);
            icon.addTriangle(static_cast<float>(iconRect.getX() + s / 2), static_cast<float>(iconRect.getY()),
                             static_cast<float>(iconRect.getRight()), static_cast<float>(iconRect.getBottom()),
                             static_cast<float>(iconRect.getX()), static_cast<float>(iconRect.getBottom()));
            icon = icon.createPathWithRoundedCorners(5.0f);
            // Serves two purposes: a value above zero means there is an icon to draw, and it is
            // also the distance by which the message moves right.
            iconSpace = 80;
            break;
        case juce::MessageBoxIconType::InfoIcon:
        case juce::MessageBoxIconType::QuestionIcon:
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
            colour = juce::Colour(0x6600b0b9);
            icon.addEllipse(iconRect.toFloat());
            iconSpace = 80;
            break;
        case juce::MessageBoxIconType::NoIcon:
        default:
            break;
    }
    if (iconSpace > 0)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText(juce::Font(juce::Font::getDefaultSansSerifFontName(), "Bold",
                                        std::clamp(0.9f * static_cast<float>(s), 0.1f, 10000.0f)),
                             character, static_cast<float>(iconRect.getX()), static_cast<float>(iconRect.getY()),
                             static_cast<float>(s), static_cast<float>(s), juce::Justification::centred, 1);
        // The character's outline joins the same path as the triangle or circle. With the even-odd
        // rule set next, areas covered twice stay empty, so the character appears as a hole in the
        // icon.
        glyphs.createPath(icon);
        icon.setUsingNonZeroWinding(false);
        g.setColour(colour);
        g.fillPath(icon);
    }

    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The message starts at x 81 beside an icon and at x 1 without one. Its height leaves out the
    // button row and 20 pixels more.
    textLayout.draw(g, juce::Rectangle<int>(iconSpace + 1, 30, bounds.getWidth(),
                                            bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                           .toFloat());
}

void LookAndFeelCommons::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 5.0f);
}

void LookAndFeelCommons::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        const int h = std::max(0, area.getHeight());
        // Centres a line one pixel high: for a row 9 high the offset is 4.5 - 0.5 = 4. With no
        // height the line has none either.
        juce::Rectangle<int> line(area.getX() + 5, area.getY() + juce::roundToInt(static_cast<float>(h) / 2.0f - 0.5f),
                                  std::max(0, area.getWidth() - 10), std::min(1, h));
        g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha(static_cast<juce::uint8>(0x4c)));
        g.fillRect(line);
        return;
    }

    // A colour passed in for the item applies until the item is highlighted, when the highlight's
    // text colour replaces it. An inactive item is never shown highlighted and is drawn at half
    // alpha.
    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour(juce::PopupMenu::textColourId);
    if (isActive && isHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle(area.toFloat(), 2.0f);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        colour = multipliedAlpha(colour, isActive ? 1.0f : 0.5f);
    }

    // The side margin is a twentieth of the width, up to 5: a row 60 wide gets 3, and rows from
    // 100 upwards get 5.
    auto r = area.reduced(std::min(5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    if (font.getHeight() > static_cast<float>(area.getHeight()))
        font.setHeight(static_cast<float>(area.getHeight()));

    // A column as wide as the row is high is taken off even when there is neither icon nor tick,
    // so that such texts line up. An icon pushes its text a further half height to the right.
    auto iconArea = r.removeFromLeft(std::min(juce::roundToInt(static_cast<float>(area.getHeight())), r.getWidth()));
    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
        r.removeFromLeft(area.getHeight() / 2);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape(0.5f);
        g.setColour(colour);
        // A quarter is trimmed from each side, so a 20 by 20 column gives the tick 10 by 10.
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.reduced(iconArea.getWidth() / 4, iconArea.getHeight() / 4).toFloat(), true));
    }

    if (hasSubMenu)
    {
        // The arrow follows the font: an ascent of 10 makes h 6, so the strip is 6 wide and the
        // arrow runs 3 above and 3 below the middle, with its tip 3.6 to the right. Taking the
        // strip from r keeps the text clear of it.
        const float h = 0.6f * font.getAscent();
        const auto strip = r.removeFromRight(juce::roundToInt(h));
        const float x = static_cast<float>(strip.getX());
        const float c = static_cast<float>(area.getY() + area.getHeight() / 2);
        juce::Path arrow;
        arrow.startNewSubPath(x, c - h / 2.0f);
        arrow.lineTo(x + 0.6f * h, c);
        arrow.lineTo(x, c + h / 2.0f);
        g.setColour(colour);
        g.strokePath(arrow, juce::PathStrokeType(2.0f));
    }

    r.removeFromRight(3);
    if (r.getWidth() > 0 && area.getHeight() > 0)
    {
        const auto textImage = renderSupersampledText(text, font, colour, juce::Justification::centredLeft,
                                                      { r.getWidth(), area.getHeight() }, getEditorRenderScale(), 1.0f);
        // Images take the context's opacity, which the highlight fill just set.
        g.setOpacity(1.0f);
        // The image holds device pixels and is fitted into the logical rectangle here, which
        // undoes the render scale.
        g.drawImage(textImage, r.getX(), area.getY() + 1, r.getWidth(), area.getHeight(), 0, 0, textImage.getWidth(),
                    textImage.getHeight());
    }

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut is set at three quarters of the item's font, which may already have been
        // reduced to fit the row.
        auto shortcutFont = font.withHeight(font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setColour(colour);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, juce::Rectangle<int>(r.getX(), area.getY() + 1, r.getWidth(), area.getHeight()),
                   juce::Justification::centredRight, true);
    }
}

void LookAndFeelCommons::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator takes a tenth of the standard height, so 20 gives 2, or 10 pixels if no
        // standard is set.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }
    auto font = getPopupMenuFont();
    // The factor 1.3 is the ratio of row to font height, applied in both directions: a standard
    // row of 26 limits the font to 20, and without a standard a font of 20 asks for a row of 26.
    if (standardMenuItemHeight > 0 && font.getHeight() > static_cast<float>(standardMenuItemHeight) / 1.3f)
        font.setHeight(static_cast<float>(standardMenuItemHeight) / 1.3f);
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt(font.getHeight() * 1.3f);
    // Two row heights are added to the text, one of which matches the column that drawing reserves
    // on the left. Text 100.2 wide in a row of 26 gives 101 + 52 = 153.
    idealWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + idealHeight * 2;
}

void LookAndFeelCommons::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const bool openGL = isDrawnByOpenGL(box);
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 3.0f);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The half pixel puts the one pixel line on pixel centres, so it does not blur across two
    // rows.
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(0.0f, static_cast<float>(width) - 1.0f),
                           std::max(0.0f, static_cast<float>(height) - 1.0f), 3.0f, 1.0f);

    // Left end of the arrow's area, with the chevron's tip 10 to the right of it. In a box 200
    // wide the chevron spans 173 to 187 under OpenGL and 186 to 194 otherwise.
    const float a = static_cast<float>(width) - (openGL ? 30.0f : 20.0f);
    const float m = static_cast<float>(height) / 2.0f;
    juce::Path chevron;
    if (openGL)
    {
        chevron.startNewSubPath(a + 3.0f, m - 2.0f);
        chevron.lineTo(a + 10.0f, m + 3.0f);
        chevron.lineTo(a + 17.0f, m - 2.0f);
    }
    else
    {
        chevron.startNewSubPath(a + 6.0f, m - 1.0f);
        chevron.lineTo(a + 10.0f, m + 1.5f);
        chevron.lineTo(a + 14.0f, m - 1.0f);
    }
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withMultipliedAlpha(enabledWithParent(box) ? 1.0f : 0.2f));
    g.strokePath(chevron, juce::PathStrokeType(openGL ? 2.0f : 1.0f, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));
}

juce::Font LookAndFeelCommons::getComboBoxFont(juce::ComboBox& box)
{
    if (editor == nullptr)
        return juce::LookAndFeel_V4::getComboBoxFont(box);
    // Boxes drawn by OpenGL get twice the point size, in step with the larger arrow and wider
    // inset used for them.
    return isDrawnByOpenGL(box) ? doubled(editor->font) : editor->font;
}

void LookAndFeelCommons::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The inset is what the label gives up of the box's width. A box 200 wide gets a label of 190
    // if the arrow colour is fully clear, 180 with the small arrow and 170 with the OpenGL one.
    int inset = 10;
    if (box.findColour(juce::ComboBox::arrowColourId).getAlpha() != 0)
        inset = isDrawnByOpenGL(box) ? 30 : 20;
    label.setBounds(10, 1, box.getWidth() - inset, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

juce::PopupMenu::Options LookAndFeelCommons::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label&)
{
    // The popup is at least as wide as its box, and its rows take the box's height, which reaches
    // getIdealPopupMenuItemSize as the standard height.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(box.getHeight());
}

void LookAndFeelCommons::drawLabel(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    juce::Colour last = juce::Colours::transparentBlack;
    const float factor = enabledWithParent(label) ? 1.0f : 0.5f;
    // During editing the text is left to the editor component lying over the label, and just the
    // background and outline are drawn here.
    if (! label.isBeingEdited())
    {
        if (label.getWidth() > 0 && label.getHeight() > 0)
        {
            // The alpha boost of 1.3 makes up for strokes thinned by scaling. Menu items pass 1.0
            // and so skip that step.
            const auto image = renderSupersampledText(label.getText(), label.getFont(),
                                                      label.findColour(juce::Label::textColourId).withMultipliedAlpha(factor),
                                                      label.getJustificationType(),
                                                      { label.getWidth(), label.getHeight() }, getEditorRenderScale(), 1.3f);
            g.setOpacity(1.0f);
            g.drawImage(image, 0, 0, label.getWidth(), label.getHeight(), 0, 0, image.getWidth(), image.getHeight());
        }
        last = label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(factor);
    }
    else if (enabledWithParent(label))
    {
        last = label.findColour(juce::Label::outlineColourId);
    }
    // For a label that is disabled while being edited, this is still the transparent starting
    // value, so no outline shows.
    g.setColour(last);
    g.drawRect(label.getLocalBounds(), 1);
}

void LookAndFeelCommons::fillResizableWindowBackground(juce::Graphics& g, int w, int h, const juce::BorderSize<int>&,
                                                       juce::ResizableWindow& window)
{
    g.setColour(window.getBackgroundColour());
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 5.0f);
}

void LookAndFeelCommons::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int,
                                                    int, const juce::Image*, bool)
{
    // Leaves early when either side is zero, before a font height is derived from h.
    if (w * h == 0)
        return;
    g.setColour(getCurrentColourScheme().getUIColour(ColourScheme::widgetBackground));
    g.fillAll();
    g.setFont(titleBarFont.withHeight(static_cast<float>(h) * 0.5f));
    // The constructor specifies this colour for the look itself, so the scheme's text colour is
    // used only if that entry has been removed and the window has none of its own.
    const bool specified = window.isColourSpecified(juce::DocumentWindow::textColourId)
                           || isColourSpecified(juce::DocumentWindow::textColourId);
    g.setColour(specified ? window.findColour(juce::DocumentWindow::textColourId)
                          : getCurrentColourScheme().getUIColour(ColourScheme::defaultText));
    g.drawText(window.getName(), 0, 0, w, h, juce::Justification::centred, true);
}

// Returns a new button that the caller takes over, as JUCE expects of this method, or null for an
// unknown type. The shapes use arbitrary units, because painting scales them to fit.
juce::Button* LookAndFeelCommons::createDocumentWindowButton(int buttonType)
{
    constexpr float thickness = 0.15f;
    juce::Path shape;
    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:
            shape.addLineSegment({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
            shape.addLineSegment({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
            return new DocumentWindowButton("close", Palette::accent, shape, shape);
        case juce::DocumentWindow::minimiseButton:
            shape.addLineSegment({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
            return new DocumentWindowButton("minimise", Palette::accent, shape, shape);
        case juce::DocumentWindow::maximiseButton:
        {
            shape.addLineSegment({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
            shape.addLineSegment({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
            juce::Path frame;
            // The toggled shape is an open corner of one frame with a full rectangle in front of
            // it, turned into an outline 30 units thick. Its 100 unit grid can differ from the
            // unit square of the plus sign, since each is scaled on its own.
            frame.startNewSubPath(45.0f, 100.0f);
            frame.lineTo(0.0f, 100.0f);
            frame.lineTo(0.0f, 0.0f);
            frame.lineTo(100.0f, 0.0f);
            frame.lineTo(100.0f, 45.0f);
            frame.addRectangle(45.0f, 45.0f, 100.0f, 100.0f);
            juce::Path toggled;
            juce::PathStrokeType(30.0f).createStrokedPath(toggled, frame);
            return new DocumentWindowButton("maximise", juce::Colour::fromHSV(0.5555556f, 0.333f, 1.0f, 1.0f), shape,
                                            toggled);
        }
        default:
            return nullptr;
    }
}

void LookAndFeelCommons::drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                                   const juce::Justification& position, juce::GroupComponent& group)
{
    const auto font = (editor != nullptr ? editor->font : juce::Font()).withPointHeight(13.0f);
    // The top edge of the frame runs through the title and not above it: an ascent of 12.4 puts it
    // at y 9.
    const int y = static_cast<int>(font.getAscent() - 3.0f);
    const int innerHeight = std::max(0, height - y);
    const float factor = enabledWithParent(group) ? 1.0f : 0.5f;

    int titleWidth = 0;
    int titleX = 2;
    if (text.isNotEmpty())
    {
        // The title gets 4 pixels beyond its text but never more than the width less 4. In a group
        // 200 wide, a title of 60 starts at 2 on the left, at 70 when centred and at 138 on the
        // right.
        titleWidth = std::min(std::max(0, width - 4), static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + 4);
        if (position.testFlags(juce::Justification::horizontallyCentred))
            titleX = (width - titleWidth) / 2;
        else if (position.testFlags(juce::Justification::right))
            titleX = width - titleWidth - 2;
        if (titleWidth != 0)
        {
            g.setColour(group.findColour(juce::GroupComponent::outlineColourId).withMultipliedAlpha(factor));
            // The top edge is drawn in two pieces, this one and the last, leaving a gap as wide as
            // the title so that no line crosses the text.
            g.fillRect(titleX + titleWidth, y, width - titleX - titleWidth, 1);
            g.fillRect(width - 1, y, 1, innerHeight);
            g.fillRect(0, y + innerHeight - 1, width, 1);
            g.fillRect(0, y, 1, innerHeight);
            g.fillRect(0, y, titleX, 1);
        }
    }
    g.setColour(group.findColour(juce::GroupComponent::textColourId).withMultipliedAlpha(factor));
    g.setFont(font);
    g.drawText(text, titleX, 5, titleWidth, 13, juce::Justification::centred, true);
}

// Scales each pixel's alpha in place and keeps its colour. JUCE images share their pixels between
// copies, so other handles to the same image change as well. With a factor of 1.5, alpha 100
// becomes 150, and 200 would reach 300 and is held at 255.
void boostAlpha(juce::Image& image, float factor)
{
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            const auto c = data.getPixelColour(x, y);
            const int a = std::min(255, juce::roundToInt(static_cast<float>(c.getAlpha()) * factor));
            data.setPixelColour(x, y, c.withAlpha(static_cast<juce::uint8>(a)));
        }
}
} // namespace KZ
