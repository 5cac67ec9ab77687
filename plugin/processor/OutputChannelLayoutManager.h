#pragma once

#include "dsp/InputChannel.h"
#include "dsp/Lib.h"
#include "platform/AlignedRingBuffer.h"
#include "framework/core/MeterLevels.h"
#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/PresetDataSource.h"
#include "framework/core/PresetHandler.h"
#include "framework/core/Signals.h"
#include "plugin/processor/PartitionedConvolver.h"
#include "reverb/model/ReverbParameterIndex.h"
#include "reverb/engine/QRT3DReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

// Everything about the plug-in's output: the speaker layout, the output mode
// (speaker output or binaural, optionally equalised), the pan law, the
// binaural renderer and equaliser, and the output meters. Keeps the engine's
// speaker set-up in step with the active speakers.
//
// Threads: renderOutputStage runs on the audio thread under the kernel lock;
// everything else on the message thread. The speaker list, the renderer list
// and the engine's speaker parameters change only under the kernel lock.
class OutputChannelLayoutManager : public KZ::Receiver,
                                   public KZ::PresetDataSource,
                                   public KZ::PluginStateDataSource
{
public:
    static constexpr int maxSpeakers = 256;
    static constexpr const char* presetRootTag = "morvaneAudioSpeakerConfig";
    static constexpr const char* presetSubFolder = "Common\\Speaker Setups";
    static constexpr const char* defaultPresetFile = "02 - Stereo.xml";
    static constexpr const char* makerName = "Morvane Audio";

    // Engine room parameters this manager drives.
    static constexpr int panningNormalisationParameter =
        ReverbParameterIndex::sourcePanningGainNormalization - ReverbParameterIndex::roomSizeX;
    static constexpr int spatialGridParameter = ReverbParameterIndex::spatialGrid - ReverbParameterIndex::roomSizeX;
    static constexpr int numberOfSpeakersParameter =
        ReverbParameterIndex::numberOfSpeakers - ReverbParameterIndex::roomSizeX;
    static constexpr int speakerAzimuthKind = 0;
    static constexpr int speakerElevationKind = 1;
    static constexpr float newSpeakerDistance = 1.5f;
    static constexpr float loadFadeSeconds = 0.02f;

    struct SpeakerEntry
    {
        juce::String name;
        float azimuth = 0.0f;
        float elevation = 0.0f;
        bool active = true;
        bool levelRead = false; // the next block restarts the peak from 0
        float level = 0.0f;
    };

    // One active speaker as the binaural renderer reads it.
    using RendererSpeaker = Duvo::InputChannel;

    struct Meter
    {
        bool read = false;
        float level = 0.0f;
    };

    struct Level
    {
        bool wasRead;
        float level;
    };

    // Registers with the processor's state handler and loads the equalisation for 44.1 kHz.
    OutputChannelLayoutManager(KZ::PluginProcessorCommons& processor, QRT3DReverb& engine);
    ~OutputChannelLayoutManager() override;

    // Creates the layout preset handler (which loads the default layout when
    // its folder exists) and the binaural renderer. Once, after construction.
    void createParameters();

    void setOutputFormat(int mode);
    int getOutputFormat() const noexcept { return outputMode.load(); }
    // The caller holds the kernel lock.
    void setOutputSampleRate(int rate);
    // A restart of the audio road, under the kernel lock: the binaural road's
    // renderer and equalisers start afresh with the same settings.
    // Chunks of `expectedChunk` samples then allocate nothing.
    void restartOutputStage(int expectedChunk);
    void setPanLaw(bool on);
    bool getPanLaw() const noexcept { return panLaw; }

    void setNumSpeakers(int count);
    void setSpeakerActive(int index, bool active);
    void setSpeakerAzimuth(int index, float degrees);
    void setSpeakerElevation(int index, float degrees);
    void setSpeakerName(int index, const juce::String& name);
    // Message thread: the speakers were changed since the layout was last
    // loaded from or saved to a file (speakerLayoutEdited when that starts).
    bool isLayoutEdited() const noexcept { return layoutEdited; }

    Level getSpeakerLevel(int index);
    Level getBinauralLevel(int index);
    // The peaks the audio thread publishes for the editor: per speaker (in
    // the speaker list's order) and per ear; read without the kernel lock.
    KZ::MeterLevels& getSpeakerMeters() noexcept { return speakerMeterLevels; }
    KZ::MeterLevels& getBinauralMeters() noexcept { return binauralMeterLevels; }

    // False (with speakerLayoutLoadFailed) when the file was not loaded or was refused.
    bool loadSpeakerLayout(const juce::File& file);
    const juce::String& getLastLayoutError() const noexcept { return lastLayoutError; }

    juce::XmlElement createPresetXml() override;
    bool restoreFromPreset(juce::XmlElement& preset) override;

    KZ::ParameterSet saveState(bool forSlot) override;
    void restoreState(KZ::PluginStateHandler& handler, bool forSlot) override;

    // Audio thread, kernel lock held: turns the engine's S active-speaker
    // channels at the start of the wet buffer into the plug-in's outputs.
    // The first silentChannels channels are known to be exact zeros.
    void renderOutputStage(AlignedRingBuffer& wetBuffer, int n, int silentChannels = 0) noexcept;
    // Kernel lock held (except from the constructor).
    void loadOutputImpulseResponses(int sampleRate);
    // The factor both ears get in a binaural mode (mode >= 1).
    static float binauralOutputGain(int mode, double sampleRate) noexcept;

    const std::vector<SpeakerEntry>& getSpeakers() const noexcept { return speakers; }
    const std::vector<RendererSpeaker>& getRendererSpeakers() const noexcept { return rendererSpeakers; }
    // Audio thread: the binaural renderer rests (exact silence in and out).
    bool isBinauralResting() const noexcept { return binauralResting; }
    int getNumRendererSpeakers() const noexcept { return static_cast<int>(rendererSpeakers.size()); }
    const juce::String& getSpeakerLayoutPath() const noexcept { return speakerLayoutPath; }
    const juce::AudioBuffer<float>& getImpulseLeft() const noexcept { return impulseLeft; }
    const juce::AudioBuffer<float>& getImpulseRight() const noexcept { return impulseRight; }
    int getImpulseFrames() const noexcept { return impulseFrames; }
    KZ::PresetHandler* getPresetHandler() noexcept { return speakerLayoutPresets.get(); }
    Duvo::Lib* getBinauralRenderer() noexcept { return binauralRenderer.get(); }

    KZ::Sender<> speakerLayoutLoaded;
    KZ::Sender<> speakerLayoutEdited;
    KZ::Sender<int> outputModeChanged;
    // The layout named by a restored host state was not applied; the current
    // layout stays and failedSpeakerLayoutPath names what was asked for.
    KZ::Sender<> speakerLayoutRestoreFailed;
    // (path, reason): a layout file chosen through loadSpeakerLayout was not applied.
    KZ::Sender<const juce::String&, const juce::String&> speakerLayoutLoadFailed;
    // Message thread. Not empty from a failed restore until a restore or a
    // layout load succeeds; every editor that opens meanwhile tells the user.
    juce::String failedSpeakerLayoutPath;

private:
    void markLayoutEdited();
    std::mutex& kernelLock();
    void updateSpeakerPositions();
    void publishSpeakerCount();
    void applyPanningNormalisation();
    double currentSampleRate() const;
    // The layout file named by the host state, only inside the speaker-setups folder.
    juce::File resolveStoredLayout(const juce::String& stored) const;
    juce::String storedLayoutName() const;
    void silence(float* wet, int channels, int n) noexcept;
    void onNonFinite(float* wet, int channels, int n) noexcept;

    KZ::PluginProcessorCommons& processor;
    QRT3DReverb& engine;
    std::unique_ptr<Duvo::Lib> binauralRenderer;
    std::vector<RendererSpeaker> rendererSpeakers;
    std::vector<float> speakerAzimuths;
    std::vector<float> speakerElevations;
    std::vector<float> speakerDistances;
    std::vector<SpeakerEntry> speakers;
    std::unique_ptr<KZ::PresetHandler> speakerLayoutPresets;
    std::atomic<int> outputMode { 0 };
    bool layoutEdited = false;
    int renderedMode = 0; // audio thread
    // Audio thread: the binaural renderer rests once its input has been
    // exact silence this long and its output has fallen to exact silence.
    static constexpr double binauralDrainSeconds = 1.0;
    long binauralSilentSamples = 0;
    bool binauralOutputSilent = false;
    bool binauralResting = false;
    float earPeaks[2] {};
    juce::String speakerLayoutPath;
    juce::String lastLayoutError;
    bool layoutRefused = false;
    Meter binauralMeters[2];
    KZ::MeterLevels speakerMeterLevels;
    KZ::MeterLevels binauralMeterLevels;
    PartitionedConvolver equaliserLeft, equaliserRight;
    juce::AudioBuffer<float> impulseLeft, impulseRight;
    int impulseFrames = 0;
    int equalisationRate = 44100; // the rate the responses were loaded for
    bool panLaw = true;
};
