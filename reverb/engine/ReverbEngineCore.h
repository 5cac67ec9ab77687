#pragma once

#include "reverb/engine/QRTConvolutionArray.h"
#include "reverb/engine/QRTFloatMatrix.h"
#include "reverb/engine/QRTMatrixMixer.h"
#include "reverb/engine/QRTMultiTapDelaySet.h"
#include "reverb/engine/QRTPhaseModulator.h"

#include <cstdint>
#include <vector>

struct RoomModelOutputs;

// The signal flow of the 3D reverb engine: every source through its own
// direct-path delay and the dry matrix onto `out`, and through the early
// reflection taps into a feedback delay network whose filtered lines the wet
// matrix mixes onto `out2`. All shaping numbers come from the room model
// through configure. Audio thread, under the engine's process lock; process
// allocates nothing once the chunk shapes have been seen.
class ReverbEngineCore
{
public:
    ReverbEngineCore();

    // Takes over one build's outputs (control rate; may allocate when sizes
    // grow). All records must come from one room model: its filter banks and
    // feedback matrix are taken over only when their version changed.
    void configure(const RoomModelOutputs& outputs);

    // in: inputChannels x n, out: dryChannels x n, out2: wetChannels x n, planar
    // with channel stride n. Within a chunk every out channel is written
    // before the out2 channels.
    void process(int n, const float* in, float* out, float* out2) noexcept;

    void setup(int smoothing, int crossfadeSamples);

    // Silences every delay line and filter tail; settings stay.
    void reset() noexcept;

    const std::vector<float>& getLineDirections() const noexcept { return lineDirections; }

    // The largest power of two not above the shortest feedback delay, at most
    // 256: a feedback tap then never writes into the chunk being read.
    static int chunkLengthFor(int shortestDelay) noexcept;

    // Calls fn(start, length) for consecutive chunks of at most chunk samples.
    template <typename Fn>
    static void forEachChunk(int n, int chunk, Fn&& fn)
    {
        if (chunk < 1)
            chunk = 1;
        for (int start = 0; start < n; start += chunk)
            fn(start, n - start < chunk ? n - start : chunk);
    }

    static constexpr int maxChunkLength = 256;

    // -120 dBFS: input and tail below this count as silence.
    static constexpr float silenceThreshold = 1.0e-6f;

    // While on (the default), the core stops processing once its input has
    // been silent and every signal inside it below the threshold for as
    // long as it can hold sound; then a block only checks its input and
    // writes silence. The first sound after that continues as if the
    // silence had been processed.
    void setIdleWhenSilent(bool on) noexcept;
    bool isIdle() const noexcept { return idle; }

    int getLineCount() const noexcept { return lineCount; }
    int getInputChannels() const noexcept { return inputChannels; }
    int getDryChannels() const noexcept { return dryChannels; }
    int getWetChannels() const noexcept { return wetChannels; }
    int getBlockHint() const noexcept { return blockHint; }
    const QRTMultiTapDelaySet& getDirectLines() const noexcept { return directLines; }
    const QRTMultiTapDelaySet& getFeedbackLines() const noexcept { return feedbackLines; }
    // The matrices the mixers were last given.
    const QRTFloatMatrix& getFeedbackMatrix() const noexcept { return feedbackMatrix; }
    const QRTFloatMatrix& getWetMatrix() const noexcept { return wetMatrix; }
    const QRTFloatMatrix& getDryMatrix() const noexcept { return dryMatrix; }

private:
    void processChunk(int start, int f, int n, const float* in, float* out, float* out2) noexcept;
    void reverberationChunk(int f) noexcept;
    void applySmoothingModes();
    void leaveIdle() noexcept;
    void updateDrainLength() noexcept;
    float chunkSignalPeak() const noexcept;
    static bool isNewVersion(std::uint64_t version, std::uint64_t& configured) noexcept;

    std::uint8_t smoothingOn = 1;
    int crossfadeLength = 256;
    int lineCount = 0;
    int tapsPerLine = 0;
    int inputChannels = 0;
    int dryChannels = 0;
    int wetChannels = 0;
    int blockHint = 4;
    int directOnly = 0;
    float modulationRate = 0.0f;
    float modulationDepth = 1.0f;
    int modulationType = 0;
    int tapAfterMatrix = 0;

    std::vector<int> directDelays;
    std::vector<int> reflectionDelays; // line-major: line * tapsPerLine + input
    std::vector<float> reflectionGains;
    std::vector<float> lineDirections;
    std::vector<int> lineDelays;
    QRTFloatMatrix wetMatrix;
    QRTFloatMatrix dryMatrix;
    QRTFloatMatrix feedbackMatrix;
    // A build's matrix while it is checked.
    QRTFloatMatrix incomingMatrix;
    int loopFilterLength = 0;
    std::vector<float> loopFilterResponses;
    int outputFilterLength = 0;
    std::vector<float> outputFilterResponses;
    // The filters' channel counts, kept so that configure does not allocate them anew.
    std::vector<int> filterChannelCounts;
    // Versions of the room model's filter banks and feedback matrix last taken
    // over: an unchanged one (the usual case while sources move) is neither
    // converted nor compared again.
    std::uint64_t feedbackMatrixVersion = 0;
    std::uint64_t outputFiltersVersion = 0;
    std::uint64_t loopFiltersVersion = 0;

    QRTMultiTapDelaySet directLines;
    QRTMultiTapDelaySet feedbackLines;
    QRTConvolutionArray loopFilters;
    QRTConvolutionArray outputFilters;
    QRTMatrixMixer feedbackMixer;
    QRTMatrixMixer dryMixer;
    QRTMatrixMixer wetMixer;
    QRTPhaseModulator modulator;

    QRTFloatMatrix lineOut, loopIn, directOut, inMatrix, wetOut, dryOut;

    // Idling (audio thread). quietSamples counts the samples since the input
    // or a signal inside the core was last above the threshold; drainSamples
    // is the longest the core can hold a sound (its delays and filters).
    bool idleWhenSilent = true;
    bool idle = false;
    bool measureChunks = false;
    bool gateInput = false; // this block's input is below the threshold
    float chunkPeak = 0.0f;
    long quietSamples = 0;
    long idleSamples = 0;
    long drainSamples = 0;
};
