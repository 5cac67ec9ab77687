#pragma once

#include "platform/FftwPlannerLock.h"

#include "platform/ComplexMath.h"

#include <memory>
#include <mutex>

namespace Platform
{
// Where the samples and bins of a batch of real 1-D transforms lie. Strides
// step between the samples (bins) of one transform, distances between the
// first samples (bins) of consecutive transforms; all counted in elements
// (floats for the real side, complex values for the spectra). A spectrum
// holds size / 2 + 1 bins, the conjugate-even half.
struct RealFftLayout
{
    int size = 0;
    int count = 1;
    int realStride = 1;
    int realDistance = 0;
    int complexStride = 1;
    int complexDistance = 0;

    int bins() const noexcept { return size / 2 + 1; }
    bool isValid() const noexcept;
    // Elements from the first to the last one touched, plus one.
    long realExtent() const noexcept;
    long complexExtent() const noexcept;

    bool operator==(const RealFftLayout& other) const noexcept;
    bool operator!=(const RealFftLayout& other) const noexcept { return ! (*this == other); }
};

// A batch of real DFTs with one fixed layout: forward unscaled, backward
// multiplied by a scale chosen at preparation (1 / size gives the inverse).
// Plans are shared between all batches of the same layout in the process and
// are made only in prepare (never on the audio thread in steady state).
class RealFftBatch
{
public:
    RealFftBatch() noexcept;
    ~RealFftBatch();
    RealFftBatch(RealFftBatch&&) noexcept;
    RealFftBatch& operator=(RealFftBatch&&) noexcept;
    RealFftBatch(const RealFftBatch&) = delete;
    RealFftBatch& operator=(const RealFftBatch&) = delete;

    // Plans both directions for any base alignment of the arrays; allocates and
    // takes the planner lock. An invalid layout leaves the batch unprepared and
    // returns false. Preparing the current layout again costs nothing.
    bool prepare(const RealFftLayout& layout, float backwardScale);
    void release() noexcept;

    bool isPrepared() const noexcept;
    const RealFftLayout& getLayout() const noexcept { return layout; }

    // spectra <- DFT(input). Does nothing while unprepared.
    void forward(const float* input, Complex* spectra) const noexcept;

    // output <- scale * inverse DFT(spectra), the imaginary parts of the DC and
    // Nyquist bins ignored. The spectra are used as work space and overwritten.
    void backward(Complex* spectra, float* output) const noexcept;

    struct Plans;

private:
    std::shared_ptr<const Plans> plans;
    RealFftLayout layout;
    float scale = 1.0f;
};
} // namespace Platform
