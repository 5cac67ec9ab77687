#pragma once

#include <atomic>
#include <mutex>

// A linear glide of one value toward a target. The message thread sets
// targets, the audio thread takes steps; the mutex keeps a step from seeing a
// half-written target.
class GainRamp
{
public:
    GainRamp() = default;
    GainRamp(const GainRamp&) = delete;
    GainRamp& operator=(const GainRamp&) = delete;

    // Without the lock: takes effect at the next target. Atomic, since a
    // host may prepare on one thread while another sets a target.
    void setSampleRate(float rate) noexcept { sampleRate.store(rate, std::memory_order_relaxed); }
    float getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }

    void setTarget(float newTarget, float seconds);
    void setTarget(float newTarget, float seconds, bool immediate);
    void setCurrent(float value);

    // One step; with useLock false the caller guarantees exclusive access.
    float next(bool useLock = true);

    // n steps under one lock, each new value written to values[0..n-1].
    void fill(float* values, int n);

    float getCurrent();
    float getTarget();
    float getStep();

    // Whether every further step returns the current value, bit for bit; the
    // caller holds the mutex or owns the ramp.
    bool isStillLocked() const noexcept;

    // For callers that take several steps under one lock (see next(false)).
    std::mutex& getMutex() noexcept { return mutex; }

private:
    void setTargetLocked(float newTarget, float seconds) noexcept;
    float stepLocked() noexcept;

    std::atomic<float> sampleRate { 44100.0f };
    float current = 0.0f;
    float step = 0.0f;
    float target = 0.0f;
    std::mutex mutex;
};
