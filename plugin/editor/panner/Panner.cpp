/*
 * Builds, renumbers and refreshes the panner's markers as sources, selection and view change.
 * connectElements subscribes to the managers and does the first full build. From then on signals
 * adjust the lists, while update runs at each frame and follows room size, listener moves, mute
 * and solo. A marker's place in the lists decides its source and object, so changes to the lists
 * are followed by assign calls and a refresh of the panner element. View 0 is the 3D view and is
 * handled apart: it needs a view matrix, and its markers do not take clicks themselves.
 */
#include "plugin/editor/panner/Panner.h"

#include "framework/core/PluginStateHandler.h"
#include "framework/gui/GUI3DMeshObject.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLComponent.h"
#include "framework/opengl/OpenGLElement.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/panner/PannerObject.h"
#include "plugin/editor/panner/SourcesView.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

Panner::Panner(MainPageContext& owner) : pages(owner), background(std::make_unique<PannerBackground>(owner)) {}

Panner::~Panner()
{
    // Signals are cut off first, so none can reach the markers while they are being destroyed.
    disconnectAll();
    // Markers first: their elements' layouts read the background.
    markers.clear();
}

juce::Component* Panner::getPannerComponent() { return background.get(); }

// The listener's marker comes first, then the sources' in order. The pointers do not own anything
// and go stale when a marker is removed, which is why refreshPannerElement follows each change to
// the lists.
std::vector<juce::Component*> Panner::getObjectComponents()
{
    std::vector<juce::Component*> result;
    for (const auto& list : markers)
        for (const auto& marker : list)
            result.push_back(marker.get());
    return result;
}

void Panner::connectElements()
{
    auto& panner = pages.processor.getPannerManager();
    auto& sources = pages.processor.getSourcesManager();
    panner.pannerViewChanged.connect(this, [this](PannerManager::PannerView) { applyView(); });
    panner.selectionChanged.connect(this, [this] { refreshMarkers(); });
    panner.displayChanged.connect(this, [this] { refreshMarkers(); });
    // The automation write mode selects and hides sources through the view.
    if (pages.sourcesView != nullptr)
        pages.sourcesView->pannerRefreshRequested.connect(this, [this] { refreshMarkers(); });
    // A restore's changes wait for the editor's one rebuild after it: the audio is held meanwhile.
    auto& state = pages.processor.getStateHandler();
    sources.sourceAdded.connect(this, [this, &state](int source, int count, bool) {
        if (! state.isRestoring())
            updateSourceMarkers(source, count, false);
    });
    sources.sourceRemoved.connect(this, [this, &state](int source) {
        if (! state.isRestoring())
            updateSourceMarkers(source, 0, true);
    });
    sources.objectsChanged.connect(this, [this, &sources, &state](bool, int source) {
        if (state.isRestoring())
            return;
        // A negative source stands for all of them; the loop below then goes through every source
        // in ascending order, so that missing lists can be appended one by one.
        if (source >= 0)
        {
            updateSourceMarkers(source, sources.getNumObjects(source), false);
            return;
        }
        for (int s = 0; s < sources.getNumSources(); ++s)
            updateSourceMarkers(s, sources.getNumObjects(s), false);
    });
    // Room size changes are not followed by signal: the room's emitter may be
    // the audio thread. update() compares the size every frame instead.
    if (auto* ground =
            dynamic_cast<KZ::GUIDrawing*>(pages.editor.findElement(SourcesPageIds::pannerdisplayBackground2Drawing)))
        ground->onFrame = [this] { update(); };
    // The markers are built for the current view here: showing it need not build them again.
    updateSourceObjects();
    // No marker needs assigning again right after the build, so only the room and the click
    // handling are set.
    showView(false);
}

std::unique_ptr<PannerObject> Panner::makeMarker()
{
    // The number only counts up, so a new marker never shares an id with one that was removed.
    return std::make_unique<PannerObject>(pages, *background, nextMarkerId++);
}

// Null until updateSourceObjects has built the lists.
PannerObject* Panner::getListenerMarker() const
{
    return ! markers.empty() && ! markers.front().empty() ? markers.front().front().get() : nullptr;
}

// Source -1 is the listener: findMarker(-1, 0) reads markers[0][0] and findMarker(2, 0) reads
// markers[3][0]. Anything out of range gives null.
PannerObject* Panner::findMarker(int source, int object) const
{
    const auto list = static_cast<size_t>(source + 1);
    if (source < -1 || list >= markers.size() || object < 0 || static_cast<size_t>(object) >= markers[list].size())
        return nullptr;
    return markers[list][static_cast<size_t>(object)].get();
}

void Panner::updateSourceObjects()
{
    auto& sources = pages.processor.getSourcesManager();
    markers.clear();
    // A source without objects still gets its empty list, because the index has to match the
    // source number.
    markers.resize(static_cast<size_t>(sources.getNumSources() + 1));
    markers[0].push_back(makeMarker());
    markers[0].back()->assign(-1, 0);
    markers[0].back()->updateAppearance();
    for (int s = 0; s < sources.getNumSources(); ++s)
        for (int o = 0; o < sources.getNumObjects(s); ++o)
        {
            auto& list = markers[static_cast<size_t>(s + 1)];
            list.push_back(makeMarker());
            list.back()->assign(s, o);
            list.back()->updateAppearance();
        }
    refreshPannerElement();
    rebuildNumberInstances();
}

// Adjusts one source's list and keeps the markers that are still wanted. With remove set, count is
// ignored and the whole list goes.
void Panner::updateSourceMarkers(int source, int count, bool remove)
{
    // Before the first full build there is nothing to adjust; that build reads the model itself.
    if (source < 0 || markers.empty())
        return;
    const auto list = static_cast<size_t>(source + 1);
    if (remove)
    {
        if (list < markers.size())
        {
            markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(list));
            // The later lists have moved down by one and their markers must learn their new
            // source. After source 1 is removed, the former source 2 sits in list 2 and is
            // assigned source 1.
            for (size_t l = list; l < markers.size(); ++l)
                for (size_t o = 0; o < markers[l].size(); ++o)
                    markers[l][o]->assign(static_cast<int>(l) - 1, static_cast<int>(o));
        }
    }
    else
    {
        // Only the source directly after the last one gets a new list; one further out is ignored,
        // since it would leave a gap.
        if (list == markers.size())
            markers.emplace_back();
        if (list >= markers.size())
            return;
        auto& objects = markers[list];
        const auto wanted = static_cast<size_t>(std::max(0, count));
        // Surplus markers are dropped from the end, so the remaining objects keep their markers.
        if (objects.size() > wanted)
            objects.resize(wanted);
        while (objects.size() < wanted)
            objects.push_back(makeMarker());
        for (size_t o = 0; o < objects.size(); ++o)
        {
            objects[o]->assign(source, static_cast<int>(o));
            objects[o]->updateAppearance();
        }
    }
    refreshPannerElement();
    applyView();
    rebuildNumberInstances();
}

void Panner::applyView()
{
    showView(true);
}

void Panner::showView(bool reassignMarkers)
{
    const int view = pages.processor.getPannerManager().getPannerView();
    background->updateRoomMesh();
    for (const auto& list : markers)
        for (const auto& marker : list)
        {
            // Assigning a marker its own source and object again changes no numbering; it makes
            // the marker build its elements for the current view.
            if (reassignMarkers)
            {
                marker->assign(marker->getSource(), marker->getObject());
                marker->updateAppearance();
            }
            // In the 3D view, or when hidden, a marker does not take clicks itself; the second
            // argument still lets its child components receive them.
            marker->setInterceptsMouseClicks(view != 0 && marker->isVisible(), true);
        }
    if (view == 0)
        background->applyViewMatrix();
}

// Updates looks only. Sources, objects and elements stay as they are, which is enough for a
// changed selection or display setting.
void Panner::refreshMarkers()
{
    for (const auto& list : markers)
        for (const auto& marker : list)
            marker->updateAppearance();
    rebuildNumberInstances();
}

// Runs in a fixed order: the room first, then the listener's marker, then the sources', because
// each step decides what the next has to redraw.
void Panner::update()
{
    auto& sources = pages.processor.getSourcesManager();
    const auto& model = sources.getModel();
    const float w = model.getRoomWidth(), l = model.getRoomLength(), h = model.getRoomHeight();
    const int view = pages.processor.getPannerManager().getPannerView();
    if (auto* ground =
            dynamic_cast<KZ::GUIDrawing*>(pages.editor.findElement(SourcesPageIds::pannerdisplayBackground2Drawing)))
        ground->setInstanceParams4(w, l, h, static_cast<float>(view));
    // The mesh takes height as its second value, while the ground above takes width, length,
    // height.
    if (auto* room = background->getRoomMesh())
        room->setScale(w, h, l);

    // A new room size moves every marker's pixels even where no value moved.
    const bool roomChanged = w != lastWidth || l != lastLength || h != lastHeight;
    // The stored sizes start at -1, so the first frame with a real room counts as a change and
    // updates every marker.
    lastWidth = w;
    lastLength = l;
    lastHeight = h;
    if (roomChanged && view == 0)
        background->applyViewMatrix();

    auto* page = pages.editor.findElement(SourcesPageIds::sourcesPanningViewport);
    const bool visible = page != nullptr && page->isVisible();
    // In the 2D views once for every marker's image updates rather than once
    // per image: each wait for the render thread would cost up to a frame.
    // (The 3D view's mesh updates measured slower so.)
    std::unique_lock<KZ::RenderLock> renderLock;
    // The lock stays empty in the 3D view or without a main view, hence the ownership test before
    // unlocking.
    if (auto* surface = pages.editor.getMainView(); surface != nullptr && view != 0)
        renderLock = std::unique_lock<KZ::RenderLock>(surface->getRenderLock());
    bool moved = false;
    // Mute and solo reach the model from the list, the host and snapshots alike: followed here.
    const bool anySolo = sources.anySourceToggleOn();
    bool faded = false;
    for (size_t list = 0; list < markers.size(); ++list)
    {
        if (list == 0)
        {
            // List 0 is handled first, so that moved is known before any source marker needs it.
            for (const auto& marker : markers[0])
                moved = marker->update(roomChanged, visible);
            continue;
        }
        const auto* data = sources.getSource(static_cast<int>(list) - 1);
        // A listener move turns the other markers' directions; the sources that
        // move with the listener change their own values anyway.
        const bool followsListener = data != nullptr && data->isSphericalPositioning() && data->isRelativePositioning();
        const int source = static_cast<int>(list) - 1;
        // Mute wins over solo. With source 0 soloed, an unmuted source 1 is silent unless it is
        // soloed too; with no solo anywhere only mute counts.
        const bool audible = ! sources.isSourceMuted(source) && (! anySolo || sources.isSourceSoloed(source));
        for (const auto& marker : markers[list])
        {
            marker->update(roomChanged || (moved && ! followsListener), visible);
            // setAudible stands on the left so that it is called for every marker; the other way
            // round, the first change would skip the rest.
            faded = marker->setAudible(audible) || faded;
        }
    }
    // Released before the rebuild below, so the render thread is not held up by the lock any
    // longer than the marker updates need.
    if (renderLock.owns_lock())
        renderLock.unlock();
    // The numbers are rebuilt only when some marker's audibility changed, not at every frame.
    if (faded)
        rebuildNumberInstances();
}

void Panner::refreshPannerElement()
{
    if (auto* element = dynamic_cast<KZ::GUIPanner*>(pages.editor.findElement("panner")))
        element->refreshObjects();
}

// Does nothing when there is no main view or it has no "sourcenums" element, so callers need not
// check.
void Panner::rebuildNumberInstances()
{
    if (auto* view = pages.editor.getMainView())
        if (auto* numbers = view->findElement("sourcenums"))
            numbers->rebuildInstanceData(true);
}
