// The MPEG-H hand-over against the test peer that stands in for the authoring
// program. Every test runs the peer on a magic and port of its own, so parallel
// test processes (and a real program on the MPEG-H port) never meet it.
#include "framework/core/PluginStateHandler.h"
#include "link/HandOverSegment.h"
#include "link/SharedSegmentLayout.h"
#include "platform/LocalSocket.h"
#include "platform/SharedMemory.h"
#include "plugin/processor/MPEGHManager.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tools/MpeghPeer/MpeghTestPeer.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <thread>
#include <unistd.h>

using LinkTest::pumpFor;
using LinkTest::pumpUntil;

namespace
{
namespace Segment = Link::Segment;
using Peer = MpeghPeer::TestPeer;

// The processor's side as the manager sees it, recording what it was asked.
struct FakeHost
{
    // Handed out through getSourceLayout whenever the manager asks, so a test can change it
    // between two announcements. setSourceSeparate writes back into it, which is how a restored
    // switch becomes visible to a test.
    MPEGHManager::SourceLayout layout;
    juce::File setupsFolder;
    std::vector<juce::File> loaded;
    int outputFormat = 2; // binaural
    bool classicMode = true;
    int refreshes = 0;
    int resets = 0;
    // Counts just the calls that report false, while mpeghReady keeps the last value reported.
    // mpeghReady starts out true, so finding it true proves nothing by itself; together with a
    // raised count it shows that rendering was paused and then released.
    int notReadyCount = 0;
    bool mpeghReady = true;
    std::int64_t hostTime = 0;
    // Makes chunk() report a host time of 0 whatever hostTime holds.
    bool aax = false;
    std::mutex kernelLock;
    std::vector<std::tuple<int, int, bool>> separateCalls;
    // Runs inside setMpeghReady(false), at the moment of the pause, so a test can look at the
    // manager's state there and not after the event. Empty means that nothing is called.
    std::function<void()> activeWhenPaused;

    // The callbacks capture this object's address, so a FakeHost must stay where it is and outlive
    // the manager that was given its hooks. The fixture and the state test both declare the host
    // ahead of the manager for that reason.
    MPEGHManager::Host hooks()
    {
        MPEGHManager::Host host;
        host.getSourceLayout = [this] { return layout; };
        host.getSpeakerSetupsFolder = [this] { return setupsFolder; };
        host.loadSpeakerLayout = [this](const juce::File& file) {
            loaded.push_back(file);
            return true;
        };
        host.getOutputFormat = [this] { return outputFormat; };
        host.setOutputFormat = [this](int mode) { outputFormat = mode; };
        host.isClassicMode = [this] { return classicMode; };
        host.setClassicMode = [this](bool on) { classicMode = on; };
        // Each call is recorded, even one with an index outside the layout, but a switch changes
        // only for an existing source and a level of 0 to 2. With two sources, a call for source 2
        // lands in separateCalls and nowhere else.
        host.setSourceSeparate = [this](int source, int level, bool on) {
            separateCalls.emplace_back(source, level, on);
            if (source >= 0 && source < int(layout.sources.size()) && level >= 0 && level < 3)
                layout.sources[size_t(source)].separate[size_t(level)] = on;
        };
        host.refreshSourceRendering = [this] { ++refreshes; };
        host.resetEngine = [this] { ++resets; };
        // The return type is spelled out because a lambda would otherwise deduce std::mutex by
        // value, and a mutex cannot be copied. The manager has to lock the very mutex that
        // handOver() holds.
        host.getKernelLock = [this]() -> std::mutex& { return kernelLock; };
        // The flag and the counter are updated before the callback runs, so a callback already
        // sees the paused state.
        host.setMpeghReady = [this](bool ready) {
            mpeghReady = ready;
            notReadyCount += ready ? 0 : 1;
            if (! ready && activeWhenPaused)
                activeWhenPaused();
        };
        return host;
    }

    // The chunk as the kernel describes it: no host time under AAX.
    AudioChunk chunk(int n) const
    {
        AudioChunk c;
        c.numSamples = n;
        c.hostTimeSamples = aax ? 0 : hostTime;
        return c;
    }
};

// Three objects in two sources plus five speakers make the 3 groups and 8 objects that the tests
// expect. The two sources carry opposite separation switches, so a mix-up of sources, or of the
// first two levels, changes the announced values.
MPEGHManager::SourceLayout twoSourcesFiveSpeakers()
{
    MPEGHManager::SourceLayout layout;
    layout.sources.push_back({ "Vocals", { "Vocals L", "Vocals R" }, { true, false, true } });
    layout.sources.push_back({ "Piano", { "Piano" }, { false, true, false } });
    layout.numSpeakers = 5;
    return layout;
}

// Asking for port 0 lets the system choose an unused one. The listener ends with this function,
// which leaves the number to the peer that a test starts on it. A result of 0 means that no port
// was found, so callers check for that first.
int freePort()
{
    Platform::StreamListener probe;
    return probe.listenLoopback(0) ? probe.getPort() : 0;
}

// Whether another thread could take the mutex right now (this thread may not try).
bool isFree(std::mutex& mutex)
{
    // Calling try_lock on a std::mutex that the same thread already holds is undefined, hence the
    // second thread. launch::async forces a real thread, and get() waits for its answer, so the
    // mutex is unlocked again by the time the caller continues.
    return std::async(std::launch::async, [&mutex] {
               if (! mutex.try_lock())
                   return false;
               mutex.unlock();
               return true;
           }).get();
}

struct MpeghFixture : ::testing::Test
{
    MpeghFixture()
    {
        // createTempFile only picks an unused name; the folder itself comes from createDirectory.
        // Each test works in a folder of its own, so it can add odd entries without touching the
        // factory layouts.
        setupsFolder = juce::File::createTempFile("mpegh-setups");
        setupsFolder.createDirectory();
        for (const char* name : { "02 - Stereo.xml", "06 - 5.1.xml" })
            juce::File(TESSARIL_SPEAKER_SETUPS_DIR).getChildFile(name).copyFileTo(setupsFolder.getChildFile(name));
        host.setupsFolder = setupsFolder;
        host.layout = twoSourcesFiveSpeakers();
    }
    ~MpeghFixture() override
    {
        // Manager and peer go first because the members would otherwise outlive this body, and the
        // folder would vanish while they are still running. The manager also holds hooks into host
        // and a pointer to stateHandler, which are destroyed later as members.
        manager.reset();
        peer.reset();
        setupsFolder.deleteRecursively();
    }

    // Port 0 leaves the choice to the peer, and the test then passes peer->getPort() to
    // startManager(). A test that restarts the peer passes a fixed port, since the manager keeps
    // looking where it was told. With connect false the peer does not ask for the output when an
    // instance registers.
    void startPeer(int port = 0, bool connect = true)
    {
        Peer::Options options;
        options.channel = { magic, port };
        options.connectOnRegister = connect;
        peer = std::make_unique<Peer>(options);
        ASSERT_TRUE(peer->isValid());
    }
    void startManager(int port)
    {
        manager = std::make_unique<MPEGHManager>(host.hooks(), &stateHandler, Link::ChannelConfig { magic, port });
    }
    bool waitUntilActive()
    {
        // Both ends have to agree: the manager considers the hand-over active and the peer has
        // received a configuration. Waiting for one side alone could let a test read the peer's
        // groups before they exist.
        return pumpUntil([&] { return manager->isHandOverActive() && peer->getNumConfigs() > 0; });
    }

    // Hands one block over as the kernel does, both locks held; channel c holds c * 10000 + the sample's index.
    bool handOver(int channels, int n, int firstSample)
    {
        // The block is planar, with channel c starting at c * n. For handOver(5, 480, 960), sample
        // 3 of channel 2 sits at index 2 * 480 + 3 = 963 and holds 20000 + 960 + 3 = 20963.
        // Channel and time can thus be read off any received value.
        std::vector<float> wet(size_t(channels) * size_t(n));
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < n; ++k)
                wet[size_t(c * n + k)] = float(c * 10000 + firstSample + k);
        // The kernel's lock is taken before the manager's, and every place in these tests that
        // holds both keeps this order. Code that took them the other way round could deadlock
        // against it.
        const std::lock_guard<std::mutex> kernel(host.kernelLock);
        const std::lock_guard<std::mutex> handOverLock(manager->getMutex());
        // The result is kept because the returned bool merges the outcomes: awaitingLayout also
        // counts as taken, although the block stays silent. A test that has to tell them apart
        // reads lastDelivery.
        lastDelivery = manager->sendToMpeghInstance(wet.data(), channels, host.chunk(n));
        return lastDelivery != MPEGHManager::Delivery::notTaken;
    }

    const std::uint32_t magic = LinkTest::uniqueMagic();
    juce::File setupsFolder;
    // Declared before the manager so that it is destroyed after it, as the manager's hooks point
    // in here.
    FakeHost host;
    KZ::PluginStateHandler stateHandler { nullptr };
    std::unique_ptr<Peer> peer;
    std::unique_ptr<MPEGHManager> manager;
    MPEGHManager::Delivery lastDelivery = MPEGHManager::Delivery::notTaken;
};
} // namespace

TEST_F(MpeghFixture, PeerSwitchesThePlugInOverAnnouncesTheLayoutAndReceivesTheRenderedBlocks)
{
    startPeer();
    startManager(peer->getPort());
    KZ::Receiver listener;
    std::vector<bool> connectedSignals;
    // Collected with |= over all emissions, so one signal sent under a lock is enough to fail the
    // test, even if later ones are sent without.
    bool emittedUnderALock = false;
    manager->connectedChanged.connect(&listener, [&](bool on) {
        connectedSignals.push_back(on);
        emittedUnderALock |= ! isFree(manager->getMutex()) || ! isFree(host.kernelLock);
    });

    // Registration, "InstanceConnect" with a factory layout, and its announcement.
    ASSERT_TRUE(pumpUntil([&] {
        // The text is null until a first configuration has arrived, and a configuration may arrive
        // before the connection is made. Waiting for connect="1" skips such an early one.
        const auto* text = peer->getLastConfigText();
        return text != nullptr && text->getStringAttribute("connect") == "1" && manager->isHandOverActive();
    }));
    const auto* reply = peer->getLastReply("InstanceConnect");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->getStringAttribute("connect"), "1");
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(host.outputFormat, 0);   // binaural left for the speakers
    EXPECT_FALSE(host.classicMode);    // the sources go as objects
    // One request leads to one load, although several configurations may have been announced by
    // now. The resets and refreshes below have only a lower bound, because their number depends on
    // how many announcements were made.
    ASSERT_EQ(host.loaded.size(), 1u);
    EXPECT_EQ(host.loaded[0], setupsFolder.getChildFile("02 - Stereo.xml"));
    EXPECT_GE(host.resets, 1);
    EXPECT_GE(host.refreshes, 1);
    EXPECT_TRUE(host.mpeghReady);
    EXPECT_GE(host.notReadyCount, 1);

    // One group per source, then the speakers.
    const auto& config = peer->getConfig();
    // Two sources give two named groups, and the speakers follow as a last group without a name.
    // Later checks rely on that order when they take groups.back() for the speakers.
    ASSERT_EQ(config.groups.size(), 3u);
    EXPECT_EQ(config.groups[0].name, "Vocals");
    EXPECT_EQ(config.groups[1].name, "Piano");
    EXPECT_EQ(config.groups[2].name, "");
    EXPECT_EQ(config.groups[0].objects.size(), 2u);
    EXPECT_EQ(config.groups[0].objects[1].name, "Vocals R");
    EXPECT_EQ(config.groups[1].objects.size(), 1u);
    EXPECT_EQ(config.groups[2].objects.size(), 5u);
    for (const auto& group : config.groups)
        EXPECT_EQ(group.flow, 1);

    const auto* text = peer->getLastConfigText();
    const auto* separation = text->getChildByName("SourceSeparate");
    ASSERT_NE(separation, nullptr);
    // The names are "ss", the level from 1 to 3 and the source's index, so two sources with three
    // levels give six attributes. "ss21" is level 2 of source 1, the piano, whose switches are {
    // false, true, false }, hence "1".
    EXPECT_EQ(separation->getNumAttributes(), 6);
    EXPECT_EQ(separation->getStringAttribute("ss10"), "1");
    EXPECT_EQ(separation->getStringAttribute("ss20"), "0");
    EXPECT_EQ(separation->getStringAttribute("ss30"), "1");
    EXPECT_EQ(separation->getStringAttribute("ss21"), "1");
    EXPECT_EQ(text->getStringAttribute("renderLevel"), "0");

    // The reaction to every outgoing configuration is posted, never run under a lock.
    ASSERT_TRUE(pumpUntil([&] { return connectedSignals.size() >= 2; }));
    EXPECT_TRUE(connectedSignals.back());
    EXPECT_FALSE(emittedUnderALock);

    // Blocks of 480: the write position runs 0, 480, ..., 3840, then wraps to 224,
    // and the peer receives every channel sample for sample.
    host.hostTime = 96000;
    // Each entry is the position after its block. Entry 7 follows eight blocks, 8 * 480 = 3840.
    // The next block would end at 4320, which is 4320 - 4096 = 224 in the ring, and the last one
    // ends at 704.
    std::vector<int> positions;
    for (int block = 0; block < 10; ++block)
    {
        ASSERT_TRUE(handOver(5, 480, block * 480));
        positions.push_back(peer->getWritePosition());
        // Collecting after each block is necessary: ten blocks are 4800 samples, more than the
        // ring of 4096 holds, so the later ones would overwrite samples not yet read.
        peer->collectAudio();
    }
    EXPECT_EQ(positions.front(), 480);
    EXPECT_EQ(positions[7], 3840);
    EXPECT_EQ(positions[8], 224);
    EXPECT_EQ(positions[9], 704);
    EXPECT_EQ(peer->getPositionWord(), 96000);
    const auto& received = peer->getReceivedAudio();
    ASSERT_EQ(received.size(), 5u);
    for (int c = 0; c < 5; ++c)
    {
        ASSERT_EQ(received[size_t(c)].size(), 4800u);
        for (int k = 0; k < 4800; ++k)
            ASSERT_EQ(received[size_t(c)][size_t(k)], float(c * 10000 + k)) << "channel " << c << " sample " << k;
    }

    // More rendered channels than announced speakers: only the announced ones are written.
    EXPECT_TRUE(handOver(7, 64, 0));
    // From here chunk() gives no host time, so the position word has to drop from 96000 to 0 and
    // not keep its old value.
    host.aax = true;
    EXPECT_TRUE(handOver(5, 64, 0));
    EXPECT_EQ(peer->getPositionWord(), 0);

    // "RenderLevel" selects a level and refreshes the sources' rendering.
    const int refreshes = host.refreshes;
    // The refresh count was taken before sending, so the wait ends on a refresh caused by this
    // request and not by an earlier one.
    peer->sendRenderLevel(2);
    ASSERT_TRUE(pumpUntil([&] { return manager->getRenderLevel() == 2 && host.refreshes > refreshes; }));

    // "LoadSpeakerSetup" loads a layout of the folder and announces again.
    const int configs = peer->getNumConfigs();
    peer->sendLoadSpeakerSetup("06 - 5.1.xml");
    ASSERT_TRUE(pumpUntil([&] { return host.loaded.size() == 2 && peer->getNumConfigs() > configs; }));
    EXPECT_EQ(host.loaded[1], setupsFolder.getChildFile("06 - 5.1.xml"));
    EXPECT_EQ(peer->getLastConfigText()->getStringAttribute("renderLevel"), "2");

    // "InstanceConnect" off: the reply says 0 and the host's outputs take the blocks again.
    peer->sendInstanceConnect(false, "");
    ASSERT_TRUE(pumpUntil([&] { return ! manager->isConnected(); }));
    // The four replies answer the connect at registration, the render level, the speaker setup and
    // this disconnect. Reading the last "InstanceConnect" reply sooner could still find the first
    // one, which says "1".
    ASSERT_TRUE(pumpUntil([&] { return peer->getReplies().size() >= 4; }));
    EXPECT_EQ(peer->getLastReply("InstanceConnect")->getStringAttribute("connect"), "0");
    EXPECT_FALSE(handOver(5, 64, 0));
}

TEST_F(MpeghFixture, SetupNamesOutsideTheSpeakerSetupsFolderAreRefused)
{
    // What may stand in the folder under such names.
    setupsFolder.getChildFile("notes.txt").replaceWithText("x");
    // A directory with the right ending, and below it a link to a perfectly valid layout. Both
    // pass a check of name and existence, so they are refused for what they are.
    setupsFolder.getChildFile("folder.xml").createDirectory();
    const auto stereo = setupsFolder.getChildFile("02 - Stereo.xml");
    ASSERT_EQ(::symlink(stereo.getFullPathName().toRawUTF8(),
                        setupsFolder.getChildFile("link.xml").getFullPathName().toRawUTF8()),
              0);
    // The list covers separators of both kinds, a drive prefix, empty and missing names, a wrong
    // ending and entries that are no plain file. One entry climbs out and comes back to an
    // existing layout in the same folder; it is refused too, since a name has to be bare.
    const juce::String refused[] = { "../../etc/passwd", "/etc/passwd", stereo.getFullPathName(),
                                     "../" + setupsFolder.getFileName() + "/02 - Stereo.xml",
                                     "sub/02 - Stereo.xml", "..\\02 - Stereo.xml", "C:02 - Stereo.xml",
                                     "..", "", "missing.xml", "notes.txt", "folder.xml", "link.xml" };
    for (const auto& name : refused)
        EXPECT_EQ(MPEGHManager::speakerSetupFile(setupsFolder, name), juce::File()) << name;
    EXPECT_EQ(MPEGHManager::speakerSetupFile(setupsFolder, "02 - Stereo.xml"), stereo);
    EXPECT_EQ(MPEGHManager::speakerSetupFile(juce::File(), "02 - Stereo.xml"), juce::File());

    // Over the link: the request is ignored and its reply stays as it came.
    startPeer(0, false);
    startManager(peer->getPort());
    // The peer was started without its own connect request, so the one configuration seen here
    // comes from registering. The count must still be 1 at the end, which shows that a refused
    // name announces nothing.
    ASSERT_TRUE(pumpUntil([&] { return peer->hasClient() && peer->getNumConfigs() == 1; }));
    size_t replies = 0;
    for (const auto& name : { juce::String("../../etc/passwd"), stereo.getFullPathName() })
    {
        // Each name goes out in both requests that can carry one, and each request is answered, so
        // the reply count grows by two per name.
        peer->sendLoadSpeakerSetup(name);
        peer->sendInstanceConnect(true, name);
        ASSERT_TRUE(pumpUntil([&] { return peer->getReplies().size() == replies + 2; })) << name;
        replies += 2;
        EXPECT_FALSE(peer->getLastReply("InstanceConnect")->hasAttribute("connect")) << name;
    }
    // Something that must not happen cannot be waited for, so the messages are pumped a little
    // longer to let a late reaction show itself.
    pumpFor(100);
    EXPECT_TRUE(host.loaded.empty());
    EXPECT_FALSE(manager->isConnected());
    EXPECT_EQ(host.classicMode, true);
    EXPECT_EQ(peer->getNumConfigs(), 1);
}

TEST_F(MpeghFixture, ClosingThePeerReturnsTheOutputToTheHostAndARestartedPeerTakesItAgain)
{
    // The port is chosen up front because the second peer has to listen where the first one did;
    // the manager is not told a new port.
    const int port = freePort();
    ASSERT_GT(port, 0);
    startPeer(port);
    startManager(port);
    KZ::Receiver listener;
    std::vector<bool> registered;
    manager->registeredChanged.connect(&listener, [&](bool on) { registered.push_back(on); });
    ASSERT_TRUE(waitUntilActive());
    ASSERT_TRUE(handOver(5, 256, 0));
    EXPECT_EQ(peer->collectAudio(), 256);

    peer.reset();
    ASSERT_TRUE(pumpUntil([&] { return ! manager->isRegistered(); }));
    EXPECT_FALSE(handOver(5, 256, 0));
    // Losing the program must not leave the kernel paused, or the host's outputs would stay silent
    // after the hand-over has ended.
    EXPECT_TRUE(host.mpeghReady);
    EXPECT_EQ(registered, (std::vector<bool> { true, false }));

    // A restarted program is found again; the hand-over was never switched off.
    startPeer(port, false);
    // The new peer sends no connect request, so the hand-over can become active only through the
    // connected state the manager kept.
    ASSERT_TRUE(waitUntilActive());
    ASSERT_TRUE(handOver(5, 256, 1000));
    EXPECT_EQ(peer->collectAudio(), 256);
    // Channel 4 and sample 255 of a block starting at 1000 give 40000 + 1000 + 255 = 41255, the
    // last sample of the last channel.
    EXPECT_EQ(peer->getReceivedAudio()[4][255], float(4 * 10000 + 1000 + 255));
}

#ifdef TESSARIL_MPEGH_PEER_PATH
// The command-line peer in a process of its own, killed without a goodbye.
TEST_F(MpeghFixture, KillingThePeerProcessReturnsTheOutputToTheHostAndARestartReconnects)
{
    const int port = freePort();
    ASSERT_GT(port, 0);
    const auto folder = juce::File::createTempFile("mpegh-peer");
    ASSERT_TRUE(folder.createDirectory());
    // The shell is there to redirect the output into the log file. exec then replaces it with the
    // peer, so kill() hits the peer itself and not a shell around it. The values are passed as
    // quoted positional parameters, $0 to $4, which keeps paths with spaces in one piece.
    auto startChild = [&](const juce::File& logFile) {
        juce::StringArray args { "/bin/sh", "-c",
                                 "exec \"$0\" --port \"$1\" --magic \"$2\" --host-path \"$3\" > \"$4\"",
                                 TESSARIL_MPEGH_PEER_PATH, juce::String(port),
                                 juce::String(static_cast<juce::int64>(magic)), Link::hostPath(),
                                 logFile.getFullPathName() };
        auto child = std::make_unique<juce::ChildProcess>();
        return child->start(args, 0) ? std::move(child) : nullptr;
    };
    // The file is read afresh on each poll because the child is still writing it. A line counts if
    // it starts with the given text; after 8000 ms without one the result is false.
    auto logHas = [](const juce::File& logFile, const juce::String& start) {
        return pumpUntil([&] {
            for (const auto& line : juce::StringArray::fromLines(logFile.loadFileAsString()))
                if (line.startsWith(start))
                    return true;
            return false;
        }, 8000);
    };

    const auto firstLog = folder.getChildFile("first.log");
    auto child = startChild(firstLog);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(logHas(firstLog, "listening"));
    startManager(port);
    ASSERT_TRUE(pumpUntil([&] { return manager->isHandOverActive(); }, 8000));
    EXPECT_TRUE(logHas(firstLog, "reply InstanceConnect"));
    EXPECT_EQ(host.loaded.size(), 1u);
    EXPECT_TRUE(handOver(5, 256, 0));

    child->kill();
    // The process has to be gone before the second one starts, as both listen on the same port.
    child->waitForProcessToFinish(5000);
    ASSERT_TRUE(pumpUntil([&] { return ! manager->isRegistered(); }));
    EXPECT_FALSE(handOver(5, 256, 0));

    const auto secondLog = folder.getChildFile("second.log");
    child = startChild(secondLog);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return manager->isHandOverActive(); }, 8000));
    EXPECT_TRUE(handOver(5, 256, 0));
    EXPECT_TRUE(logHas(secondLog, "config 3 groups 8 objects"));

    child->kill();
    child->waitForProcessToFinish(5000);
    // A killed server leaves its marker and segments behind.
    Platform::SharedMemorySegment::remove(Link::presenceMarkerName(magic).toStdString());
    // The names are derived from the magic, so this has to use the value that the children were
    // given. Pipe indices 0 to 7 are covered.
    for (std::uint32_t i = 0; i < 8; ++i)
        Platform::SharedMemorySegment::remove(Link::segmentName(Link::pipeName(magic, i)).toStdString());
    folder.deleteRecursively();
}
#endif

TEST_F(MpeghFixture, WritePositionsOutsideTheBlockWriteNothing)
{
    startPeer();
    startManager(peer->getPort());
    ASSERT_TRUE(waitUntilActive());
    const auto* speaker = peer->getConfig().groups.back().objects[0].audio;
    // The values sit just below the range, on its end, beyond it and at the smallest int. The
    // block starts at sample value 1 and not 0, so that even a single written sample would differ
    // from the zeros in the ring.
    for (const int bad : { -1, 4096, 5000, -4097, std::numeric_limits<int>::min() })
    {
        peer->setWritePosition(bad);
        EXPECT_TRUE(handOver(5, 256, 1)) << bad; // taken: the program owns the output
        EXPECT_EQ(peer->getWritePosition(), bad);
        EXPECT_TRUE(std::all_of(speaker, speaker + Segment::blockSamples, [](float s) { return s == 0.0f; })) << bad;
    }
    // Only 96 samples fit before the end of the ring, so the block is split: 4000 to 4095 take the
    // values 1 to 96, and 0 to 159 take 97 to 256. Index 160 is the first one left alone.
    peer->setWritePosition(4000);
    ASSERT_TRUE(handOver(5, 256, 1));
    EXPECT_EQ(peer->getWritePosition(), 160);
    EXPECT_EQ(speaker[4000], 1.0f);
    EXPECT_EQ(speaker[159], 256.0f);
    EXPECT_EQ(speaker[160], 0.0f);

    // A separated source's dry signal and position go to its own object; the
    // speaker group and indices outside the layout are never written.
    std::vector<float> dry(128, 0.25f);
    {
        // writeObjectBlock is called with the manager's mutex held. It writes at the current
        // position, 160 to 287 for 128 samples, and does not advance it; moving the position is
        // left to sendToMpeghInstance.
        const std::lock_guard<std::mutex> lock(manager->getMutex());
        manager->writeObjectBlock(0, 1, dry.data(), 30.0f, 10.0f, 2.5f, 128);
        // In turn: the speaker group, a group past the end, a negative group, an object past the
        // two of "Vocals" and a negative object. speaker[200] below lies in the range just
        // written, so it would read 0.25 if the first pair got through.
        const std::pair<int, int> outside[] = { { 2, 0 }, { 3, 0 }, { -1, 0 }, { 0, 2 }, { 1, -1 } };
        for (const auto& [group, object] : outside)
            manager->writeObjectBlock(group, object, dry.data(), 1.0f, 1.0f, 1.0f, 128);
    }
    const auto& object = peer->getConfig().groups[0].objects[1];
    EXPECT_EQ(object.audio[160], 0.25f);
    EXPECT_EQ(object.audio[287], 0.25f);
    EXPECT_EQ(object.azimuth[0], 30.0f);
    EXPECT_EQ(object.elevation[0], 10.0f);
    EXPECT_EQ(object.distance[0], 2.5f);
    EXPECT_EQ(speaker[200], 0.0f);
    EXPECT_EQ(peer->getConfig().groups[1].objects[0].distance[0], Segment::initialDistance);
    EXPECT_EQ(peer->getWritePosition(), 160);

    // The audio thread's side allocates nothing.
    std::vector<float> wet(5 * 512, 0.5f);
    // Starts at a value that cannot pass, so the check holds only if the count was really taken.
    long allocations = -1;
    {
        const std::lock_guard<std::mutex> kernel(host.kernelLock);
        const std::lock_guard<std::mutex> lock(manager->getMutex());
        // Counting begins once the buffers exist and both locks are held, so just the two calls of
        // the audio thread are measured. The count is read before the scope ends.
        CountAllocations counting;
        manager->sendToMpeghInstance(wet.data(), 5, host.chunk(512));
        manager->writeObjectBlock(1, 0, dry.data(), 1.0f, 2.0f, 3.0f, 128);
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(peer->getWritePosition(), 672);
}

TEST_F(MpeghFixture, PendingAnnouncementSilencesAndARefusedOneGivesTheOutputBack)
{
    startPeer();
    startManager(peer->getPort());
    ASSERT_TRUE(waitUntilActive());

    // While the acknowledgement is awaited each block has the kernel reset the engine and stays silent.
    manager->sendSourceLayout(true);
    // Checked without pumping any messages: the pause takes effect inside sendSourceLayout()
    // itself, before the program can have answered.
    EXPECT_FALSE(host.mpeghReady);
    EXPECT_TRUE(handOver(5, 64, 0));
    EXPECT_EQ(lastDelivery, MPEGHManager::Delivery::awaitingLayout);
    ASSERT_TRUE(pumpUntil([&] { return manager->isLayoutReady() && host.mpeghReady; }));

    // An announcement the client makes by itself replaces the segment: the audio
    // thread keeps out of it from the start.
    std::vector<bool> activeWhenPaused;
    const int configs = peer->getNumConfigs();
    // Taken before the request, so the check below can demand exactly one further pause for this
    // announcement.
    const int paused = host.notReadyCount;
    host.activeWhenPaused = [&] { activeWhenPaused.push_back(manager->isHandOverActive()); };
    peer->requestUpdate();
    ASSERT_TRUE(pumpUntil([&] { return peer->getNumConfigs() > configs && manager->isLayoutReady(); }));
    EXPECT_EQ(host.notReadyCount, paused + 1);
    // At the moment of the pause the hand-over was already inactive, so no block could be written
    // into a segment that is about to be replaced.
    EXPECT_EQ(activeWhenPaused, std::vector<bool> { false });
    // The callback refers to a local vector and the next announcement pauses again, so it is taken
    // out here.
    host.activeWhenPaused = nullptr;

    // A layout the program does not set up is not pending for ever.
    host.layout.sources[0].objectNames.assign(300, "x");
    manager->sendSourceLayout(true);
    // With 300 objects in one source the pause ends without the layout becoming ready. The next
    // block is then not taken, so the host's outputs play it.
    ASSERT_TRUE(pumpUntil([&] { return host.mpeghReady; }));
    EXPECT_FALSE(manager->isLayoutReady());
    EXPECT_FALSE(handOver(5, 64, 0));
}

TEST_F(MpeghFixture, StateItemsRoundTrip)
{
    startPeer();
    startManager(peer->getPort());
    ASSERT_TRUE(waitUntilActive());
    manager->setInstanceName("Stage A");
    ASSERT_TRUE(pumpUntil([&] { return manager->getInstanceName() == "Stage A"; }));
    const auto uid = manager->getUid();
    ASSERT_GT(uid, 0);

    EXPECT_EQ(manager->saveState(true).size(), 0u);
    stateHandler.collectState(false);
    juce::XmlElement root("state");
    stateHandler.writeToXml(root);
    const auto& shared = stateHandler.getSharedState();
    // The keys end in the level, 1 to 3, and the source's index, so "separate21" is level 2 of
    // source 1. All six are stored, switched on or not.
    for (const char* path : { "separate10", "separate20", "separate30", "separate11", "separate21", "separate31" })
        EXPECT_TRUE(shared.find(MPEGHManager::stateKey(), { path }).first) << path;
    EXPECT_EQ(shared.find(MPEGHManager::stateKey(), { "connected" }).second, "1");

    // Another instance, with no program around, takes it all back.
    manager.reset();
    peer.reset();
    FakeHost other;
    other.layout = twoSourcesFiveSpeakers();
    // All switches start off, so the ones found on afterwards must have come from the saved state.
    for (auto& source : other.layout.sources)
        source.separate = { false, false, false };
    KZ::PluginStateHandler otherHandler(nullptr);
    MPEGHManager restored(other.hooks(), &otherHandler, { LinkTest::uniqueMagic(), freePort() });
    // Reading the XML is enough: the manager was given this handler when it was built and takes
    // its items back through it, without a direct call.
    otherHandler.readFromXml(root);
    EXPECT_TRUE(restored.isConnected());
    EXPECT_EQ(restored.getInstanceName(), "Stage A");
    EXPECT_EQ(restored.getUid(), uid);
    EXPECT_EQ(other.layout.sources[0].separate, (std::array<bool, 3> { true, false, true }));
    EXPECT_EQ(other.layout.sources[1].separate, (std::array<bool, 3> { false, true, false }));
    EXPECT_GE(other.refreshes, 1);

    // Damaged items fall back: "connected" that is no number is off, a uid that is not positive is not taken.
    KZ::PluginStateHandler damaged(nullptr);
    juce::XmlElement bad("state");
    {
        KZ::ParameterSet items;
        items.clear();
        // The instance name is left out on purpose. After the restore the name is empty while the
        // uid keeps its old value: a missing name clears, a bad uid is ignored.
        items.add(MPEGHManager::stateKey(), { "connected" }, "yes");
        items.add(MPEGHManager::stateKey(), { "uid" }, "-5");
        items.writeToXml(bad, 0);
    }
    restored.restoreState(damaged, true); // a slot restore does nothing
    EXPECT_TRUE(restored.isConnected());
    damaged.readFromXml(bad);
    restored.restoreState(damaged, false);
    EXPECT_FALSE(restored.isConnected());
    EXPECT_EQ(restored.getUid(), uid);
    EXPECT_EQ(restored.getInstanceName(), "");
}
