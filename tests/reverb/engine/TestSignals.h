#pragma once

#include <cstdint>
#include <vector>

// Reproducible test signals.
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
