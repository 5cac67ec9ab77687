/*
 * Convolves blocks of channel signals with sets of FIR responses by FFT overlap-add. setFilters
 * lays out frames, spectra and transforms for one block length, and the subclass hooks
 * transformFilters and multiplySpectra decide which response meets which channel. process cuts its
 * input into sub-blocks, turns each into output frames twice the block length and passes them to
 * overlapAddFrames, which emits the first samples and stores the rest in one ring per output.
 * overlapPosition and overlapPending describe the rings for all outputs together, so
 * advanceOverlap runs once per sub-block after every channel is done. The rings outlive a filter
 * change, which lets old tails ring out under new filters.
 */
#include "reverb/engine/QRTMultiConvolution.h"

#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>
#include <cstring>

QRTMultiConvolution::QRTMultiConvolution() = default;
QRTMultiConvolution::~QRTMultiConvolution() = default;

Platform::Complex* QRTMultiConvolution::inputSpectrum(int channel) noexcept
{
    return inputSpectra.data() + static_cast<std::size_t>(channel) * spectrumDistance;
}

Platform::Complex* QRTMultiConvolution::outputSpectrum(int channel) noexcept
{
    return outputSpectra.data() + static_cast<std::size_t>(channel) * spectrumDistance;
}

Platform::Complex* QRTMultiConvolution::filterSpectrum(int response) noexcept
{
    return filterSpectra.data() + static_cast<std::size_t>(response) * spectrumDistance;
}

bool QRTMultiConvolution::isUnchanged(int length, int inputs, int outputs, int cols,
                                      const std::vector<float>& responses) const
{
    if (length != blockLength || inputs != numInputs || outputs != numOutputs || cols != columns)
        return false;
    // The shape matched, so the stored size is the size setFilters would build from these
    // arguments; values given beyond it are ignored there as well.
    const std::size_t needed = storedResponses.size();
    const std::size_t given = std::min(needed, responses.size());
    // The comparison is bitwise: identical NaNs count as unchanged, while -0.0 against 0.0 counts
    // as a change.
    if (given > 0 && std::memcmp(responses.data(), storedResponses.data(), given * sizeof(float)) != 0)
        return false;
    // Missing values count as zeros (all bits clear).
    for (std::size_t i = given; i < needed; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &storedResponses[i], sizeof bits);
        if (bits != 0)
            return false;
    }
    return true;
}

// Reads the counts as setFilters does, and the two must stay in step. {16} means 16 inputs, 16
// outputs and one response per channel; {4, 16} means 4 inputs, 16 outputs and 16 columns, thus 64
// responses.
bool QRTMultiConvolution::hasShape(int length, const std::vector<int>& channelCounts) const noexcept
{
    const int inputs = channelCounts.empty() ? 0 : std::max(0, channelCounts[0]);
    const int outputs = channelCounts.size() >= 2 ? std::max(0, channelCounts[1]) : inputs;
    const int cols = channelCounts.size() >= 2 ? outputs : 1;
    return std::max(0, length) == blockLength && inputs == numInputs && outputs == numOutputs && cols == columns;
}

// Exchanges buffers and transforms with an object whose filters were set beforehand, so no
// spectrum is computed here. Afterwards `made` holds the old filters and buffers.
void QRTMultiConvolution::adoptFilters(QRTMultiConvolution& made)
{
    std::swap(inputFrames, made.inputFrames);
    std::swap(framesZeroFrom, made.framesZeroFrom);
    std::swap(outputFrames, made.outputFrames);
    std::swap(inputSpectra, made.inputSpectra);
    std::swap(outputSpectra, made.outputSpectra);
    std::swap(storedResponses, made.storedResponses);
    std::swap(paddedResponses, made.paddedResponses);
    std::swap(filterSpectra, made.filterSpectra);
    std::swap(numInputs, made.numInputs);
    std::swap(numOutputs, made.numOutputs);
    std::swap(columns, made.columns);
    std::swap(blockLength, made.blockLength);
    std::swap(fftLength, made.fftLength);
    std::swap(bins, made.bins);
    std::swap(spectrumDistance, made.spectrumDistance);
    std::swap(forwardTransform, made.forwardTransform);
    std::swap(backwardTransform, made.backwardTransform);
    std::swap(lanes, made.lanes);
    // The old rings carry the tails over into the made ones.
    const int carried = unrollOverlapInto(made.overlap.data(), made.overlapChannels, made.overlapLength);
    // The tails have to be copied before this swap, because the copy reads the old rings with
    // their own length and position.
    std::swap(overlap, made.overlap);
    std::swap(overlapChannels, made.overlapChannels);
    std::swap(overlapLength, made.overlapLength);
    // The tails were written from ring sample 0 on. What the adopted rings hold beyond `carried`
    // is not read, since overlapPending marks where valid samples end.
    overlapPosition = 0;
    overlapPending = carried;
    made.overlapPosition = 0;
    made.overlapPending = 0;
}

void QRTMultiConvolution::reshapeOverlap(int channels, int ringLength)
{
    if (ringLength == overlapLength && channels == overlapChannels)
        return;
    Platform::AlignedVector<float> rings(static_cast<std::size_t>(ringLength) * channels, 0.0f);
    // Uses the old length, position and pending count, so it must run before the members below are
    // replaced.
    const int carried = unrollOverlapInto(rings.data(), channels, ringLength);
    overlap.swap(rings);
    overlapChannels = channels;
    overlapLength = ringLength;
    overlapPosition = 0;
    overlapPending = carried;
}

void QRTMultiConvolution::reserveTails(int longestLength)
{
    // Once the rings are this long, a later setFilters up to longestLength with the same output
    // count finds them fitting and does not reallocate them.
    reshapeOverlap(overlapChannels, std::max(overlapLength, overlapLengthFor(longestLength)));
}

int QRTMultiConvolution::overlapLengthFor(int length) noexcept
{
    // Room for the tails of a filter up to 512 long when a shorter one
    // takes over; whole cache lines per ring.
    const int frame = 2 * std::max(0, length);
    // A length of 512 or less gives 1024; 700 gives 1400, rounded up to 1408.
    return (std::max(frame, 1024) + 15) / 16 * 16;
}

int QRTMultiConvolution::unrollOverlapInto(float* rings, int channels, int ringLength) const noexcept
{
    const int kept = std::min(channels, overlapChannels);
    // A tail longer than the new ring loses its end; channels beyond the smaller of the two counts
    // are not copied.
    const int samples = std::max(0, std::min({ ringLength, overlapLength, overlapPending }));
    for (int c = 0; c < kept; ++c)
    {
        const float* from = overlap.data() + static_cast<std::size_t>(c) * overlapLength;
        float* to = rings + static_cast<std::size_t>(c) * ringLength;
        // Straightens a wrapped tail in two pieces. With a ring of 1024, position 1000 and 100
        // samples pending, 24 come from the ring's end and 76 from its start.
        const int first = std::min(samples, overlapLength - overlapPosition);
        std::copy_n(from + overlapPosition, first, to);
        std::copy_n(from, samples - first, to + first);
    }
    return samples;
}

void QRTMultiConvolution::setFilters(int length, const std::vector<int>& channelCounts,
                                     const std::vector<float>& responses)
{
    const int inputs = channelCounts.empty() ? 0 : std::max(0, channelCounts[0]);
    const int outputs = channelCounts.size() >= 2 ? std::max(0, channelCounts[1]) : inputs;
    const int cols = channelCounts.size() >= 2 ? outputs : 1;
    length = std::max(0, length);
    if (isUnchanged(length, inputs, outputs, cols, responses))
        return;

    // One response of `length` values per input and column, end to end. A short `responses` is
    // padded with zeros and a surplus is dropped.
    const std::size_t count = static_cast<std::size_t>(inputs) * cols * length;
    storedResponses.assign(count, 0.0f);
    std::copy_n(responses.begin(), std::min(count, responses.size()), storedResponses.begin());

    numInputs = inputs;
    numOutputs = outputs;
    columns = cols;
    blockLength = length;
    // A block of L samples and a response of L values convolve to 2L - 1 samples, so a frame of 2L
    // holds the result without circular wrap-around.
    fftLength = 2 * length;
    bins = length + 1;
    // Spectra start at multiples of 8 bins: a length of 256 has 257 bins and a distance of 264.
    // Indexing has to use this distance, not bins.
    spectrumDistance = (bins + 7) / 8 * 8;
    if (length < 1)
    {
        forwardTransform.release();
        backwardTransform.release();
        lanes.prepare(0, 0);
        return;
    }

    const auto frame = static_cast<std::size_t>(fftLength);
    const auto spectrum = static_cast<std::size_t>(spectrumDistance);
    inputFrames.assign(frame * numInputs, 0.0f);
    // The input frames are zero throughout at this point, so the first sub-block has no leftovers
    // to clear.
    framesZeroFrom = 0;
    outputFrames.assign(frame * numOutputs, 0.0f);
    inputSpectra.assign(spectrum * numInputs, {});
    outputSpectra.assign(spectrum * numOutputs, {});

    // The tails already in the rings keep sounding; rings never shrink.
    reshapeOverlap(numOutputs, std::max(overlapLength, overlapLengthFor(length)));

    const float scale = 1.0f / static_cast<float>(fftLength);
    Platform::RealFftLayout layout;
    layout.size = fftLength;
    layout.realDistance = fftLength;
    layout.complexDistance = spectrumDistance;
    layout.count = std::max(1, numInputs);
    forwardTransform.prepare(layout, scale);
    // A power-of-two scale moves into the responses' spectra: scaling by it is
    // exact before and after every rounding, so the outputs keep their bits
    // and the inverse transforms skip a pass over every frame.
    const bool scaleInSpectra = (fftLength & (fftLength - 1)) == 0;
    layout.count = std::max(1, numOutputs);
    // A length of 256 gives 512, a single set bit, so the responses carry the factor. A length of
    // 384 gives 768, where 768 & 767 is 512, so the inverse transform applies 1 / 768 instead.
    backwardTransform.prepare(layout, scaleInSpectra ? 1.0f : scale);

    const std::size_t responseCount = static_cast<std::size_t>(numInputs) * columns;
    filterSpectra.assign(responseCount * spectrum, {});
    paddedResponses.assign(responseCount * frame, 0.0f);
    for (std::size_t r = 0; r < responseCount; ++r)
    {
        const auto* response = storedResponses.data() + r * static_cast<std::size_t>(length);
        float* padded = paddedResponses.data() + r * frame;
        for (int i = 0; i < length; ++i)
            padded[i] = scaleInSpectra ? response[i] * scale : response[i];
    }
    // Comes last because the hook reads the padded responses and uses the prepared forward
    // transform.
    if (numInputs > 0)
        transformFilters();
}

void QRTMultiConvolution::process(const float* in, float* out, int n) noexcept
{
    if (n < 1 || numOutputs < 1)
        return;
    if (blockLength < 1 || numInputs < 1)
    {
        // Channels lie n samples apart in both in and out, so one fill covers every output.
        Platform::fill(0.0f, out, n * numOutputs);
        return;
    }
    const Platform::ScopedFlushToZero flushToZero;
    const int length = blockLength;
    for (int s = 0; s < n; s += length)
    {
        // The last sub-block may be short: 600 samples at length 256 run as 256, 256 and 88. The
        // missing input counts as zeros and the tail moves on by only 88.
        const int m = std::min(length, n - s);
        if (lanes.isPrepared())
        {
            // Eight channels' frames at a time, added into the rings while
            // they are still in the cache. Each group reads only its own
            // channels' input before writing their output, so in may be out.
            for (int first = 0; first < numInputs; first += Platform::LaneConvolution::groupChannels)
            {
                const int count = std::min(Platform::LaneConvolution::groupChannels, numInputs - first);
                lanes.convolve(in + s, n, m, outputFrames.data(), fftLength, first, count);
                overlapAddFrames(outputFrames.data(), out + s, n, m, first, count);
            }
            // Every group must see the same ring position and pending count, so the rings advance
            // only after the last group.
            advanceOverlap(m);
            continue;
        }
        for (int c = 0; c < numInputs; ++c)
        {
            float* frame = inputFrames.data() + static_cast<std::size_t>(c) * fftLength;
            Platform::copy(in + static_cast<std::size_t>(c) * n + s, frame, m);
            // Only what the previous sub-block left behind needs clearing. After 256 samples, a
            // sub-block of 88 clears samples 88 to 255; the frame's remainder is already zero.
            if (m < framesZeroFrom)
                Platform::fill(0.0f, frame + m, framesZeroFrom - m);
        }
        // Set after the loop, because each channel's frame still has to be cleared up to the
        // previous extent.
        framesZeroFrom = m;
        forwardTransform.forward(inputFrames.data(), inputSpectra.data());
        multiplySpectra();
        // Scaled by 1 / 2L (in the transform or in the spectra): each frame is
        // the full linear convolution of the sub-block with its response.
        backwardTransform.backward(outputSpectra.data(), outputFrames.data());
        overlapAddFrames(outputFrames.data(), out + s, n, m, 0, numOutputs);
        advanceOverlap(m);
    }
}

void QRTMultiConvolution::overlapAddFrames(const float* frames, float* out, int stride, int m, int first,
                                           int count) noexcept
{
    const int ring = overlapLength;
    const int position = overlapPosition;
    const int frameLength = std::min(fftLength, ring);
    const int pending = std::min(overlapPending, ring);
    // Frame sample k meets ring sample (position + k) % ring. The first m
    // leave with this sub-block; below `pending` they add to a running tail,
    // beyond it the ring holds nothing, so they are written without reading
    // it. The pieces split where the ring wraps, at m and at pending.
    int bounds[4] = { m, std::min(pending, frameLength), std::min(ring - position, frameLength), frameLength };
    // Once sorted, consecutive bounds enclose pieces that are contiguous in the ring and fall
    // under a single case. With m and pending 256, a ring of 1024, position 900 and a frame of
    // 512, the pieces are 0 to 124, 124 to 256, an empty one, and 256 to 512.
    std::sort(bounds, bounds + 4);
    for (int c = first; c < first + count; ++c)
    {
        float* r = overlap.data() + static_cast<std::size_t>(c) * ring;
        const float* frame = frames + static_cast<std::size_t>(c - first) * fftLength;
        float* o = out + static_cast<std::size_t>(c) * stride;
        for (int b = 0, from = 0; b < 4; from = bounds[b++])
        {
            const int to = bounds[b];
            if (to <= from)
                continue;
            float* at = r + (position + from) % ring;
            const int count = to - from;
            // Samples that leave are not written back to the ring. Their slots fall behind the new
            // position and count as empty until a later frame overwrites them.
            if (from < m && from < pending)
                Platform::add(at, frame + from, o + from, count);
            else if (from < m)
                Platform::copyOntoZeros(frame + from, o + from, count);
            else if (from < pending)
                Platform::addScaled(frame + from, 1.0f, at, count);
            else
                Platform::copyOntoZeros(frame + from, at, count);
        }
    }
}

void QRTMultiConvolution::advanceOverlap(int m) noexcept
{
    const int ring = overlapLength;
    // The tail reaches as far as the longer of the old one and this frame, less the m samples
    // emitted. With 256 pending, a frame of 512 and m = 88, 424 remain.
    overlapPending = std::max(std::min(overlapPending, ring), std::min(fftLength, ring)) - m;
    overlapPosition = (overlapPosition + m) % ring;
}

void QRTMultiConvolution::clear() noexcept
{
    std::fill(overlap.begin(), overlap.end(), 0.0f);
    // With nothing pending, the next frame is written without reading the ring, so the position
    // can stay where it is. The filters are kept.
    overlapPending = 0;
}
