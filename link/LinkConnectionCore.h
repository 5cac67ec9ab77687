#pragma once

#include "platform/FramedConnection.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

namespace Link
{
// What both ends' link connections share: the reserved attributes, the one
// request in flight at a time, the queues the owner flushes every 20 ms, and the
// instance check of everything that arrives. The server and client classes add
// their handler interface and signals.
//
// Runs on the message thread. Queues and awaitedReplyTag sit behind a lock so the
// send plug-in's audio thread may queue a request too; no lock is held while a
// frame is written or a handler runs.
class ConnectionCore : public Platform::FramedConnection
{
public:
    // Bounds of each queue while no peer takes them: a user that keeps sending to
    // a program that never comes must not grow them for ever. Beyond it the oldest
    // plain message goes and new requests are refused (an urgent one displaces the newest).
    static constexpr std::size_t maxQueued = 256;

    explicit ConnectionCore(std::uint32_t magic);
    ~ConnectionCore() override;

    // Adds the reply-wanted (unless present) and instance attributes, then writes
    // the element now (plain, stream up), queues it for the next flush (plain,
    // stream down) or queues it as a request (at the front when urgent).
    void sendXmlCore(const juce::XmlElement& element, bool replyWanted, bool urgent);
    void sendValueCore(const juce::String& tag, const juce::String& value, bool replyWanted);

    // The owner's 20 ms timer: every waiting plain message, then at most one
    // request, and no request while one awaits its reply.
    void flushQueues();

    // Drops queued requests with one of these tags: what was meant for a peer that is gone.
    void discardQueuedRequests(const juce::StringArray& tags);

    bool isMarkedConnected() const noexcept { return connected; }
    juce::String getAwaitedReplyTag() const;
    std::size_t getNumQueuedRequests() const;
    std::size_t getNumQueuedMessages() const;

protected:
    void connectionMade() override;
    void connectionLost() override;
    void messageReceived(const juce::MemoryBlock& payload) override;

    // Each side's connection hands these to its own handler and signals. They may
    // destroy the connection.
    virtual void dispatchRequest(const juce::XmlElement& request, juce::XmlElement& reply) = 0;
    virtual void dispatchAck(const juce::XmlElement& reply) = 0;
    virtual void dispatchMessage(const juce::XmlElement& message) = 0;
    virtual void emitMade() = 0;
    virtual void emitLost() = 0;

private:
    void stamp(juce::XmlElement& element, bool replyWanted) const;
    void writeNowOrQueue(const juce::XmlElement& element);

    mutable std::mutex queueLock;
    std::vector<juce::XmlElement> requestQueue;
    std::vector<juce::XmlElement> sendQueue;
    juce::String awaitedReplyTag;
    bool connected = false;
    // Cleared by the destructor; lets a dispatch notice that its handler deleted us.
    std::shared_ptr<bool> alive;
};
} // namespace Link
