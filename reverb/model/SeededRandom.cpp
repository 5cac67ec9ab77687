/*
 * Produces repeatable random numbers from a Mersenne Twister whose whole state sits in a
 * TwisterState that the caller owns. twisterSeed must fill the state first; after that each draw
 * advances it, so results depend on the seed and on the order of calls. uniformOpen53 joins two
 * words into one uniform value, and randomNormal uses the ziggurat method with tables built once
 * on first use. Normal draws consume a varying number of words, because rejected candidates are
 * drawn again.
 */
#include "reverb/model/SeededRandom.h"

#include "reverb/model/RoomModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int twisterWords = 624;
constexpr int twisterShift = 397;
constexpr std::uint32_t defaultSeed = 5489u;

// Start of the tail and the common area of every layer.
constexpr double tailStart = 3.65415288536101;
constexpr double layerArea = 0.004928673233974633;
// Close to 1 / tailStart; the tail sampler's own rounding of it.
constexpr double tailScale = 0.273661237329758;

double roundTo15Digits(double x)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%.15g", x);
    return std::strtod(text, nullptr);
}

struct ZigguratTables
{
    double X[257];
    double F[257];

    ZigguratTables()
    {
        X[0] = 0.0;
        X[255] = tailStart;
        // The width a rectangle of height exp(-tailStart^2 / 2) needs to have the common area; it
        // stands for the bottom layer together with the tail.
        X[256] = layerArea / std::exp(-0.5 * tailStart * tailStart);
        // Each edge follows from the next one out, so the loop must run downwards: the density
        // rises by layerArea / X[i + 1] from one edge to the next.
        for (int i = 254; i >= 1; --i)
            X[i] = std::sqrt(-2.0 * std::log(std::exp(-0.5 * X[i + 1] * X[i + 1]) + layerArea / X[i + 1]));
        for (int i = 0; i <= 256; ++i)
        {
            // F is taken from the unrounded edge, so this must come before X[i] itself is rounded.
            F[i] = i == 0 ? 1.0 : roundTo15Digits(std::exp(-0.5 * X[i] * X[i]));
            X[i] = roundTo15Digits(X[i]);
        }
    }
};

const ZigguratTables& tables() noexcept
{
    static const ZigguratTables instance;
    return instance;
}

void regenerate(TwisterState& state) noexcept
{
    std::uint32_t* w = state.words;
    // The update is in place and must run upwards: from k = 227 the shifted index wraps to words
    // already renewed in this pass.
    for (int k = 0; k < twisterWords; ++k)
    {
        const std::uint32_t y = (w[k] & 0x80000000u) | (w[(k + 1) % twisterWords] & 0x7fffffffu);
        std::uint32_t next = w[(k + twisterShift) % twisterWords] ^ (y >> 1);
        if (y & 1u)
            next ^= 0x9908b0dfu;
        w[k] = next;
    }
}

std::uint32_t nextWord(TwisterState& state) noexcept
{
    // An index outside 1..624 (a corrupt record) regenerates like an exhausted block.
    if (++state.index > twisterWords || state.index < 1)
    {
        regenerate(state);
        state.index = 1;
    }
    std::uint32_t y = state.words[state.index - 1];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

double uniformNonZero(TwisterState& state) noexcept
{
    double u = 0.0;
    // The callers take a logarithm or need a value above zero, and uniformOpen53 can return
    // exactly 0.
    do
        u = uniformOpen53(state);
    while (u == 0.0);
    return u;
}
} // namespace

std::uint32_t twisterSeedFromValue(double value) noexcept
{
    // The negated test also catches NaN. The upper limit is checked before the cast, which would
    // be undefined beyond 32 bits. Fractions are cut off, so 7.9 gives 7, and 0.5 gives 0 and
    // hence the default seed.
    if (! (value >= 0.0))
        return defaultSeed;
    if (value >= 4294967296.0)
        return 4294967295u;
    const auto seed = static_cast<std::uint32_t>(value);
    return seed == 0u ? defaultSeed : seed;
}

void twisterSeed(TwisterState& state, std::uint32_t seed) noexcept
{
    std::uint32_t* w = state.words;
    w[0] = seed;
    for (std::uint32_t i = 1; i < twisterWords; ++i)
        w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + i;
    state.index = twisterWords;
}

void twisterNextWords(TwisterState& state, std::uint32_t& first, std::uint32_t& second) noexcept
{
    first = nextWord(state);
    second = nextWord(state);
}

double uniformOpen53(TwisterState& state) noexcept
{
    std::uint32_t w0 = 0, w1 = 0;
    twisterNextWords(state, w0, w1);
    // 27 bits of the first word and 26 of the second form a 53-bit integer, scaled by 2^-53 to a
    // value from 0 to just under 1.
    return (double(w0 >> 5) * 67108864.0 + double(w1 >> 6)) * 1.1102230246251565e-16;
}

double randomNormal(TwisterState& state) noexcept
{
    const ZigguratTables& t = tables();
    for (;;)
    {
        std::uint32_t w0 = 0, w1 = 0;
        twisterNextWords(state, w0, w1);
        // The top 8 bits of w1 choose the layer; its other 24 bits and 29 bits of w0 make u, from
        // -1 to just under 1. No bit serves both, so layer and position stay independent.
        const int layer = static_cast<int>(w1 >> 24);
        const double u = (double(w0 >> 3) * 16777216.0 + double(w1 & 0xffffffu)) * 2.220446049250313e-16 - 1.0;
        const double x = u * t.X[layer + 1];
        // Inside the next inner edge the layer lies wholly under the curve, so no density is
        // needed. Layer 0 has inner edge 0 and nearly always goes on to the test below.
        if (std::fabs(x) <= t.X[layer])
            return x;

        if (layer == 255)
        {
            double tail = 0.0;
            for (;;)
            {
                // tail is zero or negative, so the returned value lies at or beyond tailStart on
                // the side given by the sign of x.
                tail = std::log(uniformNonZero(state)) * tailScale;
                const double s = std::log(uniformNonZero(state));
                if (-2.0 * s > tail * tail)
                    break;
            }
            return x >= 0.0 ? tailStart - tail : tail - tailStart;
        }

        const double w = uniformNonZero(state);
        // Picks a height uniformly between the densities at the layer's two edges and keeps x if
        // that height is under the curve; otherwise a new layer and position are drawn.
        const double y = (t.F[layer] - t.F[layer + 1]) * w + t.F[layer + 1];
        if (y < std::exp(-0.5 * x * x))
            return x;
    }
}

const double* zigguratEdges() noexcept { return tables().X; }
const double* zigguratDensities() noexcept { return tables().F; }

void randomNormalMatrix(TwisterState& state, double n, RoomArray<double>& result)
{
    // The order is at most 64 in use; the bound only keeps a wild value from
    // reaching the integer conversion.
    const std::int32_t m = n >= 1.0 && n < 46341.0 ? static_cast<std::int32_t>(n) : 0;
    result.setSize2D(m, m);
    for (std::int32_t i = 0; i < result.size(); ++i)
        result[i] = randomNormal(state);
}

void randomNormalMatrix(RoomModelWorkspace& workspace, double n, RoomArray<double>& result)
{
    // Draws from the workspace's own generator, so successive calls continue one sequence instead
    // of repeating it.
    randomNormalMatrix(workspace.persistentState->twisterState, n, result);
}
