// Text fields, labels and hover hints in an editor, drawn by OpenGL through a
// component target and as components.
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/SnapshotPictures.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/OpenEditor.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

KZ::LayoutRule at(int x, int y, int w, int h)
{
    return [=](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(x, y, w, h); };
}

// Pixels in `area` whose colour is close to `colour` (text strokes).
int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 60)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (std::abs(c.getRed() - colour.getRed()) + std::abs(c.getGreen() - colour.getGreen())
                    + std::abs(c.getBlue() - colour.getBlue())
                < tolerance)
                ++n;
        }
    return n;
}

// Rows of `area` that hold at least one bright pixel.
std::vector<int> brightRows(const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<int> rows;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.6f)
            {
                rows.push_back(y);
                break;
            }
    return rows;
}

void describeTexts(KZ::GUIDescription& d, bool openGL, KZ::Sender<const juce::String&>* nameSource = nullptr)
{
    setSizes(d, 400, 300, openGL);
    d.addDescriptor<KZ::OGLTargetDescriptor>("backdrop");
    d.addDescriptor<KZ::OGLTargetDescriptor>("texts");

    // The editor's ground: the surface repaints only what its elements cover.
    KZ::ImageDescription ground;
    ground.id = "image_ground";
    ground.references = { "" };
    ground.layout = at(0, 0, 400, 300);
    ground.depth = -10;
    ground.setup = [](KZ::GUIImage& image) {
        juce::Image picture(juce::Image::ARGB, 800, 600, true);
        juce::Graphics g(picture);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1e2228), 0, 0, juce::Colour(0xff121417), 0, 600, false));
        g.fillAll();
        g.setColour(juce::Colour(0xff171a1e));
        g.fillRoundedRectangle(20.0f, 150.0f, 500.0f, 130.0f, 12.0f);
        g.setColour(juce::Colour(0xff2a2f36));
        g.drawRoundedRectangle(20.0f, 150.0f, 500.0f, 130.0f, 12.0f, 2.0f);
        g.setColour(juce::Colour(0xff3d7ea6));
        g.fillRect(40, 526, 720, 2);
        image.setImage(picture, "backdrop");
    };
    d.images = { ground };
    d.addDescriptor<KZ::OGLTargetDescriptor>("hlabels");

    KZ::LabelDescription caption;
    caption.id = "label_caption";
    caption.references = { "" };
    caption.layout = at(20, 20, 220, 44);
    caption.lines = { "Room size", "Early reflections" };
    caption.textColour = juce::Colour(0xffe8ecf0);
    caption.textures = { { "texts", { 0, 0, 440, 88 }, 0 } };

    KZ::LabelDescription corner;
    corner.id = "label_corner";
    corner.references = { "" };
    corner.layout = at(320, 270, 70, 20);
    corner.lines = { "Help" };
    corner.textColour = juce::Colour(0xff9aa4ae);
    corner.textures = { { "texts", { 0, 0, 140, 40 }, 0 } };
    d.labels = { caption, corner };

    KZ::TextFieldDescription name;
    name.id = "text_name";
    name.references = { "" };
    name.layout = at(20, 90, 200, 26);
    name.maxLength = 12;
    name.lines = { "Hall" };
    name.textures = { { "texts", { 0, 0, 400, 52 }, 0 } };
    if (nameSource != nullptr)
        name.textSources = { nameSource };
    d.textFields = { name };
    if (! openGL)
    {
        for (auto& l : d.labels)
            l.textures.clear();
        d.textFields.front().textures.clear();
    }
}

// The text editor tells its listeners through the message queue.
void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

void type(juce::TextEditor& editor, const juce::String& text)
{
    // No message loop between the keys: nothing from the display can come in between.
    for (auto c : text)
        editor.keyPressed(juce::KeyPress(0, {}, c));
}

// Takes the keyboard focus until it stays: without a window manager the
// display's own focus events arrive late and would end the edit. The window's
// focus is asked for only while it lacks it (every request sends the display
// another pair of focus events), and the field's focus must then hold through
// a quiet spell before the test types.
bool focus(juce::TextEditor& editor)
{
    const auto holds = [&editor] {
        auto* peer = editor.getPeer();
        return editor.hasKeyboardFocus(true) && peer != nullptr && peer->isFocused();
    };
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        auto* peer = editor.getPeer();
        if (peer != nullptr && ! peer->isFocused())
            peer->grabFocus();
        if (! editor.hasKeyboardFocus(true))
            editor.grabKeyboardFocus();
        int quiet = 0;
        for (; quiet < 4 && holds(); ++quiet)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
        if (quiet == 4 && holds())
            return true;
    }
    return false;
}

void press(juce::TextEditor& editor, int key)
{
    editor.keyPressed(juce::KeyPress(key));
}

juce::MouseEvent eventOn(juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, { 5.0f, 5.0f }, now, 0, false };
}
} // namespace

class TextElementsOnDisplay : public ::testing::TestWithParam<bool>
{
};

namespace
{
// One run of the field's edits. Without a window manager the display can still
// take the window's focus in the middle of an edit (its events for an earlier
// request arrive late on a loaded machine); such a run ends early with
// `interrupted` set, before any check that the lost focus would fail, and the
// test runs it again on a new editor.
void runFieldScenario(bool openGL, bool& interrupted)
{
    interrupted = false;
    KZ::Sender<const juce::String&> nameSource;
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [openGL, &nameSource](KZ::GUIDescription& d) { describeTexts(d, openGL, &nameSource); };
    OpenEditor open(processor);
    auto* field = dynamic_cast<KZ::GUITextField*>(open.ours->findElement("text_name"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->isDrawnByOpenGL(), openGL);
    std::vector<juce::String> committed;
    int changes = 0;
    field->textCommitted.connect(field, [&](const juce::String& t) { committed.push_back(t); });
    field->onTextChanged = [&](juce::TextEditor&) { ++changes; };
    EXPECT_EQ(field->getLastCommittedText(), "Hall");
    // The window needs the display's focus first, or its loss would end the edit.
    // Without a window manager the focus follows the pointer: keep it over the
    // editor, and off it again afterwards, where it would hover a later test's controls.
    const DisplayTesting::PointerRestorer pointerBack;
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
        open.editor->getScreenBounds().getCentre().toFloat());
    open.window.toFront(true);
    ASSERT_TRUE(pumpUntil([&] { return open.window.isActiveWindow(); }, 3000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    const auto stillEditing = [&] {
        auto* peer = field->textEditor.getPeer();
        interrupted = ! field->textEditor.hasKeyboardFocus(true) || peer == nullptr || ! peer->isFocused();
        return ! interrupted;
    };

    ASSERT_TRUE(focus(field->textEditor));
    committed.clear();
    changes = 0;
    field->textEditor.selectAll();
    type(field->textEditor, "Cathedral");
    // A program's text never overwrites the user's edit.
    field->setText("Plate");
    nameSource("Plate");
    EXPECT_EQ(field->textEditor.getText(), "Cathedral");
    settle();
    if (! stillEditing())
        return;
    EXPECT_GE(changes, 9);
    EXPECT_TRUE(committed.empty()) << "typing must not commit";
    // While editing the snapshot follows every frame (caret and new text).
    if (openGL)
        open.ours->frameTick();

    press(field->textEditor, juce::KeyPress::returnKey);
    settle();
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed.back(), "Cathedral");
    EXPECT_FALSE(field->textEditor.hasKeyboardFocus(true));

    // Escape restores the committed text and commits it again.
    ASSERT_TRUE(focus(field->textEditor));
    committed.clear();
    type(field->textEditor, " Long typed text");
    settle();
    if (! stillEditing())
        return;
    EXPECT_EQ(field->textEditor.getText().length(), 12) << "cut to maxLength";
    EXPECT_TRUE(committed.empty());
    press(field->textEditor, juce::KeyPress::escapeKey);
    settle();
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed.back(), "Cathedral");
    EXPECT_EQ(field->textEditor.getText(), "Cathedral");

    // Focus moving elsewhere commits as well.
    ASSERT_TRUE(focus(field->textEditor));
    committed.clear();
    field->textEditor.selectAll();
    type(field->textEditor, "Vault");
    juce::Component::unfocusAllComponents();
    settle();
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed.back(), "Vault");
    // Outside an edit a source's text shows and becomes the committed text, without a commit signal.
    nameSource("Chamber");
    EXPECT_EQ(field->textEditor.getText(), "Chamber");
    EXPECT_EQ(field->getLastCommittedText(), "Chamber");
    nameSource("Vault");
    settle();
    EXPECT_EQ(committed.size(), 1u);

    const auto shot = open.shot(openGL ? "text-field-committed-opengl.png" : "text-field-committed.png");
    // The committed text shows inside the field, in the field's text colour.
    EXPECT_GT(countNear(shot, { 22, 92, 196, 22 }, juce::Colour(0xff66ccff)), 15);
    EXPECT_EQ(countNear(shot, { 120, 92, 96, 22 }, juce::Colour(0xff66ccff)), 0) << "short text stays left";
    if (auto* view = open.ours->getMainView())
    {
        EXPECT_EQ(view->glErrors.load(), 0);
    }
}
} // namespace

TEST_P(TextElementsOnDisplay, FieldCommitsOnFocusLossAndReturnAndEscapeRestores)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    const bool openGL = GetParam();
    bool interrupted = true;
    for (int run = 0; run < 5 && interrupted && ! HasFatalFailure(); ++run)
        runFieldScenario(openGL, interrupted);
    EXPECT_FALSE(interrupted) << "the display took the window's focus in every run";
}

TEST_P(TextElementsOnDisplay, MultiLineLabelDrawsEachLineSupersampled)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    const bool openGL = GetParam();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [openGL](KZ::GUIDescription& d) { describeTexts(d, openGL); };
    OpenEditor open(processor);
    auto* label = dynamic_cast<KZ::GUILabel*>(open.ours->findElement("label_caption"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->isDrawnByOpenGL(), openGL);
    ASSERT_EQ(label->lineLabels.size(), 2u);
    if (! openGL)
    {
        // Drawn at twice the size and brought back to the editor's scale.
        ASSERT_NE(label->getImageComponent(), nullptr);
        EXPECT_EQ(label->getImage().getWidth(), 220);
        EXPECT_EQ(label->getImage().getHeight(), 44);
    }
    const auto shot = open.shot(openGL ? "label-lines-opengl.png" : "label-lines.png");
    if (! openGL)
    {
        // At an editor scale of 2 the text is drawn with twice the pixels for the same box.
        open.ours->setScaleFactor(2.0f);
        open.ours->frameTick();
        EXPECT_EQ(label->getImage().getWidth(), 440);
        EXPECT_EQ(label->getImage().getHeight(), 88);
        open.ours->setScaleFactor(1.0f);
        open.ours->frameTick();
        EXPECT_EQ(label->getImage().getWidth(), 220);
    }
    const auto rows = brightRows(shot, { 20, 20, 220, 44 });
    ASSERT_FALSE(rows.empty());
    // Two lines: text in the upper and the lower half, a gap between them.
    EXPECT_LT(rows.front(), 42);
    EXPECT_GT(rows.back(), 42);
    bool gap = false;
    for (size_t i = 1; i < rows.size(); ++i)
        gap = gap || rows[i] - rows[i - 1] > 1;
    EXPECT_TRUE(gap);
    // Anti-aliased glyph edges: not only full-on and full-off pixels.
    int partial = 0;
    for (int y = 20; y < 64; ++y)
        for (int x = 20; x < 240; ++x)
        {
            const float b = shot.getPixelAt(x, y).getBrightness();
            partial += b > 0.2f && b < 0.7f ? 1 : 0;
        }
    EXPECT_GT(partial, 20);

    // The same number of lines keeps the labels; another number draws anew.
    auto* first = label->lineLabels.front().get();
    label->setText({ "Decay", "Diffusion" }, true);
    EXPECT_EQ(label->lineLabels.front().get(), first);
    label->setText({ "Single" }, true);
    EXPECT_EQ(label->lineLabels.size(), 1u);
    const auto single = open.shot(openGL ? "label-single-opengl.png" : "label-single.png");
    const auto rows1 = brightRows(single, { 20, 20, 220, 44 });
    ASSERT_FALSE(rows1.empty());
    EXPECT_GT(rows1.front(), 28) << "one line sits in the middle";
    EXPECT_LT(rows1.back(), 56);
}

TEST_P(TextElementsOnDisplay, HintAppearsInsideTheEditorAndGoesOnExit)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    const bool openGL = GetParam();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [openGL](KZ::GUIDescription& d) { describeTexts(d, openGL); };
    OpenEditor open(processor);
    auto* label = dynamic_cast<KZ::GUILabel*>(open.ours->findElement("label_corner"));
    ASSERT_NE(label, nullptr);
    // Asked for right of and below the owner, which lies near the bottom right corner.
    label->setHint({ 20, 10, 220, 64 }, openGL ? "hlabels" : "", { "Opens the manual", "in your browser." }, {});
    ASSERT_NE(label->hint, nullptr);

    // Enter and leave before the delay: nothing is built.
    label->labelComponent.mouseEnter(eventOn(label->labelComponent));
    label->labelComponent.mouseExit(eventOn(label->labelComponent));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(60);
    EXPECT_EQ(open.ours->findElement("label_cornerhint"), nullptr);

    label->labelComponent.mouseEnter(eventOn(label->labelComponent));
    ASSERT_TRUE(pumpUntil([&] { return open.ours->findElement("label_cornerhintlabel") != nullptr; }, 3000));
    auto* panel = dynamic_cast<KZ::GUIViewport*>(open.ours->findElement("label_cornerhint"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(open.ours->findElement("label_cornerhintimg"), nullptr);
    auto* text = dynamic_cast<KZ::GUILabel*>(open.ours->findElement("label_cornerhintlabel"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->isDrawnByOpenGL(), openGL);
    EXPECT_EQ(text->lineLabels.size(), 2u);

    const auto bounds = panel->getBoundsInEditor();
    EXPECT_EQ(bounds.getWidth(), 220);
    EXPECT_EQ(bounds.getHeight(), 64);
    EXPECT_TRUE(open.editor->getLocalBounds().contains(bounds)) << bounds.toString();
    // No room below the owner: the panel goes above it, clear of its text.
    EXPECT_LE(bounds.getBottom(), 270) << bounds.toString();

    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    const auto shot = open.shot(openGL ? "hint-shown-opengl.png" : "hint-shown.png");
    // Dark panel with white centred text.
    const auto inside = bounds.reduced(8);
    EXPECT_GT(countNear(shot, inside, juce::Colours::white, 90), 30);
    const auto corner = shot.getPixelAt(bounds.getX() + 6, bounds.getBottom() - 12);
    EXPECT_LT(corner.getBrightness(), 0.2f);

    label->labelComponent.mouseExit(eventOn(label->labelComponent));
    ASSERT_TRUE(pumpUntil([&] { return open.ours->findElement("label_cornerhint") == nullptr; }, 3000));
    EXPECT_EQ(open.ours->findElement("label_cornerhintimg"), nullptr);
    EXPECT_EQ(open.ours->findElement("label_cornerhintlabel"), nullptr);
    const auto after = open.shot(openGL ? "hint-gone-opengl.png" : "hint-gone.png");
    EXPECT_EQ(countNear(after, { bounds.getX(), bounds.getY(), bounds.getWidth(), 40 }, juce::Colours::white, 90), 0);
    if (auto* view = open.ours->getMainView())
    {
        EXPECT_EQ(view->glErrors.load(), 0);
    }
}

// A value wider than its field, right-justified as the sliders' fields are:
// the whole text shows, narrowed, its sign included; a text that fits keeps
// the field's font, and typing gets the field's own font back.
TEST_P(TextElementsOnDisplay, ATextWiderThanItsFieldShowsFromItsFirstCharacter)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    const bool openGL = GetParam();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [openGL](KZ::GUIDescription& d) {
        describeTexts(d, openGL);
        auto& value = d.textFields.front();
        value.id = "text_value";
        value.layout = at(20, 90, 50, 16);
        value.lines = {};
        if (openGL)
            value.textures = { { "texts", { 0, 0, 100, 32 }, 0 } };
        value.setup = [](KZ::GUITextField& f) { f.textEditor.setJustification(juce::Justification::centredRight); };
    };
    OpenEditor open(processor);
    auto* field = dynamic_cast<KZ::GUITextField*>(open.ours->findElement("text_value"));
    ASSERT_NE(field, nullptr);
    auto& te = field->textEditor;
    const juce::Point<int> firstShown(te.getLeftIndent() + te.getBorder().getLeft() + 1, te.getHeight() / 2);
    const juce::Point<int> lastShown(te.getWidth() - te.getBorder().getRight() - 3, te.getHeight() / 2);

    field->setText("0 dB");
    const int shortWidth = te.getTextWidth();
    field->setText("-12.3 dB");
    EXPECT_EQ(te.getTextIndexAt(firstShown), 0) << "the sign shows";
    EXPECT_GE(te.getTextIndexAt(lastShown), 7) << "and so does the unit";
    EXPECT_LE(te.getTextWidth(), te.getWidth());
    open.shot(openGL ? "text-field-wide-value-opengl.png" : "text-field-wide-value.png");

    field->setText("0 dB");
    EXPECT_EQ(te.getTextIndexAt(firstShown), 0);
    EXPECT_EQ(te.getTextWidth(), shortWidth) << "a short text in the field's own font again";
}

// Pages ask for boxes that turn out narrower than their lines in the hint
// font: the box grows about the asked-for one until the text fits inside, with
// a margin of dark panel on either side.
TEST_P(TextElementsOnDisplay, AHintBoxHoldsItsText)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    const bool openGL = GetParam();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [openGL](KZ::GUIDescription& d) { describeTexts(d, openGL); };
    OpenEditor open(processor);
    auto* label = dynamic_cast<KZ::GUILabel*>(open.ours->findElement("label_caption"));
    ASSERT_NE(label, nullptr);
    label->setHint({ 40, 100, 90, 40 }, openGL ? "hlabels" : "", { "Reverb length for", "the band 62.5 Hz." }, {});
    label->hint->show();
    label->hint->timerCallback();
    auto* panel = open.ours->findElement("label_captionhint");
    ASSERT_NE(panel, nullptr);
    const auto bounds = panel->getBoundsInEditor();
    EXPECT_GT(bounds.getWidth(), 90);
    EXPECT_EQ(bounds.getCentreX(), 20 + 40 + 45) << "grown about the asked-for box";
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    const auto shot = open.shot(openGL ? "hint-wide-text-opengl.png" : "hint-wide-text.png");
    // Text inside, none in the margins.
    EXPECT_GT(countNear(shot, bounds.reduced(8), juce::Colours::white, 90), 30);
    for (const auto margin : { bounds.withWidth(5), bounds.withTrimmedLeft(bounds.getWidth() - 5) })
        EXPECT_EQ(countNear(shot, margin.reduced(0, 3), juce::Colours::white, 90), 0) << margin.toString();
}

// A panel living in an alternative parent goes when that parent goes (a
// dialog closing): the hint then neither touches it nor keeps it, and shows
// again on the next hover.
TEST_P(TextElementsOnDisplay, AHintOutlivesTheAlternativeParentOfItsPanel)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    const bool openGL = GetParam();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [openGL](KZ::GUIDescription& d) {
        describeTexts(d, openGL);
        KZ::ViewportDescription box;
        box.id = "viewport_dialog";
        box.references = { "" };
        box.layout = at(200, 20, 180, 120);
        d.viewports = { box };
    };
    OpenEditor open(processor);
    auto* label = dynamic_cast<KZ::GUILabel*>(open.ours->findElement("label_corner"));
    ASSERT_NE(label, nullptr);
    label->setHint({ -100, -40, 120, 24 }, {}, { "Channel 1" }, "viewport_dialog");
    label->hint->show();
    label->hint->timerCallback();
    auto* panel = open.ours->findElement("label_cornerhint");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParentElement(), open.ours->findElement("viewport_dialog"));
    EXPECT_EQ(label->hint->getPopup(), panel);

    open.ours->removeElement("viewport_dialog", false);
    EXPECT_EQ(open.ours->findElement("label_cornerhint"), nullptr);
    EXPECT_EQ(label->hint->getPopup(), nullptr);
    label->hint->hide();
    label->hint->timerCallback();
    label->hint->show();
    label->hint->timerCallback();
    EXPECT_NE(open.ours->findElement("label_cornerhintlabel"), nullptr) << "built again, in the owner's parent";
}

// An editor opened again draws its labels from the pictures the first one
// left, pixel for pixel; a text or colour that differs is drawn anew.
TEST(TextElementsReopened, LabelsOfAnEditorOpenedAgainMatchTheFirstAndFollowTheirChanges)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    KZ::SnapshotPictures::clear();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [](KZ::GUIDescription& d) { describeTexts(d, true); };
    juce::Image first;
    {
        OpenEditor open(processor);
        first = open.shot("labels-first-open.png");
    }
    const int kept = KZ::SnapshotPictures::size();
    EXPECT_GE(kept, 2) << "both labels' pictures";
    OpenEditor again(processor);
    const auto second = again.shot("labels-opened-again.png");
    EXPECT_EQ(KZ::SnapshotPictures::size(), kept) << "nothing drawn again";
    ASSERT_EQ(first.getBounds(), second.getBounds());
    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += first.getPixelAt(x, y) != second.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    auto* label = dynamic_cast<KZ::GUILabel*>(again.ours->findElement("label_caption"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isDrawnByOpenGL());
    const juce::Rectangle<int> box { 20, 20, 220, 44 };
    const juce::Colour orange(0xffff8800);
    EXPECT_LT(countNear(second, box, orange), 5);
    label->setTextColour(orange);
    const auto recoloured = again.shot("labels-recoloured.png");
    EXPECT_GT(countNear(recoloured, box, orange), 40);
    // Other lines of the same count and colour: their own picture, not the last one.
    label->setText({ "W", "W" }, true);
    const auto retexted = again.shot("labels-retexted.png");
    EXPECT_LT(countNear(retexted, box, orange), countNear(recoloured, box, orange) / 2);
    EXPECT_GT(countNear(retexted, box, orange), 5);
}

// Two editors open at once share the kept pictures: a label changed in one
// is drawn anew there and leaves the other's as it was.
TEST(TextElementsReopened, TwoEditorsAtOnceDrawTheirOwnLabels)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    KZ::SnapshotPictures::clear();
    TestGuiProcessor firstProcessor, secondProcessor;
    for (auto* processor : { &firstProcessor, &secondProcessor })
    {
        processor->realDrawings = true;
        processor->describe = [](KZ::GUIDescription& d) { describeTexts(d, true); };
    }
    OpenEditor first(firstProcessor);
    const auto before = first.shot("labels-two-editors-first.png");
    OpenEditor second(secondProcessor);
    // Side by side: each shot sees its own editor.
    second.window.setTopLeftPosition(first.window.getRight() + 20, 0);
    auto* label = dynamic_cast<KZ::GUILabel*>(second.ours->findElement("label_caption"));
    ASSERT_NE(label, nullptr);
    const juce::Colour orange(0xffff8800);
    label->setTextColour(orange);
    label->setText({ "Width" }, true);
    const juce::Rectangle<int> box { 20, 20, 220, 44 };
    EXPECT_GT(countNear(second.shot("labels-two-editors-second.png"), box, orange), 20);
    const auto after = first.shot("labels-two-editors-first-again.png");
    EXPECT_LT(countNear(after, box, orange), 5);
    int differing = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            differing += before.getPixelAt(x, y) != after.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

// A text the program sets is drawn into the field's picture once: the
// toolkit's change message that follows it draws nothing more, while typing
// still draws each change.
TEST(TextElementsReopened, AProgramTextIsDrawnOnceNotAgainForItsChangeMessage)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    struct CountingLook : juce::LookAndFeel_V4
    {
        void fillTextEditorBackground(juce::Graphics& g, int w, int h, juce::TextEditor& editor) override
        {
            ++snapshots;
            juce::LookAndFeel_V4::fillTextEditorBackground(g, w, h, editor);
        }
        int snapshots = 0;
    } look;
    KZ::Sender<const juce::String&> nameSource;
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [&nameSource](KZ::GUIDescription& d) { describeTexts(d, true, &nameSource); };
    OpenEditor open(processor);
    auto* field = dynamic_cast<KZ::GUITextField*>(open.ours->findElement("text_name"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isDrawnByOpenGL());
    open.shot("field-before-program-text.png");
    auto* ownLook = &field->textEditor.getLookAndFeel();
    field->textEditor.setLookAndFeel(&look);
    int changes = 0;
    field->onTextChanged = [&](juce::TextEditor&) { ++changes; };
    nameSource("Cathedral");
    EXPECT_EQ(look.snapshots, 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(changes, 1) << "the change is still told";
    EXPECT_EQ(look.snapshots, 1) << "and not drawn again";
    // A change made in the field's editor outside the program's setter is drawn.
    field->textEditor.setText("Plate", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(look.snapshots, 2);
    field->textEditor.setLookAndFeel(ownLook);
    EXPECT_EQ(field->textEditor.getText(), "Plate");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, TextElementsOnDisplay, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OpenGL" : "Components"; });
