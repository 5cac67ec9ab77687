/*
 * Plays one end of a framed link stream: outgoing bytes are written by the calling thread, while a
 * reader thread decodes incoming frames into a list guarded by a mutex. Waiting searches that list
 * while the message loop is pumped, so replies are matched by tag name, not by order. The atomic
 * open flag ties the two threads together: either side clears it on an error, which stops the
 * reader loop, further sends and waits. Both directions use an 8-byte header, magic then payload
 * length, little-endian.
 */
#include "LinkFuzzPeer.h"

#include "framework/core/UntrustedXml.h"
#include "link/LinkWireFormat.h"
#include "tests/support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstring>
#include <iostream>

namespace LinkFuzz
{
int failuresInARow = 0;

bool failed(const char* what)
{
    std::cerr << "link fuzz: " << what << std::endl;
    // The 20th failure without a reset in between aborts; the counter is global, so it runs on
    // across inputs and peers.
    if (++failuresInARow >= 20)
        std::abort();
    return false;
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return MessagePump::pumpUntil(condition, timeoutMs, std::chrono::microseconds(200));
}

Peer::Peer(Platform::StreamSocket s, std::uint32_t m) : socket(std::move(s)), magic(m)
{
    // Set before the thread starts, since readLoop tests it first.
    open = socket.isOpen();
    if (open)
        reader = std::thread([this] { readLoop(); });
}

Peer::~Peer()
{
    close();
}

void Peer::close()
{
    // Shutdown comes before the join to end a read the thread may be blocked in; the socket is
    // closed only after the join, when the reader no longer uses it. A second call, as from the
    // destructor, finds nothing to join.
    open = false;
    socket.shutdown();
    if (reader.joinable())
        reader.join();
    socket.close();
}

void Peer::readLoop()
{
    while (open)
    {
        std::uint8_t header[8];
        if (socket.readExactly(header, 8) != Platform::IoResult::ok)
            break;
        std::uint32_t length = 0;
        // Length bytes 00 01 00 00 give 256. The magic in the first four bytes is not compared.
        for (int i = 0; i < 4; ++i)
            length |= static_cast<std::uint32_t>(header[4 + i]) << (8 * i);
        if (length > (1u << 20))
            break;
        std::vector<std::uint8_t> payload(length);
        if (length > 0 && socket.readExactly(payload.data(), length) != Platform::IoResult::ok)
            break;
        // A payload that does not decode is dropped, and reading goes on at the next header.
        if (auto element = Link::decodePayload(payload.data(), payload.size()))
        {
            const std::lock_guard<std::mutex> guard(lock);
            received.push_back(std::move(element));
        }
    }
    open = false;
}

bool Peer::sendRaw(const void* data, std::size_t size)
{
    if (! open)
        return false;
    if (socket.writeAll(data, size, 2000) != Platform::IoResult::ok)
    {
        open = false;
        return false;
    }
    return true;
}

bool Peer::sendElement(const juce::XmlElement& source, bool stamp, bool replyWanted)
{
    juce::XmlElement element(source);
    if (stamp)
    {
        // A reply attribute already in the input wins over the argument; the instance attribute is
        // always overwritten.
        if (! element.hasAttribute(Link::replyWantedAttribute()))
            element.setAttribute(Link::replyWantedAttribute(), replyWanted ? "1" : "0");
        element.setAttribute(Link::instanceAttribute(), Link::hostPath());
    }
    const auto payload = Link::encodePayload(element);
    std::vector<std::uint8_t> bytes(8 + payload.getSize());
    const auto size = static_cast<std::uint32_t>(payload.getSize());
    for (int i = 0; i < 4; ++i)
    {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magic >> (8 * i));
        bytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    std::memcpy(bytes.data() + 8, payload.getData(), payload.getSize());
    return sendRaw(bytes.data(), bytes.size());
}

bool Peer::play(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    while (at + 3 <= size && open)
    {
        const int kind = data[at] % 4;
        // A length beyond the input is cut to what is left: 500 declared in a 10-byte input gives
        // 7.
        const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const auto* bytes = data + at + 3;
        at += 3 + length;
        if (kind == 3)
        {
            sendRaw(bytes, length);
            return false;
        }
        if (kind == 2)
        {
            std::vector<std::uint8_t> framed(8 + length);
            for (int i = 0; i < 4; ++i)
            {
                framed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magic >> (8 * i));
                framed[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(length >> (8 * i));
            }
            std::memcpy(framed.data() + 8, bytes, length);
            sendRaw(framed.data(), framed.size());
            continue;
        }
        // The toolkit's parser reads past malformed text: only what passes our checks becomes an element.
        if (auto element = KZ::parseUntrustedXml(reinterpret_cast<const char*>(bytes), length))
            sendElement(*element, kind == 0, false);
    }
    return open;
}

std::unique_ptr<juce::XmlElement> Peer::waitFor(const juce::String& tag, int timeoutMs)
{
    std::unique_ptr<juce::XmlElement> found;
    pumpUntil(
        [&] {
            const std::lock_guard<std::mutex> guard(lock);
            // Searched before the open test, so an element that arrived before the stream ended is
            // still found.
            for (auto& element : received)
                if (element->hasTagName(tag))
                {
                    found = std::make_unique<juce::XmlElement>(*element);
                    return true;
                }
            return ! open.load();
        },
        timeoutMs);
    return found;
}

bool Peer::sync(int timeoutMs)
{
    // Received elements are never removed, so each request needs a fresh tag (fuzzSync1,
    // fuzzSync2); a late reply to an earlier one cannot match.
    const juce::String tag = "fuzzSync" + juce::String(++syncCounter);
    if (! sendElement(juce::XmlElement(tag), true, true))
        return false;
    return waitFor(tag, timeoutMs) != nullptr;
}
} // namespace LinkFuzz
