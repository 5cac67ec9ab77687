#pragma once

#include "reverb/engine/QRTConvolutionArray.h"
#include "reverb/engine/QRTFloatMatrix.h"
#include "reverb/engine/QRTMatrixMixer.h"
#include "reverb/engine/QRTMultiTapDelaySet.h"
#include "reverb/engine/QRTPhaseModulator.h"

#include <cstdint>
#include <memory>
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

    // The largest scene the core holds room for from the start: within it,
    // more sources or speakers cost no allocation in configure beyond what
    // Spares bring.
    static constexpr int maxSources = 256;
    static constexpr int maxSpeakers = 256;
    static constexpr int maxLines = 64;

    // The counts of a build that decide which blocks a configure must make.
    struct Shape
    {
        int inputs = 0;
        int lines = 0;
        int dryRows = 0, dryColumns = 0;
        int wetRows = 0, wetColumns = 0;
        int feedbackRows = 0, feedbackColumns = 0;
        int loopFilterLength = 0, outputFilterLength = 0;
    };
    static Shape shapeOf(const RoomModelOutputs& outputs) noexcept;

    // Blocks made off the audio thread for a configure that changes the
    // shape: fresh lines for new sources and feedback lines, mixers for
    // matrices of a new size, filters and modulator transforms for a new
    // line count or filter length. configure takes what it needs and leaves
    // what it removed in the retired lines and the slots (ready false); the
    // owner frees those off the audio thread.
    struct Spares
    {
        Spares();
        std::vector<QRTMultiTapDelay> freshDirectLines;
        std::vector<QRTMultiTapDelay> retiredDirectLines;
        std::vector<QRTMultiTapDelay> freshFeedbackLines;
        std::vector<QRTMultiTapDelay> retiredFeedbackLines;
        QRTMatrixMixer dryMixer, wetMixer, feedbackMixer;
        bool dryMixerReady = false, wetMixerReady = false, feedbackMixerReady = false;
        // Never null; replaced rather than reset, so that no tail lingers.
        std::unique_ptr<QRTConvolutionArray> loopFilters, outputFilters;
        bool loopFiltersReady = false, outputFiltersReady = false;
        QRTPhaseModulator modulator;
        bool modulatorReady = false;
        // Per line: storage for a ring that must grow (or, once configured,
        // the ring it replaced).
        std::vector<std::vector<float>> directRings, feedbackRings;
    };

    // The ring lengths of the core's lines as the builds so far imply them
    // (build thread): rings grow and never shrink.
    struct RingLengths
    {
        RingLengths();
        std::vector<long> direct, feedback;
    };

    // Build thread: frees everything spares hold (what a configure left
    // there, blocks made for another build) and makes what a configure of
    // outputs needs when the core last had the shape previous and the rings
    // (then updated) of rings (the smoothing settings as in setup). Allocates.
    static void prepareSpares(const RoomModelOutputs& outputs, const Shape& previous, RingLengths& rings,
                              int smoothing, int crossfadeSamples, Spares& spares);
    // Updates rings for a configure of outputs that makes its blocks itself.
    static void trackRings(const RoomModelOutputs& outputs, const Shape& previous, RingLengths& rings);

    // Takes over one build's outputs (control rate). All records must come
    // from one room model: its filter banks and feedback matrix are taken
    // over only when their version changed. With spares prepared for this
    // build, more or fewer sources or speakers allocate and free nothing;
    // otherwise (and for a new line count, sample rate or a longer delay)
    // blocks may be allocated here.
    void configure(const RoomModelOutputs& outputs, Spares* spares = nullptr);

    // in: inputChannels x n, out: dryChannels x n, out2: wetChannels x n, planar
    // with channel stride n. Within a chunk every out channel is written
    // before the out2 channels.
    void process(int n, const float* in, float* out, float* out2) noexcept;

    void setup(int smoothing, int crossfadeSamples);

    // Silences every delay line and filter tail; settings stay.
    void reset() noexcept;

    // As reset, and every crossfade, glide and modulation starts over as in a
    // core just configured with these settings: what follows depends on the
    // settings and the input only. Not during process; may allocate.
    void restart();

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
    // Chunks of a block whose input peaks the core keeps (a 4096-sample
    // block in the longest chunks).
    static constexpr int maxKeptChunks = 16;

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
    // The largest magnitude of the chunk's dry and wet outputs (columns at stride) and lines.
    float chunkSignalPeak(const float* dry, const float* wet, int f, int stride) const noexcept;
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

    QRTFloatMatrix lineOut, loopIn, directOut, inMatrix;

    // Idling (audio thread). quietSamples counts the samples since the input
    // or a signal inside the core was last above the threshold; drainSamples
    // is the longest the core can hold a sound (its delays and filters).
    bool idleWhenSilent = true;
    bool idle = false;
    bool measureChunks = false;
    bool gateInput = false; // this block's input is below the threshold
    // maximumAbsoluteOrNaN of each input column per chunk of the block (chunk
    // after chunk), when the block has few enough chunks for the reserve.
    std::vector<float> inputPeaks;
    bool inputPeaksKept = false;
    const float* chunkInputPeaks = nullptr; // the chunk's row of inputPeaks, or null
    const float* chunkInput = nullptr;      // the chunk's first input column
    int chunkInputStride = 0;               // and the distance between its columns
    float chunkPeak = 0.0f;
    long quietSamples = 0;
    long idleSamples = 0;
    long drainSamples = 0;
};
