// What a user sees of the sources in the panner: new sources in colours and
// places of their own, marker numbers that read on any colour, 3D objects
// large enough to see in any room, and muted sources faded. Driven by the
// real pointer through the display, as a user clicks.
#include "framework/core/AudioParameter.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUIListBox.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/Panner.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/panner/PannerObject.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/plugin/editor/panner/SourcesPageEditor.h"

#include <array>

namespace
{
float luminance(juce::Colour c)
{
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

class PannerLooks : public SourcesPageEditor
{
protected:
    void SetUp() override
    {
        SourcesPageEditor::SetUp();
        if (! opened())
            return;
        ASSERT_NE(ours->panner, nullptr);
        list = dynamic_cast<KZ::GUIListBox*>(ours->findElement(SourcesPageIds::sourcesList));
        ASSERT_NE(list, nullptr);
    }

    void TearDown() override
    {
        // The pointer leaves the editor, so no later test starts hovering it.
        if (opened())
            TestHost::clickScreenAt({ 1900, 1060 });
        SourcesPageEditor::TearDown();
    }

    // A user's click at a point of the screen; then time enough that the next
    // click at the same place is no double-click, and a few frames.
    void clickScreen(juce::Point<int> at)
    {
        ASSERT_TRUE(TestHost::clickScreenAt(at)) << "no X test extension";
        juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
        settle();
    }

    void clickOn(const juce::String& id)
    {
        auto* element = ours->findElement(id);
        ASSERT_NE(element, nullptr) << id;
        clickScreen(editor->getScreenPosition() + element->getBoundsInEditor().getCentre());
    }

    juce::Rectangle<int> screenOf(const PannerObject& marker) const
    {
        return const_cast<PannerObject&>(marker).getMouseReceiver().getScreenBounds();
    }

    juce::Image grab(juce::Rectangle<int> screenArea)
    {
        settle();
        return TestHost::captureScreenArea(screenArea);
    }

    Panner& panner() { return *ours->panner; }
    PannerManager& model() { return processor.getPannerManager(); }
    SourcesManager& sources() { return processor.getSourcesManager(); }
    juce::String rowId(int row) const { return list->getRowElementId(row); }

    KZ::GUIListBox* list = nullptr;
};
} // namespace

// Three presses on "+" beside the default instance: every source has a colour
// of its own, stored with the project, and every marker a place of its own.
TEST_F(PannerLooks, PlusAddsSourcesInColoursAndPlacesOfTheirOwn)
{
    model().setPannerView(PannerManager::viewTop);
    settle();
    for (int k = 0; k < 3; ++k)
        clickOn(SourcesPageIds::sourceAddButton);
    ASSERT_EQ(sources().getNumSources(), 4);
    shot("panner-new-sources.png");

    for (int s = 0; s < 4; ++s)
    {
        const auto colour = sources().getSourceColour(s);
        EXPECT_GT(colour.getSaturation(), 0.5f) << s << " is " << colour.toDisplayString(false);
        for (int t = 0; t < s; ++t)
            EXPECT_NE(colour, sources().getSourceColour(t)) << s << " and " << t;
    }
    // The default instance's two objects stay where they were.
    EXPECT_NEAR(sources().getObjectAzimuthValue(0, 0, true), 0.5f - 30.0f / 360.0f, 1e-3f);
    EXPECT_NEAR(sources().getObjectAzimuthValue(0, 1, true), 0.5f + 30.0f / 360.0f, 1e-3f);

    std::vector<juce::Rectangle<int>> taken;
    for (const auto& markers : panner().getMarkers())
        for (const auto& marker : markers)
        {
            const auto area = screenOf(*marker);
            ASSERT_FALSE(area.isEmpty());
            for (const auto& other : taken)
                EXPECT_FALSE(area.intersects(other)) << marker->getSource() << "/" << marker->getObject() << " at "
                                                     << area.toString() << " on " << other.toString();
            taken.push_back(area);
        }

    // The new colours are part of the project.
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    PluginProcessor restored;
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_EQ(restored.getSourcesManager().getNumSources(), 4);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(restored.getSourcesManager().getSourceColour(s), sources().getSourceColour(s)) << s;
}

// On a dark source colour the selected marker's number still reads: its
// digits are the brightest thing on the marker, and near white.
TEST_F(PannerLooks, MarkerNumbersReadOnDarkColours)
{
    model().setPannerView(PannerManager::viewTop);
    sources().setSourceColour(0, juce::Colour(0xff5a1400));
    settle();
    auto* marker = panner().findMarker(0, 0);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(marker->getNumberImage(), nullptr);
    // A click on the source's row, right of its buttons, selects its objects.
    auto* row = ours->findElement(rowId(0));
    ASSERT_NE(row, nullptr);
    clickScreen(editor->getScreenPosition() + row->getBoundsInEditor().getPosition() + juce::Point<int>(200, 40));
    ASSERT_TRUE(model().isSelected(0, 0)) << "the click selects the source";

    const auto centre = screenOf(*marker).getCentre();
    const auto digits = grab(juce::Rectangle<int>(16, 16).withCentre(centre));
    ASSERT_TRUE(digits.isValid());
    juce::Colour brightest;
    for (int y = 0; y < digits.getHeight(); ++y)
        for (int x = 0; x < digits.getWidth(); ++x)
            if (luminance(digits.getPixelAt(x, y)) > luminance(brightest))
                brightest = digits.getPixelAt(x, y);
    shot("panner-number-on-dark.png");
    EXPECT_GT(luminance(brightest), 0.7f) << brightest.toDisplayString(false);
    EXPECT_LT(std::abs(brightest.getFloatRed() - brightest.getFloatBlue()), 0.2f) << brightest.toDisplayString(false);
}

// Objects in the 3D view keep a size a user can see, from a small room to a
// wide flat hall: each of the default instance's objects covers at least a
// 12-pixel disc, and none swells past the listener's head.
TEST_F(PannerLooks, ObjectsIn3DKeepAVisibleSizeInEveryRoom)
{
    model().setPannerView(PannerManager::view3D);
    sources().setSourceColour(0, juce::Colour(0xff00ff00));
    std::array<AutomatableParameter*, 3> sizes {};
    for (int i = 0; i < 3; ++i)
    {
        sizes[static_cast<size_t>(i)] = const_cast<AutomatableParameter*>(processor.getReverbManager().getRoomSizeParameter(i));
        ASSERT_NE(sizes[static_cast<size_t>(i)], nullptr);
    }
    std::array<float, 3> defaults {};
    for (size_t i = 0; i < 3; ++i)
        defaults[i] = sizes[i]->getValue(false, true);
    auto* view = ours->findElement("panner");
    ASSERT_NE(view, nullptr);
    const auto area = view->getBoundsInEditor() + editor->getScreenPosition();
    struct Room
    {
        const char* name;
        std::array<float, 3> size;
    };
    const Room rooms[] = { { "default", defaults }, { "small", { 0.0f, 0.0f, 0.0f } }, { "large", { 1.0f, 1.0f, 1.0f } },
                           { "flat", { 1.0f, 1.0f, 0.0f } } };
    for (const auto& room : rooms)
    {
        SCOPED_TRACE(room.name);
        for (size_t i = 0; i < 3; ++i)
            sizes[i]->setValue(room.size[i], true, true, false);
        settle(6);
        const auto picture = grab(area);
        ASSERT_TRUE(picture.isValid());
        DisplayTesting::saveArtifact(picture, juce::String("panner-3d-") + room.name + ".png");
        int green = 0, white = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto c = picture.getPixelAt(x, y);
                if (c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 60)
                    ++green;
                else if (c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150)
                    ++white;
            }
        const int perObject = green / 2;
        EXPECT_GE(perObject, 113) << "a 12-pixel disc";
        EXPECT_LE(perObject, white) << "an object no larger than the listener";
    }
    for (size_t i = 0; i < 3; ++i)
        sizes[i]->setValue(defaults[i], true, true, false);
}

// A muted source fades in the panner, and so do the others while one source
// is soloed; switching off brings them back. Clicked in the sources list.
TEST_F(PannerLooks, MutedAndSoloSilencedSourcesFade)
{
    model().setPannerView(PannerManager::viewTop);
    settle();
    clickOn(SourcesPageIds::sourceAddButton);
    ASSERT_EQ(sources().getNumSources(), 2);
    auto* first = panner().findMarker(0, 0);
    auto* second = panner().findMarker(1, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const float normal = first->getAlphaFactor();
    const auto brightness = [this](const PannerObject& marker) {
        const auto picture = grab(screenOf(marker).expanded(6));
        float most = 0.0f;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                most = std::max(most, luminance(picture.getPixelAt(x, y)));
        return most;
    };
    const float lit = brightness(*first);

    clickOn(rowId(0) + "mute");
    ASSERT_TRUE(sources().isSourceMuted(0));
    EXPECT_LT(first->getAlphaFactor(), 0.5f * normal);
    EXPECT_LT(brightness(*first), 0.7f * lit);
    EXPECT_FLOAT_EQ(second->getAlphaFactor(), normal);
    shot("panner-muted.png");
    clickOn(rowId(0) + "mute");
    ASSERT_FALSE(sources().isSourceMuted(0));
    EXPECT_FLOAT_EQ(first->getAlphaFactor(), normal);
    EXPECT_NEAR(brightness(*first), lit, 0.05f);

    clickOn(rowId(1) + "solo");
    ASSERT_TRUE(sources().isSourceSoloed(1));
    EXPECT_LT(first->getAlphaFactor(), 0.5f * normal) << "silenced by the other's solo";
    EXPECT_FLOAT_EQ(second->getAlphaFactor(), normal);
    clickOn(rowId(1) + "solo");
    EXPECT_FLOAT_EQ(first->getAlphaFactor(), normal);
}
