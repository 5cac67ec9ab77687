#include "reverb/engine/QRT3DReverbImpl.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

std::unique_ptr<QRT3DReverb> QRT3DReverb::create()
{
    return std::make_unique<QRT3DReverbImpl>();
}

QRT3DReverbImpl::QRT3DReverbImpl()
    : roomModel(std::make_unique<RoomModel>()),
      buildingOutputs(std::make_unique<RoomModelOutputs>()),
      buildingSpares(std::make_unique<ReverbEngineCore::Spares>()),
      handedOverOutputs(std::make_unique<RoomModelOutputs>()),
      handedOverSpares(std::make_unique<ReverbEngineCore::Spares>()),
      appliedOutputs(std::make_unique<RoomModelOutputs>(roomModel->outputs)),
      appliedSpares(std::make_unique<ReverbEngineCore::Spares>()),
      snapshot(new double[QRTPendingParameters::size])
{
    core.configure(*appliedOutputs);
    ReverbEngineCore::trackRings(*appliedOutputs, builtShape, ringLengths);
    builtShape = ReverbEngineCore::shapeOf(*appliedOutputs);
    updateInterval.exchange(0.0);
    pendingParameters.assign(roomModel->parameters);
    modelWriteCount = pendingParameters.getWriteCount();
    completedWriteCount = modelWriteCount;
    buildThread = std::thread([this] { runBuildThread(); });
}

QRT3DReverbImpl::~QRT3DReverbImpl()
{
    {
        const std::lock_guard<std::mutex> lock(wakeMutex);
        stopping = true;
    }
    wake.notify_all();
    caughtUp.notify_all();
    // A build in progress finishes first; nothing is handed over after this.
    if (buildThread.joinable())
        buildThread.join();
}

void QRT3DReverbImpl::setSamplingFrequency(double value)
{
    setParameter(ReverbParameterIndex::samplingFrequency, value);
}

double QRT3DReverbImpl::getSamplingFrequency()
{
    return getParameter(ReverbParameterIndex::samplingFrequency);
}

void QRT3DReverbImpl::setListenerParameter(int i, double value)
{
    setParameter(getListenerParameterIndex(i), value);
}

double QRT3DReverbImpl::getListenerParameter(int i)
{
    return getParameter(getListenerParameterIndex(i));
}

void QRT3DReverbImpl::setSourceParameter(int source, int kind, double value)
{
    setParameter(getSourceParameterIndex(kind, source), value);
}

double QRT3DReverbImpl::getSourceParameter(int source, int kind)
{
    return getParameter(getSourceParameterIndex(kind, source));
}

void QRT3DReverbImpl::setReverbTime(int band, double value)
{
    setParameter(getSpectralBandParameterIndex(0, band, true), value);
}

double QRT3DReverbImpl::getReverbTime(int band)
{
    return getParameter(getSpectralBandParameterIndex(0, band, true));
}

void QRT3DReverbImpl::setSpectralBand(int band, int direction, double value)
{
    setParameter(getSpectralBandParameterIndex(direction, band, false), value);
}

double QRT3DReverbImpl::getSpectralBand(int band, int direction)
{
    return getParameter(getSpectralBandParameterIndex(direction, band, false));
}

void QRT3DReverbImpl::setSpeakerParameter(int speaker, int kind, double value)
{
    setParameter(getSpeakerParameterIndex(kind, speaker), value);
}

double QRT3DReverbImpl::getSpeakerParameter(int speaker, int kind)
{
    return getParameter(getSpeakerParameterIndex(kind, speaker));
}

void QRT3DReverbImpl::setRoomParameter(int i, double value)
{
    setParameter(getRoomParameterIndex(i), value);
}

double QRT3DReverbImpl::getRoomParameter(int i)
{
    return getParameter(getRoomParameterIndex(i));
}

void QRT3DReverbImpl::setParameter(int index, double value)
{
    if (pendingParameters.writeParameter(index, value) && ! offline.load())
        wakeBuildThread();
}

double QRT3DReverbImpl::getParameter(int index)
{
    return pendingParameters.readParameter(index);
}

void QRT3DReverbImpl::wakeBuildThread()
{
    {
        const std::lock_guard<std::mutex> lock(wakeMutex);
        wakeRequested = true;
    }
    wake.notify_one();
}

void QRT3DReverbImpl::runBuildThread()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(wakeMutex);
            wake.wait(lock, [this] { return stopping || wakeRequested; });
            if (stopping)
                return;
            wakeRequested = false;
        }
        // Offline the apply step builds; a wake meanwhile needs no work here.
        if (! offline.load())
            buildLatest();
    }
}

void QRT3DReverbImpl::buildLatest()
{
    // The copy is taken before buildMutex: the parameter lock comes first.
    const std::uint64_t count = pendingParameters.copyTo(snapshot.get());
    {
        const std::lock_guard<std::mutex> lock(buildMutex);
        // An offline apply step may have built these values, or later ones, already.
        if (count > modelWriteCount)
        {
            // The build and configure are deterministic functions of the
            // store: an unchanged store would hand over the same outputs.
            if (std::memcmp(snapshot.get(), roomModel->parameters, sizeof(roomModel->parameters)) != 0)
            {
                try
                {
                    RoomModel::build(roomModel->workspace, snapshot.get(), *buildingOutputs);
                    handOverBuilt();
                }
                catch (...)
                {
                    // Out of memory: keep the last good record; the next change retries.
                    // The record waiting may have been withdrawn, so no values count as built.
                    std::fill(std::begin(roomModel->parameters), std::end(roomModel->parameters),
                              std::numeric_limits<double>::quiet_NaN());
                    const std::lock_guard<std::mutex> wakeLock(wakeMutex);
                    completedWriteCount = std::max(completedWriteCount, count);
                    caughtUp.notify_all();
                    return;
                }
                std::memcpy(roomModel->parameters, snapshot.get(), sizeof(roomModel->parameters));
                ++rebuilds;
            }
            modelWriteCount = count;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(wakeMutex);
        completedWriteCount = std::max(completedWriteCount, count);
    }
    caughtUp.notify_all();
}

void QRT3DReverbImpl::handOverBuilt()
{
    // The spares must fit the step from the shape the core will have when it
    // meets this record: the last record's if the audio thread took it, else
    // the one before. Which it is shows only under the hand-off, so a record
    // still waiting there is withdrawn and the spares are made again.
    for (;;)
    {
        preparingRings = ringLengths;
        ReverbEngineCore::prepareSpares(*buildingOutputs, builtShape, preparingRings, smoothingSetting.load(),
                                        crossfadeSetting.load(), *buildingSpares);
        const std::lock_guard<std::mutex> handOff(handOffMutex);
        if (handOffFresh)
        {
            // Never taken: the core still has the shape it was made against.
            // Its spares hold no retired blocks and go to a later build.
            handOffFresh = false;
            builtShape = handedOverBaseShape;
            ringLengths = handedOverBaseRings;
            continue;
        }
        handedOverBaseShape = builtShape;
        handedOverBaseRings = ringLengths;
        builtShape = ReverbEngineCore::shapeOf(*buildingOutputs);
        ringLengths = preparingRings;
        buildingOutputs.swap(handedOverOutputs);
        buildingSpares.swap(handedOverSpares);
        handOffFresh = true;
        return;
    }
}

void QRT3DReverbImpl::waitUntilBuilt()
{
    if (offline.load())
        return;
    const std::uint64_t target = pendingParameters.getWriteCount();
    wakeBuildThread();
    std::unique_lock<std::mutex> lock(wakeMutex);
    caughtUp.wait(lock, [&] { return completedWriteCount >= target || stopping || offline.load(); });
}

void QRT3DReverbImpl::setNonRealtime(bool isNonRealtime)
{
    offline.store(isNonRealtime);
    if (! isNonRealtime)
        wakeBuildThread(); // catch up with what was set while offline
    {
        // A waiter checks the flag under this mutex: passing through it here
        // means the notification below cannot fall between its check and its wait.
        const std::lock_guard<std::mutex> lock(wakeMutex);
    }
    caughtUp.notify_all();
}

void QRT3DReverbImpl::applyPendingParameters()
{
    ++applyPoints;
    if (offline.load())
        applyWhileOffline();
    else
        takeHandedOverBuild();
}

void QRT3DReverbImpl::takeHandedOverBuild()
{
    // Never waits: a build thread holding the hand-off is met at the next apply point.
    bool taken = false;
    {
        const std::unique_lock<std::mutex> lock(handOffMutex, std::try_to_lock);
        if (lock.owns_lock() && handOffFresh)
        {
            handedOverOutputs.swap(appliedOutputs);
            handedOverSpares.swap(appliedSpares);
            handOffFresh = false;
            taken = true;
        }
    }
    if (taken)
        configureCore(true);
}

void QRT3DReverbImpl::applyWhileOffline()
{
    pendingParameters.withValuesAndWriteCount([this](const double* values, std::uint64_t count) {
        bool configureNeeded = false;
        // A record built here brings no spares: the configure makes its blocks
        // itself (and frees the old ones), as befits the offline path.
        bool withSpares = false;
        {
            const std::lock_guard<std::mutex> lock(buildMutex);
            if (count > modelWriteCount
                && std::memcmp(values, roomModel->parameters, sizeof(roomModel->parameters)) != 0)
            {
                RoomModel::build(roomModel->workspace, values, *buildingOutputs);
                std::memcpy(roomModel->parameters, values, sizeof(roomModel->parameters));
                ++rebuilds;
                {
                    const std::lock_guard<std::mutex> handOff(handOffMutex);
                    if (handOffFresh)
                    {
                        // Older than this build and never taken: the core has the shape before it.
                        handOffFresh = false;
                        builtShape = handedOverBaseShape;
                        ringLengths = handedOverBaseRings;
                    }
                }
                ReverbEngineCore::trackRings(*buildingOutputs, builtShape, ringLengths);
                builtShape = ReverbEngineCore::shapeOf(*buildingOutputs);
                buildingOutputs.swap(appliedOutputs);
                configureNeeded = true;
            }
            else
            {
                // The build thread may have finished these values before the switch.
                const std::lock_guard<std::mutex> handOff(handOffMutex);
                if (handOffFresh)
                {
                    handedOverOutputs.swap(appliedOutputs);
                    handedOverSpares.swap(appliedSpares);
                    handOffFresh = false;
                    configureNeeded = true;
                    withSpares = true;
                }
            }
            if (count > modelWriteCount)
                modelWriteCount = count;
        }
        if (configureNeeded)
            configureCore(withSpares);
    });
}

void QRT3DReverbImpl::configureCore(bool withSpares)
{
    const std::lock_guard<std::mutex> lock(processMutex);
    core.configure(*appliedOutputs, withSpares ? appliedSpares.get() : nullptr);
}

void QRT3DReverbImpl::process(int numSamples, const float* in, float* out, float* out2)
{
    // Saturates: with a huge update interval the count would otherwise
    // overflow after some hours of audio.
    if (numSamples > 0)
        samplesSinceApply = numSamples > std::numeric_limits<int>::max() - samplesSinceApply
                                ? std::numeric_limits<int>::max()
                                : samplesSinceApply + numSamples;
    if (static_cast<double>(samplesSinceApply) >= updateInterval.load())
    {
        applyPendingParameters();
        samplesSinceApply = 0;
    }
    const std::lock_guard<std::mutex> lock(processMutex);
    core.process(numSamples, in, out, out2);
}

void QRT3DReverbImpl::setUpdateInterval(int samples)
{
    updateInterval.exchange(static_cast<double>(samples));
}

void QRT3DReverbImpl::setup(int smoothing, int crossfadeLength)
{
    smoothingSetting.store(smoothing);
    crossfadeSetting.store(crossfadeLength);
    const std::lock_guard<std::mutex> lock(processMutex);
    core.setup(smoothing, crossfadeLength);
}

void QRT3DReverbImpl::reset()
{
    const std::lock_guard<std::mutex> lock(processMutex);
    core.reset();
}

void QRT3DReverbImpl::restart()
{
    applyPendingParameters();
    const std::lock_guard<std::mutex> lock(processMutex);
    core.restart();
    samplesSinceApply = std::numeric_limits<int>::max();
}

std::vector<float> QRT3DReverbImpl::getLineDirections()
{
    const std::lock_guard<std::mutex> lock(processMutex);
    return core.getLineDirections();
}

void QRT3DReverbImpl::noOperation() {}

void QRT3DReverbImpl::setIdleWhenSilent(bool on)
{
    const std::lock_guard<std::mutex> lock(processMutex);
    core.setIdleWhenSilent(on);
}

bool QRT3DReverbImpl::isIdle()
{
    const std::lock_guard<std::mutex> lock(processMutex);
    return core.isIdle();
}

int QRT3DReverbImpl::getInputChannels()
{
    const std::lock_guard<std::mutex> lock(processMutex);
    return core.getInputChannels();
}

int QRT3DReverbImpl::getDryChannels()
{
    const std::lock_guard<std::mutex> lock(processMutex);
    return core.getDryChannels();
}

int QRT3DReverbImpl::getWetChannels()
{
    const std::lock_guard<std::mutex> lock(processMutex);
    return core.getWetChannels();
}
