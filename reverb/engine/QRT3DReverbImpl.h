#pragma once

#include "reverb/engine/QRT3DReverb.h"
#include "reverb/engine/QRTPendingParameters.h"
#include "reverb/engine/ReverbEngineCore.h"

#include "reverb/model/RoomModel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

// The engine behind QRT3DReverb.
//
// In real time the room model is rebuilt on the engine's build thread: it
// copies the pending store when a setter changed it, builds into a record of
// its own and hands the finished record over; at each apply point the audio
// thread only try-locks the hand-off, takes a fresh record by swapping
// pointers and configures the core from it. Offline (setNonRealtime) the
// apply step builds itself, inside the pending store's mutex, so a render is
// the same whatever the timing.
//
// Locks, always taken in this order and never the other way round:
// the pending store's mutex (parameter lock) -> buildMutex -> handOffMutex,
// and parameter lock -> processMutex (configure in an offline apply step).
// The audio thread takes handOffMutex only with try_lock and releases it
// before processMutex; wakeMutex is a leaf.
class QRT3DReverbImpl : public QRT3DReverb
{
public:
    QRT3DReverbImpl();
    ~QRT3DReverbImpl() override;

    void reset() override;
    void restart() override;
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
    void setNonRealtime(bool isNonRealtime) override;

    // Returns once the build thread has built and handed over every value set
    // before the call (at once offline, where the next apply step builds).
    // The next apply point then configures them: tests and tools use it to
    // make the asynchronous build deterministic.
    void waitUntilBuilt();

    // Counters for tests and tools. applyPoints: times the update interval
    // was reached (audio thread; read it there or while no block runs);
    // rebuilds: times the pending values differed and the model was rebuilt.
    long getApplyPointCount() const noexcept { return applyPoints; }
    long getRebuildCount() const noexcept { return rebuilds.load(); }
    // The record the core was last configured from (audio thread, or while no block runs).
    const RoomModelOutputs& getRoomModelOutputs() const noexcept { return *appliedOutputs; }
    // Idling while silent (on by default; see ReverbEngineCore).
    void setIdleWhenSilent(bool on);
    bool isIdle();
    int getInputChannels();
    int getDryChannels();
    int getWetChannels();

private:
    void applyPendingParameters();
    void applyWhileOffline();
    void takeHandedOverBuild();
    // withSpares: the record came from the build thread with its spares.
    void configureCore(bool withSpares);
    void wakeBuildThread();
    void runBuildThread();
    void buildLatest();
    // Makes the spares of buildingOutputs and hands both over (buildMutex held).
    void handOverBuilt();

    // Guarded by buildMutex: the model, the build target and modelWriteCount,
    // the write count of the values roomModel->parameters holds. The record
    // built last (the handed-over one while fresh, else the applied one) is
    // always the build of roomModel->parameters.
    std::unique_ptr<RoomModel> roomModel;
    std::unique_ptr<RoomModelOutputs> buildingOutputs;
    // Each record travels with the blocks its configure needs (made on the
    // build thread) and returns with the ones it took out, to be freed there.
    std::unique_ptr<ReverbEngineCore::Spares> buildingSpares;
    // The shape of the record built last and the ring lengths it implies.
    ReverbEngineCore::Shape builtShape;
    ReverbEngineCore::RingLengths ringLengths;
    // While a handed-over record is fresh: the shape and rings the core has
    // until it takes that record.
    ReverbEngineCore::Shape handedOverBaseShape;
    ReverbEngineCore::RingLengths handedOverBaseRings;
    ReverbEngineCore::RingLengths preparingRings;
    std::uint64_t modelWriteCount = 0;
    std::mutex buildMutex;

    ReverbEngineCore core;
    std::atomic<double> updateInterval { 0.0 };
    QRTPendingParameters pendingParameters;
    // Due at the first block, so that what was set before it sounds from its
    // first sample instead of gliding there from the factory scene.
    int samplesSinceApply = std::numeric_limits<int>::max();
    std::mutex processMutex;

    // Guarded by handOffMutex.
    std::unique_ptr<RoomModelOutputs> handedOverOutputs;
    std::unique_ptr<ReverbEngineCore::Spares> handedOverSpares;
    bool handOffFresh = false;
    std::mutex handOffMutex;

    // Audio thread: the record the core was configured from.
    std::unique_ptr<RoomModelOutputs> appliedOutputs;
    std::unique_ptr<ReverbEngineCore::Spares> appliedSpares;
    // The core's smoothing settings, for the blocks the build thread makes.
    std::atomic<int> smoothingSetting { 1 };
    std::atomic<int> crossfadeSetting { 256 };

    // Build thread only: its copy of the pending values.
    std::unique_ptr<double[]> snapshot;

    // Guarded by wakeMutex.
    bool wakeRequested = false;
    bool stopping = false;
    std::uint64_t completedWriteCount = 0;
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::condition_variable caughtUp;

    std::atomic<bool> offline { false };
    long applyPoints = 0;
    std::atomic<long> rebuilds { 0 };

    // Last: it starts once everything above exists and is joined first.
    std::thread buildThread;
};
