#pragma once

#include "framework/core/AlignedRingBuffer.h"
#include "framework/core/PresetDataSource.h"
#include "framework/core/PresetHandler.h"
#include "framework/core/Signals.h"
#include "plugin/model/AutomatableParameter.h"
#include "reverb/engine/QRT3DReverb.h"

#include <memory>
#include <vector>

class AutomationManager;

// Owns the 3D reverb engine and the reverb's user controls: 24 single
// parameters, 9 reverb-time bands and an 8 x 9 spatial equaliser. Every
// control writes its plain value into the engine when it changes.
class ReverbManager : public KZ::PresetDataSource, public KZ::Receiver
{
public:
    using Parameter = std::unique_ptr<AutomatableParameter>;

    static constexpr int numBands = 9;
    static constexpr int numDirections = 8;
    static constexpr int reverbTimeIndex = 1792;   // engine index of reverb-time band 0
    static constexpr int spatialEQIndex = 1801;    // engine index of cell (0, 0)
    static constexpr const char* presetRootTag = "morvaneAudioTessarilPreset";

    explicit ReverbManager(std::unique_ptr<QRT3DReverb> engine);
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

    QRT3DReverb& getEngine() noexcept { return *engine; }

    // Audio thread, kernel lock held: renders one chunk of n <= 4096 samples
    // from the per-object blocks into the wet buffer, whose first S channels
    // of n samples then hold the speakers' signals (S = the engine's speaker count).
    void processReverb(const float* objectBlocks, int n) noexcept;
    // Two regions of 256 channels x 4096 samples: the engine's two outputs.
    static constexpr int maxChunkSamples = 4096;
    static constexpr int wetBufferSize = 256 * 2 * maxChunkSamples;
    AlignedRingBuffer& getWetBuffer() noexcept { return *wetBuffer; }
    const juce::String& getPresetName() const noexcept { return presetName; }
    KZ::PresetHandler* getPresetHandler() noexcept { return presetHandler.get(); }

    // The reverb preset file form belongs to the reverb state; a bare root for now.
    bool restoreFromPreset(juce::XmlElement& preset) override;
    juce::XmlElement createPresetXml() override;

    KZ::Sender<> roomChanged;
    KZ::Sender<const juce::String&> presetNameChanged;

    Parameter widthParameter, lengthParameter, heightParameter;
    std::vector<Parameter> reverbTimeParameters;
    Parameter complexityParameter, modulationFrequencyParameter, modulationAmplitudeParameter, preDelayParameter,
        wetGainParameter, dryWetParameter;

private:
    std::unique_ptr<QRT3DReverb> engine;
    std::unique_ptr<AlignedRingBuffer> wetBuffer;

public:
    Parameter densityParameter, dryOnParameter, wetOnParameter, roomModesParameter, distanceDelayParameter,
        distanceGainDryParameter, distanceGainWetParameter, directionFocusParameter, modulationOnParameter,
        diffuseEarliesParameter, enableTailParameter, distanceSpreadRadiusParameter, distanceSpreadCurveParameter,
        individualEarliesParameter, matrixSeedParameter;
    std::vector<std::vector<Parameter>> spatialEQParameters;

private:
    void createSingleParameters(AutomationManager& automation);
    void createBandedParameters(AutomationManager& automation);

    std::unique_ptr<KZ::PresetHandler> presetHandler;
    juce::String presetName;
};
