// Button elements in an editor, drawn by OpenGL and as components, driven by
// mouse events through the window's peer as the display delivers them.
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUILabel.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "tests/framework/gui/ElementsOnDisplay.h"

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;
using namespace ElementsOnDisplay;

// State strips: A (mode 0) red over blue; B (mode 1) red, green, blue; C
// (mode 2) red, yellow, blue, magenta; D (mode 0 nine-patch) a white frame
// of 20 atlas pixels round a black centre, then the same in cyan.
const juce::MemoryBlock& atlasPng()
{
    static const juce::MemoryBlock png = [] {
        juce::Image image(juce::Image::ARGB, 400, 400, true);
        {
            juce::Graphics g(image);
            const auto fill = [&](juce::Colour c, int x, int y, int w, int h) {
                g.setColour(c);
                g.fillRect(x, y, w, h);
            };
            fill(juce::Colours::red, 0, 0, 100, 50);
            fill(juce::Colours::blue, 0, 50, 100, 50);
            fill(juce::Colours::red, 100, 0, 100, 50);
            fill(juce::Colours::lime, 100, 50, 100, 50);
            fill(juce::Colours::blue, 100, 100, 100, 50);
            fill(juce::Colours::red, 200, 0, 100, 50);
            fill(juce::Colours::yellow, 200, 50, 100, 50);
            fill(juce::Colours::blue, 200, 100, 100, 50);
            fill(juce::Colours::magenta, 200, 150, 100, 50);
            fill(juce::Colours::white, 0, 200, 100, 100);
            fill(juce::Colours::black, 20, 220, 60, 60);
            fill(juce::Colours::cyan, 0, 300, 100, 100);
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        return out.getMemoryBlock();
    }();
    return png;
}

KZ::ButtonDescription makeButton(const juce::String& id, juce::Rectangle<int> bounds, juce::Rectangle<int> strip,
                                 int mode, bool toggles)
{
    KZ::ButtonDescription b;
    b.id = id;
    b.references = { "" };
    b.layout = at(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    if (! strip.isEmpty())
        b.textures = { { "buttons", strip, 1 } };
    b.frameCount = mode;
    b.toggles = toggles;
    return b;
}

struct Model
{
    bool on = false;
};

void describeButtons(KZ::GUIDescription& d, bool openGL, Model& model)
{
    setSizes(d, 400, 300, openGL);
    auto& atlas = d.addDescriptor<KZ::OGLTextureAtlasDescriptor>("buttons");
    atlas.imageData = atlasPng().getData();
    atlas.imageDataSize = static_cast<int>(atlasPng().getSize());
    atlas.region = { 0, 0, 400, 400 };
    atlas.useVisibility = true;
    atlas.useFadeAlpha = true;
    atlas.useClipWindow = true;
    atlas.useOverlayColour = true;
    d.addDescriptor<KZ::OGLTargetDescriptor>("dlabels");
    d.addDescriptor<KZ::OGLTargetDescriptor>("hlabels");

    auto push = makeButton("button_push", { 10, 10, 60, 40 }, { 0, 0, 100, 100 }, 0, false);
    push.labelAtlas = "dlabels";
    push.labelRegion = { 0, 0, 60, 24 };
    push.labelText = "Go";
    auto toggle = makeButton("button_toggle", { 100, 10, 60, 40 }, { 0, 0, 100, 100 }, 0, true);
    toggle.setup = [&model](KZ::GUIButton& b) { b.setStateCallback([&model] { return model.on; }); };
    auto hover = makeButton("button_hover", { 190, 10, 60, 40 }, { 100, 0, 100, 150 }, 1, false);
    auto up = makeButton("button_up", { 280, 10, 60, 40 }, { 200, 0, 100, 200 }, 2, false);
    up.setup = [](KZ::GUIButton& b) { b.triggerOnMouseUp(); };
    auto nine = makeButton("button_nine", { 10, 100, 200, 60 }, { 0, 200, 100, 200 }, 0, true);
    nine.setup = [](KZ::GUIButton& b) { b.setNinePatchCentre({ 20, 20, 60, 60 }); };
    auto plain = makeButton("button_plain", { 250, 100, 60, 40 }, {}, 0, false);
    plain.labelText = "Plain";
    d.buttons = { push, toggle, hover, up, nine, plain };
}

struct ButtonEditor : MouseEditor
{
    using MouseEditor::MouseEditor;

    KZ::GUIButton& button(const juce::String& id)
    {
        auto* b = dynamic_cast<KZ::GUIButton*>(ours->findElement(id));
        if (b == nullptr)
            throw std::runtime_error(("no button " + id).toStdString());
        return *b;
    }
};

// What the signals of one button report, in order.
struct SignalLog
{
    explicit SignalLog(KZ::GUIButton& b)
    {
        b.clicked.connect(&receiver, [this](const juce::MouseEvent& e) {
            entries.add("clicked");
            lastEventComponent = e.eventComponent;
        });
        b.toggledByClick.connect(&receiver, [this](bool on, const juce::MouseEvent& e) {
            entries.add(on ? "toggledByClick on" : "toggledByClick off");
            lastEventComponent = e.eventComponent;
        });
        b.toggleChanged.connect(&receiver, [this](bool on) { entries.add(on ? "toggleChanged on" : "toggleChanged off"); });
        b.mouseEntered.connect(&receiver, [this] { entries.add("entered"); });
        b.mouseExited.connect(&receiver, [this] { entries.add("exited"); });
        b.mousePressed.connect(&receiver, [this](const juce::MouseEvent&) { entries.add("pressed"); });
        b.mouseReleased.connect(&receiver, [this] { entries.add("released"); });
    }

    juce::String text() const { return entries.joinIntoString(", "); }

    KZ::Receiver receiver;
    juce::StringArray entries;
    juce::Component* lastEventComponent = nullptr;
};

struct InstanceView
{
    int state = -1;
    float crossFade = -1.0f;
    float alpha = -1.0f;
};

InstanceView readInstance(KZ::OpenGLElement& element, int id)
{
    const KZ::ScopedRenderLock lock(element.getHost().getRenderLock());
    InstanceView v;
    if (auto* instance = element.findInstance(id))
        v = { instance->state, instance->fadeAlpha.load(), instance->alpha.load() };
    return v;
}

} // namespace

class ButtonElementsOnDisplay : public ::testing::TestWithParam<bool>
{
protected:
    // The buttons' editor, drawn by OpenGL or as components; one per test.
    ButtonEditor& openEditor(bool openGL)
    {
        TestHost::initialiseX11();
        processor.realDrawings = true;
        processor.describe = [this, openGL](KZ::GUIDescription& d) { describeButtons(d, openGL, model); };
        open = std::make_unique<ButtonEditor>(processor);
        // Let the first frames and layouts settle.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        return *open;
    }

    Model model;
    TestGuiProcessor processor;
    std::unique_ptr<ButtonEditor> open;
};

class ButtonInstancesOnDisplay : public ButtonElementsOnDisplay
{
};

TEST_P(ButtonElementsOnDisplay, StatePicturesByModeFollowTheMouseAndTheModel)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const bool openGL = GetParam();
    auto& open = openEditor(openGL);
    auto& push = open.button("button_push");
    EXPECT_EQ(push.isDrawnByOpenGL(), openGL);

    // The label child, named after its button, sits inside it; only the
    // OpenGL path with a label atlas gives it room.
    auto* label = dynamic_cast<KZ::GUILabel*>(open.ours->findElement("button_push_label_"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(push.getLabel(), label);
    EXPECT_EQ(label->getParentElement(), &push);
    EXPECT_EQ(label->getBounds(), openGL ? juce::Rectangle<int>(15, 14, 30, 12) : juce::Rectangle<int>());
    ASSERT_NE(open.ours->findElement("button_plain_label_"), nullptr);
    EXPECT_TRUE(open.ours->findElement("button_plain_label_")->getBounds().isEmpty());

    auto shot = open.shot(openGL ? "buttons-off-opengl.png" : "buttons-off.png");
    if (openGL)
    {
        ASSERT_NE(push.getImageElement(), nullptr);
        EXPECT_EQ(push.getImageElement()->getShaderError(), "");
    }
    expectColours(shot, { { 13, 13, juce::Colours::red }, { 103, 13, juce::Colours::red },
                          { 193, 13, juce::Colours::red }, { 283, 13, juce::Colours::red } },
                  "off");

    // Mode 1 shows its hover picture while the pointer is over it; the model turns the toggle on.
    open.mouse({ 220, 30 }, false);
    model.on = true;
    if (openGL)
    {
        ASSERT_TRUE(pumpUntil([&] {
            return open.button("button_hover").getCurrentStateIndex() == 1
                   && open.button("button_toggle").getCurrentStateIndex() == 1;
        }));
    }
    else
    {
        ASSERT_TRUE(pumpUntil([&] { return open.button("button_toggle").getInnerButton().getToggleState(); }));
    }
    // Past the cross-fade.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    shot = open.shot(openGL ? "buttons-hover-on-opengl.png" : "buttons-hover-on.png");
    expectColours(shot, { { 193, 13, juce::Colours::lime }, { 103, 13, juce::Colours::blue },
                          { 13, 13, juce::Colours::red } },
                  "hover/on");

    // Mode 2 shows a pressed picture while the mouse button is down on it: the
    // toolkit's down picture, or on OpenGL the pushed button's on-and-down one.
    open.mouse({ 310, 30 }, false);
    open.mouse({ 310, 30 }, true);
    if (openGL)
    {
        ASSERT_TRUE(pumpUntil([&] { return open.button("button_up").getCurrentStateIndex() == 3; }));
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    shot = open.shot(openGL ? "buttons-pressed-opengl.png" : "buttons-pressed.png");
    expectColours(shot, { { 283, 13, openGL ? juce::Colours::magenta : juce::Colours::yellow }, { 193, 13, juce::Colours::red } },
                  "pressed");
    open.mouse({ 310, 30 }, false);
    open.mouse({ 390, 290 }, false);

    if (openGL)
    {
        // A nine-patch keeps its frame 10 px wide (20 atlas pixels) and stretches the rest.
        expectColours(shot, { { 13, 103, juce::Colours::white }, { 110, 103, juce::Colours::white },
                              { 110, 130, juce::Colours::black }, { 205, 156, juce::Colours::white },
                              { 30, 130, juce::Colours::black } },
                      "nine-patch");
        EXPECT_EQ(open.ours->getMainView()->glErrors.load(), 0);
    }
}

TEST_P(ButtonElementsOnDisplay, SignalsComeInClickOrder)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const bool openGL = GetParam();
    auto& open = openEditor(openGL);
    open.mouse({ 390, 290 }, false);

    struct Case
    {
        const char* id;
        std::vector<std::pair<juce::Point<int>, bool>> moves;
        const char* expected;
    };
    const std::vector<Case> cases {
        // Clicks on the press by default.
        { "button_push", { { { 40, 30 }, false }, { { 40, 30 }, true }, { { 40, 30 }, false }, { { 390, 290 }, false } },
          "entered, clicked, pressed, released, exited" },
        // After triggerOnMouseUp on the release, before it is reported.
        { "button_up", { { { 310, 30 }, false }, { { 310, 30 }, true }, { { 310, 30 }, false }, { { 390, 290 }, false } },
          "entered, pressed, clicked, released, exited" },
        // Released outside: no click.
        { "button_up", { { { 310, 30 }, false }, { { 310, 30 }, true }, { { 390, 290 }, true }, { { 390, 290 }, false } },
          "entered, pressed, exited, released" },
        { "button_toggle", { { { 130, 30 }, false }, { { 130, 30 }, true }, { { 130, 30 }, false }, { { 390, 290 }, false } },
          "entered, toggledByClick on, toggleChanged on, pressed, released, exited" },
    };
    for (const auto& c : cases)
    {
        auto& b = open.button(c.id);
        b.frameTick();
        SignalLog log(b);
        for (const auto& [position, down] : c.moves)
            open.mouse(position, down);
        // "exited" may come with the drag or with the release; compare without it where it moved.
        auto got = log.entries;
        auto want = juce::StringArray::fromTokens(c.expected, ",", "");
        want.trim();
        if (juce::String(c.expected).contains("pressed, exited, released"))
        {
            got.removeString("exited");
            want.removeString("exited");
        }
        EXPECT_EQ(got.joinIntoString(", "), want.joinIntoString(", ")) << c.id;
        if (log.entries.contains("clicked") || log.entries.contains("toggledByClick on"))
        {
            EXPECT_EQ(log.lastEventComponent, &b.getInnerButton()) << c.id << ": the press event goes with the click";
        }
    }

    // The model is the authority: the next frame turns the toggle back off without a signal.
    auto& toggle = open.button("button_toggle");
    SignalLog log(toggle);
    EXPECT_TRUE(toggle.getInnerButton().getToggleState());
    toggle.frameTick();
    EXPECT_FALSE(toggle.getInnerButton().getToggleState());
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(log.text(), "");
    model.on = true;
    toggle.frameTick();
    EXPECT_EQ(log.text(), "toggleChanged on");
    EXPECT_TRUE(toggle.getToggleState());

    // A toggle without a state callback keeps what its clicks give it, and a
    // click from code comes with an event of its own.
    auto& nine = open.button("button_nine");
    SignalLog nineLog(nine);
    nine.getInnerButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return nineLog.entries.size() >= 2; }, 5000));
    EXPECT_EQ(nineLog.entries[0], "toggledByClick on");
    EXPECT_EQ(nineLog.lastEventComponent, &nine.getInnerButton());
    nine.frameTick();
    nine.frameTick();
    EXPECT_TRUE(nine.getToggleState());

    // A push button's label shows the on colour after its click.
    auto& push = open.button("button_push");
    open.clickAt({ 40, 30 });
    EXPECT_EQ(push.getLabel()->getTextColour(), push.getColour(3));
    open.mouse({ 390, 290 }, false);
    push.frameTick();
    push.frameTick();
    EXPECT_EQ(push.getLabel()->getTextColour(), push.getColour(2));
}

TEST_P(ButtonElementsOnDisplay, HintShowsAfterItsDelayAndGoesOnExit)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const bool openGL = GetParam();
    auto& open = openEditor(openGL);
    auto& push = open.button("button_push");
    push.setHint({ 20, 10, 200, 40 }, openGL ? "hlabels" : "", { "Starts it" }, {});
    ASSERT_NE(push.getHint(), nullptr);
    // Every hover shows it again, not only the first.
    for (int hover = 1; hover <= 2; ++hover)
    {
        SCOPED_TRACE("hover " + juce::String(hover));
        open.mouse({ 390, 290 }, false);
        open.mouse({ 40, 30 }, false);
        ASSERT_TRUE(pumpUntil([&] { return open.ours->findElement("button_pushhintlabel") != nullptr; }, 15000));
        if (openGL)
            open.shot("button-hint-hover" + juce::String(hover) + ".png");
        open.mouse({ 390, 290 }, false);
        ASSERT_TRUE(pumpUntil([&] { return open.ours->findElement("button_pushhint") == nullptr; }, 5000));
    }
}

// A click may take its own button down (a dialog closing itself, a list
// rebuilding its rows): the button touches nothing of itself afterwards.
TEST_P(ButtonElementsOnDisplay, AClickMayRemoveItsOwnButton)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    auto& open = openEditor(GetParam());
    open.mouse({ 390, 290 }, false);
    const struct
    {
        const char* id;
        juce::Point<int> at;
    } cases[] = { { "button_push", { 40, 30 } }, { "button_up", { 310, 30 } }, { "button_toggle", { 130, 30 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto& b = open.button(c.id);
        const juce::String id = c.id;
        const auto removeIt = [&open, id] { open.ours->removeElement(id, false); };
        b.clicked.connect(open.ours, [removeIt](const juce::MouseEvent&) { removeIt(); });
        b.toggledByClick.connect(open.ours, [removeIt](bool, const juce::MouseEvent&) { removeIt(); });
        open.mouse(c.at, false);
        open.mouse(c.at, true);
        open.mouse(c.at, false);
        open.mouse({ 390, 290 }, false);
        EXPECT_EQ(open.ours->findElement(id), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ButtonElementsOnDisplay, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OpenGL" : "Components"; });

TEST_F(ButtonInstancesOnDisplay, PiecesCopiesAlphaAndCrossFade)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    auto& open = openEditor(true);

    // One picture or nine pieces, each with a previous-state copy; none without a picture.
    EXPECT_EQ(open.button("button_push").getInstanceIds().size(), 1u);
    EXPECT_EQ(open.button("button_push").getPreviousStateInstanceIds().size(), 1u);
    EXPECT_EQ(open.button("button_nine").getInstanceIds().size(), 9u);
    EXPECT_EQ(open.button("button_nine").getPreviousStateInstanceIds().size(), 9u);
    EXPECT_TRUE(open.button("button_plain").getInstanceIds().empty());

    auto& toggle = open.button("button_toggle");
    auto* element = toggle.getImageElement();
    ASSERT_NE(element, nullptr);
    const int main = toggle.getInstanceIds().front();
    const int copy = toggle.getPreviousStateInstanceIds().front();
    // Settled in the off picture; from here the frames are driven by hand.
    ASSERT_TRUE(pumpUntil([&] { return readInstance(*element, main).crossFade == 1.0f; }));
    EXPECT_EQ(readInstance(*element, main).state, 0);

    // 80 ms over five frames; a change during the fade waits for its end.
    model.on = true;
    std::vector<float> weights;
    for (int frame = 0; frame < 5; ++frame)
    {
        if (frame == 2)
            model.on = false;
        toggle.frameTick();
        weights.push_back(readInstance(*element, main).crossFade);
        EXPECT_EQ(readInstance(*element, main).state, 1) << frame;
        EXPECT_EQ(readInstance(*element, copy).state, 0) << frame;
    }
    const float expected[] = { 0.208f, 0.417f, 0.625f, 0.833f, 1.0f };
    for (size_t i = 0; i < weights.size(); ++i)
        EXPECT_NEAR(weights[i], expected[i], 0.002f) << i;
    toggle.frameTick();
    EXPECT_EQ(readInstance(*element, main).state, 0);
    EXPECT_EQ(readInstance(*element, copy).state, 1);
    EXPECT_NEAR(readInstance(*element, main).crossFade, 0.208f, 0.002f);

    // A translucent button shows no copy underneath.
    toggle.setAlpha(0.5f);
    EXPECT_FLOAT_EQ(readInstance(*element, main).alpha, 0.5f);
    EXPECT_FLOAT_EQ(readInstance(*element, copy).alpha, 0.0f);
    toggle.setAlpha(1.0f);
    EXPECT_FLOAT_EQ(readInstance(*element, main).alpha, 1.0f);
    EXPECT_FLOAT_EQ(readInstance(*element, copy).alpha, 1.0f);

    // Hidden and shown again with the component.
    toggle.getInnerButton().setVisible(false);
    toggle.getInnerButton().setVisible(true);
    EXPECT_EQ(open.ours->getMainView()->glErrors.load(), 0);

    // A button made at run time gets its label and instances too.
    auto late = makeButton("button_late", { 300, 200, 40, 30 }, { 0, 0, 100, 100 }, 0, false);
    late.labelAtlas = "dlabels";
    late.labelRegion = { 0, 0, 40, 20 };
    late.labelText = "L";
    auto* made = open.ours->createElementAndLayout<KZ::GUIButton>(late);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getInstanceIds().size(), 1u);
    ASSERT_NE(made->getLabel(), nullptr);
    EXPECT_EQ(made->getLabel()->getParentElement(), made);
    EXPECT_EQ(made->getLabel()->getBounds(), juce::Rectangle<int>(10, 10, 20, 10));
    EXPECT_TRUE(made->getLabel()->isDrawnByOpenGL());
    open.ours->removeElement("button_late", false);

    // A nine-patch centre covering the whole picture leaves eight empty pieces
    // and one centre piece over the button.
    auto whole = makeButton("button_whole", { 300, 240, 50, 30 }, { 0, 0, 100, 100 }, 0, false);
    whole.setup = [](KZ::GUIButton& b) { b.setNinePatchCentre({ 0, 0, 100, 50 }); };
    auto* covered = open.ours->createElementAndLayout<KZ::GUIButton>(whole);
    ASSERT_NE(covered, nullptr);
    ASSERT_EQ(covered->getInstanceIds().size(), 9u);
    {
        const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
        for (size_t k = 0; k < 9; ++k)
        {
            const auto* piece = element->findInstance(covered->getInstanceIds()[k]);
            ASSERT_NE(piece, nullptr);
            const auto& f = piece->frames.front();
            if (k == 4)
            {
                EXPECT_DOUBLE_EQ(f.width, 50.0);
                EXPECT_DOUBLE_EQ(std::abs(f.height), 30.0);
            }
            else
            {
                EXPECT_DOUBLE_EQ(f.width * f.height, 0.0) << k;
            }
        }
    }
    open.ours->removeElement("button_whole", false);
    EXPECT_EQ(open.ours->findElement("button_late_label_"), nullptr);

    // Removing the button removes its instances.
    const int before = [&] {
        const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
        return element->getNumInstances();
    }();
    open.ours->removeElement("button_toggle", false);
    const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
    EXPECT_EQ(element->getNumInstances(), before - 2);
    EXPECT_EQ(element->findInstance(main), nullptr);
}
