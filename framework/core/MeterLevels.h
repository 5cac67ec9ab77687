#pragma once

#include <array>
#include <atomic>
#include <cmath>

namespace KZ
{
// The peaks an audio thread publishes for the editor's meters: a fixed array
// of atomics, so the audio thread never allocates, locks or resizes anything
// the editor reads. The editor takes each channel's highest peak since its
// last look, so a peak between two frames is never lost.
class MeterLevels
{
public:
    static constexpr int capacity = 256;

    MeterLevels() noexcept
    {
        for (auto& peak : peaks)
            peak.store(0.0f, std::memory_order_relaxed);
    }

    // Audio thread. Channels beyond the capacity are dropped.
    void setNumChannels(int n) noexcept { numChannels.store(n < 0 ? 0 : (n > capacity ? capacity : n)); }
    int getNumChannels() const noexcept { return numChannels.load(); }

    // Audio thread: raises the channel's held peak. A broken sample (NaN or
    // infinite) is passed over, so it never latches a meter's over light.
    void publish(int channel, float peak) noexcept
    {
        if (channel < 0 || channel >= capacity || ! std::isfinite(peak))
            return;
        peak = std::abs(peak);
        auto& held = peaks[static_cast<size_t>(channel)];
        float current = held.load(std::memory_order_relaxed);
        while (peak > current && ! held.compare_exchange_weak(current, peak, std::memory_order_release,
                                                              std::memory_order_relaxed))
        {
        }
    }

    // Editor: the highest peak since the last take, and starts the next from 0.
    // A channel out of range reads silent.
    float take(int channel) noexcept
    {
        if (channel < 0 || channel >= capacity)
            return 0.0f;
        return peaks[static_cast<size_t>(channel)].exchange(0.0f, std::memory_order_acq_rel);
    }

private:
    std::array<std::atomic<float>, capacity> peaks;
    std::atomic<int> numChannels { 0 };
};
} // namespace KZ
