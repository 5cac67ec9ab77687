// What a hostile process posing as the main plug-in may send a send plug-in's
// link client: frames and messages in the lobby and on the pipe it names,
// through the real sockets and handlers, after the client has registered.
#include "TestIsolation.h"
#include "LinkFuzzPeer.h"

#include "link/ClientImplementation.h"
#include "link/LinkMessages.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace
{
namespace Msg = Link::Messages;

const std::uint32_t magic = 0x60000000u | (static_cast<std::uint32_t>(::getpid()) & 0xfffffffu);
Platform::StreamListener* lobbyListener = nullptr;
int pipeCounter = 0;

// Answers what the user side would, so requests and replies take their full path.
struct Receiver : NSDK::MessageReceiver
{
    void onRegistered(std::int64_t) override {}
    void onDisconnected() override {}
    void onUidGranted(std::int64_t) override {}
    void onInstanceNameConfirmed() override {}
    void onInstanceNameAssigned(const std::string&) override {}
    void onConfigMapped(const NSDK::InstanceConfig& config) override
    {
        // The send writes its blocks as soon as a configuration is mapped.
        for (const auto& group : config.groups)
            for (const auto& object : group.objects)
                if (object.audio != nullptr)
                    object.audio[0] = 0.0f;
    }
    void onConfigChangeStarted() override {}
    void onConfigChangeFinished() override {}
    void onMessage(const std::string&, const std::string&) override {}
    void onAck(const std::string&, const std::string&) override {}
    void onRequest(const std::string&, const std::string&, std::string& reply) override { reply += " "; }
    void onConfigChangeText(std::string&) override {}
} receiver;

Platform::StreamSocket acceptWhilePumping(Platform::StreamListener& listener)
{
    Platform::StreamSocket socket;
    LinkFuzz::pumpUntil([&] {
        socket = listener.accept(1);
        return socket.isOpen();
    });
    return socket;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TestSupport::isolateFromTheMachine();
    TestSupport::removeChannelNamesAtExit(magic);
    new juce::ScopedJuceInitialiser_GUI();
    lobbyListener = new Platform::StreamListener();
    if (! lobbyListener->listenLoopback(0))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool inLobby = size > 0 && (data[0] & 1) != 0;
    if (size > 0)
    {
        ++data;
        --size;
    }

    auto client = std::make_unique<NSDK::Implementation>(&receiver, NSDK::ClientInfo { "fuzz send", "fuzz" },
                                                         Link::ChannelConfig { magic, lobbyListener->getPort() });
    LinkFuzz::Peer lobby(acceptWhilePumping(*lobbyListener), magic);
    if (! lobby.isOpen())
        return LinkFuzz::failed("the client did not come to the lobby"), 0;

    if (inLobby)
    {
        if (lobby.play(data, size))
            LinkFuzz::pumpUntil([] { return false; }, 2);
        lobby.close();
        client.reset();
        return 0;
    }

    const auto name = "fz" + std::to_string(::getpid()) + "x" + std::to_string(pipeCounter++);
    Platform::StreamListener pipeListener;
    if (! pipeListener.listenLocal(Platform::localSocketPath(name)))
        return LinkFuzz::failed("no pipe socket"), 0;
    juce::XmlElement pipeId(Msg::pipeID);
    pipeId.setAttribute(Msg::value, juce::String(name));
    lobby.sendElement(pipeId, true, false);
    LinkFuzz::Peer pipe(acceptWhilePumping(pipeListener), magic);
    if (! pipe.isOpen())
        return LinkFuzz::failed("the client did not follow the lobby to its pipe"), 0;
    lobby.close();

    // Registered at once: the reply may come before the client's request leaves.
    juce::XmlElement registered(Msg::clientDescriptor);
    registered.setAttribute(Msg::uid, "4242");
    registered.setAttribute(Link::replyAttribute(), "_");
    pipe.sendElement(registered, true, false);

    if (pipe.play(data, size))
    {
        if (! pipe.sync() && pipe.isOpen())
            LinkFuzz::failed("the pipe is up but the client did not answer");
        else
            LinkFuzz::failuresInARow = 0;
    }
    pipe.close();
    client.reset();
    pipeListener.close();
    return 0;
}
