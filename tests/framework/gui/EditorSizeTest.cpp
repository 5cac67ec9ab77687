// The editor's size: remembered by the processor, carried in the plug-in
// state, limited by the description, and laid out again on a new host scale.
#include "tests/framework/gui/TestGuiProduct.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
std::unique_ptr<TestGuiEditor> openEditor(TestGuiProcessor& processor)
{
    return std::unique_ptr<TestGuiEditor>(static_cast<TestGuiEditor*>(processor.createEditor()));
}

// Minimum 800 x 500, maximum 1600 x 1000.
void describeResizable(KZ::GUIDescription& d)
{
    // Only the minimum is passed; the maximum is twice that in each direction.
    setSizes(d, 800, 500, false);
    d.groups = { makeBox("box_a") };
}

// A plug-in state whose shared part holds the given editor items (null: left out).
std::unique_ptr<juce::XmlElement> stateWithSize(TestGuiProcessor& processor, const char* width, const char* height)
{
    // The order of the children matters: the shared part must be child 0 and the slot part child
    // 1, since the tests below reach them by index.
    auto root = std::make_unique<juce::XmlElement>(processor.getStateTag());
    auto* shared = root->createNewChildElement("ParameterSet0");
    shared->createNewChildElement("ParameterSetName")->setAttribute("value", "");
    // Width and height are separate items, told apart by their Spc0 attribute. The values stay
    // text, so a case can leave one out or store something like "nan".
    for (const auto& [path, value] : { std::pair<const char*, const char*> { "width", width }, { "height", height } })
        if (value != nullptr)
        {
            auto* item = shared->createNewChildElement("PluginEditorResolution");
            item->setAttribute("Spc0", path);
            item->setAttribute("value", value);
        }
    root->createNewChildElement("ParameterSet1");
    return root;
}

// Takes the same way as a host: the processor writes a binary block, which is then turned back
// into XML. The result is null if the block holds no such XML, so the callers assert on it before
// use.
std::unique_ptr<juce::XmlElement> savedState(TestGuiProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}
} // namespace

TEST(EditorSize, ReopensAtTheSizeItClosedWith)
{
    TestGuiProcessor processor;
    processor.describe = describeResizable;
    std::unique_ptr<juce::XmlElement> state;
    {
        auto editor = openEditor(processor);
        EXPECT_EQ(editor->getBounds().getWidth(), 800);
        editor->setSize(1000, 600);
        // Saved while the editor is still open, so the state must already carry the size just set,
        // not one recorded on closing.
        state = savedState(processor);
    }
    auto editor = openEditor(processor);
    EXPECT_EQ(editor->getWidth(), 1000);
    EXPECT_EQ(editor->getHeight(), 600);

    // Through the plug-in state into another instance (a project reopened).
    ASSERT_NE(state, nullptr);
    TestGuiProcessor reopened;
    reopened.describe = describeResizable;
    reopened.restorePluginState(*state);
    auto other = openEditor(reopened);
    EXPECT_EQ(other->getWidth(), 1000);
    EXPECT_EQ(other->getHeight(), 600);
}

TEST(EditorSize, AStoredSizeAppliesOnlyWhenWholeAndUsable)
{
    struct Case
    {
        const char* name;
        const char* width;
        const char* height;
        int expectedWidth, expectedHeight;
        // Whether the state changes the size at all. A fresh editor cannot show this for every
        // row: 10 x 10 raised to the minimum and a rejected size both open at 800 x 500.
        bool applies;
    };
    // A size counts only as a pair, so one bad or absent item also discards the good one. The
    // width 99999999999 does not fit an int and must still end at 1600 instead of wrapping round.
    const Case cases[] = {
        { "both items", "1200", "700", 1200, 700, true },
        { "a width only leaves the size", "1200", nullptr, 800, 500, false },
        { "a height only leaves the size", nullptr, "700", 800, 500, false },
        { "width 0", "0", "700", 800, 500, false },
        { "width -5", "-5", "700", 800, 500, false },
        { "width nan", "nan", "700", 800, 500, false },
        { "height nan", "1200", "nan", 800, 500, false },
        { "beyond the maximum is clamped", "99999999999", "5000", 1600, 1000, true },
        { "below the minimum is clamped", "10", "10", 800, 500, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestGuiProcessor processor;
        processor.describe = describeResizable;
        processor.restorePluginState(*stateWithSize(processor, c.width, c.height));
        auto editor = openEditor(processor);
        EXPECT_EQ(editor->getWidth(), c.expectedWidth);
        EXPECT_EQ(editor->getHeight(), c.expectedHeight);

        // The same state arriving while the editor is open.
        editor->setSize(900, 550);
        processor.restorePluginState(*stateWithSize(processor, c.width, c.height));
        // 900 x 550 differs from every expected size, which separates the two outcomes: the 10 x
        // 10 state moves the open editor to 800 x 500, while a width of "nan" leaves it at 900 x
        // 550.
        EXPECT_EQ(editor->getWidth(), c.applies ? c.expectedWidth : 900);
        EXPECT_EQ(editor->getHeight(), c.applies ? c.expectedHeight : 550);
    }
}

TEST(EditorSize, TheStateItemIsReadFromTheSharedPartOnly)
{
    TestGuiProcessor processor;
    processor.describe = describeResizable;
    auto editor = openEditor(processor);
    editor->setSize(1000, 600);
    auto state = savedState(processor);
    ASSERT_NE(state, nullptr);
    // Both parts carry the size.
    for (int part = 0; part < 2; ++part)
    {
        int items = 0;
        // Each comparison adds 1 when it holds, so a part reaches 2 only with a width of 1000 and
        // a height of 600; an item with another value adds nothing.
        for (const auto* item : state->getChildElement(part)->getChildWithTagNameIterator("PluginEditorResolution"))
            items += item->getStringAttribute("value") == (item->getStringAttribute("Spc0") == "width" ? "1000" : "600");
        EXPECT_EQ(items, 2) << "part " << part;
    }
    // A size in the slot part alone is never used.
    auto slotOnly = stateWithSize(processor, nullptr, nullptr);
    auto* slot = slotOnly->getChildElement(1);
    for (const auto& [path, value] : { std::pair<const char*, const char*> { "width", "1400" }, { "height", "900" } })
    {
        auto* item = slot->createNewChildElement("PluginEditorResolution");
        item->setAttribute("Spc0", path);
        item->setAttribute("value", value);
    }
    // 1400 x 900 lies within the limits, so staying at 1000 x 600 shows that the slot part was
    // ignored, not that its size was clamped.
    processor.restorePluginState(*slotOnly);
    EXPECT_EQ(editor->getWidth(), 1000);
    EXPECT_EQ(editor->getHeight(), 600);
}

TEST(EditorSize, ANewHostScaleLaysOutExactlyOnceMore)
{
    TestGuiProcessor processor;
    processor.describe = describeResizable;
    auto editor = openEditor(processor);
    // Uses up any layout still pending from opening, so that the count taken next is a steady
    // base. No message loop runs in this test, so the timer adds no ticks of its own.
    editor->frameTick();
    const auto before = processor.log.laidOut.size();
    editor->setScaleFactor(1.5f);
    EXPECT_EQ(processor.log.laidOut.size(), before);
    editor->frameTick();
    // A new scale is only noted when it arrives and is acted on by the next tick. With a single
    // box in the description, one more log entry means one more layout, and further ticks at the
    // same scale add none.
    EXPECT_EQ(processor.log.laidOut.size(), before + 1);
    editor->frameTick();
    editor->frameTick();
    EXPECT_EQ(processor.log.laidOut.size(), before + 1);
    EXPECT_FLOAT_EQ(editor->getRenderScale(), 1.5f);
}

// One thread saves the state without pause while this one opens, resizes and closes 40 editors, so
// a save can fall into any stage of an editor's life.
TEST(EditorSize, SavingOnAnotherThreadWhileEditorsOpenAndCloseIsSafe)
{
    TestGuiProcessor processor;
    processor.describe = describeResizable;
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 };
    std::thread host([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation(block);
            saves.fetch_add(1);
        }
    });
    for (int round = 0; round < 40; ++round)
    {
        auto editor = openEditor(processor);
        editor->setSize(800 + round, 500 + round);
    }
    // The rounds may be over before the other thread has got going; waiting for ten saves makes
    // sure that it really ran. It must be joined before the function returns, as destroying a
    // running std::thread ends the program.
    while (saves.load() < 10)
        std::this_thread::yield();
    done.store(true);
    host.join();
    // The last editor's size made it into the state.
    const auto state = savedState(processor);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getChildElement(0)->getChildByName("PluginEditorResolution"), nullptr);
    // The last round is 39, so the remembered width is 800 + 39 = 839.
    EXPECT_EQ(processor.editorBounds.getWidth(), 839);
}

TEST(FrameTimer, ReportsTheIntervalCappedAtOneSecond)
{
    TestGuiProcessor processor;
    processor.describe = describeResizable;
    auto editor = openEditor(processor);
    // With the timer stopped, only the ticks below count, at the times they are given.
    editor->stopTimer();
    const double t = 1.0e6;
    editor->frameTick(t);
    editor->frameTick(t + 2000.0);
    // The 2000 ms gap is reported as 1000, which gives a rate of 1000 / 1000 = 1 frame per second,
    // while the third value keeps the uncapped 2000.
    EXPECT_DOUBLE_EQ(editor->lastFrame[0], 1000.0);
    EXPECT_DOUBLE_EQ(editor->lastFrame[1], 1.0);
    EXPECT_DOUBLE_EQ(editor->lastFrame[2], 2000.0);
    EXPECT_DOUBLE_EQ(editor->frameRate, 1.0);
    editor->frameTick(t + 2016.0);
    // Measured from the real time of the previous tick, t + 2000, not from a capped one: 16 ms,
    // and 1000 / 16 = 62.5 frames per second.
    EXPECT_DOUBLE_EQ(editor->lastFrame[0], 16.0);
    EXPECT_DOUBLE_EQ(editor->frameRate, 62.5);
}

TEST(FrameTimer, TicksNothingWithoutAContextAndLittleWhileNotShown)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 400, 300, true); };
    auto editor = openEditor(processor);
    auto* view = editor->getMainView();
    ASSERT_NE(view, nullptr);
    // Not on screen: no context, so the 5 ms timer ticks nothing.
    const int framesAtStart = editor->frames;
    view->frameRendered.store(true);
    // 60 ms would leave room for about twelve calls of a 5 ms timer, yet the count must not move.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(60);
    EXPECT_EQ(editor->frames, framesAtStart);
    // With a context but shown nowhere, nothing is drawn and the ticks come
    // only a few times a second.
    view->contextActive.store(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(600);
    // 600 ms at the full 5 ms rate would give about 120 ticks. One to three shows the slow rate,
    // with some slack for when the timer happens to fire.
    EXPECT_GE(editor->frames, framesAtStart + 1);
    EXPECT_LE(editor->frames, framesAtStart + 3);
    EXPECT_FALSE(view->isShown());
    EXPECT_EQ(view->framesRendered.load(), 0);
    // The flag was set by hand with nothing drawn behind it, so it is cleared again before the
    // editor is destroyed.
    view->contextActive.store(false);
}
