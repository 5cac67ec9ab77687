// The editors' look: the colour table on real toolkit components, drawn into
// an image (saved under test-artifacts for a person to look at) and checked
// pixel by pixel, and the drawing rules' edge cases.
#include "framework/gui/EditorFont.h"
#include "framework/gui/LookAndFeelCommons.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
std::unique_ptr<TestGuiEditor> openEditor(TestGuiProcessor& processor)
{
    return std::unique_ptr<TestGuiEditor>(static_cast<TestGuiEditor*>(processor.createEditor()));
}

const juce::Colour panelColour(0xff161b20);
const juce::Colour windowColour(0xff1b2228);

// A small panel of the components the elements use, as a page would set them up.
class Showcase : public juce::Component
{
public:
    explicit Showcase(juce::LookAndFeel& lf) : window("Preset", windowColour, juce::DocumentWindow::closeButton, false)
    {
        setLookAndFeel(&lf);
        // The table leaves group outlines and titles black; pages give theirs.
        group.setText("Output");
        group.setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xff2e424c));
        group.setColour(juce::GroupComponent::textColourId, juce::Colour(0xff8fa5b0));
        addAndMakeVisible(group);
        bypass.setButtonText("Bypass");
        bypass.setClickingTogglesState(true);
        bypass.setToggleState(true, juce::dontSendNotification);
        addAndMakeVisible(bypass);
        mute.setButtonText("Mute");
        addAndMakeVisible(mute);
        gain.setText("Gain  -3.0 dB", juce::dontSendNotification);
        gain.setColour(juce::Label::textColourId, juce::Colour(0xffd8e4ea));
        addAndMakeVisible(gain);
        layout.addItemList({ "Stereo", "5.1", "7.1.4" }, 1);
        layout.setSelectedId(1, juce::dontSendNotification);
        addAndMakeVisible(layout);
        content.setSize(180, 600);
        viewport.setViewedComponent(&content, false);
        viewport.setScrollBarsShown(true, false);
        addAndMakeVisible(viewport);
        addAndMakeVisible(menu);
        window.setUsingNativeTitleBar(false);
        window.setTitleBarHeight(26);
        addAndMakeVisible(window);
        setSize(720, 400);
    }

    ~Showcase() override
    {
        for (auto* c : getChildren())
            c->setLookAndFeel(nullptr);
        setLookAndFeel(nullptr);
    }

    void paint(juce::Graphics& g) override { g.fillAll(panelColour); }

    void resized() override
    {
        group.setBounds(20, 20, 220, 200);
        bypass.setBounds(40, 50, 90, 28);
        mute.setBounds(140, 50, 80, 28);
        gain.setBounds(40, 95, 180, 24);
        layout.setBounds(40, 135, 180, 26);
        viewport.setBounds(270, 20, 180, 200);
        menu.setBounds(480, 20, 200, 130);
        window.setBounds(270, 250, 300, 120);
    }

    // Rows in the scrolled content, so the bar has something to scroll.
    struct Rows : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            for (int row = 0; row < 20; ++row)
            {
                g.setColour(row % 2 == 0 ? juce::Colour(0xff1e252b) : juce::Colour(0xff192026));
                g.fillRect(0, row * 30, getWidth(), 30);
            }
        }
    };

    // What a popup menu draws: its background, a highlighted, a ticked and a
    // plain item, a separator.
    struct Menu : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            auto& lf = getLookAndFeel();
            lf.drawPopupMenuBackground(g, getWidth(), getHeight());
            const int h = 26;
            lf.drawPopupMenuItem(g, { 4, 6, getWidth() - 8, h }, false, true, true, false, false, "Large Hall", {}, nullptr, nullptr);
            lf.drawPopupMenuItem(g, { 4, 6 + h, getWidth() - 8, h }, false, true, false, true, false, "Chamber", {}, nullptr, nullptr);
            lf.drawPopupMenuItem(g, { 4, 6 + 2 * h, getWidth() - 8, 10 }, true, false, false, false, false, {}, {}, nullptr, nullptr);
            lf.drawPopupMenuItem(g, { 4, 16 + 2 * h, getWidth() - 8, h }, false, false, false, false, true, "Plate", {}, nullptr, nullptr);
        }
    };

    juce::GroupComponent group;
    juce::TextButton bypass, mute;
    juce::Label gain;
    juce::ComboBox layout;
    juce::Viewport viewport;
    Rows content;
    Menu menu;
    juce::DocumentWindow window;
};

bool near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Some pixel of the area is within the tolerance of `colour`.
bool anyPixelNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near(image.getPixelAt(x, y), colour, tolerance))
                return true;
    return false;
}

::testing::AssertionResult pixelIs(const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
{
    const auto actual = image.getPixelAt(x, y);
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << actual.toDisplayString(true) << ", not "
                                         << expected.toDisplayString(true);
}
} // namespace

TEST(LookAndFeel, TheColourTableShowsOnButtonsMenusLabelsScrollBarsAndWindows)
{
    TestGuiProcessor processor;
    processor.toolkitKinds = true;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 400, 300, false); };
    auto editor = openEditor(processor);
    auto* lf = dynamic_cast<KZ::LookAndFeelCommons*>(editor->getGUIDescription()->lookAndFeel.get());
    ASSERT_NE(lf, nullptr);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), lf);
    // The embedded typeface is the editor font, 13 points less a tenth in height.
    EXPECT_EQ(editor->font.getTypefaceName(), "Inter");
    EXPECT_NEAR(editor->font.getHeightInPoints(), 13.0f * 0.9f, 0.01f);

    Showcase showcase(*lf);
    auto shot = showcase.createComponentSnapshot(showcase.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(DisplayTesting::saveArtifact(shot, "look-and-feel.png"));

    // Buttons: on and off both in the darkened grey, away from their text.
    EXPECT_TRUE(pixelIs(shot, 44, 64, juce::Colour(0xff3c3c3c)));
    EXPECT_TRUE(pixelIs(shot, 144, 64, juce::Colour(0xff3c3c3c)));
    // Combo box: its fill and its outline.
    EXPECT_TRUE(pixelIs(shot, 44, 148, juce::Colour(0xff222d33)));
    EXPECT_TRUE(pixelIs(shot, 100, 135, juce::Colour(0xff2e424c), 12));
    // Label text: light pixels on the panel where the text is.
    EXPECT_TRUE(anyPixelNear(shot, { 40, 95, 100, 24 }, juce::Colour(0xffd8e4ea), 40));
    // Scroll bar thumb: the table's blue at half alpha over the rows.
    const auto thumbOver = juce::Colour(0xff1e252b).interpolatedWith(juce::Colour(0xff66ccff), 128.0f / 255.0f);
    const int barX = 270 + 180 - showcase.viewport.getScrollBarThickness() / 2;
    EXPECT_TRUE(pixelIs(shot, barX, 30, thumbOver, 6));
    // Popup menu: its translucent background, the highlighted item, blue item text.
    const auto menuBackground = panelColour.interpolatedWith(juce::Colour(0xff090b0d), 0xe6 / 255.0f);
    EXPECT_TRUE(pixelIs(shot, 480 + 100, 20 + 125, menuBackground));
    const auto highlighted = menuBackground.interpolatedWith(juce::Colour(0xff66ccff), 0x40 / 255.0f);
    EXPECT_TRUE(pixelIs(shot, 480 + 190, 20 + 8, highlighted, 4));
    EXPECT_TRUE(anyPixelNear(shot, { 480 + 20, 20 + 32, 100, 26 }, juce::Colour(0xff66ccff), 30));
    EXPECT_TRUE(anyPixelNear(shot, { 480 + 20, 20 + 6, 100, 26 }, juce::Colour(0xff66ccff), 30));
    // Window: its background and its title in the table's blue.
    EXPECT_TRUE(pixelIs(shot, 280, 360, windowColour));
    EXPECT_TRUE(anyPixelNear(shot, { 370, 250, 100, 26 }, juce::Colour(0xff66ccff), 30));
}

TEST(LookAndFeel, DrawingRulesAtTheirEdges)
{
    KZ::LookAndFeelCommons lf(nullptr, nullptr, 0);
    // Separators of a menu with no standard height are 10 high.
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize({}, true, 0, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 10);
    lf.getIdealPopupMenuItemSize({}, true, 30, w, h);
    EXPECT_EQ(h, 3);
    lf.getIdealPopupMenuItemSize("Item", false, 24, w, h);
    EXPECT_EQ(h, 24);
    EXPECT_GT(w, 48);

    // Window buttons: close, minimise and maximise only.
    for (const int type : { 1, 2, 4 })
    {
        std::unique_ptr<juce::Button> button(lf.createDocumentWindowButton(type));
        EXPECT_NE(button, nullptr) << type;
    }
    for (const int type : { 0, 3, 5 })
        EXPECT_EQ(std::unique_ptr<juce::Button>(lf.createDocumentWindowButton(type)), nullptr) << type;

    // Label text is drawn at twice the size and brought to the render scale.
    const juce::Font font(14.0f);
    EXPECT_EQ(KZ::LookAndFeelCommons::renderSupersampledText("A", font, juce::Colours::white, juce::Justification::centred,
                                                             { 60, 20 }, 1.0f, 1.3f)
                  .getBounds(),
              juce::Rectangle<int>(0, 0, 60, 20));
    EXPECT_EQ(KZ::LookAndFeelCommons::renderSupersampledText("A", font, juce::Colours::white, juce::Justification::centred,
                                                             { 60, 20 }, 2.0f, 1.3f)
                  .getBounds(),
              juce::Rectangle<int>(0, 0, 120, 40));

    // A group without a title draws no outline.
    juce::GroupComponent group;
    group.setColour(juce::GroupComponent::outlineColourId, juce::Colours::white);
    group.setSize(100, 60);
    juce::Image image(juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g(image);
        lf.drawGroupComponentOutline(g, 100, 60, {}, juce::Justification::left, group);
    }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
    // With a title: the left edge is drawn.
    {
        juce::Graphics g(image);
        lf.drawGroupComponentOutline(g, 100, 60, "Main", juce::Justification::left, group);
    }
    EXPECT_EQ(image.getPixelAt(0, 40).getARGB(), 0xffffffffu);
}

namespace
{
// Counts the shapes filled through it.
class CountingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit CountingRenderer(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}
    void fillPath(const juce::Path& path, const juce::AffineTransform& transform) override
    {
        ++fills;
        juce::LowLevelGraphicsSoftwareRenderer::fillPath(path, transform);
    }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override
    {
        ++fills;
        juce::LowLevelGraphicsSoftwareRenderer::fillRect(r, replace);
    }
    void fillRect(const juce::Rectangle<float>& r) override
    {
        ++fills;
        juce::LowLevelGraphicsSoftwareRenderer::fillRect(r);
    }
    int fills = 0;
};
} // namespace

// A button on a clear background (most show pictures) fills nothing, in any
// state: each fill would be a draw of the OpenGL composite; a coloured one fills.
TEST(LookAndFeel, AButtonOnAClearBackgroundFillsNothing)
{
    KZ::LookAndFeelCommons lf(nullptr, nullptr, 0);
    juce::TextButton button;
    button.setSize(40, 20);
    button.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0x00ffffff));
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    const auto fillsOfBackground = [&](bool highlighted, bool down) {
        CountingRenderer renderer(image);
        {
            juce::Graphics g(renderer);
            lf.drawButtonBackground(g, button, {}, highlighted, down);
        }
        return renderer.fills;
    };
    button.setClickingTogglesState(true);
    for (const auto& [on, highlighted, down] : std::vector<std::tuple<bool, bool, bool>> { { false, false, false },
                                                                                           { false, true, false },
                                                                                           { false, true, true },
                                                                                           { true, false, false },
                                                                                           { true, true, false } })
    {
        SCOPED_TRACE(testing::Message() << on << highlighted << down);
        button.setToggleState(on, juce::dontSendNotification);
        EXPECT_EQ(fillsOfBackground(highlighted, down), 0);
    }
    EXPECT_EQ(image.getPixelAt(20, 10).getARGB(), 0u);
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff3c3c3c));
    button.setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(fillsOfBackground(false, false), 1);
    EXPECT_EQ(image.getPixelAt(20, 10).getARGB(), 0xff3c3c3cu);
}

TEST(LookAndFeel, ClosingOneOfTwoEditorsLeavesTheOthersLookAsTheDefault)
{
    TestGuiProcessor first, second;
    for (auto* p : { &first, &second })
        p->describe = [](KZ::GUIDescription& d) { setSizes(d, 400, 300, false); };
    auto a = openEditor(first);
    auto* lookA = a->getGUIDescription()->lookAndFeel.get();
    {
        auto b = openEditor(second);
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), b->getGUIDescription()->lookAndFeel.get());
    }
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), lookA);
    a.reset();
    EXPECT_EQ(dynamic_cast<KZ::LookAndFeelCommons*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
