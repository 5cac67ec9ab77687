#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace TestHost
{
// Everything the render road needs besides the audio.
// One host-side move of a parameter (index into the plug-in's own parameters).
struct ParameterChange
{
    juce::int64 sample = 0;
    int parameterIndex = 0;
    float value = 0.0f;
};

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    // Sample at which the host switches the plug-in's bypass on; -1 never.
    juce::int64 bypassAtSample = -1;
    // Applied at their samples (blocks are cut there), in order.
    std::vector<ParameterChange> changes;
    // Parameters the host sweeps at every block, as a DAW playing automation.
    std::vector<int> sweptParameters;
    // States the host hands to the plug-in at their samples while the blocks go
    // on, as a DAW reopening a project during playback does; the plug-in applies
    // them on its own message thread.
    struct StateChange
    {
        juce::int64 sample = 0;
        juce::MemoryBlock state;
    };
    std::vector<StateChange> states;
    double sweepHz = 0.5;
};

// A hostile host: random block sizes, sample rates, bypass, parameter values
// (also outside 0..1), inputs from silence to full scale and denormals, and
// state saved from another thread while the audio runs.
struct StressSettings
{
    double seconds = 5.0;
    unsigned seed = 1;
    int maxBlockSize = 8192;
    // Keeps the editor open in a window, closed and reopened every
    // editorReopenSeconds, while the audio runs (needs a display).
    bool editor = false;
    double editorReopenSeconds = 2.0;
};

struct StressReport
{
    juce::int64 blocks = 0;
    juce::int64 samples = 0;
    juce::int64 stateSaves = 0;
    juce::int64 parameterMoves = 0;
    juce::int64 bypassToggles = 0;
    int reprepares = 0;
    int editorOpens = 0;
    float peak = 0.0f;
};

// A timed run: noise through processBlock on an audio thread of its own, in
// real time mode, after a warm-up that is not counted.
struct BenchSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 10.0;
    double warmUpSeconds = 2.0;
    unsigned seed = 1;
};

struct BenchReport
{
    juce::int64 blocks = 0;
    double audioSeconds = 0.0;
    // Thread CPU time inside processBlock, in seconds.
    double cpuSeconds = 0.0;
    double worstBlockSeconds = 0.0;
    double blockBudgetSeconds = 0.0;
    // Over the timed blocks: a run that renders silence measures nothing.
    float outputPeak = 0.0f;
};

// One VST3 plug-in instance loaded from a bundle, driven the way a DAW would.
// Must be used on the message thread.
class HostedPlugin
{
public:
    static constexpr int maxChannelsPerBus = 16;

    // Loads the first plug-in class of the bundle; nullptr and a message on failure.
    static std::unique_ptr<HostedPlugin> load(const juce::File& bundle, double sampleRate, int blockSize,
                                              juce::String& error);

    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    // The plug-in's own parameters, without the bypass switch the format adds.
    juce::Array<juce::AudioProcessorParameter*> getOwnParameters() const;

    // A human-readable summary: name, vendor, version, categories, buses,
    // parameters, latency, tail and the channel counts the main buses accept.
    juce::String describe() const;

    // One line per input count: the output counts the plug-in accepts with it.
    juce::String describeAcceptedLayouts() const;

    // Asks for `inputs` channels on the main input bus and `outputs` on the main output bus.
    bool setChannelCounts(int inputs, int outputs, juce::String& error);

    // Renders `input` (its channel count must match the input bus) into `output`.
    bool render(const juce::AudioBuffer<float>& input, juce::int64 numSamples, const RenderSettings& settings,
                juce::AudioBuffer<float>& output, juce::String& error);

    // Opens the plug-in's editor in a window, lets the message loop run for
    // `seconds`, and writes what the screen shows of it to `screenshot` (PNG)
    // when one is given. Needs a display (Xvfb will do).
    // `size` 0 x 0 keeps the editor's own size; another size needs a resizable editor.
    // `clicks` (editor coordinates) are made in order once the editor has drawn,
    // before the screenshot.
    bool showEditor(double seconds, const juce::File& screenshot, juce::Point<int> size, juce::String& error,
                    const std::vector<juce::Point<int>>& clicks = {});

    // Fails on the first non-finite or unbounded output sample, or when the
    // state saved at the end does not restore.
    bool stress(const StressSettings& settings, StressReport& report, juce::String& error);

    // Times processBlock alone (the thread's CPU time, so other threads and
    // the host's own work are not counted).
    bool bench(const BenchSettings& settings, BenchReport& report, juce::String& error);

    bool saveState(const juce::File& file, juce::String& error);
    // Reads the file through our own checks first (only a regular file, safe
    // XML); fails with a message when the plug-in kept its state instead.
    bool restoreState(const juce::File& file, juce::String& error);
    // Reads a host state file (a regular file within a size limit) and checks its
    // XML with our own reader; null with `error` set when it is neither.
    static std::unique_ptr<juce::XmlElement> readStateFile(const juce::File& file, std::vector<char>& bytes,
                                                           juce::String& error);

private:
    HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
};

// The bus layout the host asks for with `channels` channels.
juce::AudioChannelSet layoutForChannelCount(int channels);

// Audio file helpers for the command line.
bool readAudioFile(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);
bool writeAudioFile(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                    juce::String& error);
} // namespace TestHost
