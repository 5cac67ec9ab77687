/*
 * Shows the summed response of a set of equaliser bands as a curve, with a draggable handle and
 * labels that follow it. In OpenGL mode frameTick drives the work: it compares the source's values
 * with cached copies, recomputes the curve if something changed, moves the handle and labels, and
 * hands the column values to the curve element. Dragging runs the other way: the handle writes to
 * the source, and the next tick reads the accepted position back. layout must have set the plot
 * area before either direction gives useful positions. Without OpenGL a prepared picture stands in
 * for the curve.
 */
#include "framework/gui/GUIEQCurve.h"

#include "framework/gui/GUILabel.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "framework/opengl/OpenGLSVG.h"
#include "platform/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace KZ
{
// Both work buffers get their full size once, here. computeCurve limits its sample count to fit
// them and never enlarges them.
GUIEQCurve::GUIEQCurve(const EQCurveDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), curveElementName(d.openGLElementName), setup(d.setup),
      labelSpecs(d.callbacks), responseScratch(static_cast<size_t>(scratchComplexValues)),
      coefficientWorkspace(static_cast<size_t>(workspaceDoubles))
{
    // Gives the component a non-empty size until layout sets the real bounds.
    mainComponent.setSize(10, 10);
}

GUIEQCurve::~GUIEQCurve()
{
    mainComponent.removeComponentListener(this);
    disconnectAll();
    // The elements are borrowed from the main view, so their instances are removed only while the
    // editor still has one.
    if (drawnByOpenGL && editor->getMainView() != nullptr)
    {
        if (curveElement != nullptr && curveInstance >= 0)
            curveElement->removeInstance(curveInstance, true);
        if (handleElement != nullptr)
            for (const int id : { handleInstance, handleHoverInstance })
                if (id >= 0)
                    handleElement->removeInstance(id, true);
    }
}

void GUIEQCurve::setSource(EQCurveSource* newSource)
{
    // The pointer is held twice: frameTick and computeCurve read this one, mouseDrag reads the
    // handle's. Both must change together, or drags would go to a different source than the one
    // shown. Null is accepted, and both sides then do nothing.
    source = newSource;
    handle.source = newSource;
}

void GUIEQCurve::initialise()
{
    for (size_t i = 0; i < labelSpecs.size(); ++i)
    {
        LabelDescription label;
        label.id = description->id + "label" + juce::String(static_cast<int>(i));
        label.lines = {};
        label.parent = description->id;
        label.depth = description->depth + 1;
        const auto offset = labelSpecs[i].labelOffset;
        // Runs at each layout of the label and reads the handle's current bounds, so the handle
        // must be moved before its labels are laid out. The offset's position is measured from
        // centre to centre: with the handle centred on (50, 40), an offset of (0, -20) and size 60
        // by 14 gives a box centred on (50, 20).
        label.layout = [this, offset](int, const std::vector<const AlignerReference*>&) {
            return juce::Rectangle<int>(offset.getWidth(), offset.getHeight())
                .withCentre(handle.getBounds().getCentre() + offset.getPosition());
        };
        label.setup = labelSpecs[i].setupLabel;
        if (auto* created = editor->createElementAndLayout<GUILabel>(label))
            labels.push_back(created);
    }

    auto* view = editor->getMainView();
    if (drawnByOpenGL && view != nullptr)
    {
        curveElement = view->findElement(curveElementName);
        if (! description->textures.empty())
        {
            // Only the first texture's name selects the element; further entries serve as extra
            // states, through their regions in the same image.
            handleElement = view->findElement(description->textures.front().name);
            if (dynamic_cast<OpenGLSVG*>(handleElement) == nullptr)
                handleIsAtlas = dynamic_cast<OpenGLMultiImage*>(handleElement) != nullptr;
        }
    }
    components.push_back(&mainComponent);
    mainComponent.setInterceptsMouseClicks(false, true);
    mainComponent.addComponentListener(this);
    handle.setVisible(true);
    mainComponent.addAndMakeVisible(handle);
    if (! drawnByOpenGL)
    {
        softwareImage = std::make_unique<juce::ImageComponent>();
        softwareImage->setImagePlacement(juce::RectanglePlacement::stretchToFit);
        softwareImage->setInterceptsMouseClicks(false, true);
        softwareImage->setLookAndFeel(editor->getGUIDescription() != nullptr
                                          ? editor->getGUIDescription()->lookAndFeel.get()
                                          : nullptr);
        softwareImage->setVisible(true);
        mainComponent.addAndMakeVisible(*softwareImage);
        // Under the handle, which keeps taking the drags.
        handle.toFront(false);
    }
    // Runs last, so the callback finds the labels, elements and child components already in place.
    if (setup)
        setup(*this);
}

void GUIEQCurve::openGLReady(bool ready)
{
    const auto at = mainComponent.getBounds().toDouble();
    // The test for a negative id keeps a repeated call from adding a second set of instances.
    if (handleElement != nullptr && handleInstance < 0)
    {
        const int subMeshes = std::max(1, static_cast<int>(description->textures.size()));
        OpenGLMultiImageMeshDescriptor mesh;
        if (handleIsAtlas)
        {
            const auto first = description->textures.front().region;
            mesh.area = first.toFloat();
            // Each state is stored as its distance from the first region. If the regions start at
            // (0, 0) and (32, 0), state 1 shifts by (32, 0); a state beyond the list is clamped to
            // the last entry.
            std::vector<juce::Point<int>> offsets;
            for (const auto& t : description->textures)
                offsets.push_back(t.region.getPosition() - first.getPosition());
            mesh.stateOffset = [offsets](int state) {
                return offsets[static_cast<size_t>(std::clamp(state, 0, static_cast<int>(offsets.size()) - 1))];
            };
        }
        const int frames = handleIsAtlas ? subMeshes : 1;
        const std::any payload = handleIsAtlas ? std::any(mesh) : std::any(OpenGLSVGMeshDescriptor {});
        // Two instances lie on the same spot so that the plain and hovered states can be blended;
        // frameTick moves both and sets their states.
        for (int* id : { &handleInstance, &handleHoverInstance })
        {
            *id = handleElement->addInstance(frames, description->depth, juce::Colours::transparentBlack, payload, true);
            if (*id < 0)
                continue;
            for (int i = 0; i < frames; ++i)
                handleElement->setInstanceFrame(at, 0.0f, *id, i, true, true, true);
            if (handleElement->getDescriptor().useVisibility)
                handleElement->fadeInstance(true, *id, 0.0f);
            if (handleIsAtlas)
                handleElement->setInstanceState(0, *id);
        }
    }
    if (curveElement != nullptr && curveInstance < 0)
    {
        curveInstance = curveElement->addInstance(1, description->depth + 1, juce::Colours::transparentBlack, {}, true);
        if (curveInstance >= 0)
        {
            curveElement->setInstanceFrame(at, 0.0f, curveInstance, 0, true, true, true);
            if (curveElement->getDescriptor().useVisibility)
                curveElement->fadeInstance(true, curveInstance, 0.0f);
            curveElement->setInstanceState(0, curveInstance);
        }
    }
    for (auto* label : labels)
        label->openGLReady(ready);
}

void GUIEQCurve::layout()
{
    const auto r0 = computeBounds(0);
    layoutBounds = r0;
    mainComponent.setBounds(r0);
    const float scale = editor->getRenderScale();
    // A pure move skips this block, since the handle's size, the plot area and the software
    // picture depend only on size and scale.
    if (scale != cachedImageScale || r0.getWidth() != cachedImageWidth || r0.getHeight() != cachedImageHeight)
    {
        cachedImageScale = scale;
        cachedImageWidth = r0.getWidth();
        cachedImageHeight = r0.getHeight();
        // Bounds 1 describe the handle's size and its overhang from the centre. With an element of
        // 200 by 100 and bounds 1 of (-10, -10, 20, 20), the plot area becomes (10, 10, 180, 80):
        // the centre runs from 10 to 190 and the handle's edges from 0 to 200.
        const auto r1 = computeBounds(1);
        handle.setSize(r1.getWidth(), r1.getHeight());
        // The handle's centre reaches the element's edges while the handle stays inside it.
        handle.plotArea = { -r1.getX(), -r1.getY(), r0.getWidth() - r1.getWidth(), r0.getHeight() - r1.getHeight() };
        if (softwareImage != nullptr)
            softwareImage->setImage(softwarePicture(r0, scale));
    }
    if (drawnByOpenGL)
    {
        const auto clip = getInstanceClipRect().toDouble();
        if (curveElement != nullptr && curveInstance >= 0 && curveElement->getDescriptor().useClipWindow)
            curveElement->setInstanceClipWindow(clip, curveInstance);
        if (handleElement != nullptr && handleElement->getDescriptor().useClipWindow)
            for (const int id : { handleInstance, handleHoverInstance })
                handleElement->setInstanceClipWindow(clip, id);
        // Forces the push past the early return in updateInstances, which otherwise looks only at
        // the position in the editor.
        needsInstanceUpdate = true;
        updateInstances(false);
    }
    else if (softwareImage != nullptr)
    {
        softwareImage->setBounds(0, 0, mainComponent.getWidth(), mainComponent.getHeight());
    }
    laidOut = true;
    for (auto* label : labels)
        label->layout();
}

juce::Point<int> GUIEQCurve::editorOffsetOfMain() const
{
    auto* parent = mainComponent.getParentComponent();
    return { PluginEditorCommons::getXRelativeTo(editor, parent), PluginEditorCommons::getYRelativeTo(editor, parent) };
}

void GUIEQCurve::updateInstances(bool force)
{
    if (curveInstance < 0 || curveElement == nullptr)
        return;
    const auto r0 = computeBounds(0);
    layoutBounds = r0;
    // The bounds are relative to the parent; adding the parent's offset gives editor coordinates,
    // so a move of an ancestor is noticed too.
    const auto a = r0 + editorOffsetOfMain();
    if (a == editorBounds && ! needsInstanceUpdate && ! force)
    {
        GUIElement::updateInstances(force);
        return;
    }
    editorBounds = a;
    const auto r1 = computeBounds(1);
    // The curve covers the plot area, not the whole element. An element at (300, 50, 200, 100)
    // with bounds 1 of (-10, -10, 20, 20) gives (310, 60, 180, 80), the same inset that layout
    // gives the handle.
    const juce::Rectangle<int> quad(a.getX() - r1.getX(), a.getY() - r1.getY(), a.getWidth() - r1.getWidth(),
                                    a.getHeight() - r1.getHeight());
    const float scale = editor->getRenderScale();
    const bool scaleChanged = scale != renderScale;
    renderScale = scale;
    curveElement->setInstanceFrame(quad.toDouble(), 0.0f, curveInstance, 0, needsInstanceUpdate, true, scaleChanged);
    if (curveElement->getDescriptor().useScreenPosition)
        curveElement->setInstanceScreenPosition(quad.getX(), quad.getY(), curveInstance);
    if (curveElement->getDescriptor().useBounds)
        curveElement->setInstanceBounds(quad.toFloat(), curveInstance);
    if (handleElement != nullptr)
    {
        const int frames = handleIsAtlas ? std::max(1, static_cast<int>(description->textures.size())) : 1;
        for (const int id : { handleInstance, handleHoverInstance })
        {
            // The handle's frame stays around its own origin; frameTick supplies the actual place
            // as an instance offset.
            for (int i = 0; i < frames; ++i)
                handleElement->setInstanceFrame(r1.toDouble(), 0.0f, id, i, needsInstanceUpdate, true, scaleChanged);
            if (handleElement->getDescriptor().useScreenPosition)
                handleElement->setInstanceScreenPosition(a.getX(), a.getY(), id);
        }
    }
    needsInstanceUpdate = false;
    GUIElement::updateInstances(force);
}

// One value per rendered pixel plus one for the right edge: a plot 180 wide at scale 1.5 gives
// 271.
int GUIEQCurve::currentColumns() const
{
    // A plot narrower than its handle has no columns at all.
    return std::max(0, static_cast<int>(static_cast<float>(handle.plotArea.getWidth()) * editor->getRenderScale()) + 1);
}

// The vectors must be as long as the band count, because frameTick indexes them by band. The fill
// values are placeholders that are overwritten on the next comparison.
void GUIEQCurve::refreshBandCaches(int count)
{
    const auto n = static_cast<size_t>(std::max(0, count));
    bandFrequencies.assign(n, -1.0f);
    bandQs.assign(n, -1.0f);
    bandGains.assign(n, -10000.0f);
    cachedBandCount = count;
}

void GUIEQCurve::frameTick()
{
    // A page that has not given its source yet shows nothing rather than crash.
    if (! drawnByOpenGL || source == nullptr || curveElement == nullptr)
        return;
    const int columns = currentColumns();
    bool recompute = false;
    // Must come before computeCurve, which writes this many values through the buffer's pointer
    // without checking its size.
    if (columnValues == nullptr || columnValues->getSize() != columns)
    {
        columnValues = std::make_unique<AlignedRingBuffer>(columns, 0.0f);
        recompute = true;
    }
    const float fmin = source->getMinFrequency();
    const float fmax = source->getMaxFrequency();
    const int bands = source->getNumBands();
    if (bands != cachedBandCount)
    {
        refreshBandCaches(bands);
        recompute = true;
    }
    if (fmin != cachedMinFrequency || fmax != cachedMaxFrequency || editor->getEffectiveScaleFactor() != cachedCurveScale)
        recompute = true;
    cachedMinFrequency = fmin;
    cachedMaxFrequency = fmax;
    // The loop does not stop at the first change, as each band's cache has to be refreshed;
    // otherwise the remaining changes would cause another computation on the next tick.
    for (int b = 0; b < bands; ++b)
    {
        const auto i = static_cast<size_t>(b);
        const float f = source->getBandFrequency(b), q = source->getBandQ(b), g = source->getBandGain(b);
        // Exact comparison: NaN counts as a change.
        if (! (f == bandFrequencies[i] && q == bandQs[i] && g == bandGains[i]))
            recompute = true;
        bandFrequencies[i] = f;
        bandQs[i] = q;
        bandGains[i] = g;
    }
    if (recompute)
        computeCurve();

    const auto& area = handle.plotArea;
    const float x = source->getHandleX(), y = source->getHandleY();
    // The source's y grows upwards while the screen's grows downwards. In a plot area of (10, 10,
    // 180, 80), x = 0.25 and y = 0.75 put the centre at (55, 30).
    const juce::Point<int> centre(static_cast<int>(static_cast<float>(area.getWidth()) * x + static_cast<float>(area.getX())),
                                  static_cast<int>((1.0f - y) * static_cast<float>(area.getHeight()) + static_cast<float>(area.getY())));
    if (x != cachedHandleX || y != cachedHandleY || area != cachedPlotArea)
    {
        handle.setCentrePosition(centre);
        cachedHandleX = x;
        cachedHandleY = y;
        cachedPlotArea = area;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            labels[i]->layout();
            if (labelSpecs[i].getText)
                labels[i]->setText({ labelSpecs[i].getText() }, true);
        }
    }

    if (handleElement != nullptr)
    {
        // Adds up three levels: the centre within the main component, that component within its
        // parent, and the parent within the editor.
        const auto at = centre + mainComponent.getPosition() + editorOffsetOfMain();
        const bool blend = handleElement->getDescriptor().useFadeAlpha;
        for (const int id : { handleInstance, handleHoverInstance })
            handleElement->setInstanceOffset(at.getX(), at.getY(), id);
        if (hovered != lastHovered)
        {
            // The step is fixed per tick, not measured time: 80 falls to 63.3, 46.7, 30, 13.3 and
            // 0, so a blend takes five ticks.
            hoverFadeRemaining = hoverFadeTotal = blend ? 80.0f : 1.0f;
            handleElement->setInstanceState(hovered, handleInstance);
            if (blend)
                handleElement->setInstanceState(lastHovered, handleHoverInstance);
            lastHovered = hovered;
        }
        if (hoverFadeRemaining > 0.0f)
        {
            hoverFadeRemaining = std::max(0.0f, hoverFadeRemaining - 16.666666f);
            handleElement->setInstanceState(1, handleInstance);
            if (blend)
                handleElement->setInstanceState(0, handleHoverInstance);
            // With blending, the first tick after entering has a ratio of about 0.79 and shows the
            // hovered state at 0.21; after leaving, that weight starts at 0.79 and falls to 0.
            const float ratio = hoverFadeRemaining / hoverFadeTotal;
            const float weight = hovered != 0 ? 1.0f - ratio : ratio;
            handleElement->setInstanceFadeAlpha(weight, handleInstance);
        }
    }

    // The values are handed over on each tick, recomputed or not, while the render lock of the
    // element's host is held.
    const ScopedRenderLock lock(curveElement->getHost().getRenderLock());
    curveElement->setData(columnValues->data(), columns);
}

// Samples each band's response on a logarithmic frequency grid, keeps the strongest sample per
// column, adds the bands together and lets the source map the sums to drawable values. Expects
// columnValues to match currentColumns and the source to be set, as frameTick ensures.
void GUIEQCurve::computeCurve()
{
    ++curveComputations;
    const int columns = currentColumns();
    float* values = columnValues->data();
    Platform::fill(0.0f, values, columns);
    const double fmin = source->getMinFrequency();
    const double fmax = source->getMaxFrequency();
    const int bands = source->getNumBands();
    if (bands != cachedBandCount)
        refreshBandCaches(bands);

    // About 10000 frequencies whatever the width; none for a plot without width.
    const double plotWidth = handle.plotArea.getWidth();
    const double scale = editor->getEffectiveScaleFactor();
    cachedCurveScale = static_cast<float>(scale);
    // A width of 180 at scale 1.5 gives 37 frequencies per column, about 10000 over 271 columns. A
    // very wide plot can round down to 0, which skips the band loop and leaves a flat curve.
    long perColumn = plotWidth > 0.0 && scale > 0.0 && columns > 0 ? std::lround(10.0 / scale * 1000.0 / plotWidth) : 0;
    // The workspaces hold four complex and two real values per frequency.
    const long maxSamples = std::min<long>(scratchComplexValues / 4, workspaceDoubles / 2);
    // Dividing by the columns keeps the total within the buffers, since n is the product of the
    // two.
    if (columns > 0)
        perColumn = std::min<long>(perColumn, maxSamples / columns);
    samplesPerColumn = static_cast<int>(perColumn);
    const int n = static_cast<int>(perColumn * columns);

    // Two samples are the minimum because the grid divides by n - 1, and the frequency ratio needs
    // positive limits.
    if (n >= 2 && fmin > 0.0 && fmax > 0.0)
    {
        double* phase = coefficientWorkspace.data();
        double* magnitudes = phase + n;
        auto* z = responseScratch.data();
        auto* z2 = z + n;
        auto* numerator = z2 + n;
        auto* denominator = numerator + n;
        // The grid in single precision, as the curve has always been drawn.
        const float ratio = static_cast<float>(fmax / fmin);
        const float last = static_cast<float>(n - 1);
        const float factor = static_cast<float>(fmin) * 6.2831855f / 44100.0f;
        for (int i = 0; i < n; ++i)
            phase[i] = static_cast<double>(factor * std::pow(ratio, static_cast<float>(i) / last));
        Platform::unitPhasors(phase, z, n);
        // z2 holds the squares of z, so each second-order polynomial below is built from z2, z and
        // a constant without computing powers again for every band.
        Platform::multiplyComplex(z, z, z2, n);

        for (int b = 0; b < bands; ++b)
        {
            const double fc = source->getBandFrequency(b);
            const double q = source->getBandQ(b);
            const double gain = source->getBandGain(b);
            if (gain == 0.0)
                continue;
            // Each band uses one bell-shaped filter whose magnitude is 2 at the band's frequency
            // and 1 far from it; gain plays no part in the coefficients. b1 serves numerator and
            // denominator alike, and dividing by a0 makes the denominator's leading factor 1.
            const double k = std::tan(fc * static_cast<double>(3.1415927f) / sampleRate);
            const double a0 = 1.0 + k / q + k * k;
            const double b0 = (1.0 + 2.0 * k / q + k * k) / a0;
            const double b1 = 2.0 * (k * k - 1.0) / a0;
            const double b2 = (1.0 - 2.0 * k / q + k * k) / a0;
            const double a2 = (1.0 - k / q + k * k) / a0;
            Platform::scaleComplex(z2, b0, numerator, n);
            Platform::addScaledComplex(z, b1, numerator, n);
            Platform::addConstantComplex({ b2, 0.0 }, numerator, n);
            Platform::scaleComplex(z2, 1.0, denominator, n);
            Platform::addScaledComplex(z, b1, denominator, n);
            Platform::addConstantComplex({ a2, 0.0 }, denominator, n);
            Platform::divideComplex(numerator, denominator, numerator, n);
            Platform::magnitude(numerator, magnitudes, n);
            // Subtracting 1 turns the magnitude into a bell from 0 to 1, which the gain then
            // scales: a gain of -6 gives 0 far away and -6 at the centre.
            Platform::addConstant(-1.0, magnitudes, n);
            Platform::scale(magnitudes, gain, magnitudes, n);
            for (int c = 0; c < columns; ++c)
            {
                // Keeping the extreme rather than an average stops a narrow peak from vanishing
                // between columns. Samples of 2.0, 5.9 and 3.1 in a boost give 5.9; in a cut the
                // lowest value wins.
                const double* column = magnitudes + static_cast<long>(c) * perColumn;
                double extreme = 0.0;
                for (long s = 0; s < perColumn; ++s)
                    extreme = gain > 0.0 ? std::max(extreme, column[s]) : std::min(extreme, column[s]);
                values[c] += static_cast<float>(extreme);
            }
        }
    }
    // Mapping waits until the bands are summed, because they add up in gain units. It also runs
    // when no band was computed, so a flat curve is the mapped value of 0.
    for (int c = 0; c < columns; ++c)
        values[c] = source->mapCurveValue(values[c]);
}

void GUIEQCurve::componentVisibilityChanged(juce::Component& c)
{
    if (drawnByOpenGL)
    {
        const bool visible = c.isVisible();
        // The instances do not follow the component's visibility by themselves, so it is passed on
        // here with no fade time.
        if (handleElement != nullptr && handleElement->getDescriptor().useVisibility)
            for (const int id : { handleInstance, handleHoverInstance })
                handleElement->fadeInstance(visible, id, 0.0f);
        if (curveElement != nullptr && curveInstance >= 0 && curveElement->getDescriptor().useVisibility)
            curveElement->fadeInstance(visible, curveInstance, 0.0f);
    }
    GUIElement::componentVisibilityChanged(c);
}

void GUIEQCurve::Mcomp::mouseEnter(const juce::MouseEvent&)
{
    // Only records the state; frameTick notices the difference and starts the fade.
    owner->hovered = 1;
    owner->onMouseEnter();
}

void GUIEQCurve::Mcomp::mouseExit(const juce::MouseEvent&)
{
    owner->hovered = 0;
    owner->onMouseExit();
}

void GUIEQCurve::Mcomp::mouseDown(const juce::MouseEvent& e)
{
    // The offsets count movement already applied since the button went down, so each new drag
    // starts from zero.
    dragOffsetX = dragOffsetY = 0.0f;
    owner->onMouseDown(e);
}

void GUIEQCurve::Mcomp::mouseDoubleClick(const juce::MouseEvent& e)
{
    owner->onDoubleClick(e);
}

void GUIEQCurve::Mcomp::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The base call passes the event on to the parent, so a scrolling container still reacts
    // besides onMouseWheel.
    juce::Component::mouseWheelMove(e, wheel);
    owner->onMouseWheel(e, wheel);
}

void GUIEQCurve::Mcomp::mouseDrag(const juce::MouseEvent& e)
{
    // An empty plot has no positions to map to.
    if (source == nullptr || plotArea.getWidth() <= 0 || plotArea.getHeight() <= 0)
        return;
    const float w = static_cast<float>(plotArea.getWidth());
    const float h = static_cast<float>(plotArea.getHeight());
    const float dx = static_cast<float>(juce::roundToInt(e.position.x - e.mouseDownPosition.x));
    const float dy = static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y));
    // dx is the whole distance since the press, so subtracting it from what was already applied
    // leaves the new movement, negated. At an offset of 9 and dx = 12, ox is -3 and the handle
    // moves 3 to the right.
    float ox = dragOffsetX - dx;
    float oy = dragOffsetY - dy;
    // Shift scales only the new movement, so 10 pixels move the handle by 0.3 and pressing or
    // releasing it during a drag causes no jump.
    if (e.mods.isShiftDown())
    {
        ox *= 0.03f;
        oy *= 0.03f;
    }
    const float x = std::clamp(w * source->getHandleX() - ox, 0.0f, w);
    const float y = std::clamp(h * source->getHandleY() + oy, 0.0f, h);
    // If the source refuses a value, the offset stays as it was and the movement still counts in
    // the next drag event.
    const bool acceptedX = source->setHandleX(x / w, e.mods.isAltDown());
    const bool acceptedY = source->setHandleY(y / h);
    // What the source kept of the movement: the rest stays in the offsets.
    if (acceptedX)
        dragOffsetX = w * source->getHandleX() - x + dx;
    if (acceptedY)
        dragOffsetY = h * source->getHandleY() - y + dy;
    // Reports a limit when the clamped position sits on the edge and the movement still points
    // outwards; this can repeat for each drag event while the pointer pushes on.
    if (x == 0.0f && ox > 0.0f)
        owner->onHorizontalLimit(false);
    if (x == w && ox < 0.0f)
        owner->onHorizontalLimit(true);
    if (y == 0.0f && oy < 0.0f)
        owner->onVerticalLimit(false);
    if (y == h && oy > 0.0f)
        owner->onVerticalLimit(true);
}
} // namespace KZ
