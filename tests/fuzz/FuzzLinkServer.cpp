// What a hostile process on this machine may send the main plug-in's link
// server: frames and messages in the lobby and, after registering, on its own
// pipe, through the real sockets and handlers. The server and its users (the
// connection manager's handlers) must stay sound and answer afterwards.
#include "TestIsolation.h"
#include "LinkFuzzPeer.h"

#include "link/ConnectionManager.h"
#include "link/LinkMessages.h"
#include "link/ServerImplementation.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace
{
namespace Msg = Link::Messages;

// Never one of the real magics, and apart per process so parallel runs never meet.
const std::uint32_t magic = 0x50000000u | (static_cast<std::uint32_t>(::getpid()) & 0xfffffffu);
SNSDK::SImplementation* server = nullptr;
ConnectionManager* manager = nullptr;

struct Host : ConnectionManager::InstanceHost
{
    bool hasSourceBoundTo(std::int64_t) const override { return true; }
    bool runsAsAax() const override { return false; }
} host;
int instanceIndex = 0;

void settle()
{
    // The server drops what we closed once the losses are delivered; entries of
    // lobbies that left without opening their pipe go at its next timer tick.
    LinkFuzz::pumpUntil([] {
        return server->getHandler().getNumClients() <= 8 && server->getHandler().getNumLobbyConnections() == 0;
    });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TestSupport::isolateFromTheMachine();
    TestSupport::removeChannelNamesAtExit(magic);
    // Kept for the life of the process: destroyed at exit they would outlive JUCE's own statics.
    new juce::ScopedJuceInitialiser_GUI();
    const auto made = ConnectionManager::getOrCreate([] {
                     auto owned = std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { magic, 0, 2000, 1 });
                     server = owned.get();
                     return owned;
                 });
    made->incReferenceCount(); // lives for the whole run
    manager = made.get();
    if (! manager->hasValidServer())
    {
        std::cerr << "link server did not start" << std::endl;
        std::abort();
    }
    instanceIndex = manager->registerInstance(&host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte says where the input goes: the lobby, or the pipe after registering.
    const bool inLobby = size > 0 && (data[0] & 1) != 0;
    if (size > 0)
    {
        ++data;
        --size;
    }

    LinkFuzz::Peer lobby(Platform::StreamSocket::connectLoopback(server->getPort(), 1000), magic);
    if (inLobby)
    {
        if (lobby.play(data, size))
            lobby.sync();
        lobby.close();
        settle();
        return 0;
    }

    const auto pipeId = lobby.waitFor(Msg::pipeID);
    if (pipeId == nullptr)
        return LinkFuzz::failed("the lobby named no pipe"), 0;
    const auto name = pipeId->getStringAttribute(Msg::value).toStdString();
    LinkFuzz::Peer pipe(Platform::StreamSocket::connectLocal(Platform::localSocketPath(name), 1000), magic);
    lobby.close();

    juce::XmlElement descriptor(Msg::clientDescriptor);
    descriptor.setAttribute(Msg::pluginName, "fuzz send");
    descriptor.setAttribute(Msg::manufacturerName, "fuzz");
    pipe.sendElement(descriptor, true, true);
    if (pipe.waitFor(Msg::clientDescriptor) == nullptr)
    {
        LinkFuzz::failed(pipe.isOpen() ? "registration went unanswered" : "the pipe did not open");
        pipe.close();
        settle();
        return 0;
    }

    if (pipe.play(data, size))
    {
        if (! pipe.sync() && pipe.isOpen())
            LinkFuzz::failed("the pipe is up but the server did not answer");
        else
            LinkFuzz::failuresInARow = 0;
    }

    // The intake runs over whatever configuration the input announced.
    {
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        manager->collectSendAudio(1024, 64, instanceIndex);
        float out[64];
        for (const auto& client : manager->getClients())
            manager->readInstanceAudio(instanceIndex, client.uid, 0, out, 64);
    }
    pipe.close();
    settle();
    return 0;
}
