/*
 * Passes incoming requests, acks and messages to the handler, and connection changes to the
 * signals, each with this connection's pointer, by which a client that owns both a lobby and a
 * pipe tells them apart.
 */
#include "link/ClientConnection.h"

namespace NSDK
{
Connection::Connection(ConnectionHandlerBase* owner, std::uint32_t magic) : Link::ConnectionCore(magic), handler(owner)
{
}

Connection::~Connection()
{
    // Stop the reading thread before the signals go.
    disconnect();
}

void Connection::dispatchRequest(const juce::XmlElement& request, juce::XmlElement& reply)
{
    // With a null handler the reply stays just as the caller prepared it.
    if (handler != nullptr)
        handler->handleRequest(this, request, reply);
}

void Connection::dispatchAck(const juce::XmlElement& reply)
{
    if (handler != nullptr)
        handler->handleAck(this, reply);
}

void Connection::dispatchMessage(const juce::XmlElement& message)
{
    if (handler != nullptr)
        handler->handleMessage(this, message);
}

void Connection::emitMade()
{
    connectionMadeSignal(this);
}

void Connection::emitLost()
{
    connectionLostSignal(this);
}
} // namespace NSDK
