#pragma once

#include "framework/core/AudioKernelCommons.h"
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/PresetDataSource.h"
#include "framework/core/Signals.h"
#include "platform/AlignedMemory.h"
#include "plugin/model/AudioChunk.h"
#include "plugin/model/ObjectStagePorts.h"
#include "plugin/model/SourcesModel.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

class AutomationManager;
class ConnectionManager;
class QRT3DReverb;
class RoomControls;

// The one interface through which pages, panner and state read and edit the
// sources, their objects and the listener. Structural changes take the audio
// kernel's lock, which the audio thread holds while it reads the sources.
// Sources are numbered from 0; source -1 is the listener (one object). The
// global object index counts every object of source 0, then source 1, ...;
// it is the engine's source index.
//
// Everything here runs on the message thread except processObjects. Nothing
// that takes the kernel lock (making or destroying a source's parameters
// does, through the automation manager) is called while holding it.
class SourcesManager : public KZ::Receiver, public KZ::PluginStateDataSource, public KZ::PresetDataSource
{
public:
    static constexpr int maxObjects = 256;
    static constexpr int maxSources = 256;

    // reverb may be null (the engine's room parameters then give the room size).
    // With a state handler the manager contributes the "SourcesModel" items;
    // it must restore after the reverb (room size) and before the automation
    // lanes, which look the source parameters up.
    SourcesManager(AutomationManager& automation, QRT3DReverb& engine, std::mutex& kernelLock,
                   RoomControls* reverb = nullptr, KZ::PluginStateHandler* stateHandler = nullptr);
    ~SourcesManager() override;

    void setUpListenerParameters();

    // What the manager needs of the processor; all optional.
    std::function<void()> markStateChanged;
    std::function<int()> getNumInputChannels;                // all input buses together
    std::function<juce::String(int)> getInputChannelTypeName; // empty unless there is exactly one input bus
    std::function<void()> resendMpeghLayout;
    // Message thread: what the engine is told of separated sources follows them.
    std::function<int()> getSelectedRenderLevel;             // 0 = none, 1..3
    std::function<bool()> isMpeghSwitchedOn;                // the hand-over takes separated sources
    std::function<void()> refreshPanner; // the panner's refresh signal

    // Source list. Requests that would pass the object limit or name a
    // missing source are refused (false or -1) and change nothing.
    int addSource();
    bool removeSource(int source);
    int getNumSources() const noexcept { return model.getNumSources(); }
    bool setNumObjects(int source, int count);
    int getNumObjects(int source) const;
    int getTotalNumObjects() const;
    int countObjectsExcept(int source) const;
    int getGlobalObjectIndex(int source, int object) const;

    // Routing; channel -1 = none.
    bool setObjectInputChannel(int source, int object, int channel);
    void autoAssignInputChannels(int source);
    void reassignAllInputChannels();
    // An object whose channel lies beyond the inputs counts as unrouted and loses
    // that channel, under the kernel lock, when the lock is free at once.
    juce::BigInteger getFreeInputChannels(int source);
    std::vector<int> getObjectChannelList(int source) const;
    // In Classic mode the first source takes the output layout's channels
    // from its file and the plug-in inputs; in both modes the first source's
    // automatable flags follow the mode.
    void matchSourcesToInput(bool classicMode, const juce::File& outputLayoutFile);

    // Mute and solo.
    bool anySourceToggleOn() const;
    void resetSourceSwitchA();
    void resetSourceSwitchB();
    void setSourceSolo(int source, bool on);
    void setSourceMute(int source, bool on);
    bool isSourceSoloed(int source) const;
    bool isSourceMuted(int source) const;

    // Per-source properties (message thread, no lock).
    juce::String getSourceName(int source) const;
    void setSourceName(int source, const juce::String& name);
    bool isSourceSphericalPositioning(int source) const;
    void setSourceSphericalPositioning(int source, bool on);
    bool isSourceRelativePositioning(int source) const;
    void setSourceRelativePositioning(int source, bool on);
    void setSourceSeparate(int source, int level, bool on);
    juce::Colour getSourceColour(int source) const;
    void setSourceColour(int source, juce::Colour colour);
    // Volume in dB.
    float getSourceDisplayValue(int source) const;
    // Spread and dry/wet, normalised or mapped.
    float getObjectValueA(int source, bool mapped) const;
    float getObjectValueB(int source, bool mapped) const;
    bool isSourceParameter(int source, const AutomatableParameter* parameter) const;
    void setSourceVolume(int source, float gainDb);
    void setSourceSpread(int source, float degrees);
    void setSourceDryWet(int source, float percent);
    std::vector<juce::String> getObjectNames(int source) const;
    void setObjectName(int source, int object, const juce::String& name);
    // {already read, peak}; the next peak starts afresh.
    std::pair<bool, float> readObjectPeak(int source, int object);

    // Positions as normalised values; source -1 addresses the listener.
    void setObjectPositionX(int source, int object, float value);
    void setObjectPositionY(int source, int object, float value);
    void setObjectParameter(int source, int object, float z);
    void setObjectPositionXY(int source, int object, float x, float y);
    float getObjectPositionValue1(int source, int object, bool mapped, bool clamp) const;
    float getObjectPositionValue2(int source, int object, bool mapped, bool clamp) const;
    float getObjectPositionValue3(int source, int object, bool mapped, bool clamp) const;
    // Spherical components of one object; the listener is ignored.
    void setObjectPositionComponent(int source, int object, float elevationDelta); // clamped to [0, 1]
    void moveObjectPositionComponent(int source, int object, float azimuthDelta);  // wrapped into [0, 1]
    void moveObjectDistance(int source, int object, float distanceDelta);          // not clamped
    // The same edits for a caller that already holds the kernel lock, so a
    // group edit takes it once for all its objects. axis: 0 X, 1 Y, 2 Z.
    void setObjectPositionLocked(int source, int object, int axis, float value);
    // component: 0 azimuth (wrapped), 1 elevation (clamped), 2 distance (free).
    void moveObjectComponentLocked(int source, int object, int component, float delta);
    std::mutex& getKernelLock() noexcept { return kernelLock; }
    float getObjectAzimuthValue(int source, int object, bool clamp) const;
    float getObjectElevationValue(int source, int object, bool mapped) const;
    float getObjectDistanceValue(int source, int object) const;
    // Listener orientation: yaw, pitch (normalised or mapped) and roll (degrees).
    float getListenerValue1(bool mapped) const;
    float getListenerValue2(bool mapped) const;
    float getListenerValue3() const;
    void setListenerValue1(float degrees);
    void setListenerValue2(float degrees);
    void setListenerValue3(float degrees);
    // Volume (0, dB), spread (1, degrees) or dry/wet (2, percent) of several
    // sources under one kernel lock, as a selection's edit sets them.
    void setSourcesLevel(const std::vector<int>& sources, int level, float value);

    // From the listener's position (metres) to azimuth, elevation (degrees)
    // and distance (metres), or normalised for display unless raw.
    void toSphericalRelativeToListener(float x, float y, float z, float& azimuth, float& elevation,
                                       float& distance, bool negate, bool raw, float lx, float ly, float lz) const;
    void toCartesianRelativeToListener(float azimuth, float elevation, float distance, float& x, float& y,
                                       float& z) const
    {
        model.toCartesianRelativeToListener(azimuth, elevation, distance, x, y, z);
    }

    void refreshSourceRendering();
    // The engine's source count follows the objects (at least 1), then every
    // object's position, dry/wet and spread is pushed at its global index.
    // lock: take the kernel lock (false while the caller holds it).
    void updateEngineSourceLayout(bool lock);

    // Host state: the sources, objects, routing and listener ("SourcesModel"
    // items; the parameter values travel in their own items). Nothing for a
    // snapshot slot. A restore validates every count it reads, builds the new
    // sources where the audio thread cannot see them and puts them in place
    // under the kernel lock.
    KZ::ParameterSet saveState(bool forSlot) override;
    void restoreState(KZ::PluginStateHandler& handler, bool forSlot) override;

    // Sends: one entry per connected send plug-in, in the link's order.
    struct SendInfo
    {
        juce::int64 id = 0;
        juce::String name;
        int numObjects = 0; // objects of the first group it announced
    };
    std::function<std::vector<SendInfo>()> getSends;
    // Passes a send's name to every receiver (the link's name signal); without
    // it only this manager renames.
    std::function<void(juce::int64, const juce::String&)> announceSendName;
    // Posts (non-empty lines) or removes (empty) a warning for the editor.
    std::function<void(const juce::String&, const juce::StringArray&)> postWarning;
    // Reads the sends from the link and follows its signals.
    void connectToLink(ConnectionManager& link);

    // sendIndex is the 1-based place in the send list, 0 unbinds. A place
    // outside the list, or a send whose objects would pass the object limit,
    // is refused and leaves the source unbound.
    bool setSourceSendConnection(int source, int sendIndex);
    int getSourceSendIndex(int source) const;
    bool isSendBound(juce::int64 sendId) const;
    void handleSendConfigChanged(int listIndex);
    void handleSendNameChanged(juce::int64 sendId, const juce::String& name);
    void handleSendRemoved(juce::int64 sendId);

    // Rebuilds the sources as one source with an object per layout channel
    // (at most the object limit). Null reloads the first source's current
    // layout file. lock: take the kernel lock (false while the caller holds it).
    void loadSourcesLayout(const juce::XmlElement* layout, bool lock);
    // A layout element with a positive "numChannels" is loaded; anything else
    // is ignored (a negative count is refused).
    bool restoreFromPreset(juce::XmlElement& element) override;
    // Contributes nothing.
    juce::XmlElement createPresetXml() override { return juce::XmlElement("_"); }

    // Object stage, audio thread, kernel lock held: one block of the chunk's
    // samples per object in global object order, scaled by the source's
    // audible gain (mute, solo, volume) through a 30 ms ramp. inputs[c] is
    // input channel c. Sources separated at the chunk's render level give
    // their dry part to the separated-object sink while the hand-over is
    // active. Allocates nothing: the blocks are sized once for the largest case.
    void processObjects(const float* const* inputs, int numInputs, const AudioChunk& chunk);
    // A restart of the audio road, under the kernel lock: every gain and delay ramp at
    // the value it is heading for and the objects' delay lines silent.
    void restartObjects();
    const float* getObjectBlocks() const noexcept { return objectBlocks.data(); }
    // Message thread, before audio runs. Without a send source sends are
    // silent; without a sink separated dry parts go nowhere.
    void setSendAudioSource(SendAudioSource* source) noexcept { sendAudio = source; }
    void setSeparatedObjectSink(SeparatedObjectSink* sink) noexcept { separatedObjects = sink; }
    // Message thread, before processing starts.
    void setSampleRate(double rate) noexcept { sampleRate = static_cast<float>(rate); }
    static constexpr float rampSeconds = 0.03f;

    SourcesModel& getModel() noexcept { return model; }
    SourceData* getSource(int source) const { return model.getSource(source); }

    KZ::Sender<int> sourceConnectionChanged;
    // The structural signals go out with the kernel lock free: their lock flag
    // (receivers may take the lock) is always true.
    KZ::Sender<int, int, bool> sourceAdded;   // (new index, object count, lock flag)
    KZ::Sender<bool, int> objectsChanged;     // (lock flag, source; -1 all)
    KZ::Sender<int> sourceRemoved;
    KZ::Sender<> sourcesChanged;
    KZ::Sender<int, int> objectParameterChanged;
    KZ::Sender<> listenerOrientationChanged;
    KZ::Sender<int> dryWetChanged;
    KZ::Sender<int> spreadChanged;

private:
    std::unique_ptr<SourceData> makeSource(int place);
    void pushSourcePositions(int source);
    bool isValidObject(int source, int object) const;
    int countObjectsBefore(int source) const;
    AutomatableParameter* positionParameter(int source, int axis) const;
    void setPosition(int source, int object, int axis, float value);
    float positionValue(int source, int object, int axis, bool mapped, bool clamp) const;
    void setSwitch(AutomatableParameter& parameter, bool on);
    void setListenerOrientation(AutomatableParameter* parameter, float degrees);
    void autoAssignLocked(int source);
    // With dropStale the caller holds the kernel lock and stale channels become -1.
    juce::BigInteger freeInputChannels(int source, bool dropStale);
    int inputCount() const;
    bool isSeparated(SourceData& source);
    static void updatePeak(SourceObject& object, float measured) noexcept;
    // Returns the global object index after the source's objects.
    int processSeparatedSource(int k, SourceData& s, int g, int total, float gain, const float* const* inputs,
                               int numInputs, int n, float distanceGainDb, bool delayOn, float lx, float ly,
                               float lz) noexcept;
    void pushDryWet(int source);
    void pushSpread(int source);
    void pushObjectPosition(int source, int object);
    void notifyStateChanged();
    void resendLayout();

    AutomationManager& automation;
    QRT3DReverb& engine;
    std::mutex& kernelLock;
    SourcesModel model;
    bool reloadingLayout = false;
    static constexpr size_t chunkLength = KZ::AudioKernelCommons::maxChunkSamples;
    // 64-byte aligned: the engine reads it with aligned vector loads.
    Platform::AlignedVector<float> objectBlocks =
        Platform::AlignedVector<float>(static_cast<size_t>(maxObjects) * chunkLength, 0.0f);
    std::vector<float> gainBlock = std::vector<float>(chunkLength, 0.0f);
    std::vector<float> objectScratch = std::vector<float>(chunkLength, 0.0f);
    float sampleRate = 44100.0f;
    SendAudioSource* sendAudio = nullptr;
    SeparatedObjectSink* separatedObjects = nullptr;
};
