#include "dsp/Implementation.h"

#include "dsp/EqualiserChain.h"
#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Duvo
{
namespace
{
constexpr int initialFilterLength = 8192;
// The low-frequency path: a fourth-order low-pass at 200 Hz, 0.6 ms late, at -16.5 dB.
constexpr float lowPathDelaySeconds = 0.0006f;
const float lowPathGain = std::pow(10.0f, -0.825f);

// A rate without tables borrows the tables of the nearest rate that has them
// (by ratio), so headphones never go silent at an unusual rate.
int tableRateFor(int rate) noexcept
{
    if (headResponseRateIndex(rate) >= 0)
        return rate;
    int best = headResponseRates[0];
    double bestDistance = 1e300;
    for (int r : headResponseRates)
    {
        const double distance = std::abs(std::log(static_cast<double>(std::max(rate, 1)) / r));
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = r;
        }
    }
    return best;
}

// A direction bus with its share of the diffuse sum: the rendered buses and the
// histories remade from the inputs' take it the same way, to the bit.
void mixDiffuse(float* bus, const float* diffuse, float directGain, float diffuseGain, int n) noexcept
{
    for (int s = 0; s < n; ++s)
        bus[s] = directGain * bus[s] + diffuseGain * diffuse[s];
}
} // namespace

Lib* Lib::create()
{
    return new Implementation();
}

Implementation::Implementation()
    : inputCopy(maxBlockSamples, 0.0f),
      directionBuses(numEarChannels * maxBlockSamples, 0.0f),
      diffuseBus(maxBlockSamples, 0.0f)
{
    // Flush-to-zero for the set-up work only: the constructing thread is the
    // host's, and its mode is not ours to change for good.
    Platform::ScopedFlushToZero flushToZero;
    for (auto& p : parameters)
        p.store(0.0f);
    for (auto& f : parameterChanged)
        f.store(false);
    lowSum.assign(maxBlockSamples, 0.0f);

    std::vector<const float*> slots(numEarChannels);
    for (int k = 0; k < numEarChannels; ++k)
        slots[static_cast<size_t>(k)] = directions.getEarSlot(k);
    // Every size a table reload can ask for (filter and chunk of 2048 to 8192
    // samples), so reloads on the audio thread never enter FFTW's planner.
    convolver.planFftSizes(2048, 2 * initialFilterLength);
    convolver.setup(slots.data(), initialFilterLength, initialFilterLength);
    // Set up with the tables (its buffers are sized for the rate in use).
    inputConvolver.planFftSizes(2048, 2 * initialFilterLength);

    // The first block computes the pre-delay base time.
    parameterChanged[5].store(true);
}

void Implementation::setIntSetting(int value)
{
    if (sampleRate.load() == value)
        return;
    sampleRate.exchange(value);
    sampleRateChanged.exchange(true);
}

void Implementation::setParameter(int index, float newValue)
{
    if (index < 0 || index >= numParameters)
        return;
    // An ordered comparison: NaN always counts as a change.
    if (parameters[static_cast<size_t>(index)].load() == newValue)
        return;
    parameters[static_cast<size_t>(index)].exchange(newValue);
    parameterChanged[static_cast<size_t>(index)].exchange(true);
}

float Implementation::getParameter(int index)
{
    if (index < 0 || index >= numParameters)
        return 0.0f;
    return value(index);
}

bool Implementation::isParameterChangePending(int index) const noexcept
{
    return index >= 0 && index < numParameters && parameterChanged[static_cast<size_t>(index)].load();
}

void Implementation::process(const std::vector<InputChannel>& inputs, float* left, float* right, int numSamples)
{
    if (numSamples <= 0 || left == nullptr || right == nullptr)
        return;
    Platform::ScopedFlushToZero flushToZero;
    try
    {
        if (numSamples <= maxBlockSamples)
        {
            processBlock(inputs, left, right, numSamples);
            return;
        }
        // The caller should keep to 4096; a longer block is rendered in slices
        // with the per-sample position arrays advanced alongside the audio.
        sliceInputs.assign(inputs.begin(), inputs.end());
        for (int start = 0; start < numSamples; start += maxBlockSamples)
        {
            const int n = std::min(maxBlockSamples, numSamples - start);
            for (size_t i = 0; i < inputs.size(); ++i)
            {
                const auto& whole = inputs[i];
                auto& slice = sliceInputs[i];
                slice.audio = whole.audio != nullptr ? whole.audio + start : nullptr;
                const bool perSample = whole.mode != 0 && whole.mode != 1;
                if (perSample)
                {
                    slice.azimuth = whole.azimuth != nullptr ? whole.azimuth + start : nullptr;
                    slice.elevation = whole.elevation != nullptr ? whole.elevation + start : nullptr;
                    slice.distance = whole.distance != nullptr ? whole.distance + start : nullptr;
                }
            }
            processBlock(sliceInputs, left + start, right + start, n);
        }
    }
    catch (...)
    {
        // Only allocation in the channel set-up can fail here: silence this
        // block, and the next one tries again.
        std::fill(left, left + numSamples, 0.0f);
        std::fill(right, right + numSamples, 0.0f);
        numChannels = -1;
    }
}

void Implementation::resizeChannels(int channels, int n)
{
    states.resize(static_cast<size_t>(channels));
    preDelays.resize(static_cast<size_t>(channels));
    for (int i = 0; i < channels; ++i)
    {
        auto& state = states[static_cast<size_t>(i)];
        if (state == nullptr)
            state = std::make_unique<ChannelState>();
        auto& delay = preDelays[static_cast<size_t>(i)];
        if (delay == nullptr)
        {
            delay = std::make_unique<DUVOKZ::Delay4pInterpolated>(8192);
            delay->setSampleRate(static_cast<float>(currentSampleRate));
        }
        state->prepare(0.0f, 0.0f, 1.5f, n);
    }
}

void Implementation::prepareBlock(const std::vector<InputChannel>& inputs, int n)
{
    const int channels = static_cast<int>(inputs.size());
    if (channels != numChannels || n != blockLength)
    {
        resizeChannels(channels, n);
        numChannels = channels;
        blockLength = n;
    }
}

void Implementation::applySampleRate(int rate)
{
    currentSampleRate = rate;
    const auto r = static_cast<float>(rate);
    for (auto& delay : preDelays)
        delay->setSampleRate(r);
    lowDelay.setSampleRate(r);
    lowShelf.setSampleRate(r);
    for (auto& band : bands)
        band.setSampleRate(r);
    for (auto& shelf : shelves)
        shelf.setSampleRate(r);
    setupDirectionTables();
    bands[0].setParameters({ 3292.0f, 0.82f, -5.6f }, true);
    bands[1].setParameters({ 3292.0f, 0.82f, -5.6f }, true);
}

void Implementation::setupDirectionTables()
{
    tableSampleRate = tableRateFor(currentSampleRate);
    const int rateFactor = tableSampleRate >= 176400 ? 4 : tableSampleRate >= 88200 ? 2 : 1;

    consume(1);
    const bool symmetric = value(1) >= 0.5f;
    for (int d = 0; d < DirectionSet::numDirections; ++d)
    {
        int source = d;
        if (symmetric && directions.getDirection(d).azimuth > 0.0f)
        {
            const int mirror = directions.findMirror(d);
            if (mirror >= 0)
                source = mirror;
        }
        directions.loadDirectionFilters(d, source, tableSampleRate);
    }
    consume(2);

    std::array<const float*, numEarChannels> slots {};
    for (int k = 0; k < numEarChannels; ++k)
        slots[static_cast<size_t>(k)] = directions.getEarSlot(k);
    convolver.setup(slots.data(), 2048 * rateFactor, 2048 * rateFactor);
    // The same sizes, so that both take the same partitioning for a block;
    // its responses are summed from the direction filters while inputs rest.
    inputConvolver.setup(nullptr, 2048 * rateFactor, 2048 * rateFactor);
    ++tablesGeneration;

    const float mode = value(2);
    if (std::isfinite(mode))
        applyEqualiserPreset(static_cast<int>(mode));
}

void Implementation::applyEqualiserPreset(int mode)
{
    using Shelf = DUVOKZ::ShelvingFilterParamType;
    struct Preset
    {
        Shelf shelf;
        DUVOKZ::ParametricEQBandParamType band23;
        bool hasBands47;
        DUVOKZ::ParametricEQBandParamType band45, band67;
    };
    static const Preset presets[3] = {
        { { 30.0f, 2.0f, 0.0f, Shelf::lowShelf }, { 111.0f, 1.0f / 12.0f, 0.0f }, false, {}, {} },
        { { 20.0f, 2.0f, 16.0f, Shelf::lowShelf }, { 70.0f, 1.0f / 12.0f, -6.0f }, true,
          { 108.0f, 1.0f / 12.0f, 8.0f }, { 141.0f, 1.0f / 12.0f, -8.0f } },
        { { 50.0f, 2.0f, 3.0f, Shelf::lowShelf }, { 200.0f, 0.1f, -0.7f }, false, {}, {} },
    };
    if (mode < 0 || mode > 2)
        return;
    const auto& preset = presets[mode];
    shelves[0].setParameters(preset.shelf, true);
    shelves[1].setParameters(preset.shelf, true);
    bands[2].setParameters(preset.band23, true);
    bands[3].setParameters(preset.band23, true);
    if (preset.hasBands47)
    {
        bands[4].setParameters(preset.band45, true);
        bands[5].setParameters(preset.band45, true);
        bands[6].setParameters(preset.band67, true);
        bands[7].setParameters(preset.band67, true);
    }
}

int Implementation::PanRecord::numTerms() const noexcept
{
    return 3 * numInputs + (diffuse ? DirectionSet::numDirections : 0);
}

bool Implementation::PanRecord::operator==(const PanRecord& other) const noexcept
{
    // Equal bits: the responses are summed from exactly these gains.
    const auto n = static_cast<size_t>(numInputs);
    return numInputs == other.numInputs && diffuse == other.diffuse && partitioning == other.partitioning
        && tables == other.tables && std::memcmp(&directGain, &other.directGain, sizeof(float)) == 0
        && std::memcmp(&diffuseGain, &other.diffuseGain, sizeof(float)) == 0
        && std::equal(triangles.begin(), triangles.begin() + static_cast<std::ptrdiff_t>(n), other.triangles.begin())
        && std::memcmp(gains.data(), other.gains.data(), n * sizeof(gains[0])) == 0;
}

bool Implementation::describePan(PanRecord& record, bool diffuse, float directGain, float diffuseGain,
                                 int n) const noexcept
{
    const int channels = numChannels;
    if (channels < 0 || channels + (diffuse ? 1 : 0) > maxPerInputSlots)
        return false;
    record.numInputs = channels;
    record.diffuse = diffuse;
    record.partitioning = convolver.partitioningFor(n);
    record.tables = tablesGeneration;
    record.directGain = diffuse ? directGain : 1.0f;
    record.diffuseGain = diffuse ? diffuseGain : 0.0f;
    if (record.partitioning < 0 || inputConvolver.partitioningFor(n) != record.partitioning
        || ! std::isfinite(record.directGain) || ! std::isfinite(record.diffuseGain))
        return false;
    for (int i = 0; i < channels; ++i)
    {
        const auto& state = *states[static_cast<size_t>(i)];
        if (! state.isPanSteady())
            return false;
        record.triangles[static_cast<size_t>(i)] = state.getTriangle(0);
        for (int j = 0; j < 3; ++j)
        {
            const float g = state.getGain(0, j);
            if (! std::isfinite(g))
                return false;
            record.gains[static_cast<size_t>(i)][static_cast<size_t>(j)] = g;
        }
    }
    return true;
}

Implementation::PanTerm Implementation::termOf(const PanRecord& pan, int term) const noexcept
{
    const int inputTerms = 3 * pan.numInputs;
    if (term < inputTerms)
    {
        const int slot = term / 3;
        const int vertex = term % 3;
        // As the buses take them: the panning gain, then the direct share.
        float gain = pan.gains[static_cast<size_t>(slot)][static_cast<size_t>(vertex)];
        if (pan.diffuse)
            gain *= pan.directGain;
        return { slot, directions.getTriangle(pan.triangles[static_cast<size_t>(slot)]).vertices[vertex], gain,
                 vertex == 0 };
    }
    return { pan.numInputs, term - inputTerms, pan.diffuseGain, term == inputTerms };
}

void Implementation::combineResponses(int budget) noexcept
{
    const auto& pan = restingPan;
    const int k = pan.partitioning;
    const int length = 2 * inputConvolver.getPartitionCount(k) * inputConvolver.getPartitionStride(k);
    for (; budget > 0 && combinedTerms < pan.numTerms(); --budget, ++combinedTerms)
    {
        const auto term = termOf(pan, combinedTerms);
        for (int ear = 0; ear < 2; ++ear)
        {
            const auto* source =
                reinterpret_cast<const float*>(convolver.getPartitionFilters(k, 2 * term.direction + ear));
            auto* destination =
                reinterpret_cast<float*>(inputConvolver.replacePartitionFilters(k, 2 * term.slot + ear));
            if (term.first)
                Platform::scale(source, term.gain, destination, length);
            else
                Platform::addScaled(source, term.gain, destination, length);
        }
    }
}

void Implementation::handDelayLinesBack() noexcept
{
    const auto& pan = perInputPan;
    const int k = pan.partitioning;
    const int count = convolver.getPartitionCount(k);
    const int length = 2 * convolver.getPartitionStride(k);
    for (int s = 0; s < pan.numSlots(); ++s)
        if (inputConvolver.getDelayLineSegment(k, 2 * s, 0) == nullptr)
            return; // the next convolution rebuilds the direction lines
    if (convolver.replaceDelayLineSegment(k, 0, 0) == nullptr)
        return;
    std::array<bool, DirectionSet::numDirections> written {};
    for (int t = 0; t < pan.numTerms(); ++t)
    {
        const auto term = termOf(pan, t);
        auto& done = written[static_cast<size_t>(term.direction)];
        for (int age = 0; age < count; ++age)
        {
            const auto* source =
                reinterpret_cast<const float*>(inputConvolver.getDelayLineSegment(k, 2 * term.slot, age));
            auto* destination = reinterpret_cast<float*>(convolver.replaceDelayLineSegment(k, 2 * term.direction, age));
            if (! done)
                Platform::scale(source, term.gain, destination, length);
            else
                Platform::addScaled(source, term.gain, destination, length);
        }
        done = true;
    }
    for (int d = 0; d < DirectionSet::numDirections; ++d)
        if (! written[static_cast<size_t>(d)])
            for (int age = 0; age < count; ++age)
                Platform::fill(0.0f, reinterpret_cast<float*>(convolver.replaceDelayLineSegment(k, 2 * d, age)),
                               length);
}

void Implementation::restoreDirectionHistories(int fromAge, int toAge) noexcept
{
    const int end = std::min({ toAge, convolver.getHistorySize(), inputConvolver.getHistorySize() });
    const auto& pan = perInputPan;
    // Per direction its inputs and gains, in the order the panner adds them.
    struct Term
    {
        int slot;
        float gain;
    };
    std::array<std::array<Term, maxPerInputSlots>, DirectionSet::numDirections> terms;
    std::array<int, DirectionSet::numDirections> numTerms {};
    for (int i = 0; i < pan.numInputs; ++i)
    {
        const auto& triangle = directions.getTriangle(pan.triangles[static_cast<size_t>(i)]);
        for (int j = 0; j < 3; ++j)
        {
            const auto d = static_cast<size_t>(triangle.vertices[j]);
            terms[d][static_cast<size_t>(numTerms[d]++)] = {
                i, pan.gains[static_cast<size_t>(i)][static_cast<size_t>(j)]
            };
        }
    }
    std::array<const float*, maxPerInputSlots> slotRuns {};
    for (int age = fromAge; age < end;)
    {
        // A piece that lies in one run of every ring it touches.
        int count = std::min(restoreChunk, end - age);
        for (int slot = 0; slot < pan.numSlots(); ++slot)
            inputConvolver.historyRun(2 * slot, age, count);
        for (int t = 0; t < DirectionSet::numDirections; ++t)
            convolver.historyRun(2 * t, age, count);
        for (int slot = 0; slot < pan.numSlots(); ++slot)
        {
            int c = count;
            slotRuns[static_cast<size_t>(slot)] = inputConvolver.historyRun(2 * slot, age, c);
        }
        for (int t = 0; t < DirectionSet::numDirections; ++t)
        {
            int c = count;
            float* run = convolver.historyRunToWrite(2 * t, age, c);
            // The bus starts at zero and takes each term in turn, as rendered.
            const int n = numTerms[static_cast<size_t>(t)];
            if (n == 0)
                std::fill(run, run + count, 0.0f);
            for (int k = 0; k < n; ++k)
            {
                const auto& term = terms[static_cast<size_t>(t)][static_cast<size_t>(k)];
                const float* input = slotRuns[static_cast<size_t>(term.slot)];
                if (k == 0)
                    for (int s = 0; s < count; ++s)
                        run[s] = 0.0f + term.gain * input[s];
                else
                    for (int s = 0; s < count; ++s)
                        run[s] += term.gain * input[s];
            }
            if (pan.diffuse)
                mixDiffuse(run, slotRuns[static_cast<size_t>(pan.numInputs)], pan.directGain, pan.diffuseGain, count);
        }
        age += count;
    }
}

void Implementation::processBlock(const std::vector<InputChannel>& inputs, float* left, float* right, int n)
{
    prepareBlock(inputs, n);
    // A set-up keeps the histories, and longer filters reach further back.
    if (staleDirectionTo > staleDirectionFrom
        && (sampleRateChanged.load() || parameterChanged[1].load() || parameterChanged[2].load()))
    {
        restoreDirectionHistories(staleDirectionFrom, staleDirectionTo);
        staleDirectionFrom = staleDirectionTo = 0;
    }
    if (sampleRateChanged.exchange(false))
        applySampleRate(sampleRate.load());
    if (parameterChanged[1].load() || parameterChanged[2].load())
        setupDirectionTables();
    if (consume(5) | consume(6))
        preDelayBaseSeconds = 0.01f * value(5);
    // Stored only: their flags are cleared without further effect.
    consume(9);
    consume(10);
    consume(11);
    consume(12);

    // Direction t's bus is ear channel 2t's place: the panner renders into the
    // left ears, and the right ears, which carry the same signals, are never
    // written (the convolver and the low path read the left ones for both).
    float* buses = directionBuses.data();
    const auto earStride = static_cast<size_t>(n);
    auto directionBus = [buses, earStride](int t) { return buses + static_cast<size_t>(2 * t) * earStride; };
    float* diffuse = diffuseBus.data();
    std::fill(diffuse, diffuse + n, 0.0f);
    std::fill(lowSum.begin(), lowSum.begin() + n, 0.0f);

    const int channels = numChannels;
    const int copySize = n * channels;
    if (inputCopy.getSize() != copySize)
        inputCopy = AlignedRingBuffer(copySize, 0.0f);
    float* copies = inputCopy.data();
    for (int i = 0; i < channels; ++i)
    {
        float* copy = copies + static_cast<size_t>(i) * static_cast<size_t>(n);
        const float* audio = inputs[static_cast<size_t>(i)].audio;
        if (audio != nullptr)
            std::memcpy(copy, audio, sizeof(float) * static_cast<size_t>(n));
        else
            std::fill(copy, copy + n, 0.0f);
    }

    for (int i = 0; i < channels; ++i)
        states[static_cast<size_t>(i)]->updatePositions(inputs[static_cast<size_t>(i)]);

    // Diffuse share: every diffuse direction carries the sum of all inputs.
    const float share = value(7);
    const float directGain = std::min(2.0f - 2.0f * share, 1.0f);
    const float diffuseGain = std::min(2.0f * share, 1.0f) / std::sqrt(32.0f);
    const float diffusePath = value(18);
    const float preDelaySeconds = value(8) * 0.95f * preDelayBaseSeconds;
    for (int i = 0; i < channels; ++i)
    {
        float* copy = copies + static_cast<size_t>(i) * static_cast<size_t>(n);
        Platform::addInPlace(copy, diffuse, n);
        if (diffusePath > 0.5f)
        {
            auto& delay = *preDelays[static_cast<size_t>(i)];
            delay.write(copy, n);
            delay.readLinear(copy, n, preDelaySeconds);
        }
    }

    for (int i = 0; i < channels; ++i)
    {
        auto& state = *states[static_cast<size_t>(i)];
        state.computeDirections();
        state.findTriangles(directions);
        state.computeGains(directions);
    }
    const bool diffuseMixed = diffusePath != 0.0f;

    // Both ears of a direction carry one signal: handing the convolver the
    // same pointer twice lets it transform it once.
    for (int k = 0; k < numEarChannels; ++k)
        earChannels[static_cast<size_t>(k)] = directionBus(k / 2);
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);

    // The per-input form takes over once the panning has rested for a filter
    // length and the responses are summed; each form keeps the other's
    // histories current, so either can take the next block.
    PanRecord pan;
    const bool resting = perInputAllowed && describePan(pan, diffuseMixed, directGain, diffuseGain, n);
    if (resting && pan == restingPan)
        restedSamples = std::min(restedSamples + n, 1 << 30);
    else
    {
        restingPan = pan;
        restedSamples = resting ? n : 0;
        combinedTerms = 0;
    }
    const int numSlots = channels + (diffuseMixed ? 1 : 0);
    const bool slotsFit = numSlots <= maxPerInputSlots;
    if (slotsFit)
    {
        for (int s = 0; s < channels; ++s)
        {
            const float* copy = copies + static_cast<size_t>(s) * static_cast<size_t>(n);
            inputChannels[static_cast<size_t>(2 * s)] = copy;
            inputChannels[static_cast<size_t>(2 * s + 1)] = copy;
        }
        if (diffuseMixed)
        {
            inputChannels[static_cast<size_t>(2 * channels)] = diffuse;
            inputChannels[static_cast<size_t>(2 * channels + 1)] = diffuse;
        }
        inputConvolver.setActiveChannels(2 * std::max(numSlots, 1));
        if (numSlots == 0)
            inputChannels[0] = inputChannels[1] = diffuse;
    }
    const bool wasPerInput = perInputActive;
    perInputActive =
        resting && combinedTerms == restingPan.numTerms() && restedSamples >= convolver.getFilterSize() + n;
    // The per-input form without the low path reads no bus: the direction
    // histories are remade from the inputs' when a block needs them again.
    const bool lowPath = value(2) == 0.0f;
    const bool busesNeeded = ! perInputActive || lowPath;
    if (busesNeeded)
    {
        // No form reads further back than a filter length before the block:
        // the rest waits for a set-up, which may take longer filters.
        if (skippedDirectionSamples > 0)
        {
            const int skipped = std::min(skippedDirectionSamples, convolver.getHistorySize());
            const int reach = std::min(skipped, convolver.getFilterSize());
            restoreDirectionHistories(0, reach);
            staleDirectionFrom = reach;
            staleDirectionTo = skipped;
            skippedDirectionSamples = 0;
        }
        // This block's samples push the rest back.
        staleDirectionFrom += n;
        staleDirectionTo = std::min(staleDirectionTo + n, convolver.getHistorySize());
        if (staleDirectionFrom >= staleDirectionTo)
            staleDirectionFrom = staleDirectionTo = 0;
        for (int t = 0; t < DirectionSet::numDirections; ++t)
            std::fill(directionBus(t), directionBus(t) + n, 0.0f);
        for (int i = 0; i < channels; ++i)
            states[static_cast<size_t>(i)]->render(copies + static_cast<size_t>(i) * static_cast<size_t>(n), directions,
                                                   buses, 2 * n);
        if (diffuseMixed)
            for (int t = 0; t < DirectionSet::numDirections; ++t)
                mixDiffuse(directionBus(t), diffuse, directGain, diffuseGain, n);
    }
    if (wasPerInput && ! perInputActive)
        handDelayLinesBack();
    if (perInputActive)
    {
        perInputPan = restingPan;
        inputConvolver.process(inputChannels.data(), left, right, n);
        if (busesNeeded)
            convolver.keepHistory(earChannels.data(), n);
        else
        {
            convolver.skipHistory(n);
            skippedDirectionSamples = std::min(skippedDirectionSamples + n, 1 << 30);
            // Out of every filter's reach by now (a rest of a filter length came first).
            staleDirectionFrom = staleDirectionTo = 0;
        }
    }
    else
    {
        convolver.process(earChannels.data(), left, right, n);
        if (slotsFit)
            inputConvolver.keepHistory(inputChannels.data(), n);
        if (resting)
            combineResponses(std::max(1, n / 64));
    }

    float lowGain = 0.0f;
    if (lowPath)
    {
        // Every ear channel in turn, as 64 separate channels would be summed.
        for (int k = 0; k < numEarChannels; ++k)
            Platform::addInPlace(earChannels[static_cast<size_t>(k)], lowSum.data(), n);
        lowShelf.setParameters({ 200.0f, 4.0f, -90.0f, DUVOKZ::ShelvingFilterParamType::highShelf }, true);
        float* io[] = { lowSum.data() };
        lowShelf.processInPlace(io, n);
        lowDelay.write(lowSum.data(), n);
        lowDelay.readLinear(lowSum.data(), n, lowPathDelaySeconds);
        lowGain = lowPathGain;
    }

    const float outputGain = std::pow(10.0f, value(13) / 20.0f);
    for (int s = 0; s < n; ++s)
    {
        left[s] = (lowGain * lowSum[static_cast<size_t>(s)] + left[s]) * outputGain;
        right[s] = (lowGain * lowSum[static_cast<size_t>(s)] + right[s]) * outputGain;
    }

    // Per ear: the optional band 0/1, band 2/3, the shelf, then bands 4/5 and 6/7 in EQ mode 1.
    std::array<DUVOKZ::EqualiserChain::EarBands, 4> chain {};
    int numBands = 0;
    if (value(14) > 0.5f)
        chain[static_cast<size_t>(numBands++)] = { &bands[0], &bands[1] };
    chain[static_cast<size_t>(numBands++)] = { &bands[2], &bands[3] };
    const int bandsBeforeShelf = numBands;
    if (value(2) == 1.0f)
    {
        chain[static_cast<size_t>(numBands++)] = { &bands[4], &bands[5] };
        chain[static_cast<size_t>(numBands++)] = { &bands[6], &bands[7] };
    }
    DUVOKZ::EqualiserChain::process(chain.data(), numBands, bandsBeforeShelf, shelves[0], shelves[1], left, right, n);
}
} // namespace Duvo
