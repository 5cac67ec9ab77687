/*
 * Keeps one panner marker, for the listener when the source is -1 or for one object of a source,
 * in step with the model. The marker is a JUCE component that takes the mouse, while what is seen
 * is drawn by editor elements that assign creates for the current view: images in the flat views,
 * a mesh in view 0. After that, update compares the model with cached values and calls
 * updatePosition on a change, which also turns the arrow. Presses and drags on the marker change
 * the selection and then go through the background, so a whole group moves together.
 */
#include "plugin/editor/panner/PannerObject.h"

#include "framework/gui/GUI3DMeshObject.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/Panner.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/panner/PannerMeshes.h"
#include "plugin/editor/panner/SourcesView.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979f;
constexpr const char* page = SourcesPageIds::sourcesPanningViewport;

using Refs = std::vector<const KZ::AlignerReference*>;

// A page element that cannot be found counts as hidden, so new elements start out invisible.
bool pageVisible(MainPageContext& pages)
{
    auto* element = pages.editor.findElement(page);
    return element != nullptr && element->isVisible();
}

// Listener-relative spherical angles of a point (metres), turned by the
// listener's orientation, as normalised azimuth and elevation.
void relativeAngles(const SourcesManager& sources, float x, float y, float z, float& azimuth, float& elevation)
{
    // Source -1 asks the model for the listener. All positions are in metres here, because the
    // rotation below would be distorted by values normalised to a room with unequal sides.
    const float lx = sources.getObjectPositionValue1(-1, 0, true, true);
    const float ly = sources.getObjectPositionValue2(-1, 0, true, true);
    const float lz = sources.getObjectPositionValue3(-1, 0, true, true);
    float dx = x - lx, dy = y - ly, dz = z - lz;
    const float yaw = sources.getListenerValue1(true) * pi / 180.0f;
    const float pitch = sources.getListenerValue2(true) * pi / 180.0f;
    const float roll = sources.getListenerValue3() * pi / 180.0f;
    // Into the listener's frame: yaw about z, pitch about x, roll about y.
    float rx = std::cos(yaw) * dx + std::sin(yaw) * dy;
    float ry = -std::sin(yaw) * dx + std::cos(yaw) * dy;
    // Both new values are computed before either is stored, since each needs the old pair. For a
    // listener with yaw 90 and a point 2 m away along y, (0, 2, 0) becomes (2, 0, 0).
    dx = rx;
    dy = ry;
    ry = std::cos(pitch) * dy + std::sin(pitch) * dz;
    float rz = -std::sin(pitch) * dy + std::cos(pitch) * dz;
    dy = ry;
    dz = rz;
    rx = std::cos(roll) * dx - std::sin(roll) * dz;
    rz = std::sin(roll) * dx + std::cos(roll) * dz;
    float distance = 0.0f;
    // The middle of both ranges serves as the starting value. The distance is needed for the call
    // but not used afterwards.
    azimuth = 0.5f;
    elevation = 0.5f;
    sources.toSphericalRelativeToListener(rx, dy, rz, azimuth, elevation, distance, false, false, 0.0f, 0.0f, 0.0f);
}
// The 3D view fits the room's diagonal to the panner, so meshes scaled with
// the diagonal keep their size on screen whatever the room: an object's drop
// about two thirds as wide as the listener's head, both large enough to tell
// apart and pick out. (The object mesh is mirrored, hence its sign.)
float meshScale(bool listener, float w, float l, float h)
{
    // For a 6 x 4 x 3 room the diagonal is about 7.81, which gives about 5.86 for the listener and
    // -5.47 for an object. With mesh radii of 1.5 and 1 that makes the drop about 0.62 times as
    // wide as the head.
    const float diagonal = std::sqrt(w * w + l * l + h * h);
    return listener ? 0.75f * diagonal : -0.7f * diagonal;
}

// A muted source (or one another source's solo silences) stays in view, faded.
constexpr float silentAlpha = 0.35f;
} // namespace

PannerObject::PannerObject(MainPageContext& owner, PannerBackground& ground, int id)
    : mouseReceiver(*this), pages(owner), background(ground), markerId(id)
{
    setInterceptsMouseClicks(false, true);
    addAndMakeVisible(mouseReceiver);
    setSize(32, 32);
}

PannerObject::~PannerObject()
{
    // Signals are cut off first so that none can call into a marker being destroyed. The image
    // layouts capture this marker and read its position, so its elements have to go with it.
    disconnectAll();
    removeElements();
}

void PannerObject::removeElements()
{
    // Once the editor has closed, its elements are gone already.
    const bool alive = ! pages.editor.isClosed();
    // The pointer is cleared even when the editor has closed, so a repeated call does nothing.
    const auto remove = [this, alive](auto*& element) {
        if (element != nullptr && alive)
            pages.editor.removeElement(*element);
        element = nullptr;
    };
    remove(mesh);
    remove(directionImage);
    remove(numberImage);
}

bool PannerObject::isSelected() const { return pages.processor.getPannerManager().isSelected(source, object); }

void PannerObject::readValues(float& x, float& y, float& z) const
{
    const auto& sources = pages.processor.getSourcesManager();
    // A position outside the room is drawn at its border, because the values are clamped to 0 to 1
    // while the model keeps its own.
    x = juce::jlimit(0.0f, 1.0f, sources.getObjectPositionValue1(source, object, false, true));
    y = juce::jlimit(0.0f, 1.0f, sources.getObjectPositionValue2(source, object, false, true));
    z = juce::jlimit(0.0f, 1.0f, sources.getObjectPositionValue3(source, object, false, true));
}

void PannerObject::mapAngles(float& azimuth, float& elevation) const
{
    azimuth = elevation = 0.0f;
    if (source < 0)
        return;
    const auto& sources = pages.processor.getSourcesManager();
    azimuth = juce::jlimit(0.0f, 1.0f, sources.getObjectAzimuthValue(source, object, true));
    elevation = juce::jlimit(0.0f, 1.0f, sources.getObjectElevationValue(source, object, false));
    const auto* data = sources.getSource(source);
    // The flat and 3D views use the angles as the model gives them. In the map view that holds
    // just for a source placed by angles relative to the listener. For any other, the angles are
    // worked out from the two positions, so its marker also shifts when the listener moves or
    // turns.
    if (pages.processor.getPannerManager().getPannerView() != PannerManager::viewMap || data == nullptr)
        return;
    if (! data->isSphericalPositioning() || ! data->isRelativePositioning())
    {
        float a = 0.5f, e = 0.5f;
        relativeAngles(sources, sources.getObjectPositionValue1(source, object, true, true),
                       sources.getObjectPositionValue2(source, object, true, true),
                       sources.getObjectPositionValue3(source, object, true, true), a, e);
        // The parameters' azimuth runs the other way round (0.5 - degrees / 360).
        azimuth = juce::jlimit(0.0f, 1.0f, 1.0f - a);
        elevation = juce::jlimit(0.0f, 1.0f, e);
    }
}

PannerObject* PannerObject::listenerMarker() const
{
    return pages.panner != nullptr ? pages.panner->getListenerMarker() : nullptr;
}

void PannerObject::setRotation(float degrees)
{
    // Kept by the image, so the next relayout turns the arrow the same way.
    if (directionImage != nullptr)
        directionImage->setInstanceValue(degrees, true);
}

void PannerObject::assign(int newSource, int newObject)
{
    // The pair is stored before anything else because isSelected reads it. The old elements go
    // before new ones are made, as the ids depend on the marker alone and would otherwise clash.
    source = newSource;
    object = newObject;
    removeElements();
    const int view = pages.processor.getPannerManager().getPannerView();
    const bool selected = isSelected();
    const bool shown = pageVisible(pages);
    const auto id = juce::String(markerId);

    if (view != 0)
    {
        KZ::ImageDescription direction;
        direction.id = SourcesPageIds::pannerObjectbImage + id;
        // The position is read at each layout through the captured marker, so moving the image
        // needs just a new layout. The image is 50 wide against the marker's 32, and 9 pixels more
        // on each side keep both centred.
        direction.layout = [this](int, const Refs&) { return juce::Rectangle<int>(position.x - 9, position.y - 9, 50, 50); };
        direction.parent = page;
        direction.depth = selected ? 10 : 20;
        // Picks the pair of pictures for the listener, the map view or the other flat views. The
        // second picture lies 100 lower and is the selected state, so an object in view 1 uses
        // rows 200 and 300, chosen by instance state 0 or 1.
        const int r1 = source < 0 ? 0 : view == 3 ? 400 : 200;
        direction.textures = { { "sourcenums", { 512, r1, 100, 100 }, 0 }, { "sourcenums", { 512, r1 + 100, 100, 100 }, 0 } };
        direction.placement = juce::RectanglePlacement::stretchToFit;
        directionImage = pages.editor.createElementAndLayout<KZ::GUIImage>(direction);
        if (directionImage != nullptr)
        {
            directionImage->setVisible(shown, 0);
            directionImage->setInstanceState(selected ? 1 : 0);
        }
        if (source >= 0)
        {
            KZ::ImageDescription number;
            number.id = SourcesPageIds::pannerObjectImage + id;
            number.layout = [this](int, const Refs&) { return juce::Rectangle<int>(position.x, position.y, 32, 32); };
            number.parent = page;
            number.depth = selected ? 15 : 25;
            // The numbers are laid out eight to a row in cells of 64 pixels: object 10 is in
            // column 2 of row 1, at (128, 64).
            number.textures = { { "sourcenums", { (object % 8) * 64, (object / 8) * 64, 64, 64 }, 0 } };
            number.placement = juce::RectanglePlacement::stretchToFit;
            numberImage = pages.editor.createElementAndLayout<KZ::GUIImage>(number);
            if (numberImage != nullptr)
                numberImage->setVisible(shown, 0);
        }
    }
    else
    {
        KZ::MeshObjectDescription d;
        d.id = SourcesPageIds::pannerObjectbImage + id;
        d.references = { SourcesPageIds::pannerClippingViewport };
        // The element covers the whole viewport, and the place of the shape within it comes from
        // setPosition in updatePosition.
        d.layout = [](int, const Refs& refs) {
            const auto a = refs.empty() || refs.front() == nullptr ? juce::Rectangle<int>() : refs.front()->getBounds();
            return juce::Rectangle<int>(0, 0, a.getWidth(), a.getHeight());
        };
        d.parent = SourcesPageIds::pannerClippingViewport;
        d.depth = selected ? 10 : 20;
        d.textures = { { "pannerMeshes", {}, 0 } };
        const bool listener = source < 0;
        d.setup = [listener](KZ::GUI3DMeshObject& m) {
            m.setVertices(listener ? PannerMeshes::listener() : PannerMeshes::object());
        };
        mesh = pages.editor.createElementAndLayout<KZ::GUI3DMeshObject>(d);
        if (mesh != nullptr)
            mesh->setVisible(shown, 0);
    }

    // Has to follow the creation of the elements, since it places them and sets their direction.
    updatePosition(source, object);
    if (view == 2)
        setRotation(-90.0f);
    if (source == -1)
    {
        auto& signal = pages.processor.getSourcesManager().listenerOrientationChanged;
        // A marker can be assigned more than once. Dropping the earlier connection first keeps one
        // signal from calling the handler several times.
        signal.disconnect(this, false);
        signal.connect(this, [this] { updateListenerOrientation(); });
        updateListenerOrientation();
    }
}

void PannerObject::updatePosition(int forSource, int forObject)
{
    // A call for another pair, or before a source has been assigned, changes nothing.
    if (forSource != source || forObject != object || source < -1)
        return;
    auto& sources = pages.processor.getSourcesManager();
    const auto& model = sources.getModel();
    const float w = model.getRoomWidth(), l = model.getRoomLength(), h = model.getRoomHeight();
    const int view = pages.processor.getPannerManager().getPannerView();
    float x, y, z;
    readValues(x, y, z);

    if (view == 0)
    {
        if (mesh != nullptr)
        {
            mesh->layout();
            // The mesh group's y goes up; setPosition turns it over once more.
            mesh->setPosition((x * 48.0f - 24.0f) * w, -((z * 48.0f - 24.0f) * h), -((y * 48.0f - 24.0f) * l));
            mesh->updateInstances(true);
            updateDirection();
            const float scale = meshScale(source < 0, w, l, h);
            mesh->setScale(scale, scale, scale);
        }
    }
    else
    {
        float e = 0.0f, d = 0.0f;
        mapAngles(e, d);
        float r = 15.0f;
        if (source >= 0)
        {
            // Imitates distance by making objects nearer the viewer larger, by height in view 1
            // and by x in view 2. At height 0 the radius is 14 / 1.5, about 9.3, and the receiver
            // 18 pixels wide. At height 1 it is 28 wide.
            const float k = view == 1 ? 1.0f / (1.5f - 0.5f * z) : view == 2 ? 1.0f / (1.5f - 0.5f * x) : 1.0f;
            r = 14.0f * k;
        }
        const int side = 2 * static_cast<int>(std::floor(r));
        // Centres the receiver within the 32 pixel marker, so a receiver 18 wide starts at 7.
        const int t = static_cast<int>(static_cast<float>(getWidth() - side) * 0.5f);
        mouseReceiver.setBounds(t, t, side, side);

        const auto area = background.computeViewArea();
        const float uw = static_cast<float>(std::max(0, area.getWidth() - 38));
        const float uh = static_cast<float>(std::max(0, area.getHeight() - 38));
        // Vertical values are turned over because screen y grows downwards. In view 1 with an area
        // of 338 by 238 at (10, 60), x = 0.25 and y = 0.75 put the centre at (300 * 0.25 + 10 +
        // 19, 200 * 0.25 + 60 + 19) = (104, 129).
        const float px = view == 1 ? x : view == 2 ? y : e;
        const float py = view == 1 ? 1.0f - y : view == 2 ? 1.0f - z : 1.0f - d;
        setCentrePosition(static_cast<int>(uw * px + static_cast<float>(area.getX()) + 19.0f),
                          static_cast<int>(uh * py + static_cast<float>(area.getY()) + 19.0f));
        // The images belong to the page, not to the background, so its offset is added. This has
        // to come after the marker has been moved and before updateDirection and the layouts,
        // which read the result.
        position = background.getPosition() + juce::Component::getPosition();

        updateDirection();
        for (auto* image : { directionImage, numberImage })
            if (image != nullptr)
            {
                image->layout();
                image->updateInstances(true);
            }
        if (directionImage != nullptr)
            directionImage->setInstanceState(isSelected() ? 1 : 0);
    }

    // Arrows of objects placed by coordinates point relative to the listener, so they turn when it
    // moves. List 0 is skipped, and list n holds the markers of source n - 1.
    if (source == -1 && pages.panner != nullptr)
        for (size_t list = 1; list < pages.panner->getMarkers().size(); ++list)
        {
            const auto* data = sources.getSource(static_cast<int>(list) - 1);
            if (data != nullptr && ! data->isSphericalPositioning())
                for (const auto& marker : pages.panner->getMarkers()[list])
                    marker->updateDirection();
        }
}

void PannerObject::resized()
{
    if (source >= -1)
        updatePosition(source, object);
}

bool PannerObject::update(bool force, bool visible)
{
    const int view = pages.processor.getPannerManager().getPannerView();
    if (directionImage != nullptr)
        directionImage->setVisible(visible && ! (source < 0 && view == 3), 0);
    if (mesh != nullptr)
        mesh->setVisible(visible, 0);
    if (numberImage != nullptr)
        numberImage->setVisible(visible, 0);

    float x, y, z;
    readValues(x, y, z);
    const auto& sources = pages.processor.getSourcesManager();
    const float yaw = sources.getListenerValue1(true), pitch = sources.getListenerValue2(true),
                roll = sources.getListenerValue3();
    bool turned = false;
    // Every marker watches the orientation, not just the listener's, because angles in the map
    // view depend on it as well.
    if (yaw != cachedYaw || pitch != cachedPitch || roll != cachedRoll)
    {
        cachedYaw = yaw;
        cachedPitch = pitch;
        cachedRoll = roll;
        turned = true;
    }
    // The orientation is followed here: host automation turns the listener
    // under the kernel lock, where no signal may reach the editor.
    if (turned && source == -1)
        updateListenerOrientation();
    // An exact comparison is enough, since the cached values are plain copies of what was read.
    // The result tells the caller whether the marker was placed anew.
    if (x == cachedX && y == cachedY && z == cachedZ && ! force && ! turned)
        return false;
    cachedX = x;
    cachedY = y;
    cachedZ = z;
    updatePosition(source, object);
    return true;
}

void PannerObject::updateAppearance()
{
    auto& panner = pages.processor.getPannerManager();
    const bool selected = isSelected();
    const int view = panner.getPannerView();
    if (source < 0)
    {
        const juce::Colour white(0xffffffff);
        if (mesh != nullptr)
            mesh->setColour(white);
        if (directionImage != nullptr)
        {
            directionImage->setReplacementColour(white);
            // The listener stays visible whatever is selected, just fainter when it is not
            // selected itself, and takes no part in the muting and source visibility below.
            directionImage->setAlpha(selected ? 1.0f : 0.375f);
            directionImage->setInstanceFlags(selected ? 20u : 10u);
            directionImage->setInstanceState(selected ? 1 : 0);
        }
        alphaFactor = selected ? 1.0f : 0.375f;
        setInterceptsMouseClicks(view != 0, false);
        setVisible(true);
        return;
    }

    const auto* data = pages.processor.getSourcesManager().getSource(source);
    const bool hidden = panner.getSourceVisibility(source).first;
    // An object shows when its source is not hidden and its kind of positioning, by angles or by
    // coordinates, matches the panner's current mode.
    const bool shown = ! hidden && data != nullptr && data->isSphericalPositioning() == panner.isListenerRelated();
    setInterceptsMouseClicks(shown && view != 0, false);
    setVisible(shown);

    const bool disabled = ! isEnabled() || (getParentComponent() != nullptr && ! getParentComponent()->isEnabled());
    // The factors multiply, so an unselected object that is both disabled and silenced ends at
    // 0.375 * 0.25 * 0.35, about 0.03. The mesh leaves out selection and the disabled state and
    // uses meshFactor alone.
    alphaFactor = (selected ? 1.0f : 0.375f) * (disabled ? 0.25f : 1.0f) * (audible ? 1.0f : silentAlpha);
    const float meshFactor = hidden ? 0.1f : audible ? 1.0f : silentAlpha;
    const juce::Colour colour = data != nullptr ? data->colour : juce::Colour(0xffffffff);
    if (mesh != nullptr)
    {
        mesh->setColour(colour.withAlpha(static_cast<juce::uint8>(juce::jlimit(0, 255, juce::roundToInt(255.0f * meshFactor)))));
        mesh->setVisible(shown && pageVisible(pages), 0);
    }
    for (auto* image : { directionImage, numberImage })
        if (image != nullptr)
        {
            // The disc is a faint wash of the source colour over the dark
            // ground whatever the colour; white digits on their dark edge
            // read on it, where digits in the source colour would not.
            image->setReplacementColour(image == numberImage ? juce::Colours::white : colour);
            image->setAlpha(shown ? alphaFactor : 0.0f);
        }
    // Brings the marker above its siblings without taking the keyboard focus, so a press on
    // overlapping markers reaches the selected one.
    if (selected)
        toFront(false);
    if (numberImage != nullptr)
        numberImage->setInstanceFlags(selected ? 25u : 15u);
    if (directionImage != nullptr)
    {
        directionImage->setInstanceFlags(selected ? 20u : 10u);
        directionImage->setInstanceState(selected ? 1 : 0);
    }
    updateDirection();
}

bool PannerObject::setAudible(bool nowAudible)
{
    // Returning early avoids a redraw for an unchanged state, and the result tells the caller
    // whether anything changed.
    if (nowAudible == audible)
        return false;
    audible = nowAudible;
    updateAppearance();
    return true;
}

void PannerObject::updateDirection()
{
    const int view = pages.processor.getPannerManager().getPannerView();
    if (view != 0)
    {
        if (directionImage == nullptr || source < 0)
            return;
        // Away from the listener; in the map view away from straight ahead.
        float gx, gy;
        if (view == 3)
        {
            float e, d;
            mapAngles(e, d);
            const auto area = background.computeViewArea();
            // Both differences are weighted with the area's size in pixels, so the angle is right
            // on screen even when the map is wider than it is high. At the centre both are 0.
            gx = (1.0f - 2.0f * e) * static_cast<float>(std::max(0, area.getWidth() - 38));
            gy = (1.0f - 2.0f * d) * static_cast<float>(std::max(0, area.getHeight() - 38));
        }
        else
        {
            auto* listener = listenerMarker();
            // Without a listener marker the difference is zero and the arrow gets a fixed 180
            // degrees.
            const auto from = listener != nullptr ? listener->getPagePosition() : position;
            gx = static_cast<float>(position.x - from.x);
            gy = static_cast<float>(position.y - from.y);
        }
        // Straight below the listener gives 180, to its right 270 and straight above 360, so
        // angles grow anticlockwise from the top.
        setRotation(std::atan2(gx, gy) * 180.0f / pi + 180.0f);
        return;
    }
    if (mesh == nullptr || source < 0)
        return;
    const auto& sources = pages.processor.getSourcesManager();
    // Turns the normalised azimuth into degrees: 0.5 is 0, 0.25 is 90 and 0 is 180. The loops
    // bring values from outside the range back to within 180 either way.
    float yaw = 180.0f - sources.getObjectAzimuthValue(source, object, true) * 360.0f;
    while (yaw > 180.0f)
        yaw -= 360.0f;
    while (yaw < -180.0f)
        yaw += 360.0f;
    mesh->setMaterialValueA(yaw);
    mesh->setMaterialValueB(sources.getObjectElevationValue(source, object, true));
}

void PannerObject::updateListenerOrientation()
{
    if (source != -1)
        return;
    const auto& sources = pages.processor.getSourcesManager();
    const float yaw = sources.getListenerValue1(true);
    const float pitch = sources.getListenerValue2(true);
    switch (pages.processor.getPannerManager().getPannerView())
    {
        case 1:
            setRotation(-yaw);
            break;
        case 2:
            // Seen from the side, a listener facing the other way has to be mirrored: level pitch
            // gives -90 with yaw 0 but 90 with yaw 180.
            setRotation((std::abs(yaw) > 90.0f ? -1.0f : 1.0f) * (pitch - 90.0f));
            break;
        case 0:
            if (mesh != nullptr)
            {
                mesh->setMaterialValueA(-yaw);
                mesh->setMaterialValueB(pitch);
                // Roll is passed on in this view alone, as the flat arrows have just one angle to
                // show yaw or pitch.
                mesh->setValue(-sources.getListenerValue3());
            }
            break;
        default:
            break;
    }
}

bool PannerObject::hitTest(int x, int y)
{
    // JUCE asks a component's hitTest before it looks at the children, so false here also keeps
    // the receiver from the mouse and lets the press fall through to whatever lies beneath.
    if (! mouseReceiver.getBounds().contains(x, y) || ! isShowing())
        return false;
    const auto& panner = pages.processor.getPannerManager();
    const auto& selection = panner.getSelection();
    // While the listener alone is selected, objects lying over it let presses pass, so it can
    // still be picked up and dragged.
    if (selection.size() == 1 && selection.front().source == -1 && source != -1)
        return false;
    // In view 0 presses go past the markers to the background, which uses them for the camera.
    return panner.getPannerView() != 0;
}

void PannerObject::MouseReceiver::mouseDown(const juce::MouseEvent& e)
{
    marker.dragging = true;
    auto& pages = marker.pages;
    // In automation mode the drag moves the selected lane's parameters, so a press leaves the
    // selection as it is.
    const bool automation = pages.sourcesView != nullptr && pages.sourcesView->isAutomationMode();
    if (! automation)
    {
        auto& panner = pages.processor.getPannerManager();
        const int s = marker.source, o = marker.object;
        if (s == -1)
            panner.setListenerSelected(true);
        else if (e.mods.isShiftDown())
        {
            if (panner.isSelected(s, o))
                panner.deselect(s, o, true, true);
            else
                panner.select(s, o, true, true);
        }
        else if (! panner.isSelected(s, o))
        {
            panner.clearSelection(true);
            panner.select(s, o, true, true);
        }
    }
    // The selection is settled before the drag starts, because dragSelection moves whatever is
    // selected and not this marker in particular.
    marker.background.beginDrag();
}

void PannerObject::MouseReceiver::mouseDrag(const juce::MouseEvent& e) { marker.background.dragSelection(e); }

void PannerObject::MouseReceiver::mouseUp(const juce::MouseEvent&)
{
    marker.dragging = false;
    marker.background.endDrag();
}
