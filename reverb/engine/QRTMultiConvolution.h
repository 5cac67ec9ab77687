#pragma once

#include "platform/AlignedMemory.h"
#include "platform/ComplexMath.h"
#include "platform/Fft.h"
#include "platform/LaneConvolution.h"

#include <vector>

// Block convolution of many channels with finite impulse responses of length
// L: each sub-block of at most L input samples is zero-padded to 2L,
// transformed, combined with the responses' spectra by the subclass,
// transformed back and overlap-added through one accumulator line per output.
// No latency beyond the responses themselves; any chunk length works.
// setFilters allocates (control rate); process and clear do not.
class QRTMultiConvolution
{
public:
    QRTMultiConvolution();
    virtual ~QRTMultiConvolution();

    QRTMultiConvolution(const QRTMultiConvolution&) = delete;
    QRTMultiConvolution& operator=(const QRTMultiConvolution&) = delete;

    // channelCounts: {numInputs} or {numInputs, numOutputs} (then numOutputs
    // columns of responses per input). responses: numInputs x columns x length
    // values, response after response (missing values count as 0). Identical
    // length, counts and responses return at once and leave the running tails
    // alone; otherwise the spectra are rebuilt and the tails keep sounding.
    // A length below 1 makes the outputs silent.
    void setFilters(int length, const std::vector<int>& channelCounts, const std::vector<float>& responses);

    // in and out are planar with channel stride n (numInputs and numOutputs
    // channels) and may be the same array. n < 1 does nothing.
    void process(const float* in, float* out, int n) noexcept;

    // True when setFilters with this length and these counts would keep
    // every block's size (and so allocate nothing).
    bool hasShape(int length, const std::vector<int>& channelCounts) const noexcept;

    // Takes over the filters of made (set up off the audio thread) while
    // this one's running tails keep sounding, as setFilters would; made is
    // left with this one's old blocks, to be freed there.
    void adoptFilters(QRTMultiConvolution& made);

    // Grows the rings (allocates) to hold the tails of filters up to this
    // length, so that this one, once adopted, takes over the tails of such
    // filters whole.
    void reserveTails(int longestLength);

    // Silences the running tails.
    void clear() noexcept;

    int getBlockLength() const noexcept { return blockLength; }
    int getNumInputs() const noexcept { return numInputs; }
    int getNumOutputs() const noexcept { return numOutputs; }
    int getColumns() const noexcept { return columns; }

protected:
    // Forward transform of every padded response into filterSpectra.
    virtual void transformFilters() noexcept = 0;
    // outputSpectra from inputSpectra and filterSpectra, over `bins` bins.
    virtual void multiplySpectra() noexcept = 0;

    Platform::Complex* inputSpectrum(int channel) noexcept;
    Platform::Complex* outputSpectrum(int channel) noexcept;
    Platform::Complex* filterSpectrum(int response) noexcept;

    Platform::AlignedVector<float> inputFrames;
    // From this sample on every input frame holds zeros (the forward
    // transform leaves its input alone), so the padding is written once.
    int framesZeroFrom = 0;
    Platform::AlignedVector<float> outputFrames;
    Platform::AlignedVector<Platform::Complex> inputSpectra;
    Platform::AlignedVector<Platform::Complex> outputSpectra;
    std::vector<float> storedResponses;
    Platform::AlignedVector<float> paddedResponses;
    Platform::AlignedVector<Platform::Complex> filterSpectra;
    int numInputs = 0;
    int numOutputs = 0;
    int columns = 0;
    int blockLength = 0;
    int fftLength = 0;
    int bins = 0;
    // Complex values from one spectrum to the next: bins rounded up to whole
    // cache lines, so that every spectrum starts aligned.
    int spectrumDistance = 0;
    Platform::RealFftBatch forwardTransform;
    Platform::RealFftBatch backwardTransform;
    // When prepared, it makes each frame's convolution in place of the
    // transforms and multiplySpectra.
    Platform::LaneConvolution lanes;
    // One overlap-add ring per output, overlapLength samples each, all at
    // overlapPosition: short rings that stay in the cache, where a delay
    // line's would sweep through a second of samples.
    Platform::AlignedVector<float> overlap;
    int overlapChannels = 0;
    int overlapLength = 0;
    int overlapPosition = 0;
    // Samples from overlapPosition on that hold running tails; the rest of
    // each ring is free, written before it is read again.
    int overlapPending = 0;

private:
    bool isUnchanged(int length, int inputs, int outputs, int cols, const std::vector<float>& responses) const;
    // The ring length for blocks of this length: at least a whole frame.
    static int overlapLengthFor(int length) noexcept;
    // Copies the running tails of this one's rings into rings (channels x
    // ringLength), the oldest pending sample first; returns how many samples
    // per ring that is.
    int unrollOverlapInto(float* rings, int channels, int ringLength) const noexcept;
    // The m leaving samples of the output frames of channels first ..
    // first + count - 1 (frame after frame from `frames`) added to the rings'
    // tails into out (channels at `stride`), the rest of the frames into the
    // rings; advanceOverlap(m) then moves every ring on.
    void overlapAddFrames(const float* frames, float* out, int stride, int m, int first, int count) noexcept;
    void advanceOverlap(int m) noexcept;
    void reshapeOverlap(int channels, int ringLength);
};
