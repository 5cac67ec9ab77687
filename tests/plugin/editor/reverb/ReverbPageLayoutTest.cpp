// The reverb page's own elements on an editor that holds only them: where the
// viewport and its two panels land as the editor's size changes.
#include "framework/gui/GUIElement.h"
#include "framework/gui/PluginEditorBase.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

namespace
{
// Builds an editor whose description holds just the reverb page's elements, then compares the
// rectangles that come out with fixed numbers. A rig owns the processor and the editor; the tests
// resize the editor and read bounds back from its elements, or call a slider's layout rule
// straight from the description. Bounds are read directly after a resize, with no frame run in
// between. The description's constructor names the editor while the editor's base takes the
// description as a template argument, so the editor has to be declared ahead of both.
class PageOnlyEditor;

struct PageOnlyDescription : KZ::GUIDescription
{
    explicit PageOnlyDescription(PageOnlyEditor&)
    {
        sizeSettings = std::make_unique<KZ::EditorSizeDescription>();
        // The sizes the layout test sets, 1040 to 1115 wide and 720 to 807 high, all lie between
        // these two.
        sizeSettings->sizes = { { 0, 0, 600, 600 }, { 0, 0, 4000, 2400 } };
        ReverbPageDescription::appendPage(*this);
    }
};

class PageOnlyEditor : public KZ::PluginEditorBase<PluginProcessor, PageOnlyEditor, PageOnlyDescription>
{
public:
    explicit PageOnlyEditor(PluginProcessor& p) : PluginEditorBase(p) {}
};

struct PageRig
{
    // A failed cast leaves the pointer null, which is why each test asserts on the editor before
    // using it.
    PageRig() { editor.reset(dynamic_cast<PageOnlyEditor*>(KZ::makePluginEditor<PageOnlyEditor>(processor))); }
    juce::Rectangle<int> bounds(const char* id) const
    {
        auto* element = editor->findElement(id);
        // ASSERT_NE cannot stand in a function that returns a value, so a missing element is
        // recorded here and an empty rectangle goes back to the caller.
        EXPECT_NE(element, nullptr) << id;
        return element != nullptr ? element->getBounds() : juce::Rectangle<int>();
    }
    // Declared before the editor so that it is destroyed after it; the editor is built on this
    // processor.
    PluginProcessor processor;
    std::unique_ptr<PageOnlyEditor> editor;
};
} // namespace

// A narrow editor centres the viewport by truncating division; a short
// viewport moves both panels up by a third of what it lacks.
TEST(ReverbPageLayout, ViewportAndPanelsFollowTheEditorsSize)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    PageRig rig;
    ASSERT_NE(rig.editor, nullptr);
    using R = juce::Rectangle<int>;
    // Panel positions count from the viewport. Width 1040 gives (1040 - 1043) / 2 = -1, while 1042
    // gives 0. Height 720 leaves a viewport of 620, and (620 - 635) / 3 = -5 is the upper panel's
    // y; at 807 it is (707 - 635) / 3 = 24. The lower panel's y moves twice as far: 305 - 10 = 295
    // and 305 + 48 = 353.
    const struct
    {
        int width, height;
        R viewport, main, display;
    } cases[] = {
        { 1042, 720, { 0, 100, 1043, 620 }, { 0, -5, 1043, 311 }, { 0, 295, 1043, 315 } },
        { 1040, 726, { -1, 100, 1043, 626 }, { 0, -3, 1043, 311 }, { 0, 299, 1043, 315 } },
        { 1115, 756, { 36, 100, 1043, 656 }, { 0, 7, 1043, 311 }, { 0, 319, 1043, 315 } },
        { 1115, 807, { 36, 100, 1043, 707 }, { 0, 24, 1043, 311 }, { 0, 353, 1043, 315 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        rig.editor->setSize(c.width, c.height);
        EXPECT_EQ(rig.bounds(ReverbPageIds::reverbParametersViewport), c.viewport);
        EXPECT_EQ(rig.bounds(ReverbPageIds::reverbMainGroup), c.main);
        EXPECT_EQ(rig.bounds(ReverbPageIds::revMetalImage), c.main);
        EXPECT_EQ(rig.bounds(ReverbPageIds::reverbDisplayGroup), c.display);
        EXPECT_EQ(rig.bounds(ReverbPageIds::revDisplayImage), c.display);
    }
}

// The upper panel's families: nine faders 52 pixels apart, density buttons in
// a 2 x 2 grid; knobs and faders put their value text where the table says.
TEST(ReverbPageLayout, ControlFamiliesSitOnTheirGrid)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    PageRig rig;
    ASSERT_NE(rig.editor, nullptr);
    using R = juce::Rectangle<int>;
    const auto& sliders = rig.editor->getGUIDescription()->sliders;
    // Runs a slider's layout rule without references: index 0 gives the control itself, index 1
    // its value text.
    const auto part = [&](const char* id, int index) {
        for (const auto& s : sliders)
            if (s.id == id)
                return s.layout(index, {});
        ADD_FAILURE() << id;
        return R();
    };
    EXPECT_EQ(part("slider_mfreq1", 0), R(417, 54, 36, 225));
    // Eight steps from the first fader: 417 + 8 * 52 = 833. The text below starts 9 pixels further
    // left, at 824.
    EXPECT_EQ(part("slider_mfreq9", 0), R(833, 54, 36, 225));
    EXPECT_EQ(part("slider_mfreq9", 1), R(824, 267, 50, 16));
    EXPECT_EQ(part(ReverbPageIds::freqallSlider, 1), R(294, 218, 60, 16));
    EXPECT_EQ(part(ReverbPageIds::drywetSlider, 0), R(932, 170, 51, 45));
    EXPECT_EQ(rig.bounds("button_complexity1"), R(92, 173, 29, 29));
    EXPECT_EQ(rig.bounds("button_complexity2"), R(122, 173, 29, 29));
    EXPECT_EQ(rig.bounds("button_complexity3"), R(92, 203, 29, 29));
    EXPECT_EQ(rig.bounds("button_complexity4"), R(122, 203, 29, 29));
    EXPECT_EQ(rig.bounds(ReverbPageIds::linerev2Drawing), R(755, 17, 2, 283));

    // Every element sits in the panel the table names.
    for (const char* id : { ReverbPageIds::roomSizeXSlider, "button_complexity3", ReverbPageIds::freqallSlider,
                            "slider_mfreq5", ReverbPageIds::wetButton })
        EXPECT_EQ(rig.editor->findElement(id)->getParentElement(),
                  rig.editor->findElement(ReverbPageIds::reverbMainGroup))
            << id;
    EXPECT_EQ(rig.editor->findElement(ReverbPageIds::linerev4Drawing)->getParentElement(),
              rig.editor->findElement(ReverbPageIds::reverbDisplayGroup));
}
