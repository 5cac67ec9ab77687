#pragma once

#include "platform/LocalSocket.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LinkTest
{
// Runs the message loop (the test's main thread is the message thread) until the
// condition holds or timeoutMs passed; returns the condition.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 3000);
void pumpFor(int milliseconds);

// Names and magics no other test process uses, so parallel ctest runs never meet.
std::uint32_t uniqueMagic();
std::string uniqueName(const std::string& stem);

std::vector<std::uint8_t> frame(std::uint32_t magic, const void* payload, std::size_t size);
std::vector<std::uint8_t> frame(std::uint32_t magic, const juce::MemoryBlock& payload);

// A hand-driven far end of a pipe: listens where a connection's connectToPipe
// looks, then writes and reads raw bytes.
class RawPipeServer
{
public:
    explicit RawPipeServer(const std::string& pipeName);
    bool isListening() const { return listener.isListening(); }
    bool accept(int timeoutMs = 2000);
    bool write(const std::vector<std::uint8_t>& bytes);
    // One frame's payload; empty on failure.
    std::vector<std::uint8_t> readFrame(std::uint32_t& magic);
    Platform::StreamSocket& getSocket() { return socket; }

private:
    Platform::StreamListener listener;
    Platform::StreamSocket socket;
};
} // namespace LinkTest
