// The piano keyboard: key instances laid out over the width, hover and pressed
// highlights, and the notes the keyboard reports.
#include "framework/gui/GUIPiano.h"
#include "framework/opengl/OpenGLElement.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/OpenEditor.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// The key pictures: a white key with a grey edge and a black key, 40 x 200 each.
const juce::MemoryBlock& keysPng()
{
    static const juce::MemoryBlock png = [] {
        juce::Image image(juce::Image::ARGB, 80, 200, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::grey);
            g.fillRect(0, 0, 40, 200);
            g.setColour(juce::Colours::white);
            g.fillRect(2, 0, 36, 198);
            g.setColour(juce::Colour(0xff101010));
            g.fillRect(40, 0, 40, 200);
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        return out.getMemoryBlock();
    }();
    return png;
}

// 36 white keys of 20 pixels (notes 36 to 96) at (10, 100), 100 high.
void describePiano(KZ::GUIDescription& d)
{
    setSizes(d, 800, 300, true);
    // Two elements, the black keys drawn after the white ones.
    for (const char* name : { "whiteKeys", "blackKeys" })
    {
        auto& keys = d.addDescriptor<KZ::OGLTextureAtlasDescriptor>(name);
        keys.imageData = keysPng().getData();
        keys.imageDataSize = static_cast<int>(keysPng().getSize());
        keys.region = { 0, 0, 80, 200 };
        keys.useOverlayColour = true;
        keys.useVisibility = true;
    }
    KZ::PianoDescription p;
    p.id = "piano_main";
    p.references = { "" };
    p.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(10, 100, 720, 100); };
    p.textures = { { "whiteKeys", { 0, 0, 40, 200 }, 0 }, { "blackKeys", { 40, 0, 40, 200 }, 0 } };
    p.setup = [](KZ::GUIPiano& piano) { piano.keyboard.setAvailableRange(36, 96); };
    d.pianos = { p };
}

juce::MouseEvent at(juce::Component& c, juce::Point<float> p, bool down = false)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                            down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

struct Open
{
    Open()
    {
        processor.describe = describePiano;
        editor.reset(static_cast<TestGuiEditor*>(processor.createEditor()));
        // The real pointer stays clear of the window: only the synthesised events move over the keys.
        juce::Desktop::setMousePosition({ 1500, 900 });
        // The toolkit keyboard finds the key under the mouse by hit-testing down from
        // a window: the editor is shown.
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        piano = dynamic_cast<KZ::GUIPiano*>(editor->findElement("piano_main"));
    }
    ~Open() { window.reset(); }

    juce::Colour overlay(bool black, int index)
    {
        auto* element = black ? piano->getBlackKeyElement() : piano->getWhiteKeyElement();
        const int id = black ? piano->getBlackOverlayIds()[static_cast<size_t>(index)]
                             : piano->getWhiteKeyIds()[static_cast<size_t>(index)];
        const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
        return element->findInstance(id)->overlayColour;
    }

    KZ::OpenGLElement::InstanceFrame frame(int id)
    {
        auto* element = piano->getWhiteKeyElement();
        const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
        return element->findInstance(id)->frames.front();
    }

    TestGuiProcessor processor;
    std::unique_ptr<TestGuiEditor> editor;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
    KZ::GUIPiano* piano = nullptr;
};

#define SKIP_WITHOUT_DISPLAY()                                                                                         \
    if (! hasDisplay())                                                                                                \
        GTEST_SKIP() << "no display (run under Xvfb)";                                                                 \
    TestHost::initialiseX11()
} // namespace

TEST(Piano, KeysAreInstancesSpreadOverTheWidthWithBlackKeysOnTheBoundaries)
{
    SKIP_WITHOUT_DISPLAY();
    Open open;
    ASSERT_NE(open.piano, nullptr);
    EXPECT_EQ(open.piano->getWhiteKeyIds().size(), 36u);
    EXPECT_EQ(open.piano->getBlackKeyIds().size(), 25u);
    EXPECT_EQ(open.piano->getBlackOverlayIds().size(), 25u);
    {
        auto* white = open.piano->getWhiteKeyElement();
        auto* black = open.piano->getBlackKeyElement();
        const KZ::ScopedRenderLock lock(white->getHost().getRenderLock());
        EXPECT_EQ(white->getNumInstances() + black->getNumInstances(), 86) << "overlays included";
    }
    const auto& black = open.piano->keyboard.blackKeyRects;
    const auto& white = open.piano->keyboard.whiteKeyRects;
    ASSERT_EQ(white.size(), 36u);
    ASSERT_EQ(black.size(), 25u);
    EXPECT_EQ(white[3].note, 41);
    EXPECT_DOUBLE_EQ(white[3].x, 60.0);
    EXPECT_DOUBLE_EQ(white[3].width, 20.0);
    // D sharp, after two white keys: 30 .. 50; F sharp after four: 70 .. 90, 70 pixels of the 100
    // (length proportion 0.7).
    EXPECT_EQ(black[1].note, 39);
    EXPECT_DOUBLE_EQ(black[1].x, 30.0);
    EXPECT_EQ(black[2].note, 42);
    EXPECT_DOUBLE_EQ(black[2].x, 70.0);
    EXPECT_DOUBLE_EQ(black[2].width, 20.0);
    EXPECT_NEAR(black[2].height, 70.0, 1e-4);
    {
        auto* keys = open.piano->getBlackKeyElement();
        const KZ::ScopedRenderLock lock(keys->getHost().getRenderLock());
        const auto key = keys->findInstance(open.piano->getBlackKeyIds()[2])->frames.front();
        const auto inset = keys->findInstance(open.piano->getBlackOverlayIds()[2])->frames.front();
        // Frames keep y upwards with a negative height; the overlay is one pixel in on each side.
        EXPECT_DOUBLE_EQ(key.width, 20.0);
        EXPECT_NEAR(key.height, -70.0, 1e-4);
        EXPECT_DOUBLE_EQ(inset.width, 18.0);
        EXPECT_NEAR(inset.height, -69.0, 1e-4);
    }
    const auto f = open.frame(open.piano->getWhiteKeyIds()[3]);
    EXPECT_DOUBLE_EQ(f.width, 20.0);
    EXPECT_DOUBLE_EQ(f.height, -100.0);
    // The toolkit keyboard finds the same keys under the mouse: F sharp at x 75 high up, F below it.
    EXPECT_EQ(open.piano->keyboard.getNoteAndVelocityAtPosition({ 75.0f, 30.0f }).note, 42);
    EXPECT_EQ(open.piano->keyboard.getNoteAndVelocityAtPosition({ 75.0f, 90.0f }).note, 41);
    EXPECT_EQ(open.piano->keyboard.getNoteAndVelocityAtPosition({ 719.0f, 90.0f }).note, 96) << "the range fills the width";
}

TEST(Piano, HoverAndPressHighlightKeysAndTheKeyboardReportsItsNotes)
{
    SKIP_WITHOUT_DISPLAY();
    Open open;
    ASSERT_NE(open.piano, nullptr);
    auto& keyboard = open.piano->keyboard;
    std::vector<std::tuple<int, bool>> notes;
    std::vector<bool> hovers;
    KZ::Receiver listener;
    open.piano->noteChanged.connect(&listener, [&](int, int note, float, bool on) { notes.emplace_back(note, on); });
    open.piano->hoverChanged.connect(&listener, [&](bool in) { hovers.push_back(in); });
    const auto hover = open.piano->hoverColour;
    const auto pressed = open.piano->pressedColour;

    keyboard.mouseEnter(at(keyboard, { 75.0f, 30.0f }));
    EXPECT_EQ(hovers, (std::vector<bool> { true }));
    EXPECT_EQ(open.overlay(true, 2), hover) << "F sharp";
    // Down onto the white key below: the black overlay is itself again first.
    keyboard.mouseMove(at(keyboard, { 75.0f, 90.0f }));
    EXPECT_EQ(open.overlay(true, 2), juce::Colours::transparentBlack);
    EXPECT_EQ(open.overlay(false, 3), hover) << "F";

    keyboard.mouseDown(at(keyboard, { 75.0f, 90.0f }, true));
    EXPECT_EQ(open.overlay(false, 3), pressed);
    keyboard.mouseUp(at(keyboard, { 75.0f, 90.0f }));
    EXPECT_EQ(notes, (std::vector<std::tuple<int, bool>> { { 41, true }, { 41, false } }));
    EXPECT_EQ(open.overlay(false, 3), hover) << "released under the mouse: hovered again";

    // The marked note: hovering leaves it alone, a click still shows it pressed.
    keyboard.mouseMove(at(keyboard, { 300.0f, 90.0f }));
    open.piano->markedNote = 41;
    keyboard.mouseMove(at(keyboard, { 75.0f, 90.0f }));
    EXPECT_EQ(open.overlay(false, 3), juce::Colours::transparentBlack);
    keyboard.mouseDown(at(keyboard, { 75.0f, 90.0f }, true));
    EXPECT_EQ(open.overlay(false, 3), pressed);
    keyboard.mouseUp(at(keyboard, { 75.0f, 90.0f }));

    keyboard.mouseExit(at(keyboard, { -5.0f, -5.0f }));
    EXPECT_EQ(hovers, (std::vector<bool> { true, false }));
    EXPECT_EQ(keyboard.hoveredKey, -1);
    for (int i = 0; i < 36; ++i)
        ASSERT_NE(open.overlay(false, i), hover) << i;
}

TEST(PianoOnDisplay, DrawsItsKeysAndTheHoveredOne)
{
    SKIP_WITHOUT_DISPLAY();
    Open open;
    auto& keyboard = open.piano->keyboard;
    keyboard.mouseEnter(at(keyboard, { 65.0f, 90.0f })); // F
    auto* view = open.editor->getMainView();
    const auto shot = EditorShots::shoot(*open.editor, open.editor->getMainView(), "piano-opengl.png");
    ASSERT_TRUE(shot.isValid());
    // In the keyboard (10 to the right in the editor): E at 40 .. 60, F sharp at 70 .. 90 high up, F at 60 .. 80.
    const auto whiteKey = shot.getPixelAt(10 + 50, 100 + 85);
    const auto blackKey = shot.getPixelAt(10 + 80, 100 + 30);
    const auto hovered = shot.getPixelAt(10 + 65, 100 + 85);
    EXPECT_GT(whiteKey.getBrightness(), 0.9f) << whiteKey.toDisplayString(false);
    EXPECT_LT(blackKey.getBrightness(), 0.2f) << blackKey.toDisplayString(false);
    EXPECT_GT(hovered.getBlue(), 200) << hovered.toDisplayString(false);
    EXPECT_LT(hovered.getRed(), 200) << "tinted blue: " << hovered.toDisplayString(false);
    EXPECT_EQ(view->glErrors.load(), 0);
}
