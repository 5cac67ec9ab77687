#pragma once

#include "platform/LocalSocket.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The hand-driven far end of a link stream for the link fuzzers: writes what the
// input asks for and reads frames on a thread of its own, so that the message
// thread (the fuzzer's main thread) stays free to run the side under test.
//
// An input is a list of chunks, each a kind byte, a 16-bit little-endian length
// and that many bytes:
//   kind % 4 == 0  XML text, sent as a well-formed payload stamped as coming from this host
//   kind % 4 == 1  XML text, sent as a payload as it is (no stamp)
//   kind % 4 == 2  payload bytes in a frame of the right magic and length
//   kind % 4 == 3  bytes written to the stream as they are; the input ends there
namespace LinkFuzz
{
// A step that did not come through (a pipe that would not open, an answer that
// did not come in time on a loaded machine) ends that input; only a run of them
// means the side under test stopped working. Always false.
bool failed(const char* what);
extern int failuresInARow;

class Peer
{
public:
    Peer(Platform::StreamSocket socket, std::uint32_t magic);
    ~Peer();

    bool isOpen() const noexcept { return open; }
    bool sendElement(const juce::XmlElement& element, bool stamp, bool replyWanted);
    bool sendRaw(const void* data, std::size_t size);
    // Plays the input's chunks; false once the stream is gone or left out of step.
    bool play(const std::uint8_t* data, std::size_t size);
    // Sends a request of its own and runs the message loop until its reply comes
    // back (everything sent before it has then been handled) or the stream ends.
    bool sync(int timeoutMs = 3000);
    // The first element with this tag that arrived (a copy), or null.
    std::unique_ptr<juce::XmlElement> waitFor(const juce::String& tag, int timeoutMs = 3000);
    void close();

private:
    void readLoop();

    Platform::StreamSocket socket;
    const std::uint32_t magic;
    std::atomic<bool> open { true };
    std::mutex lock;
    std::vector<std::unique_ptr<juce::XmlElement>> received;
    std::thread reader;
    int syncCounter = 0;
};

// Runs the message loop until the condition holds or timeoutMs passed.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 3000);
} // namespace LinkFuzz
