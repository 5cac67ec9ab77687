#include "reverb/engine/QRT3DReverbImpl.h"

#include <cstring>
#include <limits>
#include <new>

std::unique_ptr<QRT3DReverb> QRT3DReverb::create()
{
    return std::make_unique<QRT3DReverbImpl>();
}

QRT3DReverbImpl::QRT3DReverbImpl()
    : roomModel(std::make_unique<RoomModel>())
{
    core.configure(roomModel->outputs);
    updateInterval.exchange(0.0);
    pendingParameters.assign(roomModel->parameters);
}

QRT3DReverbImpl::~QRT3DReverbImpl() = default;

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
    pendingParameters.writeParameter(index, value);
}

double QRT3DReverbImpl::getParameter(int index)
{
    return pendingParameters.readParameter(index);
}

void QRT3DReverbImpl::applyPendingParameters()
{
    pendingParameters.withValues([this](const double* values) {
        ++applyPoints;
        // The build and configure are deterministic functions of the store, so
        // an unchanged store would rebuild the same outputs and start only
        // crossfades between equal values: skip it, and steady parameters
        // cost nothing on the audio thread.
        if (std::memcmp(values, roomModel->parameters, sizeof(roomModel->parameters)) == 0)
            return;
        roomModel->applyParameters(values);
        ++rebuilds;
        const std::lock_guard<std::mutex> lock(processMutex);
        core.configure(roomModel->outputs);
    });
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
    const std::lock_guard<std::mutex> lock(processMutex);
    core.setup(smoothing, crossfadeLength);
}

void QRT3DReverbImpl::reset()
{
    const std::lock_guard<std::mutex> lock(processMutex);
    core.reset();
}

std::vector<float> QRT3DReverbImpl::getLineDirections()
{
    const std::lock_guard<std::mutex> lock(processMutex);
    return core.getLineDirections();
}

void QRT3DReverbImpl::noOperation() {}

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
