/*
 * Draws lines of text into a picture and shows it through an OpenGL snapshot instance or, where
 * that is not available, an image component. The juce::Label children stay hidden; they hold each
 * line's text, font and box, which drawLines() reads to paint at double size. Changes of text,
 * font, colour or layout lead to renderToImage() or renderToTexture(), which bring the picture to
 * the display scale. initialise() settles the path and applies the description's lines, and
 * layout() must have set the boxes before the text can appear in its place.
 */
#include "framework/gui/GUILabel.h"

#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/gui/SnapshotPictures.h"
#include "framework/opengl/OpenGLComponentTarget.h"

#include <cstring>

namespace KZ
{
namespace
{
// Writes the float's bit pattern as hex, so two values that differ at all give different keys,
// where decimal text could round them together. For example, 1.0f becomes 3f800000.
juce::String exactly(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return juce::String::toHexString(static_cast<juce::int64>(bits));
}

// Everything a label's scaled picture is drawn from: each line's text, box
// and font (as the typeface it resolves to), the colour, the justification
// and both sizes.
juce::String pictureKey(const std::vector<std::unique_ptr<juce::Label>>& lines, juce::Colour colour, int justification,
                        juce::Point<int> size, juce::Point<int> scaled)
{
    // The key decides whether a stored picture is reused, so whatever drawLines() comes to depend
    // on has to be added here too; otherwise a stale picture would be shown.
    juce::String key;
    key << "label " << size.x << 'x' << size.y << ' ' << scaled.x << 'x' << scaled.y << ' ' << colour.toString() << ' '
        << justification;
    for (const auto& label : lines)
    {
        const auto& font = label->getFont();
        const auto typeface = font.getTypefacePtr();
        const auto text = label->getText();
        // The text's length goes before the text, so a '|' inside a line cannot be taken for the
        // start of the next one: "a|b" is written as 3:a|b.
        key << '|' << label->getBounds().toString() << ' '
            << (typeface != nullptr ? typeface->getName() + "/" + typeface->getStyle() : juce::String()) << ' '
            << font.getTypefaceName() << '/' << font.getTypefaceStyle() << ' ' << exactly(font.getHeight()) << ' '
            << exactly(font.getHorizontalScale()) << ' ' << exactly(font.getExtraKerningFactor()) << ' '
            << (font.isUnderlined() ? 'u' : '-') << ' ' << text.length() << ':' << text;
    }
    return key;
}
} // namespace

// The owner must not be null, as the initial font is read from it. The description's lines are
// only held here, because neither an image component nor a snapshot exists yet; initialise()
// applies them.
GUILabel::GUILabel(const LabelDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)),
      font(owner->font),
      textColour(d.textColour),
      pendingLines(d.lines),
      setup(d.setup)
{
    if (setup)
        setup(*this);
    components.push_back(&labelComponent);
    // Presses pass through the label until setHint() turns them on.
    labelComponent.setInterceptsMouseClicks(false, false);
    labelComponent.addComponentListener(this);
}

GUILabel::~GUILabel()
{
    labelComponent.removeComponentListener(this);
    disconnectAll();
    // The instance is taken out only when this element is itself being removed and the main view
    // still exists; otherwise it is left in the target.
    if (drawnByOpenGL && snapshot.target != nullptr && snapshot.id >= 0 && isBeingRemoved()
        && editor->getMainView() != nullptr)
        snapshot.target->removeInstance(snapshot.id, true);
    // Cleared so that a callback arriving during the rest of the teardown skips the OpenGL
    // branches.
    drawnByOpenGL = false;
    hint.reset();
    labelComponent.removeAllChildren();
}

void GUILabel::initialise()
{
    // The OpenGL path needs both a texture and a snapshot instance. Without textures create() is
    // not even tried, and if either is lacking the label falls back to the image component.
    drawnByOpenGL = drawnByOpenGL && ! description->textures.empty();
    drawnByOpenGL = drawnByOpenGL && snapshot.create(*editor, *description, textureName);
    if (drawnByOpenGL)
    {
        snapshot.target->updateComponentImage(snapshot.id, textureName);
    }
    else
    {
        imageComponent = std::make_unique<juce::ImageComponent>();
        imageComponent->setImagePlacement(juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit));
        imageComponent->setInterceptsMouseClicks(false, false);
        // A size above zero, as renderToImage() refuses an empty component; layout() sets the real
        // one.
        imageComponent->setBounds(imageComponent->getX(), imageComponent->getY(), 10, 10);
        if (const auto* gui = editor->getGUIDescription())
            imageComponent->setLookAndFeel(gui->lookAndFeel.get());
        labelComponent.addAndMakeVisible(*imageComponent);
    }
    // The description's lines replace any text the set-up callback gave. With neither, one empty
    // line is made.
    if (! pendingLines.empty())
        setText(pendingLines, false);
    else if (lineLabels.empty())
        setText({ juce::String() }, false);
    pendingLines.clear();
}

void GUILabel::setText(const std::vector<juce::String>& lines, bool renderNow)
{
    // Layout measures the first line: keep at least one.
    const std::vector<juce::String> given = lines.empty() ? std::vector<juce::String> { juce::String() } : lines;
    // When the number of lines changes, all labels are made anew with the current font and colour.
    // Otherwise they are reused and keep their boxes.
    const bool sizeChanged = given.size() != lineLabels.size();
    lineLabels.resize(given.size());
    // Emptied and filled again in order, so the image component comes first and the labels after
    // it.
    labelComponent.removeAllChildren();
    if (imageComponent != nullptr)
    {
        imageComponent->setVisible(true);
        labelComponent.addAndMakeVisible(*imageComponent);
    }
    auto* lf = editor->getGUIDescription() != nullptr ? editor->getGUIDescription()->lookAndFeel.get() : nullptr;
    for (size_t j = 0; j < given.size(); ++j)
    {
        auto& label = lineLabels[j];
        if (sizeChanged || label == nullptr)
        {
            label = std::make_unique<juce::Label>();
            label->setLookAndFeel(lf);
            label->setFont(font);
            label->setInterceptsMouseClicks(false, false);
            label->setColour(juce::Label::textColourId, textColour);
            label->setJustificationType(juce::Justification(justification));
        }
        labelComponent.addChildComponent(*label);
        label->setVisible(false);
        label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label->setText(given[j], juce::dontSendNotification);
    }
    // New labels have empty boxes, so a full layout is needed, and it also draws. With an
    // unchanged count only the picture is redrawn; renderNow can hold that back on the OpenGL path
    // but has no influence on the image path.
    if (sizeChanged && laidOut)
        layout();
    else if (drawnByOpenGL)
    {
        if (renderNow)
            renderToTexture(sizeChanged);
    }
    else
        renderToImage();
}

void GUILabel::setFont(const juce::Font& newFont)
{
    font = newFont;
    for (auto& label : lineLabels)
        if (label->getFont() != font)
        {
            label->setFont(font);
            label->repaint();
        }
    // Line height comes from the font, so the boxes must be worked out again; layout() redraws as
    // well. Before the first layout, storing the font is enough.
    if (laidOut)
        layout();
}

void GUILabel::setTextColour(const juce::Colour& colour)
{
    textColour = colour;
    for (auto& label : lineLabels)
        label->setColour(juce::Label::textColourId, colour);
    if (drawnByOpenGL)
        renderToTexture(false);
    else
        renderToImage();
}

void GUILabel::setHint(const juce::Rectangle<int>& area, const juce::String& hintTextureName,
                       const std::vector<juce::String>& lines, const juce::String& alternativeParent)
{
    hint = std::make_unique<Hint>(editor, description.get(), &references, area, hintTextureName, lines,
                                  alternativeParent, 10);
    // The hint needs mouse events, which the constructor had switched off.
    labelComponent.setInterceptsMouseClicks(true, true);
}

void GUILabel::setInteractive(bool interactive)
{
    // The drawn text keeps textColour.
    for (auto& label : lineLabels)
        label->setColour(juce::Label::textColourId,
                         label->findColour(juce::Label::textColourId).withAlpha(interactive ? 1.0f : 0.5f));
}

void GUILabel::layout()
{
    const auto r = computeBounds(0);
    labelComponent.setBounds(r);
    const int n = std::max(1, static_cast<int>(lineLabels.size()));
    // A line is the font height plus 2, or an equal share of the box if the lines do not fit, and
    // the block is centred. Three lines of a 14-point font need 48: in a box 60 high they start at
    // 6, 22 and 38. In a box 40 high each shrinks to 13, and they start at 0, 13 and 26.
    int h = lineLabels.empty() ? r.getHeight()
                               : static_cast<int>(lineLabels.front()->getFont().getHeightInPoints())
                                     + 2;
    if (n * h > r.getHeight())
        h = r.getHeight() / n;
    const int y0 = (r.getHeight() - n * h) / 2;
    for (size_t i = 0; i < lineLabels.size(); ++i)
        lineLabels[i]->setBounds(0, y0 + static_cast<int>(i) * h, r.getWidth(), std::max(0, h));
    if (! drawnByOpenGL)
    {
        // Sized before drawing, because renderToImage() takes the picture's size from this
        // component.
        if (imageComponent != nullptr)
            imageComponent->setBounds(0, 0, r.getWidth(), r.getHeight());
        renderToImage();
    }
    else
    {
        needsInstanceUpdate = true;
        updateInstances(false);
        // Drawn even if the instance did not move, since the line boxes inside it may have
        // changed.
        renderToTexture(true);
    }
    laidOut = true;
}

void GUILabel::openGLReady(bool ready)
{
    if (! drawnByOpenGL || ! ready || snapshot.target == nullptr)
        return;
    // Disconnected first, so a repeated call leaves one connection and not two.
    snapshot.target->atlasChanged.disconnect(this, false);
    snapshot.target->atlasChanged.connect(this, [this] { renderToTexture(true); });
    if (snapshot.target->getDescriptor().useVisibility && snapshot.id >= 0)
        snapshot.target->fadeInstance(true, snapshot.id, 0.0f);
    renderToTexture(true);
}

void GUILabel::updateInstances(bool force)
{
    if (snapshot.id >= 0 && drawnByOpenGL && snapshot.target != nullptr)
    {
        const auto r = computeBounds(0);
        // The position is taken relative to the editor, because the label may sit inside nested
        // parents while the instance is placed in editor coordinates.
        const juce::Rectangle<int> placed { PluginEditorCommons::getXRelativeTo(editor, &labelComponent),
                                            PluginEditorCommons::getYRelativeTo(editor, &labelComponent),
                                            r.getWidth(), r.getHeight() };
        // Set on each call, before the comparison below, as the visible part can change while the
        // label itself stays put.
        if (snapshot.target->getDescriptor().useClipWindow)
            snapshot.target->setInstanceClipWindow(getInstanceClipRect().toDouble(), snapshot.id);
        if (! snapshot.placedAt(placed) || needsInstanceUpdate || force)
        {
            labelComponent.setBounds(r);
            if (snapshot.place(*editor, placed, renderScale, needsInstanceUpdate, force))
                renderToTexture(true);
        }
    }
    GUIElement::updateInstances(force);
}

void GUILabel::fade(bool visible, int fadeMs)
{
    if (drawnByOpenGL && snapshot.target != nullptr && snapshot.id >= 0 && snapshot.target->getDescriptor().useVisibility)
        snapshot.target->fadeInstance(visible, snapshot.id, static_cast<float>(fadeMs));
}

void GUILabel::componentVisibilityChanged(juce::Component& component)
{
    if (drawnByOpenGL && snapshot.target != nullptr && snapshot.id >= 0)
    {
        if (snapshot.target->getDescriptor().useVisibility)
            snapshot.target->fadeInstance(component.isVisible(), snapshot.id, 0.0f);
        // The texture already shows the text; a visible label would paint it a second time.
        for (auto& label : lineLabels)
            label->setVisible(false);
    }
    GUIElement::componentVisibilityChanged(component);
}

juce::Image GUILabel::drawLines(juce::Point<int> size) const
{
    // Starts transparent and at double size, with boxes and font heights doubled to match: a 100 x
    // 20 label is drawn as 200 x 40. Reducing it afterwards gives smoother edges. The colour is
    // textColour, not the labels' own, so the dimming in setInteractive() does not reach the
    // picture.
    juce::Image picture(juce::Image::ARGB, std::max(1, size.x * 2), std::max(1, size.y * 2), true);
    juce::Graphics g(picture);
    g.setColour(textColour);
    for (const auto& label : lineLabels)
    {
        const auto b = label->getBounds();
        g.setFont(label->getFont().withHeight(label->getFont().getHeight() * 2.0f));
        g.drawFittedText(label->getText(), b.getX() * 2, b.getY() * 2, b.getWidth() * 2, b.getHeight() * 2,
                         juce::Justification(justification), 1, 0.0f);
    }
    return picture;
}

void GUILabel::renderToImage()
{
    if (drawnByOpenGL || imageComponent == nullptr || imageComponent->getWidth() <= 0
        || imageComponent->getHeight() <= 0)
        return;
    auto picture = drawLines({ imageComponent->getWidth(), imageComponent->getHeight() });
    const float scale = editor->getEffectiveScaleFactor();
    // The half undoes the doubling in drawLines(): a component 100 wide gives a picture of 200,
    // which at scale 1.5 becomes 150.
    const int w = std::max(1, static_cast<int>(static_cast<float>(picture.getWidth()) * scale * 0.5f));
    const int h = std::max(1, static_cast<int>(static_cast<float>(picture.getHeight()) * scale * 0.5f));
    image = picture.rescaled(w, h, juce::Graphics::highResamplingQuality);
    // Applied to the scaled picture and on this path only; the texture gets its picture without
    // the boost.
    boostAlpha(image, 1.3f);
    imageComponent->setImage(image);
    imageComponent->repaint();
}

void GUILabel::renderToTexture(bool markDataDirty)
{
    // Nothing is drawn while a repack is pending, because the instance's area may be about to
    // move. The connection made in openGLReady() runs this again when the atlas changes.
    if (! drawnByOpenGL || snapshot.target == nullptr || snapshot.id < 0 || labelComponent.getWidth() <= 0
        || labelComponent.getHeight() <= 0 || snapshot.target->isRepackPending())
        return;
    const float scale = snapshot.target->getSnapshotScale();
    const juce::Point<int> size { labelComponent.getWidth(), labelComponent.getHeight() };
    // Taken from the label's own size, not the doubled picture, so no half is needed: 100 at scale
    // 1.5 gives 150.
    const int w = std::max(1, static_cast<int>(static_cast<float>(size.x) * scale));
    const int h = std::max(1, static_cast<int>(static_cast<float>(size.y) * scale));
    // An editor opened again draws the same texts: the picture is kept.
    const auto key = pictureKey(lineLabels, textColour, justification, size, { w, h });
    auto scaled = SnapshotPictures::find(key);
    // On a miss the picture is drawn and stored at its final pixel size, so a later hit can be
    // copied into the atlas without rescaling.
    if (! scaled.isValid())
    {
        scaled = drawLines(size).rescaled(w, h, juce::Graphics::highResamplingQuality);
        SnapshotPictures::store(key, scaled);
    }
    snapshot.target->drawIntoInstance(snapshot.id, scaled);
    // A repack moved the area: the instance's texture coordinates follow at the next frame.
    juce::ignoreUnused(markDataDirty);
}
} // namespace KZ
