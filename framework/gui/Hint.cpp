/*
 * Puts up and takes down a delayed hover panel, with one timer serving both directions. Showing
 * and hiding record what is wanted in showRequested and start the timer; its tick then builds or
 * removes the panel, so the latest request wins. The panel is not kept as a member but found in
 * the editor under the owner's id plus "hint", and building therefore starts by removing. Size
 * comes from the text unless a paint function supplies the content, and placement is worked out in
 * the parent's coordinates, then corrected in the editor's.
 */
#include "framework/gui/Hint.h"

#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/PluginEditorCommons.h"

namespace KZ
{
// The editor, the description and the reference list are held as plain pointers and read again at
// each build, so they have to outlive this object.
Hint::Hint(PluginEditorCommons* e, const ElementDescription* owner, const std::vector<const AlignerReference*>* refs,
           const juce::Rectangle<int>& a, const juce::String& texture, std::vector<juce::String> text,
           const juce::String& alternative, int delay)
    : editor(e),
      ownerDescription(owner),
      ownerReferences(refs),
      area(a),
      textureName(texture),
      lines(std::move(text)),
      alternativeParent(alternative),
      delayMs(delay)
{
}

Hint::~Hint()
{
    // Stops a pending tick before the members it would read are destroyed.
    stopTimer();
}

void Hint::show()
{
    showRequested = true;
    // A delay of zero or less becomes 1 ms, so the panel is still built from the tick and not
    // inside this call. Restarting also replaces the short countdown left by hide.
    startTimer(std::max(1, delayMs));
}

GUIElement* Hint::getPopup() const
{
    return editor->findElement(ownerDescription->id + "hint");
}

void Hint::hide()
{
    if (auto* popup = getPopup())
        popup->setVisible(false, 250);
    // With the flag cleared the next tick removes. If the hover ended before the delay ran out,
    // that tick finds no panel and does nothing.
    showRequested = false;
    startTimer(3);
}

juce::Point<int> Hint::panelSize() const
{
    auto* lookAndFeel = editor->getGUIDescription() != nullptr
                            ? dynamic_cast<LookAndFeelCommons*>(editor->getGUIDescription()->lookAndFeel.get())
                            : nullptr;
    const auto font = lookAndFeel != nullptr ? lookAndFeel->hintFont : editor->font;
    // As the label sets its lines: one font height and two pixels each.
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max(widest, font.getStringWidthFloat(line));
    constexpr int margin = 10;
    // For two lines, the widest 83.4 wide, in a 13 point font, this gives 84 + 20 = 104 by 2 * 15
    // + 10 = 40. A requested area of 90 by 60 then yields 104 by 60, as each dimension grows on
    // its own.
    const int textWidth = static_cast<int>(std::ceil(widest)) + 2 * margin;
    const int textHeight = static_cast<int>(lines.size()) * (static_cast<int>(font.getHeightInPoints()) + 2) + margin;
    return { std::max(area.getWidth(), textWidth), std::max(area.getHeight(), textHeight) };
}

void Hint::timerCallback()
{
    // JUCE timers repeat until stopped, and one tick per request is wanted.
    stopTimer();
    if (showRequested)
        buildPanel();
    else
        removePanel();
}

void Hint::removePanel()
{
    auto* popup = getPopup();
    if (popup == nullptr)
        return;
    auto* view = popup->isDrawnByOpenGL() ? editor->getMainView() : nullptr;
    if (view != nullptr)
    {
        // The lock covers only the call that suspends rendering. The element is removed after its
        // release, with rendering still suspended until the end.
        const ScopedRenderLock lock(view->getRenderLock());
        view->suspendRendering();
    }
    editor->removeElement(ownerDescription->id + "hint", false);
    if (view != nullptr)
        view->resumeRendering();
}

void Hint::buildPanel()
{
    // A panel still showing from an earlier hover goes first: its ids are reused.
    removePanel();
    // The earlier panel is already gone here, so a closed editor or an owner without a layout ends
    // up with no panel.
    if (editor->isClosed() || ! ownerDescription->layout)
        return;
    const auto r = ownerDescription->layout(0, *ownerReferences);
    juce::String parent = ownerDescription->parent;
    const auto size = paintFunction ? juce::Point<int>(area.getWidth(), area.getHeight()) : panelSize();
    const int w = size.x, h = size.y;
    int dx = area.getX(), dy = area.getY();
    // Moves the panel to another parent without moving it on screen. With the old content at (300,
    // 200) and the new one at (100, 150), the offset grows by (200, 50). If either is missing, the
    // owner's parent stays in use.
    if (alternativeParent.isNotEmpty())
    {
        auto* from = editor->findElement(parent);
        auto* to = editor->findElement(alternativeParent);
        auto* fromContent = from != nullptr ? from->getContentComponent() : editor->getTopLevelContainer();
        auto* toContent = to != nullptr ? to->getContentComponent() : nullptr;
        if (fromContent != nullptr && toContent != nullptr)
        {
            const auto po = fromContent->getScreenPosition(), pa = toContent->getScreenPosition();
            dx += po.x - pa.x;
            dy += po.y - pa.y;
            parent = alternativeParent;
        }
    }

    // Keep the panel inside the editor: where it would leave it near an edge,
    // it goes to the other side of the owner, and never past the editor's bounds.
    // A box grown for its text grows about the requested box's centre.
    juce::Rectangle<int> panel(r.getX() + dx - (w - area.getWidth()) / 2, r.getY() + dy - (h - area.getHeight()) / 2, w, h);
    auto* parentElement = editor->findElement(parent);
    auto* content = parentElement != nullptr ? parentElement->getContentComponent() : editor->getTopLevelContainer();
    if (content != nullptr)
    {
        // The limits below are in editor coordinates, so the panel is shifted by this origin for
        // the checks and shifted back afterwards.
        const juce::Point<int> origin { PluginEditorCommons::getXRelativeTo(editor, content),
                                        PluginEditorCommons::getYRelativeTo(editor, content) };
        auto inEditor = panel + origin;
        // Taking the requested offset out of dx and dy leaves just the change of parent, which
        // gives the owner's own rectangle.
        const auto owner = juce::Rectangle<int>(r.getX() + dx - area.getX(), r.getY() + dy - area.getY(), r.getWidth(),
                                                r.getHeight())
                           + origin;
        const auto limits = editor->getLayoutArea();
        // With limits ending at 600, an owner at y 560 and a panel 40 high at y 580, the bottom
        // would be 620, so the panel moves to 560 - 40 - 4 = 516.
        if (inEditor.getBottom() > limits.getBottom())
            inEditor.setY(owner.getY() - inEditor.getHeight() - 4);
        if (inEditor.getRight() > limits.getRight())
            inEditor.setX(owner.getRight() - inEditor.getWidth());
        panel = inEditor.constrainedWithin(limits) - origin;
    }

    const int layer = ownerDescription->depth + 1500;
    ViewportDescription box;
    box.id = ownerDescription->id + "hint";
    box.parent = parent;
    box.depth = layer;
    // The rectangle is captured by value, so a later layout pass gets the same place again.
    box.layout = [panel](int, const std::vector<const AlignerReference*>&) { return panel; };
    auto* popup = editor->createElementAndLayout<GUIViewport>(box);
    if (popup == nullptr)
        return;
    popup->ignoreParentVisibility = true;
    // The mouse passes through to whatever lies beneath the panel.
    for (auto* component : popup->getComponents())
        if (component != nullptr)
            component->setInterceptsMouseClicks(false, false);

    if (paintFunction)
        paintFunction();
    else
    {
        const auto whole = [w, h](int, const std::vector<const AlignerReference*>&) {
            return juce::Rectangle<int>(0, 0, w, h);
        };
        // Drawn at twice the panel's size and stretched to fit, so the corner radius of 10 shows
        // as 5. The lower bound of 1 keeps the image valid for an empty panel.
        juce::Image background(juce::Image::ARGB, std::max(1, 2 * w), std::max(1, 2 * h), true);
        {
            juce::Graphics g(background);
            g.setColour(juce::Colour(0xe6090b0d));
            g.fillRoundedRectangle(background.getBounds().toFloat(), 10.0f);
            // A hairline edge lifts the panel off dark backgrounds.
            g.setColour(juce::Colour(0x40ffffff));
            g.drawRoundedRectangle(background.getBounds().toFloat().reduced(1.0f), 10.0f, 2.0f);
        }
        ImageDescription picture;
        picture.id = ownerDescription->id + "hintimg";
        picture.parent = box.id;
        picture.depth = layer;
        picture.layout = whole;
        picture.placement = juce::RectanglePlacement::stretchToFit;
        const auto texture = textureName;
        picture.setup = [background, texture](GUIImage& image) { image.setImage(background, texture); };
        editor->createElementAndLayout<GUIImage>(picture);

        LabelDescription text;
        text.id = ownerDescription->id + "hintlabel";
        text.parent = box.id;
        text.depth = ownerDescription->depth + 1600;
        text.layout = whole;
        text.lines = lines;
        text.textColour = juce::Colours::white;
        if (textureName.isNotEmpty())
            text.textures = { { textureName, { 0, 0, 2 * w, 2 * h }, 0 } };
        auto* lookAndFeel = editor->getGUIDescription() != nullptr
                                ? dynamic_cast<LookAndFeelCommons*>(editor->getGUIDescription()->lookAndFeel.get())
                                : nullptr;
        text.setup = [lookAndFeel](GUILabel& label) {
            label.justification = juce::Justification::centred;
            if (lookAndFeel != nullptr)
                label.font = lookAndFeel->hintFont;
        };
        editor->createElementAndLayout<GUILabel>(text);
    }
    if (popup->isDrawnByOpenGL())
    {
        // Comes last, once the content exists, and starts from hidden so that the panel fades in
        // as a whole.
        popup->setVisible(false, 0);
        popup->setVisible(true, 100);
    }
}
} // namespace KZ
