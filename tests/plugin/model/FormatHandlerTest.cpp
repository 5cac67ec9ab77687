/*
 * Checks that speaker layouts in XML turn into the objects of a source, and that refused ones
 * change nothing. A layout comes in by two routes: a source's own formatHandler keeps just the
 * active entries, while SourcesManager::restoreFromPreset rebuilds all sources as one and keeps a
 * place for inactive entries too. The Classic mode tests go through matchSourcesToInput, which
 * loads a layout file into the first source. The last test reloads a layout while a second thread
 * plays the part of the audio callback and measures the largest step in its output.
 */
#include "plugin/model/AutomationManager.h"
#include "plugin/model/SourcesManager.h"
#include "tests/support/ModelTestProcessor.h"
#include "reverb/engine/QRT3DReverb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// The members build on one another in declaration order: automation needs the processor,
// kernelLock refers into the processor's kernel, and sources takes references to automation, the
// engine and the lock. Moving sources up would hand it references to members not yet set up.
struct FormatHandlerFixture : ::testing::Test
{
    FormatHandlerFixture()
    {
        // The three sizes differ, so a mixed-up axis shows in the positions. The smallest, 5, sets
        // the distance of loaded objects from the listener.
        engine->setRoomParameter(0, 10.0);
        engine->setRoomParameter(1, 20.0);
        engine->setRoomParameter(2, 5.0);
        sources.setUpListenerParameters();
    }

    // Returns null when the text is not well-formed XML, so a test can tell a parse failure from a
    // refusal by the handler.
    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
    {
        return juce::XmlDocument::parse(text);
    }

    ModelTestProcessor processor;
    AutomationManager automation { processor };
    std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    std::mutex& kernelLock = processor.getKernel().getLock();
    SourcesManager sources { automation, *engine, kernelLock };
};
} // namespace

TEST_F(FormatHandlerFixture, ActiveEntriesBecomeObjectsAtTheirDirections)
{
    sources.addSource();
    auto& s = *sources.getSource(0);
    auto file = parse(R"(<morvaneAudioSpeakerConfig numChannels="6">
        <C0 name="L" azimuth="30" elevation="0" active="1"/>
        <C1 name="R" azimuth="-30" elevation="0" active="1"/>
        <C2 name="C" azimuth="0" elevation="0" active="0"/>
        <C3 name="" azimuth="110" elevation="10" active="1"/>
        <C4 name="X" azimuth="nan" elevation="0" active="0"/>
        <C5 name="Top" azimuth="-110" elevation="45" active="1"/>
      </morvaneAudioSpeakerConfig>)");
    // Entries C2 and C4 are inactive and make no object, so the "nan" azimuth of C4 does no harm.
    // The four others close up: C3 becomes object 2 and C5 object 3.
    ASSERT_TRUE(s.formatHandler.restoreFromPreset(*file)) << s.formatHandler.getLastError();
    ASSERT_EQ(s.getNumObjects(), 4);
    const float az[] = { 30.0f, -30.0f, 110.0f, -110.0f };
    const float el[] = { 0.0f, 0.0f, 10.0f, 45.0f };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(s.azimuthParameter->getChannelValue(k, true, false), az[k], 1e-3f) << k;
        EXPECT_NEAR(s.elevationParameter->getChannelValue(k, true, false), el[k], 1e-3f) << k;
    }
    EXPECT_EQ(s.getObjectName(0), "L");
    EXPECT_EQ(s.getObjectName(2), "Channel 3");
    EXPECT_EQ(s.getObjectName(3), "Top");

    // X, Y, Z follow: object 0 at 30 degrees lies towards -X of the listener,
    // 0.39 of the smallest room dimension away.
    float lx, ly, lz;
    sources.getModel().getListenerPosition(lx, ly, lz);
    // Gives 1.95. At 30 degrees the sine is 0.5, so X lies 0.975 below the listener's, and the
    // cosine is about 0.866, so Y lies about 1.69 above.
    const float d = 0.39f * 5.0f;
    EXPECT_NEAR(s.xParameter->getChannelValue(0, true, false), lx - d * 0.5f, 1e-3f);
    EXPECT_NEAR(s.yParameter->getChannelValue(0, true, false), ly + d * std::sqrt(3.0f) / 2.0f, 1e-3f);
}

TEST_F(FormatHandlerFixture, FactoryLayoutsLoadAndRoundTrip)
{
    const juce::File factory(TESSARIL_SPEAKER_SETUPS_DIR);
    const auto files = factory.findChildFiles(juce::File::findFiles, false, "*.xml");
    // Without this check a wrong or empty folder would let the loop run zero times and the test
    // pass.
    ASSERT_GE(files.size(), 11);
    sources.addSource();
    sources.addSource();
    for (const auto& f : files)
    {
        auto file = juce::XmlDocument::parse(f);
        ASSERT_NE(file, nullptr) << f.getFileName();
        auto& first = *sources.getSource(0);
        ASSERT_TRUE(first.formatHandler.restoreFromPreset(*file)) << f.getFileName();

        // The first source writes out what it loaded and the second reads that, so the comparison
        // covers writer and reader together. Both sources are reused for every file, so each load
        // must also replace the previous layout completely.
        auto written = first.formatHandler.createPresetXml();
        auto& second = *sources.getSource(1);
        ASSERT_TRUE(second.formatHandler.restoreFromPreset(written)) << f.getFileName();
        ASSERT_EQ(second.getNumObjects(), first.getNumObjects()) << f.getFileName();
        for (int k = 0; k < first.getNumObjects(); ++k)
        {
            EXPECT_EQ(second.getObjectName(k), first.getObjectName(k));
            EXPECT_NEAR(second.azimuthParameter->getChannelValue(k, true, false),
                        first.azimuthParameter->getChannelValue(k, true, false), 1e-3f);
            EXPECT_NEAR(second.elevationParameter->getChannelValue(k, true, false),
                        first.elevationParameter->getChannelValue(k, true, false), 1e-3f);
        }
    }
}

TEST_F(FormatHandlerFixture, MalformedLayoutsAreRefusedAndLeaveTheSource)
{
    sources.addSource();
    // Three objects match none of the channel counts below, so a partly applied layout would show
    // in the count.
    sources.setNumObjects(0, 3);
    auto& s = *sources.getSource(0);
    const char* bad[] = {
        R"(<other numChannels="1"><C0 azimuth="0" elevation="0" active="1"/></other>)",
        R"(<morvaneAudioSpeakerConfig/>)",
        R"(<morvaneAudioSpeakerConfig numChannels="0"/>)",
        R"(<morvaneAudioSpeakerConfig numChannels="-4"/>)",
        R"(<morvaneAudioSpeakerConfig numChannels="2"><C0 azimuth="0" active="1"/></morvaneAudioSpeakerConfig>)",
        R"(<morvaneAudioSpeakerConfig numChannels="99999999999"><C0 active="1"/></morvaneAudioSpeakerConfig>)",
    };
    for (const char* text : bad)
    {
        auto file = parse(text);
        // Each text is well-formed XML, so the refusal has to come from the handler's own checks:
        // wrong root tag, a count that is missing, zero, negative or far too large, or an entry
        // without its elevation.
        ASSERT_NE(file, nullptr) << text;
        EXPECT_FALSE(s.formatHandler.restoreFromPreset(*file)) << text;
        EXPECT_TRUE(s.formatHandler.getLastError().isNotEmpty()) << text;
        EXPECT_EQ(s.getNumObjects(), 3) << text;
    }

    // A layout that would pass the object limit is refused through the manager.
    sources.addSource();
    // Ten objects in place of three would bring the total to 260, past the limit, although the
    // layout itself is valid.
    sources.setNumObjects(1, 250);
    juce::String many = "<morvaneAudioSpeakerConfig numChannels=\"10\">";
    for (int i = 0; i < 10; ++i)
        many << "<C" << i << " azimuth=\"0\" elevation=\"0\" active=\"1\"/>";
    many << "</morvaneAudioSpeakerConfig>";
    auto file = parse(many);
    EXPECT_FALSE(s.formatHandler.restoreFromPreset(*file));
    EXPECT_EQ(s.getNumObjects(), 3);
    EXPECT_EQ(sources.getTotalNumObjects(), 253);
}

TEST_F(FormatHandlerFixture, APresetLayoutRebuildsTheSourcesAsOne)
{
    sources.addSource();
    sources.addSource();
    sources.setNumObjects(1, 3);

    auto none = parse(R"(<morvaneAudioSpeakerConfig numChannels="0"/>)");
    // A layout with zero channels has nothing to build from, so both sources stay.
    sources.restoreFromPreset(*none);
    EXPECT_EQ(sources.getNumSources(), 2);

    auto five = parse(R"(<morvaneAudioSpeakerConfig numChannels="5">
        <C0 name="L" azimuth="30" elevation="0" active="1"/>
        <C1 name="R" azimuth="-30" elevation="0" active="1"/>
        <C2 name="C" azimuth="0" elevation="0" active="0"/>
        <C4 name="Rs" azimuth="-110" elevation="0" active="1"/>
      </morvaneAudioSpeakerConfig>)");
    sources.restoreFromPreset(*five);
    ASSERT_EQ(sources.getNumSources(), 1);
    EXPECT_EQ(sources.getNumObjects(0), 5);
    // Five objects come from numChannels, not from the three active entries. Each keeps the input
    // channel of its entry number, and the inactive C2 and the absent C3 get -1, so "Rs" stays
    // object 4.
    EXPECT_EQ(sources.getObjectChannelList(0), (std::vector<int> { 0, 1, -1, -1, 4 }));
    EXPECT_EQ(sources.getObjectNames(0)[4], "Rs");
    EXPECT_NEAR(sources.getObjectPositionValue1(-1, 0, false, false), 0.45f, 1e-6f);
    EXPECT_NEAR(sources.getObjectPositionValue3(-1, 0, false, false), 0.45f, 1e-6f);
    EXPECT_NEAR(sources.getSource(0)->azimuthParameter->getChannelValue(4, true, false), -110.0f, 1e-3f);

    // A hostile count is held to the object limit.
    auto huge = parse(R"(<morvaneAudioSpeakerConfig numChannels="4000000000"/>)");
    sources.restoreFromPreset(*huge);
    EXPECT_EQ(sources.getTotalNumObjects(), SourcesManager::maxObjects);
    auto negative = parse(R"(<morvaneAudioSpeakerConfig numChannels="-3"/>)");
    // Unlike the oversized count, which is cut to the limit, a negative one is refused and the
    // sources from the previous load remain.
    EXPECT_FALSE(sources.restoreFromPreset(*negative));
    EXPECT_EQ(sources.getNumSources(), 1);
    EXPECT_EQ(sources.getNumObjects(0), SourcesManager::maxObjects);
}

TEST_F(FormatHandlerFixture, ClassicModeGivesTheFirstSourceTheOutputLayout)
{
    sources.getNumInputChannels = [] { return 12; };
    const juce::File layout = juce::File(TESSARIL_SPEAKER_SETUPS_DIR).getChildFile("09 - 7.1.4.xml");
    auto xml = juce::XmlDocument::parse(layout);
    ASSERT_NE(xml, nullptr);
    // Counted from the file itself, so the expectation follows the layout if its entries change.
    int active = 0;
    for (auto* c : xml->getChildIterator())
        active += c->getIntAttribute("active") != 0 ? 1 : 0;

    // No source was added beforehand; the call makes the one it needs and gives it one object per
    // active entry.
    sources.matchSourcesToInput(true, layout);
    ASSERT_EQ(sources.getNumSources(), 1);
    EXPECT_EQ(sources.getNumObjects(0), active);
    EXPECT_EQ(sources.getObjectChannelList(0).front(), 0);
    // In Classic mode the layout owns the source, so mute and position are closed to automation.
    // Leaving the mode opens them again, but not the azimuth.
    EXPECT_FALSE(sources.getSource(0)->muteParameter->isAutomatable());
    EXPECT_FALSE(sources.getSource(0)->xParameter->isAutomatable());

    sources.matchSourcesToInput(false, {});
    EXPECT_TRUE(sources.getSource(0)->muteParameter->isAutomatable());
    EXPECT_TRUE(sources.getSource(0)->xParameter->isAutomatable());
    EXPECT_FALSE(sources.getSource(0)->azimuthParameter->isAutomatable());

    // An unreadable layout file is refused with a message.
    const auto bad = juce::File::createTempFile(".xml");
    // Cut off in the middle of a tag, so the XML parser itself fails. The objects of the last good
    // layout must remain.
    bad.replaceWithText("<morvaneAudioSpeakerConfig numChannels=\"2\"><C0");
    EXPECT_FALSE(sources.getSource(0)->formatHandler.loadFile(bad));
    EXPECT_TRUE(sources.getSource(0)->formatHandler.getLastError().isNotEmpty());
    EXPECT_EQ(sources.getNumObjects(0), active);
    bad.deleteFile();
}

// A reload of the Classic mode layout while audio runs: the objects jump only
// while the output is faded out, so the output never steps by more than the
// 0.02 s fade allows.
TEST_F(FormatHandlerFixture, AClassicModeLayoutReloadMidSignalFadesAroundTheJump)
{
    constexpr float rate = 48000.0f;
    GainRamp output;
    output.setSampleRate(rate);
    output.setCurrent(1.0f);
    // Starts settled at full gain, so a drop during the test can only come from the reload.
    output.setTarget(1.0f, 0.0f);
    sources.getModel().outputGain = &output;
    sources.getNumInputChannels = [] { return 2; };
    const juce::File layout = juce::File(TESSARIL_SPEAKER_SETUPS_DIR).getChildFile("02 - Stereo.xml");
    sources.matchSourcesToInput(true, layout);
    ASSERT_EQ(sources.getNumObjects(0), 2);

    // The rendered level flips sign when the objects move: a hard jump unless faded.
    std::atomic<float> level { 1.0f };
    std::atomic<int> loads { 0 };
    KZ::Receiver listener;
    // Connected after the first load, so loads counts the reload alone. The flip stands in for
    // moving objects: at full gain it would be a step of 2.
    sources.getSource(0)->formatHandler.layoutChanged.connect(&listener, [&] {
        level = -level.load();
        ++loads;
    });

    std::atomic<bool> stop { false };
    std::atomic<float> worstStep { 0.0f };
    std::thread audio([&] {
        float block[64];
        float last = output.getCurrent() * level.load();
        while (! stop.load())
        {
            output.fill(block, 64);
            // Read once per block, so a flip takes effect at a block's edge. It goes unheard only
            // if the gain is zero there, since both signs then give 0.
            const float l = level.load();
            for (float g : block)
            {
                const float y = g * l;
                worstStep = std::max(worstStep.load(), std::abs(y - last));
                last = y;
            }
            // About five times faster than real time: the fade is done within the load's wait.
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Forgets what was measured while the thread was starting, so that the result covers the
    // reload alone.
    worstStep = 0.0f;
    sources.loadSourcesLayout(nullptr, true);
    // Leaves time for the fade back in, so the gain can be checked for exactly 1 below.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    stop = true;
    audio.join();

    EXPECT_EQ(loads.load(), 1);
    EXPECT_EQ(output.getCurrent(), 1.0f);
    // Full scale over 0.02 s at 48 kHz, with room for rounding.
    EXPECT_LE(worstStep.load(), 1.01f / (0.02f * rate));
}
