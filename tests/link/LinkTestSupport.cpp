#include "LinkTestSupport.h"

#include "tests/support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace LinkTest
{
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return MessagePump::pumpUntil(condition, timeoutMs);
}

void pumpFor(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    pumpUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, milliseconds + 1000);
}

std::uint32_t uniqueMagic()
{
    static std::atomic<std::uint32_t> counter { 0 };
    // Process id in the high bits keeps test processes apart; never one of the real magics.
    const auto pid = static_cast<std::uint32_t>(::getpid());
    return 0x40000000u | ((pid & 0xfffffu) << 10) | (counter++ & 0x3ffu);
}

std::string uniqueName(const std::string& stem)
{
    static std::atomic<int> counter { 0 };
    return "t" + stem + std::to_string(::getpid()) + "x" + std::to_string(counter++);
}

std::vector<std::uint8_t> frame(std::uint32_t magic, const void* payload, std::size_t size)
{
    std::vector<std::uint8_t> bytes(8 + size);
    for (int i = 0; i < 4; ++i)
    {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magic >> (8 * i));
        bytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    if (size > 0)
        std::memcpy(bytes.data() + 8, payload, size);
    return bytes;
}

std::vector<std::uint8_t> frame(std::uint32_t magic, const juce::MemoryBlock& payload)
{
    return frame(magic, payload.getData(), payload.getSize());
}

RawPipeServer::RawPipeServer(const std::string& pipeName)
{
    listener.listenLocal(Platform::localSocketPath(pipeName));
}

bool RawPipeServer::accept(int timeoutMs)
{
    socket = listener.accept(timeoutMs);
    // A test that waits for bytes that never come fails instead of hanging.
    return socket.isOpen() && socket.setReceiveTimeoutMs(3000);
}

bool RawPipeServer::write(const std::vector<std::uint8_t>& bytes)
{
    return socket.writeAll(bytes.data(), bytes.size(), 2000) == Platform::IoResult::ok;
}

std::vector<std::uint8_t> RawPipeServer::readFrame(std::uint32_t& magic)
{
    std::uint8_t header[8];
    if (socket.readExactly(header, 8) != Platform::IoResult::ok)
        return {};
    magic = 0;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
    {
        magic |= static_cast<std::uint32_t>(header[i]) << (8 * i);
        length |= static_cast<std::uint32_t>(header[4 + i]) << (8 * i);
    }
    std::vector<std::uint8_t> payload(length);
    if (length > 0 && socket.readExactly(payload.data(), length) != Platform::IoResult::ok)
        return {};
    return payload;
}
} // namespace LinkTest
