#pragma once

#include "framework/core/Signals.h"
#include "link/LinkConnectionCore.h"

namespace NSDK
{
class Connection;

// What a client connection hands its elements to; the client implements it.
class ConnectionHandlerBase
{
public:
    virtual ~ConnectionHandlerBase() = default;
    // The reply already has the request's tag and the reply attribute.
    virtual void handleRequest(Connection* connection, const juce::XmlElement& request, juce::XmlElement& reply) = 0;
    virtual void handleAck(Connection* connection, const juce::XmlElement& reply) = 0;
    virtual void handleMessage(Connection* connection, const juce::XmlElement& message) = 0;
};

// The client's end of its lobby connection or of its pipe. Urgent requests go to the
// front of the request queue (the registration must pass whatever waits).
class Connection : public Link::ConnectionCore
{
public:
    Connection(ConnectionHandlerBase* handler, std::uint32_t magic);
    ~Connection() override;

    void sendXml(const juce::XmlElement& element, bool replyWanted, bool urgent = false)
    {
        sendXmlCore(element, replyWanted, urgent);
    }
    void sendValue(const juce::String& tag, const juce::String& value, bool replyWanted)
    {
        sendValueCore(tag, value, replyWanted);
    }

    KZ::Sender<Connection*> connectionMadeSignal;
    KZ::Sender<Connection*> connectionLostSignal;

private:
    void dispatchRequest(const juce::XmlElement& request, juce::XmlElement& reply) override;
    void dispatchAck(const juce::XmlElement& reply) override;
    void dispatchMessage(const juce::XmlElement& message) override;
    void emitMade() override;
    void emitLost() override;

    ConnectionHandlerBase* handler;
};
} // namespace NSDK
