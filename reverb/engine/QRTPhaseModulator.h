#pragma once

#include "platform/AlignedMemory.h"
#include "platform/ComplexMath.h"
#include "platform/Fft.h"
#include "platform/LaneRealDft.h"

#include <array>
#include <vector>

// Modulates the D feedback signals across the lines: at every sample the D
// line values are transformed by a real DFT of length D, every bin except DC
// (and Nyquist for even D) is turned by a slowly moving phase, and the inverse
// DFT gives D new line values. The rotation is unitary, so the loop's energy
// is kept. Laws: 1 and 2 turn bin k at w_k radians per sample (1 by complex
// recursion, 2 from the wrapped phase); 3 swings the phase sinusoidally with
// peak pi * depth. setup allocates only when D grows; process does not for
// chunks up to expectedMaxBlock. Audio thread only, apart from construction.
class QRTPhaseModulator
{
public:
    QRTPhaseModulator();

    // rate in cycles per sample. Only a change of D or of the rate rebuilds
    // the tables; a change of D also plans the transforms.
    void setup(int numLines, float rate, float depth, int law);

    // Room for up to maxLines lines in chunks of up to expectedMaxBlock
    // samples, so that setup then only plans transforms.
    void reserve(int maxLines);

    // Takes over the transforms a modulator set up for numLines lines made
    // (planned off the audio thread); the next setup for that many lines
    // plans nothing. Leaves this one's transforms in made, to be freed there.
    void adoptTransforms(QRTPhaseModulator& made) noexcept;

    // Clears the phasors and the per-bin steps.
    void resetState() noexcept;

    // Every bin back to phase 0, as after its setup; the rates stay.
    // Allocates nothing.
    void restartPhase() noexcept;

    // Turns every bin on by `samples` that were not processed, so that the
    // modulation continues where it would have been.
    void skipSilence(long samples) noexcept;

    // in and out: n x D planar (line l of sample t at t + l * n); may be the
    // same array. D < 1 or n < 1 does nothing.
    void process(const float* in, float* out, int n) noexcept;

    int getNumLines() const noexcept { return numLines; }
    int getNumBins() const noexcept { return numBins; }
    bool hasNyquistBin() const noexcept { return nyquistFlag != 0; }
    int getBlockLength() const noexcept { return blockLength; }
    float getBinRate(int bin) const noexcept;

    // Chunks up to this length are planned in setup; longer ones plan once on
    // first use.
    static constexpr int expectedMaxBlock = 256;

private:
    void setBlockLength(int n) noexcept;
    // Work buffers and the transforms for chunks of up to `stride` samples.
    bool prepareStride(int stride);
    void renormalisePhasors() noexcept;
    void turnAcrossLanes(const float* in, float* out, int n) noexcept;
    void turnSampleBySample(const float* in, float* out, int n) noexcept;

    static constexpr int maxStrideLog2 = 24;

    // Tables are bin-major with row stride `stride` (the chunk length rounded
    // up to a power of two): bin k of sample t at k * stride + t.
    Platform::AlignedVector<Platform::Complex> phasors;
    Platform::AlignedVector<float> phases;
    // A power-of-two D (the engine's line counts) is transformed across
    // lanes, straight from the line-major chunk into bin-major rows of real
    // and imaginary parts (bin k of sample t at k * stride + t), as the
    // tables are laid out.
    bool usesLanes() const noexcept { return laneTransform.isPrepared() && laneTransform.getSize() == numLines; }
    Platform::LaneRealDft laneTransform;
    Platform::AlignedVector<float> binReal, binImag;
    // Any other D runs on contiguous vectors, sample after sample (FFTW is
    // about twice as fast on those as on vectors strided across the lines):
    // line l of sample t at t * D + l, bin k of sample t at t * B + k.
    Platform::AlignedVector<float> frame;
    Platform::AlignedVector<Platform::Complex> sampleSpectra;

    // Per bin.
    std::vector<Platform::Complex> binStep;
    std::vector<float> binRate;
    std::vector<float> binPhase;            // phase of the next chunk's first sample
    std::vector<Platform::Complex> binPhasor; // phasor of the next chunk's first sample
    std::vector<Platform::Complex> blockStep;
    std::vector<float> blockPhaseStep;
    std::vector<Platform::Complex> exponents;

    int numBins = 0;
    int nyquistFlag = 0;
    int numLines = 0;
    float rate = 1.0f;
    bool rateApplied = false;
    float depth = 1.0f;
    int law = 1;
    int blockCounter = 0;
    int blockLength = -1;
    int stride = 0;
    // The line count the transforms are planned for.
    int plannedLines = 0;
    std::array<Platform::RealFftBatch, maxStrideLog2 + 1> forwardTransforms;
    std::array<Platform::RealFftBatch, maxStrideLog2 + 1> backwardTransforms;
};
