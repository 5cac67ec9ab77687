// The slider's own component: mouse input and painting.
#include "framework/core/AudioParameter.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/PluginEditorCommons.h"

#include <cmath>
#include <utility>

namespace KZ
{
namespace
{
// Without a sliding cap a full-range drag is 333 pixels, so 33 pixels move the proportion by about
// 0.1. Shift and command each multiply by 0.3: about 0.03 with one held, about 0.009 with both.
constexpr float defaultDragTravel = 333.0f;
constexpr float fineDragFactor = 0.3f;
constexpr float wheelStep = 0.02f;
constexpr float fineWheelFactor = 0.31f;
} // namespace

// There is one strip per image, matched by index, which paint() relies on when it looks a picture
// up by strip number. The tables are kept as plain pointers and not copied, so they must outlive
// the component.
GUISlider::GSlider::GSlider(GUISlider& o, std::vector<juce::Image*>* im, std::vector<juce::Image*>* half)
    : imageStrips(im != nullptr ? im->size() : 0), owner(o), images(im), halfSizeImages(half)
{
}

// Besides answering the test this stores hitIndex, which the other handlers read to tell the page
// what was hit. A miss or a disabled slider leaves -1, and the paths without a parameter then
// change nothing.
bool GUISlider::GSlider::hitTest(int x, int y)
{
    const bool hit = juce::Component::hitTest(x, y) && enabled;
    hitIndex = hit ? 0 : -1;
    return hit;
}

void GUISlider::GSlider::dismissHint()
{
    if (owner.hint != nullptr)
        owner.hint->hide();
}

void GUISlider::GSlider::mouseEnter(const juce::MouseEvent&)
{
    if (owner.hint != nullptr)
        owner.hint->show();
    owner.mouseEntered(hitIndex);
}

void GUISlider::GSlider::mouseExit(const juce::MouseEvent&)
{
    dismissHint();
    owner.mouseExited(hitIndex);
}

// Wrapping keeps the fractional part: 1.25 becomes 0.25, -0.1 becomes 0.9 and exactly 1.0 becomes
// 0. NaN passes through both branches unchanged, so the test at the end catches it before it can
// reach the owner's value.
float GUISlider::GSlider::limit(float p) const
{
    if (wrapAround)
        p -= std::floor(p);
    else
        p = std::max(std::min(p, 1.0f), 0.0f);
    return std::isnan(p) ? 0.0f : p;
}

float GUISlider::GSlider::getDragTravel() const
{
    const auto& textures = owner.getDescription().textures;
    if (owner.isDrawnByOpenGL() && ! textures.empty() && textures.front().frameStrip == 0)
    {
        // A sliding cap follows the pointer over the track it can move along.
        const float travel = static_cast<float>(getHeight()) - static_cast<float>(textures.front().region.getHeight()) / 2.0f;
        // A height of 200 with a region 60 high gives 170 pixels. Zero or negative travel falls
        // through to the default, so mouseDrag can divide by the result.
        if (travel > 0.0f)
            return travel;
    }
    return defaultDragTravel;
}

void GUISlider::GSlider::mouseDown(const juce::MouseEvent& e)
{
    dismissHint();
    if (! enabled || ! e.mods.isLeftButtonDown())
        return;
    // A value being typed counts before the drag starts.
    if (owner.typing)
        owner.commitTypedText();
    // Focus is given away only after the typed text was committed above, and the start proportion
    // is read later still. An undo step for the drag therefore begins at the typed value.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    doubleClickPending = false;
    // A press while an earlier one is open (its release lost) keeps that
    // gesture going; only one on something else ends first.
    if ((pressedParameter != nullptr && pressedParameter != owner.parameter)
        || (pressedIndex >= 0 && owner.parameter != nullptr))
        endPressGesture();
    if (auto* parameter = owner.parameter)
    {
        owner.gestureStartProportion = owner.proportions[0];
        parameter->beginGesture();
        pressedParameter = parameter;
    }
    else if (hitIndex >= 0)
    {
        owner.gestureStartProportion = owner.getProportion(hitIndex);
        pressedIndex = hitIndex;
        owner.mouseDownSignal(hitIndex, e);
    }
    lastDragPixels = 0.0f;
}

// std::exchange clears the stored press before anything is called, so a gesture is closed once and
// a second call returns false. The undo step is recorded only while the same parameter is still
// attached, but endGesture() goes to the pressed one either way.
bool GUISlider::GSlider::endPressGesture()
{
    if (auto* parameter = std::exchange(pressedParameter, nullptr))
    {
        if (parameter == owner.parameter)
            owner.recordParameterUndo();
        parameter->endGesture();
        return true;
    }
    if (const int index = std::exchange(pressedIndex, -1); index >= 0)
    {
        owner.dragEnded(index, owner.gestureStartProportion);
        return true;
    }
    return false;
}

void GUISlider::GSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (! enabled || e.mods.isAltDown() || ! e.mods.isLeftButtonDown())
        return;
    const float travel = getDragTravel();
    const float d = std::nearbyint(e.position.y - e.mouseDownPosition.y);
    // Only the distance since the last change of the proportion counts. Screen y grows downwards
    // and delta is subtracted below, so dragging up raises the value: 33 pixels up from 0.5 gives
    // about 0.6 at the default travel.
    float delta = (d - lastDragPixels) / travel;
    if (e.mods.isShiftDown())
        delta *= fineDragFactor;
    if (e.mods.isCommandDown())
        delta *= fineDragFactor;
    const float before = owner.proportions[0];
    // At the end of a range that does not wrap, the proportion stops changing and lastDragPixels
    // stays where the limit was reached. The pointer must come back past that point before the
    // value moves again.
    owner.setValueFromProportion(limit(before - delta), true, true, 0);
    // Small moves add up until they cross a step.
    if (owner.proportions[0] != before)
        lastDragPixels = d;
    repaintPainted();
}

void GUISlider::GSlider::mouseUp(const juce::MouseEvent& e)
{
    // The toolkit calls the double-click after this; it ends the gesture
    // and records the step from before the second click.
    if (enabled && pressedParameter != nullptr && pressedParameter == owner.parameter && e.getNumberOfClicks() >= 2)
    {
        doubleClickPending = true;
        return;
    }
    // A slider disabled or detached since the press still closes what the
    // press opened: the host would keep the parameter touched.
    if (endPressGesture() || ! enabled)
        return;
    // A release without a press of its own ends what is open, as always.
    if (auto* parameter = owner.parameter)
    {
        owner.recordParameterUndo();
        parameter->endGesture();
    }
    else if (hitIndex >= 0)
    {
        owner.dragEnded(hitIndex, owner.gestureStartProportion);
    }
}

void GUISlider::GSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    if (! enabled)
    {
        // Disabled between the release and this call: the gesture left open for it ends.
        if (std::exchange(doubleClickPending, false))
            endPressGesture();
        return;
    }
    dismissHint();
    if (auto* parameter = owner.parameter)
    {
        // A pending gesture is reused instead of opening a second one, and its start proportion is
        // kept. If it has been closed meanwhile, a new one is opened with the current proportion
        // as its start.
        const bool pending = doubleClickPending && parameter->isInGesture();
        doubleClickPending = false;
        pressedParameter = nullptr;
        if (! pending)
        {
            parameter->beginGesture();
            owner.gestureStartProportion = owner.proportions[0];
        }
        // The parameter's default is used as a proportion, whereas the page's default below is a
        // value and goes through setValue().
        owner.setValueFromProportion(parameter->getDefaultValue(), true, true, 0);
        owner.recordParameterUndo();
        parameter->endGesture();
    }
    else
    {
        if (hitIndex == -1)
            return;
        owner.gestureStartProportion = owner.getProportion(hitIndex);
        owner.setValue(owner.defaultValueFunction(hitIndex), true, true, 0);
    }
    owner.doubleClicked();
}

void GUISlider::GSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! enabled)
        return;
    dismissHint();
    // Only the sign of the movement matters, not its size. A positive sum gives -1 unless
    // reversed, and as delta is subtracted later, that raises the value.
    const float direction = (wheel.isReversed ? 1.0f : -1.0f) * (wheel.deltaX + wheel.deltaY > 0.0f ? 1.0f : -1.0f);
    float delta = 0.0f;
    // A stepped slider moves one step per wheel event, 0.1 with 10 steps, and ignores the
    // modifiers. A continuous one moves 0.02, or 0.0062 with shift.
    if (owner.numberOfSteps >= 1)
        delta = direction / static_cast<float>(owner.numberOfSteps);
    else
    {
        delta = direction * wheelStep;
        if (e.mods.isShiftDown())
            delta *= fineWheelFactor;
        if (e.mods.isCommandDown())
            delta *= fineWheelFactor;
    }
    if (auto* parameter = owner.parameter)
    {
        // Inside a drag's gesture the wheel leaves that gesture open.
        const bool opened = ! parameter->isInGesture();
        if (opened)
            parameter->beginGesture();
        owner.gestureStartProportion = owner.proportions[0];
        owner.setValueFromProportion(limit(owner.proportions[0] - delta), true, true, 0);
        // Each wheel event records its own undo step, inside the gesture.
        owner.recordParameterUndo();
        if (opened)
            parameter->endGesture();
    }
    else
    {
        if (hitIndex == -1)
            return;
        owner.gestureStartProportion = owner.getProportion(hitIndex);
        owner.setValueFromProportion(limit(owner.proportions[0] - delta), true, true, 0);
    }
    repaintPainted();
}

void GUISlider::GSlider::repaintPainted()
{
    // Drawn by OpenGL it paints nothing: a repaint would only make the
    // surface draw a frame for it.
    if (! owner.isDrawnByOpenGL())
        repaint();
}

void GUISlider::GSlider::paint(juce::Graphics& g)
{
    if (owner.isDrawnByOpenGL())
        return;
    if (customPaint)
        customPaint(g, owner);
    if (images == nullptr || images->empty())
        return;
    // Pictures are kept at twice the size; the half-size copy serves scale 1.
    const bool full = owner.editor->getRenderScale() > 1.0f || halfSizeImages == nullptr || halfSizeImages->empty();
    const auto& table = full ? *images : *halfSizeImages;
    // Strip areas are in full-resolution pixels, so the source rectangle is halved when the
    // half-size table is used.
    const float f = full ? 1.0f : 0.5f;
    const float p = owner.proportions.empty() ? 0.0f : owner.proportions[0];
    const auto bounds = getLocalBounds().toFloat();
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);

    // The always group is drawn first, and the group for the current state lies on top of it.
    for (int group = 0; group < 3; ++group)
    {
        if ((group == 1 && ! enabled) || (group == 2 && enabled))
            continue;
        int total = 0;
        for (const auto& strip : imageStrips)
            if (strip.group() == group)
                total += strip.frameCount * strip.repeat;
        if (total == 0)
            continue;
        // Strips of one group run one after the other over the range.
        const float l = static_cast<float>(total - 1) * juce::jlimit(0.0f, 1.0f, p);
        int picked = -1, start = 0;
        for (int i = 0; i < static_cast<int>(imageStrips.size()); ++i)
        {
            const auto& strip = imageStrips[static_cast<size_t>(i)];
            if (strip.group() != group)
                continue;
            const int count = strip.frameCount * strip.repeat;
            if (l >= static_cast<float>(start) && l < static_cast<float>(start + count))
            {
                picked = i;
                break;
            }
            start += count;
        }
        if (picked < 0 || picked >= static_cast<int>(table.size()) || table[static_cast<size_t>(picked)] == nullptr)
            continue;
        const auto& strip = imageStrips[static_cast<size_t>(picked)];
        const float angle = strip.rotaryStart + (strip.rotaryEnd - strip.rotaryStart) * p;
        // j is the position within the picked strip. With the default angles, the example above
        // gives 10.5 - 10 = 0.5, so frame 0 in forward order and, from 4 - 0.5, frame 3 in
        // reverse. A still image keeps frame 0.
        const float j = static_cast<float>(total - 1) * angle / juce::MathConstants<float>::twoPi - static_cast<float>(start);
        int frame = 0;
        if (strip.stacking == 1)
            frame = static_cast<int>(std::max(0.0f, j));
        else if (strip.stacking == 2)
            frame = static_cast<int>(std::max(0.0f, static_cast<float>(strip.frameCount * strip.repeat - 1) - j));
        const auto offset = strip.frameOffset(frame);
        const auto size = strip.frameSize();
        const juce::Rectangle<int> source(static_cast<int>((strip.area.getX() + static_cast<float>(offset.x)) * f),
                                          static_cast<int>((strip.area.getY() + static_cast<float>(offset.y)) * f),
                                          static_cast<int>(static_cast<float>(size.x) * f),
                                          static_cast<int>(static_cast<float>(size.y) * f));
        const auto picture = table[static_cast<size_t>(picked)]->getClippedImage(source);
        const auto dest = strip.placeIn(bounds, p);
        // An invalid picture has no width or height, so it must be skipped before the scale below
        // divides by them.
        if (! picture.isValid() || dest.isEmpty() || g.getClipBounds().isEmpty())
            continue;
        const auto toDest = juce::AffineTransform::scale(dest.getWidth() / static_cast<float>(picture.getWidth()),
                                                         dest.getHeight() / static_cast<float>(picture.getHeight()))
                                .translated(dest.getX(), dest.getY());
        // Only a single still image is turned here, about the centre of its place. It skips the
        // clip test because its turned corners can reach outside dest.
        if (strip.stacking == 0 && strip.rotates())
            g.drawImageTransformed(picture, toDest.rotated(angle, dest.getCentreX(), dest.getCentreY()));
        else if (g.clipRegionIntersects(dest.getSmallestIntegerContainer()))
            g.drawImageTransformed(picture, toDest);
    }
}
} // namespace KZ
