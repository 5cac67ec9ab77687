#pragma once

#include <random>
#include <vector>

// Reproducible white noise in [-1, 1) for tests that compare against references.
inline std::vector<float> randomSignal(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (auto& v : x)
        v = uniform(generator);
    return x;
}
