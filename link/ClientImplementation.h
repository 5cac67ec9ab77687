#pragma once

#include "link/ClientConnection.h"
#include "link/LinkClient.h"
#include "link/LinkWireFormat.h"
#include "link/SharedMemoryBlock.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace NSDK
{
// Flushes the client's two connections every 20 ms.
class CTimer : public juce::Timer
{
public:
    CTimer(Connection& lobby, Connection& pipe) : lobbyConnection(lobby), pipeConnection(pipe) {}
    void timerCallback() override;

private:
    Connection& lobbyConnection;
    Connection& pipeConnection;
};

// The link client: finds the server through its presence marker, meets it in the
// lobby, moves to the private pipe it names, registers, negotiates uid and name,
// announces configurations and maps the segment of the last acknowledged one, and
// tries again every 150 ms while both connections are down. Runs on the plug-in's
// message thread.
class Implementation : public KZ::Receiver, public Client, public ConnectionHandlerBase, private juce::Timer
{
public:
    Implementation(MessageReceiver* receiver, const ClientInfo& info,
                   Link::ChannelConfig channel = Link::sendChannelOfProcess());
    ~Implementation() override;

    void requestUID(std::int64_t uid) override;
    void setInstanceName(const std::string& name) override;
    void setConfig(const InstanceConfig& config) override;
    bool isRegistered() const override { return registered.load(std::memory_order_acquire); }
    void sendMessage(const std::string& name, const std::string& xml, bool replyWanted) override;
    void* getSharedMemoryBase() const override;

    std::int64_t getUid() const noexcept { return uid; }

    // After a refusal the client asks for its uid + 1234; that many refusals in a
    // row and it keeps the uid it has.
    static constexpr int maxUidRetries = 8;

private:
    void handleRequest(Connection* connection, const juce::XmlElement& request, juce::XmlElement& reply) override;
    void handleAck(Connection* connection, const juce::XmlElement& reply) override;
    void handleMessage(Connection* connection, const juce::XmlElement& message) override;
    void timerCallback() override;

    void onConnectionMade(Connection* connection);
    void onConnectionLost(Connection* connection);
    void connectPipe(const juce::String& name);
    void configAcknowledged(const juce::XmlElement& reply);
    void sendUidRequest(std::int64_t wanted);
    void forgetPipeState();
    void applyConfig(const InstanceConfig& config);
    // Where the lobby is: 0 while no server of ours is there.
    int lobbyPort() const;

    std::int64_t uid = 0;
    MessageReceiver* receiver;
    std::unique_ptr<Connection> lobbyConnection;
    std::unique_ptr<Connection> pipeConnection;
    std::unique_ptr<SharedMemoryBlock> sharedMemory;
    std::atomic<void*> sharedMemoryBase { nullptr }; // what audio threads read
    std::unique_ptr<CTimer> queueTimer;
    std::string pluginName, manufacturerName;
    std::atomic<bool> registered { false };
    std::vector<InstanceConfig> pendingConfigs;
    const Link::ChannelConfig channel;
    std::int64_t pendingUid = 0;
    int uidRetries = 0;
    bool mappedInBatch = false;     // a reply of the current batch of configurations mapped
    juce::uint32 lobbyUpSinceMs = 0;
    std::shared_ptr<Implementation*> self; // for configurations handed over from audio threads
};
} // namespace NSDK
