#pragma once

namespace DUVOKZ
{
// The block passes of a filter whose coefficients follow gain ramps: sample by
// sample while any ramp still moves, then the rest of the block on a settled
// record of its coefficients and history. The caller holds the ramps' mutexes.
struct RampedFilterPasses
{
    template <typename Filter>
    static void run(Filter& filter, const float* source, float* destination, int numSamples) noexcept
    {
        int i = 0;
        for (; i < numSamples && ! filter.isSettledLocked(); ++i)
            destination[i] = filter.processOne(source[i], false);
        if (i >= numSamples)
            return;
        // The pass works on a copy whose address never leaves this function, so
        // that stores to the samples cannot alias it and it stays in registers.
        const typename Filter::Settled start = filter.settle();
        typename Filter::Settled settled = start;
        for (; i < numSamples; ++i)
            destination[i] = settled.step(source[i]);
        filter.keep(settled);
    }

    // Two filters, each on its own channel in place, in one loop: two
    // independent recursions, each waiting on its own latency only.
    template <typename Filter>
    static void runPair(Filter& first, float* firstSamples, Filter& second, float* secondSamples,
                        int numSamples) noexcept
    {
        int i = 0;
        for (; i < numSamples && ! (first.isSettledLocked() && second.isSettledLocked()); ++i)
        {
            firstSamples[i] = first.processOne(firstSamples[i], false);
            secondSamples[i] = second.processOne(secondSamples[i], false);
        }
        if (i >= numSamples)
            return;
        const typename Filter::Settled startA = first.settle(), startB = second.settle();
        typename Filter::Settled a = startA, b = startB; // copies kept in registers, as in run
        for (; i < numSamples; ++i)
        {
            firstSamples[i] = a.step(firstSamples[i]);
            secondSamples[i] = b.step(secondSamples[i]);
        }
        first.keep(a);
        second.keep(b);
    }
};
} // namespace DUVOKZ
