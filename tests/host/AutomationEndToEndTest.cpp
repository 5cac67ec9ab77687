// Automation requests made in the real bundle's editor, with real input
// events (XTest), as the host sees them.
#include "host/HostedPlugin.h"
#include "host/ScreenCapture.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>

using TestHost::HostedPlugin;

namespace
{
// Input as a user's: the server routes it to the window under the pointer.
class FakeInput
{
public:
    FakeInput() : display(XOpenDisplay(nullptr)) {}
    ~FakeInput()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    bool isOpen() const noexcept { return display != nullptr; }

    void click(juce::Point<int> at, bool alt = false)
    {
        const auto alternate = XKeysymToKeycode(display, XK_Alt_L);
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        flushAndWait();
        if (alt)
            XTestFakeKeyEvent(display, alternate, True, CurrentTime);
        flushAndWait();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        flushAndWait();
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        if (alt)
            XTestFakeKeyEvent(display, alternate, False, CurrentTime);
        flushAndWait();
    }

private:
    void flushAndWait()
    {
        XFlush(display);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(120);
    }

    Display* display;
};

// The host's side of a parameter: every value the plug-in reports.
struct Watch : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float value) override
    {
        last = value;
        ++count;
    }
    void parameterGestureChanged(int, bool) override {}
    std::atomic<int> count { 0 };
    std::atomic<float> last { -1.0f };
};

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

// Alt-click on the reverb page's Snapshots tab in the bundle's editor puts
// the snapshot selection on the first free host slot: the host hears that
// slot take the selection's value. The lane's setup dialog then moves it to
// host slot 3, which the host hears take the value in turn.
TEST(AutomationEndToEnd, AltClickPutsTheSnapshotSelectionOnASlotAndTheLaneSetupMovesIt)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display; the test command runs this under Xvfb";
    TestHost::initialiseX11();
    FakeInput input;
    ASSERT_TRUE(input.isOpen());
    juce::String error;
    auto plugin = HostedPlugin::load(juce::File(TESSARIL_CORVALLO_VST3), 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    const auto params = plugin->getOwnParameters();
    ASSERT_EQ(params.size(), 513);
    // The first snapshot's value differs from the slot's own default.
    params[0]->setValueNotifyingHost(0.6f);
    Watch slot;
    params[0]->addListener(&slot);

    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->getInstance().createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    juce::DocumentWindow window("Tessaril Corvallo", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar(false);
    window.setTitleBarHeight(0);
    window.setContentNonOwned(editor.get(), true);
    window.setTopLeftPosition(0, 0);
    window.setVisible(true);
    window.toFront(false);
    // Clicks go where the editor has drawn itself: wait for its first frame
    // (a loaded machine takes seconds), not a fixed time.
    const auto drawn = [&] {
        const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
        const auto ground = shot.isValid() ? shot.getPixelAt(0, 0) : juce::Colour();
        for (int y = 0; shot.isValid() && y < shot.getHeight(); y += 7)
            for (int x = 0; x < shot.getWidth(); x += 7)
                if (shot.getPixelAt(x, y) != ground)
                    return true;
        return false;
    };
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    ASSERT_TRUE(DisplayTesting::pumpUntil(drawn, 20000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    ASSERT_EQ(editor->getWidth(), 1115);

    const auto origin = editor->getScreenPosition();
    // The help overlay's "Close" first, then the "Reverb" page.
    input.click(origin + juce::Point<int> { 1044, 776 });
    input.click(origin + juce::Point<int> { 433, 71 });
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    EXPECT_TRUE(DisplayTesting::saveArtifact(TestHost::captureScreenArea(editor->getScreenBounds()),
                                             "host-automation-reverb-page.png"));
    const int before = slot.count.load();
    input.click(origin + juce::Point<int> { 475, 480 }, true);
    ASSERT_TRUE(DisplayTesting::pumpUntil([&] { return slot.count.load() > before; }, 5000));
    // One snapshot: the selection's normalised value is 0.
    EXPECT_FLOAT_EQ(slot.last.load(), 0.0f);
    EXPECT_FLOAT_EQ(params[0]->getValue(), 0.0f);

    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    EXPECT_TRUE(DisplayTesting::saveArtifact(TestHost::captureScreenArea({ 0, 0, 1400, 900 }),
                                             "host-automation-request.png"));

    // Close the alert, open the automation tab and the lane's setup, and move
    // the lane to host slot 3 in the host index box's menu.
    Watch third;
    params[2]->setValueNotifyingHost(0.6f);
    params[2]->addListener(&third);
    // A window or menu the bundle opens is clicked only once it is drawn: the
    // screen around it has changed and holds still for a moment.
    const auto clickAndWaitForDrawing = [&](juce::Point<int> at, juce::Rectangle<int> area) {
        const auto before = TestHost::captureScreenArea(area);
        input.click(origin + at);
        juce::Image last;
        int still = 0;
        return DisplayTesting::pumpUntil(
            [&] {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
                const auto now = TestHost::captureScreenArea(area);
                const bool changed = ! sameImage(now, before);
                still = changed && last.isValid() && sameImage(now, last) ? still + 1 : 0;
                last = now;
                return still >= 2;
            },
            10000);
    };
    input.click(origin + juce::Point<int> { 792, 303 });
    input.click(origin + juce::Point<int> { 599, 480 });
    ASSERT_TRUE(clickAndWaitForDrawing({ 679, 534 }, { origin.x + 200, origin.y + 150, 700, 500 }));
    ASSERT_TRUE(clickAndWaitForDrawing({ 557, 621 }, { origin.x + 480, origin.y + 520, 220, 540 }));
    EXPECT_TRUE(DisplayTesting::saveArtifact(TestHost::captureScreenArea({ 0, 0, 1400, 1080 }),
                                             "host-automation-lane-setup.png"));
    const int thirdBefore = third.count.load();
    // Items of 20 pixels: "<not assigned>", "1" (shown), "2", "3".
    input.click(origin + juce::Point<int> { 530, 662 });
    ASSERT_TRUE(DisplayTesting::pumpUntil([&] { return third.count.load() > thirdBefore; }, 5000));
    EXPECT_FLOAT_EQ(third.last.load(), 0.0f);
    EXPECT_FLOAT_EQ(params[2]->getValue(), 0.0f);
    params[2]->removeListener(&third);
    params[0]->removeListener(&slot);
    window.clearContentComponent();
    editor.reset();
}
