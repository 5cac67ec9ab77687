#include "framework/gui/PluginEditorCommons.h"

#include "framework/core/PluginStateHandler.h"
#include "framework/gui/DriverPreload.h"
#include "framework/gui/EditorFont.h"
#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/PictureCache.h"
#include "framework/opengl/OpenGLComponentTarget.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <optional>
#include <vector>

namespace KZ
{
const juce::Identifier& PluginEditorCommons::resolutionKey()
{
    static const juce::Identifier key("PluginEditorResolution");
    return key;
}

PluginEditorCommons::PluginEditorCommons(PluginProcessorCommons& owner)
    : juce::AudioProcessorEditor(owner), processor(&owner)
{
}

PluginEditorCommons::~PluginEditorCommons()
{
    closeEditor();
}

namespace
{
// Every component target of the view packs once when this goes, not once per
// instance added or removed meanwhile.
class RepackDeferrals
{
public:
    explicit RepackDeferrals(OpenGLComponent* view)
    {
        if (view != nullptr)
            for (const auto& element : view->getElements())
                if (auto* target = dynamic_cast<OpenGLComponentTarget*>(element.get()))
                    deferrals.emplace_back(*target);
    }

private:
    std::list<OpenGLComponentTarget::RepackDeferral> deferrals;
};
} // namespace

void PluginEditorCommons::closeEditor()
{
    if (closed)
        return;
    closed = true;
    stopTimer();
    // No more saves ask this editor for its size (the host may save on any thread).
    if (sizeState.handler != nullptr)
    {
        sizeState.handler->removeSource(&sizeState);
        sizeState.handler = nullptr;
    }
    // The next editor opens at the size this one had.
    if (getWidth() > 0 && getHeight() > 0)
        processor->editorBounds = { 0, 0, getWidth(), getHeight() };
    // Elements first: they remove their instances from the OpenGL elements
    // the surface owns, and point into the resource maps.
    {
        const RepackDeferrals deferred(mainView.get());
        removeElement({}, true);
        elements.clear();
    }
    resizeCorner.reset();
    mainView.reset();
    drawables.clear();
    halfSizeImages.clear();
    images.clear();
}

void PluginEditorCommons::initialiseEditor()
{
    setWantsKeyboardFocus(true);
    if (sizeState.handler == nullptr && processor->stateHandler != nullptr)
    {
        sizeState.handler = processor->stateHandler.get();
        sizeState.handler->addSource(&sizeState);
    }
    createGUIDescription();
    auto* description = getGUIDescription();
    if (description == nullptr)
        return;
    if (description->lookAndFeel == nullptr)
    {
        const auto fontData = getEditorFontData();
        description->lookAndFeel = std::make_unique<LookAndFeelCommons>(this, fontData.data, fontData.size);
    }
    const auto* sizes = description->sizeSettings.get();
    useOpenGL = sizes != nullptr && sizes->useOpenGL;
    // The driver loads while the elements are made, and is in by the time
    // the host's window asks for it.
    std::optional<DriverPreload> driver;
    if (useOpenGL)
        driver.emplace();

    // Size: the one the last editor closed with, else the description's first.
    juce::Rectangle<int> size;
    if (sizes != nullptr && ! sizes->sizes.empty())
        size = sizes->sizes.front();
    const auto remembered = processor->editorBounds;
    if (remembered.getWidth() > 0 && remembered.getHeight() > 0)
        size = remembered;
    if (sizes != nullptr && ! sizes->fixedSize && sizes->sizes.size() == 2)
    {
        const auto minimum = sizes->sizes[0];
        const auto maximum = sizes->sizes[1];
        const int maxWidth = std::max(minimum.getWidth(), maximum.getWidth());
        const int maxHeight = std::max(minimum.getHeight(), maximum.getHeight());
        // Resizable by the host; the editor's own resize corner, not the toolkit's.
        setResizable(true, false);
        setResizeLimits(minimum.getWidth(), minimum.getHeight(), maxWidth, maxHeight);
        sizeLimited = true;
        size.setSize(std::clamp(size.getWidth(), minimum.getWidth(), maxWidth),
                     std::clamp(size.getHeight(), minimum.getHeight(), maxHeight));
        const double ratio = sizes->keepAspectRatio && minimum.getHeight() > 0
                                 ? static_cast<double>(minimum.getWidth()) / minimum.getHeight()
                                 : 0.0;
        if (sizes->scaleWithWindow)
            zoomBase = minimum;
        resizeCorner = std::make_unique<ResizeCorner>(*this, getConstrainer(), ratio);
        resizeCornerSize = std::max(0, description->resizeCornerSize);
        addAndMakeVisible(*resizeCorner, 10000);
    }
    if (! size.isEmpty())
        setSize(size.getWidth(), size.getHeight());
    restoreState(getProcessorCommons().getStateHandler(), false);

    loadResources(*description);
    createElements(*description);

    // From here to the end no frame is drawn from a half-built tree: the
    // construction lock first, then the (recursive) render lock, the order the
    // render thread takes them in too.
    std::unique_lock<std::mutex> construction;
    std::optional<ScopedRenderLock> render;
    if (useOpenGL)
    {
        mainView = std::make_unique<OpenGLComponent>();
        // A change and what the frame tick derives from it share one frame.
        mainView->setFrameRequestsWaitForTick(true);
        construction = std::unique_lock<std::mutex>(mainView->constructionLock);
        render.emplace(mainView->getRenderLock());
        mainView->setRenderScale(std::max(1.0f, scaleFactor));
        applyContentZoom();
        createOpenGLElements(*description);
    }
    // Declared after the locks: packs while they are still held.
    const RepackDeferrals deferred(mainView.get());

    for (auto& entry : elements)
        entry.second->bindElementResources();
    for (auto& entry : elements)
        entry.second->attachToParent();
    if (mainView != nullptr)
    {
        addAndMakeVisible(*mainView);
        mainView->toFront(false);
        for (auto& entry : elements)
            if (entry.second->isDrawnByOpenGL())
                entry.second->openGLReady(true);
    }
    layoutElements(nullptr);
    // Just laid out at this scale: the first tick need not do it again.
    lastScale = getEffectiveScaleFactor();
    if (mainView != nullptr)
        mainView->mayRender.store(true);
    initialised = true;
    wireElements();
    arrangeLayers();
    // Elements are made kind by kind, so within one OpenGL element instances
    // come in creation order: sort them by layer before the first frame.
    if (mainView != nullptr)
        mainView->requestRebuild();
    placeResizeCorner();
    startTimer(frameTimerMs);
    frameTick();
}

void PluginEditorCommons::loadResources(const GUIDescription& description)
{
    std::vector<std::pair<const void*, size_t>> pictures;
    for (const auto& descriptor : description.descriptors)
        if (const auto* atlas = dynamic_cast<const OGLTextureAtlasDescriptor*>(descriptor.get()))
            if (atlas->imageDataSize > 0)
                pictures.emplace_back(atlas->imageData, static_cast<size_t>(atlas->imageDataSize));
    // Decoded while the elements, the window and its GL context are made; the
    // first reader of a picture's pixels waits for that picture only.
    PictureCache::startDecoding(pictures);

    for (const auto& descriptor : description.descriptors)
    {
        if (const auto* atlas = dynamic_cast<const OGLTextureAtlasDescriptor*>(descriptor.get()))
        {
            if (images.count(atlas->name) != 0)
                continue; // the first descriptor of a name keeps its picture
            const auto full = atlas->imageDataSize > 0
                                  ? PictureCache::decode(atlas->imageData, static_cast<size_t>(atlas->imageDataSize))
                                  : juce::Image();
            auto image = full;
            const auto region = atlas->region;
            if (image.isValid() && (image.getWidth() != region.getWidth() || image.getHeight() != region.getHeight()))
                image = image.getClippedImage(region);
            images.emplace(atlas->name, image);
            if (atlas->halfX >= 0)
            {
                const juce::Rectangle<int> half(atlas->halfX, atlas->halfY, region.getWidth() / 2, region.getHeight() / 2);
                halfSizeImages.emplace(atlas->name, full.isValid() ? full.getClippedImage(half) : juce::Image());
            }
        }
        else if (const auto* svg = dynamic_cast<const OGLSVGDescriptor*>(descriptor.get()))
        {
            if (drawables.count(svg->name) != 0)
                continue;
            std::unique_ptr<juce::Drawable> drawable;
            if (svg->svgData != nullptr && svg->svgDataSize > 0)
                drawable = juce::Drawable::createFromImageData(svg->svgData, static_cast<size_t>(svg->svgDataSize));
            drawables.emplace(svg->name, std::move(drawable));
        }
    }
}

template <typename Record>
void PluginEditorCommons::createKind(const std::vector<Record>& records, const ElementMaker<Record>& maker,
                                     const char* kind)
{
    for (const auto& record : records)
    {
        if (! maker)
        {
            juce::Logger::writeToLog("editor: no " + juce::String(kind) + " element kind yet; \"" + record.id
                                     + "\" is left out");
            continue;
        }
        registerElement(maker(record, *this));
    }
}

void PluginEditorCommons::createElements(const GUIDescription& d)
{
    const auto& f = elementFactory;
    createKind(d.sliders, f.slider, "slider");
    createKind(d.textFields, f.textField, "text field");
    createKind(d.tickBoxes, f.tickBoxes, "tick boxes");
    createKind(d.buttons, f.button, "button");
    createKind(d.comboBoxes, f.comboBox, "combo box");
    createKind(d.groups, f.group, "group");
    createKind(d.images, f.image, "image");
    createKind(d.labels, f.label, "label");
    createKind(d.viewports, f.viewport, "viewport");
    createKind(d.panners, f.panner, "panner");
    createKind(d.dialogWindows, f.dialogWindow, "dialog window");
    createKind(d.listBoxes, f.listBox, "list box");
    createKind(d.colourSelectors, f.colourSelector, "colour selector");
    createKind(d.colourOverlays, f.colourOverlay, "colour overlay");
    createKind(d.drawings, f.drawing, "drawing");
    createKind(d.meterings, f.metering, "metering");
    createKind(d.frequencyAnalysers, f.frequencyAnalyser, "frequency analyser");
    createKind(d.eqCurves, f.eqCurve, "EQ curve");
    createKind(d.pianos, f.piano, "piano");
    createKind(d.meshObjects, f.meshObject, "3D mesh object");
    createKind(d.channelAssignments, f.channelAssignment, "channel assignment");
}

void PluginEditorCommons::createOpenGLElements(const GUIDescription& description)
{
    for (const auto& descriptor : description.descriptors)
    {
        OpenGLResources resources;
        resources.image = findImage(descriptor->name);
        resources.halfSizeImage = findHalfSizeImage(descriptor->name);
        resources.drawable = findDrawable(descriptor->name);
        mainView->addElement(openGLFactory.make(*mainView, *descriptor, resources));
    }
}

GUIElement* PluginEditorCommons::registerElement(std::unique_ptr<GUIElement> element)
{
    if (element == nullptr)
        return nullptr;
    const auto id = element->getId();
    const int layer = element->getDescription().depth;
    elements.emplace_hint(elements.upper_bound(id), id, std::move(element));
    maxLayer = std::max(maxLayer, layer);
    return findElement(id);
}

GUIElement* PluginEditorCommons::addElementAndLayout(std::unique_ptr<GUIElement> created)
{
    if (created == nullptr)
        return nullptr;
    auto* element = created.get();
    auto* first = registerElement(std::move(created));
    if (! initialised)
        return first;
    element->bindElementResources();
    element->attachToParent();
    if (element->isDrawnByOpenGL())
        element->openGLReady(true);
    layoutElement(*element);
    if (! element->ignoreParentVisibility && element->getParentElement() != nullptr)
        element->setVisible(element->getParentElement()->isVisible(), 0);
    return first;
}

GUIElement* PluginEditorCommons::findElement(const juce::String& id) const
{
    const auto it = elements.find(id);
    return it == elements.end() ? nullptr : it->second.get();
}

void PluginEditorCommons::removeElement(const juce::String& id, bool childrenOnly)
{
    GUIElement* target = id.isEmpty() ? nullptr : findElement(id);
    // An id no element has: the elements that name it as their parent live on
    // the editor and are not its children.
    if (id.isNotEmpty() && target == nullptr)
        return;
    if (! childrenOnly && target != nullptr)
    {
        // Already on its way out further up: parent ids that form a cycle end here.
        if (target->beingRemoved)
            return;
        target->beingRemoved = true;
    }

    for (bool found = true; found;)
    {
        found = false;
        for (const auto& entry : elements)
        {
            const auto& element = *entry.second;
            if (element.getDescription().parent == id && ! element.beingRemoved && element.getId() != id)
            {
                const auto childId = element.getId();
                removeElement(childId, false);
                found = true;
                break;
            }
        }
    }

    if (childrenOnly || id.isEmpty() || target == nullptr)
        return;
    const auto range = elements.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
    {
        it->second->beingRemoved = true;
        if (auto* parent = it->second->getParentElement())
            parent->removeChild(it->second.get());
        // Children left behind (a parent cycle) must not point at the element.
        for (auto* child : it->second->children)
            if (child->parentElement == it->second.get())
                child->parentElement = nullptr;
    }
    elements.erase(id);
    ++removals;
}

void PluginEditorCommons::removeElement(GUIElement& element)
{
    const auto owns = [this](const GUIElement* e) {
        return std::any_of(elements.begin(), elements.end(), [e](const auto& entry) { return entry.second.get() == e; });
    };
    if (! owns(&element) || element.beingRemoved)
        return;
    element.beingRemoved = true;

    // Its own subtree: the attached children, and any of its id not attached elsewhere.
    for (bool found = true; found;)
    {
        found = false;
        for (const auto& entry : elements)
        {
            auto* other = entry.second.get();
            if (other->beingRemoved || other == &element)
                continue;
            const bool attachedHere = other->parentElement == &element;
            const bool unattachedChild = other->parentElement == nullptr && other->getDescription().parent == element.getId()
                                         && findElement(element.getId()) == &element;
            if (attachedHere || unattachedChild)
            {
                removeElement(*other);
                found = true;
                break;
            }
        }
    }

    if (auto* parent = element.getParentElement())
        parent->removeChild(&element);
    for (auto* child : element.children)
        if (child->parentElement == &element)
            child->parentElement = nullptr;
    for (auto it = elements.begin(); it != elements.end(); ++it)
        if (it->second.get() == &element)
        {
            elements.erase(it);
            break;
        }
    ++removals;
}

void PluginEditorCommons::layoutElements(GUIElement* parent)
{
    for (;;)
    {
        std::vector<GUIElement*> collected;
        for (const auto& entry : elements)
            if (! entry.second->laidOut && ! entry.second->beingRemoved && entry.second->getParentElement() == parent)
                collected.push_back(entry.second.get());
        if (collected.empty())
            return;

        int laidOutNow = 0;
        for (auto* element : collected)
        {
            auto resolved = resolveReferences(element->getDescription().references);
            const bool waits = std::any_of(resolved.begin(), resolved.end(), [&](const AlignerReference* r) {
                return r != this && ! r->isLaidOut()
                       && std::find(collected.begin(), collected.end(), r) != collected.end();
            });
            if (waits)
                continue;
            element->references = std::move(resolved);
            layoutElement(*element);
            ++laidOutNow;
        }

        // References that wait on each other in a circle would repeat this for ever.
        if (laidOutNow == 0)
        {
            juce::String ids;
            for (auto* element : collected)
                ids << (ids.isEmpty() ? "" : ", ") << element->getId();
            juce::Logger::writeToLog("editor: the layout references of " + ids
                                     + " form a cycle; they are not laid out");
            return;
        }
    }
}

void PluginEditorCommons::layoutElement(GUIElement& element)
{
    element.layout();
    element.laidOut = true;
    layoutElements(&element);
}

std::vector<const AlignerReference*> PluginEditorCommons::resolveReferences(const std::vector<juce::String>& ids)
{
    std::vector<const AlignerReference*> result;
    result.reserve(ids.size());
    for (const auto& id : ids)
    {
        const AlignerReference* reference = this;
        if (id.isNotEmpty())
        {
            if (auto* element = findElement(id))
                reference = element;
            else
                reportUnknownId("reference", id, {});
        }
        result.push_back(reference);
    }
    return result;
}

void PluginEditorCommons::reportUnknownId(const char* what, const juce::String& id, const juce::String& elementId)
{
    if (! reportedIds.insert(juce::String(what) + ":" + id).second)
        return;
    juce::Logger::writeToLog("editor: " + juce::String(what) + " id \"" + id + "\" names no element"
                             + (elementId.isNotEmpty() ? " (in \"" + elementId + "\")" : juce::String())
                             + "; the editor stands in for it");
}

void PluginEditorCommons::arrangeLayers()
{
    // Layer by layer, and within a layer in id order: one stable sort rather
    // than a pass over every element for each layer.
    std::vector<GUIElement*> ordered;
    ordered.reserve(elements.size());
    for (auto& entry : elements)
        if (const int depth = entry.second->getDescription().depth; depth >= 0 && depth <= maxLayer)
            ordered.push_back(entry.second.get());
    std::stable_sort(ordered.begin(), ordered.end(), [](const GUIElement* a, const GUIElement* b) {
        return a->getDescription().depth < b->getDescription().depth;
    });
    for (auto* element : ordered)
        element->bringToFront();
}

bool PluginEditorCommons::isOnMainSurface(const juce::String& id) const
{
    const GUIElement* current = findElement(id);
    // At most one step per element, so parent ids in a circle end too.
    for (size_t steps = 0; current != nullptr && current->getDescription().parent.isNotEmpty() && steps < elements.size();
         ++steps)
    {
        const auto* parent = findElement(current->getDescription().parent);
        if (parent == nullptr)
            break; // an unknown parent: the element sits on the editor
        current = parent;
    }
    return current == nullptr || ! current->isOwnWindow();
}

int PluginEditorCommons::getXRelativeTo(juce::Component* ancestor, juce::Component* component)
{
    int x = 0;
    for (auto* c = component; c != nullptr && c != ancestor; c = c->getParentComponent())
        x += c->getX();
    return x;
}

int PluginEditorCommons::getYRelativeTo(juce::Component* ancestor, juce::Component* component)
{
    int y = 0;
    for (auto* c = component; c != nullptr && c != ancestor; c = c->getParentComponent())
        y += c->getY();
    return y;
}

juce::Image* PluginEditorCommons::findImage(const juce::String& id)
{
    const auto it = images.find(id);
    return it == images.end() ? nullptr : &it->second;
}

juce::Image* PluginEditorCommons::findHalfSizeImage(const juce::String& id)
{
    const auto it = halfSizeImages.find(id);
    return it == halfSizeImages.end() ? nullptr : &it->second;
}

juce::Drawable* PluginEditorCommons::findDrawable(const juce::String& id)
{
    const auto it = drawables.find(id);
    return it == drawables.end() ? nullptr : it->second.get();
}

juce::Component* PluginEditorCommons::getTopLevelContainer()
{
    if (useOpenGL && mainView != nullptr)
        return mainView.get();
    return this;
}

void PluginEditorCommons::resized()
{
    currentWidth.store(getWidth());
    currentHeight.store(getHeight());
    if (getGUIDescription() == nullptr || closed)
        return;
    applyContentZoom();
    for (auto& entry : elements)
        entry.second->resetLayout();
    layoutElements(nullptr);
    placeResizeCorner();
}

juce::Rectangle<int> PluginEditorCommons::getLayoutArea() const
{
    if (zoom <= 1.0f)
        return getLocalBounds();
    // Rounded up, so the zoomed content covers the window; the slack is a fraction of a pixel.
    const auto side = [this](int pixels) {
        return static_cast<int>(std::ceil(static_cast<float>(pixels) / zoom - 1.0e-3f));
    };
    return { 0, 0, side(getWidth()), side(getHeight()) };
}

void PluginEditorCommons::applyContentZoom()
{
    zoom = 1.0f;
    if (! zoomBase.isEmpty() && getWidth() > 0 && getHeight() > 0)
        zoom = std::max(1.0f, std::min(static_cast<float>(getWidth()) / static_cast<float>(zoomBase.getWidth()),
                                       static_cast<float>(getHeight()) / static_cast<float>(zoomBase.getHeight())));
    if (mainView == nullptr)
        return;
    const auto area = getLayoutArea();
    const bool sameSize = mainView->getWidth() == area.getWidth() && mainView->getHeight() == area.getHeight();
    const auto transform = zoom == 1.0f ? juce::AffineTransform() : juce::AffineTransform::scale(zoom);
    const bool newZoom = mainView->getTransform() != transform;
    mainView->setContentZoom(zoom);
    mainView->setTransform(transform);
    // The context follows its component's pixels only when that component
    // resizes: a new zoom at the same layout size resizes it once more.
    if (sameSize && newZoom)
        mainView->setBounds(area.withWidth(area.getWidth() + 1));
    mainView->setBounds(area);
}

void PluginEditorCommons::placeResizeCorner()
{
    if (resizeCorner == nullptr)
        return;
    const int s = juce::roundToInt(static_cast<float>(resizeCornerSize) * zoom);
    resizeCorner->setBounds(getWidth() - s, getHeight() - s, s, s);
    resizeCorner->toFront(false);
}

ParameterSet PluginEditorCommons::saveState(bool) const
{
    ParameterSet items;
    items.clear();
    items.add(resolutionKey(), { "width" }, juce::String(currentWidth.load()));
    items.add(resolutionKey(), { "height" }, juce::String(currentHeight.load()));
    return items;
}

void PluginEditorCommons::restoreState(PluginStateHandler& stateHandler, bool)
{
    // Always the shared part: a size stored in a slot is never used.
    const auto width = stateHandler.getStateValue(false, resolutionKey(), { "width" });
    const auto height = stateHandler.getStateValue(false, resolutionKey(), { "height" });
    if (! width.first || ! height.first || ! sizeLimited)
        return;
    // A project file may hold anything: 0, negative and unreadable sizes are
    // ignored, the rest brought within the limits.
    const auto w = width.second.trim().getLargeIntValue();
    const auto h = height.second.trim().getLargeIntValue();
    if (w <= 0 || h <= 0)
        return;
    auto* limits = getConstrainer();
    auto clampTo = [](juce::int64 v, int lo, int hi) { return static_cast<int>(std::clamp<juce::int64>(v, lo, std::max(lo, hi))); };
    const int newWidth = limits != nullptr ? clampTo(w, limits->getMinimumWidth(), limits->getMaximumWidth())
                                           : clampTo(w, 1, 1 << 14);
    const int newHeight = limits != nullptr ? clampTo(h, limits->getMinimumHeight(), limits->getMaximumHeight())
                                            : clampTo(h, 1, 1 << 14);
    setBounds(getX(), getY(), newWidth, newHeight);
}

int PluginEditorCommons::getControlParameterIndex(juce::Component& component)
{
    for (auto& entry : elements)
    {
        const auto& owned = entry.second->getComponents();
        if (std::find(owned.begin(), owned.end(), &component) != owned.end())
            return entry.second->getControlParameterIndex(&component);
    }
    return -1;
}

float PluginEditorCommons::getEffectiveScaleFactor() const
{
    // Pro Tools scales the editor itself. Asked once: finding the host reads the file system.
    static const bool proTools = juce::PluginHostType().isProTools();
    if (proTools)
        return 1.0f;
    return scaleFactor;
}

void PluginEditorCommons::setScaleFactor(float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor(newScale);
    scaleFactor = newScale;
    if (mainView != nullptr)
        mainView->setRenderScale(std::max(1.0f, scaleFactor));
}

void PluginEditorCommons::timerCallback()
{
    // None before the surface has a context, none while a frame asked for is
    // not drawn yet (so at most one update per drawn frame), at most one per
    // frame interval, and only a few a second while the host hides the window.
    double interval = minimumTickIntervalMs;
    if (mainView != nullptr)
    {
        if (! mainView->contextActive.load())
            return;
        if (! mainView->isShown())
            interval = hiddenTickIntervalMs;
        else if (mainView->isFrameUnderWay())
            return;
    }
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now - lastTickMs < interval)
        return;
    if (mainView != nullptr)
        mainView->frameRendered.store(false);
    frameTick(now);
}

void PluginEditorCommons::frameTick(double now)
{
    const double delta = now - lastTickMs;
    lastTickMs = now;
    const double capped = std::clamp(delta, 0.001, 1000.0);
    frameRate = 1000.0 / capped;
    onFrame(capped, frameRate, delta);
    // An element's tick may add or remove elements; a removed one is skipped.
    tickOrder.clear();
    for (auto& entry : elements)
        tickOrder.push_back(entry.second.get());
    const auto removalsBefore = removals;
    for (auto* element : tickOrder)
    {
        if (removals != removalsBefore
            && std::none_of(elements.begin(), elements.end(), [element](const auto& e) { return e.second.get() == element; }))
            continue;
        element->frameTick();
    }

    // A new scale lays everything out once, at the next frame.
    const float effective = getEffectiveScaleFactor();
    if (effective != lastScale)
    {
        lastScale = effective;
        resized();
    }
    if (mainView != nullptr)
        mainView->flushFrameRequests();
}
} // namespace KZ
