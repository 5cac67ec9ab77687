/*
 * Saves and restores state blocks through the host's own calls and checks when the values arrive
 * and what a save returns meanwhile. A restore called on the message thread takes effect at once;
 * one from another thread stays pending until pumpMessages() lets the message thread apply it, and
 * a save in between hands out the pending block. Parameter 1 carries the value that the restore
 * tests compare. Later tests take the opposite direction, from markStateChanged() to the
 * placeholder move that tells the host. The test bodies have to run on the message thread.
 */
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
juce::MemoryBlock stateOf(juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// Names parameter 1 so the state carries something to compare.
void nameAndSet(TestProcessor& p, const juce::String& name, float value)
{
    auto* parameter = dynamic_cast<KZ::AudioParameter*>(p.getParameters()[1]);
    parameter->setName(name);
    parameter->setValueNotifying(value, false, true, false);
}

float valueOf(TestProcessor& p)
{
    return p.getParameters()[1]->getValue();
}

// Only for well-formed text: parseXML returns null for the rest, and the result is dereferenced.
// Broken text goes through rawBlock() instead.
juce::MemoryBlock blockFromText(const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(xml), block);
    return block;
}

// A block in the binary XML form around any text, valid or not.
juce::MemoryBlock rawBlock(const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    // writeInt is little-endian, so this number is stored as the characters VC2! that open the
    // block.
    out.writeInt(0x21324356);
    // The count leaves out the closing zero byte: a text of 4 bytes gives a count of 4 and a block
    // of 8 + 4 + 1 = 13 bytes.
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    return block;
}

// Work posted to the message thread runs only while messages are dispatched, so a test decides
// with this call when a pending restore may be applied.
void pumpMessages(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}
} // namespace

TEST(PluginStateHooks, StateBlockHasTheBinaryXmlFormAndRestoresOnTheMessageThreadAtOnce)
{
    TestProcessor source;
    nameAndSet(source, "Level", 0.75f);
    const auto block = stateOf(source);
    const auto* bytes = static_cast<const char*>(block.getData());
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::string(bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    EXPECT_EQ(static_cast<size_t>(length) + 9, block.getSize());
    EXPECT_EQ(bytes[block.getSize() - 1], '\0');
    EXPECT_TRUE(juce::String(bytes + 8).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    TestProcessor target;
    // No messages are pumped here; the value must be in place when the call returns.
    target.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(valueOf(target), 0.75f);
    EXPECT_EQ(target.getParameters()[1]->getName(100), "Level");
    EXPECT_EQ(stateOf(target), block);
}

TEST(PluginStateHooks, MalformedOrForeignBlocksChangeNothing)
{
    TestProcessor p;
    nameAndSet(p, "Level", 0.25f);
    const auto before = stateOf(p);

    auto make = [](std::initializer_list<unsigned char> bytes) {
        return juce::MemoryBlock(std::data(bytes), bytes.size());
    };
    juce::MemoryBlock truncated = before;
    truncated.setSize(before.getSize() / 2);
    // Some entries isolate a single defect: the wrong magic comes with a correct count of 4 for
    // its 4 bytes of text, and the lower-case root is well-formed XML, so only a case-sensitive
    // comparison of the tag turns it away.
    const juce::MemoryBlock blocks[] = {
        make({ 'V', 'C', '2', '!', 1, 0, 0, 0 }),                 // header only
        make({ 'V', 'C', '2', '?', 4, 0, 0, 0, '<', 'a', '/', '>' }), // wrong magic
        make({ 'V', 'C', '2', '!', 0, 0, 0, 0, '<', 'a', '/', '>' }), // zero count
        make({ 'V', 'C', '2', '!', 4, 0, 0, 0x80, '<', 'a', '/', '>' }), // top bit set
        make({ 'V', 'C', '2', '!', 0xff, 0xff, 0xff, 0x7f, '<', 'x' }), // oversized count, bad text
        truncated,
        blockFromText("<testproduct_pluginstate><ParameterSet0/><ParameterSet1/></testproduct_pluginstate>"),
        rawBlock("<TestProduct_pluginstate><?x?>t</TestProduct_pluginstate>"), // the parser would never return
        rawBlock("<TestProduct_pluginstate a=\"\xFD"),                           // it would read past the end
        blockFromText("<OtherProduct_pluginstate/>"),
    };
    for (const auto& block : blocks)
    {
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(stateOf(p), before);
    }
    // A null pointer with a size of 100 gets past a check of the size alone.
    p.setStateInformation(nullptr, 100);
    EXPECT_EQ(valueOf(p), 0.25f);
}

TEST(PluginStateHooks, RestoreFromAnotherThreadWaitsForTheMessageThreadAndSavesHandItOut)
{
    TestProcessor source;
    nameAndSet(source, "Level", 0.5f);
    const auto block = stateOf(source);

    TestProcessor p;
    const auto old = stateOf(p);
    std::thread host([&] { p.setStateInformation(block.getData(), static_cast<int>(block.getSize())); });
    // Joining blocks the message thread, so setStateInformation has to return without waiting for
    // it; a call that waited would hang the test here.
    host.join();
    EXPECT_EQ(valueOf(p), 0.0f); // not applied yet
    EXPECT_EQ(stateOf(p), block); // but a save already returns what the host set
    EXPECT_NE(stateOf(p), old);
    pumpMessages(100);
    EXPECT_EQ(valueOf(p), 0.5f);
    EXPECT_EQ(stateOf(p), block);
}

// A host that restores off the message thread and saves at once must get the
// state the plug-in kept, not the foreign block it was offered.
TEST(PluginStateHooks, ForeignBlockFromAnotherThreadIsNeitherAppliedNorHandedOut)
{
    TestProcessor p;
    nameAndSet(p, "Level", 0.25f);
    const auto before = stateOf(p);
    for (const auto& block : { blockFromText("<OtherProduct_pluginstate><ParameterSet0/></OtherProduct_pluginstate>"),
                               rawBlock("<TestProduct_pluginstate><?x?>t</TestProduct_pluginstate>") })
    {
        std::thread host([&] { p.setStateInformation(block.getData(), static_cast<int>(block.getSize())); });
        host.join();
        // Checked once before and once after the pump: the first shows that a save does not hand
        // the block out, the second that nothing is applied later.
        EXPECT_EQ(stateOf(p), before);
        pumpMessages(50);
        EXPECT_EQ(stateOf(p), before);
        EXPECT_EQ(valueOf(p), 0.25f);
    }
}

TEST(PluginStateHooks, RestorePostedForADeletedProcessorDoesNothing)
{
    TestProcessor source;
    nameAndSet(source, "Level", 0.5f);
    const auto block = stateOf(source);
    {
        TestProcessor doomed;
        std::thread host([&] { doomed.setStateInformation(block.getData(), static_cast<int>(block.getSize())); });
        // The thread is done but no messages have been pumped, so the posted restore is still
        // waiting when doomed is destroyed. It comes up in the pump below and must not reach into
        // the dead processor.
        host.join();
    }
    pumpMessages(100);
    SUCCEED();
}

// Offline, the first block after a restore the host asked for on another
// thread renders with the restored state: the audio waits for the message
// thread to apply it. In real time it does not wait, nor can a block that the
// message thread itself renders.
TEST(PluginStateHooks, OfflineBlocksWaitForARestorePostedFromAnotherThread)
{
    TestProcessor source;
    nameAndSet(source, "Level", 0.5f);
    const auto block = stateOf(source);

    enum class Audio
    {
        offline,
        realTime,
        offlineOnTheMessageThread
    };
    for (const auto audio : { Audio::offline, Audio::realTime, Audio::offlineOnTheMessageThread })
    {
        SCOPED_TRACE(static_cast<int>(audio));
        TestProcessor p;
        p.setNonRealtime(audio != Audio::realTime);
        p.prepareToPlay(44100.0, 256);
        std::vector<float> seen;
        // Records the value in force while the block renders. The vector may be written on the
        // audio thread but is read only after the join, so it needs no lock.
        p.getKernel().onProcess = [&] { seen.push_back(valueOf(p)); };
        std::thread host([&] { p.setStateInformation(block.getData(), static_cast<int>(block.getSize())); });
        host.join();
        EXPECT_TRUE(p.isRestorePending());

        auto renderOneBlock = [&p] {
            juce::AudioBuffer<float> buffer(2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock(buffer, midi);
        };
        // Here the renderer is the very thread that would apply the restore, so waiting for it
        // could never end.
        if (audio == Audio::offlineOnTheMessageThread)
            renderOneBlock();
        else
        {
            std::thread audioThread(renderOneBlock);
            // The join comes before any pumping, so it returns only if a real-time block does not
            // wait for the restore.
            if (audio == Audio::realTime)
                audioThread.join();
            else
            {
                // The message thread gets to the restore only a while later.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // The order is reversed for offline: the block waits for the restore, and joining
                // first would keep this thread from applying it.
                pumpMessages(100);
                audioThread.join();
            }
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], audio == Audio::offline ? 0.5f : 0.0f);
        pumpMessages(100);
        EXPECT_FALSE(p.isRestorePending());
        EXPECT_EQ(valueOf(p), 0.5f);
    }
}

// States are read in time linear in their size: the toolkit's parser pools
// every different tag and attribute name, so a state of more names than any
// of ours is refused whole; other junk is passed over and the rest restores.
TEST(PluginStateHooks, StatesOfJunkAreRefusedOrRestoreWithoutIt)
{
    TestProcessor source;
    nameAndSet(source, "Level", 0.75f);
    const auto saved = stateOf(source);
    const auto text = juce::String::fromUTF8(
        static_cast<const char*>(saved.getData()) + 8,
        static_cast<int>(juce::ByteOrder::littleEndianInt(static_cast<const char*>(saved.getData()) + 4)));
    const juce::String marker = "<ParameterSet0>";
    ASSERT_TRUE(text.contains(marker));
    // Puts the junk directly behind the opening tag of the shared part: the first piece keeps the
    // marker, the second starts after it.
    auto withJunk = [&](const juce::String& junk) {
        return (text.upToFirstOccurrenceOf(marker, true, false) + junk
                + text.fromFirstOccurrenceOf(marker, false, false))
            .toStdString();
    };
    // With distinctNames the attributes are called Spc0, Spc1, Spc2 and so on; without it Spc0
    // repeats, so the element stays large while its different attribute names come down to Spc0
    // and value.
    auto element = [](int attributes, bool distinctNames) {
        juce::MemoryOutputStream out;
        out << "<Junk";
        for (int i = 0; i < attributes; ++i)
            out << " Spc" << (distinctNames ? i : 0) << "=\"a\"";
        out << " value=\"x\"/>";
        return out.toString();
    };
    juce::MemoryOutputStream slots;
    for (int i = 0; i < 3 * KZ::PluginStateHandler::maxSlots; ++i)
        slots << "<ParameterSet/>";
    const auto manySlots = text.replace("</TestProduct_pluginstate>", slots.toString() + "</TestProduct_pluginstate>");

    struct Case
    {
        std::string state;
        bool restores;
        const char* what;
    };
    const Case cases[] = {
        { withJunk(element(20000, true)), false, "one element of 20000 attribute names" },
        { withJunk(element(20000, false)), true, "one element of 20000 attributes of one name" },
        { manySlots.toStdString(), true, "300 more slots of one name" },
    };
    for (const auto& c : cases)
    {
        TestProcessor p;
        nameAndSet(p, "Other", 0.25f);
        const auto before = stateOf(p);
        const auto block = rawBlock(c.state);
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(valueOf(p), c.restores ? 0.75f : 0.25f) << c.what;
        // A refusal must leave every byte as it was. A restore must show a difference, which the
        // names Level and Other bring about along with the values.
        EXPECT_EQ(stateOf(p) == before, ! c.restores) << c.what;
        EXPECT_FALSE(stateOf(p).toString().contains("Junk")) << c.what;
        EXPECT_LE(p.getStateHandler().getNumSlots(), KZ::PluginStateHandler::maxSlots) << c.what;
    }
}

TEST(PluginStateHooks, NudgeMovesThePlaceholderByTheConstantAndWraps)
{
    struct Case
    {
        float from, expected;
    };
    // From 0.9 the sum is 1.2141593, and taking off 1 leaves 0.2141593; the other two stay below 1
    // and do not wrap.
    const Case cases[] = { { 0.9f, 0.2141593f }, { 0.5f, 0.8141593f }, { 0.0f, 0.3141593f } };
    for (const auto& c : cases)
    {
        TestProcessor p;
        auto* placeholder = p.getPlaceholderParameter();
        placeholder->setValue(c.from);
        p.markStateChanged();
        p.markStateChanged(); // several marks between ticks: one nudge
        p.flushStateChanged();
        // The first flush used up the marks; if this one moved the value again, the start at 0.0
        // would end near 0.628.
        p.flushStateChanged();
        EXPECT_NEAR(placeholder->getValue(), c.expected, 1e-6f) << c.from;
    }
}

// A host rendering offline is not handed a parameter move: the change waits
// for real time and is told then, once.
TEST(PluginStateHooks, NudgeWaitsWhileTheHostRendersOffline)
{
    TestProcessor p;
    auto* placeholder = p.getPlaceholderParameter();
    p.setNonRealtime(true);
    p.markStateChanged();
    p.flushStateChanged();
    EXPECT_EQ(placeholder->getValue(), 0.0f);
    // The mark has to survive the offline flush, or the host would not hear of the change later.
    EXPECT_TRUE(p.isStateChangedPending());
    p.setNonRealtime(false);
    p.flushStateChanged();
    p.flushStateChanged();
    EXPECT_NEAR(placeholder->getValue(), 0.3141593f, 1e-6f);
    EXPECT_FALSE(p.isStateChangedPending());
}

TEST(PluginStateHooks, TimerTellsTheHostWithinAboutHalfASecond)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            changes.emplace_back(index, value);
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { gestures.push_back(index); }
        std::vector<std::pair<int, float>> changes;
        std::vector<int> gestures;
    };

    TestProcessor p;
    Listener listener;
    p.addListener(&listener);
    p.markStateChanged();
    const auto start = juce::Time::getMillisecondCounter();
    // The timer needs a running message loop, so messages are pumped in 20 ms slices until the
    // first change arrives or 2 seconds have passed, a wide margin for a slow machine.
    while (listener.changes.empty() && juce::Time::getMillisecondCounter() - start < 2000)
        pumpMessages(20);
    // The listener is destroyed before p, so it has to be removed first.
    p.removeListener(&listener);
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0].first, 4); // the placeholder: last host parameter
    EXPECT_NEAR(listener.changes[0].second, 0.3141593f, 1e-6f);
    EXPECT_EQ(listener.gestures, std::vector<int> { 4 });
    EXPECT_FALSE(p.isStateChangedPending());
}

TEST(PluginStateHooks, TrackNameKeepsTheSendMarkerOutsideAudioUnits)
{
    TestProcessor p;
    int notified = 0;
    KZ::Receiver listener;
    p.trackPropertiesChanged.connect(&listener, [&] { ++notified; });
    juce::AudioProcessor::TrackProperties properties;
    properties.name = "Tessaril Pellis/Drums";
    properties.colour = juce::Colours::red;
    p.updateTrackProperties(properties);
    p.updateTrackProperties(properties);
    EXPECT_EQ(p.getTrackName(), "Tessaril Pellis/Drums");
    EXPECT_EQ(p.getTrackColour(), juce::Colours::red);
    // The second update carries the same properties and still notifies: equal values are not
    // filtered out.
    EXPECT_EQ(notified, 2);
}
