/*
 * Keeps past samples of one channel in a ring and reads the newest stretch back with a fractional
 * delay. write moves writePosition on and readLinear counts back from it, so a block is written
 * first and then read with the same n. The sample rate only converts the delay from seconds to
 * samples.
 */
#include "dsp/Delay4pInterpolated.h"

#include <algorithm>
#include <cstring>

namespace DUVOKZ
{
namespace
{
constexpr int slackFloats = 16;
}

// size is declared before buffer and so is initialised first; the allocation depends on that
// order.
Delay4pInterpolated::Delay4pInterpolated(int requestedSize)
    : size(std::max(minimumSize, requestedSize)),
      buffer(Platform::makeAlignedArray<float>(static_cast<std::size_t>(size + slackFloats)))
{
}

void Delay4pInterpolated::setSampleRate(float rate)
{
    sampleRate = rate;
}

void Delay4pInterpolated::setParameters(const Delay4pInterpolatedParamType& p, bool)
{
    params = p;
}

void Delay4pInterpolated::getParameters(Delay4pInterpolatedParamType& out)
{
    out = params;
}

void Delay4pInterpolated::processSample(float**, float**)
{
}

void Delay4pInterpolated::process(float**, float**, int)
{
}

void Delay4pInterpolated::reset()
{
    std::fill(buffer.get(), buffer.get() + size + slackFloats, 0.0f);
    writePosition = 0;
}

// The remainder of a negative index is negative in C++: with a size of 4096, -5 stays -5 and
// becomes 4091 here.
int Delay4pInterpolated::wrap(int index) const noexcept
{
    const int r = index % size;
    return r < 0 ? r + size : r;
}

void Delay4pInterpolated::write(const float* in, int n) noexcept
{
    if (n <= 0)
        return;
    // Moving the position past the skipped samples too makes it end where a full write would: 5000
    // samples into 4096 skip 904.
    if (n > size)
    {
        // Everything but the last `size` samples would be overwritten anyway.
        writePosition = wrap(writePosition + n - size);
        in += n - size;
        n = size;
    }
    float* ring = buffer.get();
    const int first = std::min(n, size - writePosition);
    std::memcpy(ring + writePosition, in, sizeof(float) * static_cast<std::size_t>(first));
    if (n > first)
        std::memcpy(ring, in + first, sizeof(float) * static_cast<std::size_t>(n - first));
    writePosition = wrap(writePosition + n);
}

void Delay4pInterpolated::readLinear(float* out, int n, float delaySeconds) noexcept
{
    if (n <= 0)
        return;
    float delaySamples = delaySeconds * sampleRate;
    // The older neighbour of the oldest sample must still be in the ring.
    const float maxDelaySamples = static_cast<float>(std::max(0, size - n - 1));
    // Negated because every comparison with NaN is false: NaN ends up here too and never reaches
    // the conversion to int.
    if (! (delaySamples > 0.0f))
        delaySamples = 0.0f;
    // At the limit the first output's older neighbour is the oldest sample in the ring: for size
    // 4096 and n 512 that is a delay of 3583.
    delaySamples = std::min(delaySamples, maxDelaySamples);

    const int whole = static_cast<int>(delaySamples);
    const float fraction = delaySamples - static_cast<float>(whole);
    const float* ring = buffer.get();
    // With writePosition 100, n 64 and a delay of 10.25 samples, i0 is 26 and i1 is 25, so the
    // first output is 0.75 of sample 26 plus 0.25 of sample 25.
    int i0 = wrap(writePosition - whole - n);
    int i1 = wrap(i0 - 1);
    for (int i = 0; i < n; ++i)
    {
        out[i] = fraction * ring[i1] + (1.0f - fraction) * ring[i0];
        i1 = i0;
        if (++i0 == size)
            i0 = 0;
    }
}
} // namespace DUVOKZ
