#pragma once

#include <vector>

// One chunk's reflection-tap input laid out for gathering (see
// QRTMultiTapDelaySet): per column the sample its taps hold back, then the
// chunk's samples but the last, with zeros around that add nothing. Two
// copies, for gains of either sign: the zeros whose products are -0.
struct QRTReflectionColumns
{
    static constexpr int window = 64;       // ring samples gathered at once
    static constexpr int maxChunk = 256;    // longest chunk laid out
    static constexpr int maxWindows = 1024; // widest spread of taps gathered, in windows
    static constexpr int tile = 16;         // columns whose copies stay in the first-level cache

    const float* samples = nullptr;
    const float* held = nullptr;         // per column: the sample in front
    const unsigned char* skip = nullptr; // per column: adds nothing this chunk
    const float* next = nullptr;         // per column: the sample held back after this chunk
    bool anySkipped = false;
    int chunk = 0;

    static int strideFor(int chunk) noexcept { return chunk + window; }
    static long copyLengthFor(int chunk, int columns) noexcept
    {
        return static_cast<long>(columns) * strideFor(chunk) + window;
    }
    // Where column c's held sample lies, in the copy for gains of its sign.
    static long columnStart(int chunk, int columns, int c, bool negative) noexcept
    {
        return (negative ? copyLengthFor(chunk, columns) : 0) + window + static_cast<long>(c) * strideFor(chunk);
    }
};

// A gathered tap's part in one window: where its samples for the window's
// first sample lie in the layout, its gain and column; and a window of ring
// samples (its offset from the write position) with the range of its taps.
struct QRTGatherTap
{
    int source;
    float gain;
    int column;
};

struct QRTGatherWindow
{
    int offset;
    int first;
    int end;
};

// The delays (samples) and gains of all taps of one line. Tap 0 is the line's
// own tap; taps 1..T are reflection taps, tap j taking input column j - 1.
struct QRTTapSet
{
    std::vector<int> delays;
    std::vector<float> gains;

    int size() const noexcept { return static_cast<int>(delays.size()); }
    void resize(int count);
};

// A scatter-write delay line: every tap adds its gained input into the ring
// at its delay ahead of the current position, and one reader takes the
// samples at the current position and clears them. Each write mode avoids
// clicks in its own way when a prepare changes the taps:
//   0  jump to the new delay and gain;
//   1  crossfade from the old tap position and gain to the new ones;
//   2, 3  glide the delay (a variable-rate resampler, hence a Doppler shift)
//      while crossfading the gain.
// prepare and setModes may allocate (control rate); write, readAndClear,
// addScaled, advance and clear do not. One thread at a time.
class QRTMultiTapDelay
{
public:
    QRTMultiTapDelay();

    // Tap 0 gets delay maxDelay and gain 1, taps 1..numTaps the given delays
    // and gains (negative delays count as 0). The ring grows, never shrinks, to
    // at least 48000 samples and the longest delay plus max(block, 4096);
    // audio already written keeps the time it is due at. Every prepare starts
    // a crossfade from the previous taps, except for new taps and the taps of
    // a line that has written nothing yet: those start at their delay.
    void prepare(int block, int maxDelay, int numTaps = 0, const int* delays = nullptr,
                 const float* gains = nullptr);

    // Adds n samples of x through tap `tap` according to its mode.
    void write(const float* x, int n, int tap) noexcept;
    // As write, for a caller that holds a ScopedFlushToZero already: the
    // engine writes thousands of taps per chunk, and reading the control
    // register for each one costs more than the guard saves.
    void writeInGuard(const float* x, int n, int tap) noexcept;

    // writeInGuard for taps 1..taps, tap j taking x + (j - 1) * n. Where
    // silentColumn (null: none known) marks a column of zeros, a tap that
    // jumps and holds back no sample adds nothing and is passed over.
    void writeReflectionTapsInGuard(const float* x, int n, int taps, const unsigned char* silentColumn,
                                    int stride = 0) noexcept;

    // The same writes as writeReflectionTapsInGuard for all taps (each
    // taking the column of its own number less one), done window by window
    // in registers with every sample's sum in tap order, so the bits are
    // those of the tap-by-tap writes. In steps, so that a caller can
    // interleave its lines tile by tile of columns (a tile's copies then
    // serve every line from the cache): beginGather answers whether the line
    // gathers this chunk, which needs planGather for this chunk and taps
    // that hold back exactly columns.held (if not, nothing is written and
    // the line is to be written tap by tap); gatherTile adds the taps of one
    // tile (in tile order, all of them); endGather takes columns.next as the
    // samples held back.
    bool beginGather(const QRTReflectionColumns& columns) noexcept;
    void gatherTile(int tile, const QRTReflectionColumns& columns) noexcept;
    void endGather(const QRTReflectionColumns& columns) noexcept;
    int getGatherTiles() const noexcept
    {
        return gatherChunk == 0 ? 0 : static_cast<int>(gatherTileBegin.size()) - 1;
    }
    // Plans the gathered writes for chunks of `chunk` samples into a layout
    // of `columns` columns; called after prepare (a plan is for one set of
    // taps). Allocates nothing beyond reserveTaps for chunks up to
    // QRTReflectionColumns::maxChunk.
    void planGather(int chunk, int columns);
    // True when some planned tap reads the copies for negative gains.
    bool gatherReadsNegativeCopies() const noexcept { return gatherNegative; }

    // Copies n samples from the current position on into out and clears them.
    void readAndClear(float* out, int n) noexcept;

    // ring[(start + k) mod length] += gain * v[k], k = 0..n-1.
    void addScaled(const float* v, long start, float gain, int n) noexcept;

    // Adds len samples at the current position plus tap 0's delay (the
    // overlap-add of the convolution arrays).
    void overlapAdd(const float* x, int len) noexcept;

    // Moves the current position on by n samples and ends a finished crossfade.
    void advance(int n) noexcept;

    // Silences the ring and the samples the taps hold back; taps, positions
    // and glide state stay.
    void clear() noexcept;

    // Silences the line and settles its taps where they are going, as a line
    // that has written nothing yet: the plan stays valid. Allocates nothing.
    void restart() noexcept;

    // Catches up with `samples` of silence that were not processed (the
    // engine idles while everything is silent): a pending crossfade ends as
    // it would have, and gliding taps arrive at their delays. The ring and
    // its position stay: what it holds is below hearing.
    void skipSilence(long samples) noexcept;

    // Modes of tap 0 and of the other taps (0..3), and the crossfade length.
    void setModes(int modeOfTap0, int modeOfOtherTaps, int crossfadeLength);

    // The ring length a prepare with this block and longest delay needs.
    static long ringLengthFor(int block, long longestDelay) noexcept;

    // Swaps storage with the ring kept for the next growth: a prepare that
    // grows the ring within that storage's capacity moves into it instead of
    // allocating, leaving the old ring there to be swapped out and freed
    // elsewhere.
    void exchangeSpareRing(std::vector<float>& storage) noexcept { spareRing.swap(storage); }

    // Room for numTaps reflection taps, so that a prepare up to that many
    // allocates nothing for its taps.
    void reserveTaps(int numTaps);

    int getLength() const noexcept { return static_cast<int>(ring.size()); }
    int getWritePosition() const noexcept { return writePos; }
    int getNumTaps() const noexcept { return current.size(); }
    const QRTTapSet& getCurrentTaps() const noexcept { return current; }
    const QRTTapSet& getPreviousTaps() const noexcept { return previous; }
    int getCrossfadePosition() const noexcept { return crossfadePosition; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getWriteOffset(int tap) const noexcept;
    double getSmoothedDelay(int tap) const noexcept;
    const std::vector<float>& getRing() const noexcept { return ring; }

    // Longest block one write handles in a single pass; longer ones are
    // written in pieces of this length.
    static constexpr int writePieceLength = 1024;

    // A gliding tap emits at most this many samples per input sample.
    static constexpr int maxResampleRatio = 9;

private:
    void writePiece(const float* x, int n, int tap, int sampleOffset) noexcept;
    void writeJump(const float* x, int n, int tap, int sampleOffset) noexcept;
    void writeCrossfade(const float* x, int n, int tap, int sampleOffset) noexcept;
    void writeGlide(const float* x, int n, int tap, int sampleOffset) noexcept;
    // The crossfade's end: the previous taps become the current ones.
    void endCrossfade() noexcept;
    int resampleToDelay(const float* u, int n, double target, double& delay, double& phase, float previous,
                        float* output) noexcept;
    static bool isSettled(double target, double delay) noexcept;
    float fadeInAt(int index) const noexcept;
    float fadeOutAt(int index) const noexcept;
    long wrap(long index) const noexcept;
    void growRing(long length);
    void prefetchAhead(long offset, int n) const noexcept;
    void ensureScratch();

    std::vector<float> ring;
    std::vector<float> spareRing;
    std::vector<float> scratchA; // crossfaded input, then resampled output
    std::vector<float> scratchB; // gained input of a gliding tap
    std::vector<float> fadeIn;
    std::vector<float> fadeOut;
    int writePos = 0;
    QRTTapSet current;
    QRTTapSet previous;
    std::vector<int> writeOffset;
    std::vector<float> lastInput;
    std::vector<int> offsetChange;
    bool offsetsPending = false; // some offsetChange is not 0
    std::vector<double> writePhase;
    std::vector<double> smoothedDelay;
    int crossfadeLength = 0;
    int crossfadePosition = 0;
    int modeOfTap0 = 0;
    int modeOfOtherTaps = 0;
    // The gather plan: per tile of columns, the windows of ring samples its
    // taps reach (offsets from the write position) and there those taps in
    // tap order, where their samples start in the layout and their gains.
    std::vector<QRTGatherTap> gatherTaps;
    std::vector<QRTGatherWindow> gatherWindows;
    std::vector<int> gatherTileBegin; // per tile, its first window; then the end
    std::vector<int> gatherCursor;    // per window while planning
    int gatherChunk = 0; // 0: no plan
    bool gathering = false;
    int gatherTapCount = 0;
    bool gatherNegative = false;
    int furthestReflection = 0; // longest delay of taps 1..T
    bool written = false;       // any tap has written audio since construction
    bool anyTapChanged = false; // current and previous taps differ
    bool previousBehind = true; // current changed since previous last took it over
};
