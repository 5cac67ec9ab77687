#pragma once

#include <cstdint>
#include <vector>

// Reproducible test signals, the same on every machine.
namespace TestSignals
{
// Uniform values in [-1, 1) from a fixed 32-bit generator.
inline std::vector<float> noise(std::size_t count, std::uint32_t seed)
{
    std::vector<float> values(count);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& v : values)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    return values;
}
} // namespace TestSignals

inline std::vector<float> randomSignal(int n, unsigned seed)
{
    return TestSignals::noise(static_cast<std::size_t>(n < 0 ? 0 : n), seed);
}
