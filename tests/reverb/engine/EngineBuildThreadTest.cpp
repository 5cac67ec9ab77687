// The room model built on the engine's build thread: what the audio thread
// takes over, that it allocates nothing doing so, destruction mid-build, and
// that the asynchronous build sounds like the one inside the apply step.
#include "reverb/engine/QRT3DReverbImpl.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Index = ReverbParameterIndex;

namespace
{
constexpr int block = 256;

struct Buffers
{
    std::vector<float> in, out, out2;

    explicit Buffers(int sources)
        : in(TestSignals::noise(static_cast<std::size_t>(sources) * block, 9)),
          out(256u * block),
          out2(256u * block)
    {
    }

    void process(QRT3DReverbImpl& engine) { engine.process(block, in.data(), out.data(), out2.data()); }
};

void setShape(QRT3DReverbImpl& engine, int lines, int sources, int speakers)
{
    engine.setUpdateInterval(64);
    engine.setup(1, 256);
    engine.setRoomParameter(14, lines);
    engine.setRoomParameter(29, sources);
    engine.setRoomParameter(30, speakers);
}

// More speakers than the 22 of the default layout: a spiral over the sphere.
void spreadSpeakers(QRT3DReverbImpl& engine, int speakers)
{
    for (int k = 0; k < speakers; ++k)
    {
        const double z = 1.0 - (k + 0.5) * 2.0 / speakers;
        engine.setSpeakerParameter(k, 0, std::fmod(k * 137.50776405003785, 360.0) - 180.0);
        engine.setSpeakerParameter(k, 1, std::asin(z) * 180.0 / M_PI);
    }
}

// One step of a session: a change (or none) and how many blocks follow it.
using Change = std::function<void(QRT3DReverbImpl&)>;

std::vector<Change> sessionChanges()
{
    return {
        [](QRT3DReverbImpl& e) { e.setSourceParameter(0, 0, 0.3); },
        [](QRT3DReverbImpl& e) { e.setSourceParameter(1, 1, 0.7); },
        [](QRT3DReverbImpl& e) { e.setReverbTime(2, 2.5); },
        [](QRT3DReverbImpl& e) { e.setRoomParameter(28, 3.0); }, // matrix seed
        [](QRT3DReverbImpl& e) { e.setSpeakerParameter(0, 0, 10.0); },
        [](QRT3DReverbImpl& e) { e.setListenerParameter(3, 40.0); },
        [](QRT3DReverbImpl& e) { e.setSourceParameter(2, 4, 60.0); }, // spread
        [](QRT3DReverbImpl& e) { e.setRoomParameter(14, 24.0); },     // line count
    };
}

bool sameRecord(const RoomModelOutputs& a, const RoomModelOutputs& b)
{
    const auto same = [](const auto& x, const auto& y) {
        return std::memcmp(x.counts, y.counts, sizeof(x.counts)) == 0
               && std::memcmp(x.values, y.values, sizeof(double) * static_cast<std::size_t>(x.elementCount())) == 0;
    };
    return a.fdnLineCount == b.fdnLineCount && a.sourceCount == b.sourceCount
           && a.wetOutputCount == b.wetOutputCount && a.dryOutputCount == b.dryOutputCount
           && a.shortestFdnDelay == b.shortestFdnDelay && same(a.fdnMatrix, b.fdnMatrix)
           && same(a.fdnDelays, b.fdnDelays) && same(a.directDelays, b.directDelays)
           && same(a.dryMatrix, b.dryMatrix) && same(a.reflectionDelays, b.reflectionDelays)
           && same(a.wetMatrix, b.wetMatrix) && same(a.reflectionGains, b.reflectionGains)
           && same(a.lineDirections, b.lineDirections) && same(a.spectralFilters, b.spectralFilters)
           && same(a.decayFilters, b.decayFilters);
}
} // namespace

TEST(ReverbEngineBuildThread, SwitchingOfflineAndBackAppliesEveryValueOnce)
{
    QRT3DReverbImpl engine;
    Buffers buffers(1);

    // Built on the thread and handed over, then taken by an offline apply step.
    engine.setRoomParameter(14, 16.0);
    engine.waitUntilBuilt();
    engine.setNonRealtime(true);
    buffers.process(engine);
    EXPECT_EQ(engine.getRoomModelOutputs().fdnLineCount, 16.0);
    EXPECT_EQ(engine.getRebuildCount(), 1);

    // Offline: the apply step builds at once.
    engine.setRoomParameter(14, 24.0);
    buffers.process(engine);
    EXPECT_EQ(engine.getRoomModelOutputs().fdnLineCount, 24.0);
    EXPECT_EQ(engine.getRebuildCount(), 2);

    // Back in real time a value set offline and never applied is built too.
    engine.setRoomParameter(14, 32.0);
    engine.setNonRealtime(false);
    engine.waitUntilBuilt();
    buffers.process(engine);
    EXPECT_EQ(engine.getRoomModelOutputs().fdnLineCount, 32.0);
    EXPECT_EQ(engine.getRebuildCount(), 3);
    EXPECT_EQ(engine.getLineDirections().size(), 96u);
}

TEST(ReverbEngineBuildThread, AudioThreadAllocatesNothingWhileBuildsAreHandedOver)
{
    // 48 speakers: the dry and wet matrices are sparse enough to be applied
    // by their nonzero gains.
    QRT3DReverbImpl engine;
    setShape(engine, 32, 16, 48);
    spreadSpeakers(engine, 48);
    engine.waitUntilBuilt();
    Buffers buffers(16);
    // Warm-up: every kind of change below once, so the core has seen its shapes.
    const std::vector<Change> changes = sessionChanges();
    for (std::size_t c = 0; c + 1 < changes.size(); ++c)
    {
        changes[c](engine);
        engine.waitUntilBuilt();
        for (int b = 0; b < 4; ++b)
            buffers.process(engine);
    }

    // A message thread changes the reverberation time meanwhile.
    std::atomic<bool> done { false };
    std::thread messageThread([&] {
        for (int k = 0; ! done; ++k)
        {
            engine.setReverbTime(4, 1.0 + 0.25 * (k % 4));
            std::this_thread::yield();
        }
    });

    const long rebuildsBefore = engine.getRebuildCount();
    long allocations = 0;
    {
        const CountAllocations counting;
        for (int b = 0; b < 120; ++b)
        {
            // The audio thread moves a source, as host automation does.
            engine.setSourceParameter(0, 0, 0.2 + 0.005 * b);
            engine.setSpeakerParameter(3, 0, 30.0 + (b % 2));
            if (b % 3 == 0)
                engine.waitUntilBuilt(); // a hand-off is then certainly waiting
            buffers.process(engine);
        }
        allocations = counting.count();
    }
    done = true;
    messageThread.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_GE(engine.getRebuildCount() - rebuildsBefore, 40);
}

TEST(ReverbEngineBuildThread, DestroyingTheEngineDuringABuildIsClean)
{
    // The largest shape takes the build thread tens of milliseconds; the
    // engine goes away while it runs (or, on a slow start, before it began).
    for (int round = 0; round < 3; ++round)
    {
        auto engine = std::make_unique<QRT3DReverbImpl>();
        Buffers buffers(1);
        buffers.process(*engine);
        setShape(*engine, 64, 256, 64 + 64 * round);
        for (int k = 0; k < 64; ++k)
            engine->setSpeakerParameter(k, 1, 5.0 * (k % 7) - 15.0);
        buffers.process(*engine);
        engine.reset();
    }
    SUCCEED();
}

TEST(ReverbEngineBuildThread, BuildThreadInLockstepSoundsExactlyAsTheOfflineBuild)
{
    // Both engines apply every change at the same apply point: the outputs
    // must agree to the bit, heavy changes (seed, layout, line count) included.
    QRT3DReverbImpl realtime, offline;
    offline.setNonRealtime(true);
    for (QRT3DReverbImpl* e : { &realtime, &offline })
        setShape(*e, 16, 4, 8);
    realtime.waitUntilBuilt();
    Buffers a(4), b(4);
    for (const Change& change : sessionChanges())
    {
        for (QRT3DReverbImpl* e : { &realtime, &offline })
            change(*e);
        realtime.waitUntilBuilt();
        for (int k = 0; k < 3; ++k)
        {
            a.process(realtime);
            b.process(offline);
            ASSERT_EQ(realtime.getDryChannels(), offline.getDryChannels());
            ASSERT_EQ(realtime.getWetChannels(), offline.getWetChannels());
            const std::size_t dry = static_cast<std::size_t>(realtime.getDryChannels()) * block;
            const std::size_t wet = static_cast<std::size_t>(realtime.getWetChannels()) * block;
            ASSERT_EQ(std::memcmp(a.out.data(), b.out.data(), sizeof(float) * dry), 0);
            ASSERT_EQ(std::memcmp(a.out2.data(), b.out2.data(), sizeof(float) * wet), 0);
        }
    }
    EXPECT_TRUE(sameRecord(realtime.getRoomModelOutputs(), offline.getRoomModelOutputs()));
}

TEST(ReverbEngineBuildThread, FreeRunningBuildsCatchUpWithTheOfflineResult)
{
    // Without waiting, the build thread skips intermediate states and its
    // records arrive some blocks late; once caught up it holds exactly the
    // record the offline engine built, and after the crossfades and a reset
    // both ring the same. Only with the phase modulator off: it restarts its
    // phases when the line count changes, which happened at other times.
    QRT3DReverbImpl realtime, offline;
    offline.setNonRealtime(true);
    for (QRT3DReverbImpl* e : { &realtime, &offline })
    {
        setShape(*e, 16, 4, 8);
        e->setParameter(Index::modulationType, 0.0);
    }
    Buffers a(4), b(4);
    for (const Change& change : sessionChanges())
    {
        for (QRT3DReverbImpl* e : { &realtime, &offline })
            change(*e);
        a.process(realtime);
        b.process(offline);
    }
    realtime.waitUntilBuilt();
    for (int k = 0; k < 2; ++k)
    {
        a.process(realtime);
        b.process(offline);
    }
    ASSERT_TRUE(sameRecord(realtime.getRoomModelOutputs(), offline.getRoomModelOutputs()));

    // Let every glide and crossfade finish, then compare from empty lines.
    std::fill(a.in.begin(), a.in.end(), 0.0f);
    std::fill(b.in.begin(), b.in.end(), 0.0f);
    for (int k = 0; k < 400; ++k)
    {
        a.process(realtime);
        b.process(offline);
    }
    realtime.reset();
    offline.reset();
    a.in[0] = b.in[0] = 1.0f;
    for (int k = 0; k < 40; ++k)
    {
        a.process(realtime);
        b.process(offline);
        a.in[0] = b.in[0] = 0.0f;
        const std::size_t dry = static_cast<std::size_t>(offline.getDryChannels()) * block;
        const std::size_t wet = static_cast<std::size_t>(offline.getWetChannels()) * block;
        ASSERT_EQ(std::memcmp(a.out.data(), b.out.data(), sizeof(float) * dry), 0) << k;
        ASSERT_EQ(std::memcmp(a.out2.data(), b.out2.data(), sizeof(float) * wet), 0) << k;
    }
}

TEST(ReverbEngineBuildThread, ScenesGrowingAndShrinkingAllocateNothingAndSoundAsOffline)
{
    // Every new shape (sources, speakers, lines) reaches the audio thread
    // with the blocks it needs made on the build thread; the removed ones go
    // back there to be freed. The render stays the one of the offline build,
    // which makes them in place. Counted: allocations and releases.
    struct Scene
    {
        int lines, sources, speakers;
    };
    const Scene scenes[] = { { 16, 16, 8 }, { 16, 64, 8 },  { 32, 64, 22 }, { 64, 8, 48 }, { 64, 256, 64 },
                             { 8, 2, 2 },   { 24, 3, 2 },   { 24, 40, 6 },  { 64, 40, 64 }, { 16, 1, 1 } };
    QRT3DReverbImpl realtime, offline;
    offline.setNonRealtime(true);
    for (QRT3DReverbImpl* e : { &realtime, &offline })
    {
        setShape(*e, 16, 4, 8);
        spreadSpeakers(*e, 64);
    }
    realtime.waitUntilBuilt();
    Buffers a(256), b(256);
    for (int k = 0; k < 3; ++k)
    {
        a.process(realtime);
        b.process(offline);
    }
    long allocations = 0;
    for (const Scene& scene : scenes)
    {
        SCOPED_TRACE(testing::Message() << scene.lines << " lines, " << scene.sources << " sources, "
                                        << scene.speakers << " speakers");
        for (QRT3DReverbImpl* e : { &realtime, &offline })
        {
            e->setRoomParameter(14, scene.lines);
            e->setRoomParameter(29, scene.sources);
            e->setRoomParameter(30, scene.speakers);
        }
        realtime.waitUntilBuilt();
        for (int k = 0; k < 3; ++k)
        {
            {
                const CountAllocations counting;
                a.process(realtime);
                allocations += counting.count() + counting.releases();
            }
            b.process(offline);
            ASSERT_EQ(realtime.getInputChannels(), scene.sources);
            ASSERT_EQ(realtime.getDryChannels(), offline.getDryChannels());
            ASSERT_EQ(realtime.getWetChannels(), offline.getWetChannels());
            const std::size_t dry = static_cast<std::size_t>(realtime.getDryChannels()) * block;
            const std::size_t wet = static_cast<std::size_t>(realtime.getWetChannels()) * block;
            ASSERT_EQ(std::memcmp(a.out.data(), b.out.data(), sizeof(float) * dry), 0);
            ASSERT_EQ(std::memcmp(a.out2.data(), b.out2.data(), sizeof(float) * wet), 0);
        }
    }
    EXPECT_EQ(allocations, 0);
}

TEST(ReverbEngineBuildThread, NewRatesAndLongerDelaysAllocateNothingAndSoundAsOffline)
{
    // A higher rate lengthens every delay and filter; the largest room at
    // 192 kHz with the longest pre-delay outgrows the rings the lines have.
    // Counted: allocations and releases.
    struct Step
    {
        double rate, roomSize, preDelay;
    };
    const Step steps[] = { { 96000.0, 10.0, 0.0 }, { 192000.0, 10.0, 0.0 }, { 192000.0, 50.0, 100.0 },
                           { 44100.0, 50.0, 100.0 }, { 192000.0, 50.0, 100.0 }, { 48000.0, 5.0, 10.0 } };
    QRT3DReverbImpl realtime, offline;
    offline.setNonRealtime(true);
    for (QRT3DReverbImpl* e : { &realtime, &offline })
        setShape(*e, 64, 8, 8);
    realtime.waitUntilBuilt();
    Buffers a(256), b(256);
    for (int k = 0; k < 3; ++k)
    {
        a.process(realtime);
        b.process(offline);
    }
    long allocations = 0;
    int longestDelay = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.rate << " Hz, " << step.roomSize << " m, " << step.preDelay << " ms");
        for (QRT3DReverbImpl* e : { &realtime, &offline })
        {
            e->setSamplingFrequency(step.rate);
            for (int axis = 0; axis < 3; ++axis)
                e->setRoomParameter(axis, step.roomSize);
            e->setRoomParameter(4, step.preDelay);
        }
        realtime.waitUntilBuilt();
        for (int k = 0; k < 3; ++k)
        {
            {
                const CountAllocations counting;
                a.process(realtime);
                allocations += counting.count() + counting.releases();
            }
            b.process(offline);
            const std::size_t dry = static_cast<std::size_t>(realtime.getDryChannels()) * block;
            const std::size_t wet = static_cast<std::size_t>(realtime.getWetChannels()) * block;
            ASSERT_EQ(std::memcmp(a.out.data(), b.out.data(), sizeof(float) * dry), 0);
            ASSERT_EQ(std::memcmp(a.out2.data(), b.out2.data(), sizeof(float) * wet), 0);
        }
        const RoomModelOutputs& o = realtime.getRoomModelOutputs();
        for (const auto* delays : { &o.directDelays.values[0], &o.reflectionDelays.values[0] })
        {
            const int n = delays == o.directDelays.values ? o.directDelays.elementCount() : o.reflectionDelays.elementCount();
            for (int i = 0; i < n; ++i)
                longestDelay = std::max(longestDelay, static_cast<int>(delays[i]));
        }
    }
    EXPECT_EQ(allocations, 0);
    // The case the steps are for: a delay beyond the rings' first length.
    EXPECT_GT(longestDelay, 48000);
}

TEST(ReverbEngineBuildThread, BuildsTheAudioThreadSkipsAllocateNothingAndSoundAsOffline)
{
    // Several builds land before one block (a loaded machine, several writes
    // per edit): the block configures the core from the last of them only,
    // straight from the shape it had. Each step lists the builds that land
    // back to back. Counted: allocations and releases.
    struct Scene
    {
        int lines, sources, speakers;
        double rate;
        double x = 0.5; // of the first source
    };
    std::vector<std::vector<Scene>> steps = {
        { { 16, 4, 8, 48000.0 }, { 16, 8, 8, 48000.0 } },                             // grow, then grow again
        { { 16, 16, 8, 48000.0 }, { 16, 16, 22, 48000.0 } },                          // sources, then speakers
        { { 16, 24, 8, 48000.0 }, { 16, 24, 8, 48000.0, 0.2 } },                      // grow, then move
        { { 16, 2, 8, 48000.0 }, { 16, 16, 8, 48000.0 } },                            // shrink, then regrow past
        { { 32, 64, 22, 48000.0 }, { 16, 16, 22, 48000.0 } },                         // grow, then back
        { { 16, 2, 2, 48000.0 }, { 16, 16, 22, 192000.0 } },                          // shrink, then longer delays
        { { 64, 256, 64, 48000.0 }, { 8, 2, 2, 96000.0 }, { 24, 40, 48, 48000.0 } }, // three in a row
        { { 24, 40, 48, 44100.0 }, { 24, 40, 6, 44100.0 } },                          // new rate, then fewer speakers
        { { 24, 48, 6, 44100.0 }, { 24, 48, 6, 44100.0, 0.8 }, { 24, 48, 6, 44100.0, 0.1 } }, // grow, move, move
        { { 64, 8, 48, 192000.0 }, { 16, 1, 1, 48000.0 }, { 64, 8, 48, 192000.0 } },  // away and back
        { { 64, 8, 22, 48000.0, 0.3 } },                                                // one, taken at once
        { { 16, 8, 22, 48000.0, 0.3 }, { 16, 8, 22, 48000.0, 0.6 } },                 // fewer lines, then move
    };
    // Then a seeded walk over few shapes, so that a record often repeats
    // the shape the core has or the one it skips, in every order.
    std::uint32_t seed = 12345;
    const auto pick = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
    };
    const int counts[] = { 2, 8, 24 };
    for (int k = 0; k < 40; ++k)
    {
        std::vector<Scene> landing;
        for (int b = 1 + pick(3); b > 0; --b)
            landing.push_back({ pick(2) == 0 ? 16 : 24, counts[pick(3)], counts[pick(3)] == 24 ? 22 : 8, 48000.0,
                                0.1 * (1 + pick(8)) });
        steps.push_back(landing);
    }
    QRT3DReverbImpl realtime, offline;
    offline.setNonRealtime(true);
    for (QRT3DReverbImpl* e : { &realtime, &offline })
    {
        setShape(*e, 16, 16, 22);
        spreadSpeakers(*e, 64);
    }
    realtime.waitUntilBuilt();
    Buffers a(256), b(256);
    for (int k = 0; k < 3; ++k)
    {
        a.process(realtime);
        b.process(offline);
    }
    for (std::size_t s = 0; s < steps.size(); ++s)
    {
        SCOPED_TRACE(testing::Message() << "step " << s);
        for (const Scene& scene : steps[s])
        {
            for (QRT3DReverbImpl* e : { &realtime, &offline })
            {
                e->setSamplingFrequency(scene.rate);
                e->setRoomParameter(14, scene.lines);
                e->setRoomParameter(29, scene.sources);
                e->setRoomParameter(30, scene.speakers);
                e->setSourceParameter(0, 0, scene.x);
            }
            realtime.waitUntilBuilt(); // handed over, and not taken before the next
        }
        const long rebuilds = realtime.getRebuildCount();
        for (int k = 0; k < 3; ++k)
        {
            long allocations = 0, releases = 0;
            {
                const CountAllocations counting;
                a.process(realtime);
                allocations = counting.count();
                releases = counting.releases();
            }
            b.process(offline);
            EXPECT_EQ(allocations, 0) << "block " << k;
            EXPECT_EQ(releases, 0) << "block " << k;
            ASSERT_EQ(realtime.getInputChannels(), steps[s].back().sources);
            ASSERT_EQ(realtime.getDryChannels(), offline.getDryChannels());
            ASSERT_EQ(realtime.getWetChannels(), offline.getWetChannels());
            const std::size_t dry = static_cast<std::size_t>(realtime.getDryChannels()) * block;
            const std::size_t wet = static_cast<std::size_t>(realtime.getWetChannels()) * block;
            ASSERT_EQ(std::memcmp(a.out.data(), b.out.data(), sizeof(float) * dry), 0) << "block " << k;
            ASSERT_EQ(std::memcmp(a.out2.data(), b.out2.data(), sizeof(float) * wet), 0) << "block " << k;
        }
        EXPECT_EQ(realtime.getRebuildCount(), rebuilds); // nothing built after the last scene
    }
}
