#include "LinkTestSupport.h"

#include "link/ClientConnection.h"
#include "link/LinkWireFormat.h"
#include "link/ServerConnection.h"

#include <gtest/gtest.h>

using namespace LinkTest;

namespace
{
struct Received
{
    char kind; // 'q' request, 'a' reply, 'm' plain
    juce::String tag;
};

template <typename ConnectionType, typename Base>
struct RecordingHandler : Base
{
    std::vector<Received> received;
    std::function<void(ConnectionType*, juce::XmlElement&)> onRequest;
    std::function<void(ConnectionType*, const juce::XmlElement&)> onAck;

    void handleRequest(ConnectionType* c, const juce::XmlElement& request, juce::XmlElement& reply) override
    {
        received.push_back({ 'q', request.getTagName() });
        if (onRequest)
            onRequest(c, reply);
    }
    void handleAck(ConnectionType* c, const juce::XmlElement& reply) override
    {
        received.push_back({ 'a', reply.getTagName() });
        if (onAck)
            onAck(c, reply);
    }
    void handleMessage(ConnectionType*, const juce::XmlElement& message) override
    {
        received.push_back({ 'm', message.getTagName() });
    }

    std::vector<juce::String> tagsOf(char kind) const
    {
        std::vector<juce::String> tags;
        for (const auto& r : received)
            if (r.kind == kind)
                tags.push_back(r.tag);
        return tags;
    }
};

using ServerHandler = RecordingHandler<SNSDK::Connection, SNSDK::ConnectionHandlerBase>;
using ClientHandler = RecordingHandler<NSDK::Connection, NSDK::ConnectionHandlerBase>;

// A server pipe and a client on it, as after the lobby hand-over.
class LinkConnectionPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<SNSDK::Connection>(&serverHandler, magic);
        client = std::make_unique<NSDK::Connection>(&clientHandler, magic);
        ASSERT_TRUE(server->createPipe(name, 5000));
        ASSERT_TRUE(client->connectToPipe(name, 1000));
        ASSERT_TRUE(pumpUntil([&] { return server->isMarkedConnected() && client->isMarkedConnected(); }));
    }

    void sendRequest(const char* tag, bool urgent = false)
    {
        client->sendXml(juce::XmlElement(tag), true, urgent);
    }

    const std::uint32_t magic = uniqueMagic();
    const std::string name = uniqueName("conn");
    ServerHandler serverHandler;
    ClientHandler clientHandler;
    std::unique_ptr<SNSDK::Connection> server;
    std::unique_ptr<NSDK::Connection> client;
};
} // namespace

TEST_F(LinkConnectionPair, OneRequestInFlightAndTheNextLeavesAtTheFlushAfterItsReply)
{
    sendRequest("first");
    sendRequest("second");
    EXPECT_EQ(client->getNumQueuedRequests(), 2u);
    pumpFor(30);
    EXPECT_TRUE(serverHandler.received.empty()); // requests leave only from a flush

    client->flushQueues();
    client->flushQueues(); // the first awaits its reply: nothing more leaves
    EXPECT_EQ(client->getAwaitedReplyTag(), "first");

    ASSERT_TRUE(pumpUntil([&] { return clientHandler.tagsOf('a').size() == 1; }));
    EXPECT_EQ(clientHandler.tagsOf('a')[0], "first");
    EXPECT_TRUE(client->getAwaitedReplyTag().isEmpty());
    pumpFor(30);
    EXPECT_EQ(serverHandler.tagsOf('q'), std::vector<juce::String> { "first" });

    client->flushQueues();
    ASSERT_TRUE(pumpUntil([&] { return serverHandler.tagsOf('q').size() == 2; }));
    EXPECT_EQ(serverHandler.tagsOf('q')[1], "second");
}

TEST_F(LinkConnectionPair, UrgentRequestGoesFirstButFollowsTheReplyInFlight)
{
    sendRequest("waiting");
    client->flushQueues(); // "waiting" is in flight
    sendRequest("queued");
    sendRequest("urgent", true);

    for (int flush = 0; flush < 3; ++flush)
    {
        const auto before = clientHandler.tagsOf('a').size();
        client->flushQueues();
        ASSERT_TRUE(pumpUntil([&] { return clientHandler.tagsOf('a').size() == before + 1; }));
    }
    EXPECT_EQ(serverHandler.tagsOf('q'), (std::vector<juce::String> { "waiting", "urgent", "queued" }));
}

TEST_F(LinkConnectionPair, PlainMessagesOvertakeTheRequestQueueAndWaitWhileDown)
{
    sendRequest("request");
    client->sendValue("plain", "x", false); // written at once
    ASSERT_TRUE(pumpUntil([&] { return serverHandler.received.size() == 1; }));
    client->flushQueues();
    ASSERT_TRUE(pumpUntil([&] { return serverHandler.received.size() == 2; }));
    EXPECT_EQ(serverHandler.received[0].kind, 'm');
    EXPECT_EQ(serverHandler.received[0].tag, "plain");
    EXPECT_EQ(serverHandler.received[1].tag, "request");

    // While down, a plain message waits for a flush on a stream that is up.
    NSDK::Connection offline(&clientHandler, magic);
    offline.sendValue("later", "y", false);
    EXPECT_EQ(offline.getNumQueuedMessages(), 1u);

    // ... but not without limit while nobody comes.
    for (std::size_t i = 0; i < 2 * Link::ConnectionCore::maxQueued; ++i)
    {
        offline.sendValue("level", juce::String(static_cast<int>(i)), false);
        offline.sendValue("ask", {}, true);
    }
    EXPECT_EQ(offline.getNumQueuedMessages(), Link::ConnectionCore::maxQueued);
    EXPECT_EQ(offline.getNumQueuedRequests(), Link::ConnectionCore::maxQueued);
    offline.sendXml(juce::XmlElement("ClientDescriptor"), true, true);
    EXPECT_EQ(offline.getNumQueuedRequests(), Link::ConnectionCore::maxQueued);
}

TEST(LinkConnection, ReplyCarriesHandlerAttributesBetweenTheReservedOnes)
{
    // Catches the reply's exact attribute order on the client side.
    struct Capture : ClientHandler
    {
        juce::StringArray attributeOrder;
        void handleAck(NSDK::Connection* c, const juce::XmlElement& reply) override
        {
            for (int i = 0; i < reply.getNumAttributes(); ++i)
                attributeOrder.add(reply.getAttributeName(i));
            ClientHandler::handleAck(c, reply);
        }
    } capture;
    ServerHandler serverHandler;
    serverHandler.onRequest = [](SNSDK::Connection*, juce::XmlElement& reply) { reply.setAttribute("uid", "7"); };

    const auto magic = uniqueMagic();
    const auto name = uniqueName("reply");
    SNSDK::Connection server(&serverHandler, magic);
    NSDK::Connection client(&capture, magic);
    ASSERT_TRUE(server.createPipe(name, 5000));
    ASSERT_TRUE(client.connectToPipe(name, 1000));
    ASSERT_TRUE(pumpUntil([&] { return client.isMarkedConnected() && server.isMarkedConnected(); }));

    client.sendXml(juce::XmlElement("ClientDescriptor"), true);
    client.flushQueues();
    ASSERT_TRUE(pumpUntil([&] { return ! capture.attributeOrder.isEmpty(); }));
    juce::StringArray expected;
    expected.add(Link::replyAttribute());
    expected.add("uid");
    expected.add(Link::replyWantedAttribute());
    expected.add(Link::instanceAttribute());
    EXPECT_EQ(capture.attributeOrder, expected);
}

TEST_F(LinkConnectionPair, OtherTagsAndForeignHostsDoNotReleaseTheAwaitedReply)
{
    sendRequest("awaited");
    client->flushQueues();
    ASSERT_TRUE(pumpUntil([&] { return ! serverHandler.tagsOf('q').empty(); }));
    ASSERT_TRUE(pumpUntil([&] { return ! clientHandler.tagsOf('a').empty(); }));

    // The server's side sends a reply of another tag ahead of the real one.
    serverHandler.onRequest = [](SNSDK::Connection* c, juce::XmlElement&) {
        juce::XmlElement other("other");
        other.setAttribute(Link::replyAttribute(), "_");
        c->sendXml(other, false);
    };
    juce::String awaitedAtOther;
    clientHandler.onAck = [&](NSDK::Connection* c, const juce::XmlElement& reply) {
        if (reply.hasTagName("other"))
            awaitedAtOther = c->getAwaitedReplyTag();
    };
    sendRequest("next");
    client->flushQueues();
    ASSERT_EQ(client->getAwaitedReplyTag(), "next");
    ASSERT_TRUE(pumpUntil([&] { return clientHandler.tagsOf('a').size() == 3; }));
    EXPECT_EQ(clientHandler.tagsOf('a')[1], "other");
    EXPECT_EQ(awaitedAtOther, "next"); // delivered, but nothing released
    EXPECT_TRUE(client->getAwaitedReplyTag().isEmpty()); // the real reply did
}

TEST(LinkConnection, ForeignHostAndUndecodablePayloadsReachNoHandler)
{
    const auto magic = uniqueMagic();
    const auto name = uniqueName("hostile");
    RawPipeServer raw(name);
    ClientHandler handler;
    NSDK::Connection client(&handler, magic);
    ASSERT_TRUE(client.connectToPipe(name, 1000));
    ASSERT_TRUE(raw.accept());
    ASSERT_TRUE(pumpUntil([&] { return client.isMarkedConnected(); }));

    client.sendXml(juce::XmlElement("awaited"), true);
    client.flushQueues();
    std::uint32_t seenMagic = 0;
    ASSERT_FALSE(raw.readFrame(seenMagic).empty());

    auto element = [](const char* tag, const juce::String& instance, bool reply) {
        juce::XmlElement e(tag);
        if (reply)
            e.setAttribute(Link::replyAttribute(), "_");
        e.setAttribute(Link::replyWantedAttribute(), "0");
        if (instance.isNotEmpty())
            e.setAttribute(Link::instanceAttribute(), instance);
        return Link::encodePayload(e);
    };
    const auto good = element("good", Link::hostPath(), false);
    auto wrongMagic = good;
    static_cast<char*>(wrongMagic.getData())[0] = 'W';
    auto zeroLength = good;
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    const std::string notXml = "VC2!\x05\0\0\0hello\0";

    const std::vector<std::pair<const char*, juce::MemoryBlock>> dropped {
        { "short", juce::MemoryBlock("VC2!", 4) },
        { "wrong magic", wrongMagic },
        { "L = 0", zeroLength },
        { "not XML", juce::MemoryBlock(notXml.data(), notXml.size()) },
        { "foreign INST_ on the awaited reply", element("awaited", Link::hostPath() + "/other", true) },
        { "missing INST_", element("awaited", {}, true) },
    };
    for (const auto& [what, payload] : dropped)
        ASSERT_TRUE(raw.write(frame(magic, payload))) << what;
    ASSERT_TRUE(raw.write(frame(magic, good)));

    ASSERT_TRUE(pumpUntil([&] { return ! handler.received.empty(); }));
    pumpFor(20);
    ASSERT_EQ(handler.received.size(), 1u);
    EXPECT_EQ(handler.received[0].tag, "good");
    EXPECT_EQ(client.getAwaitedReplyTag(), "awaited");
    EXPECT_TRUE(client.isConnected());
}

TEST(LinkConnection, HandlerMayDeleteTheConnectionInsideARequest)
{
    const auto magic = uniqueMagic();
    const auto name = uniqueName("delete");
    RawPipeServer raw(name);

    struct Deleting : ServerHandler
    {
        std::unique_ptr<SNSDK::Connection> owned;
        void handleRequest(SNSDK::Connection* c, const juce::XmlElement& request, juce::XmlElement& reply) override
        {
            ServerHandler::handleRequest(c, request, reply);
            owned.reset();
        }
    } handler;
    handler.owned = std::make_unique<SNSDK::Connection>(&handler, magic);
    ASSERT_TRUE(handler.owned->connectToPipe(name, 1000));
    ASSERT_TRUE(raw.accept());

    juce::XmlElement request("bye");
    request.setAttribute(Link::replyWantedAttribute(), "1");
    request.setAttribute(Link::instanceAttribute(), Link::hostPath());
    ASSERT_TRUE(raw.write(frame(magic, Link::encodePayload(request))));
    ASSERT_TRUE(pumpUntil([&] { return handler.owned == nullptr; }));

    // No reply from a connection that is gone: the stream just ends.
    std::uint32_t seenMagic = 0;
    EXPECT_TRUE(raw.readFrame(seenMagic).empty());
    EXPECT_EQ(handler.received.size(), 1u);
}

TEST(LinkConnection, ALostStreamForgetsTheAwaitedReplySoANewPeerCanBeAsked)
{
    const auto magic = uniqueMagic();
    ClientHandler handler;
    NSDK::Connection client(&handler, magic);
    bool lostSignalled = false;
    KZ::Receiver receiver;
    client.connectionLostSignal.connect(&receiver, [&](NSDK::Connection*) { lostSignalled = true; });

    {
        const auto name = uniqueName("lost");
        RawPipeServer raw(name);
        ASSERT_TRUE(client.connectToPipe(name, 1000));
        ASSERT_TRUE(raw.accept());
        ASSERT_TRUE(pumpUntil([&] { return client.isMarkedConnected(); }));
        client.sendXml(juce::XmlElement("unanswered"), true);
        client.flushQueues();
        EXPECT_EQ(client.getAwaitedReplyTag(), "unanswered");
    }
    ASSERT_TRUE(pumpUntil([&] { return lostSignalled; }));
    EXPECT_FALSE(client.isMarkedConnected());
    EXPECT_TRUE(client.getAwaitedReplyTag().isEmpty());

    // A request queued while down leaves first on the next stream.
    client.sendXml(juce::XmlElement("ClientDescriptor"), true, true);
    const auto name = uniqueName("lost");
    RawPipeServer raw(name);
    ASSERT_TRUE(client.connectToPipe(name, 1000));
    ASSERT_TRUE(raw.accept());
    ASSERT_TRUE(pumpUntil([&] { return client.isMarkedConnected(); }));
    client.flushQueues();
    std::uint32_t seenMagic = 0;
    const auto payload = raw.readFrame(seenMagic);
    const auto element = Link::decodePayload(payload.data(), payload.size());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getTagName(), "ClientDescriptor");
    EXPECT_EQ(element->getStringAttribute(Link::replyWantedAttribute()), "1");
}
