/*
 * Pans one input over the directions of a DirectionSet, tick by tick, and mixes it into their
 * buses. A block runs in a fixed order: prepare, updatePositions, computeDirections,
 * findTriangles, computeGains, then isPanSteady or render. Each step reads the tick arrays that
 * earlier steps filled, so one that is left out leaves the zeros of prepare for the next to work
 * on. Only the glide position and the cached direction carry over from block to block.
 */
#include "dsp/ChannelState.h"

#include "dsp/DirectionSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Duvo
{
namespace
{
constexpr float deg2rad = 0.017453292f;
constexpr float rad2deg = 57.29578f;

// Positions come from the host's automation and the link: a NaN or infinity
// would reach the grid's integer index. Such a value reads as the fallback.
float finiteOr(float value, float fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}

// Equal bits: the same inputs give the same results (-0 and 0 do not).
bool same(float a, float b) noexcept { return std::memcmp(&a, &b, sizeof(float)) == 0; }
} // namespace

ChannelState::ChannelState()
{
    // Rounded up as in prepare, so that a block of 4096 samples gets 256 ticks and every assign
    // there stays within the reserved capacity.
    constexpr auto maxTicks = static_cast<size_t>((maxBlockSamples + samplesPerTick - 1) / samplesPerTick);
    for (auto* v : { &azimuth, &elevation, &distance, &x, &y, &z, &azimuthDegrees, &elevationDegrees })
        v->reserve(maxTicks);
    triangle.reserve(maxTicks);
    for (auto& g : gains)
        g.reserve(maxTicks);
}

// The size check comes before any member changes, so a throw leaves the previous block's state
// whole. A negative n counts as an empty block.
void ChannelState::prepare(float az, float el, float dist, int n)
{
    if (n > maxBlockSamples)
        throw std::runtime_error("block size too big (> 4096 samples)");
    n = std::max(n, 0);
    numSamples = n;
    // A partial tick at the end counts as a tick: 100 samples give 7, the last of which covers
    // only samples 96 to 99.
    numTicks = (n + samplesPerTick - 1) / samplesPerTick;
    const auto ticks = static_cast<size_t>(numTicks);
    azimuth.assign(ticks, az * deg2rad);
    elevation.assign(ticks, el * deg2rad);
    distance.assign(ticks, dist);
    for (auto* v : { &x, &y, &z, &azimuthDegrees, &elevationDegrees })
        v->assign(ticks, 0.0f);
    triangle.assign(ticks, 0);
    for (auto& g : gains)
        g.assign(ticks, 0.0f);
}

// With no ticks or a null position pointer the positions from prepare stay in place, and so does
// the glide position.
void ChannelState::updatePositions(const InputChannel& r) noexcept
{
    if (numTicks == 0 || r.azimuth == nullptr || r.elevation == nullptr || r.distance == nullptr)
        return;
    if (r.mode == 0)
    {
        // Mode 0 holds the record's first value for the whole block and leaves the glide position
        // alone.
        const float az = finiteOr(r.azimuth[0], 0.0f) * deg2rad;
        const float el = finiteOr(r.elevation[0], 0.0f) * deg2rad;
        const float dist = finiteOr(r.distance[0], 1.5f);
        std::fill(azimuth.begin(), azimuth.end(), az);
        std::fill(elevation.begin(), elevation.end(), el);
        std::fill(distance.begin(), distance.end(), dist);
    }
    else if (r.mode == 1)
    {
        // A linear glide in degrees that reaches the new value at the next
        // block's first tick; across 180 degrees it takes the long way.
        const float targetAz = finiteOr(r.azimuth[0], previousAzimuth);
        // A value that is not finite falls back to the previous one, so that coordinate stands
        // still instead of jumping to a default.
        const float targetEl = finiteOr(r.elevation[0], previousElevation);
        const float targetDist = finiteOr(r.distance[0], previousDistance);
        const float ticks = static_cast<float>(numTicks);
        // numTicks is at least 1 here, so the division is defined. From 0 to 90 degrees over 4
        // ticks the step is 22.5 and the ticks get 0, 22.5, 45 and 67.5.
        const float stepAz = (targetAz - previousAzimuth) / ticks;
        const float stepEl = (targetEl - previousElevation) / ticks;
        const float stepDist = (targetDist - previousDistance) / ticks;
        for (int k = 0; k < numTicks; ++k)
        {
            const auto i = static_cast<size_t>(k);
            const float fk = static_cast<float>(k);
            azimuth[i] = (previousAzimuth + fk * stepAz) * deg2rad;
            elevation[i] = (previousElevation + fk * stepEl) * deg2rad;
            distance[i] = previousDistance + fk * stepDist;
        }
        // Keeps the target itself, in degrees, not the last tick's value: the next glide has to
        // start where this one was heading.
        previousAzimuth = targetAz;
        previousElevation = targetEl;
        previousDistance = targetDist;
    }
    else
    {
        for (int k = 0; k < numTicks; ++k)
        {
            const auto i = static_cast<size_t>(k);
            // Every other mode reads the arrays at each tick's first sample, so for 100 samples
            // they must reach at least index 96.
            const int s = k * samplesPerTick;
            azimuth[i] = finiteOr(r.azimuth[s], 0.0f) * deg2rad;
            elevation[i] = finiteOr(r.elevation[s], 0.0f) * deg2rad;
            distance[i] = finiteOr(r.distance[s], 1.5f);
        }
    }
}

// Turns each tick's angles into a point on the set's sphere; distance plays no part. The angles in
// degrees are worked out again from the point, which folds them into the ranges findTriangle
// expects: an azimuth of 270 becomes -90, and an elevation of 100 becomes 80 on the opposite side.
void ChannelState::computeDirections() noexcept
{
    constexpr float radius = DirectionSet::radius;
    auto& c = cachedDirection;
    for (size_t i = 0; i < static_cast<size_t>(numTicks); ++i)
    {
        if (! c.valid || ! same(azimuth[i], c.azimuth) || ! same(elevation[i], c.elevation))
        {
            const float cosEl = std::cos(elevation[i]);
            c.x = radius * cosEl * std::cos(azimuth[i]);
            c.y = -radius * cosEl * std::sin(azimuth[i]);
            c.z = radius * std::sin(elevation[i]);
            // y was built with a minus sign, so it is negated again here to get the azimuth's own
            // sign back.
            c.azimuthDegrees = std::atan2(-c.y, c.x) * rad2deg;
            c.elevationDegrees = std::asin(std::clamp(c.z / radius, -1.0f, 1.0f)) * rad2deg;
            c.azimuth = azimuth[i];
            c.elevation = elevation[i];
            c.valid = true;
        }
        x[i] = c.x;
        y[i] = c.y;
        z[i] = c.z;
        azimuthDegrees[i] = c.azimuthDegrees;
        elevationDegrees[i] = c.elevationDegrees;
    }
}

// The first tick is always looked up, because prepare has reset the triangles to 0. z is not
// compared, since findTriangle does not take it.
void ChannelState::findTriangles(const DirectionSet& set) noexcept
{
    for (size_t i = 0; i < static_cast<size_t>(numTicks); ++i)
    {
        // A tick where the source has not moved keeps the previous tick's triangle.
        if (i > 0 && same(azimuthDegrees[i], azimuthDegrees[i - 1])
            && same(elevationDegrees[i], elevationDegrees[i - 1]) && same(x[i], x[i - 1]) && same(y[i], y[i - 1]))
            triangle[i] = triangle[i - 1];
        else
            triangle[i] = set.findTriangle(azimuthDegrees[i], elevationDegrees[i], x[i], y[i]);
    }
}

// Writes the point as a weighted sum of the triangle's three vertices and scales the weights so
// that their squares add up to 1. A point on a vertex gives 1, 0, 0; one halfway between two
// vertices gives about 0.707 for both and 0 for the third.
void ChannelState::computeGains(const DirectionSet& set) noexcept
{
    int cachedTriangle = -1;
    const float(*m)[3] = nullptr;
    for (size_t i = 0; i < static_cast<size_t>(numTicks); ++i)
    {
        // The -1 start sends tick 0 through this branch, so the comparison with tick i - 1 below
        // never reaches before the arrays.
        if (triangle[i] != cachedTriangle)
        {
            cachedTriangle = triangle[i];
            m = set.getTriangle(cachedTriangle).matrix;
        }
        else if (same(x[i], x[i - 1]) && same(y[i], y[i - 1]) && same(z[i], z[i - 1]))
        {
            for (int k = 0; k < 3; ++k)
                gains[k][i] = gains[k][i - 1];
            continue;
        }
        float g[3];
        for (int k = 0; k < 3; ++k)
            g[k] = m[0][k] * x[i] + m[1][k] * y[i] + m[2][k] * z[i];
        const float norm = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        // Not clamped: a direction just outside its triangle gets a small negative gain.
        for (int k = 0; k < 3; ++k)
            gains[k][i] = norm > 0.0f ? g[k] / norm : 0.0f;
    }
}

// An empty block is not steady. A change of distance does not count, as it enters neither the
// triangle nor the gains.
bool ChannelState::isPanSteady() const noexcept
{
    for (size_t i = 1; i < static_cast<size_t>(numTicks); ++i)
        if (triangle[i] != triangle[0] || ! same(gains[0][i], gains[0][0]) || ! same(gains[1][i], gains[1][0])
            || ! same(gains[2][i], gains[2][0]))
            return false;
    return numTicks > 0;
}

// Adds to the buses without clearing them, so what they already hold stays in the mix. busStride
// has to be at least the block's samples, or neighbouring buses overlap.
void ChannelState::render(const float* input, const DirectionSet& set, float* buses, int busStride) const noexcept
{
    for (int k = 0; k < numTicks;)
    {
        // Ticks with the same triangle and gains form one run: every bus
        // sample still takes its one product.
        const auto first = static_cast<size_t>(k);
        int last = k + 1;
        while (last < numTicks)
        {
            const auto i = static_cast<size_t>(last);
            if (triangle[i] != triangle[first] || ! same(gains[0][i], gains[0][first])
                || ! same(gains[1][i], gains[1][first]) || ! same(gains[2][i], gains[2][first]))
                break;
            ++last;
        }
        const int begin = k * samplesPerTick;
        // The last tick may be partial: 7 ticks would end at sample 112, but a block of 100
        // samples ends at 100.
        const int end = std::min(last * samplesPerTick, numSamples);
        const auto& t = set.getTriangle(triangle[first]);
        for (int j = 0; j < 3; ++j)
        {
            const float gain = gains[j][first];
            float* bus = buses + static_cast<size_t>(t.vertices[j]) * static_cast<size_t>(busStride);
            for (int s = begin; s < end; ++s)
                bus[s] += gain * input[s];
        }
        k = last;
    }
}
} // namespace Duvo
