// Sends and renderers of the real bundles in tessaril-host's session mode: each
// instance on an audio thread of its own, started in a new order every period,
// as a multi-threaded DAW runs a session; and two such hosts at once on one
// machine, with one runtime folder and one link port, as two DAWs of one user.
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int periods = 500;
constexpr int periodsAfterStop = 60;
#else
constexpr int periods = 10000;
constexpr int periodsAfterStop = 400;
#endif
constexpr int block = 256;

struct CommandResult
{
    int exitCode = -1;
    juce::String output;
};

juce::StringArray sessionCommand(const juce::File& out, const juce::StringArray& more)
{
    juce::StringArray command { TESSARIL_HOST_EXE, "sends", juce::File(TESSARIL_CORVALLO_VST3).getFullPathName(),
                                "--pellis", juce::File(TESSARIL_PELLIS_VST3).getFullPathName(),
                                "--out", out.getFullPathName(), "--block", juce::String(block) };
    command.addArray(more);
    return command;
}

CommandResult finish(juce::ChildProcess& child)
{
    CommandResult result;
    result.output = child.readAllProcessOutput();
    child.waitForProcessToFinish(600000);
    result.exitCode = static_cast<int>(child.getExitCode());
    return result;
}

CommandResult runSession(const juce::File& out, const juce::StringArray& more)
{
    juce::ChildProcess child;
    if (! child.start(sessionCommand(out, more), juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    return finish(child);
}

juce::AudioBuffer<float> readOutput(const juce::File& file)
{
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::String error;
    EXPECT_TRUE(TestHost::readAudioFile(file, buffer, rate, error)) << error;
    return buffer;
}

// How two renders differ: the periods with any sample apart, and the largest difference.
struct Difference
{
    int periods = 0;
    float largest = 0.0f;
    juce::String describe() const
    {
        return juce::String(periods) + " periods differ, by up to "
               + juce::String(juce::Decibels::gainToDecibels(largest, -200.0f), 1) + " dBFS";
    }
};

Difference compare(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int firstChannel = 0,
                   int otherFirstChannel = 0, int channels = -1)
{
    Difference d;
    if (channels < 0)
        channels = a.getNumChannels();
    if (a.getNumSamples() != b.getNumSamples() || firstChannel + channels > a.getNumChannels()
        || otherFirstChannel + channels > b.getNumChannels())
        return { -1, 1.0f };
    for (int start = 0; start < a.getNumSamples(); start += block)
    {
        bool differs = false;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = start; i < std::min(start + block, a.getNumSamples()); ++i)
            {
                const float x = a.getSample(firstChannel + ch, i), y = b.getSample(otherFirstChannel + ch, i);
                if (std::memcmp(&x, &y, sizeof(float)) != 0)
                {
                    differs = true;
                    d.largest = std::max(d.largest, std::abs(x - y));
                }
            }
        d.periods += differs ? 1 : 0;
    }
    return d;
}

// The first sample of any channel that is not exactly 0, or -1.
int firstSound(const juce::AudioBuffer<float>& b, int from = 0)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (b.getSample(ch, i) != 0.0f)
                return i;
    return -1;
}

juce::int64 countIn(const juce::String& output, const juce::String& before)
{
    return output.upToFirstOccurrenceOf(before, false, false).fromLastOccurrenceOf(", ", false, false).getLargeIntValue();
}

struct SessionFixture : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("tessaril-sends-session", "");
    SessionFixture() { folder.createDirectory(); }
    ~SessionFixture() override { folder.deleteRecursively(); }
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
};
} // namespace

// 4 sends into 2 renderers: whatever order the host's threads take them in, the
// renderers put out the same samples, bit for bit, as when every send runs before
// every renderer, and as when every renderer runs first.
TEST_F(SessionFixture, EverySendArrivesBitExactAtOneDelayWhateverTheOrderOfThePeriods)
{
    struct Run
    {
        const char* name;
        juce::StringArray arguments;
    };
    const Run runs[] = { { "sends-first", { "--order", "sends-first" } },
                         { "renderers-first", { "--order", "renderers-first" } },
                         { "random-1", { "--order", "random", "--seed", "1" } },
                         { "random-2", { "--order", "random", "--seed", "2" } } };
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto& run : runs)
    {
        auto arguments = run.arguments;
        arguments.addArray({ "--periods", juce::String(periods) });
        const auto result = runSession(file(juce::String(run.name) + ".wav"), arguments);
        ASSERT_EQ(result.exitCode, 0) << run.name << ": " << result.output;
        if (juce::String(run.name).startsWith("random"))
        {
            // The order did change, and the instances did run at the same time.
            EXPECT_GT(countIn(result.output, " with a renderer ahead"), periods / 4) << result.output;
            EXPECT_GT(countIn(result.output, " with instances overlapping"), periods / 10) << result.output;
        }
        outputs.push_back(readOutput(file(juce::String(run.name) + ".wav")));
        ASSERT_EQ(outputs.back().getNumChannels(), 4);
        ASSERT_EQ(outputs.back().getNumSamples(), periods * block);
    }
    EXPECT_GT(outputs[0].getMagnitude(0, periods * block / 2, periods * block / 2), 1.0e-3f);
    // Both renderers have the same sources: they hear the same.
    const auto renderers = compare(outputs[0], outputs[0], 0, 2, 2);
    EXPECT_EQ(renderers.periods, 0) << renderers.describe();
    for (size_t k = 1; k < outputs.size(); ++k)
    {
        const auto d = compare(outputs[k], outputs[0]);
        EXPECT_EQ(d.periods, 0) << runs[k].name << " against " << runs[0].name << ": " << d.describe() << " of "
                                << periods;
    }
}

// One impulse per send, the renderers' direct sound only: each arrives exactly one
// host block after it was sent, and after the sends stop nothing more arrives.
TEST_F(SessionFixture, ASendArrivesOneBlockLateAndNothingArrivesAfterItStops)
{
    const int impulse = 40 * block + 17;
    auto result = runSession(file("impulses.wav"), { "--periods", "60", "--dry", "--impulse-at", juce::String(impulse) });
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto heard = readOutput(file("impulses.wav"));
    // A source at its default place sounds at once; the link adds one block.
    EXPECT_EQ(firstSound(heard), impulse + block);

    // Noise until period 200, then the sends' tracks stop: the same as tracks
    // that go on silent, and with the direct sound only, silence from one block later.
    const juce::StringArray noise { "--periods", juce::String(200 + periodsAfterStop), "--dry" };
    auto stopped = noise, silenced = noise;
    stopped.addArray({ "--stop-at", "200", "--order", "random" });
    silenced.addArray({ "--silence-at", "200", "--order", "sends-first" });
    result = runSession(file("stopped.wav"), stopped);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    result = runSession(file("silenced.wav"), silenced);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto afterStop = readOutput(file("stopped.wav"));
    const auto afterSilence = readOutput(file("silenced.wav"));
    const auto d = compare(afterStop, afterSilence);
    EXPECT_EQ(d.periods, 0) << d.describe();
    // The send's last block is heard one block after it was sent, then not a sample.
    const int heardUntil = 201 * block;
    EXPECT_GT(afterStop.getMagnitude(0, heardUntil - block, block), 1.0e-3f);
    float after = 0.0f;
    for (int ch = 0; ch < afterStop.getNumChannels(); ++ch)
        after = std::max(after, afterStop.getMagnitude(ch, heardUntil, afterStop.getNumSamples() - heardUntil));
    EXPECT_EQ(after, 0.0f);
}

// Two hosts at once, each with a renderer and sends of its own, on one runtime
// folder and one link port: each renderer hears exactly its own sends, as when
// its host runs alone.
TEST_F(SessionFixture, TwoHostsOnOneMachineEachHearExactlyTheirOwnSends)
{
    const juce::StringArray first { "--periods", "200", "--dry", "--sends", "2", "--renderers", "1", "--impulse-at", "5000" };
    const juce::StringArray second { "--periods", "200", "--dry", "--sends", "3", "--renderers", "1", "--impulse-at", "30000" };
    auto result = runSession(file("first-alone.wav"), first);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    result = runSession(file("second-alone.wav"), second);
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const auto meeting = file("meeting");
    meeting.createDirectory();
    auto together = [&](juce::StringArray arguments) {
        arguments.addArray({ "--rendezvous", meeting.getFullPathName(), "--peers", "2" });
        return arguments;
    };
    juce::ChildProcess a, b;
    ASSERT_TRUE(a.start(sessionCommand(file("first-together.wav"), together(first)),
                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    ASSERT_TRUE(b.start(sessionCommand(file("second-together.wav"), together(second)),
                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto ra = finish(a), rb = finish(b);
    ASSERT_EQ(ra.exitCode, 0) << ra.output;
    ASSERT_EQ(rb.exitCode, 0) << rb.output;

    const auto firstAlone = readOutput(file("first-alone.wav"));
    const auto secondAlone = readOutput(file("second-alone.wav"));
    EXPECT_EQ(firstSound(firstAlone), 5000 + block);
    EXPECT_EQ(firstSound(secondAlone), 30000 + block);
    const auto d1 = compare(readOutput(file("first-together.wav")), firstAlone);
    const auto d2 = compare(readOutput(file("second-together.wav")), secondAlone);
    EXPECT_EQ(d1.periods, 0) << "first host: " << d1.describe();
    EXPECT_EQ(d2.periods, 0) << "second host: " << d2.describe();
}
