#include "LinkTestSupport.h"

#include "link/ClientConnection.h"
#include "link/LinkMessages.h"
#include "link/LinkWireFormat.h"
#include "link/ServerImplementation.h"
#include "link/SharedSegmentLayout.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace LinkTest;
namespace Msg = Link::Messages;

namespace
{
// Hand-driven client connections: every step of the registration is the test's.
struct ScriptHandler : NSDK::ConnectionHandlerBase
{
    std::vector<std::unique_ptr<juce::XmlElement>> messages, replies, requests;

    void handleRequest(NSDK::Connection*, const juce::XmlElement& request, juce::XmlElement&) override
    {
        requests.push_back(std::make_unique<juce::XmlElement>(request));
    }
    void handleAck(NSDK::Connection*, const juce::XmlElement& reply) override
    {
        replies.push_back(std::make_unique<juce::XmlElement>(reply));
    }
    void handleMessage(NSDK::Connection*, const juce::XmlElement& message) override
    {
        messages.push_back(std::make_unique<juce::XmlElement>(message));
    }

    const juce::XmlElement* last(const std::vector<std::unique_ptr<juce::XmlElement>>& list, const char* tag) const
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if ((*it)->hasTagName(tag))
                return it->get();
        return nullptr;
    }
};

class ScriptedClient
{
public:
    ScriptedClient(std::uint32_t magic, int port) : lobby(&handler, magic), pipe(&handler, magic)
    {
        connected = lobby.connectToSocket("localhost", port, 1000);
    }

    // The lobby names the pipe; open it as a client would.
    juce::String takePipe()
    {
        if (! pumpUntil([&] { return handler.last(handler.messages, Msg::pipeID) != nullptr; }))
            return {};
        pipeName = handler.last(handler.messages, Msg::pipeID)->getStringAttribute(Msg::value);
        if (! pipe.connectToPipe(pipeName, 1000) || ! pumpUntil([&] { return pipe.isMarkedConnected(); }))
            return {};
        lobby.disconnect();
        return pipeName;
    }

    // Sends a request and waits for its reply, flushing as the client's 20 ms timer would.
    const juce::XmlElement* ask(const juce::XmlElement& request)
    {
        const auto before = handler.replies.size();
        pipe.sendXml(request, true);
        pumpUntil([&] {
            pipe.flushQueues();
            return handler.replies.size() > before;
        });
        return handler.replies.size() > before ? handler.replies.back().get() : nullptr;
    }

    std::int64_t registerClient()
    {
        juce::XmlElement descriptor(Msg::clientDescriptor);
        descriptor.setAttribute(Msg::pluginName, "tessaril send");
        descriptor.setAttribute(Msg::manufacturerName, "morvane audio");
        const auto* reply = ask(descriptor);
        return reply != nullptr ? reply->getStringAttribute(Msg::uid).getLargeIntValue() : 0;
    }

    juce::String requestUid(std::int64_t uid)
    {
        const auto before = handler.messages.size();
        juce::XmlElement request(Msg::requestUID);
        request.setAttribute(Msg::value, juce::String(static_cast<juce::int64>(uid)));
        ask(request);
        pumpUntil([&] { return handler.messages.size() > before; });
        const auto* answer = handler.last(handler.messages, Msg::requestedUID);
        return answer != nullptr ? answer->getStringAttribute(Msg::value) : juce::String();
    }

    ScriptHandler handler;
    NSDK::Connection lobby, pipe;
    juce::String pipeName;
    bool connected = false;
};

Link::InstanceConfig objects(int n)
{
    Link::InstanceConfig config;
    config.groups.emplace_back();
    config.groups[0].flow = 1;
    for (int i = 0; i < n; ++i)
    {
        config.groups[0].objects.emplace_back();
        config.groups[0].objects.back().name = std::to_string(i + 1);
    }
    return config;
}

// Records every signal of a server in order.
struct SignalLog : KZ::Receiver
{
    explicit SignalLog(SNSDK::Server& server)
    {
        server.clientRegistered.connect(this, [this](std::int64_t id, const SNSDK::ClientData& data) {
            add("clientRegistered");
            lastId = id;
            lastData = data;
        });
        server.clientShutdown.connect(this, [this](std::int64_t) { add("clientShutdown"); });
        server.instanceNameConfirmed.connect(this, [this](std::int64_t, const std::string& name) {
            add("instanceNameConfirmed");
            lastName = name;
        });
        server.uidGranted.connect(this, [this](std::int64_t, std::int64_t uid) {
            add("uidGranted");
            grantedUid = uid;
        });
        server.configReady.connect(this, [this](std::int64_t, const SNSDK::InstanceConfig& config) {
            add("configReady");
            lastConfig = config;
        });
        server.configText.connect(this, [this](std::int64_t, const std::string&) { add("configText"); });
        server.configChangeBegin.connect(this, [this] { add("configChangeBegin"); });
        server.configChangeEnd.connect(this, [this] { add("configChangeEnd"); });
        server.clientMessage.connect(this, [this](std::int64_t, const std::string& tag, const std::string&) {
            add("clientMessage " + tag);
        });
        server.clientRequest.connect(this, [this](std::int64_t, const std::string& tag, const std::string&,
                                                  std::string& reply) {
            add("clientRequest " + tag);
            reply = "<answer said=\"yes\"/>";
        });
        server.clientAck.connect(this, [this](std::int64_t, const std::string& tag, const std::string&) {
            add("clientAck " + tag);
        });
    }

    void add(const std::string& name) { events.push_back(name); }

    std::vector<std::string> events;
    std::int64_t lastId = 0;
    SNSDK::ClientData lastData;
    std::string lastName;
    std::int64_t grantedUid = 0;
    SNSDK::InstanceConfig lastConfig;
};

SNSDK::ConnectionHandler::Options testServer(std::uint32_t magic, int pipeOpenTimeoutMs = 3000)
{
    return { magic, 0, pipeOpenTimeoutMs };
}
} // namespace

TEST(LinkServer, RegistrationConfigurationAndShutdownSignalInOrder)
{
    const auto magic = uniqueMagic();
    SNSDK::SImplementation server(testServer(magic));
    ASSERT_TRUE(server.isValid());
    SignalLog log(server);

    ScriptedClient first(magic, server.getPort());
    ASSERT_TRUE(first.connected);
    const auto pipe = first.takePipe();
    ASSERT_TRUE(pipe.startsWith(Link::magicToDecimal(magic))) << pipe;
    const auto firstCounter = pipe.substring(Link::magicToDecimal(magic).length()).getLargeIntValue();

    const auto before = juce::Time::currentTimeMillis();
    const auto uid = first.registerClient();
    EXPECT_NEAR(static_cast<double>(uid), static_cast<double>(before), 60000.0);
    EXPECT_EQ(log.lastData.pluginName, "tessaril send");
    EXPECT_EQ(log.lastData.manufacturerName, "morvane audio");
    EXPECT_EQ(log.lastData.uid, uid);
    EXPECT_EQ(server.getSharedMemoryBase(log.lastId), nullptr); // registered, not configured

    const auto* reply = first.ask(*Msg::buildConfigChange(objects(2)));
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->hasAttribute(Msg::error));
    ASSERT_EQ(log.lastConfig.getNumObjects(), 2u);
    EXPECT_EQ(static_cast<char*>(server.getSharedMemoryBase(log.lastId)) + Link::Segment::headerBytes,
              reinterpret_cast<char*>(log.lastConfig.groups[0].objects[0].audio));

    // A held uid, the requester's own included, is refused; 0 ("no send") is never granted.
    EXPECT_EQ(first.requestUid(uid), "invalid");
    EXPECT_EQ(first.requestUid(0), "invalid");

    const auto segment = Link::segmentName(pipe).toStdString();
    EXPECT_GT(Platform::SharedMemorySegment::sizeOf(segment), 0);
    first.pipe.sendValue(Msg::shutdown, {}, false);
    ASSERT_TRUE(pumpUntil([&] { return server.getHandler().getNumClients() == 0; }));
    EXPECT_EQ(Platform::SharedMemorySegment::sizeOf(segment), -1);

    EXPECT_EQ(log.events, (std::vector<std::string> { "clientRegistered", "configChangeBegin", "configReady",
                                                      "configText", "configChangeEnd", "clientShutdown" }));

    // The next client gets the next pipe and the next uid, also after the first left.
    ScriptedClient second(magic, server.getPort());
    const auto secondPipe = second.takePipe();
    EXPECT_EQ(secondPipe.substring(Link::magicToDecimal(magic).length()).getLargeIntValue(), firstCounter + 1);
    EXPECT_EQ(second.registerClient(), uid + 1);
}

TEST(LinkServer, UidsHandedOutNeverEqualOneThatIsHeld)
{
    const auto magic = uniqueMagic();
    SNSDK::SImplementation server(testServer(magic));
    SignalLog log(server);

    ScriptedClient a(magic, server.getPort());
    a.takePipe();
    const auto uidA = a.registerClient();
    // A takes the value the counter would hand out next.
    EXPECT_EQ(a.requestUid(uidA + 1), juce::String(static_cast<juce::int64>(uidA + 1)));
    EXPECT_EQ(log.grantedUid, uidA + 1);

    ScriptedClient b(magic, server.getPort());
    b.takePipe();
    EXPECT_EQ(b.registerClient(), uidA + 2);
    EXPECT_EQ(b.requestUid(uidA + 1), "invalid");
    EXPECT_EQ(b.requestUid(uidA), juce::String(static_cast<juce::int64>(uidA))); // free again
}

TEST(LinkServer, InstanceNamesRequestsAndFailedConfigurations)
{
    const auto magic = uniqueMagic();
    SNSDK::SImplementation server(testServer(magic));
    SignalLog log(server);
    ScriptedClient client(magic, server.getPort());
    client.takePipe();
    client.registerClient();

    juce::XmlElement name(Msg::setInstanceName);
    name.setAttribute(Msg::value, juce::String::repeatedString("n", 1000));
    client.ask(name);
    EXPECT_EQ(log.lastName.size(), 256u); // names are bounded
    ASSERT_TRUE(pumpUntil([&] {
        client.pipe.flushQueues();
        return ! client.handler.requests.empty();
    }));
    EXPECT_TRUE(client.handler.requests.back()->hasTagName(Msg::validInstanceName));

    server.setInstanceName(log.lastId, "Drums");
    ASSERT_TRUE(pumpUntil([&] { return client.handler.requests.size() == 2; }, 3000));
    EXPECT_EQ(client.handler.requests.back()->getStringAttribute(Msg::value), "Drums");

    // A user request: the reply is what the server's user wrote, under the request's tag.
    const auto* answer = client.ask(juce::XmlElement("question"));
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->hasTagName("question"));
    EXPECT_EQ(answer->getStringAttribute("said"), "yes");

    // Too many objects: no segment, no configReady, and the reply says so.
    log.events.clear();
    const auto* refused = client.ask(*Msg::buildConfigChange(objects(257)));
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->hasAttribute(Msg::error));
    EXPECT_EQ(log.events, (std::vector<std::string> { "configChangeBegin", "configChangeEnd" }));
    EXPECT_EQ(server.getSharedMemoryBase(log.lastId), nullptr);

    EXPECT_THROW(server.setInstanceName(12345, "x"), std::out_of_range);
    EXPECT_THROW(server.getSharedMemoryBase(12345), std::out_of_range);
    EXPECT_NO_THROW(server.requestClientUpdate(12345));
}

TEST(LinkServer, SecondServerIsInvalidAndTheMarkerLivesWithTheFirst)
{
    const auto magic = uniqueMagic();
    const auto marker = Link::presenceMarkerName(magic).toStdString();
    EXPECT_FALSE(Platform::PresenceMarker::exists(marker));
    {
        SNSDK::SImplementation first(testServer(magic));
        EXPECT_TRUE(first.isValid());
        EXPECT_TRUE(Platform::PresenceMarker::exists(marker));
        {
            SNSDK::SImplementation second(testServer(magic));
            SignalLog log(second);
            EXPECT_FALSE(second.isValid());
            ScriptedClient client(magic, first.getPort());
            client.takePipe();
            client.registerClient();
            EXPECT_TRUE(log.events.empty());
        }
        EXPECT_TRUE(Platform::PresenceMarker::exists(marker));
        SNSDK::SImplementation third(testServer(magic));
        EXPECT_FALSE(third.isValid());
    }
    EXPECT_FALSE(Platform::PresenceMarker::exists(marker));

    // A server that cannot listen claims no marker.
    Platform::StreamListener taken;
    ASSERT_TRUE(taken.listenLoopback(0));
    SNSDK::SImplementation blocked({ magic, taken.getPort(), 1000 });
    EXPECT_FALSE(Platform::PresenceMarker::exists(marker));
}

TEST(LinkServer, ClientsThatNeverOpenTheirPipeAreDropped)
{
    const auto magic = uniqueMagic();
    SNSDK::SImplementation server(testServer(magic, 200));
    SignalLog log(server);

    ScriptedClient stalls(magic, server.getPort());
    ASSERT_TRUE(pumpUntil([&] { return server.getHandler().getNumClients() == 1; }));
    // Never opens its pipe: entry and lobby go after the time-out, silently.
    ASSERT_TRUE(pumpUntil([&] {
        return server.getHandler().getNumClients() == 0 && server.getHandler().getNumLobbyConnections() == 0;
    }));
    ASSERT_TRUE(pumpUntil([&] { return ! stalls.lobby.isConnected(); }));

    ScriptedClient leaves(magic, server.getPort());
    ASSERT_TRUE(pumpUntil([&] { return server.getHandler().getNumClients() == 1; }));
    leaves.lobby.disconnect(); // gone before its pipe
    ASSERT_TRUE(pumpUntil([&] { return server.getHandler().getNumClients() == 0; }, 1000));
    EXPECT_TRUE(log.events.empty());
}

// The lobby is for this user's sends: another user's sockets are closed at once
// and take no place, and lobbies that sit on their pipe's name give their
// places to newcomers, so neither keeps an honest send out.
TEST(LinkServer, ForeignOrIdleLobbiesCannotKeepAClientOut)
{
    const auto magic = uniqueMagic();
    auto options = testServer(magic);
    options.maxLobbyConnections = 8;
    SNSDK::SImplementation server(options);
    auto& handler = server.getHandler();
    const int port = server.getPort();

    if (::geteuid() == 0)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // Another user holding twice the lobby's places; only system calls after fork.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (int k = 0; k < 16; ++k)
            {
                const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
                if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                    ::_exit(3);
            }
            const char done = 1;
            if (::write(ready[1], &done, 1) != 1)
                ::_exit(4);
            ::sleep(30);
            ::_exit(0);
        }
        ::close(ready[1]);
        char done = 0;
        ASSERT_EQ(::read(ready[0], &done, 1), 1);
        ::close(ready[0]);
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(handler.getNumLobbyConnectionsHeld(), 0);
        ScriptedClient honest(magic, port);
        ASSERT_TRUE(honest.connected);
        EXPECT_FALSE(honest.takePipe().isEmpty()) << "refused while another user held the lobby";
        EXPECT_NE(honest.registerClient(), 0);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    // The same user's idle sockets fill every place and hold them.
    std::vector<Platform::StreamSocket> idle;
    for (int k = 0; k < options.maxLobbyConnections; ++k)
        idle.push_back(Platform::StreamSocket::connectLoopback(port, 2000));
    ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(handler.getNumLobbyConnections()) == options.maxLobbyConnections; }));
    pumpUntil([] { return false; }, 2 * options.idleLobbyMs);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ScriptedClient honest(magic, port);
        ASSERT_TRUE(honest.connected);
        EXPECT_FALSE(honest.takePipe().isEmpty()) << "refused by a lobby full of idle ones";
        EXPECT_NE(honest.registerClient(), 0);
        EXPECT_LE(static_cast<int>(handler.getNumLobbyConnections()), options.maxLobbyConnections);
    }
}

TEST(LinkServer, ALobbyFloodIsCappedRefusedBeyondTheCapAndLetGoSoAClientStillRegisters)
{
    const auto magic = uniqueMagic();
    auto options = testServer(magic, 300);
    options.maxLobbyConnections = 8;
    SNSDK::SImplementation server(options);
    auto& handler = server.getHandler();
    const int port = server.getPort();

    // Many connects at once from threads of their own, each held open and idle.
    constexpr int flood = 40;
    std::vector<Platform::StreamSocket> sockets(flood);
    {
        std::vector<std::thread> openers;
        for (int i = 0; i < flood; ++i)
            openers.emplace_back([&sockets, i, port] { sockets[static_cast<size_t>(i)] = Platform::StreamSocket::connectLoopback(port, 2000); });
        for (auto& t : openers)
            t.join();
    }
    int most = 0;
    pumpUntil([&] {
        most = std::max(most, handler.getNumLobbyConnectionsHeld());
        return false;
    }, 150);
    EXPECT_LE(most, options.maxLobbyConnections);
    EXPECT_LE(static_cast<int>(handler.getNumLobbyConnections()), options.maxLobbyConnections);
    EXPECT_LE(static_cast<int>(handler.getNumClients()), options.maxLobbyConnections);

    // Held ones got their pipe's name; refused ones were closed without a word.
    int named = 0, refused = 0;
    for (auto& socket : sockets)
    {
        ASSERT_TRUE(socket.isOpen());
        socket.setReceiveTimeoutMs(3000);
        std::uint8_t header[8];
        if (socket.readExactly(header, sizeof(header)) == Platform::IoResult::ok)
            ++named;
        else
            ++refused;
    }
    EXPECT_LE(named, options.maxLobbyConnections);
    EXPECT_GE(refused, flood - options.maxLobbyConnections);

    // An idle lobby holds nothing past its pipe's time-out.
    ASSERT_TRUE(pumpUntil([&] {
        return handler.getNumLobbyConnectionsHeld() == 0 && handler.getNumClients() == 0;
    }));
    ScriptedClient client(magic, port);
    ASSERT_TRUE(client.connected);
    ASSERT_FALSE(client.takePipe().isEmpty());
    EXPECT_NE(client.registerClient(), 0);
}
