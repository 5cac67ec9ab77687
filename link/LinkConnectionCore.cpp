/*
 * Queues, stamps and writes the link's XML elements, and sorts the ones that arrive for the
 * subclass's dispatch hooks. Plain elements are written at once, or wait in sendQueue while the
 * stream is down. Elements that want a reply go to requestQueue, and flushQueues lets one out only
 * when no reply is awaited. awaitedReplyTag is that gate: flushQueues sets it, and a matching
 * reply or a change of the stream's state clears it. queueLock guards both queues and the tag, and
 * is released before a write or a hook runs.
 */
#include "link/LinkConnectionCore.h"

#include "link/LinkWireFormat.h"

#include <algorithm>

namespace Link
{
ConnectionCore::ConnectionCore(std::uint32_t magic)
    : Platform::FramedConnection(magic), alive(std::make_shared<bool>(true))
{
}

// Clearing the shared flag tells a messageReceived still on the stack that its handler deleted
// this object.
ConnectionCore::~ConnectionCore()
{
    *alive = false;
    disconnect();
}

void ConnectionCore::stamp(juce::XmlElement& element, bool replyWanted) const
{
    // A request that waited in the queue keeps its "1" when it finally leaves.
    if (! element.hasAttribute(replyWantedAttribute()))
        element.setAttribute(replyWantedAttribute(), replyWanted ? "1" : "0");
    element.setAttribute(instanceAttribute(), hostPath());
}

// Takes queueLock itself when the stream is down, so a caller must not hold that non-recursive
// mutex.
void ConnectionCore::writeNowOrQueue(const juce::XmlElement& element)
{
    if (isConnected() && sendMessage(encodePayload(element)))
        return;
    if (! isConnected())
    {
        // A full queue gives up its oldest element, so the latest ones survive a long outage.
        const std::lock_guard<std::mutex> guard(queueLock);
        if (sendQueue.size() >= maxQueued)
            sendQueue.erase(sendQueue.begin());
        sendQueue.push_back(element);
    }
    // A write that failed on an up stream broke it; the loss notification follows.
}

void ConnectionCore::sendXmlCore(const juce::XmlElement& source, bool replyWanted, bool urgent)
{
    juce::XmlElement element(source);
    stamp(element, replyWanted);

    if (replyWanted)
    {
        // Requests are queued even on an up stream; they leave through flushQueues alone.
        const std::lock_guard<std::mutex> guard(queueLock);
        if (requestQueue.size() >= maxQueued)
        {
            // With a full queue an ordinary request is dropped silently, while an urgent one
            // pushes out the newest waiting request.
            if (! urgent)
                return;
            requestQueue.pop_back(); // the registration always gets in
        }
        if (urgent)
            requestQueue.insert(requestQueue.begin(), std::move(element));
        else
            requestQueue.push_back(std::move(element));
        return;
    }
    writeNowOrQueue(element);
}

void ConnectionCore::sendValueCore(const juce::String& tag, const juce::String& value, bool replyWanted)
{
    juce::XmlElement element(tag);
    element.setAttribute("value", value);
    sendXmlCore(element, replyWanted, false);
}

// Sends all waiting plain elements first, then at most one request, so three queued requests need
// three calls with a reply between them.
void ConnectionCore::flushQueues()
{
    std::vector<juce::XmlElement> waiting;
    {
        // Swapping the queue out keeps the lock short and lets other threads queue during the
        // writes.
        const std::lock_guard<std::mutex> guard(queueLock);
        waiting.swap(sendQueue);
    }
    for (auto& element : waiting)
    {
        stamp(element, false);
        // Dropped when the stream went down during this pass.
        if (isConnected())
            sendMessage(encodePayload(element));
    }

    std::unique_ptr<juce::XmlElement> next;
    {
        const std::lock_guard<std::mutex> guard(queueLock);
        if (requestQueue.empty() || awaitedReplyTag.isNotEmpty())
            return;
        next = std::make_unique<juce::XmlElement>(std::move(requestQueue.front()));
        requestQueue.erase(requestQueue.begin());
        // Set under the lock before the write, so even an immediate reply finds its tag here.
        awaitedReplyTag = next->getTagName();
    }
    stamp(*next, false);
    writeNowOrQueue(*next);
}

// Reaches only requests still waiting; one already taken out by flushQueues stays awaited.
void ConnectionCore::discardQueuedRequests(const juce::StringArray& tags)
{
    const std::lock_guard<std::mutex> guard(queueLock);
    requestQueue.erase(std::remove_if(requestQueue.begin(), requestQueue.end(),
                                      [&](const juce::XmlElement& e) { return tags.contains(e.getTagName()); }),
                       requestQueue.end());
}

juce::String ConnectionCore::getAwaitedReplyTag() const
{
    const std::lock_guard<std::mutex> guard(queueLock);
    return awaitedReplyTag;
}

std::size_t ConnectionCore::getNumQueuedRequests() const
{
    const std::lock_guard<std::mutex> guard(queueLock);
    return requestQueue.size();
}

std::size_t ConnectionCore::getNumQueuedMessages() const
{
    const std::lock_guard<std::mutex> guard(queueLock);
    return sendQueue.size();
}

void ConnectionCore::connectionMade()
{
    connected = true;
    {
        // A new peer never answers what the previous one was asked.
        const std::lock_guard<std::mutex> guard(queueLock);
        awaitedReplyTag = {};
    }
    emitMade(); // last: may delete us
}

void ConnectionCore::connectionLost()
{
    connected = false;
    {
        // The reply to a request in flight is gone with the stream; the queues
        // survive, so a reconnected client still registers and sends what waited.
        const std::lock_guard<std::mutex> guard(queueLock);
        awaitedReplyTag = {};
    }
    emitLost(); // last: may delete us
}

void ConnectionCore::messageReceived(const juce::MemoryBlock& payload)
{
    const auto element = decodePayload(payload.getData(), payload.getSize());
    if (element == nullptr || ! isFromThisHost(*element))
        return;

    const auto kind = classify(*element);
    // A reply with another tag leaves the gate shut: while "a" is awaited, a reply "b" is still
    // dispatched but frees nothing. Clearing comes before the dispatch, so a handler may already
    // flush the next request.
    if (element->hasAttribute(replyAttribute()))
    {
        const std::lock_guard<std::mutex> guard(queueLock);
        if (element->getTagName() == awaitedReplyTag)
            awaitedReplyTag = {};
    }

    // This copy keeps the flag readable after a handler has deleted the object; members must not
    // be touched until it is checked.
    const auto stillAlive = alive;
    switch (kind)
    {
        case MessageKind::request:
        {
            juce::XmlElement reply(element->getTagName());
            reply.setAttribute(replyAttribute(), "_");
            dispatchRequest(*element, reply);
            // Sent as wanting no reply, so the answer bypasses requestQueue and cannot be held up
            // by a request in flight.
            if (*stillAlive)
                sendXmlCore(reply, false, false);
            break;
        }
        case MessageKind::reply:
            dispatchAck(*element);
            break;
        case MessageKind::plain:
            dispatchMessage(*element);
            break;
    }
}
} // namespace Link
