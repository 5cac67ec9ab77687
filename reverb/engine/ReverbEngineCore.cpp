#include "reverb/engine/ReverbEngineCore.h"

#include "reverb/model/RoomModelOutputs.h"

#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
int toInt(double v) noexcept
{
    // Truncation as the engine reads the model's counts; what is not a number
    // or lies outside int counts as 0 rather than undefined behaviour.
    if (! (v > -2147483648.0 && v < 2147483648.0))
        return 0;
    return static_cast<int>(v);
}

template <int Capacity, int Counts>
void copyToFloats(const RoomBlock<Capacity, Counts>& block, std::vector<float>& destination)
{
    const int n = block.elementCount();
    destination.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        destination[static_cast<std::size_t>(i)] = static_cast<float>(block.values[i]);
}

template <int Capacity, int Counts>
void copyToInts(const RoomBlock<Capacity, Counts>& block, std::vector<int>& destination)
{
    const int n = block.elementCount();
    destination.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        destination[static_cast<std::size_t>(i)] = toInt(block.values[i]);
}

template <int Capacity>
void copyToMatrix(const RoomBlock<Capacity>& block, QRTFloatMatrix& matrix)
{
    matrix.resize(std::max(0, block.counts[0]), std::max(0, block.counts[1]));
    const int n = std::min(block.elementCount(), static_cast<int>(matrix.data.size()));
    std::fill(matrix.data.begin(), matrix.data.end(), 0.0f);
    for (int i = 0; i < n; ++i)
        matrix.data[static_cast<std::size_t>(i)] = static_cast<float>(block.values[i]);
}

bool allFinite(const QRTFloatMatrix& m) noexcept
{
    for (float v : m.data)
        if (! std::isfinite(v))
            return false;
    return true;
}

// Takes a build's mixing matrix over only when every gain is a number (a room
// model kernel that did not converge fills its results with NaN, and one NaN
// gain silences or blows up the whole network). Otherwise the last good
// matrix of that size stays; without one, the bad gains count as 0.
template <int Capacity>
void takeFiniteMatrix(const RoomBlock<Capacity>& block, QRTFloatMatrix& matrix, QRTFloatMatrix& incoming)
{
    copyToMatrix(block, incoming);
    if (! allFinite(incoming))
    {
        if (matrix.rows == incoming.rows && matrix.cols == incoming.cols)
            return;
        for (float& v : incoming.data)
            if (! std::isfinite(v))
                v = 0.0f;
    }
    // Copied, not swapped: both keep their capacity, so steady builds allocate nothing.
    matrix.rows = incoming.rows;
    matrix.cols = incoming.cols;
    matrix.data.assign(incoming.data.begin(), incoming.data.end());
}

// A working signal of the largest chunk for this many channels, so that the
// per-chunk resizes only move within the capacity.
void reserveSignal(QRTFloatMatrix& m, int channels)
{
    m.data.reserve(static_cast<std::size_t>(ReverbEngineCore::maxChunkLength) * static_cast<std::size_t>(std::max(1, channels)));
}

void zeroSignal(QRTFloatMatrix& m, int rows, int cols) noexcept
{
    // Within the reserved capacity this neither allocates nor throws.
    m.resize(rows, cols);
    std::fill(m.data.begin(), m.data.end(), 0.0f);
}
} // namespace

ReverbEngineCore::ReverbEngineCore() = default;

bool ReverbEngineCore::isNewVersion(std::uint64_t version, std::uint64_t& configured) noexcept
{
    // 0: the record does not know; take it over.
    const bool isNew = version == 0 || version != configured;
    configured = version;
    return isNew;
}

int ReverbEngineCore::chunkLengthFor(int shortestDelay) noexcept
{
    if (shortestDelay < 1)
        return 1;
    const int power = static_cast<int>(std::pow(2.0, std::floor(std::log2(static_cast<double>(shortestDelay)))));
    return std::min(maxChunkLength, std::max(1, power));
}

void ReverbEngineCore::configure(const RoomModelOutputs& o)
{
    lineCount = toInt(o.fdnLineCount);
    tapsPerLine = toInt(o.sourceCount);
    dryChannels = toInt(o.dryOutputCount);
    wetChannels = toInt(o.wetOutputCount);
    inputChannels = toInt(o.dryInputCount);
    loopFilterLength = toInt(o.decayFilterLength);
    outputFilterLength = toInt(o.spectralFilterLength);
    directOnly = toInt(o.enhancementMode);
    blockHint = toInt(o.shortestFdnDelay);

    const bool newFeedbackMatrix = isNewVersion(o.fdnMatrixVersion, feedbackMatrixVersion);
    const bool newOutputFilters = isNewVersion(o.spectralFiltersVersion, outputFiltersVersion);
    const bool newLoopFilters = isNewVersion(o.decayFiltersVersion, loopFiltersVersion);
    if (newFeedbackMatrix)
        takeFiniteMatrix(o.fdnMatrix, feedbackMatrix, incomingMatrix);

    modulationRate = static_cast<float>(o.modulationRate);
    modulationDepth = static_cast<float>(o.modulationAmplitude);
    modulationType = toInt(o.modulationType);
    tapAfterMatrix = toInt(o.randomizeEarlyReflections);

    copyToInts(o.fdnDelays, lineDelays);
    copyToInts(o.directDelays, directDelays);
    copyToInts(o.reflectionDelays, reflectionDelays);
    copyToFloats(o.reflectionGains, reflectionGains);
    copyToFloats(o.lineDirections, lineDirections);
    if (newOutputFilters)
        copyToFloats(o.spectralFilters, outputFilterResponses);
    if (newLoopFilters)
        copyToFloats(o.decayFilters, loopFilterResponses);

    takeFiniteMatrix(o.wetMatrix, wetMatrix, incomingMatrix);
    takeFiniteMatrix(o.dryMatrix, dryMatrix, incomingMatrix);

    directLines.resize(inputChannels);
    feedbackLines.resize(lineCount);
    feedbackLines.prepareWithTaps(blockHint, lineDelays, tapsPerLine, reflectionDelays, reflectionGains);
    directLines.prepareEach(blockHint, directDelays);

    filterChannelCounts.assign(1, lineCount);
    if (newLoopFilters)
        loopFilters.setFilters(loopFilterLength, filterChannelCounts, loopFilterResponses);
    if (newOutputFilters)
        outputFilters.setFilters(outputFilterLength, filterChannelCounts, outputFilterResponses);

    if (newFeedbackMatrix)
        feedbackMixer.setMatrix(feedbackMatrix);
    dryMixer.setMatrix(dryMatrix);
    wetMixer.setMatrix(wetMatrix);

    modulator.setup(lineCount, modulationRate, modulationDepth, modulationType);

    if (smoothingOn != 0)
    {
        feedbackLines.setModes(3, 1, crossfadeLength);
        directLines.setModes(3, 3, crossfadeLength);
        dryMixer.setCrossfade(1, crossfadeLength);
        wetMixer.setCrossfade(1, crossfadeLength);
        feedbackMixer.setCrossfade(1, crossfadeLength);
    }
    else
    {
        feedbackLines.setModes(0, 0, 1);
        directLines.setModes(0, 0, 1);
        dryMixer.setCrossfade(0, 1);
        wetMixer.setCrossfade(0, 1);
        feedbackMixer.setCrossfade(0, 1);
    }

    updateDrainLength();

    reserveSignal(lineOut, lineCount);
    reserveSignal(loopIn, lineCount);
    reserveSignal(directOut, inputChannels);
    reserveSignal(inMatrix, inputChannels);
    reserveSignal(wetOut, wetChannels);
    reserveSignal(dryOut, dryChannels);
}

void ReverbEngineCore::setup(int smoothing, int crossfadeSamples)
{
    smoothingOn = static_cast<std::uint8_t>(smoothing & 0xff);
    crossfadeLength = crossfadeSamples;
    const int on = smoothingOn;
    const int length = on != 0 ? crossfadeLength : 1;
    feedbackLines.setModes(on != 0 ? 3 : 0, on, length);
    directLines.setModes(on != 0 ? 3 : 0, on != 0 ? 3 : 0, length);
    dryMixer.setCrossfade(on, length);
    wetMixer.setCrossfade(on, length);
    feedbackMixer.setCrossfade(on, length);
}

void ReverbEngineCore::updateDrainLength() noexcept
{
    long longest = 0;
    for (const auto* delays : { &lineDelays, &directDelays, &reflectionDelays })
        for (const int d : *delays)
            longest = std::max<long>(longest, d);
    // A feedback round trip, the longest tap and both filters, plus the
    // crossfades and a chunk of slack: what is in the core after that much
    // quiet came from quiet.
    drainSamples = 2 * longest + 2L * (std::max(0, loopFilterLength) + std::max(0, outputFilterLength))
                   + 2L * std::max(0, crossfadeLength) + maxChunkLength;
}

void ReverbEngineCore::setIdleWhenSilent(bool on) noexcept
{
    idleWhenSilent = on;
    if (! on && idle)
        leaveIdle();
    quietSamples = 0;
}

void ReverbEngineCore::leaveIdle() noexcept
{
    // Everything that moves with time catches up with the silence it skipped.
    directLines.skipSilence(idleSamples);
    feedbackLines.skipSilence(idleSamples);
    dryMixer.skipSilence(idleSamples);
    wetMixer.skipSilence(idleSamples);
    feedbackMixer.skipSilence(idleSamples);
    modulator.skipSilence(idleSamples);
    idle = false;
    idleSamples = 0;
    quietSamples = 0;
}

float ReverbEngineCore::chunkSignalPeak() const noexcept
{
    // NaN compares false below: a broken signal never counts as quiet.
    float peak = 0.0f;
    for (const auto* m : { &dryOut, &wetOut, &lineOut, &loopIn })
        peak = std::max(peak, Platform::maximumAbsoluteOrNaN(m->data.data(), static_cast<int>(m->data.size())));
    return peak;
}

void ReverbEngineCore::reset() noexcept
{
    loopFilters.clear();
    outputFilters.clear();
    directLines.clear();
    feedbackLines.clear();
}

void ReverbEngineCore::process(int n, const float* in, float* out, float* out2) noexcept
{
    if (n < 1)
        return;
    const Platform::ScopedFlushToZero flushToZero;
    // A block whose every input stays below the threshold enters as
    // silence: many sources' noise floors (the kernel's anti-denormal
    // offset) would otherwise add up to a floor the tail never falls below.
    const bool quietInput = Platform::maximumAbsoluteOrNaN(in, inputChannels * n) <= silenceThreshold;
    const bool watch = idleWhenSilent && directOnly == 0;
    if (idle)
    {
        if (quietInput)
        {
            Platform::fill(0.0f, out, dryChannels * n);
            Platform::fill(0.0f, out2, wetChannels * n);
            idleSamples += n;
            return;
        }
        leaveIdle();
    }

    measureChunks = watch && quietInput;
    gateInput = quietInput;
    chunkPeak = 0.0f;
    forEachChunk(n, chunkLengthFor(blockHint),
                 [&](int start, int f) { processChunk(start, f, n, in, out, out2); });
    if (! measureChunks || ! (chunkPeak <= silenceThreshold))
    {
        quietSamples = 0;
        return;
    }
    quietSamples += n;
    if (quietSamples >= drainSamples)
    {
        idle = true;
        idleSamples = 0;
    }
}

void ReverbEngineCore::processChunk(int s, int f, int n, const float* in, float* out, float* out2) noexcept
{
    zeroSignal(wetOut, f, wetChannels);
    zeroSignal(dryOut, f, dryChannels);
    if (gateInput)
        zeroSignal(inMatrix, f, inputChannels);
    else
    {
        inMatrix.resize(f, inputChannels);
        for (int c = 0; c < inputChannels; ++c)
            std::memcpy(inMatrix.column(c), in + static_cast<long>(c) * n + s, sizeof(float) * static_cast<std::size_t>(f));
    }

    if (directOnly == 0)
    {
        zeroSignal(directOut, f, inputChannels);
        directLines.writeTap0(inMatrix.data.data(), f);
        directLines.readAll(directOut.data.data(), f);
        directLines.advance(f);
        dryMixer.apply(directOut, dryOut);
        reverberationChunk(f);
    }

    for (int c = 0; c < dryChannels; ++c)
        std::memcpy(out + static_cast<long>(c) * n + s, dryOut.column(c), sizeof(float) * static_cast<std::size_t>(f));
    for (int c = 0; c < wetChannels; ++c)
        std::memcpy(out2 + static_cast<long>(c) * n + s, wetOut.column(c), sizeof(float) * static_cast<std::size_t>(f));
    if (measureChunks)
        chunkPeak = std::max(chunkPeak, chunkSignalPeak());
}

void ReverbEngineCore::reverberationChunk(int f) noexcept
{
    const int lines = feedbackLines.size();
    zeroSignal(lineOut, f, lines);
    zeroSignal(loopIn, f, lines);

    feedbackLines.writeReflectionTaps(inMatrix.data.data(), f, inputChannels);
    feedbackLines.readAll(lineOut.data.data(), f);
    loopFilters.process(lineOut.data.data(), lineOut.data.data(), f);
    feedbackMixer.apply(lineOut, loopIn);
    if (modulationType > 0)
        modulator.process(loopIn.data.data(), loopIn.data.data(), f);
    feedbackLines.writeTap0(loopIn.data.data(), f);
    if (tapAfterMatrix != 0)
    {
        lineOut.resize(loopIn.rows, loopIn.cols);
        std::copy(loopIn.data.begin(), loopIn.data.end(), lineOut.data.begin());
    }
    outputFilters.process(lineOut.data.data(), lineOut.data.data(), f);
    wetMixer.apply(lineOut, wetOut);
    feedbackLines.advance(f);
}
