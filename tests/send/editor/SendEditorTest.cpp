// The send editor, made by its processor as a host would, on a real display
// with an OpenGL 3.2 core context (Xvfb and Mesa here): the panel, its frame
// update, the meters with a tone and the About window.
#include "framework/core/AudioParameter.h"
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIMetering.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "host/ScreenCapture.h"
#include "send/editor/AboutWindow.h"
#include "send/editor/PluginEditor.h"
#include "send/editor/SendEditorIds.h"
#include "tests/send/SendTestSupport.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

#include <cmath>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// Pure layout and scale: no display needed.
TEST(SendPanel, MeterLayoutFollowsTheChannelCount)
{
    using R = juce::Rectangle<int>;
    const struct
    {
        int n, k;
        R expected;
    } cases[] = {
        { 0, 0, { 310, 135, 150, 120 } },  // no inputs: the area, no bars
        { 2, 0, { 310, 135, 150, 120 } },
        { 2, 1, { 354, 145, 30, 110 } },   // two bars of 30, centred
        { 2, 2, { 354, 135, 30, 5 } },
        { 2, 3, { 385, 145, 30, 110 } },
        { 74, 147, { 457, 145, 1, 110 } }, // the last of one row of 74
        { 75, 0, { 310, 135, 150, 55 } },  // two rows: 38 and 37 meters, c = 55
        { 75, 1, { 328, 145, 2, 45 } },
        { 75, 75, { 439, 145, 2, 45 } },   // meter 37 closes row 0
        { 75, 77, { 329, 210, 2, 45 } },   // meter 38 opens row 1, centred on its 37 meters
        { 75, 78, { 329, 200, 2, 5 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SendPanel::meterPart(c.n, c.k), c.expected) << c.n << " meters, part " << c.k;
}

TEST(SendPanel, MeterFractionSpansMinus60To0Dbfs)
{
    const struct
    {
        float peak, fraction;
    } cases[] = { { 0.0f, 0.0f }, { 0.0001f, 0.0f }, { 0.001f, 0.0f }, { 0.01f, 1.0f / 9.0f },
                  { 0.1f, 4.0f / 9.0f }, { 1.0f, 1.0f }, { 4.0f, 1.2007f * 1.2007f }, { NAN, 0.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR(SendPanel::meterFraction(c.peak), c.fraction, 1e-3f) << c.peak;
}

namespace
{
struct SendEditorFixture
{
    SendEditorFixture()
    {
        TestHost::initialiseX11();
        send = SendTest::makeSend(SendTest::unusedChannel());
        editor.reset(dynamic_cast<Pellis::PluginEditor*>(send->createEditorIfNeeded()));
    }

    ~SendEditorFixture()
    {
        window.reset();
        editor.reset();
    }

    void show()
    {
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        auto* view = editor->getMainView();
        ASSERT_NE(view, nullptr);
        // The test counts the frames itself, however slowly a loaded machine runs.
        editor->stopTimer();
        ASSERT_TRUE(DisplayTesting::settle(*view)) << view->framesRendered.load();
    }

    // The editor on screen once its surface drew what this frame set; saved under `name`.
    juce::Image shoot(const juce::String& name)
    {
        frame();
        auto* view = editor->getMainView();
        EXPECT_TRUE(DisplayTesting::settle(*view));
        auto picture = TestHost::captureScreenArea(editor->getScreenBounds());
        EXPECT_TRUE(DisplayTesting::saveArtifact(picture, name));
        return picture;
    }

    // The bluest pixel around (x, y): the thin arc lands on a pixel or its neighbour.
    static int bluest(const juce::Image& picture, int x, int y)
    {
        int blue = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                blue = std::max(blue, static_cast<int>(picture.getPixelAt(x + dx, y + dy).getBlue()));
        return blue;
    }

    // Lets JUCE deliver the text editors' change messages.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }

    void type(KZ::GUITextField& field, const juce::String& text)
    {
        field.textEditor.setText(text, true);
        settle();
    }

    // As a user does, with the real pointer and keyboard: click into the
    // field, select what it holds, then type (or paste with "ctrl+v").
    static ::testing::AssertionResult typeByKeys(KZ::GUITextField& field, const juce::String& text, bool paste = false)
    {
        if (! TestHost::clickScreenAt(field.textEditor.getScreenBounds().getCentre())
            || ! pumpUntil([&] { return field.textEditor.hasKeyboardFocus(true); }, 5000))
        {
            auto* peer = field.textEditor.getPeer();
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return ::testing::AssertionFailure()
                   << "a click gave the field no focus; window focused " << (peer != nullptr && peer->isFocused())
                   << ", focus on " << (focused != nullptr ? focused->getName() + " " + typeid(*focused).name() : "nothing")
                   << ", showing " << field.textEditor.isShowing() << ", enabled " << field.textEditor.isEnabled();
        }
        TestHost::pressKeysOnScreen("ctrl+a");
        if (paste)
        {
            juce::SystemClipboard::copyTextToClipboard(text);
            TestHost::pressKeysOnScreen("ctrl+v");
        }
        else
            TestHost::typeOnScreen(text);
        const auto expected = field.maxLength > 0 ? text.substring(0, field.maxLength) : text;
        if (pumpUntil([&] { return field.textEditor.getText() == expected; }, 5000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the field holds \"" << field.textEditor.getText() << "\", focus "
                                             << field.textEditor.hasKeyboardFocus(true);
    }

    // Return, as typed: the field gives its focus away and commits.
    static ::testing::AssertionResult commitByKeys(KZ::GUITextField& field)
    {
        TestHost::pressKeysOnScreen("Return");
        if (pumpUntil([&] { return ! field.textEditor.hasKeyboardFocus(true); }, 5000))
            return ::testing::AssertionSuccess();
        auto* peer = field.textEditor.getPeer();
        return ::testing::AssertionFailure() << "the field keeps the focus, holding \"" << field.textEditor.getText()
                                             << "\", window focused " << (peer != nullptr && peer->isFocused())
                                             << ", modifiers " << juce::ModifierKeys::currentModifiers.getRawFlags();
    }

    // One frame of the editor, `ms` after the last, with the message loop given a turn.
    void frame(double ms = 1000.0 / 60.0)
    {
        now += ms;
        editor->frameTick(now);
    }

    void block(float amplitude)
    {
        juce::AudioBuffer<float> buffer(2, 480);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                buffer.setSample(c, i, amplitude * std::sin(0.0654f * static_cast<float>(i)));
        SendTest::process(*send, buffer);
    }

    template <typename T>
    T* find(const char* id) const
    {
        return dynamic_cast<T*>(editor->findElement(id));
    }

    static void click(juce::Component& inner) { PointerTesting::pressAndRelease(inner, {}); }

    int dialogs() const
    {
        int n = 0;
        for (const auto& entry : editor->getElements())
            n += entry.first == SendEditorIds::aboutWindow ? 1 : 0;
        return n;
    }

    std::unique_ptr<Pellis::PluginProcessor> send;
    std::unique_ptr<Pellis::PluginEditor> editor;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
    double now = 100000.0;
};
} // namespace

TEST(SendEditor, OpensTheFixedPanelDrawsItAndCloses)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    SendEditorFixture f;
    ASSERT_NE(f.editor, nullptr);
    EXPECT_EQ(f.editor->getComponentID(), "PluginEditor");
    EXPECT_EQ(f.editor->getWidth(), 500);
    EXPECT_EQ(f.editor->getHeight(), 300);
    f.show();
    auto* view = f.editor->getMainView();
    EXPECT_EQ(view->glErrors.load(), 0);
    const struct
    {
        const char* id;
        juce::Rectangle<int> at;
    } expected[] = {
        { SendEditorIds::mainGroup, { 0, 0, 500, 300 } },
        { KZ::DescriptionBuilding::FramedGroundIds::cornerBottomRight, { 464, 264, 36, 36 } },
        { SendEditorIds::optListBImage, { 32, 263, 436, 5 } },
        { SendEditorIds::optListBrcImage, { 468, 263, 5, 5 } },
        { SendEditorIds::aboutWindow2Button, { 310, 57, 139, 24 } },
        { SendEditorIds::passButton, { 37, 238, 100, 20 } },
        { SendEditorIds::nameTextField, { 130, 149, 150, 20 } },
        { "metering", { 310, 135, 150, 120 } },
    };
    for (const auto& e : expected)
    {
        auto* element = f.editor->findElement(e.id);
        ASSERT_NE(element, nullptr) << e.id;
        EXPECT_EQ(element->getBoundsInEditor(), e.at) << e.id;
    }
    const auto shot = f.shoot("send-editor.png");
    ASSERT_TRUE(shot.isValid());
    EXPECT_EQ(shot.getWidth(), 500);
    // The dark frame, the wordmark's accent and the knob's lit half arc at 0 dB (top of the ring).
    EXPECT_LT(shot.getPixelAt(250, 290).getBrightness(), 0.25f);
    // The pass switch lies over the display frame of the same atlas and still shows.
    int caption = 0;
    for (int y = 240; y < 256; ++y)
        for (int x = 40; x < 135; ++x)
            caption += shot.getPixelAt(x, y).getBlue() > 150 ? 1 : 0;
    EXPECT_GT(caption, 20) << "the switch's caption";
    EXPECT_GT(SendEditorFixture::bluest(shot, 205, 186), 200) << "arc at the top of the knob";
    EXPECT_EQ(view->glErrors.load(), 0);
}

TEST(SendEditor, MetersMoveWithAToneAndGiveWayToTheMessageWithoutAudio)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    SendEditorFixture f;
    f.show();
    auto* meters = f.find<KZ::GUIMetering>("metering");
    auto* message = f.editor->findElement(SendEditorIds::noAudioLabel);
    ASSERT_TRUE(meters != nullptr && message != nullptr);
    EXPECT_FALSE(message->isVisible());

    // A tone at half scale: -6 dBFS shows (1 - 6.02 / 60)^2 at once.
    f.block(0.5f);
    const auto tone = f.shoot("send-editor-tone.png");
    ASSERT_EQ(meters->getMeters().size(), 2u);
    EXPECT_NEAR(meters->getMeters()[0].level, SendPanel::meterFraction(0.5f), 0.01f);
    // Bar 0 (354..383 x 145..254) lit from the bottom to 0.81 of its height.
    EXPECT_GT(tone.getPixelAt(369, 240).getBlue(), 150);
    EXPECT_LT(tone.getPixelAt(369, 150).getBlue(), 120);
    EXPECT_TRUE(meters->isVisible());

    // Read once: no new block, and the display falls at 0.36 per second.
    const float before = meters->getMeters()[0].level;
    f.frame(100.0);
    EXPECT_NEAR(meters->getMeters()[0].level, before - 0.036f, 0.005f);

    // Ten frames without a block (that one included): the message instead of the meters.
    for (int k = 0; k < Pellis::PluginEditor::noAudioFrameLimit - 2; ++k)
        f.frame();
    EXPECT_TRUE(meters->isVisible());
    f.frame();
    EXPECT_EQ(f.editor->getNoAudioFrames(), Pellis::PluginEditor::noAudioFrameLimit);
    EXPECT_FALSE(meters->isVisible());
    EXPECT_TRUE(message->isVisible());
    f.block(0.25f);
    f.frame();
    EXPECT_TRUE(meters->isVisible());
    EXPECT_FALSE(message->isVisible());
}

TEST(SendEditor, NameFieldPassSwitchAndKnobFollowTheirValues)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    SendEditorFixture f;
    f.show();
    auto& connection = f.send->getConnection();
    auto* name = f.find<KZ::GUITextField>(SendEditorIds::nameTextField);
    ASSERT_NE(name, nullptr);

    // Typed text goes to the connection once, when the field commits; a name
    // set elsewhere shows on the next frame.
    int renames = 0;
    KZ::Receiver counter;
    connection.instanceNameChanged.connect(&counter, [&renames](const juce::String&) { ++renames; });
    const auto before = connection.getInstanceName();
    ASSERT_TRUE(SendEditorFixture::typeByKeys(*name, "Drums"));
    EXPECT_EQ(connection.getInstanceName(), before);
    EXPECT_EQ(renames, 0);
    ASSERT_TRUE(SendEditorFixture::commitByKeys(*name));
    EXPECT_EQ(connection.getInstanceName(), "Drums");
    EXPECT_EQ(renames, 1);

    // A pasted name longer than the field takes is cut before it goes anywhere.
    const juce::String pasted("Forty characters of a name pasted at once");
    ASSERT_TRUE(SendEditorFixture::typeByKeys(*name, pasted, true));
    ASSERT_TRUE(SendEditorFixture::commitByKeys(*name));
    EXPECT_EQ(connection.getInstanceName(), pasted.substring(0, name->maxLength));
    EXPECT_EQ(renames, 2);
    connection.instanceNameChanged.disconnect(&counter, true);
    connection.setInstanceName("Bass");
    f.frame();
    EXPECT_EQ(name->textEditor.getText(), "Bass");

    // A name longer than the field takes shows cut, and stays whole on the link.
    const juce::String longName("Overheads left and right");
    connection.setInstanceName(longName);
    f.frame();
    SendEditorFixture::settle();
    f.frame();
    SendEditorFixture::settle();
    EXPECT_EQ(name->textEditor.getText(), longName.substring(0, name->maxLength));
    EXPECT_EQ(connection.getInstanceName(), longName);
    connection.setInstanceName("Bass");
    f.frame();
    SendEditorFixture::settle();

    // While the field holds the keyboard focus the frame keeps what is typed.
    name->textEditor.grabKeyboardFocus();
    if (pumpUntil([&] { return name->textEditor.hasKeyboardFocus(true); }, 2000))
    {
        f.type(*name, "Vox");
        connection.setInstanceName("Other");
        f.type(*name, "Vocals");
        f.frame();
        EXPECT_EQ(name->textEditor.getText(), "Vocals");
        juce::Component::unfocusAllComponents();
    }

    auto* pass = f.find<KZ::GUIButton>(SendEditorIds::passButton);
    ASSERT_NE(pass, nullptr);
    auto& kernel = f.send->getKernel();
    ASSERT_FALSE(kernel.passThrough.load());
    SendEditorFixture::click(*pass->getComponents().front());
    EXPECT_TRUE(kernel.passThrough.load());
    SendEditorFixture::click(*pass->getComponents().front());
    EXPECT_FALSE(kernel.passThrough.load());
    // A restored flag shows on the next refresh.
    kernel.passThrough = true;
    f.frame();
    f.frame();
    EXPECT_TRUE(pass->getToggleState());

    auto* knob = f.find<KZ::GUISlider>(SendEditorIds::gainSlider);
    ASSERT_NE(knob, nullptr);
    auto* gain = f.send->findParameter("gain");
    for (const auto& [normalised, db] : { std::pair { 0.0f, -36.0f }, { 0.5f, 0.0f }, { 1.0f, 36.0f } })
    {
        gain->setValueNotifyingHost(normalised);
        f.frame();
        f.frame();
        EXPECT_NEAR(knob->getValue(), db, 0.01f) << normalised;
        EXPECT_NEAR(knob->getProportion(), normalised, 0.001f);
    }
    const auto shot = f.shoot("send-editor-full-gain.png");
    // Full arc: lit at its lower right end too.
    EXPECT_GT(SendEditorFixture::bluest(shot, 222, 227), 200);
}

TEST(SendEditor, AboutWindowOpensOnceKeepsTheDefaultGainAndClosesWithTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    SendEditorFixture f;
    f.show();
    auto* about = f.find<KZ::GUIButton>(SendEditorIds::aboutWindowButton);
    auto* about2 = f.find<KZ::GUIButton>(SendEditorIds::aboutWindow2Button);
    ASSERT_TRUE(about != nullptr && about2 != nullptr);
    SendEditorFixture::click(*about->getComponents().front());
    SendEditorFixture::click(*about2->getComponents().front());
    ASSERT_NE(f.editor->getAboutWindow(), nullptr);
    EXPECT_EQ(f.dialogs(), 1);
    // A VST3 build has no delay row.
    EXPECT_EQ(f.editor->findElement(SendEditorIds::delayTextField), nullptr);
    EXPECT_EQ(f.editor->findElement(SendEditorIds::delayLabel), nullptr);
    // The typeface's licence asks for this credit.
    auto* credit = f.find<KZ::GUILabel>(SendEditorIds::aboutFontLabel);
    ASSERT_TRUE(credit != nullptr && ! credit->lineLabels.empty());
    EXPECT_TRUE(credit->lineLabels.front()->getText().contains("SIL Open Font License"));
    auto* dialog = f.editor->getAboutWindow()->getDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog->getWindow() != nullptr && dialog->getWindow()->isShowing(); }, 5000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    const auto shot = TestHost::captureScreenArea(dialog->getWindow()->getScreenBounds());
    EXPECT_TRUE(DisplayTesting::saveArtifact(shot, "send-about-window.png"));

    auto* field = f.find<KZ::GUITextField>(SendEditorIds::defaultgainTextField);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->textEditor.getText(), "0");
    auto& kernel = f.send->getKernel();
    const struct
    {
        const char* typed;
        float stored;
    } cases[] = { { "100", 36.0f }, { "-50", -36.0f }, { "abc", 0.0f }, { "3.7", 3.0f }, { "12", 12.0f } };
    const auto settingsFile = Pellis::AudioKernel::settingsOptions().getDefaultFile();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const auto stored = kernel.getDefaultGain();
        const auto fileBefore = settingsFile.loadFileAsString();
        // Nothing is stored while the user types...
        ASSERT_TRUE(SendEditorFixture::typeByKeys(*field, c.typed));
        EXPECT_EQ(kernel.getDefaultGain(), stored);
        EXPECT_EQ(settingsFile.loadFileAsString(), fileBefore);
        // ...and the value as the kernel keeps it once the field commits.
        ASSERT_TRUE(SendEditorFixture::commitByKeys(*field));
        EXPECT_EQ(kernel.getDefaultGain(), c.stored);
        const juce::PropertiesFile settings(Pellis::AudioKernel::settingsOptions());
        EXPECT_FLOAT_EQ(static_cast<float>(settings.getDoubleValue("defaultgain", -99.0)), c.stored);
        EXPECT_EQ(field->textEditor.getText(), juce::String(juce::roundToInt(c.stored)));
    }
    EXPECT_EQ(Pellis::AboutWindow::typedInteger(" 7dB"), 7);

    // Closed by its own window: removed later, then opened again with the current value.
    delete dialog->getWindow();
    ASSERT_TRUE(pumpUntil([&] { return f.editor->getAboutWindow() == nullptr; }, 5000));
    EXPECT_EQ(f.dialogs(), 0);
    SendEditorFixture::click(*about->getComponents().front());
    ASSERT_NE(f.editor->getAboutWindow(), nullptr);
    EXPECT_EQ(f.dialogs(), 1);
    EXPECT_EQ(f.find<KZ::GUITextField>(SendEditorIds::defaultgainTextField)->textEditor.getText(), "12");

    // Closing the editor while the window is open takes both.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    f.window.reset();
    f.editor.reset();
    EXPECT_LT(juce::Desktop::getInstance().getNumComponents(), windows);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    kernel.setDefaultGain(0.0f);
}
