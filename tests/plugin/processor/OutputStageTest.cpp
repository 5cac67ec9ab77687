// The output layout, the output stage and speaker layout files. The audio path
// must not allocate (counted by tests/support/AllocationCounter).
#include "plugin/processor/BinauralEqResources.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "tests/support/ModelTestProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/StoreEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
using Manager = OutputChannelLayoutManager;

// This many floats hold the engine's channels one after another. The tests fill only the
// beginning, so the last element lies far outside any rendered block.
constexpr int wetCapacity = 256 * 8192;

struct OutputFixture : ::testing::Test
{
    OutputFixture()
    {
        // A private program folder, so the layout handler has a folder of its own.
        const char* previous = std::getenv("TESSARIL_PROGRAM_FOLDER");
        // The text is copied because the pointer from getenv may become invalid once setenv
        // changes the variable. hadPrevious tells a variable that was unset from one that was set
        // to nothing, so the destructor can restore either case.
        previousFolder = previous != nullptr ? previous : "";
        hadPrevious = previous != nullptr;
        programFolder = juce::File::createTempFile("output-stage");
        // Set before the preset folder is looked up and the manager is built, so both work inside
        // the temporary folder and not in the user's.
        setenv("TESSARIL_PROGRAM_FOLDER", programFolder.getFullPathName().toRawUTF8(), 1);
        layoutFolder = KZ::PresetHandler::presetFolderFor(Manager::makerName, Manager::presetSubFolder);
        layoutFolder.createDirectory();
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        manager = std::make_unique<Manager>(processor, engine);
        manager->createParameters();
    }
    ~OutputFixture() override
    {
        // The manager uses the processor, the engine and the layout folder, so it goes before the
        // folder is deleted.
        manager.reset();
        programFolder.deleteRecursively();
        if (hadPrevious)
            setenv("TESSARIL_PROGRAM_FOLDER", previousFolder.c_str(), 1);
        else
            unsetenv("TESSARIL_PROGRAM_FOLDER");
    }

    // speakers at 0, 10, 20 ... degrees; `active` per speaker.
    void makeLayout(const std::vector<bool>& active)
    {
        // The count comes first because the setters ignore an index outside the layout; set
        // earlier, the angles and names would be lost.
        manager->setNumSpeakers(int(active.size()));
        for (size_t i = 0; i < active.size(); ++i)
        {
            manager->setSpeakerAzimuth(int(i), 10.0f * float(i));
            manager->setSpeakerName(int(i), "S" + juce::String(int(i)));
            manager->setSpeakerActive(int(i), active[i]);
        }
    }
    // Channels lie n samples apart, so n has to be the block length given to renderOutputStage().
    // With n = 256, channel 2 starts at element 512; another n would address a different place.
    float* channel(int k, int n) { return wet.data() + size_t(k) * size_t(n); }
    void fillChannel(int k, int n, float value) { std::fill(channel(k, n), channel(k, n) + n, value); }
    bool channelIs(int k, int n, float value)
    {
        // The comparison is exact. A NaN differs from every value, so a block that still contains
        // one is reported as not matching.
        for (int i = 0; i < n; ++i)
            if (channel(k, n)[i] != value)
                return false;
        return true;
    }
    juce::File writeLayout(const juce::String& name, const juce::String& xml)
    {
        // Writing under a name used before replaces the text, which lets a loop reuse one file for
        // all its cases.
        auto file = layoutFolder.getChildFile(name);
        file.replaceWithText(xml);
        return file;
    }

    std::string previousFolder;
    bool hadPrevious = false;
    juce::File programFolder, layoutFolder;
    ModelTestProcessor processor;
    StoreEngine engine;
    std::unique_ptr<Manager> manager;
    AlignedRingBuffer wet { wetCapacity, 0.0f };
};
} // namespace

TEST_F(OutputFixture, ActiveSpeakersBecomeTheEngineSpeakersInOrder)
{
    makeLayout({ true, false, true });
    manager->setSpeakerElevation(2, 15.0f);
    // The speakers stand at 0, 10 and 20 degrees with the middle one off. The engine numbers just
    // the active ones, so its speaker 1 is layout speaker 2, with 20 degrees and an elevation of
    // 15.
    EXPECT_EQ(engine.speaker(0, Manager::speakerAzimuthKind), 0.0);
    EXPECT_EQ(engine.speaker(1, Manager::speakerAzimuthKind), 20.0);
    EXPECT_EQ(engine.speaker(1, Manager::speakerElevationKind), 15.0);
    EXPECT_EQ(engine.room(Manager::numberOfSpeakersParameter), 2.0);
    const auto& renderer = manager->getRendererSpeakers();
    ASSERT_EQ(renderer.size(), 2u);
    EXPECT_EQ(renderer[0].mode, 1);
    EXPECT_EQ(*renderer[1].azimuth, 20.0f);
    EXPECT_EQ(*renderer[1].elevation, 15.0f);
    EXPECT_EQ(*renderer[1].distance, 1.5f);

    // With none active the renderer list and the engine's angles stay.
    manager->setSpeakerActive(0, false);
    // With speaker 0 off, the remaining one moves up into the engine's first place and brings its
    // 20 degrees along.
    EXPECT_EQ(engine.speaker(0, Manager::speakerAzimuthKind), 20.0);
    manager->setSpeakerActive(2, false);
    // Switching off the last speaker does not empty the list: it keeps its one entry, and the
    // engine keeps the count of 1 and the angle from before.
    EXPECT_EQ(manager->getNumRendererSpeakers(), 1);
    EXPECT_EQ(engine.speaker(0, Manager::speakerAzimuthKind), 20.0);
    EXPECT_EQ(engine.room(Manager::numberOfSpeakersParameter), 1.0);

    // Out-of-range indices and non-finite angles are ignored.
    manager->setSpeakerAzimuth(7, 1.0f);
    manager->setSpeakerAzimuth(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(manager->getSpeakers()[0].azimuth, 0.0f);
    // A count above the limit is clamped, not refused, so the layout ends up with maxSpeakers
    // entries.
    manager->setNumSpeakers(100000);
    EXPECT_EQ(manager->getSpeakers().size(), size_t(Manager::maxSpeakers));
}

TEST_F(OutputFixture, PanLawSetsTheNormalisationPerMode)
{
    EXPECT_TRUE(manager->getPanLaw());
    struct Case
    {
        bool panLaw;
        int mode;
        double expected;
    };
    // With the pan law on, the value is 1.0 in each mode listed. With it off, speaker output gets
    // 2.0 and the binaural modes get 1.5, so both settings enter the result.
    const Case cases[] = { { true, 0, 1.0 }, { true, 1, 1.0 }, { true, 3, 1.0 },
                           { false, 0, 2.0 }, { false, 1, 1.5 }, { false, 2, 1.5 } };
    for (const auto& c : cases)
    {
        // Either setter may be the one that changes the outcome. Going from { true, 3 } to {
        // false, 0 } changes both, while the two last cases change nothing but the mode.
        manager->setPanLaw(c.panLaw);
        manager->setOutputFormat(c.mode);
        EXPECT_EQ(engine.room(Manager::panningNormalisationParameter), c.expected) << c.panLaw << " " << c.mode;
    }
}

TEST_F(OutputFixture, SpeakerOutputSpreadsEngineChannelsAndSilencesInactiveSpeakers)
{
    makeLayout({ true, false, true, true });
    engine.setRoomParameter(Manager::numberOfSpeakersParameter, 3);
    const int n = 256;
    for (int k = 0; k < 3; ++k)
        fillChannel(k, n, 0.1f * float(k + 1));
    // The spreading happens within one buffer: engine channels 0, 1 and 2 go to speakers 0, 2 and
    // 3, and channel 1 is silenced. Moving channel 1 to 2 before channel 2 has gone to 3 would
    // leave 0.2 in both, which the different fill values would reveal.
    manager->renderOutputStage(wet, n);
    EXPECT_TRUE(channelIs(0, n, 0.1f));
    EXPECT_TRUE(channelIs(1, n, 0.0f));
    EXPECT_TRUE(channelIs(2, n, 0.2f));
    EXPECT_TRUE(channelIs(3, n, 0.3f));

    // Reading a meter marks it as read. The first call therefore reports false and the second
    // true, with no block rendered in between.
    const auto first = manager->getSpeakerLevel(3);
    EXPECT_FALSE(first.wasRead);
    EXPECT_FLOAT_EQ(first.level, 0.3f);
    EXPECT_TRUE(manager->getSpeakerLevel(3).wasRead);
    EXPECT_EQ(manager->getSpeakerLevel(1).level, 0.0f);

    // A read meter restarts from this block's peak.
    for (int k = 0; k < 3; ++k)
        fillChannel(k, n, 0.05f);
    manager->renderOutputStage(wet, n);
    // Speaker 3 was read above, so it starts over with 0.05. Speaker 0 was not, so its 0.1
    // survives the quieter block and a slow display does not miss a peak.
    EXPECT_FLOAT_EQ(manager->getSpeakerLevel(3).level, 0.05f);
    EXPECT_FLOAT_EQ(manager->getSpeakerLevel(0).level, 0.1f); // not read yet: keeps the larger peak
}

TEST_F(OutputFixture, NonFiniteEngineOutputResetsTheEngineAndSilencesTheBlock)
{
    struct Case
    {
        int mode;
        float bad;
    };
    const Case cases[] = { { 0, std::numeric_limits<float>::quiet_NaN() },
                           { 0, std::numeric_limits<float>::infinity() },
                           { 1, std::numeric_limits<float>::quiet_NaN() },
                           { 3, -std::numeric_limits<float>::infinity() } };
    makeLayout({ true, true, true });
    const int n = 128;
    for (const auto& c : cases)
    {
        // A change of mode turns the next block into silence whatever its input, so that block is
        // spent first. Otherwise the silence checked below could come from the switch and not from
        // the bad sample.
        manager->setOutputFormat(c.mode);
        manager->renderOutputStage(wet, n); // takes the mode switch
        const int before = engine.resets;
        for (int k = 0; k < 3; ++k)
            fillChannel(k, n, 0.5f);
        // One bad sample in the first channel is enough: the engine is reset once, and all three
        // channels are silenced, including the two that held clean values.
        channel(0, n)[17] = c.bad;
        manager->renderOutputStage(wet, n);
        EXPECT_EQ(engine.resets, before + 1) << c.mode;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(channelIs(k, n, 0.0f)) << c.mode << " channel " << k;
    }
}

TEST_F(OutputFixture, SwitchingModesClearsTheWholeWetBuffer)
{
    makeLayout({ true, true });
    manager->setOutputFormat(1);
    const int n = 64;
    manager->renderOutputStage(wet, n);
    manager->setOutputFormat(0);
    // The very last element, far outside the 64 samples being rendered. It becomes 0 only if the
    // switch clears the entire buffer and not just the current block.
    wet.data()[wetCapacity - 1] = 0.7f;
    fillChannel(0, n, 0.25f);
    manager->renderOutputStage(wet, n);
    EXPECT_EQ(wet.data()[wetCapacity - 1], 0.0f);
    // The block that takes the switch is silent although 0.25 was put into it.
    EXPECT_TRUE(channelIs(0, n, 0.0f));
    // The next block renders again.
    fillChannel(0, n, 0.25f);
    manager->renderOutputStage(wet, n);
    EXPECT_TRUE(channelIs(0, n, 0.25f));
}

TEST_F(OutputFixture, BinauralRendersTwoEarsClearsTheRestAndMetersEachSpeaker)
{
    // Two inactive speakers before the active ones: both meter 0.
    makeLayout({ false, false, true, true, true });
    // The engine's channels 0, 1 and 2 now belong to speakers 2, 3 and 4, so each meter has to be
    // looked up through the active speakers.
    manager->setOutputFormat(1);
    const int n = 512;
    manager->renderOutputStage(wet, n); // takes the mode switch
    for (int block = 0; block < 4; ++block)
    {
        // The inputs are written again for every block because rendering puts its output into the
        // same buffer: the ears replace channels 0 and 1, and the rest is cleared.
        fillChannel(0, n, 0.0f);
        fillChannel(1, n, 0.0f);
        fillChannel(2, n, 0.0f);
        channel(0, n)[0] = 0.4f; // an impulse from speaker 2 (at 20 degrees)
        channel(1, n)[3] = -0.2f;
        channel(2, n)[5] = 0.1f;
        manager->renderOutputStage(wet, n);
    }
    EXPECT_FALSE(channelIs(0, n, 0.0f));
    EXPECT_FALSE(channelIs(1, n, 0.0f));
    EXPECT_TRUE(channelIs(2, n, 0.0f));
    EXPECT_EQ(manager->getSpeakerLevel(0).level, 0.0f);
    EXPECT_EQ(manager->getSpeakerLevel(1).level, 0.0f);
    // The meters show the input of each speaker and not the sound at the ears. They take absolute
    // values, so the impulse of -0.2 reads as 0.2.
    EXPECT_FLOAT_EQ(manager->getSpeakerLevel(2).level, 0.4f);
    EXPECT_FLOAT_EQ(manager->getSpeakerLevel(3).level, 0.2f);
    EXPECT_FLOAT_EQ(manager->getSpeakerLevel(4).level, 0.1f);
    const auto left = manager->getBinauralLevel(0);
    EXPECT_FALSE(left.wasRead);
    EXPECT_GT(left.level, 0.0f);
    EXPECT_TRUE(manager->getBinauralLevel(0).wasRead);
    // Each ear keeps its own mark; reading the left one twice has not touched the right one.
    EXPECT_FALSE(manager->getBinauralLevel(1).wasRead);
}

TEST(OutputStage, BinauralGainPerModeAndRate)
{
    struct Case
    {
        int mode;
        double rate;
        float gain;
    };
    // Mode 1 keeps a gain of 2 at every rate listed. The equalised modes scale with 48000 / rate:
    // mode 2 gives 2 * 48000 / 44100 = 2.1769, and mode 3 falls from 1.45 to 0.725 when the rate
    // doubles from 96000 to 192000.
    const Case cases[] = { { 1, 48000, 2.0f }, { 1, 192000, 2.0f }, { 2, 48000, 2.0f },
                           { 3, 96000, 1.45f }, { 2, 44100, 2.1769f }, { 3, 192000, 0.725f } };
    for (const auto& c : cases)
        EXPECT_NEAR(Manager::binauralOutputGain(c.mode, c.rate), c.gain, 1e-4f) << c.mode << " " << c.rate;
}

TEST_F(OutputFixture, EqualisationResponsesPerModeAndRateArePaddedToAPowerOfTwo)
{
    struct Case
    {
        int mode;
        int rate;
        int frames;
        int length;
    };
    // The length is the next power of two above the frames: 869 becomes 1024, 1602 becomes 2048
    // and 3488 becomes 4096.
    const Case cases[] = { { 3, 192000, 3488, 4096 }, { 2, 192000, 3784, 4096 }, { 2, 44100, 869, 1024 },
                           { 3, 48000, 872, 1024 }, { 2, 176400, 3477, 4096 }, { 3, 88200, 1602, 2048 } };
    for (const auto& c : cases)
    {
        // The mode is set first because it decides which set of responses the load picks for the
        // rate.
        manager->setOutputFormat(c.mode);
        manager->loadOutputImpulseResponses(c.rate);
        EXPECT_EQ(manager->getImpulseFrames(), c.frames) << c.mode << " " << c.rate;
        ASSERT_EQ(manager->getImpulseLeft().getNumSamples(), c.length);
        EXPECT_EQ(manager->getImpulseRight().getNumChannels(), 1);
        // The padding is silent; each rate carries the level rate / 48000 (within 3 dB) at low frequencies.
        for (const auto* impulse : { &manager->getImpulseLeft(), &manager->getImpulseRight() })
        {
            const float* h = impulse->getReadPointer(0);
            // Samples from the last real frame to the padded length have to be exactly 0, as
            // anything left there would be convolved along with the response.
            EXPECT_EQ(impulse->getMagnitude(0, c.frames, c.length - c.frames), 0.0f);
            double dc = 0.0;
            for (int i = 0; i < c.frames; ++i)
                dc += h[i];
            // The sum of all samples is the gain at 0 Hz. A response at 192000 carries a factor of
            // 4, which the division removes, so one pair of limits serves all rates; 0.7 and 1.41
            // are about 3 dB down and up.
            const double relative = dc / (c.rate / 48000.0);
            EXPECT_GT(relative, 0.7) << c.mode << " " << c.rate;
            EXPECT_LT(relative, 1.41) << c.mode << " " << c.rate;
        }
    }

    // A rate without responses passes the signal at the level the gain expects.
    manager->setOutputFormat(2);
    manager->loadOutputImpulseResponses(32000);
    // The fallback is a single sample, which changes the level but not the sound. At 32000 it is
    // 0.667, the factor that the 48000 / rate in the gain undoes.
    EXPECT_EQ(manager->getImpulseFrames(), 1);
    EXPECT_FLOAT_EQ(manager->getImpulseLeft().getSample(0, 0), 32000.0f / 48000.0f);
}

TEST(OutputStage, EveryEmbeddedResponseIsAStereo24BitWaveWithAJunkChunk)
{
    for (int set = 1; set <= 2; ++set)
        for (int r = 0; r < BinauralEqResources::numRates; ++r)
        {
            // Sets are numbered from 1, while the frames table is indexed from 0, hence the set -
            // 1 further down.
            const auto resource = BinauralEqResources::find(set, BinauralEqResources::rates[r]);
            ASSERT_NE(resource.data, nullptr);
            const auto* bytes = static_cast<const char*>(resource.data);
            // A RIFF header takes 12 bytes, so the first chunk's name is at 12 and its
            // little-endian size starts at 16. Reading just the low byte suffices for a size of
            // 28.
            EXPECT_EQ(std::string(bytes, 4), "RIFF");
            EXPECT_EQ(std::string(bytes + 12, 4), "JUNK");
            EXPECT_EQ(bytes[16], 28);
            juce::WavAudioFormat wav;
            // The stream reads the embedded data in place, as false asks for no copy. The reader
            // takes over the stream, and the true lets createReaderFor delete it if the data
            // cannot be opened.
            std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(
                new juce::MemoryInputStream(resource.data, resource.size, false), true));
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->numChannels, 2u);
            EXPECT_EQ(reader->bitsPerSample, 24u);
            EXPECT_EQ(int(reader->sampleRate), BinauralEqResources::rates[r]);
            EXPECT_EQ(reader->lengthInSamples, BinauralEqResources::frames[set - 1][r]);
        }
    // An unknown rate or set gives null data and not the nearest match, so the caller can choose a
    // fallback.
    EXPECT_EQ(BinauralEqResources::find(1, 32000).data, nullptr);
    EXPECT_EQ(BinauralEqResources::find(3, 48000).data, nullptr);
}

TEST_F(OutputFixture, LayoutFileRoundTripKeepsInactiveSpeakersAndTheGrid)
{
    makeLayout({ true, false, true });
    manager->setSpeakerElevation(1, -12.5f);
    engine.setRoomParameter(Manager::spatialGridParameter, 2.0);
    auto* presets = manager->getPresetHandler();
    const auto file = layoutFolder.getChildFile("three.xml");
    ASSERT_TRUE(presets->savePreset(file));

    // Count and grid are changed between saving and loading, so the values found afterwards must
    // come from the file.
    manager->setNumSpeakers(1);
    engine.setRoomParameter(Manager::spatialGridParameter, 0.0);
    ASSERT_TRUE(manager->loadSpeakerLayout(file));
    const auto& speakers = manager->getSpeakers();
    ASSERT_EQ(speakers.size(), 3u);
    EXPECT_FALSE(speakers[1].active);
    EXPECT_EQ(speakers[1].name, "S1");
    EXPECT_EQ(speakers[1].azimuth, 10.0f);
    EXPECT_EQ(speakers[1].elevation, -12.5f);
    EXPECT_TRUE(speakers[2].active);
    EXPECT_EQ(engine.room(Manager::spatialGridParameter), 2.0);
    // Three speakers are loaded but two are active. The engine is told 2, and its speaker 1 is the
    // third of the file, at 20 degrees.
    EXPECT_EQ(engine.room(Manager::numberOfSpeakersParameter), 2.0);
    EXPECT_EQ(engine.speaker(1, Manager::speakerAzimuthKind), 20.0);
    // After a load the output gain must be heading for full level, or the new layout would stay
    // muted.
    EXPECT_EQ(processor.getAudioKernel()->getOutputGain().getTarget(), 1.0f);
}

TEST_F(OutputFixture, MalformedLayoutFilesAreRefusedAndLeaveTheLayout)
{
    struct Case
    {
        const char* what;
        juce::String xml;
    };
    const juce::String root = "<morvaneAudioSpeakerConfig ";
    // A count alone is not believed. 100000 would be cut to the limit, but the children for it are
    // missing, so the file is refused. The same goes for "missing child", where the number of
    // children looks plausible but C1 is absent.
    const Case cases[] = {
        { "no numChannels", root + "><C0 name=\"a\" active=\"1\"/></morvaneAudioSpeakerConfig>" },
        { "zero", root + "numChannels=\"0\"/>" },
        { "negative", root + "numChannels=\"-4\"/>" },
        { "huge count, two children", root + "numChannels=\"100000\"><C0 active=\"1\"/><C1 active=\"1\"/></morvaneAudioSpeakerConfig>" },
        { "beyond int", root + "numChannels=\"99999999999999999999\"><C0 active=\"1\"/></morvaneAudioSpeakerConfig>" },
        { "missing child", root + "numChannels=\"3\"><C0 active=\"1\"/><C2 active=\"1\"/></morvaneAudioSpeakerConfig>" },
        { "wrong root", "<somethingElse numChannels=\"2\"><C0 active=\"1\"/><C1 active=\"1\"/></somethingElse>" },
        { "not xml", "numChannels=2" },
    };
    makeLayout({ true, true });
    for (const auto& c : cases)
    {
        int failures = 0;
        juce::String reported;
        // The callback refers to variables of this pass, so it is disconnected at the end of the
        // pass. A leftover one would write to variables that no longer exist when the next file
        // fails.
        manager->speakerLayoutLoadFailed.connect(manager.get(), [&](const juce::String& path, const juce::String& reason) {
            ++failures;
            reported = path;
            EXPECT_TRUE(reason.isNotEmpty());
        });
        const auto file = writeLayout("bad.xml", c.xml);
        EXPECT_FALSE(manager->loadSpeakerLayout(file)) << c.what;
        EXPECT_EQ(failures, 1) << c.what;
        EXPECT_EQ(reported, file.getFullPathName());
        EXPECT_FALSE(manager->getLastLayoutError().isEmpty()) << c.what;
        // Two speakers with the second still at 10 degrees: a refused file must not have changed
        // the layout halfway.
        ASSERT_EQ(manager->getSpeakers().size(), 2u) << c.what;
        EXPECT_EQ(manager->getSpeakers()[1].azimuth, 10.0f) << c.what;
        manager->speakerLayoutLoadFailed.disconnect(manager.get(), true);
    }
}

TEST_F(OutputFixture, LayoutFilesAreCappedAt256AndDefaultMissingAttributes)
{
    // Both numbers are beyond their range. The count is cut to 256 and the grid to 2, and the file
    // is still accepted, unlike one whose children are missing.
    juce::String xml = "<morvaneAudioSpeakerConfig numChannels=\"300\" grid=\"9\">";
    // Even speakers are active, and C1 alone has an azimuth that is no number. Of the 256 speakers
    // kept, indices 0 to 254 in steps of 2 are active, which makes the 128 that the engine is
    // told.
    for (int i = 0; i < 300; ++i)
        xml << "<C" << i << " azimuth=\"" << (i == 1 ? "nan" : "5") << "\" active=\"" << (i % 2 == 0 ? 1 : 0) << "\"/>";
    xml << "</morvaneAudioSpeakerConfig>";
    ASSERT_TRUE(manager->loadSpeakerLayout(writeLayout("many.xml", xml)));
    const auto& speakers = manager->getSpeakers();
    ASSERT_EQ(speakers.size(), 256u);
    // An unusable angle becomes 0 without the whole file being refused, and a missing name becomes
    // an empty one.
    EXPECT_EQ(speakers[1].azimuth, 0.0f);
    EXPECT_EQ(speakers[2].azimuth, 5.0f);
    EXPECT_EQ(speakers[2].name, "");
    EXPECT_EQ(engine.room(Manager::numberOfSpeakersParameter), 128.0);
    EXPECT_EQ(engine.room(Manager::spatialGridParameter), 2.0);

    // Without an "active" attribute a speaker is inactive.
    ASSERT_TRUE(manager->loadSpeakerLayout(writeLayout("bare.xml",
        "<morvaneAudioSpeakerConfig numChannels=\"2\"><C0 active=\"1\"/><C1/></morvaneAudioSpeakerConfig>")));
    EXPECT_FALSE(manager->getSpeakers()[1].active);
    // A file without a grid sets it to 0; the 2 from the file before does not linger.
    EXPECT_EQ(engine.room(Manager::spatialGridParameter), 0.0);
}

// The host state's "binaural" item chooses between speakers (0), binaural (1)
// and the two equalised sets (2, 3); anything else reads as the nearest of them.
TEST_F(OutputFixture, ARestoredOutputModeOutsideItsRangeIsTheNearestMode)
{
    const struct
    {
        const char* stored;
        // Values outside 0 to 3 go to the nearer end: -5 gives 0 and 7 gives 3. The long number
        // does not fit an int and must still end up as 3, not wrap to something else. Text without
        // digits counts as 0.
        int mode;
    } cases[] = { { "0", 0 }, { "3", 3 }, { "-5", 0 }, { "7", 3 }, { "99999999999", 3 }, { "abc", 0 } };
    for (const auto& c : cases)
    {
        // The state is written out fresh for each case, and just the one stored value is replaced,
        // so everything else restored is valid.
        juce::XmlElement root(processor.getStateTag());
        processor.getStateHandler().writeToXml(root);
        auto* shared = root.getChildElement(0);
        for (int i = 0; i < shared->getNumChildElements(); ++i)
            if (auto* item = shared->getChildElement(i);
                item->getTagName() == "SpeakerLayout" && item->getStringAttribute("Spc0") == "binaural")
                item->setAttribute("value", c.stored);
        processor.getStateHandler().readFromXml(root);
        EXPECT_EQ(manager->getOutputFormat(), c.mode) << c.stored;
    }
    manager->setOutputFormat(12);
    EXPECT_EQ(manager->getOutputFormat(), 3);
}

TEST_F(OutputFixture, HostStateStoresALayoutNameAndResolvesItOnlyInTheSetupsFolder)
{
    makeLayout({ true, false, true, true });
    ASSERT_TRUE(manager->getPresetHandler()->savePreset(layoutFolder.getChildFile("four.xml")));
    manager->setOutputFormat(3);
    manager->setPanLaw(false);
    const auto saved = manager->saveState(false);
    // What is stored is the bare file name and not where the folder lies, so the state can move to
    // a machine that keeps its layouts elsewhere.
    EXPECT_EQ(saved.find("SpeakerLayout", { "presetPath" }).second, "four.xml");
    EXPECT_EQ(saved.find("SpeakerLayout", { "binaural" }).second, "3");
    EXPECT_EQ(saved.find("SpeakerLayout", { "panlaw" }).second, "0");
    EXPECT_EQ(manager->saveState(true).size(), 0u);

    // The host state as saved, with the layout items replaced.
    auto restoreWith = [&](const juce::String& path, const char* panlaw) {
        juce::XmlElement root(processor.getStateTag());
        processor.getStateHandler().writeToXml(root);
        auto* shared = root.getChildElement(0);
        // Runs backwards because removing an item shifts the ones after it; counting upwards would
        // skip the item following each removal.
        for (int i = shared->getNumChildElements(); --i >= 0;)
        {
            auto* item = shared->getChildElement(i);
            if (item->getTagName() != "SpeakerLayout")
                continue;
            // The layout's items are told apart by this attribute. The path is replaced, the mode
            // is set to 2, and whatever remains takes the given pan law or, with a null pointer,
            // is removed to imitate a state without it.
            const auto which = item->getStringAttribute("Spc0");
            if (which == "presetPath")
                item->setAttribute("value", path);
            else if (which == "binaural")
                item->setAttribute("value", "2");
            else if (panlaw != nullptr)
                item->setAttribute("value", panlaw);
            else
                shared->removeChildElement(item, true);
        }
        processor.getStateHandler().readFromXml(root);
    };

    int loads = 0, failures = 0;
    manager->speakerLayoutLoaded.connect(manager.get(), [&] { ++loads; });
    manager->speakerLayoutRestoreFailed.connect(manager.get(), [&] { ++failures; });

    // Shrunk to one speaker, so finding four afterwards proves that the file was loaded.
    manager->setNumSpeakers(1);
    restoreWith("four.xml", nullptr);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(manager->getSpeakers().size(), 4u);
    EXPECT_EQ(manager->getSpeakerLayoutPath(), "four.xml");
    EXPECT_EQ(manager->getOutputFormat(), 2);
    EXPECT_FALSE(manager->getPanLaw()) << "a state without \"panlaw\" switches it off";

    // Paths that leave the folder are never opened.
    const auto outside = programFolder.getChildFile("outside.xml");
    // A valid layout that really exists, so opening it would succeed and change the count from 2
    // to 1. The paths below must therefore fail because of where they lead and not because of
    // their content.
    outside.replaceWithText("<morvaneAudioSpeakerConfig numChannels=\"1\"><C0 active=\"1\"/></morvaneAudioSpeakerConfig>");
    for (const juce::String& path : { outside.getFullPathName(), juce::String("../../../../outside.xml"),
                                      juce::String("missing.xml") })
    {
        manager->setNumSpeakers(2);
        // The pan law is restored as on even though the layout fails: a bad path does not stop the
        // other items from being taken.
        restoreWith(path, "1");
        EXPECT_EQ(manager->getSpeakers().size(), 2u) << path;
        EXPECT_EQ(manager->getSpeakerLayoutPath(), "") << path;
        // The path is remembered as it was stored, while the current layout path is emptied. The
        // successful restore further down clears it again.
        EXPECT_EQ(manager->failedSpeakerLayoutPath, path);
        EXPECT_TRUE(manager->getLastLayoutError().isNotEmpty());
        EXPECT_TRUE(manager->getPanLaw());
    }
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(loads, 1);

    // An absolute path of another machine finds its file name in this folder.
    restoreWith("C:\\Program Files\\Common Files\\Morvane Audio\\Common\\Speaker Setups\\four.xml", "1");
    // The part after the last backslash, four.xml, is what gets looked up. The folders in front of
    // it are dropped even though they use separators foreign to this platform.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(manager->getSpeakers().size(), 4u);
    EXPECT_EQ(manager->failedSpeakerLayoutPath, "");
}

TEST_F(OutputFixture, RenderingAllocatesNothing)
{
    {
        // Tests the counter itself first. If it missed allocations, the zeros demanded below would
        // mean nothing.
        CountAllocations counting;
        auto probe = std::make_unique<std::vector<float>>(16);
        ASSERT_GE(counting.count(), 1) << "the counter must see allocations";
    }
    struct Case
    {
        int mode;
        int speakers;
    };
    // The cases cover speaker output, plain binaural and both equalised sets. The last one also
    // lowers the number of speakers, so the renderer has to adapt to a different channel count.
    const Case cases[] = { { 0, 12 }, { 1, 12 }, { 3, 12 }, { 2, 5 } };
    const int n = 1024;
    for (const auto& c : cases)
    {
        makeLayout(std::vector<bool>(size_t(c.speakers), true));
        // One speaker is off, so the code that maps engine channels to layout speakers has work to
        // do in each case.
        manager->setSpeakerActive(1, false);
        manager->setOutputFormat(c.mode);
        for (int k = 0; k < c.speakers; ++k)
            fillChannel(k, n, 0.01f);
        manager->renderOutputStage(wet, n); // the renderer sizes itself for the channel count
        long allocations = 0;
        {
            CountAllocations counting;
            for (int block = 0; block < 8; ++block)
                manager->renderOutputStage(wet, n);
            // Read inside the scope and checked outside it, so that nothing the check does is
            // counted.
            allocations = counting.count();
        }
        EXPECT_EQ(allocations, 0) << c.mode << " " << c.speakers;
    }
}

TEST_F(OutputFixture, EveryFactoryLayoutLoadsAndSavesAgainUnchanged)
{
    struct Case
    {
        const char* file;
        int speakers;
        int active;
    };
    // The second number is the speakers in the file and the third the active ones. They differ in
    // layouts with inactive speakers, such as 22.2 with 24 and 22, and the engine is told the
    // smaller.
    const Case cases[] = { { "01 - Mono.xml", 1, 1 },     { "02 - Stereo.xml", 2, 2 },  { "03 - LCR.xml", 3, 3 },
                           { "04 - Quad.xml", 4, 4 },     { "05 - 5.0.xml", 5, 5 },     { "06 - 5.1.xml", 6, 5 },
                           { "07 - 7.1.xml", 8, 7 },      { "08 - 5.1.4.xml", 10, 9 },  { "09 - 7.1.4.xml", 12, 11 },
                           { "10 - 9.1.6.xml", 16, 15 },  { "11 - 22.2.xml", 24, 22 } };
    const juce::File factory(TESSARIL_SPEAKER_SETUPS_DIR);
    for (const auto& c : cases)
    {
        const auto original = factory.getChildFile(c.file);
        ASSERT_TRUE(manager->loadSpeakerLayout(original)) << c.file << ": " << manager->getLastLayoutError();
        EXPECT_EQ(int(manager->getSpeakers().size()), c.speakers) << c.file;
        EXPECT_EQ(engine.room(Manager::numberOfSpeakersParameter), c.active) << c.file;

        // The copy goes to the temporary folder, so the factory file stays as it is and can serve
        // as the reference.
        const auto copy = layoutFolder.getChildFile(c.file);
        ASSERT_TRUE(manager->getPresetHandler()->savePreset(copy));
        const auto before = juce::parseXML(original);
        const auto after = juce::parseXML(copy);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->getIntAttribute("numChannels"), c.speakers);
        EXPECT_EQ(after->getIntAttribute("grid"), before->getIntAttribute("grid"));
        for (int i = 0; i < c.speakers; ++i)
        {
            const auto tag = "C" + juce::String(i);
            const auto* a = before->getChildByName(tag);
            const auto* b = after->getChildByName(tag);
            ASSERT_NE(b, nullptr) << c.file << " " << tag;
            EXPECT_EQ(a->getStringAttribute("name"), b->getStringAttribute("name"));
            // The angles are compared without a tolerance, so saving has to write them with enough
            // digits to read back as the same number.
            EXPECT_EQ(a->getDoubleAttribute("azimuth"), b->getDoubleAttribute("azimuth"));
            EXPECT_EQ(a->getDoubleAttribute("elevation"), b->getDoubleAttribute("elevation"));
            EXPECT_EQ(a->getIntAttribute("active"), b->getIntAttribute("active"));
        }
    }
    // Left-hand speakers have positive azimuths, as the panner draws them: the
    // stereo default starts with "L" at +30.
    ASSERT_TRUE(manager->loadSpeakerLayout(factory.getChildFile("02 - Stereo.xml")));
    EXPECT_EQ(engine.speaker(0, Manager::speakerAzimuthKind), 30.0);
}

TEST_F(OutputFixture, BinauralOutputIsTheRendererEqualisedAndScaled)
{
    struct Case
    {
        int mode;
        double rate;
    };
    const Case cases[] = { { 1, 48000 }, { 2, 48000 }, { 3, 48000 }, { 2, 96000 } };
    const int n = 256, blocks = 6;
    for (const auto& c : cases)
    {
        // A fresh manager per case, so both renderers start from rest.
        manager.reset();
        // The rate is set before the manager is built, so its renderer and responses start at the
        // rate of the case and need no change later.
        processor.setRateAndBufferSizeDetails(c.rate, n);
        manager = std::make_unique<Manager>(processor, engine);
        manager->createParameters();
        makeLayout({ true, false, true, true });
        manager->setOutputFormat(c.mode);
        manager->renderOutputStage(wet, n); // takes the mode switch

        // A second renderer with the manager's settings, fed the same speakers.
        std::unique_ptr<Duvo::Lib> reference(Duvo::Lib::create());
        // Parameters 0 to 18 are copied one by one, and the rate follows below. With equal
        // settings and equal input, what remains different between the two outputs is the
        // equalisation and the gain.
        for (int i = 0; i <= 18; ++i)
            reference->setParameter(i, manager->getBinauralRenderer()->getParameter(i));
        reference->setIntSetting(int(c.rate));
        // This is a copy of the list, so pointing its audio at separate buffers leaves the
        // manager's own inputs alone. The reference needs its own audio because the manager
        // overwrites wet with its result.
        auto inputs = manager->getRendererSpeakers();
        std::vector<float> audio(size_t(3 * n), 0.0f), left(size_t(n), 0.0f), right(size_t(n), 0.0f);
        for (size_t j = 0; j < inputs.size(); ++j)
            inputs[j].audio = audio.data() + j * size_t(n);
        reference->process(inputs, left.data(), right.data(), n); // the silent block of the switch

        const bool equalised = c.mode >= 2;
        const float gain = Manager::binauralOutputGain(c.mode, c.rate);
        // Keeps the reference's entire output for each ear since the first block, because the
        // convolution below reaches back across block borders.
        std::vector<float> history[2];
        uint32_t seed = 1;
        for (int block = 0; block < blocks; ++block)
        {
            for (auto& x : audio)
            {
                // A linear generator that wraps at 32 bits, so every run gets the same noise. The
                // upper 24 bits divided by 2^24 give 0 up to just below 1, and subtracting 0.5
                // centres the signal around zero.
                seed = seed * 1664525u + 1013904223u;
                x = float(seed >> 8) / float(1 << 24) - 0.5f;
            }
            std::copy(audio.begin(), audio.end(), wet.data());
            manager->renderOutputStage(wet, n);
            reference->process(inputs, left.data(), right.data(), n);
            history[0].insert(history[0].end(), left.begin(), left.end());
            history[1].insert(history[1].end(), right.begin(), right.end());
            for (int ear = 0; ear < 2; ++ear)
            {
                const auto& impulse = ear == 0 ? manager->getImpulseLeft() : manager->getImpulseRight();
                const float* h = impulse.getReadPointer(0);
                for (int i = 0; i < n; ++i)
                {
                    // The position counted over all blocks: sample 10 of block 2 is 2 * 256 + 10 =
                    // 522.
                    const int t = block * n + i;
                    double expected = history[ear][size_t(t)];
                    if (equalised)
                    {
                        expected = 0.0;
                        // The convolution is written out as its plain sum, with no transform, so
                        // it checks the manager by an independent way. k stops at t because
                        // nothing sounded before the first block.
                        for (int k = 0; k <= t && k < impulse.getNumSamples(); ++k)
                            expected += double(h[k]) * history[ear][size_t(t - k)];
                    }
                    expected *= gain;
                    // The fixed part of the tolerance covers samples near zero and the other part
                    // grows with the signal. For an expected value of 0.5 the limit is 0.00002 +
                    // 0.00005 = 0.00007.
                    ASSERT_NEAR(channel(ear, n)[i], expected, 2e-5 + 1e-4 * std::abs(expected))
                        << "mode " << c.mode << " rate " << c.rate << " ear " << ear << " sample " << t;
                }
            }
        }
    }
}

// A renderer resting through exact silence sounds, when input returns, as one
// that processed the silence (a floor of 1e-20 keeps the second one busy).
TEST_F(OutputFixture, BinauralRendererRestsInSilenceAndResumesAsIfItHadRun)
{
    const int n = 512;
    // Three seconds at 48000 are 281.25 blocks of 512, cut to 281. The pause has to be long enough
    // for the renderer to come to rest within it.
    const int silentBlocks = int(3 * 48000 / n);
    auto busyManager = std::make_unique<Manager>(processor, engine);
    busyManager->createParameters();
    AlignedRingBuffer busyWet { wetCapacity, 0.0f };
    // Both managers get the same three speakers, at -40, 0 and 40 degrees, and the same mode, so
    // that resting is the one thing that can set them apart.
    for (auto* m : { manager.get(), busyManager.get() })
    {
        m->setNumSpeakers(3);
        for (int i = 0; i < 3; ++i)
            m->setSpeakerAzimuth(i, 40.0f * float(i) - 40.0f);
        m->setOutputFormat(2);
    }
    uint32_t seed = 7;
    bool rested = false;
    double worst = 0.0, peak = 0.0;
    for (int block = 0; block < 8 + silentBlocks + 8; ++block)
    {
        // Eight loud blocks, 281 silent ones and eight loud ones again. The first eight fill the
        // renderers with sound that has to fade before a rest.
        const bool loud = block < 8 || block >= 8 + silentBlocks;
        for (int k = 0; k < 3 * n; ++k)
        {
            // The generator also advances during silence, and both buffers receive the same value,
            // so the two managers hear identical noise after the pause.
            seed = seed * 1664525u + 1013904223u;
            wet.data()[k] = loud ? float(seed >> 8) / float(1 << 24) - 0.5f : 0.0f;
            busyWet.data()[k] = wet.data()[k];
        }
        if (! loud)
            busyWet.data()[0] = 1.0e-20f;
        manager->renderOutputStage(wet, n);
        busyManager->renderOutputStage(busyWet, n);
        rested = rested || manager->isBinauralResting();
        // If the second manager rested as well, the comparison would set two resting renderers
        // side by side and show nothing.
        ASSERT_FALSE(busyManager->isBinauralResting());
        if (manager->isBinauralResting())
        {
            // A resting renderer must put out exact zeros; a remainder of old sound here would
            // keep repeating for as long as it rests.
            ASSERT_TRUE(channelIs(0, n, 0.0f) && channelIs(1, n, 0.0f));
        }
        // Differences are measured from block 289 on, when input has returned. Until then the
        // blocks serve to bring one renderer to rest and keep the other busy.
        if (block < 8 + silentBlocks)
            continue;
        // The two ears lie next to each other in the buffer, so the first 2 * n elements cover
        // both.
        for (int k = 0; k < 2 * n; ++k)
        {
            worst = std::max(worst, std::abs(double(wet.data()[k]) - busyWet.data()[k]));
            peak = std::max(peak, std::abs(double(busyWet.data()[k])));
        }
    }
    // Without this the test could pass with a renderer that simply never rests, as both outputs
    // would then agree anyway.
    EXPECT_TRUE(rested);
    EXPECT_FALSE(manager->isBinauralResting());
    // The limit below is relative to this peak, so the busy output has to be clearly audible
    // first. At a peak of 0.5 the two may differ by less than 0.000005.
    ASSERT_GT(peak, 1.0e-2);
    EXPECT_LT(worst, 1.0e-5 * peak);
}
