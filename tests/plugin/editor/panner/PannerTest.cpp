// The panner on the sources page of the main editor: its markers follow the
// sources model, take the mouse in every view and move what they stand for.
#include "plugin/editor/panner/Panner.h"

#include "framework/core/AudioParameter.h"
#include "framework/gui/GUI3DMeshObject.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUISlider.h"
#include "framework/opengl/OpenGLElement.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/panner/PannerObject.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/plugin/editor/panner/SourcesPageEditor.h"
#include "tests/support/PointerTesting.h"

#include <array>
#include <cmath>

namespace
{
class PannerOnDisplay : public SourcesPageEditor
{
protected:
    void SetUp() override
    {
        SourcesPageEditor::SetUp();
        if (! IsSkipped() && ! HasFatalFailure())
        {
            ASSERT_NE(ours->panner, nullptr);
        }
    }

    Panner& panner() { return *ours->panner; }
    PannerManager& model() { return processor.getPannerManager(); }
    SourcesManager& sources() { return processor.getSourcesManager(); }

    // A synthesised press, drag and release on a component, in its coordinates.
    static void drag(juce::Component& target, juce::Point<float> from, juce::Point<float> to,
                     juce::ModifierKeys mods = {}, int steps = 8)
    {
        const auto down =
            PointerTesting::mouseEventOn(target, from, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
        target.mouseDown(down);
        for (int k = 1; k <= steps; ++k)
            target.mouseDrag(PointerTesting::dragEventOn(
                target, down, from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps))));
        target.mouseUp(PointerTesting::dragEventOn(target, down, to, mods));
    }

    static void click(juce::Component& target, juce::ModifierKeys mods = {})
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        drag(target, centre, centre, mods, 0);
    }

    // A press, a drag in steps and a release through the window, from an
    // editor position: the toolkit's hit testing picks the target.
    void dragThroughWindow(juce::Point<int> from, juce::Point<int> to, int steps = 10)
    {
        ASSERT_NE(editor->getPeer(), nullptr);
        DisplayTesting::PeerMouse mouse(*editor);
        mouse.drag(from.toFloat(), to.toFloat(), {}, steps);
        // Away, so that nothing stays hovered.
        mouse.move({ 2.0f, 2.0f });
    }

    // The rotation the renderer draws the marker's arrow with, on each of the
    // image's pictures and on its copy.
    std::vector<float> drawnArrowAngles(const PannerObject& marker)
    {
        std::vector<float> angles;
        auto* image = marker.getDirectionImage();
        auto* gl = image != nullptr ? image->getGLElement() : nullptr;
        if (gl == nullptr)
            return angles;
        const KZ::ScopedRenderLock lock(gl->getHost().getRenderLock());
        for (const int id : { image->getMainInstance(), image->getSecondInstance() })
            if (const auto* instance = gl->findInstance(id))
                for (const auto& frame : instance->frames)
                    angles.push_back(frame.angleZ);
        return angles;
    }
};

// Noise into every input for a while; the energy of each output's last blocks.
std::vector<double> renderEnergies(PluginProcessor& p, int blocks = 120)
{
    const int channels = std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, 512);
    juce::MidiBuffer midi;
    juce::Random random(11);
    std::vector<double> energies(static_cast<size_t>(p.getTotalNumOutputChannels()), 0.0);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        for (int ch = 0; ch < p.getTotalNumInputChannels(); ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, random.nextFloat() * 0.5f - 0.25f);
        p.processBlock(buffer, midi);
        if (b >= blocks / 2)
            for (size_t ch = 0; ch < energies.size(); ++ch)
                for (int i = 0; i < 512; ++i)
                    energies[ch] += static_cast<double>(buffer.getSample(static_cast<int>(ch), i))
                                    * buffer.getSample(static_cast<int>(ch), i);
    }
    return energies;
}
} // namespace

TEST_F(PannerOnDisplay, OneMarkerForTheListenerAndEveryObject)
{
    const int count = sources().getNumSources();
    ASSERT_GE(count, 1);
    ASSERT_EQ(panner().getMarkers().size(), static_cast<size_t>(count + 1));
    EXPECT_TRUE(panner().getListenerMarker()->isListener());
    EXPECT_EQ(panner().getBackground().getNumChildComponents(),
              1 + [&] { int n = 0; for (int s = 0; s < count; ++s) n += sources().getNumObjects(s); return n; }());
}

TEST_F(PannerOnDisplay, DraggingAMarkerInTheTopViewMovesTheObjectAndTheSoundFollows)
{
    model().setPannerView(PannerManager::viewTop);
    settle();
    // The right-hand object (input 2 at -30 degrees), on the right speaker.
    const int object = 1;
    auto* marker = panner().findMarker(0, object);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(marker->getDirectionImage(), nullptr);
    ASSERT_NE(marker->getNumberImage(), nullptr);
    shot("panner-top-before.png");
    const float x0 = sources().getObjectPositionValue1(0, object, false, true);
    const float y0 = sources().getObjectPositionValue2(0, object, false, true);
    const auto before = renderEnergies(processor);
    ASSERT_GE(before.size(), 2u);

    // Towards the left wall.
    auto& receiver = marker->getMouseReceiver();
    const auto centre = receiver.getLocalBounds().getCentre().toFloat();
    drag(receiver, centre, centre + juce::Point<float>(-200.0f, 0.0f));
    EXPECT_TRUE(model().isSelected(0, object));
    const float x1 = sources().getObjectPositionValue1(0, object, false, true);
    EXPECT_LT(x1, x0 - 0.2f);
    EXPECT_NEAR(sources().getObjectPositionValue2(0, object, false, true), y0, 1.0e-4f);
    const auto after = renderEnergies(processor);
    // The reverb keeps both sides sounding; the share of the left side grows.
    const auto trace = "left " + juce::String(before[0]) + " -> " + juce::String(after[0]) + ", right "
                       + juce::String(before[1]) + " -> " + juce::String(after[1]);
    EXPECT_LT(after[1], before[1]) << trace;
    EXPECT_GT(after[0] / (after[0] + after[1]), before[0] / (before[0] + before[1]) + 0.03) << trace;

    // The marker follows on the next frames.
    settle();
    EXPECT_LT(marker->getPagePosition().x, panner().getListenerMarker()->getPagePosition().x);
    shot("panner-top-after.png");
}

// Every way of moving an object turns its arrow away from the listener and
// keeps it so through the relayouts that follow: a drag of the marker in the
// top view, and drags of the X and Y knobs. The arrow's 0 degrees points up
// the screen and the angle grows counter-clockwise (90 points left).
TEST_F(PannerOnDisplay, ArrowsPointAwayFromTheListenerAfterEveryKindOfMove)
{
    model().setPannerView(PannerManager::viewTop);
    const float lx = sources().getObjectPositionValue1(-1, 0, false, true);
    const float ly = sources().getObjectPositionValue2(-1, 0, false, true);
    sources().setObjectPositionXY(0, 0, lx, std::min(1.0f, ly + 0.3f));
    settle();
    model().clearSelection(true);
    model().select(0, 0, true, true);
    settle();
    auto* marker = panner().findMarker(0, 0);
    auto* listener = panner().getListenerMarker();
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(marker->getDirectionImage(), nullptr);

    const auto knobCentre = [&](const char* id) {
        auto* knob = find<KZ::GUISlider>(id);
        EXPECT_NE(knob, nullptr) << id;
        return knob != nullptr ? ours->getLocalArea(knob->getSliderComponent(), knob->getSliderComponent()->getLocalBounds()).getCentre()
                               : juce::Point<int>();
    };
    struct Move
    {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Move> moves {
        { "a drag of the marker to the left",
          [&] {
              auto& receiver = marker->getMouseReceiver();
              const auto from = receiver.getLocalBounds().getCentre().toFloat();
              const auto to = receiver.getLocalPoint(&listener->getMouseReceiver(),
                                                     listener->getMouseReceiver().getLocalBounds().getCentre().toFloat());
              drag(receiver, from, to + juce::Point<float>(-150.0f, 0.0f));
          } },
        { "the X knob turned up",
          [&] {
              const auto at = knobCentre(SourcesPageIds::sourceXSlider);
              dragThroughWindow(at, at + juce::Point<int>(0, -200));
          } },
        { "the Y knob turned down",
          [&] {
              const auto at = knobCentre(SourcesPageIds::sourceYSlider);
              dragThroughWindow(at, at + juce::Point<int>(0, 200));
          } },
    };
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.what);
        const auto before = marker->getPagePosition();
        move.run();
        settle(4);
        const auto away = (marker->getPagePosition() - listener->getPagePosition()).toFloat();
        ASSERT_NE(marker->getPagePosition(), before) << "the move reached the object";
        ASSERT_GT(away.getDistanceFromOrigin(), 10.0f);
        const auto angles = drawnArrowAngles(*marker);
        ASSERT_FALSE(angles.empty());
        for (const float degrees : angles)
        {
            const float a = degrees * 3.14159265f / 180.0f;
            const juce::Point<float> pointing(-std::sin(a), -std::cos(a));
            const float alignment = (pointing.x * away.x + pointing.y * away.y) / away.getDistanceFromOrigin();
            EXPECT_GT(alignment, 0.99f) << "arrow at " << degrees << " degrees, object " << away.x << ", " << away.y
                                        << " from the listener";
        }
    }
    shot("panner-top-arrows.png");
}

// Click, Shift-click and a lasso in the side view; in the 3D view the markers
// take no clicks and a drag on the ground turns, pans and zooms the camera.
TEST_F(PannerOnDisplay, SelectionByClickShiftClickAndLassoAndTheCameraIn3D)
{
    const int first = sources().addSource();
    const int second = sources().addSource();
    ASSERT_EQ(second, first + 1);
    sources().setObjectPositionXY(first, 0, 0.2f, 0.5f);
    sources().setObjectPositionXY(second, 0, 0.8f, 0.5f);
    model().setPannerView(PannerManager::viewTop);
    settle();
    auto* a = panner().findMarker(first, 0);
    auto* b = panner().findMarker(second, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    click(a->getMouseReceiver());
    EXPECT_EQ(model().getSelection().size(), 1u);
    EXPECT_TRUE(model().isSelected(first, 0));
    click(b->getMouseReceiver(), juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(model().isSelected(first, 0));
    EXPECT_TRUE(model().isSelected(second, 0));
    click(a->getMouseReceiver(), juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(model().isSelected(first, 0));
    EXPECT_TRUE(model().isSelected(second, 0));

    // A click on empty ground clears; a lasso around the first marker takes it alone.
    auto& ground = panner().getBackground();
    click(ground);
    EXPECT_TRUE(model().getSelection().empty());
    const auto around = a->getBounds().expanded(6).toFloat();
    drag(ground, around.getTopLeft(), around.getBottomRight());
    // The lasso's selection announces itself by change message.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(model().isSelected(first, 0));
    EXPECT_FALSE(model().isSelected(second, 0));

    // The listener marker selects the listener alone.
    click(panner().getListenerMarker()->getMouseReceiver());
    ASSERT_EQ(model().getSelection().size(), 1u);
    EXPECT_EQ(model().getSelection().front().source, -1);
    // While it is, source markers let clicks through to the ground.
    const auto inB = b->getReceiverBounds().getCentre();
    EXPECT_FALSE(b->hitTest(inB.x, inB.y));

    model().setPannerView(PannerManager::view3D);
    settle();
    ASSERT_NE(ground.getRoomMesh(), nullptr);
    EXPECT_NE(a->getMesh(), nullptr);
    EXPECT_EQ(a->getDirectionImage(), nullptr);
    EXPECT_FALSE(a->hitTest(inB.x, inB.y));
    const auto camera = ground.getCamera();
    const auto mid = ground.getLocalBounds().getCentre().toFloat();
    drag(ground, mid, mid + juce::Point<float>(40.0f, 400.0f));
    EXPECT_FLOAT_EQ(ground.getCamera().yaw, camera.yaw + 20.0f);
    EXPECT_FLOAT_EQ(ground.getCamera().pitch, 90.0f);
    drag(ground, mid, mid + juce::Point<float>(25.0f, 0.0f), juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ(ground.getCamera().panX, 25.0f / camera.zoom);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    for (int k = 0; k < 40; ++k)
        ground.mouseWheelMove({ juce::Desktop::getInstance().getMainMouseSource(), mid, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &ground, &ground, juce::Time::getCurrentTime(), mid, juce::Time::getCurrentTime(), 0, false },
                              wheel);
    EXPECT_FLOAT_EQ(ground.getCamera().zoom, PannerBackground::Camera::maxZoom);
    drag(ground, mid, mid + juce::Point<float>(5.0f, 5.0f), juce::ModifierKeys::altModifier, 1);
    EXPECT_FLOAT_EQ(ground.getCamera().yaw, -135.0f);
    EXPECT_FLOAT_EQ(ground.getCamera().zoom, 2.5f);
    shot("panner-3d.png");

    // Leaving the 3D view removes the room's mesh element.
    model().setPannerView(PannerManager::viewMap);
    settle();
    EXPECT_EQ(ground.getRoomMesh(), nullptr);
    EXPECT_EQ(ours->findElement(SourcesPageIds::pannerRoomMesh), nullptr);
    EXPECT_NE(a->getDirectionImage(), nullptr);
}

// Through the window, as a host delivers the mouse: the toolkit's own hit
// testing finds each marker's receiver above the marker viewport, a click
// selects one object alone, Shift-click adds and removes, a click on empty
// ground clears, a lasso takes what it encloses and a drag moves the
// selection; in the side and map views a click selects too.
TEST_F(PannerOnDisplay, TheMouseSelectsAndMovesObjectsThroughTheWindow)
{
    const int first = sources().addSource();
    const int second = sources().addSource();
    sources().setObjectPositionXY(first, 0, 0.25f, 0.3f);
    sources().setObjectPositionXY(second, 0, 0.75f, 0.7f);
    model().setPannerView(PannerManager::viewTop);
    settle();
    auto* a = panner().findMarker(first, 0);
    auto* b = panner().findMarker(second, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    DisplayTesting::PeerMouse mouse(*editor);
    const auto centreOf = [&](PannerObject& marker) {
        auto& receiver = marker.getMouseReceiver();
        return editor->getLocalPoint(&receiver, receiver.getLocalBounds().getCentre().toFloat());
    };
    ASSERT_EQ(mouse.componentAt(centreOf(*a)), &a->getMouseReceiver());
    ASSERT_EQ(mouse.componentAt(centreOf(*b)), &b->getMouseReceiver());

    mouse.click(centreOf(*a));
    EXPECT_EQ(model().getSelection().size(), 1u);
    EXPECT_TRUE(model().isSelected(first, 0));
    mouse.click(centreOf(*b), juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(model().isSelected(first, 0));
    EXPECT_TRUE(model().isSelected(second, 0));
    mouse.click(centreOf(*a), juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(model().isSelected(first, 0));
    EXPECT_TRUE(model().isSelected(second, 0));
    mouse.click(centreOf(*a));
    EXPECT_EQ(model().getSelection().size(), 1u);
    EXPECT_TRUE(model().isSelected(first, 0));

    // Empty ground, halfway between the two markers and off their line.
    auto& ground = panner().getBackground();
    const auto empty = editor->getLocalPoint(&ground, ground.computeViewArea().toFloat().getRelativePoint(0.8f, 0.15f));
    ASSERT_EQ(mouse.componentAt(empty), &ground);
    mouse.click(empty);
    EXPECT_TRUE(model().getSelection().empty());

    // A lasso from empty ground around the second marker only.
    const auto around = b->getBounds().expanded(12).toFloat();
    mouse.drag(editor->getLocalPoint(&ground, around.getTopLeft()), editor->getLocalPoint(&ground, around.getBottomRight()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(model().isSelected(first, 0));
    EXPECT_TRUE(model().isSelected(second, 0));
    EXPECT_EQ(model().getSelection().size(), 1u);

    // Dragging the selected marker 120 pixels to the left moves its source.
    const float x0 = sources().getObjectPositionValue1(second, 0, false, true);
    const float y0 = sources().getObjectPositionValue2(second, 0, false, true);
    const auto from = centreOf(*b);
    mouse.drag(from, from + juce::Point<float>(-120.0f, 0.0f));
    EXPECT_TRUE(model().isSelected(second, 0));
    const float x1 = sources().getObjectPositionValue1(second, 0, false, true);
    EXPECT_NEAR(x1, x0 - 120.0f / static_cast<float>(ground.computeViewArea().getWidth()), 0.01f);
    EXPECT_NEAR(sources().getObjectPositionValue2(second, 0, false, true), y0, 1.0e-4f);
    EXPECT_EQ(sources().getObjectPositionValue1(first, 0, false, true), 0.25f);
    // The marker follows: the room's inner width spans the value range.
    settle();
    const auto width = static_cast<float>(ground.computeViewArea().getWidth());
    EXPECT_NEAR(centreOf(*b).x, from.x - 120.0f * (width - 38.0f) / width, 2.0f);
    shot("panner-top-mouse.png");

    for (const auto view : { PannerManager::viewSide, PannerManager::viewMap })
    {
        SCOPED_TRACE(static_cast<int>(view));
        model().setPannerView(view);
        settle();
        model().clearSelection(true);
        ASSERT_EQ(mouse.componentAt(centreOf(*a)), &a->getMouseReceiver());
        mouse.click(centreOf(*a));
        EXPECT_EQ(model().getSelection().size(), 1u);
        EXPECT_TRUE(model().isSelected(first, 0));
    }

    // The editor drawn larger: the same in window pixels, a drag's distance
    // counted in the layout's.
    model().setPannerView(PannerManager::viewTop);
    editor->setSize(2000, 1000);
    settle();
    const float zoom = ours->getContentZoom();
    ASSERT_GT(zoom, 1.2f);
    model().clearSelection(true);
    ASSERT_EQ(mouse.componentAt(centreOf(*b)), &b->getMouseReceiver());
    mouse.click(centreOf(*b), juce::ModifierKeys::shiftModifier);
    mouse.click(centreOf(*a), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(model().getSelection().size(), 2u);
    const float ax = sources().getObjectPositionValue1(first, 0, false, true);
    const auto start = centreOf(*a);
    mouse.drag(start, start + juce::Point<float>(0.0f, 60.0f * zoom));
    EXPECT_NEAR(sources().getObjectPositionValue1(first, 0, false, true), ax, 1.0e-4f);
    EXPECT_NEAR(sources().getObjectPositionValue2(first, 0, false, true),
                0.3f - 60.0f / static_cast<float>(ground.computeViewArea().getHeight()), 0.01f);
    shot("panner-top-mouse-larger.png");
}

// In the 3D view the window's mouse turns the camera round the room, Shift
// pans it, the wheel zooms, Alt resets; the picture follows.
TEST_F(PannerOnDisplay, InThe3DViewTheMouseTurnsPansAndZoomsTheCameraThroughTheWindow)
{
    model().setPannerView(PannerManager::view3D);
    settle();
    auto& ground = panner().getBackground();
    DisplayTesting::PeerMouse mouse(*editor);
    const auto mid = editor->getLocalPoint(&ground, ground.getLocalBounds().getCentre().toFloat());
    ASSERT_EQ(mouse.componentAt(mid), &ground);
    const auto before = shot("panner-3d-mouse-before.png");
    const auto camera = ground.getCamera();

    mouse.drag(mid, mid + juce::Point<float>(60.0f, 20.0f));
    EXPECT_FLOAT_EQ(ground.getCamera().yaw, camera.yaw + 30.0f);
    EXPECT_FLOAT_EQ(ground.getCamera().pitch, camera.pitch + 10.0f);
    const auto turned = shot("panner-3d-mouse-turned.png");
    const auto area = editor->getLocalArea(&ground, ground.getLocalBounds());
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 4)
        for (int x = area.getX(); x < area.getRight(); x += 4)
            changed += before.getPixelAt(x, y) != turned.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(changed, 50);

    mouse.drag(mid, mid + juce::Point<float>(30.0f, 0.0f), juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ(ground.getCamera().panX, 30.0f / camera.zoom);
    mouse.wheel(mid, 0.5f);
    EXPECT_FLOAT_EQ(ground.getCamera().zoom, camera.zoom * 1.1f);
    mouse.wheel(mid, -0.5f);
    mouse.wheel(mid, -0.5f);
    EXPECT_FLOAT_EQ(ground.getCamera().zoom, camera.zoom * 1.1f * 0.9f * 0.9f);
    mouse.drag(mid, mid + juce::Point<float>(5.0f, 5.0f), juce::ModifierKeys::altModifier, 1);
    EXPECT_FLOAT_EQ(ground.getCamera().yaw, camera.yaw);
    EXPECT_FLOAT_EQ(ground.getCamera().zoom, camera.zoom);
    EXPECT_FLOAT_EQ(ground.getCamera().panX, 0.0f);
}

// Markers follow source and object changes: lists appended, resized in place
// and renumbered; ids are never reused.
TEST_F(PannerOnDisplay, MarkersFollowTheSourcesModel)
{
    model().setPannerView(PannerManager::viewTop);
    while (sources().getNumSources() < 3)
        sources().addSource();
    ASSERT_EQ(panner().getMarkers().size(), 4u);
    sources().setNumObjects(1, 4);
    ASSERT_EQ(panner().getMarkers()[2].size(), 4u);
    const int keptId = panner().findMarker(1, 1)->getMarkerId();
    const int highest = panner().findMarker(1, 3)->getMarkerId();
    sources().setNumObjects(1, 2);
    ASSERT_EQ(panner().getMarkers()[2].size(), 2u);
    EXPECT_EQ(panner().findMarker(1, 1)->getMarkerId(), keptId);
    sources().setNumObjects(1, 4);
    EXPECT_GT(panner().findMarker(1, 2)->getMarkerId(), highest);

    // Removing source 0 moves the others down with their objects.
    auto* movedMarker = panner().findMarker(1, 1);
    sources().removeSource(0);
    ASSERT_EQ(panner().getMarkers().size(), 3u);
    EXPECT_EQ(panner().findMarker(0, 1), movedMarker);
    EXPECT_EQ(movedMarker->getSource(), 0);
    EXPECT_EQ(movedMarker->getObject(), 1);
    EXPECT_NE(ours->findElement(SourcesPageIds::pannerObjectImage + juce::String(movedMarker->getMarkerId())), nullptr);

    // The map view's speakers: one icon per active output speaker.
    model().setPannerView(PannerManager::viewMap);
    auto& ground = panner().getBackground();
    ground.buildClippingView(true);
    int active = 0;
    for (const auto& speaker : processor.getOutputChannelLayoutManager().getSpeakers())
        active += speaker.active ? 1 : 0;
    EXPECT_GT(active, 0);
    EXPECT_EQ(ground.getNumSpeakerIcons(), active);
    EXPECT_NE(ours->findElement("image_panner_speaker0"), nullptr);
    shot("panner-map.png");
    ground.buildClippingView(false);
    EXPECT_EQ(ground.getNumSpeakerIcons(), 0);
    EXPECT_EQ(ours->findElement("image_panner_speaker0"), nullptr);
}

// The room's rectangle of the top view for a 10 x 5 room in a 558 x 358
// panner, and a panner too small for any room: no negative size reaches the
// drag, which then moves nothing.
TEST(PannerViewArea, FitsTheRoomAndNeverDividesByANegativeSize)
{
    EXPECT_EQ(PannerBackground::computeViewArea(1, 558, 358, 10.0f, 5.0f, 3.0f), juce::Rectangle<int>(10, 35, 538, 288));
    EXPECT_EQ(PannerBackground::computeViewArea(0, 558, 358, 10.0f, 5.0f, 3.0f), juce::Rectangle<int>(29, 29, 500, 300));
    const auto tiny = PannerBackground::computeViewArea(1, 20, 20, 10.0f, 5.0f, 3.0f);
    EXPECT_LE(tiny.getWidth(), 0);
}

TEST_F(PannerOnDisplay, ARoomChangeMovesTheMarkersAndATinyPannerDragsNothing)
{
    model().setPannerView(PannerManager::viewTop);
    settle();
    auto* listener = panner().getListenerMarker();
    ASSERT_NE(listener, nullptr);
    const auto before = listener->getBounds();
    // A room change made in the editor: the listener's values stay, its pixels move.
    auto* width = const_cast<AutomatableParameter*>(processor.getReverbManager().getRoomSizeParameter(0));
    ASSERT_NE(width, nullptr);
    width->setValue(width->getValue(false, true) < 0.5f ? 0.9f : 0.1f, true, true, false);
    settle();
    EXPECT_NE(listener->getBounds(), before);

    // Shrunk below any room: a drag of the selected object changes nothing.
    auto* marker = panner().findMarker(0, 0);
    ASSERT_NE(marker, nullptr);
    model().clearSelection(true);
    model().select(0, 0, true, true);
    const float x = sources().getObjectPositionValue1(0, 0, false, true);
    auto& ground = panner().getBackground();
    const auto size = ground.getBounds();
    ground.setSize(20, 20);
    const auto from = marker->getMouseReceiver().getLocalBounds().getCentre().toFloat();
    drag(marker->getMouseReceiver(), from, from + juce::Point<float>(-50.0f, 0.0f));
    EXPECT_EQ(sources().getObjectPositionValue1(0, 0, false, true), x);
    ground.setBounds(size);
}

// The 3D view fits the room: every corner of the largest, the default and the
// smallest room lies in front of the camera and inside the view, at the
// default camera and at the Alt-reset after an orbit and a zoom.
TEST_F(PannerOnDisplay, The3DViewKeepsTheWholeRoomInViewForAnyRoomSize)
{
    model().setPannerView(PannerManager::view3D);
    settle();
    auto& ground = panner().getBackground();
    ASSERT_GT(ground.getWidth(), 0);
    std::array<AutomatableParameter*, 3> sizes {};
    for (int i = 0; i < 3; ++i)
    {
        sizes[static_cast<size_t>(i)] = const_cast<AutomatableParameter*>(processor.getReverbManager().getRoomSizeParameter(i));
        ASSERT_NE(sizes[static_cast<size_t>(i)], nullptr);
    }
    std::array<float, 3> defaults {};
    for (size_t i = 0; i < 3; ++i)
        defaults[i] = sizes[i]->getValue(false, true);
    const auto& room = sources().getModel();
    for (const auto& values : { std::array<float, 3> { 1.0f, 1.0f, 1.0f }, defaults, std::array<float, 3> {} })
    {
        for (size_t i = 0; i < 3; ++i)
            sizes[i]->setValue(values[i], true, true, false);
        settle();
        float m[16];
        ground.computeViewMatrix(m);
        const float w = room.getRoomWidth(), l = room.getRoomLength(), h = room.getRoomHeight();
        for (int corner = 0; corner < 8; ++corner)
        {
            // The wireframe's corner in world units, scaled by the room as the mesh is.
            const float v[3] = { ((corner & 4) != 0 ? 24.0f : -24.0f) * w / 150.0f,
                                 ((corner & 2) != 0 ? 24.0f : -24.0f) * h / 150.0f,
                                 ((corner & 1) != 0 ? 24.0f : -24.0f) * l / 150.0f };
            float out[3];
            for (int j = 0; j < 3; ++j)
                out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + m[12 + j];
            // The camera sits 10 units back, near plane 4, 1500 pixels focal length.
            const float depth = 10.0f - out[2];
            SCOPED_TRACE(juce::String(w) + " x " + juce::String(l) + " x " + juce::String(h) + ", corner " + juce::String(corner));
            ASSERT_GT(depth, 4.0f);
            EXPECT_LT(std::abs(1500.0f * out[0] / depth), ground.getWidth() / 2.0f);
            EXPECT_LT(std::abs(1500.0f * out[1] / depth), ground.getHeight() / 2.0f);
        }
    }
}

// In automation write mode a drag writes the chosen lane's host slots instead
// of the model: an XYZ lane in the top view moves its first two slots, with a
// host gesture around the drag; in the map view the same lane moves nothing.
TEST_F(PannerOnDisplay, InAutomationModeADragWritesTheLanesHostParameters)
{
    auto& automation = processor.getAutomationManager();
    auto* source = sources().getSource(0);
    ASSERT_NE(source, nullptr);
    const int lane = automation.createLane() - 1;
    automation.addToLane({ source->xParameter.get(), source->yParameter.get(), source->zParameter.get() }, lane);
    automation.setLaneStart(lane, 5);
    ASSERT_EQ(automation.getLaneGroupName(lane), "Position (X, Y, Z)");
    ours->sourcesView->setAutomationMode(true);
    ASSERT_EQ(ours->sourcesView->getSelectedLane(), lane);
    auto* px = dynamic_cast<KZ::AudioParameter*>(processor.getParameters()[5]);
    auto* py = dynamic_cast<KZ::AudioParameter*>(processor.getParameters()[6]);
    ASSERT_NE(px, nullptr);
    ASSERT_NE(py, nullptr);
    px->setValueNotifying(0.5f, true, true, false);
    py->setValueNotifying(0.5f, true, true, false);

    model().setPannerView(PannerManager::viewTop);
    settle();
    auto& ground = panner().getBackground();
    const auto area = ground.computeViewArea();
    const auto mid = ground.getLocalBounds().getCentre().toFloat();
    // A quarter of the room to the right and a tenth down.
    const auto step = juce::Point<float>(static_cast<float>(area.getWidth()) / 4.0f, static_cast<float>(area.getHeight()) / 10.0f);
    auto source2 = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto at = [&](juce::Point<float> p) {
        return juce::MouseEvent(source2, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &ground,
                                &ground, now, mid, now, 1, p != mid);
    };
    ground.mouseDown(at(mid));
    EXPECT_TRUE(px->isInGesture());
    EXPECT_TRUE(py->isInGesture());
    ground.mouseDrag(at(mid + step * 0.5f));
    ground.mouseDrag(at(mid + step));
    ground.mouseUp(at(mid + step));
    EXPECT_FALSE(px->isInGesture());
    EXPECT_NEAR(px->getValue(), 0.75f, 0.01f);
    EXPECT_NEAR(py->getValue(), 0.4f, 0.01f);

    model().setPannerView(PannerManager::viewMap);
    settle();
    drag(ground, mid, mid + juce::Point<float>(60.0f, 30.0f));
    EXPECT_NEAR(px->getValue(), 0.75f, 0.01f);
    EXPECT_NEAR(py->getValue(), 0.4f, 0.01f);
    ours->sourcesView->setAutomationMode(false);
}

// The camera's yaw wraps round, a wheel event without vertical movement zooms
// out; unselected markers draw at 0.375 of their colour's alpha, and a quarter
// of that when disabled.
TEST_F(PannerOnDisplay, TheCameraWrapsAndUnselectedOrDisabledMarkersFade)
{
    model().setPannerView(PannerManager::view3D);
    settle();
    auto& ground = panner().getBackground();
    const juce::Point<float> start { 10.0f, 200.0f };
    drag(ground, start, start + juce::Point<float>(610.0f, 0.0f), {}, 1);
    EXPECT_FLOAT_EQ(ground.getCamera().yaw, 170.0f);
    drag(ground, start, start + juce::Point<float>(40.0f, 0.0f), {}, 1);
    EXPECT_FLOAT_EQ(ground.getCamera().yaw, -170.0f);
    const float zoom = ground.getCamera().zoom;
    ground.mouseWheelMove({ juce::Desktop::getInstance().getMainMouseSource(), start, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &ground, &ground, juce::Time::getCurrentTime(), start, juce::Time::getCurrentTime(), 0, false },
                          juce::MouseWheelDetails {});
    EXPECT_FLOAT_EQ(ground.getCamera().zoom, zoom * 0.9f);

    model().setPannerView(PannerManager::viewSide);
    model().clearSelection(true);
    auto* marker = panner().findMarker(0, 0);
    ASSERT_NE(marker, nullptr);
    marker->updateAppearance();
    EXPECT_FLOAT_EQ(marker->getAlphaFactor(), 0.375f);
    marker->setEnabled(false);
    marker->updateAppearance();
    EXPECT_FLOAT_EQ(marker->getAlphaFactor(), 0.09375f);
    marker->setEnabled(true);
    model().select(0, 0, true, true);
    EXPECT_FLOAT_EQ(marker->getAlphaFactor(), 1.0f);
    shot("panner-side.png");
}

// A restored state brings its own sources: the panner rebuilds every marker.
TEST_F(PannerOnDisplay, ARestoredStateRebuildsTheMarkers)
{
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    const int before = sources().getNumSources();
    sources().addSource();
    sources().setNumObjects(before, 3);
    ASSERT_EQ(panner().getMarkers().size(), static_cast<size_t>(before + 2));
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    ASSERT_EQ(sources().getNumSources(), before);
    ASSERT_EQ(panner().getMarkers().size(), static_cast<size_t>(before + 1));
    for (int s = 0; s < before; ++s)
        EXPECT_EQ(panner().getMarkers()[static_cast<size_t>(s + 1)].size(), static_cast<size_t>(sources().getNumObjects(s)));
    EXPECT_EQ(panner().getBackground().getNumChildComponents(),
              1 + [&] { int n = 0; for (int s = 0; s < before; ++s) n += sources().getNumObjects(s); return n; }());
}

// Ids are never reused: each full rebuild numbers on from the last marker made.
TEST_F(PannerOnDisplay, MarkerIdsKeepGrowingAcrossRebuilds)
{
    while (sources().getNumSources() > 1)
        sources().removeSource(sources().getNumSources() - 1);
    sources().setNumObjects(0, 2);
    panner().updateSourceObjects();
    const int listener = panner().getListenerMarker()->getMarkerId();
    EXPECT_EQ(panner().findMarker(0, 0)->getMarkerId(), listener + 1);
    EXPECT_EQ(panner().findMarker(0, 1)->getMarkerId(), listener + 2);
    panner().updateSourceObjects();
    EXPECT_EQ(panner().getListenerMarker()->getMarkerId(), listener + 3);
    EXPECT_EQ(panner().findMarker(0, 1)->getMarkerId(), listener + 5);
    EXPECT_NE(ours->findElement(SourcesPageIds::pannerObjectbImage + juce::String(listener + 5)), nullptr);
    EXPECT_EQ(ours->findElement(SourcesPageIds::pannerObjectbImage + juce::String(listener + 2)), nullptr);
}

// A lasso over 256 markers on the ground: each of its updates is one
// selection change, however many markers it has caught, and the last one
// holds every object. (The ground takes the mouse events straight, as in the
// tests above: the markers' viewport lies over it in the window.)
TEST_F(PannerOnDisplay, ALassoOverEveryMarkerChangesTheSelectionOncePerUpdate)
{
    ASSERT_EQ(sources().getNumSources(), 1);
    ASSERT_TRUE(sources().setNumObjects(0, 256));
    for (int o = 0; o < 256; ++o)
        sources().setObjectPositionXY(0, o, 0.2f + 0.6f * static_cast<float>(o % 16) / 15.0f,
                                      0.2f + 0.6f * static_cast<float>(o / 16) / 15.0f);
    model().setPannerView(PannerManager::viewTop);
    settle();
    int changes = 0;
    KZ::Receiver probe;
    model().selectionChanged.connect(&probe, [&] { ++changes; });

    auto& ground = panner().getBackground();
    const auto area = ground.getLocalBounds().reduced(3).toFloat();
    const auto from = area.getTopLeft();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&](juce::Point<float> at) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &ground, &ground, now, from, now, 1, at != from);
    };
    constexpr int steps = 8;
    ground.mouseDown(event(from));
    for (int k = 1; k <= steps; ++k)
    {
        ground.mouseDrag(event(from + (area.getBottomRight() - from) * (static_cast<float>(k) / steps)));
        // The lasso's selection announces itself by change message.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    }
    ground.mouseUp(event(area.getBottomRight()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(model().getSelection().size(), 256u);
    EXPECT_TRUE(model().isSourceFullySelected(0));
    // The press clears, then at most one change per drag step.
    EXPECT_GE(changes, 2);
    EXPECT_LE(changes, steps + 1);
    shot("panner-lasso-256.png");
}

// A restore holds the audio until its last receiver returns: the panner's
// rebuild waits for the editor's next frame instead of sounding as silence.
TEST_F(PannerOnDisplay, ARestoreRebuildsTheMarkersAtTheNextFrameAfterTheAudioIsReleased)
{
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    const int restored = [&] { int n = 0; for (int s = 0; s < sources().getNumSources(); ++s) n += sources().getNumObjects(s); return n; }();
    sources().addSource();
    ASSERT_TRUE(sources().setNumObjects(sources().getNumSources() - 1, 40));
    settle();
    const int shown = panner().getBackground().getNumChildComponents();
    ASSERT_EQ(shown, 1 + restored + 40);

    KZ::Receiver probe;
    bool held = false;
    int markersThen = 0;
    processor.getStateHandler().afterRestore.connect(&probe, [&] {
        held = processor.getKernel().isAudioHeld();
        markersThen = panner().getBackground().getNumChildComponents();
    });
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_TRUE(held);
    EXPECT_EQ(markersThen, shown);
    EXPECT_FALSE(processor.getKernel().isAudioHeld());
    settle();
    EXPECT_EQ(panner().getBackground().getNumChildComponents(), 1 + restored);
    EXPECT_EQ(panner().getMarkers().size(), static_cast<size_t>(sources().getNumSources() + 1));
}
