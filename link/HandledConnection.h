#pragma once

#include "framework/core/Signals.h"
#include "link/LinkConnectionCore.h"

namespace Link
{
// What a connection hands its elements to; the owner of the connections implements it.
template <typename ConnectionType>
class ConnectionHandlerOf
{
public:
    virtual ~ConnectionHandlerOf() = default;
    // The reply already has the request's tag and the reply attribute.
    virtual void handleRequest(ConnectionType* connection, const juce::XmlElement& request, juce::XmlElement& reply) = 0;
    virtual void handleAck(ConnectionType* connection, const juce::XmlElement& reply) = 0;
    virtual void handleMessage(ConnectionType* connection, const juce::XmlElement& message) = 0;
};

// A connection core that hands what arrives to its handler and announces
// when its stream is made or lost. Both ends of the link use it.
template <typename ConnectionType>
class HandledConnection : public ConnectionCore
{
public:
    HandledConnection(ConnectionHandlerOf<ConnectionType>* owner, std::uint32_t magic)
        : ConnectionCore(magic), handler(owner)
    {
    }

    ~HandledConnection() override
    {
        // Stop the reading thread before the signals go.
        disconnect();
    }

    void sendValue(const juce::String& tag, const juce::String& value, bool replyWanted)
    {
        sendValueCore(tag, value, replyWanted);
    }

    KZ::Sender<ConnectionType*> connectionMadeSignal;
    KZ::Sender<ConnectionType*> connectionLostSignal;

private:
    ConnectionType* self() noexcept { return static_cast<ConnectionType*>(this); }

    void dispatchRequest(const juce::XmlElement& request, juce::XmlElement& reply) override
    {
        if (handler != nullptr)
            handler->handleRequest(self(), request, reply);
    }
    void dispatchAck(const juce::XmlElement& reply) override
    {
        if (handler != nullptr)
            handler->handleAck(self(), reply);
    }
    void dispatchMessage(const juce::XmlElement& message) override
    {
        if (handler != nullptr)
            handler->handleMessage(self(), message);
    }
    void emitMade() override { connectionMadeSignal(self()); }
    void emitLost() override { connectionLostSignal(self()); }

    ConnectionHandlerOf<ConnectionType>* handler;
};
} // namespace Link
