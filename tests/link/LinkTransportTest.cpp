/*
 * Exercises framed connections over local pipes and loopback sockets inside one process. The
 * connections under test record their callbacks as counters and payloads on the message thread,
 * which is also the test's thread, so a test acts first and then pumps the message loop until the
 * recorded state matches. Where the far end has to send malformed bytes or hold a fixed pace, a
 * raw pipe server takes its place. A fresh magic and name per pipe keep one run's frames away from
 * another's.
 */
#include "LinkTestSupport.h"

#include "platform/FramedConnection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace LinkTest;

namespace
{
// Records what the transport delivers on the message thread.
class RecordingConnection : public Platform::FramedConnection
{
public:
    explicit RecordingConnection(std::uint32_t magic) : Platform::FramedConnection(magic) {}
    // Members of this class are gone before the base destructor runs, so the connection is taken
    // down here, while the overrides can still touch the counters and the vector.
    ~RecordingConnection() override { disconnect(); }

    // Plain ints suffice: the callbacks run inside the pump calls, on the thread that reads the
    // counters.
    int made = 0;
    int lost = 0;
    std::vector<juce::MemoryBlock> frames;

protected:
    void connectionMade() override { ++made; }
    void connectionLost() override { ++lost; }
    void messageReceived(const juce::MemoryBlock& payload) override { frames.push_back(payload); }
};

juce::MemoryBlock bytesOf(const char* text)
{
    // The terminating zero stays out, so "hello" becomes a payload of exactly 5 bytes and compares
    // equal to what arrives.
    return juce::MemoryBlock(text, std::strlen(text));
}

class LobbyServer : public Platform::FramedConnectionServer
{
public:
    explicit LobbyServer(std::uint32_t m) : magic(m) {}
    // Accepting has to end before the lock and the vector are destroyed, because socketAccepted
    // uses both.
    ~LobbyServer() override { stop(); }

    std::uint32_t magic;
    std::mutex lock;
    std::vector<std::unique_ptr<RecordingConnection>> accepted;

protected:
    void socketAccepted(Platform::StreamSocket socket) override
    {
        // A test polls the vector under the same lock, so it never sees it in the middle of
        // growing.
        const std::lock_guard<std::mutex> guard(lock);
        accepted.push_back(std::make_unique<RecordingConnection>(magic));
        // Started once it is owned by the vector. Later growth moves the pointers and not the
        // connections, so a raw pointer to one stays good while the server lives.
        accepted.back()->startWithSocket(std::move(socket));
    }
};
} // namespace

TEST(LocalTransport, PipeCarriesFramesBothWaysAndReportsAPeerLossOnce)
{
    const auto magic = uniqueMagic();
    const auto name = uniqueName("pipe");
    RecordingConnection server(magic), client(magic);

    // Returns before a peer has come, which lets the same thread go on to connect the client.
    ASSERT_TRUE(server.createPipe(name, 5000));
    EXPECT_FALSE(server.isConnected()); // up only once a peer is in
    ASSERT_TRUE(client.connectToPipe(name, 1000));
    ASSERT_TRUE(pumpUntil([&] { return server.made == 1 && client.made == 1; }));
    EXPECT_EQ(server.getPipeName(), juce::String(name));

    EXPECT_TRUE(client.sendMessage(bytesOf("hello")));
    EXPECT_TRUE(server.sendMessage(bytesOf("world")));
    ASSERT_TRUE(pumpUntil([&] { return server.frames.size() == 1 && client.frames.size() == 1; }));
    EXPECT_EQ(server.frames[0], bytesOf("hello"));
    EXPECT_EQ(client.frames[0], bytesOf("world"));

    // Once its peer is in, nobody else reaches the pipe.
    EXPECT_FALSE(Platform::StreamSocket::connectLocal(Platform::localSocketPath(name), 100).isOpen());

    // The owner's own close tells the owner nothing; the far end hears it once.
    server.disconnect();
    ASSERT_TRUE(pumpUntil([&] { return client.lost == 1; }));
    // The pump above stops at the first loss, so a duplicate or a misdirected report would still
    // be on its way; these 50 ms give it time to show up in the counts.
    pumpFor(50);
    EXPECT_EQ(server.lost, 0);
    EXPECT_EQ(client.lost, 1);
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.sendMessage(bytesOf("late")));
}

TEST(LocalTransport, PeerOfAnotherUserIsRefusedOnThePipe)
{
    const auto magic = uniqueMagic();
    const auto name = uniqueName("uid");
    RecordingConnection server(magic), client(magic);
    // Stands in for a peer of another user: the check sees a uid it must refuse.
    std::vector<uid_t> seen;
    // Installed before the pipe exists, so the first peer already meets it. The peer really has
    // the test's own uid, hence the lambda turns that uid down, and the recorded value shows which
    // id the check was given.
    server.setPeerCheck([&seen](uid_t uid) {
        seen.push_back(uid);
        return uid != ::geteuid();
    });

    // The 300 ms wait for a peer runs out well inside the 3000 ms that pumpUntil allows by
    // default.
    ASSERT_TRUE(server.createPipe(name, 300));
    ASSERT_TRUE(client.connectToPipe(name, 1000));
    // The refused peer is dropped; with nobody admitted in time the pipe reports a loss.
    ASSERT_TRUE(pumpUntil([&] { return client.lost == 1 && server.lost == 1; }));
    EXPECT_EQ(server.made, 0);
    EXPECT_FALSE(server.isConnected());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), ::geteuid());
}

TEST(LocalTransport, PipeNamesThatCouldLeaveThePrivateFolderAreRefused)
{
    RecordingConnection connection(uniqueMagic());
    for (const char* bad : { "", "../escape", "a/b", "name with blank", ".." })
    {
        EXPECT_FALSE(connection.createPipe(bad, 100)) << bad;
        EXPECT_FALSE(connection.connectToPipe(bad, 100)) << bad;
    }

    // A socket's reach depends on its folder too: the parent must belong to the effective user and
    // carry mode 0700. The 0777 mask drops the file type bits that stat returns along with the
    // permissions.
    const auto path = Platform::localSocketPath(uniqueName("folder"));
    ASSERT_FALSE(path.empty());
    struct stat info {};
    ASSERT_EQ(::stat(juce::File(path).getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(LocalTransport, BrokenFramesEndTheStreamAndEmptyFramesAreSkipped)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool endsStream;
    };
    const auto magic = uniqueMagic();
    std::vector<std::uint8_t> overCap = frame(magic, nullptr, 0);
    // Bytes 4 to 7 hold the length, low byte first, and start at zero here: 01 00 10 00 reads as
    // 0x00100001, or 1048577.
    overCap[4] = 0x01;
    overCap[5] = 0x00;
    overCap[6] = 0x10; // 1 MiB + 1: never allocated
    std::vector<std::uint8_t> huge = frame(magic, nullptr, 0);
    // All bits set is 4294967295 unsigned but -1 as a signed int, so a signed comparison with the
    // cap would let it pass.
    huge[4] = huge[5] = huge[6] = huge[7] = 0xff;

    const std::vector<Case> cases {
        { "empty frame", frame(magic, nullptr, 0), false },
        { "foreign magic", frame(magic ^ 1u, "abc", 3), true },
        { "over the cap", overCap, true },
        { "4 GiB announced", huge, true },
    };

    for (const auto& c : cases)
    {
        const auto name = uniqueName("frames");
        RawPipeServer raw(name);
        RecordingConnection client(magic);
        // Succeeds before accept is called, because the listening socket queues the connection.
        ASSERT_TRUE(client.connectToPipe(name, 1000)) << c.what;
        ASSERT_TRUE(raw.accept()) << c.what;
        ASSERT_TRUE(raw.write(c.bytes)) << c.what;
        // The result is ignored since the client may already have closed after a broken frame.
        // This second frame is the probe: it must arrive after an empty frame and must not after a
        // broken one.
        raw.write(frame(magic, "after", 5));

        if (c.endsStream)
        {
            ASSERT_TRUE(pumpUntil([&] { return client.lost == 1; })) << c.what;
            EXPECT_TRUE(client.frames.empty()) << c.what;
        }
        else
        {
            ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == 1; })) << c.what;
            EXPECT_EQ(client.frames[0], bytesOf("after"));
            EXPECT_EQ(client.lost, 0);
        }
    }
}

TEST(LocalTransport, LobbyListensOnLoopbackAndHandsEachSocketToANewConnection)
{
    const auto magic = uniqueMagic();
    LobbyServer server(magic);
    // Port 0 lets the system pick a free one; the bound port is then read back for the clients.
    ASSERT_TRUE(server.beginWaitingForSocket(0));
    ASSERT_GT(server.getBoundPort(), 0);

    RecordingConnection client(magic);
    // A failed attempt leaves the object usable: the same client connects on the next line.
    EXPECT_FALSE(client.connectToSocket("example.invalid", server.getBoundPort(), 100));
    ASSERT_TRUE(client.connectToSocket("localhost", server.getBoundPort(), 1000));

    RecordingConnection* far = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        const std::lock_guard<std::mutex> guard(server.lock);
        // Looked up again on each poll, as the accept may not have happened yet; made is tested
        // only once the pointer is set.
        far = server.accepted.empty() ? nullptr : server.accepted.front().get();
        return far != nullptr && far->made == 1 && client.made == 1;
    }));
    ASSERT_TRUE(far->sendMessage(bytesOf("pipe")));
    ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == 1; }));

    client.disconnect();
    ASSERT_TRUE(pumpUntil([&] { return far->lost == 1; }));
    server.stop();
}

TEST(LocalTransport, AFloodIsDeliveredCompleteAndInOrderWhileTheReaderWaits)
{
    const auto magic = uniqueMagic();
    const auto name = uniqueName("flood");
    RawPipeServer raw(name);
    RecordingConnection client(magic);
    ASSERT_TRUE(client.connectToPipe(name, 1000));
    ASSERT_TRUE(raw.accept());

    // Written while the message thread is busy elsewhere: the reader stops at its
    // bound of undelivered frames and resumes as they are taken.
    constexpr int count = 4 * Platform::FramedConnection::maxFramesInFlight;
    // Nothing pumps the loop in here, so no frame is taken meanwhile. With four times the bound
    // written, the count below is reached only if the reader resumes after having stopped.
    for (int i = 0; i < count; ++i)
    {
        const auto text = std::to_string(i);
        ASSERT_TRUE(raw.write(frame(magic, text.data(), text.size())));
    }
    ASSERT_TRUE(pumpUntil([&] { return client.frames.size() == static_cast<std::size_t>(count); }));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(client.frames[static_cast<std::size_t>(i)].toString(), juce::String(i));
}
