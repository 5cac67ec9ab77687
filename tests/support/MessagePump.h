#pragma once

// The message loop of a test or benchmark whose main thread is the message
// thread and which opens no window: one message at a time, a short sleep when
// none is waiting.
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
// The toolkit's own step of its dispatch loop; modal loops are off in our builds.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace MessagePump
{
// Runs the message loop until the condition holds or timeoutMs passed;
// returns the condition.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs,
                      std::chrono::microseconds idleSleep = std::chrono::milliseconds(1))
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(idleSleep);
    }
    return true;
}
} // namespace MessagePump
