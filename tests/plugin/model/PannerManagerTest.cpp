/*
 * Exercises a panner selection of source and object pairs against a real sources manager,
 * automation manager and reverb engine. The fixture wires them to one processor and one kernel
 * lock, and counts selection signals and state changes through callbacks. A test adds sources,
 * places their objects, selects entries, edits the selection, and then reads the result from the
 * sources or from the panner's cached slider values. Those caches read differently for one entry
 * than for several, so the selection has to be complete before an edit is checked. Source index -1
 * stands for the listener.
 */
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "reverb/engine/QRT3DReverb.h"
#include "tests/support/ModelTestProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct PannerManagerFixture : ::testing::Test
{
    PannerManagerFixture()
    {
        // Parameters 0, 1 and 2 are the room's width, length and height in metres. Normalised
        // positions scale with them, so an X of 0.25 is 2.5 m here.
        engine->setRoomParameter(0, 10.0);
        engine->setRoomParameter(1, 20.0);
        engine->setRoomParameter(2, 5.0);
        engine->setRoomParameter(29, 256.0);
        sources.markStateChanged = [this] { ++stateChanges; };
        sources.getNumInputChannels = [] { return 8; };
        sources.setUpListenerParameters();
        panner.selectionChanged.connect(&counter, [this] { ++selectionSignals; });
        panner.multiSelectionChanged.connect(&counter, [this](bool on) { multiSignals.push_back(on); });
    }

    // Three sources of 1, 3 and 2 objects.
    void addThreeSources()
    {
        // A new source has one object, so only the second and third have to be resized to reach 1,
        // 3 and 2.
        sources.addSource();
        sources.addSource();
        sources.addSource();
        sources.setNumObjects(1, 3);
        sources.setNumObjects(2, 2);
    }

    // Reads the X coordinate normalised to 0..1 of the room width; true as the third argument
    // would give metres instead.
    float x(int s, int o) const { return sources.getObjectPositionValue1(s, o, false, false); }

    // Members are constructed in this order and destroyed in reverse. Each manager holds on to
    // objects declared above it, so moving one up would hand it something not yet constructed.
    ModelTestProcessor processor;
    AutomationManager automation { processor };
    std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    // This is a reference to the processor's own mutex, not a second one, so a test that looks at
    // it sees the lock the sources manager was given.
    std::mutex& kernelLock = processor.getKernel().getLock();
    SourcesManager sources { automation, *engine, kernelLock };
    PannerManager panner { sources };
    KZ::Receiver counter;
    int stateChanges = 0;
    int selectionSignals = 0;
    std::vector<bool> multiSignals;
};
} // namespace

TEST_F(PannerManagerFixture, SelectionKeepsItsOrderAndSignalsOnlyWhatChanged)
{
    addThreeSources();
    panner.select(1, 2, true, true);
    panner.select(1, 0, true, true);
    panner.select(1, 2, true, true); // present: nothing
    EXPECT_EQ(selectionSignals, 2);
    ASSERT_EQ(panner.getSelection().size(), 2u);
    EXPECT_EQ(panner.getSelection()[0], (PannerManager::SelectedObject { 1, 2 }));
    EXPECT_FALSE(panner.isSourceFullySelected(1));
    // The third argument is the notify flag: this entry joins the selection, yet the signal count
    // checked further down is still 2.
    panner.select(1, 1, false, true);
    EXPECT_TRUE(panner.isSourceFullySelected(1));
    EXPECT_TRUE(panner.isAnySourceFullySelected());
    // An index without a source reads as not fully selected, although no object of it is left out.
    EXPECT_FALSE(panner.isSourceFullySelected(7));

    panner.deselect(0, 0, true, true); // absent: nothing, even with notify
    EXPECT_EQ(selectionSignals, 2);

    // Selecting a source drops the listener; adding one does not.
    panner.setListenerSelected(true);
    // With the listener alone selected, the selection reports itself empty but not multiple. That
    // differs from a selection with nothing in it, which counts as multiple.
    EXPECT_TRUE(panner.isListenerSelected());
    EXPECT_TRUE(panner.isSelectionEmpty());
    EXPECT_FALSE(panner.isMultiSelection());
    panner.addSourceToSelection(2);
    EXPECT_TRUE(panner.isSelected(-1, 0));
    // Selecting a source adds to what is there: source 2 stays selected and only the listener
    // goes. Tests that need a fresh selection therefore clear it first.
    panner.selectSource(0);
    EXPECT_FALSE(panner.isSelected(-1, 0));
    EXPECT_TRUE(panner.isSelected(0, 0));
    EXPECT_TRUE(panner.isSelected(2, 1));

    // An empty selection counts as multiple, and its caches read 0.5.
    panner.clearSelection(false);
    panner.select(0, 0, false, true);
    EXPECT_FALSE(panner.isMultiSelection());
    multiSignals.clear();
    // Removing the last entry turns single into multiple, so exactly one signal carrying true is
    // expected.
    panner.deselect(0, 0, true, true);
    EXPECT_EQ(multiSignals, std::vector<bool> { true });
    EXPECT_TRUE(panner.isMultiSelection());
    EXPECT_EQ(panner.getPositionX(), 0.5f);
    EXPECT_EQ(panner.getElevation(), 0.5f);
}

TEST_F(PannerManagerFixture, GroupMovesStayInTheRoomAndMoveTogether)
{
    addThreeSources();
    // The outer objects limit the group. The one at 0.9 leaves 0.1 upwards and the one at 0.2
    // leaves 0.2 downwards, so a delta of 0.3 becomes 0.1 and -0.5 becomes -0.2, while 0.05 fits
    // and passes unchanged.
    const float start[] = { 0.2f, 0.5f, 0.9f };
    const struct
    {
        float delta, expectedMove;
    } cases[] = { { 0.3f, 0.1f }, { -0.5f, -0.2f }, { 0.05f, 0.05f }, { 2.0f, 0.1f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.delta);
        for (int o = 0; o < 3; ++o)
            sources.setObjectPositionX(1, o, start[o]);
        // Each case selects afresh after the positions are reset, because the expected slider
        // value below starts from the centre, 0.5, and not from where the previous case left it.
        panner.clearSelection(false);
        panner.selectSource(1);
        stateChanges = 0;
        panner.moveSelectionX(c.delta);
        for (int o = 0; o < 3; ++o)
        {
            EXPECT_NEAR(x(1, o), start[o] + c.expectedMove, 1e-5f);
            // The bounds are compared exactly: the tolerance above would let a rounding overshoot
            // such as 1.000005 pass.
            EXPECT_GE(x(1, o), 0.0f);
            EXPECT_LE(x(1, o), 1.0f);
        }
        // The slider of a multiple selection covers twice the width, so it travels half as far as
        // the objects: a move of 0.1 takes it from 0.5 to 0.55.
        EXPECT_NEAR(panner.getPositionX(), 0.5f + 0.5f * c.expectedMove, 1e-5f);
        EXPECT_GE(stateChanges, 1);
    }

    // Two axes at once, limited each against its own axis; the listener moves too.
    panner.clearSelection(false);
    panner.select(0, 0, false, true);
    panner.select(-1, 0, false, true);
    sources.setObjectPositionXY(0, 0, 0.95f, 0.5f);
    sources.setObjectPositionXY(-1, 0, 0.5f, 0.1f);
    // X is limited by the object at 0.95, so both move 0.05. Y is limited by the listener at 0.1,
    // so both move -0.1 and the object goes from 0.5 to 0.4.
    panner.moveSelectionXY(0.2f, -0.3f);
    EXPECT_NEAR(x(0, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(x(-1, 0), 0.55f, 1e-5f);
    EXPECT_NEAR(sources.getObjectPositionValue2(0, 0, false, false), 0.4f, 1e-5f);
    EXPECT_NEAR(sources.getObjectPositionValue2(-1, 0, false, false), 0.0f, 1e-5f);

    // With two entries the X slider covers twice the width: 0.1 of slider
    // moves every object by 0.2 of the width and the cache by 0.1.
    panner.clearSelection(false);
    sources.setObjectPositionX(2, 0, 0.3f);
    sources.setObjectPositionX(2, 1, 0.4f);
    panner.selectSource(2);
    const float before = panner.getPositionX();
    // The setter takes the slider's plain value, so the proportion is converted first.
    panner.setXOfSelection(panner.xFromProportion(before + 0.1f));
    EXPECT_NEAR(x(2, 0), 0.5f, 1e-5f);
    EXPECT_NEAR(x(2, 1), 0.6f, 1e-5f);
    EXPECT_NEAR(panner.getPositionX(), before + 0.1f, 1e-5f);
}

// Every object of a 256-object drag changes under the kernel lock, which the
// audio thread holds for a whole block.
TEST_F(PannerManagerFixture, AGroupDragChangesEveryObjectUnderTheKernelLock)
{
    sources.addSource();
    ASSERT_TRUE(sources.setNumObjects(0, 256));
    // From 0.4 a move of 0.1 ends at 0.5, away from both walls, so no limit shortens it.
    for (int o = 0; o < 256; ++o)
        sources.setObjectPositionX(0, o, 0.4f);
    panner.selectSource(0);
    int changed = 0, unlocked = 0;
    sources.objectParameterChanged.connect(&counter, [&](int, int) {
        ++changed;
        if (kernelLock.try_lock())
        {
            ++unlocked;
            kernelLock.unlock();
        }
    });
    panner.moveSelectionX(0.1f);
    // One signal per object is expected, so an object that is passed over or reported twice shows
    // up here.
    EXPECT_EQ(changed, 256);
    EXPECT_EQ(unlocked, 0);
    for (int o = 0; o < 256; ++o)
        EXPECT_NEAR(x(0, o), 0.5f, 1e-5f);
}

TEST_F(PannerManagerFixture, OneObjectsElevationSliderShowsAndEditsDegrees)
{
    sources.addSource();
    sources.setSourceSphericalPositioning(0, true);
    auto& elevation = *sources.getSource(0)->elevationParameter;
    // The third argument true means the value is in degrees. The range is -180 to +180, hence 90 /
    // 360 + 0.5 = 0.75.
    elevation.setChannelValue(0, 90.0f, true, false); // +90 degrees: normalised 0.75
    ASSERT_NEAR(elevation.getChannelValue(0, false, false), 0.75f, 1e-6f);
    panner.selectSource(0);
    EXPECT_NEAR(panner.elevationFromProportion(panner.getElevation()), 90.0f, 1e-3f);

    // With a single object the edit is absolute: 60 replaces 90 and is not added to it.
    panner.setElevationOfSelection(60.0f);
    EXPECT_NEAR(elevation.getChannelValue(0, true, false), 60.0f, 1e-3f);
    EXPECT_NEAR(panner.elevationFromProportion(panner.getElevation()), 60.0f, 1e-3f);

    // Two objects: the slider spans -180..+180, 0 in its centre, and edits are relative.
    sources.setNumObjects(0, 2);
    elevation.setChannelValue(1, 0.0f, true, false);
    panner.clearSelection(false);
    panner.selectSource(0);
    EXPECT_EQ(panner.elevationFromProportion(0.5f), 0.0f);
    EXPECT_EQ(panner.elevationFromProportion(1.0f), 180.0f);
    // Moving the slider from its centre to -20 adds -20 to both objects: 60 becomes 40 and 0
    // becomes -20.
    panner.setElevationOfSelection(-20.0f);
    EXPECT_NEAR(elevation.getChannelValue(0, true, false), 40.0f, 1e-3f);
    EXPECT_NEAR(elevation.getChannelValue(1, true, false), -20.0f, 1e-3f);
}

TEST_F(PannerManagerFixture, RotationWrapsAzimuthAndClampsElevation)
{
    sources.addSource();
    sources.setSourceSphericalPositioning(0, true);
    auto& s = *sources.getSource(0);
    s.azimuthParameter->setChannelValue(0, 0.95f, false, false);
    s.elevationParameter->setChannelValue(0, 0.95f, false, false);
    panner.selectSource(0);
    // Both sums reach 1.05. Azimuth is a circle and comes round to 0.05, while elevation stops at
    // its end, 1.0.
    panner.rotateSelection(0.1f, 0.1f);
    EXPECT_NEAR(s.azimuthParameter->getChannelValue(0, false, false), 0.05f, 1e-5f);
    EXPECT_NEAR(s.elevationParameter->getChannelValue(0, false, false), 1.0f, 1e-5f);
    EXPECT_NEAR(panner.getAzimuth(), 0.05f, 1e-5f);
}

TEST_F(PannerManagerFixture, LevelsGoToEverySelectedSource)
{
    addThreeSources();
    panner.selectSource(0);
    panner.addSourceToSelection(2);
    // Adding a source by index is followed by this refresh of the cached values, and only then are
    // the levels edited.
    panner.updateSelectionValues();
    panner.setVolumeOfSelection(-6.0f);
    panner.setDryWetOfSelection(20.0f);
    EXPECT_NEAR(sources.getSourceDisplayValue(0), -6.0f, 1e-3f);
    EXPECT_NEAR(sources.getSourceDisplayValue(2), -6.0f, 1e-3f);
    // Source 1 is not selected and keeps the 0 dB it started with.
    EXPECT_NEAR(sources.getSourceDisplayValue(1), 0.0f, 1e-3f);
    EXPECT_NEAR(sources.getObjectValueB(2, true), 20.0f, 1e-3f);
    EXPECT_EQ(panner.getVolume(), -6.0f);
    EXPECT_EQ(panner.getDryWet(), 20.0f);
}

// An automation lane can select the listener among sources: its entry is
// passed over, so every source takes the edit and the knob keeps its value.
TEST_F(PannerManagerFixture, AListenerEntryAmongTheSelectionHoldsNoEditBack)
{
    addThreeSources();
    panner.selectSource(0);
    panner.addSourceToSelection(-1);
    panner.addSourceToSelection(2);
    panner.updateSelectionValues();
    // The listener has to sit between the two sources. As the last entry, an edit that stopped at
    // it would go unnoticed.
    ASSERT_EQ(panner.getSelection()[1].source, -1);
    panner.setVolumeOfSelection(-6.0f);
    EXPECT_NEAR(sources.getSourceDisplayValue(0), -6.0f, 1e-3f);
    EXPECT_NEAR(sources.getSourceDisplayValue(2), -6.0f, 1e-3f);
    EXPECT_EQ(panner.getVolume(), -6.0f);
    const float before = sources.getObjectAzimuthValue(2, 1, false);
    panner.setAzimuthOfSelection(-36.0f); // a tenth of a turn from the centre
    // The expected azimuth wraps past 1, so 0.95 would become 0.05. The sign turns over on the
    // way: -36 degrees on the knob is +0.1 normalised.
    EXPECT_NEAR(sources.getObjectAzimuthValue(2, 1, false), before + 0.1f - (before + 0.1f > 1.0f ? 1.0f : 0.0f), 1e-4f);
    EXPECT_NEAR(panner.getAzimuth(), 0.6f, 1e-5f);
}

TEST_F(PannerManagerFixture, ShrinkingASourceDropsExactlyItsVanishedObjects)
{
    sources.addSource();
    sources.addSource();
    sources.setNumObjects(1, 4);
    panner.select(1, 3, false, false);
    panner.select(0, 0, false, false);
    panner.select(1, 1, false, false);
    panner.select(1, 2, false, false);
    // Objects 2 and 3 cease to exist. Their entries stand first and last in the selection, and the
    // two survivors between them must keep their order.
    sources.setNumObjects(1, 2);
    const std::vector<PannerManager::SelectedObject> expected { { 0, 0 }, { 1, 1 } };
    EXPECT_EQ(panner.getSelection(), expected);
}

TEST_F(PannerManagerFixture, VisualSoloHidesTheOtherSourcesAndTheFlagsFollowTheList)
{
    addThreeSources();
    int displaySignals = 0;
    panner.displayChanged.connect(&counter, [&] { ++displaySignals; });
    panner.setSourceVisualSolo(1, true);
    // The first of the pair tells whether the source is hidden, the second whether it is soloed;
    // the solo on source 1 hides the others.
    EXPECT_EQ(panner.getSourceVisibility(0), std::make_pair(true, false));
    EXPECT_EQ(panner.getSourceVisibility(1), std::make_pair(false, true));
    EXPECT_EQ(panner.getSourceVisibility(2), std::make_pair(true, false));
    panner.setSourceHidden(2, true);
    sources.removeSource(0);
    // Source 1 is now 0 and keeps its flags.
    EXPECT_EQ(panner.getSourceVisibility(0), std::make_pair(false, true));
    // The former source 2 has moved to index 1 and is still hidden.
    EXPECT_EQ(panner.getSourceVisibility(1), std::make_pair(true, false));
    panner.setListenerRelated(true);
    panner.setListenerRelated(true);
    EXPECT_EQ(displaySignals, 3);

    int views = 0;
    panner.pannerViewChanged.connect(&counter, [&](PannerManager::PannerView v) { views += v; });
    panner.setPannerView(PannerManager::viewSide);
    panner.setPannerView(PannerManager::viewSide);
    EXPECT_EQ(views, 4);
    EXPECT_EQ(panner.getPannerView(), PannerManager::viewSide);
}

// The host must learn that the project changed.
TEST_F(PannerManagerFixture, RenamesAndColoursMarkTheStateChanged)
{
    sources.addSource();
    sources.setNumObjects(0, 2);
    const std::function<void()> edits[] = {
        [&] { sources.setSourceName(0, "Strings"); },
        [&] { sources.setObjectName(0, 1, "Right"); },
        [&] { sources.setSourceColour(0, juce::Colour(0xff1020f0)); },
    };
    for (const auto& edit : edits)
    {
        // The counter restarts for each edit, since adding the source has already raised it.
        // Exactly one mark is expected, so a second one fails as well as none.
        stateChanges = 0;
        edit();
        EXPECT_EQ(stateChanges, 1);
    }
}
