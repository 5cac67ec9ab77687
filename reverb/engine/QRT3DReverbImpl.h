#pragma once

#include "reverb/engine/QRT3DReverb.h"
#include "reverb/engine/QRTPendingParameters.h"
#include "reverb/engine/ReverbEngineCore.h"

#include "reverb/model/RoomModel.h"

#include <atomic>
#include <memory>
#include <mutex>

// The engine behind QRT3DReverb. Two locks, never taken the other way round:
// the pending store's mutex (the parameter lock) guards the pending values
// and the whole apply step; processMutex guards the core. The apply step
// takes processMutex inside the parameter lock while it reconfigures the
// core, so no reader of the core sees it half configured.
class QRT3DReverbImpl : public QRT3DReverb
{
public:
    QRT3DReverbImpl();
    ~QRT3DReverbImpl() override;

    void reset() override;
    void setSamplingFrequency(double value) override;
    double getSamplingFrequency() override;
    void setListenerParameter(int i, double value) override;
    double getListenerParameter(int i) override;
    void setSourceParameter(int source, int kind, double value) override;
    double getSourceParameter(int source, int kind) override;
    void setReverbTime(int band, double value) override;
    double getReverbTime(int band) override;
    void setSpectralBand(int band, int direction, double value) override;
    double getSpectralBand(int band, int direction) override;
    void setSpeakerParameter(int speaker, int kind, double value) override;
    double getSpeakerParameter(int speaker, int kind) override;
    void setRoomParameter(int i, double value) override;
    double getRoomParameter(int i) override;
    void setParameter(int index, double value) override;
    double getParameter(int index) override;
    void process(int numSamples, const float* in, float* out, float* out2) override;
    void setUpdateInterval(int samples) override;
    void setup(int smoothing, int crossfadeLength) override;
    std::vector<float> getLineDirections() override;
    void noOperation() override;

    // Counters for tests and tools; read them from the audio thread or while
    // no block runs. applyPoints: times the update interval was reached;
    // rebuilds: times the pending values differed and the model was rebuilt.
    long getApplyPointCount() const noexcept { return applyPoints; }
    long getRebuildCount() const noexcept { return rebuilds; }
    const RoomModelOutputs& getRoomModelOutputs() const noexcept { return roomModel->outputs; }
    int getInputChannels();
    int getDryChannels();
    int getWetChannels();

private:
    void applyPendingParameters();

    std::unique_ptr<RoomModel> roomModel;
    ReverbEngineCore core;
    std::atomic<double> updateInterval { 0.0 };
    QRTPendingParameters pendingParameters;
    int samplesSinceApply = 0;
    std::mutex processMutex;

    long applyPoints = 0;
    long rebuilds = 0;
};
