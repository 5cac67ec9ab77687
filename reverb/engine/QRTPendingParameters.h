#pragma once

#include "reverb/model/ReverbParameterIndex.h"

#include <cstdint>
#include <mutex>

// The engine's pending copy of the 4096-value parameter store: setters on the
// message thread write it, the control-rate apply step on the audio thread
// copies it into the room model. One mutex guards the values.
//
// A write is refused, and the previous value kept, when the index lies outside
// the store or the value is not finite: the room model turns counts into list
// lengths and sample rates into filter sizes, so a NaN or an infinity must
// never reach it, and an index past the store would write past its end.
class QRTPendingParameters
{
public:
    static constexpr int size = ReverbParameterIndex::storeSize;

    QRTPendingParameters() = default;
    QRTPendingParameters(const QRTPendingParameters&) = delete;
    QRTPendingParameters& operator=(const QRTPendingParameters&) = delete;

    static bool isValidIndex(int index) noexcept { return index >= 0 && index < size; }

    // True when stored.
    bool writeParameter(int index, double value);
    // 0 for an index outside the store.
    double readParameter(int index) const;

    // Replaces all values at once (the room model's initial store). Non-finite
    // entries keep their previous value.
    void assign(const double* values);

    // Runs fn(const double* values) with the values locked, so an apply step
    // sees one consistent set.
    template <typename Fn>
    void withValues(Fn&& fn) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        fn(static_cast<const double*>(values));
    }

    // As withValues, with the write count of these values: fn(values, count).
    template <typename Fn>
    void withValuesAndWriteCount(Fn&& fn) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        fn(static_cast<const double*>(values), writeCount);
    }

    // Copies all size values and returns their write count.
    std::uint64_t copyTo(double* destination) const;
    std::uint64_t getWriteCount() const;

private:
    mutable std::mutex mutex;
    double values[size] {};
    std::uint64_t writeCount = 0;
};
