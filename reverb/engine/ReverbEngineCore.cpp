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

// The room model's blocks are bounded: a vector with the room of its block
// takes every build over without allocating.
template <typename Block, typename T>
void reserveFor(std::vector<T>& destination)
{
    destination.reserve(static_cast<std::size_t>(Block::capacity));
}

template <typename Block>
void reserveFor(QRTFloatMatrix& matrix)
{
    matrix.data.reserve(static_cast<std::size_t>(Block::capacity));
}

// A mixer made off the audio thread replaces the core's when the matrix
// changes size (a new size restarts a mixer anyway, so nothing is lost).
// One made for an earlier build of that size switches to this build's gains.
void adoptMixer(QRTMatrixMixer& mixer, const QRTFloatMatrix& m, QRTMatrixMixer& spare, bool& ready)
{
    const QRTFloatMatrix& now = mixer.getCurrent();
    if (! ready || (now.rows == m.rows && now.cols == m.cols))
        return;
    const QRTFloatMatrix& made = spare.getCurrent();
    if (made.rows != m.rows || made.cols != m.cols)
        return;
    std::swap(mixer, spare);
    ready = false;
    if (mixer.getCurrent().data != m.data)
        mixer.restart(m);
}

template <int Capacity>
void makeSpareMixer(const RoomBlock<Capacity>& block, int on, int crossfadeLength, QRTMatrixMixer& mixer)
{
    // As takeFiniteMatrix for a new size: bad gains count as 0.
    QRTFloatMatrix m;
    copyToMatrix(block, m);
    for (float& v : m.data)
        if (! std::isfinite(v))
            v = 0.0f;
    mixer = QRTMatrixMixer();
    mixer.setMatrix(m);
    mixer.setCrossfade(on != 0 ? 1 : 0, on != 0 ? crossfadeLength : 1);
}

// Filters made off the audio thread replace the core's when setFilters
// would rebuild them for a new shape; the running tails move over. Ones made
// for an earlier build of that shape take this build's responses in place.
void adoptFilters(QRTConvolutionArray& filters, int length, const std::vector<int>& counts, bool isNew,
                  QRTConvolutionArray& spare, bool& ready)
{
    if (! isNew || ! ready || filters.hasShape(length, counts) || ! spare.hasShape(length, counts))
        return;
    filters.adoptFilters(spare);
    ready = false;
}

void zeroSignal(QRTFloatMatrix& m, int rows, int cols) noexcept
{
    // Within the reserved capacity this neither allocates nor throws.
    m.resize(rows, cols);
    std::fill(m.data.begin(), m.data.end(), 0.0f);
}

// For a signal the next step overwrites whole (a mixer's product, a read of
// every line): its shape only.
void shapeSignal(QRTFloatMatrix& m, int rows, int cols) noexcept { m.resize(rows, cols); }
} // namespace

ReverbEngineCore::ReverbEngineCore()
{
    reserveFor<decltype(RoomModelOutputs::directDelays)>(directDelays);
    reserveFor<decltype(RoomModelOutputs::reflectionDelays)>(reflectionDelays);
    reserveFor<decltype(RoomModelOutputs::reflectionGains)>(reflectionGains);
    reserveFor<decltype(RoomModelOutputs::lineDirections)>(lineDirections);
    reserveFor<decltype(RoomModelOutputs::fdnDelays)>(lineDelays);
    reserveFor<decltype(RoomModelOutputs::spectralFilters)>(outputFilterResponses);
    reserveFor<decltype(RoomModelOutputs::decayFilters)>(loopFilterResponses);
    reserveFor<decltype(RoomModelOutputs::wetMatrix)>(wetMatrix);
    reserveFor<decltype(RoomModelOutputs::dryMatrix)>(dryMatrix);
    reserveFor<decltype(RoomModelOutputs::fdnMatrix)>(feedbackMatrix);
    reserveFor<decltype(RoomModelOutputs::dryMatrix)>(incomingMatrix);
    directLines.reserve(maxSources, 0);
    modulator.reserve(maxLines);
    reserveSignal(lineOut, maxLines);
    reserveSignal(loopIn, maxLines);
    reserveSignal(directOut, maxSources);
    reserveSignal(inMatrix, maxSources);
    inputPeaks.reserve(static_cast<std::size_t>(maxSources) * maxKeptChunks);
}

ReverbEngineCore::Spares::Spares()
    : loopFilters(std::make_unique<QRTConvolutionArray>()), outputFilters(std::make_unique<QRTConvolutionArray>())
{
    freshDirectLines.reserve(static_cast<std::size_t>(maxSources));
    retiredDirectLines.reserve(static_cast<std::size_t>(maxSources));
    freshFeedbackLines.reserve(static_cast<std::size_t>(maxLines));
    retiredFeedbackLines.reserve(static_cast<std::size_t>(maxLines));
    directRings.resize(static_cast<std::size_t>(maxSources));
    feedbackRings.resize(static_cast<std::size_t>(maxLines));
}

ReverbEngineCore::RingLengths::RingLengths()
    : direct(static_cast<std::size_t>(maxSources), 0), feedback(static_cast<std::size_t>(maxLines), 0)
{
}

namespace
{
// Calls fn(kind, line, needed) for every line of outputs (kind 0: direct,
// 1: feedback) with the ring length its prepare needs.
template <typename Fn>
void forEachRing(const RoomModelOutputs& o, Fn&& fn)
{
    const int block = toInt(o.shortestFdnDelay);
    const int inputs = std::min(toInt(o.dryInputCount), ReverbEngineCore::maxSources);
    for (int i = 0; i < inputs; ++i)
    {
        const long delay = i < o.directDelays.elementCount() ? toInt(o.directDelays.values[i]) : 0;
        fn(0, i, QRTMultiTapDelay::ringLengthFor(block, delay));
    }
    const int lines = std::min(toInt(o.fdnLineCount), ReverbEngineCore::maxLines);
    const int taps = std::max(0, toInt(o.sourceCount));
    const int reflections = o.reflectionDelays.elementCount();
    for (int i = 0; i < lines; ++i)
    {
        long longest = i < o.fdnDelays.elementCount() ? toInt(o.fdnDelays.values[i]) : 0;
        for (long j = 0; j < taps; ++j)
        {
            const long at = static_cast<long>(i) * taps + j;
            if (at >= reflections)
                break;
            longest = std::max<long>(longest, toInt(o.reflectionDelays.values[at]));
        }
        fn(1, i, QRTMultiTapDelay::ringLengthFor(block, longest));
    }
}
} // namespace

void ReverbEngineCore::trackRings(const RoomModelOutputs& o, const Shape& previous, RingLengths& rings)
{
    forEachRing(o, [&](int kind, int i, long needed) {
        auto& tracked = kind == 0 ? rings.direct : rings.feedback;
        const int existing = kind == 0 ? previous.inputs : previous.lines;
        auto& length = tracked[static_cast<std::size_t>(i)];
        length = i >= existing ? needed : std::max(length, needed);
    });
}

ReverbEngineCore::Shape ReverbEngineCore::shapeOf(const RoomModelOutputs& o) noexcept
{
    Shape shape;
    shape.inputs = toInt(o.dryInputCount);
    shape.lines = toInt(o.fdnLineCount);
    shape.feedbackRows = std::max(0, o.fdnMatrix.counts[0]);
    shape.feedbackColumns = std::max(0, o.fdnMatrix.counts[1]);
    shape.loopFilterLength = toInt(o.decayFilterLength);
    shape.outputFilterLength = toInt(o.spectralFilterLength);
    shape.dryRows = std::max(0, o.dryMatrix.counts[0]);
    shape.dryColumns = std::max(0, o.dryMatrix.counts[1]);
    shape.wetRows = std::max(0, o.wetMatrix.counts[0]);
    shape.wetColumns = std::max(0, o.wetMatrix.counts[1]);
    return shape;
}

void ReverbEngineCore::prepareSpares(const RoomModelOutputs& o, const Shape& previous, RingLengths& rings,
                                     int smoothing, int crossfadeSamples, Spares& spares)
{
    // What the last configure took out is freed here, off the audio thread.
    for (auto* storages : { &spares.directRings, &spares.feedbackRings })
        for (auto& storage : *storages)
            std::vector<float>().swap(storage);
    // A line already there whose delays outgrow its ring gets the storage
    // for the longer one; a new line's ring is made with it.
    forEachRing(o, [&](int kind, int i, long needed) {
        auto& tracked = kind == 0 ? rings.direct : rings.feedback;
        const int existing = kind == 0 ? previous.inputs : previous.lines;
        auto& length = tracked[static_cast<std::size_t>(i)];
        if (i < existing && needed > length)
            (kind == 0 ? spares.directRings : spares.feedbackRings)[static_cast<std::size_t>(i)].reserve(
                static_cast<std::size_t>(needed));
        length = i >= existing ? needed : std::max(length, needed);
    });
    spares.retiredDirectLines.clear();
    spares.retiredFeedbackLines.clear();
    // Blocks made for an earlier build (one the core skipped, or that a
    // configure left unused) were made against another shape: all go, and
    // the spares hold exactly what the step from previous to outputs needs.
    spares.freshDirectLines.clear();
    spares.freshFeedbackLines.clear();
    for (QRTMatrixMixer* mixer : { &spares.dryMixer, &spares.wetMixer, &spares.feedbackMixer })
        *mixer = QRTMatrixMixer();
    for (auto* filters : { &spares.loopFilters, &spares.outputFilters })
        *filters = std::make_unique<QRTConvolutionArray>();
    spares.modulator.setup(0, 0.0f, 1.0f, 0);
    for (bool* ready : { &spares.dryMixerReady, &spares.wetMixerReady, &spares.feedbackMixerReady,
                         &spares.loopFiltersReady, &spares.outputFiltersReady, &spares.modulatorReady })
        *ready = false;

    const Shape shape = shapeOf(o);
    const int on = smoothing & 0xff;
    const int length = on != 0 ? crossfadeSamples : 1;
    const auto newLines = static_cast<std::size_t>(std::max(0, shape.inputs - previous.inputs));
    if (spares.freshDirectLines.size() < newLines)
    {
        // Rings long enough for every source's direct path: the configure's
        // prepare then only sets the taps.
        std::vector<int> delays;
        copyToInts(o.directDelays, delays);
        int longest = 0;
        for (const int d : delays)
            longest = std::max(longest, d);
        const int block = toInt(o.shortestFdnDelay);
        while (spares.freshDirectLines.size() < newLines)
        {
            QRTMultiTapDelay line;
            line.prepare(block, longest);
            line.setModes(on != 0 ? 3 : 0, on != 0 ? 3 : 0, length);
            spares.freshDirectLines.push_back(std::move(line));
        }
    }
    const auto newFeedbackLines = static_cast<std::size_t>(std::max(0, shape.lines - previous.lines));
    if (spares.freshFeedbackLines.size() < newFeedbackLines)
    {
        std::vector<int> delays, reflections;
        copyToInts(o.fdnDelays, delays);
        copyToInts(o.reflectionDelays, reflections);
        int longest = 0;
        for (const auto* d : { &delays, &reflections })
            for (const int v : *d)
                longest = std::max(longest, v);
        const int block = toInt(o.shortestFdnDelay);
        while (spares.freshFeedbackLines.size() < newFeedbackLines)
        {
            QRTMultiTapDelay line;
            line.reserveTaps(maxSources);
            line.prepare(block, longest);
            line.setModes(on != 0 ? 3 : 0, on != 0 ? 1 : 0, length);
            spares.freshFeedbackLines.push_back(std::move(line));
        }
    }
    if (shape.feedbackRows != previous.feedbackRows || shape.feedbackColumns != previous.feedbackColumns)
    {
        makeSpareMixer(o.fdnMatrix, on, crossfadeSamples, spares.feedbackMixer);
        spares.feedbackMixerReady = true;
    }
    if (shape.lines != previous.lines || shape.loopFilterLength != previous.loopFilterLength)
    {
        std::vector<float> responses;
        copyToFloats(o.decayFilters, responses);
        spares.loopFilters->setFilters(shape.loopFilterLength, { shape.lines }, responses);
        spares.loopFilters->reserveTails(previous.loopFilterLength);
        spares.loopFiltersReady = true;
    }
    if (shape.lines != previous.lines || shape.outputFilterLength != previous.outputFilterLength)
    {
        std::vector<float> responses;
        copyToFloats(o.spectralFilters, responses);
        spares.outputFilters->setFilters(shape.outputFilterLength, { shape.lines }, responses);
        spares.outputFilters->reserveTails(previous.outputFilterLength);
        spares.outputFiltersReady = true;
    }
    if (shape.lines != previous.lines)
    {
        spares.modulator.setup(shape.lines, static_cast<float>(o.modulationRate),
                               static_cast<float>(o.modulationAmplitude), toInt(o.modulationType));
        spares.modulatorReady = true;
    }
    if (shape.dryRows != previous.dryRows || shape.dryColumns != previous.dryColumns)
    {
        makeSpareMixer(o.dryMatrix, on, crossfadeSamples, spares.dryMixer);
        spares.dryMixerReady = true;
    }
    if (shape.wetRows != previous.wetRows || shape.wetColumns != previous.wetColumns)
    {
        makeSpareMixer(o.wetMatrix, on, crossfadeSamples, spares.wetMixer);
        spares.wetMixerReady = true;
    }
}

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

void ReverbEngineCore::configure(const RoomModelOutputs& o, Spares* spares)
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

    if (spares != nullptr)
        directLines.resize(inputChannels, spares->freshDirectLines, spares->retiredDirectLines);
    else
        directLines.resize(inputChannels);
    if (spares != nullptr)
        feedbackLines.resize(lineCount, spares->freshFeedbackLines, spares->retiredFeedbackLines);
    else
        feedbackLines.resize(lineCount);
    feedbackLines.reserve(maxLines, maxSources);
    // A ring that must grow moves into storage made off the audio thread;
    // the old one goes back with the spares.
    if (spares != nullptr)
    {
        feedbackLines.exchangeSpareRings(spares->feedbackRings);
        directLines.exchangeSpareRings(spares->directRings);
    }
    feedbackLines.prepareWithTaps(blockHint, lineDelays, tapsPerLine, reflectionDelays, reflectionGains,
                                  chunkLengthFor(blockHint));
    directLines.prepareEach(blockHint, directDelays);
    if (spares != nullptr)
    {
        feedbackLines.exchangeSpareRings(spares->feedbackRings);
        directLines.exchangeSpareRings(spares->directRings);
    }

    filterChannelCounts.assign(1, lineCount);
    if (spares != nullptr)
    {
        adoptFilters(loopFilters, loopFilterLength, filterChannelCounts, newLoopFilters, *spares->loopFilters,
                     spares->loopFiltersReady);
        adoptFilters(outputFilters, outputFilterLength, filterChannelCounts, newOutputFilters,
                     *spares->outputFilters, spares->outputFiltersReady);
    }
    if (newLoopFilters)
        loopFilters.setFilters(loopFilterLength, filterChannelCounts, loopFilterResponses);
    if (newOutputFilters)
        outputFilters.setFilters(outputFilterLength, filterChannelCounts, outputFilterResponses);

    if (newFeedbackMatrix && spares != nullptr)
        adoptMixer(feedbackMixer, feedbackMatrix, spares->feedbackMixer, spares->feedbackMixerReady);
    if (newFeedbackMatrix)
        feedbackMixer.setMatrix(feedbackMatrix);
    if (spares != nullptr)
    {
        adoptMixer(dryMixer, dryMatrix, spares->dryMixer, spares->dryMixerReady);
        adoptMixer(wetMixer, wetMatrix, spares->wetMixer, spares->wetMixerReady);
    }
    dryMixer.setMatrix(dryMatrix);
    wetMixer.setMatrix(wetMatrix);

    if (spares != nullptr && spares->modulatorReady && modulator.getNumLines() != lineCount
        && spares->modulator.getNumLines() == lineCount)
    {
        modulator.adoptTransforms(spares->modulator);
        spares->modulatorReady = false;
    }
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

float ReverbEngineCore::chunkSignalPeak(const float* dry, const float* wet, int f, int stride) const noexcept
{
    // NaN compares false below: a broken signal never counts as quiet.
    float peak = 0.0f;
    for (int c = 0; c < dryChannels; ++c)
        peak = std::max(peak, Platform::maximumAbsoluteOrNaN(dry + static_cast<long>(c) * stride, f));
    for (int c = 0; c < wetChannels; ++c)
        peak = std::max(peak, Platform::maximumAbsoluteOrNaN(wet + static_cast<long>(c) * stride, f));
    for (const auto* m : { &lineOut, &loopIn })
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

void ReverbEngineCore::restart()
{
    reset();
    directLines.restart();
    feedbackLines.restart();
    for (auto* mixer : { &dryMixer, &wetMixer, &feedbackMixer })
        mixer->restart(mixer->getCurrent());
    modulator.restartPhase();
    idle = false;
    idleSamples = 0;
    quietSamples = 0;
}

void ReverbEngineCore::process(int n, const float* in, float* out, float* out2) noexcept
{
    if (n < 1)
        return;
    const Platform::ScopedFlushToZero flushToZero;
    // A block whose every input stays below the threshold enters as
    // silence: many sources' noise floors (the kernel's anti-denormal
    // offset) would otherwise add up to a floor the tail never falls below.
    // Scanned per chunk where the peaks fit their reserve: the reflection
    // taps then take each column's silence from them.
    const int chunk = chunkLengthFor(blockHint);
    const int chunks = (n + chunk - 1) / chunk;
    inputPeaksKept = chunks <= maxKeptChunks
        && static_cast<std::size_t>(chunks) * static_cast<std::size_t>(std::max(0, inputChannels))
            <= inputPeaks.capacity();
    bool quietInput = true;
    if (inputPeaksKept)
    {
        inputPeaks.resize(static_cast<std::size_t>(chunks) * static_cast<std::size_t>(std::max(0, inputChannels)));
        for (int k = 0; k < chunks; ++k)
        {
            const int start = k * chunk;
            const int f = std::min(chunk, n - start);
            float* peaks = inputPeaks.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(inputChannels);
            for (int c = 0; c < inputChannels; ++c)
            {
                peaks[c] = Platform::maximumAbsoluteOrNaN(in + static_cast<long>(c) * n + start, f);
                quietInput = quietInput && peaks[c] <= silenceThreshold;
            }
        }
    }
    else
        quietInput = Platform::maximumAbsoluteOrNaN(in, inputChannels * n) <= silenceThreshold;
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
    forEachChunk(n, chunk, [&](int start, int f) {
        // A gated chunk is silence, whatever its small input held.
        chunkInputPeaks = inputPeaksKept && ! gateInput
            ? inputPeaks.data() + static_cast<std::size_t>(start / chunk) * static_cast<std::size_t>(inputChannels)
            : nullptr;
        processChunk(start, f, n, in, out, out2);
    });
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
    // The lines read the chunk where it lies in the block; a gated chunk is
    // silence of its own. Direct lines beyond the inputs (never after a
    // whole configure) must not read past the block: they read a copy.
    const bool inPlace = ! gateInput && directLines.size() <= inputChannels;
    if (gateInput)
        zeroSignal(inMatrix, f, inputChannels);
    else if (! inPlace)
    {
        inMatrix.resize(f, inputChannels);
        for (int c = 0; c < inputChannels; ++c)
            std::memcpy(inMatrix.column(c), in + static_cast<long>(c) * n + s,
                        sizeof(float) * static_cast<std::size_t>(f));
    }
    chunkInput = inPlace ? in + s : inMatrix.data.data();
    chunkInputStride = inPlace ? n : f;

    // The mixers write the block's chunk whole, after the last read of the
    // input (the block may be the input's); without them it is silence.
    if (directOnly == 0)
    {
        if (directLines.size() == inputChannels)
            shapeSignal(directOut, f, inputChannels);
        else
            zeroSignal(directOut, f, inputChannels);
        directLines.writeTap0(chunkInput, f, chunkInputStride);
        directLines.readAll(directOut.data.data(), f);
        directLines.advance(f);
        reverberationChunk(f);
        wetMixer.apply(lineOut, out2 + s, wetChannels, n);
        dryMixer.apply(directOut, out + s, dryChannels, n);
    }
    else
    {
        for (int c = 0; c < dryChannels; ++c)
            Platform::fill(0.0f, out + static_cast<long>(c) * n + s, f);
        for (int c = 0; c < wetChannels; ++c)
            Platform::fill(0.0f, out2 + static_cast<long>(c) * n + s, f);
    }
    if (measureChunks)
        chunkPeak = std::max(chunkPeak, chunkSignalPeak(out + s, out2 + s, f, n));
}

void ReverbEngineCore::reverberationChunk(int f) noexcept
{
    const int lines = feedbackLines.size();
    // Every line's read fills its column, and the mixer writes its product whole.
    shapeSignal(lineOut, f, lines);
    shapeSignal(loopIn, f, lines);

    feedbackLines.writeReflectionTaps(chunkInput, f, inputChannels, chunkInputPeaks, chunkInputStride);
    feedbackLines.readAll(lineOut.data.data(), f);
    loopFilters.process(lineOut.data.data(), lineOut.data.data(), f);
    feedbackMixer.apply(lineOut, loopIn);
    if (modulationType > 0)
        modulator.process(loopIn.data.data(), loopIn.data.data(), f);
    feedbackLines.writeTap0(loopIn.data.data(), f);
    // Tapped after the matrix, the output filters read the lines' new input
    // (the lines have taken it already) and write their own output.
    const float* tapped = tapAfterMatrix != 0 ? loopIn.data.data() : lineOut.data.data();
    outputFilters.process(tapped, lineOut.data.data(), f);
    feedbackLines.advance(f);
}
