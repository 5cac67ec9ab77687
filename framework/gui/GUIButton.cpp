/*
 * Runs a button as a toolkit component that takes the mouse, while its picture is drawn either by
 * that component or as instances in an OpenGL atlas. A click travels from the inner button to
 * handleClick and on to the owner's click methods; frameTick polls the state and updates label
 * colour and picture. initialise sets colours, makes the label and finds the atlas, openGLReady
 * adds the instances, and layout places them. instanceIds holds one entry per picture piece, and
 * previousStateInstanceIds matches it entry for entry when the atlas supports cross-fades.
 */
#include "framework/gui/GUIButton.h"

#include "framework/gui/GUILabel.h"
#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLMultiImage.h"

#include <algorithm>

namespace KZ
{
namespace
{
constexpr float hintDelayMs = 2000.0f;

// Slots 3 and 5 take the default branch and are opaque. They share hue and brightness with slots 2
// and 4, whose alpha of 0x80 and 0x40 is about a half and a quarter.
juce::Colour defaultColour(int slot)
{
    constexpr float hue = 0.5555556f;
    switch (slot)
    {
        case 0: return juce::Colour::fromHSV(hue, 0.333f, 0.2f, 1.0f).withAlpha(static_cast<juce::uint8>(0x33));
        case 1: return juce::Colour::fromHSV(hue, 0.4f, 0.3f, 1.0f).withAlpha(static_cast<juce::uint8>(0xbf));
        case 2: return juce::Colour::fromHSV(hue, 0.3f, 1.0f, 1.0f).withAlpha(static_cast<juce::uint8>(0x80));
        case 4: return juce::Colour::fromHSV(hue, 0.3f, 1.0f, 1.0f).withAlpha(static_cast<juce::uint8>(0x40));
        default: return juce::Colour::fromHSV(hue, 0.3f, 1.0f, 1.0f);
    }
}

// The inner button's colour ids each slot drives.
std::vector<int> colourIdsOf(int slot)
{
    switch (slot)
    {
        case 0: return { juce::TextButton::buttonColourId, juce::DrawableButton::backgroundColourId };
        case 1: return { juce::TextButton::buttonOnColourId, juce::DrawableButton::backgroundOnColourId };
        case 2: return { juce::DrawableButton::textColourId };
        case 3: return { juce::DrawableButton::textColourOnId };
        case 4: return { juce::TextButton::textColourOffId };
        case 5: return { juce::TextButton::textColourOnId };
        // Slots outside 0 to 5 drive no toolkit colour; setColour sends 6 and 7 to the atlas
        // picture.
        default: return {};
    }
}

// Stands in for the press of a click that came without one (from code).
juce::MouseEvent synthesisedPress(juce::Component& component)
{
    // Describes a single click at the button's centre without modifier keys, so the click methods
    // can take an event by reference in this case too.
    const auto now = juce::Time::getCurrentTime();
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now, 1, false);
}

void storeFadeAlpha(OpenGLElement& element, int id, float value)
{
    element.setInstanceFadeAlpha(value, id);
}
} // namespace

// The button listens to itself, so a click from code reaches buttonClicked just as one from the
// mouse does. Only the address of the owner's mode is taken here; the value is read when painting.
GUIButton::MyButton::MyButton(GUIButton& o, ButtonStyle style)
    : juce::DrawableButton({}, style), owner(o), modeSource(&o.mode)
{
    addListener(this);
}

GUIButton::MyButton::~MyButton()
{
    removeListener(this);
}

void GUIButton::MyButton::mouseEnter(const juce::MouseEvent& e)
{
    if (owner.hint != nullptr)
        owner.hint->show();
    juce::DrawableButton::mouseEnter(e);
    owner.mouseEntered();
}

void GUIButton::MyButton::mouseExit(const juce::MouseEvent& e)
{
    if (owner.hint != nullptr)
        owner.hint->hide();
    // The toolkit's handling goes first, so the owner's method already sees the updated over
    // state.
    juce::DrawableButton::mouseExit(e);
    owner.mouseExited();
}

void GUIButton::MyButton::mouseDown(const juce::MouseEvent& e)
{
    if (owner.hint != nullptr)
        owner.hint->hide();
    // Stored before the base call, because the button triggers on mouse down: buttonClicked runs
    // inside that call and reads this copy.
    lastMouseDown = std::make_unique<juce::MouseEvent>(e);
    // A click may take the button down with it (a dialog closing itself, a
    // list rebuilding its rows): nothing of it is touched afterwards.
    const juce::Component::SafePointer<MyButton> alive(this);
    juce::DrawableButton::mouseDown(e);
    if (alive != nullptr)
        owner.mousePressed(e);
}

void GUIButton::MyButton::mouseUp(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<MyButton> alive(this);
    juce::DrawableButton::mouseUp(e);
    if (alive != nullptr)
        owner.mouseReleased();
}

void GUIButton::MyButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // Only the hover layout has a highlight.
    juce::DrawableButton::paintButton(g, highlighted && *modeSource == 1, down);
}

void GUIButton::MyButton::buttonClicked(juce::Button*)
{
    if (lastMouseDown != nullptr)
        owner.handleClick(*lastMouseDown);
    else
        owner.handleClick(synthesisedPress(*this));
}

GUIButton::GUIButton(const ButtonDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)),
      button(*this, d.textures.empty() ? juce::DrawableButton::ImageOnButtonBackground
                                       : juce::DrawableButton::ImageFitted),
      toggles(d.toggles),
      setUpCallback(d.setup),
      mode(std::clamp(d.frameCount, 0, 2)),
      font(owner->font),
      fontPointHeight(owner->font.getHeightInPoints()),
      labelAtlasName(d.labelAtlas),
      labelArea(d.labelRegion),
      labelStacked(d.labelFrameStrip),
      labelText(d.labelText)
{
    button.addComponentListener(this);
    if (const auto* gui = editor->getGUIDescription())
        button.setLookAndFeel(gui->lookAndFeel.get());
    // Clicks fire on the press and not on the release, so click handlers run while mouseDown is
    // still on the stack.
    button.setTriggeredOnMouseDown(true);
    button.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                             | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    button.setEdgeIndent(0);
    // Clears the toolkit's own colours, so none of them shows before initialise sets the defaults.
    for (int slot = 0; slot < 6; ++slot)
        for (const int id : colourIdsOf(slot))
            button.setColour(id, juce::Colours::transparentBlack);
    button.setWantsKeyboardFocus(false);
    components.push_back(&button);
}

GUIButton::~GUIButton()
{
    button.removeComponentListener(this);
    disconnectAll();
    if (drawnByOpenGL && imageElement != nullptr && editor->getMainView() != nullptr)
    {
        for (const int id : instanceIds)
            imageElement->removeInstance(id, true);
        for (const int id : previousStateInstanceIds)
            imageElement->removeInstance(id, true);
    }
    // The hint holds plain pointers to the description and the references, so it goes while both
    // still exist.
    hint.reset();
    // The look and feel is held by the GUI description, so the button lets go of it before it is
    // destroyed.
    button.setLookAndFeel(nullptr);
}

// Mode 0 has the pictures off and on; mode 1 puts the hover picture between them; mode 2 has off,
// off pressed, on and on pressed. A strip 120 high in mode 1 therefore holds three pictures of 40.
int GUIButton::stateCount() const
{
    if (! hasResource() || description->textures.front().frameStrip == 0)
        return 1;
    return mode + 2;
}

bool GUIButton::hasSecondInstance() const
{
    // The atlas element blends the state copies by its fade alpha.
    return imageElement != nullptr && imageElement->getDescriptor().useFadeAlpha;
}

// Four zeros mean a plain picture in one piece; any other centre cuts it into nine.
bool GUIButton::ninePatch() const
{
    return std::any_of(ninePatchCentre.begin(), ninePatchCentre.end(), [](float v) { return v != 0.0f; });
}

juce::Colour GUIButton::getColour(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(slot)] : juce::Colour();
}

// Slots 0 to 5 are stored, and the label picks up its colour from there in frameTick. Slots 6 and
// 7 aren't stored: they go straight to the instances that exist at that moment, provided the atlas
// has the feature, and otherwise have no effect.
void GUIButton::setColour(int slot, juce::Colour colour)
{
    if (slot >= 0 && slot < 6)
    {
        colours[static_cast<size_t>(slot)] = colour;
        if (! labelDrawnByOpenGL)
            for (const int id : colourIdsOf(slot))
                button.setColour(id, colour);
        return;
    }
    if (! drawnByOpenGL || imageElement == nullptr)
        return;
    const auto& d = imageElement->getDescriptor();
    if (slot == 6 && d.useOverlayColour)
        forEachInstance([&](int id, bool) { imageElement->setInstanceOverlayColour(colour, id); });
    else if (slot == 7 && d.useReplacementColour)
        forEachInstance([&](int id, bool) { imageElement->setInstanceReplacementColour(colour, id); });
}

// The flag passed along is true for the copies that show the previous state.
void GUIButton::forEachInstance(const std::function<void(int, bool)>& f) const
{
    for (const int id : instanceIds)
        f(id, false);
    for (const int id : previousStateInstanceIds)
        f(id, true);
}

// Sends no click, but toggleChanged still runs, even if the state is the same as before. Where a
// state callback is set, the next frameTick takes over its answer instead.
void GUIButton::setToggleState(bool on)
{
    button.setToggleState(on, juce::dontSendNotification);
    toggleChanged(on);
}

// A button that doesn't toggle reports off, whatever the toolkit button holds.
bool GUIButton::getToggleState() const
{
    return toggles && button.getToggleState();
}

void GUIButton::setFont(const juce::Font& newFont)
{
    font = newFont;
    fontPointHeight = font.getHeightInPoints();
    if (label != nullptr)
        label->setFont(font);
}

void GUIButton::setFontPointHeight(float points)
{
    setFont(font.withPointHeight(points));
}

// With 0.5 the main pictures get 0.5 and the copies 0; with exactly 1 both get 1.
void GUIButton::setAlpha(float alpha)
{
    button.setAlpha(alpha);
    if (! drawnByOpenGL || ! hasResource() || imageElement == nullptr)
        return;
    // A translucent button shows no previous-state copy underneath.
    forEachInstance([&](int id, bool copy) { imageElement->setInstanceAlpha(copy ? (alpha == 1.0f ? 1.0f : 0.0f) : alpha, id); });
}

void GUIButton::setHint(const juce::Rectangle<int>& area, const juce::String& textureName,
                        const std::vector<juce::String>& lines, const juce::String& alternativeParent)
{
    hint = std::make_unique<Hint>(editor, description.get(), &references, area, textureName, lines, alternativeParent,
                                  static_cast<int>(hintDelayMs));
}

void GUIButton::setLabelText(const std::vector<juce::String>& lines)
{
    if (label != nullptr)
        label->setText(lines, true);
    layout();
    stateApplied = false;
}

void GUIButton::setLabelJustification(juce::Justification justification)
{
    if (label != nullptr)
        label->setJustification(justification.getFlags());
}

// The centre is given relative to the picture and stored in atlas coordinates: (8, 8, 16, 16) in a
// region at (100, 40) becomes (108, 48, 16, 16). The number of pieces is settled when openGLReady
// adds the instances, so this has to be set earlier, for example in the setup callback.
void GUIButton::setNinePatchCentre(const juce::Rectangle<int>& centre)
{
    auto moved = centre;
    if (hasResource())
        moved = centre.translated(description->textures.front().region.getX(), description->textures.front().region.getY());
    ninePatchCentre = { static_cast<float>(moved.getX()), static_cast<float>(moved.getY()),
                        static_cast<float>(moved.getWidth()), static_cast<float>(moved.getHeight()) };
}

void GUIButton::setInteractive(bool interactive)
{
    // The second argument keeps child components from taking clicks, so the label can't intercept
    // those meant for the button.
    button.setInterceptsMouseClicks(interactive, false);
}

void GUIButton::initialise()
{
    std::vector<StringItem> labelResources;
    if (labelAtlasName.isNotEmpty())
        labelResources.push_back({ labelAtlasName, labelArea, labelStacked });
    // Must be known before the colours are set, since setColour reads it to decide whether the
    // toolkit button gets them.
    labelDrawnByOpenGL = drawnByOpenGL && ! labelResources.empty();

    for (const int slot : { 0, 1, 4, 5, 2 })
        setColour(slot, defaultColour(slot));
    setColour(3, defaultColour(3));
    // With a picture, the button's own background and these text colours are made clear again so
    // that they don't cover it.
    if (hasResource())
        for (const int slot : { 1, 0, 4, 5 })
            setColour(slot, juce::Colours::transparentBlack);

    if (label == nullptr)
    {
        LabelDescription ld;
        ld.id = description->id + "_label_";
        ld.references = { description->id };
        ld.parent = description->id;
        ld.depth = description->depth + 1;
        ld.textures = labelResources;
        ld.lines = { labelText };
        ld.textColour = colours[2];
        // Centred on the button at half the label picture's atlas size; empty unless OpenGL draws it.
        const bool placed = labelAtlasName.isNotEmpty() && drawnByOpenGL;
        const auto area = labelArea;
        // The rectangle is relative to the button, which is both parent and first reference. A
        // label picture of 120 by 30 becomes 60 by 15, and on a button of 100 by 40 it lands at
        // (20, 12).
        ld.layout = [placed, area](int, const std::vector<const AlignerReference*>& refs) {
            if (! placed || refs.empty() || refs.front() == nullptr)
                return juce::Rectangle<int>();
            const auto b = refs.front()->getBounds();
            const int w = area.getWidth() / 2, h = area.getHeight() / 2;
            return juce::Rectangle<int>((b.getWidth() - w) / 2, (b.getHeight() - h) / 2, w, h);
        };
        ld.setup = [](GUILabel& l) { l.setJustification(juce::Justification::centred); };
        // While the editor builds, its own passes bind and attach the label
        // (its id sorts after the button's); later the run-time path does.
        label = editor->isInitialised() ? editor->createElementAndLayout<GUILabel>(ld)
                                        : editor->createElement<GUILabel>(ld);
        if (label != nullptr)
            label->setVisible(button.isVisible(), 0);
    }

    // Runs once the default colours and the label exist, so the callback can override them. On a
    // first run the atlas hasn't been looked up yet, so calls that need it have no effect here.
    if (setUpCallback)
        setUpCallback(*this);

    if (drawnByOpenGL)
    {
        // In this mode the toolkit button is given no images; it paints its background colours and
        // the atlas supplies the picture.
        if (button.getStyle() != juce::DrawableButton::ImageOnButtonBackground)
            button.setButtonStyle(juce::DrawableButton::ImageOnButtonBackground);
        if (hasResource())
            if (auto* view = editor->getMainView())
            {
                // Null for an unknown name and for an element of another type alike; the button
                // then still takes clicks but has no atlas picture.
                imageElement = dynamic_cast<OpenGLMultiImage*>(view->findElement(description->textures.front().name));
                if (imageElement == nullptr)
                    editor->reportUnknownId("texture atlas", description->textures.front().name, description->id);
            }
    }
    button.setClickingTogglesState(toggles);
}

void GUIButton::openGLReady(bool ready)
{
    if (! hasResource() || imageElement == nullptr)
    {
        if (label != nullptr)
            label->openGLReady(ready);
        stateApplied = false;
        return;
    }
    // A repeated call leaves the existing instances alone and doesn't add a second set.
    if (! instanceIds.empty())
        return;
    const auto area = description->textures.front().region.toFloat();
    const int n = stateCount();
    const float sh = std::max(0.0f, area.getHeight() / static_cast<float>(n));
    const auto pieces = [&] {
        std::vector<juce::Rectangle<float>> result;
        if (! ninePatch())
        {
            result.push_back({ area.getX(), area.getY(), area.getWidth(), sh });
            return result;
        }
        const float tx = area.getX(), ty = area.getY(), tw = area.getWidth();
        const float cx = ninePatchCentre[0], cy = ninePatchCentre[1], cw = ninePatchCentre[2], ch = ninePatchCentre[3];
        const float L = cx - tx, T = cy - ty, R = tx + tw - (cx + cw), B = ty + sh - (cy + ch);
        // Columns and rows of the nine pieces. A picture of 40 by 40 at the origin with the centre
        // (10, 10, 20, 20) gives columns at 0, 10 and 30 with widths 10, 20 and 10; k % 3 picks
        // the column and k / 3 the row.
        const float xs[] = { tx, cx, cx + cw }, ws[] = { L, cw, R };
        const float ys[] = { ty, cy, cy + ch }, hs[] = { T, ch, B };
        for (int k = 0; k < 9; ++k)
            result.push_back({ xs[k % 3], ys[k / 3], std::max(0.0f, ws[k % 3]), std::max(0.0f, hs[k / 3]) });
        return result;
    }();
    const bool copies = hasSecondInstance();
    const int layer = description->depth;
    for (const auto& piece : pieces)
    {
        OpenGLMultiImageMeshDescriptor region;
        region.area = piece;
        // Moves the source area down the strip by whole pictures: at a height of 40, state 2 reads
        // 80 further down.
        region.stateOffset = [sh](int i) { return juce::Point<int>(0, static_cast<int>(static_cast<float>(i) * sh)); };
        // The copy lies under the main picture and shows the previous state during a cross-fade.
        if (copies)
            previousStateInstanceIds.push_back(
                imageElement->addInstance(n, layer, juce::Colours::transparentBlack, region, true));
        instanceIds.push_back(imageElement->addInstance(n, layer + 1, juce::Colours::transparentBlack, region, true));
    }
    const bool fades = imageElement->getDescriptor().useVisibility;
    forEachInstance([&](int id, bool) {
        if (fades)
        {
            // The lock spans both the lookup and the store, so the instance pointer isn't used
            // after it is released.
            const ScopedRenderLock lock(imageElement->getHost().getRenderLock());
            if (auto* instance = imageElement->findInstance(id))
                instance->fadeStep.store(1.0f);
        }
        storeFadeAlpha(*imageElement, id, 1.0f);
        imageElement->setInstanceState(0, id);
    });
    // Agrees with the state 0 just given to the instances, so the first stateImageStep starts a
    // fade if the button should show something else.
    currentStateIndex = 0;
    if (ninePatch())
    {
        if (label != nullptr)
            label->openGLReady(ready);
        stateApplied = false;
    }
}

// The pieces come row by row, in the same order as openGLReady adds them, so rectangle k belongs
// to instance k. Changing one order means changing the other.
std::vector<juce::Rectangle<double>> GUIButton::pieceRectangles(juce::Rectangle<int> r) const
{
    const double X = r.getX(), Y = r.getY(), W = r.getWidth(), H = r.getHeight();
    if (! ninePatch())
        return { { X, Y, W, H } };
    const auto area = description->textures.front().region.toFloat();
    const double sh = std::max(0.0, static_cast<double>(area.getHeight()) / stateCount());
    const double tx = area.getX(), ty = area.getY(), tw = area.getWidth();
    const double cx = ninePatchCentre[0], cy = ninePatchCentre[1], cw = ninePatchCentre[2], ch = ninePatchCentre[3];
    // The atlas holds the pictures at twice the screen resolution.
    const double l = (cx - tx) / 2, t = (cy - ty) / 2, rr = (tx + tw - (cx + cw)) / 2, b = (ty + sh - (cy + ch)) / 2;
    // The borders keep their size and the middle takes the rest: atlas borders of 10 become 5, so
    // a button 100 wide has columns of 5, 90 and 5.
    const double xs[] = { X, X + l, X + l + (W - l - rr) }, ws[] = { l, W - l - rr, rr };
    const double ys[] = { Y, Y + t, Y + t + (H - t - b) }, hs[] = { t, H - t - b, b };
    std::vector<juce::Rectangle<double>> result;
    for (int k = 0; k < 9; ++k)
        result.push_back({ xs[k % 3], ys[k / 3], ws[k % 3], hs[k / 3] });
    return result;
}

void GUIButton::placeInstances(juce::Rectangle<int> r, bool geometryDirty, bool upload, bool dataDirty)
{
    const auto rects = pieceRectangles(r);
    const int n = stateCount();
    // The frame is set separately for each state, so a later change of state finds its rectangle
    // already in place. The second bound on k covers a piece count that differs from the one the
    // instances were made with.
    for (int i = 0; i < n; ++i)
    {
        for (size_t k = 0; k < instanceIds.size() && k < rects.size(); ++k)
            imageElement->setInstanceFrame(rects[k], 0.0f, instanceIds[k], i, geometryDirty, upload, dataDirty);
        for (size_t k = 0; k < previousStateInstanceIds.size() && k < rects.size(); ++k)
            imageElement->setInstanceFrame(rects[k], 0.0f, previousStateInstanceIds[k], i, geometryDirty, upload,
                                           dataDirty);
    }
}

void GUIButton::rebuildImages(juce::Rectangle<int> r, float scale)
{
    if (images.empty() || images.front() == nullptr)
        return;
    const auto& texture = description->textures.front();
    // At least one pixel, so that a button with no area yet still gives the rescaling a valid
    // size.
    const int w = std::max(1, static_cast<int>(static_cast<float>(r.getWidth()) * scale));
    const int h = std::max(1, static_cast<int>(static_cast<float>(r.getHeight()) * scale));
    auto cut = [&](juce::Rectangle<int> part) {
        auto picture = images.front()->getClippedImage(part);
        return juce::DrawableImage(picture.isValid() && ! part.isEmpty()
                                       ? picture.rescaled(w, h, juce::Graphics::highResamplingQuality)
                                       : juce::Image());
    };
    const auto area = texture.region;
    if (texture.frameStrip == 0)
    {
        const auto normal = cut(area);
        button.setImages(&normal);
        return;
    }
    const int n = stateCount();
    // Whole pixels: a strip 121 high with three states gives 40 each, and the last row is left
    // out.
    const int sub = std::max(0, area.getHeight() / n);
    std::vector<juce::DrawableImage> pictures;
    for (int k = 0; k < n; ++k)
        pictures.push_back(cut({ area.getX(), area.getY() + k * sub, area.getWidth(), sub }));
    // One row per mode, in the order setImages takes them: normal, over, down and disabled, first
    // for off and then for on. In mode 1, over shows picture 1 and down already shows the on
    // picture 2; in mode 2, down shows 1 when off and 3 when on. The largest entry in a row is the
    // mode's state count less one.
    static constexpr int order[3][8] = { { 0, 0, 0, 0, 1, 1, 1, 1 }, { 0, 1, 2, 0, 2, 2, 2, 0 }, { 0, 0, 1, 0, 2, 2, 3, 0 } };
    const auto& o = order[mode];
    auto* p = pictures.data();
    // The toolkit makes its own copies of the drawables, so the local list may go afterwards.
    button.setImages(&p[o[0]], &p[o[1]], &p[o[2]], &p[o[3]], &p[o[4]], &p[o[5]], &p[o[6]], &p[o[7]]);
}

void GUIButton::layout()
{
    const auto r = computeBounds(0);
    const float scale = editor->getRenderScale();
    button.setBounds(r);
    // Rescaling pictures is costly, so a mere change of position doesn't trigger it.
    if (scale != lastImageScale || r.getWidth() != lastImageWidth || r.getHeight() != lastImageHeight)
    {
        lastImageScale = scale;
        lastImageWidth = r.getWidth();
        lastImageHeight = r.getHeight();
        if (! drawnByOpenGL && hasResource())
            rebuildImages(r, scale);
    }
    if (drawnByOpenGL && imageElement != nullptr && ! instanceIds.empty())
    {
        placeInstances(button.getBounds(), true, true, false);
        // A top-level button takes the editor's area: the instances' default window clips everything.
        if (imageElement->getDescriptor().useClipWindow)
        {
            const auto clip = getClipRect().toDouble();
            forEachInstance([&](int id, bool) { imageElement->setInstanceClipWindow(clip, id); });
        }
        // The placement above uses coordinates relative to the parent. Setting the flag makes
        // updateInstances send the place within the editor even if that hasn't changed.
        needsInstanceUpdate = true;
        updateInstances(false);
    }
    if (label != nullptr)
        label->layout();
    laidOut = true;
    // Makes the next frameTick apply the label colour again. In a toggling button it also calls
    // toggleChanged once more with an unchanged state.
    stateApplied = false;
}

void GUIButton::updateInstances(bool force)
{
    if (! drawnByOpenGL)
        return;
    // Measured against the editor and not the parent, so the instances also follow when a parent
    // moves and the button's own bounds stay the same.
    const juce::Rectangle<int> placed { PluginEditorCommons::getXRelativeTo(editor, &button),
                                        PluginEditorCommons::getYRelativeTo(editor, &button), button.getWidth(),
                                        button.getHeight() };
    if (placed != lastInstanceBounds || needsInstanceUpdate || force)
    {
        lastInstanceBounds = placed;
        if (! instanceIds.empty() && imageElement != nullptr)
        {
            const float scale = editor->getRenderScale();
            const bool scaleChanged = scale != renderScale;
            renderScale = scale;
            placeInstances(placed, needsInstanceUpdate, true, scaleChanged);
        }
        needsInstanceUpdate = false;
    }
    GUIElement::updateInstances(force);
}

void GUIButton::stateImageStep(bool on)
{
    // On is picture 1 in mode 0, which has just two, and picture 2 in the other modes.
    int index = on ? (mode == 0 ? 1 : 2) : 0;
    // The toolkit's over state follows the enter and exit events (children
    // included); the live pointer position may lag behind them.
    if (mode == 1 && ! on && button.isOver())
        index = 1;
    // A press picks the next picture, so 0 becomes 1 and 2 becomes 3.
    if (mode == 2 && button.isDown())
        index += 1;
    // A change during a running fade waits: the index is compared again on later ticks and starts
    // its own fade once this one has ended.
    if (index != currentStateIndex && crossFadeRemainingMs == 0.0f)
    {
        crossFadeRemainingMs = crossFadeTotalMs = crossFadeMs;
        for (const int id : instanceIds)
            imageElement->setInstanceState(index, id);
        // The copies take the state shown so far, so this has to happen before currentStateIndex
        // is overwritten.
        for (const int id : previousStateInstanceIds)
            imageElement->setInstanceState(currentStateIndex, id);
        currentStateIndex = index;
    }
    if (crossFadeRemainingMs > 0.0f)
    {
        crossFadeRemainingMs = std::max(0.0f, crossFadeRemainingMs - frameStepMs);
        // The main picture fades in over the copy. With a fade of 100 ms and a step of 25 the
        // weight goes 0.25, 0.5, 0.75, 1, the first step falling in the tick that starts the fade.
        const float weight = 1.0f - crossFadeRemainingMs / crossFadeTotalMs;
        for (const int id : instanceIds)
            storeFadeAlpha(*imageElement, id, weight);
    }
}

void GUIButton::applyLabelColour(juce::Colour colour)
{
    // The comparison spares the label a needless update, since this is called on ticks where
    // nothing has changed.
    if (label != nullptr && label->getTextColour() != colour)
        label->setTextColour(colour);
}

// Brings label and picture in line with the button's state, once per tick. A toggling button
// follows its state callback or its own toggle state; one that doesn't toggle follows the press.
void GUIButton::frameTick()
{
    const bool steps = drawnByOpenGL && imageElement != nullptr && ! instanceIds.empty() && hasResource()
                       && description->textures.front().frameStrip != 0;
    if (! toggles)
    {
        // The answer is ignored here; a button that doesn't toggle calls it purely for what it
        // does.
        if (stateCallback)
            stateCallback();
        // Uses shownOn before it is updated from the mouse below. handleClick sets it, so even a
        // press released before this tick shows its on colour and picture for one tick.
        applyLabelColour(colours[shownOn ? 3 : 2]);
        if (steps)
            stateImageStep(shownOn);
        const bool down = button.isDown();
        if (shownOn == down && stateApplied)
            return;
        shownOn = down;
        stateApplied = true;
        return;
    }
    // Without a callback the button keeps the state its clicks give it.
    const bool on = stateCallback ? stateCallback() : button.getToggleState();
    // Set without notification, or polling would count as a click. Where there is a callback, a
    // click's new state lasts only if the callback reports it too.
    button.setToggleState(on, juce::dontSendNotification);
    if (steps)
        stateImageStep(on);
    if (shownOn == on && stateApplied)
        return;
    shownOn = on;
    toggleChanged(on);
    applyLabelColour(colours[on ? 3 : 2]);
    stateApplied = true;
}

void GUIButton::handleClick(const juce::MouseEvent& e)
{
    if (toggles)
    {
        // The toolkit flips the toggle state before it sends the click, so this is the new state.
        const bool on = button.getToggleState();
        // toggledByClick may delete the button and its owner with it, so toggleChanged is skipped
        // if the button has gone.
        const juce::Component::SafePointer<MyButton> alive(&button);
        toggledByClick(on, e);
        if (alive != nullptr)
            toggleChanged(on);
        return;
    }
    // The state and colour are set first because clicked may destroy this object; nothing of it is
    // used after that call.
    shownOn = true;
    applyLabelColour(colours[3]);
    clicked(e);
}

void GUIButton::fade(bool visible, int fadeMs)
{
    if (drawnByOpenGL && imageElement != nullptr)
        forEachInstance([&](int id, bool) { imageElement->fadeInstance(visible, id, static_cast<float>(fadeMs)); });
}

void GUIButton::componentVisibilityChanged(juce::Component& component)
{
    // The toolkit doesn't draw the instances, so hiding the component wouldn't hide them; a fade
    // of zero length carries the change over.
    if (drawnByOpenGL && imageElement != nullptr && ! instanceIds.empty())
        forEachInstance([&](int id, bool) { imageElement->fadeInstance(component.isVisible(), id, 0.0f); });
    GUIElement::componentVisibilityChanged(component);
}
} // namespace KZ
