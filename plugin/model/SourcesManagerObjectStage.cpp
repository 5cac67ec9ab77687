// The sources as the engine renders them: its source layout and what it is told
// of each object, and the object stage, its input on the audio thread.
#include "plugin/model/SourcesManager.h"

#include "reverb/engine/QRT3DReverb.h"

#include "platform/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Kinds of per-source engine parameter. getSourceParameterIndex turns a kind and a global object
// index into the engine's own index. Kinds 0, 1 and 2 are the x, y and z that pushObjectPosition
// writes.
constexpr int engineDryWetKind = 3;
constexpr int engineSpreadKind = 4;
// Room parameter holding how many sources the engine renders. updateEngineSourceLayout writes it
// and pushObjectPosition reads it back as its upper bound.
constexpr int engineSourceCountParameter = 29;
} // namespace

// Runs the dry/wet and spread handlers for each source. It is needed after a layout change because
// engine values are kept per global object index, and that index shifts when an earlier source
// gains or loses objects.
void SourcesManager::refreshSourceRendering()
{
    for (int i = 0; i < getNumSources(); ++i)
    {
        dryWetChanged(i);
        spreadChanged(i);
    }
}

// Pass lock as false from code that already holds kernelLock, as restoreState does inside its
// KernelEdit: a std::mutex must not be locked twice by one thread.
void SourcesManager::updateEngineSourceLayout(bool lock)
{
    std::unique_lock<std::mutex> guard(kernelLock, std::defer_lock);
    if (lock)
        guard.lock();
    // Objects past the engine's channel limit are not announced. With no objects at all the engine
    // is still told 1, which matches processObjects clearing the first block in that case.
    const int total = std::min(getTotalNumObjects(), QRT3DReverb::getMaxChannels());
    // The count first: the position push skips objects beyond it.
    engine.setRoomParameter(engineSourceCountParameter, static_cast<double>(std::max(total, 1)));
    for (int i = 0; i < getNumSources(); ++i)
        pushSourcePositions(i);
    refreshSourceRendering();
}

// Tells whether the source's dry part goes to the hand-over at the current render level. Levels 1
// to 3 pick separate[0] to separate[2]; level 0, which also stands for a missing callback,
// separates nothing.
bool SourcesManager::isSeparated(SourceData& s)
{
    const int level = getSelectedRenderLevel ? getSelectedRenderLevel() : 0;
    if (level < 1 || level > 3 || ! s.separate[static_cast<size_t>(level - 1)])
        return false;
    // Only a running hand-over takes the dry part; otherwise it would be lost.
    return isMpeghSwitchedOn && isMpeghSwitchedOn();
}

void SourcesManager::pushDryWet(int source)
{
    auto* s = getSource(source);
    if (s == nullptr)
        return;
    // A separated source has its dry/wet blend applied to its input in processSeparatedSource, so
    // the engine gets a fixed 1, fully wet. Otherwise the blend would be applied twice.
    const float d = isSeparated(*s) ? 1.0f : s->dryWetParameter->getChannelValue(0, false, true);
    const int first = countObjectsBefore(source);
    for (int j = 0; j < s->getNumObjects(); ++j)
    {
        // Objects are numbered through all sources in order: if source 0 has 3 objects, object 2
        // of source 1 has global index 5.
        const int g = first + j;
        if (g >= QRT3DReverb::getMaxChannels())
            return; // a larger index would land on another parameter kind
        engine.setSourceParameter(g, engineDryWetKind,
                                  QRT3DReverb::convertFrom0to1(QRT3DReverb::getSourceParameterIndex(engineDryWetKind, g), d));
    }
}

void SourcesManager::pushSpread(int source)
{
    auto* s = getSource(source);
    if (s == nullptr)
        return;
    const int first = countObjectsBefore(source);
    const bool separated = isSeparated(*s);
    const float v = s->spreadParameter->getChannelValue(0, false, true);
    for (int j = 0; j < s->getNumObjects(); ++j)
    {
        const int g = first + j;
        if (g >= QRT3DReverb::getMaxChannels())
            return;
        // A separated source gets the plain value 0, not a converted one. The others share the
        // source's one spread value, converted for each object's own engine index.
        const double plain = separated
                                 ? 0.0
                                 : QRT3DReverb::convertFrom0to1(QRT3DReverb::getSourceParameterIndex(engineSpreadKind, g), v);
        engine.setSourceParameter(g, engineSpreadKind, plain);
    }
}

// Sends one object's position to the engine, or the listener's when source is -1. After a listener
// move each object of the spherically positioned sources is also passed to objectParameterChanged.
// An object the engine has no slot for is skipped without notice.
void SourcesManager::pushObjectPosition(int source, int object)
{
    if (source == -1)
    {
        // Testing x stands for y and z as well; the three listener coordinates are expected to
        // exist together.
        if (model.listenerX == nullptr)
            return;
        engine.setListenerParameter(0, model.listenerX->getValue(false, true));
        engine.setListenerParameter(1, model.listenerY->getValue(false, true));
        engine.setListenerParameter(2, model.listenerZ->getValue(false, true));
        for (int i = 0; i < getNumSources(); ++i)
            if (getSource(i)->isSphericalPositioning())
                for (int j = 0; j < getSource(i)->getNumObjects(); ++j)
                    objectParameterChanged(i, j);
        return;
    }
    const int g = getGlobalObjectIndex(source, object);
    const double engineSources = engine.getRoomParameter(engineSourceCountParameter);
    // With an engine count of 5 the indices 0 to 4 pass and 5 is skipped. The finite test has to
    // be separate, because a comparison with NaN is false and would let the index through.
    if (g < 0 || g >= QRT3DReverb::getMaxChannels() || ! std::isfinite(engineSources) || g >= engineSources)
        return;
    auto* s = getSource(source);
    engine.setSourceParameter(g, 0, s->xParameter->getChannelValue(object, false, true));
    engine.setSourceParameter(g, 1, s->yParameter->getChannelValue(object, false, true));
    engine.setSourceParameter(g, 2, s->zParameter->getChannelValue(object, false, true));
}

namespace
{
// The hand-over's dry/wet law: 0 dB at 1, -30 dB at 0.02, fading linearly to nothing below.
float dryWetLaw(float x) noexcept
{
    // At 0.51 this gives -15 dB, about 0.178. At 0.02 both branches give 10^-1.5, about 0.032, so
    // the curve has no step where they meet.
    if (x > 0.02f)
        return std::pow(10.0f, -30.0f * (1.0f - (x - 0.02f) / 0.98f) / 20.0f);
    return std::pow(10.0f, -1.5f) * x / 0.02f;
}

// A source's gain for the chunk: its volume, or nothing while muted or while
// others are soloed.
float sourceGain(const SourceData& s, bool anySoloed)
{
    // Mute wins over solo: a source that is both soloed and muted stays silent. The volume is in
    // decibels, so -20 becomes a factor of 0.1.
    const bool audible =
        (! anySoloed || s.soloParameter->getRawValue() > 0.5f) && s.muteParameter->getRawValue() <= 0.5f;
    return audible ? std::pow(10.0f, s.volumeParameter->getChannelValue(0, true, true) / 20.0f) : 0.0f;
}

constexpr float speedOfSound = 343.0f;
// Fallbacks for processObjects, read from the engine when the model offers no reverb parameter for
// the distance delay or the dry distance gain.
constexpr int engineDirectDelayRoomParameter = 11;
constexpr int engineDryFallOffRoomParameter = 12;
} // namespace

// Holds the highest level since the meter was last read, so a short peak between two reads is not
// lost. With 0.8 held and 0.3 measured it stays 0.8; once peakRead is set, the next block starts
// over and gives 0.3.
void SourcesManager::updatePeak(SourceObject& object, float measured) noexcept
{
    const float start = object.peakRead ? 0.0f : object.peak;
    object.peak = std::max(start, measured);
    object.peakRead = false;
}

// Fills objectBlocks with one block per object, packed n samples apart in global object order. n
// is the length of this chunk, not the largest one, so a reader has to step by the same n. Each
// source either takes the plain path here or is passed whole to processSeparatedSource.
void SourcesManager::processObjects(const float* const* inputs, int numInputs, const AudioChunk& chunk)
{
    const int n = std::clamp(chunk.numSamples, 0, KZ::AudioKernelCommons::maxChunkSamples);
    const int total = std::min(getTotalNumObjects(), maxObjects);
    if (n == 0)
        return;
    // Each object's block is cleared only where nothing writes it whole.
    const auto clearBlock = [n](float* block) { std::fill(block, block + n, 0.0f); };
    const bool anySoloed = anySourceToggleOn();
    float* gains = gainBlock.data();

    // Read once a block for the sources handed to the MPEG-H program on their own.
    const int level = chunk.renderLevel;
    // The decision comes from the chunk and holds for all its sources, while isSeparated asks the
    // callbacks for the values pushed to the engine.
    const bool handOverOn = level >= 1 && level <= 3 && chunk.handOverActive;
    float distanceGainDb = 0.0f;
    bool delayOn = false;
    float lx = 0.0f, ly = 0.0f, lz = 0.0f;
    if (handOverOn)
    {
        auto* reverb = model.getReverb();
        const auto* gainDry = reverb != nullptr ? reverb->getDistanceGainDryParameter() : nullptr;
        const auto* delay = reverb != nullptr ? reverb->getDistanceDelayParameter() : nullptr;
        distanceGainDb = gainDry != nullptr
                             ? gainDry->getValue(true, true)
                             : static_cast<float>(engine.getRoomParameter(engineDryFallOffRoomParameter));
        delayOn = (delay != nullptr ? delay->getValue(true, true)
                                    : static_cast<float>(engine.getRoomParameter(engineDirectDelayRoomParameter)))
                  > 0.5f;
        model.getListenerPosition(lx, ly, lz);
    }

    // The running global index. It advances for muted and unassigned objects too, so that block g
    // always belongs to engine source g.
    int g = 0;
    for (int k = 0; k < getNumSources() && g < total; ++k)
    {
        auto* s = getSource(k);
        // The gain ramp lives in object 0, so a source without objects must be left before it is
        // fetched.
        if (s->getNumObjects() == 0)
            continue;
        const float gain = sourceGain(*s, anySoloed);

        if (handOverOn && s->separate[static_cast<size_t>(level - 1)])
        {
            g = processSeparatedSource(k, *s, g, total, gain, inputs, numInputs, n, distanceGainDb, delayOn, lx, ly, lz);
            continue;
        }

        // The first object's dry ramp is the whole source's gain ramp.
        auto& ramp = s->getObjectDryRamp(0);
        if (ramp.getSampleRate() != sampleRate)
            ramp.setSampleRate(sampleRate);
        // An unchanged target is not set again, so a glide that spans several chunks is not given
        // a new ramp time in each.
        if (ramp.getTarget() != gain)
            ramp.setTarget(gain, rampSeconds);
        // Filled once per source, before its objects: all of them share these gains, and a fill
        // per object would advance the ramp too far.
        ramp.fill(gains, n);

        for (int j = 0; j < s->getNumObjects() && g < total; ++j, ++g)
        {
            // With n = 64, object 3 begins at sample 192.
            float* block = objectBlocks.data() + static_cast<std::ptrdiff_t>(g) * n;
            auto& object = s->getObject(j);
            // An inputUID of 0 means the plug-in's own inputs; any other value names a send
            // plug-in.
            if (s->inputUID == 0)
            {
                const int c = object.inputChannel;
                if (c < 0)
                {
                    clearBlock(block);
                    // Without a channel the meter drops to zero at once instead of holding its
                    // last peak.
                    object.peak = 0.0f;
                    continue;
                }
                if (chunk.inputSilent)
                {
                    // Zeros times the gains: the block is silence.
                    clearBlock(block);
                    updatePeak(object, 0.0f);
                    continue;
                }
                if (c < numInputs && inputs != nullptr && inputs[c] != nullptr)
                    for (int i = 0; i < n; ++i)
                        block[i] = inputs[c][i] * gains[i];
                else
                    clearBlock(block);
            }
            else
            {
                // Cleared first so that the block is silent when there is no sendAudio to read
                // from.
                clearBlock(block);
                if (sendAudio != nullptr)
                {
                    sendAudio->readSendAudio(s->inputUID, j, block, n);
                    for (int i = 0; i < n; ++i)
                        block[i] *= gains[i];
                }
            }

            // As max(peak, |x|) sample by sample (NaNs passed over), a vector at a time.
            updatePeak(object, Platform::maximumAbsolute(block, n));
        }
    }
    // Blocks no object reached (none at all: the first) are silence.
    for (; g < std::max(total, 1); ++g)
        clearBlock(objectBlocks.data() + static_cast<std::ptrdiff_t>(g) * n);
}

// Puts all objects at rest, as if their glides had ended: ramps jump to their targets and the
// delay lines are emptied, so no earlier sound comes out of them.
void SourcesManager::restartObjects()
{
    const bool anySoloed = anySourceToggleOn();
    for (int k = 0; k < getNumSources(); ++k)
    {
        auto* s = getSource(k);
        for (int j = 0; j < s->getNumObjects(); ++j)
        {
            auto& object = s->getObject(j);
            for (auto* ramp : { object.wetRamp.get(), object.dryRamp.get(), object.delayRamp.get() })
                ramp->setCurrent(ramp->getTarget());
            auto& line = object.delayLine;
            std::fill(line.data(), line.data() + line.getSize(), 0.0f);
            line.setWritePosition(0);
        }
        if (s->getNumObjects() == 0)
            continue;
        // The source's gain as the next chunk computes it, so that it does not glide there.
        const float gain = sourceGain(*s, anySoloed);
        auto& ramp = s->getObjectDryRamp(0);
        ramp.setCurrent(gain);
        // With current value and target both equal to the gain, the plain path of processObjects
        // finds nothing to change and starts no glide.
        ramp.setTarget(gain, rampSeconds);
    }
}

// Handles all objects of one separated source and returns the global index of the next source's
// first object. gainBlock is reused in a fixed order: wet gains, then dry gains, then the dry
// signal itself.
int SourcesManager::processSeparatedSource(int k, SourceData& s, int g, int total, float gain,
                                           const float* const* inputs, int numInputs, int n, float distanceGainDb,
                                           bool delayOn, float lx, float ly, float lz) noexcept
{
    // Only the wet part enters the reverb; the dry part, with distance gain
    // and delay, goes to the authoring program with the object's position.
    const float r = s.dryWetParameter->getChannelValue(0, false, true);
    // Up to the middle one part stays at full level while the other fades. At r = 0.5 both are 1;
    // at r = 0.25 dry is 1 and wet is dryWetLaw(0.5), about 0.17; at r = 1 dry is 0.
    const float dryGain = dryWetLaw(std::min(1.0f, 2.0f * (1.0f - r)));
    const float wetGain = dryWetLaw(std::min(1.0f, 2.0f * r));
    float* gains = gainBlock.data();
    float* scratch = objectScratch.data();

    for (int j = 0; j < s.getNumObjects() && g < total; ++j, ++g)
    {
        float* block = objectBlocks.data() + static_cast<std::ptrdiff_t>(g) * n;
        auto& object = s.getObject(j);
        for (auto* ramp : { object.wetRamp.get(), object.dryRamp.get(), object.delayRamp.get() })
            if (ramp->getSampleRate() != sampleRate)
                ramp->setSampleRate(sampleRate);

        const float x = s.xParameter->getChannelValue(j, true, true);
        const float y = s.yParameter->getChannelValue(j, true, true);
        const float z = s.zParameter->getChannelValue(j, true, true);
        const float d = std::sqrt((x - lx) * (x - lx) + (y - ly) * (y - ly) + (z - lz) * (z - lz));
        // The gain is in decibels per doubling of distance. With -6 dB, an object at distance 4
        // gets -12 dB, about 0.25; within distance 1 nothing is changed.
        const float distanceGain = d > 1.0f ? std::pow(10.0f, distanceGainDb * std::log2(d) / 20.0f) : 1.0f;

        if (object.wetRamp->getTarget() != wetGain * gain)
            object.wetRamp->setTarget(wetGain * gain, rampSeconds);
        // Filled before the early exits below, so the wet ramp keeps moving while an object has no
        // input.
        object.wetRamp->fill(gains, n);

        const int c = s.inputUID == 0 ? object.inputChannel : -1;
        if (s.inputUID == 0 && c < 0)
        {
            std::fill(block, block + n, 0.0f);
            object.peak = 0.0f;
            continue;
        }
        std::fill(scratch, scratch + n, 0.0f);
        if (s.inputUID == 0)
        {
            if (c < numInputs && inputs != nullptr && inputs[c] != nullptr)
                std::copy(inputs[c], inputs[c] + n, scratch);
        }
        else if (sendAudio != nullptr)
            sendAudio->readSendAudio(s.inputUID, j, scratch, n);
        // A plug-in input beyond the inputs leaves the object silent.
        if (s.inputUID == 0 && c >= numInputs)
        {
            std::fill(block, block + n, 0.0f);
            updatePeak(object, 0.0f);
            continue;
        }

        // Measured on the input before any gain, unlike the plain path, which measures after it.
        const float peak = Platform::maximumAbsolute(scratch, n);
        // The wet block has to be finished here, because the dry ramp overwrites the same gains
        // next.
        for (int i = 0; i < n; ++i)
            block[i] = scratch[i] * gains[i];
        const float dryTarget = distanceGain * gain * dryGain;
        if (object.dryRamp->getTarget() != dryTarget)
            object.dryRamp->setTarget(dryTarget, rampSeconds);
        object.dryRamp->fill(gains, n);
        for (int i = 0; i < n; ++i)
            gains[i] *= scratch[i];
        updatePeak(object, peak);

        if (delayOn)
        {
            auto& line = object.delayLine;
            const int length = line.getSize();
            // A far object at a high rate must not read past the line.
            const float delaySamples = std::min(d / speedOfSound * sampleRate, static_cast<float>(length - 1));
            if (object.delayRamp->getTarget() != delaySamples)
                object.delayRamp->setTarget(delaySamples, rampSeconds);
            float* data = line.data();
            int write = line.getWritePosition();
            for (int i = 0; i < n; ++i)
            {
                data[write] = gains[i];
                write = (write + 1) % length;
                int read = (write - static_cast<int>(object.delayRamp->next(false))) % length;
                // The remainder of a negative number is negative in C++: -470 in a line of 1000
                // becomes 530.
                if (read < 0)
                    read += length;
                gains[i] = data[read];
            }
            line.setWritePosition(write);
        }

        if (separatedObjects != nullptr)
        {
            float azimuth = 0.0f, elevation = 0.0f, distance = 0.0f;
            toSphericalRelativeToListener(x, y, z, azimuth, elevation, distance, false, true, lx, ly, lz);
            // The receiver is addressed by source and object, not by the global index; gains holds
            // the dry signal by now.
            separatedObjects->writeObjectBlock(k, j, gains, azimuth, elevation, distance, n);
        }
    }
    return g;
}
