#pragma once

#include "platform/AlignedRingBuffer.h"
#include "framework/core/AudioKernelCommons.h"
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/PresetDataSource.h"
#include "framework/core/PresetHandler.h"
#include "framework/core/Signals.h"
#include "plugin/model/AutomatableParameter.h"
#include "plugin/model/RoomControls.h"
#include "reverb/engine/QRT3DReverb.h"
#include "reverb/engine/QRT3DReverbImpl.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class AutomationManager;

namespace KZ
{
class PluginProcessorCommons;
}

// Owns the 3D reverb engine and the reverb's user controls: 24 single
// parameters, 9 reverb-time bands and an 8 x 9 spatial equaliser. Every
// control writes its plain value into the engine when it changes. The
// settings travel in the plug-in state (state slots only, so every snapshot
// has its own reverb) and in reverb preset files.
//
// Threads: everything here runs on the message thread. State restores and
// preset loads hold the kernel lock for their whole parameter pass, so the
// audio road never renders a half-applied setting; they announce the room
// change only after releasing it (the lock is not recursive).
class ReverbManager : public KZ::PluginStateDataSource,
                      public KZ::PresetDataSource,
                      public KZ::Receiver,
                      public RoomControls
{
public:
    using Parameter = std::unique_ptr<AutomatableParameter>;

    static constexpr int numBands = 9;
    static constexpr int numDirections = 8;
    static constexpr int reverbTimeIndex = 1792;   // engine index of reverb-time band 0
    static constexpr int spatialEQIndex = 1801;    // engine index of cell (0, 0)
    static constexpr const char* presetRootTag = "morvaneAudioTessarilPreset";
    static constexpr const char* presetSubFolder = "Tessaril\\Presets";
    static constexpr const char* factoryFolder = "Factory Presets";
    static constexpr const char* defaultPresetFile = "Factory Presets\\halls - Large Nice.xml";
    static constexpr const char* makerName = "Morvane Audio";
    static constexpr float loadFadeSeconds = 0.02f;

    // With a processor the manager registers with its state handler, takes
    // its kernel lock, fades its output around preset loads and marks its
    // state changed; without one (engine tests) it does none of these.
    explicit ReverbManager(std::unique_ptr<QRT3DReverb> engine, KZ::PluginProcessorCommons* processor = nullptr);
    ~ReverbManager() override;

    // Makes the 105 parameters and pushes every start value into the engine.
    // The automation manager exists by then (it is made after this manager).
    void createReverbParameters(AutomationManager& automation);
    // Creates the preset handler and gives the engine its start-up configuration.
    void completeSetup();

    static juce::String bandText(int band);
    static juce::String directionText(int direction);
    // The reverb-time curve over 0.01 .. 30 s (ratio = 3000).
    static float reverbTimeFromNormalised(float x, float ratio);
    static float reverbTimeToNormalised(float seconds, float ratio);

    // The plain value of room parameter k's control, or the engine's value of
    // k where k has no control (or the controls are not made yet).
    float getParameterValue(int k) const;
    // Sets room parameter k from a plain value: its control, or the engine
    // where k has none. The complexity (k = 14) rebuilds the delay network:
    // the audio road is silent until the engine has applied it.
    void setParameterValue(int k, float plain);

    // Band 0..8 in seconds; band 9 is the geometric mean of all nine, and
    // setting it scales every band by the same factor.
    float getReverbTimeValue(int band) const;
    void setReverbTimeValue(int band, float seconds);
    // Direction 0..7 and band 0..8 name one cell in dB; direction 8 stands
    // for all directions, band 9 for all bands (means over the cells). Setting
    // an aggregate moves the covered cells by the same amount, or with
    // spatialEQOverwrite puts them all at the value.
    float getSpatialEQValue(int direction, int band) const;
    void setSpatialEQValue(int direction, int band, float dB);
    // Every cell to 0 dB.
    void resetSpatialEQ();

    // Straight to the engine, without lock or signals.
    void setSampleRate(int hertz);
    void setSourceParameter(int source, int kind, float value);
    void setListenerParameter(int kind, float value);
    void setSpeakerParameter(int speaker, int kind, float value);
    float getSpeakerParameter(int speaker, int kind) const;

    // The kernel's engine readiness (the processor wires it): false pauses the audio road.
    std::function<void(bool)> setEngineReady;

    static constexpr int complexityRoomParameter = 14;
    // The flush of a complexity change: one sample more than the update
    // interval, so the engine applies the new line count before audio resumes.
    static constexpr int flushSamples = 65;

    QRT3DReverb& getEngine() noexcept { return *engine; }

    // What the sources read of the room.
    const AutomatableParameter* getRoomSizeParameter(int axis) const override;
    const AutomatableParameter* getDistanceGainDryParameter() const override { return distanceGainDryParameter.get(); }
    const AutomatableParameter* getDistanceDelayParameter() const override { return distanceDelayParameter.get(); }
    KZ::Sender<>& getRoomChangedSignal() override { return roomChanged; }
    // Any thread: how long the reverb rings on after its input stops, from
    // the current settings: the longest band's reverb time (to -60 dB) plus
    // the pre-delay.
    double getTailSeconds() const noexcept { return tailSeconds.load(); }

    // Audio thread, kernel lock held: renders one chunk of n <= 4096 samples
    // from the per-object blocks into the wet buffer, whose first S channels
    // of n samples then hold the speakers' signals (S = the engine's speaker count).
    void processReverb(const float* objectBlocks, int n) noexcept;
    // Audio thread, kernel lock held: whether the engine idles (its last
    // block saw silence long enough and it wrote exact zeros).
    bool engineIsIdle() noexcept { return idleEngine != nullptr && idleEngine->isIdle(); }
    // After processReverb: how many leading channels of the wet buffer hold
    // exact zeros because the engine stayed idle throughout (0 when unknown).
    int getSilentChannels() const noexcept { return silentChannels; }
    // Two regions of 256 channels x one chunk: the engine's two outputs.
    static constexpr int wetBufferSize = 256 * 2 * KZ::AudioKernelCommons::maxChunkSamples;
    AlignedRingBuffer& getWetBuffer() noexcept { return *wetBuffer; }
    const juce::String& getPresetName() const noexcept { return presetName; }
    KZ::PresetHandler* getPresetHandler() noexcept { return presetHandler.get(); }

    // "Reverb" items of a state slot; the host-level part carries none.
    KZ::ParameterSet saveState(bool forSlot) override;
    void restoreState(KZ::PluginStateHandler& handler, bool forSlot) override;

    // Preset content: reverb times, spatial equaliser, room size, pre-delay,
    // wet volume and the room-character controls as plain values. The mixing
    // and distance settings a preset does not carry keep their values.
    bool restoreFromPreset(juce::XmlElement& preset) override;
    juce::XmlElement createPresetXml() override;

    // Preset operations for the editor: false (with presetLoadFailed and
    // getLastPresetError) when nothing was loaded; the settings then stay.
    bool loadPreset(const juce::File& file);
    bool savePreset(const juce::File& file);
    // The next or previous preset of the current preset's folder (the factory
    // folder when there is none), wrapping around and passing over files that
    // do not load.
    bool stepPreset(bool forward);
    const juce::String& getLastPresetError() const noexcept { return lastPresetError; }

    KZ::Sender<> roomChanged;
    KZ::Sender<const juce::String&> presetNameChanged;
    // (path, reason): a preset chosen through loadPreset or stepPreset was not applied.
    KZ::Sender<const juce::String&, const juce::String&> presetLoadFailed;

    Parameter widthParameter, lengthParameter, heightParameter;
    std::vector<Parameter> reverbTimeParameters;
    Parameter complexityParameter, modulationFrequencyParameter, modulationAmplitudeParameter, preDelayParameter,
        wetGainParameter, dryWetParameter;

private:
    std::unique_ptr<QRT3DReverb> engine;
    QRT3DReverbImpl* idleEngine = nullptr;
    int silentChannels = 0;
    std::unique_ptr<AlignedRingBuffer> wetBuffer;

public:
    Parameter densityParameter, dryOnParameter, wetOnParameter, roomModesParameter, distanceDelayParameter,
        distanceGainDryParameter, distanceGainWetParameter, directionFocusParameter, modulationOnParameter,
        diffuseEarliesParameter, enableTailParameter, distanceSpreadRadiusParameter, distanceSpreadCurveParameter,
        individualEarliesParameter, matrixSeedParameter;
    std::vector<std::vector<Parameter>> spatialEQParameters;
    // The reverb page's state: the band its spatial equaliser shows (0..8,
    // 9 all) and whether aggregate settings overwrite the cells.
    int spatialEQBandSelection = 0;
    bool spatialEQOverwrite = false;

private:
    void createSingleParameters(AutomationManager& automation);
    void createBandedParameters(AutomationManager& automation);
    // Locked when there is a processor with a kernel, empty otherwise.
    std::unique_lock<std::mutex> lockKernel();
    void forEachStoredParameter(const std::function<void(AutomatableParameter&, std::vector<juce::Identifier>)>& visit);
    void markStateChanged();
    Parameter* memberFor(int k) const;
    // Sets a control from a plain value and marks the state changed unless a lane drives it.
    void setPlainValue(AutomatableParameter& parameter, float plain);
    void setComplexity(float plain);
    // Any thread (host automation may move a band from the audio thread).
    void updateTail() noexcept;
    void failPresetLoad(const juce::File& file);
    bool isInsidePresetFolder(const juce::String& path) const;
    // The folder to step through and the preset to step from (empty: none).
    std::pair<juce::File, juce::String> stepStart() const;

    KZ::PluginProcessorCommons* processor = nullptr;
    std::unique_ptr<KZ::PresetHandler> presetHandler;
    juce::String presetName;
    juce::String lastPresetError;
    // Silent input and both outputs of the complexity flush, made on first use.
    std::vector<float> engineScratch;
    std::atomic<double> tailSeconds { 0.0 };
};
