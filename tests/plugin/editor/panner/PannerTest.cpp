// The panner on the sources page of the main editor: its markers follow the
// sources model, take the mouse in every view and move what they stand for.
#include "host/ScreenCapture.h"
#include "framework/gui/GUI3DMeshObject.h"
#include "framework/gui/GUIImage.h"
#include "plugin/editor/panner/Panner.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/panner/PannerObject.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

namespace
{
class PannerOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display (run under Xvfb)";
        TestHost::initialiseX11();
        processor.prepareToPlay(48000.0, 512);
        editor.reset(processor.createEditorIfNeeded());
        ours = dynamic_cast<PluginEditor*>(editor.get());
        ASSERT_NE(ours, nullptr);
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        view = ours->getMainView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return view->framesRendered.load() >= 3; }, 20000));
        ours->getHelpOverlays().close();
        ASSERT_NE(ours->panner, nullptr);
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        processor.releaseResources();
    }

    void settle(int frames = 3)
    {
        const int before = view->framesRendered.load();
        pumpUntil([&] { return view->framesRendered.load() >= before + frames; }, 20000);
    }

    Panner& panner() { return *ours->panner; }
    PannerManager& model() { return processor.getPannerManager(); }
    SourcesManager& sources() { return processor.getSourcesManager(); }

    juce::Image shot(const juce::String& name)
    {
        settle();
        const auto image = TestHost::captureScreenArea(editor->getScreenBounds());
        EXPECT_TRUE(DisplayTesting::saveArtifact(image, name));
        return image;
    }

    // A synthesised press, drag and release on a component, in its coordinates.
    static void drag(juce::Component& target, juce::Point<float> from, juce::Point<float> to,
                     juce::ModifierKeys mods = {}, int steps = 8)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&](juce::Point<float> at, juce::ModifierKeys m) {
            return juce::MouseEvent(source, at, m, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, from, now, 1,
                                    at != from);
        };
        const auto pressed = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        target.mouseDown(event(from, pressed));
        for (int k = 1; k <= steps; ++k)
            target.mouseDrag(event(from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps)), pressed));
        target.mouseUp(event(to, mods));
    }

    static void click(juce::Component& target, juce::ModifierKeys mods = {})
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        drag(target, centre, centre, mods, 0);
    }

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PluginEditor* ours = nullptr;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
    KZ::OpenGLComponent* view = nullptr;
};

// Noise into every input for a while; the energy of each output's last blocks.
std::vector<double> renderEnergies(PluginProcessor& p, int blocks = 24)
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
    auto* marker = panner().findMarker(0, 0);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(marker->getDirectionImage(), nullptr);
    ASSERT_NE(marker->getNumberImage(), nullptr);
    shot("panner-top-before.png");
    const float x0 = sources().getObjectPositionValue1(0, 0, false, true);
    const float y0 = sources().getObjectPositionValue2(0, 0, false, true);
    const auto before = renderEnergies(processor);
    ASSERT_GE(before.size(), 2u);

    // Towards the left wall.
    auto& receiver = marker->getMouseReceiver();
    const auto centre = receiver.getLocalBounds().getCentre().toFloat();
    drag(receiver, centre, centre + juce::Point<float>(-200.0f, 0.0f));
    EXPECT_TRUE(model().isSelected(0, 0));
    const float x1 = sources().getObjectPositionValue1(0, 0, false, true);
    EXPECT_LT(x1, x0 - 0.2f);
    EXPECT_NEAR(sources().getObjectPositionValue2(0, 0, false, true), y0, 1.0e-4f);
    const auto after = renderEnergies(processor);
    // The reverb keeps both sides sounding; the direct sound moves left.
    const auto trace = "left " + juce::String(before[0]) + " -> " + juce::String(after[0]) + ", right "
                       + juce::String(before[1]) + " -> " + juce::String(after[1]);
    EXPECT_GT(after[0], before[0]) << trace;
    EXPECT_LT(after[1], before[1]) << trace;
    EXPECT_GT(after[0] / (after[0] + after[1]), before[0] / (before[0] + before[1]) + 0.03) << trace;

    // The marker follows on the next frames.
    settle();
    EXPECT_LT(marker->getPagePosition().x, panner().getListenerMarker()->getPagePosition().x);
    shot("panner-top-after.png");
}
