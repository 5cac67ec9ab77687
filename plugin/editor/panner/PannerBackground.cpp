/*
 * Runs the surface behind the panner's markers, where the view number decides what a mouse press
 * means: in view 0 it turns, pans or resets a camera, in the others it draws a lasso or, in
 * automation mode, moves parameters of the selected lane. A drag goes through beginDrag,
 * dragSelection and endDrag, which share dragOffset so that each event applies just the newest
 * movement. Drags write to the panner manager or the host parameters, not to the markers. The
 * camera's state becomes one matrix in computeViewMatrix, which applyViewMatrix hands to the
 * meshes.
 */
#include "plugin/editor/panner/PannerBackground.h"

#include "framework/core/AudioParameter.h"
#include "framework/gui/GUI3DMeshObject.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/Panner.h"
#include "plugin/editor/panner/PannerMeshes.h"
#include "plugin/editor/panner/PannerObject.h"
#include "plugin/editor/panner/SourcesView.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979f;

// The renderer's rotation from angles in radians, row-major.
void rotationMatrixFromAngles(float x, float y, float z, float m[16])
{
    const float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
                sz = std::sin(z);
    // The zero fill leaves the translation row and the last column empty, so the result is a pure
    // rotation. With x and z at 0 it reduces to a turn about y: m[0] and m[10] are cos y, m[2] is
    // -sin y and m[8] is sin y.
    std::fill(m, m + 16, 0.0f);
    m[0] = sy * sx * sz + cz * cy;
    m[1] = sz * cx;
    m[2] = cy * sx * sz - cz * sy;
    m[4] = cz * sx * sy - sz * cy;
    m[5] = cz * cx;
    m[6] = cz * cy * sx + sz * sy;
    m[8] = sy * cx;
    m[9] = -sx;
    m[10] = cy * cx;
    m[15] = 1.0f;
}

// Points are row vectors here, with the translation in elements 12 to 14, so the left matrix acts
// first. The output must be a different array from both inputs, because it is written while they
// are still being read.
void multiply(const float a[16], const float b[16], float out[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

// Gives null for a slot outside the parameter list, including the -1 that stands for no lane, and
// for a parameter of another type. Callers test the result before using it.
KZ::AudioParameter* hostParameter(MainPageContext& pages, int slot)
{
    const auto& parameters = pages.editor.getProcessorCommons().getParameters();
    return slot >= 0 && slot < parameters.size() ? dynamic_cast<KZ::AudioParameter*>(parameters[slot]) : nullptr;
}
} // namespace

PannerBackground::PannerBackground(MainPageContext& owner) : pages(owner)
{
    lasso.setColour(juce::LassoComponent<PannerObject*>::lassoFillColourId, juce::Colour(0x1affffff));
    lasso.setColour(juce::LassoComponent<PannerObject*>::lassoOutlineColourId, juce::Colour(0x99ffffff));
    // Lasso changes arrive through changeListenerCallback, which passes them on to the panner
    // manager. The destructor takes the listener off again.
    lassoSelection.addChangeListener(this);
    setInterceptsMouseClicks(true, true);
}

PannerBackground::~PannerBackground()
{
    lassoSelection.removeChangeListener(this);
    // A closed editor has already disposed of its elements, so the raw pointers held here may be
    // used just while it is still open.
    if (roomMesh != nullptr && ! pages.editor.isClosed())
        pages.editor.removeElement(*roomMesh);
    for (auto* icon : speakerIcons)
        if (! pages.editor.isClosed())
            pages.editor.removeElement(*icon);
}

int PannerBackground::view() const { return pages.processor.getPannerManager().getPannerView(); }

bool PannerBackground::automationMode() const
{
    return pages.sourcesView != nullptr && pages.sourcesView->isAutomationMode();
}

juce::Rectangle<int> PannerBackground::computeViewArea(int view, int width, int height, float w, float l, float h)
{
    // Views other than 1 and 2 take the whole component less a 58 pixel border. In a very small
    // component this goes negative, which is why the users of the area check or clamp its size.
    int aw = width - 58, ah = height - 58;
    if (view == 1 || view == 2)
    {
        const float e = view == 1 ? w : l, f = view == 1 ? l : h;
        // One scale serves both axes, so the room keeps its proportions. In a 358 by 358
        // component, view 1 of a room 6 wide and 4 long gives min(300 / 6, 300 / 4) = 50, an area
        // of 338 by 238 placed at (10, 60). The added 38 is a 19 pixel margin on each side for
        // marker centres, which leaves 300 by 200 for the room itself. A room without extent gets
        // scale 0.
        const float s = e > 0.0f && f > 0.0f ? std::min(static_cast<float>(width - 58) / e, static_cast<float>(height - 58) / f)
                                             : 0.0f;
        aw = static_cast<int>(s * e + 38.0f);
        ah = static_cast<int>(s * f + 38.0f);
    }
    return { (width - aw) / 2, (height - ah) / 2, aw, ah };
}

juce::Rectangle<int> PannerBackground::computeViewArea() const
{
    const auto& model = pages.processor.getSourcesManager().getModel();
    return computeViewArea(view(), getWidth(), getHeight(), model.getRoomWidth(), model.getRoomLength(),
                           model.getRoomHeight());
}

float PannerBackground::computeFitScale(int width, int height, float w, float l, float h)
{
    // The room's bounding sphere (its wireframe spans 48 pixels per metre, a
    // world unit is 150 pixels) at the default zoom is sized so that, seen
    // from the camera 10 units away with a focal length of 1500 pixels, it
    // covers 48 % of the shorter side of the view.
    const int side = std::min(width, height) > 0 ? std::min(width, height) : 358;
    // For a side of 358 the radius is about 171.8 pixels and the target about 1.138 units. A 6 x 4
    // x 3 room has a diagonal of about 7.81, so its sphere is 0.16 * 7.81 * 2.5, about 3.12, and
    // the fit is about 0.364. A component without a size counts as 358, and a room without extent
    // gets a fit of 1, so computeViewMatrix never divides by zero on their account.
    const float radius = 0.48f * static_cast<float>(side);
    const float target = 10.0f * radius / std::sqrt(1500.0f * 1500.0f + radius * radius);
    const float sphere = 24.0f / 150.0f * std::sqrt(w * w + l * l + h * h) * Camera {}.zoom;
    return sphere > 0.0f ? target / sphere : 1.0f;
}

void PannerBackground::computeViewMatrix(float m[16]) const
{
    const auto& model = pages.processor.getSourcesManager().getModel();
    const float fit = computeFitScale(getWidth(), getHeight(), model.getRoomWidth(), model.getRoomLength(),
                                      model.getRoomHeight());
    float yaw[16], pitch[16], rotation[16], translated[16];
    rotationMatrixFromAngles(0.0f, camera.yaw * pi / 180.0f, 0.0f, yaw);
    rotationMatrixFromAngles(camera.pitch * pi / 180.0f, 0.0f, 0.0f, pitch);
    // Yaw comes first, about the scene's own vertical axis, and pitch then tilts the turned scene
    // about the screen's horizontal. Swapping them would make a sideways drag roll a tilted room.
    multiply(yaw, pitch, rotation);
    // The pan is undone by the fit so that a drag moves the view as far for any room.
    float t[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, camera.panX / (300.0f * fit), -camera.panY / (300.0f * fit), 0, 1 };
    multiply(rotation, t, translated);
    // Scaling last also scales the pan, so the fit cancels and the shift on screen is panX * zoom
    // / 300. Since cameraDrag divides mouse movement by the zoom, a 30 pixel drag shifts the scene
    // by 0.1 units at any zoom.
    const float z = camera.zoom * fit;
    const float s[16] = { z, 0, 0, 0, 0, z, 0, 0, 0, 0, z, 0, 0, 0, 0, 1 };
    multiply(translated, s, m);
}

void PannerBackground::applyViewMatrix()
{
    float m[16];
    computeViewMatrix(m);
    // Both meshes may be absent: the room's exists just in view 0, and the listener's marker may
    // not have been made or may have no mesh in this view. Both get the same matrix, so the head
    // stays in place within the wireframe.
    if (roomMesh != nullptr)
        roomMesh->setTransform(m);
    if (pages.panner != nullptr)
        if (auto* listener = pages.panner->getListenerMarker())
            if (auto* mesh = listener->getMesh())
                mesh->setTransform(m);
}

void PannerBackground::updateRoomMesh()
{
    // The mesh lives just as long as view 0 is shown. Clearing the pointer lets a later return to
    // that view build a new one, while a repeated call in view 0 keeps the existing mesh. The
    // camera is not applied here, so a new mesh needs a call to applyViewMatrix afterwards.
    if (view() != 0)
    {
        if (roomMesh != nullptr)
            pages.editor.removeElement(*roomMesh);
        roomMesh = nullptr;
        return;
    }
    if (roomMesh != nullptr)
        return;
    KZ::MeshObjectDescription d;
    d.id = SourcesPageIds::pannerRoomMesh;
    d.references = { SourcesPageIds::pannerClippingViewport };
    d.layout = [](int, const std::vector<const KZ::AlignerReference*>& refs) {
        const auto a = refs.empty() || refs.front() == nullptr ? juce::Rectangle<int>() : refs.front()->getBounds();
        return juce::Rectangle<int>(0, 0, a.getWidth(), a.getHeight());
    };
    d.parent = SourcesPageIds::pannerClippingViewport;
    d.depth = 9;
    d.textures = { { "pannerBMeshes", {}, 0 } };
    d.setup = [](KZ::GUI3DMeshObject& mesh) {
        mesh.setVertices(PannerMeshes::roomEdges());
        mesh.drawAsLines();
        mesh.setColour(juce::Colour(0x33ffffff));
    };
    roomMesh = pages.editor.createElementAndLayout<KZ::GUI3DMeshObject>(d);
    if (roomMesh != nullptr)
    {
        roomMesh->setColour(juce::Colour(0x33ffffff));
        // A mesh made while the page is hidden takes over that state, otherwise it would appear
        // over another page.
        if (auto* page = pages.editor.findElement(SourcesPageIds::sourcesPanningViewport))
            roomMesh->setVisible(page->isVisible(), 0);
    }
}

void PannerBackground::buildClippingView(bool show)
{
    // The old icons go first in either case, so a rebuild never adds to an earlier set and a call
    // with false leaves none.
    for (auto* icon : speakerIcons)
        pages.editor.removeElement(*icon);
    speakerIcons.clear();
    if (! show)
        return;
    int i = 0;
    for (const auto& speaker : pages.processor.getOutputChannelLayoutManager().getSpeakers())
    {
        if (! speaker.active)
            continue;
        KZ::ImageDescription d;
        // Ids stay unique across rebuilds: an icon may still be on its way out.
        d.id = "image_panner_speaker" + juce::String(i++);
        d.references = { SourcesPageIds::pannerClippingViewport };
        d.parent = SourcesPageIds::pannerClippingViewport;
        d.depth = 90;
        d.textures = { { "gui", { 2800, 450, 36, 48 }, 0 } };
        d.placement = juce::RectanglePlacement::stretchToFit;
        const float az = speaker.azimuth, el = speaker.elevation;
        // Azimuth and elevation are captured by value because the layout runs again on later size
        // changes, after the loop's speaker reference is gone. Azimuth 0 falls in the middle and
        // positive angles to the left: in a viewport 445 wide, 90 degrees gives 0.25 * 360 - 9 +
        // 43 = 124. The 9 and 12 are half the icon's size, so the icon is centred on its point.
        d.layout = [az, el](int, const std::vector<const KZ::AlignerReference*>& refs) {
            const auto a = refs.empty() || refs.front() == nullptr ? juce::Rectangle<int>() : refs.front()->getBounds();
            const auto x = static_cast<int>((0.5f - az / 360.0f) * static_cast<float>(a.getWidth() - 85) - 9.0f + 43.0f);
            const auto y = static_cast<int>((0.5f - el / 180.0f) * static_cast<float>(a.getHeight() - 83) - 12.0f + 41.0f);
            return juce::Rectangle<int>(x, y, 18, 24);
        };
        // Storing just the icons that were really made lets the removal loops dereference each
        // entry without a check.
        if (auto* icon = pages.editor.createElementAndLayout<KZ::GUIImage>(d))
            speakerIcons.push_back(icon);
    }
}

std::vector<int> PannerBackground::gestureSlots() const
{
    if (! automationMode() || pages.sourcesView == nullptr)
        return {};
    auto& automation = pages.processor.getAutomationManager();
    const int lane = pages.sourcesView->getSelectedLane();
    const int start = lane >= 0 ? automation.getLaneStart(lane) : -1;
    if (start < 0 || automation.getLaneGroupName(lane) != "Position (X, Y, Z)")
        return {};
    // The lane's three slots follow one another as x, y and z. View 1 looks down on x and y, view
    // 2 shows y and z, and dragSelection writes to the same pairs.
    if (view() == 1)
        return { start, start + 1 };
    if (view() == 2)
        return { start + 1, start + 2 };
    return {};
}

void PannerBackground::beginDrag()
{
    // The offset that JUCE reports starts from zero at each press, so a value left from the
    // previous drag would make the first step jump. Gestures are opened just where none is open,
    // which keeps begin and end calls paired.
    dragOffset = {};
    for (const int slot : gestureSlots())
        if (auto* p = hostParameter(pages, slot))
            if (! p->isInGesture())
                p->beginGesture();
}

void PannerBackground::endDrag()
{
    for (const int slot : gestureSlots())
        if (auto* p = hostParameter(pages, slot))
            if (p->isInGesture())
                p->endGesture();
}

void PannerBackground::dragSelection(const juce::MouseEvent& e)
{
    const auto area = computeViewArea();
    // A panner too small for a room has nothing to drag over.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    // The offset is measured from the press, not from the last event, and is a difference of two
    // points in one component, so events from the background and from a marker serve equally well.
    const auto distance = e.getOffsetFromDragStart();
    const int dx = distance.x, dy = distance.y;
    // The steps are fractions of the room area. With an area 338 wide, an offset of 40 and 6
    // already applied, a is 34 / 338, about 0.1. Screen y grows downwards while the model's values
    // grow upwards, hence the minus before b further down.
    float a = static_cast<float>(dx - dragOffset.x) / static_cast<float>(area.getWidth());
    float b = static_cast<float>(dy - dragOffset.y) / static_cast<float>(area.getHeight());
    const int v = view();
    const auto mods = e.mods;

    if (automationMode())
    {
        auto& automation = pages.processor.getAutomationManager();
        const int lane = pages.sourcesView != nullptr ? pages.sourcesView->getSelectedLane() : -1;
        const int start = lane >= 0 ? automation.getLaneStart(lane) : -1;
        if (start >= 0)
        {
            const auto set = [this](int slot, float value) {
                if (auto* p = hostParameter(pages, slot))
                    p->setValueNotifying(value, true, true, false);
            };
            const auto get = [this](int slot) {
                auto* p = hostParameter(pages, slot);
                return p != nullptr ? p->getValue() : 0.0f;
            };
            const auto group = automation.getLaneGroupName(lane);
            if (group == "Position (X, Y, Z)" && (v == 1 || v == 2))
            {
                const int first = v == 1 ? start : start + 1;
                set(first, juce::jlimit(0.0f, 1.0f, get(first) + a));
                set(first + 1, juce::jlimit(0.0f, 1.0f, get(first + 1) - b));
            }
            else if (group == "Position (Azi, Ele, Dist)" && v == 3)
            {
                if (mods.isAltDown())
                    a = 0.0f;
                if (mods.isCtrlDown())
                    b = 0.0f;
                // Azimuth is a circle, so it wraps where the other values are clamped: 0.95 + 0.1
                // becomes 0.05. Alt holds the azimuth still and Ctrl the elevation, and Shift
                // triples both steps. A drag over the full height moves the elevation by half its
                // range, or by 1.5 times the range with Shift before clamping.
                float azimuth = get(start) + (mods.isShiftDown() ? 3.0f * a : a);
                if (azimuth > 1.0f)
                    azimuth -= 1.0f;
                else if (azimuth < 0.0f)
                    azimuth += 1.0f;
                set(start, azimuth);
                set(start + 1, juce::jlimit(0.0f, 1.0f, get(start + 1) - (mods.isShiftDown() ? 1.5f : 0.5f) * b));
            }
        }
    }
    else
    {
        auto& panner = pages.processor.getPannerManager();
        if (v == 1)
            panner.moveSelectionXY(a, -b);
        else if (v == 2)
            panner.moveSelectionYZ(a, -b);
        else
        {
            // The same modifiers and factors as for an automated azimuth lane, so both modes feel
            // alike under the mouse.
            if (mods.isAltDown())
                a = 0.0f;
            if (mods.isCtrlDown())
                b = 0.0f;
            panner.rotateSelection(mods.isShiftDown() ? 3.0f * a : a, -(mods.isShiftDown() ? 1.5f : 0.5f) * b);
        }
        pages.processor.markStateChanged();
    }
    // Recorded after the step is applied, so the next event carries just the movement since this
    // one.
    dragOffset = { dx, dy };
}

void PannerBackground::mouseDown(const juce::MouseEvent& e)
{
    if (view() == 0)
    {
        // The first cameraDrag measures from this point. Without it the view would jump by the
        // distance from the previous drag's end.
        camera.lastX = e.position.x;
        camera.lastY = e.position.y;
        return;
    }
    if (automationMode())
    {
        beginDrag();
        return;
    }
    // Shift keeps the present selection, so a lasso can extend it. The lasso is a child of this
    // component just from press to release.
    if (! e.mods.isShiftDown())
        pages.processor.getPannerManager().clearSelection(true);
    addChildComponent(lasso);
    lasso.setVisible(true);
    lasso.beginLasso(e.getEventRelativeTo(this), this);
}

void PannerBackground::mouseDrag(const juce::MouseEvent& e)
{
    if (view() == 0)
    {
        cameraDrag(e);
        applyViewMatrix();
        return;
    }
    if (automationMode())
    {
        dragSelection(e);
        return;
    }
    // If the press began in another view or in automation mode, no lasso was started and there is
    // nothing to drag.
    if (lasso.getParentComponent() == this)
        lasso.dragLasso(e.getEventRelativeTo(this));
}

void PannerBackground::mouseUp(const juce::MouseEvent&)
{
    if (view() == 0)
        return;
    if (automationMode())
    {
        endDrag();
        return;
    }
    lasso.endLasso();
    removeChildComponent(&lasso);
}

void PannerBackground::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (view() != 0)
        return;
    // Steps multiply, so one notch feels the same at any zoom: 2.5 becomes 2.75 and then about
    // 3.03. The lower limit also keeps the zoom above zero, which cameraDrag relies on when it
    // divides by it.
    camera.zoom *= wheel.deltaY > 0.0f ? 1.1f : 0.9f;
    camera.zoom = std::max(std::min(Camera::maxZoom, camera.zoom), Camera::minZoom);
    applyViewMatrix();
}

void PannerBackground::resized()
{
    // The fit follows the view's size.
    if (view() == 0)
        applyViewMatrix();
}

void PannerBackground::cameraDrag(const juce::MouseEvent& e)
{
    const float x = e.position.x, y = e.position.y;
    const float px = camera.lastX, py = camera.lastY;
    camera.lastX = x;
    camera.lastY = y;
    // Resets yaw, pitch, zoom and pan to their defaults but keeps the mouse position, so that
    // continuing the drag without Alt does not jump.
    if (e.mods.isAltDown())
        camera = Camera { x, y };
    else if (e.mods.isShiftDown())
    {
        camera.panX += (x - px) / camera.zoom;
        camera.panY += (y - py) / camera.zoom;
    }
    else
    {
        // Half a degree per pixel, with yaw kept above -180 and up to 180: from -135, a drag of
        // 100 pixels to the left gives -185, which becomes 175. Pitch stops at straight up and
        // straight down, so the room never turns over.
        camera.yaw += (x - px) * 0.5f;
        while (camera.yaw > 180.0f)
            camera.yaw -= 360.0f;
        while (camera.yaw <= -180.0f)
            camera.yaw += 360.0f;
        camera.pitch = juce::jlimit(-90.0f, 90.0f, camera.pitch + (y - py) * 0.5f);
    }
}

void PannerBackground::findLassoItemsInArea(juce::Array<PannerObject*>& items, const juce::Rectangle<int>& area)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    for (auto* child : getChildren())
    {
        auto* marker = dynamic_cast<PannerObject*>(child);
        if (marker == nullptr || marker->isListener())
            continue;
        // The receiver's bounds are relative to its marker, so the marker's position brings them
        // into this component, where the lasso's area is measured. Testing the receiver instead of
        // the whole marker matches the part that reacts to a press.
        const auto receiver = marker->getReceiverBounds() + marker->getBounds().getPosition();
        if (receiver.getWidth() > 0 && receiver.getHeight() > 0 && receiver.intersects(area) && marker->isEnabled()
            && marker->isShowing())
            items.add(marker);
    }
}

void PannerBackground::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // One selection change per lasso update, however many markers it caught:
    // each change redraws every marker and the list.
    std::vector<PannerManager::SelectedObject> caught;
    caught.reserve(static_cast<size_t>(lassoSelection.getNumSelected()));
    // The list holds everything the lasso has selected, not just what the last movement added, and
    // is empty when the lasso has let go of all markers.
    for (auto* marker : lassoSelection)
        caught.push_back({ marker->getSource(), marker->getObject() });
    pages.processor.getPannerManager().setSelection(caught);
}
