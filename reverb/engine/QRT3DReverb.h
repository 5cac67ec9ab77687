#pragma once

#include <memory>
#include <vector>

// What the parameter table knows of one index. The name is a one-row
// character array: nameColumns counts its characters plus the terminating
// zero, or 65 for the numbered family names (formatted into a 64-character
// buffer).
struct QRTParameterInfo
{
    double minimum;
    double maximum;
    double steps; // 0 = continuous
    char name[65];
    int nameRows;
    int nameColumns;
};

// The only door into the 3D reverb engine. Every parameter is one double of
// a 4096-value store addressed by index; the coordinate operations only
// compute the index. Setters keep the value as given (no clamping: the room
// model validates when it rebuilds) but refuse non-finite values and indices
// outside the store, keeping the previous value.
class QRT3DReverb
{
public:
    virtual void reset() = 0;
    // A restart of the audio road (a prepare, or offline rendering that
    // begins): the settings set so far applied, and the room silent and
    // starting over. Not during process.
    virtual void restart() = 0;
    virtual void setSamplingFrequency(double value) = 0;
    virtual double getSamplingFrequency() = 0;
    virtual void setListenerParameter(int i, double value) = 0;
    virtual double getListenerParameter(int i) = 0;
    virtual void setSourceParameter(int source, int kind, double value) = 0;
    virtual double getSourceParameter(int source, int kind) = 0;
    virtual void setReverbTime(int band, double value) = 0;
    virtual double getReverbTime(int band) = 0;
    virtual void setSpectralBand(int band, int direction, double value) = 0;
    virtual double getSpectralBand(int band, int direction) = 0;
    virtual void setSpeakerParameter(int speaker, int kind, double value) = 0;
    virtual double getSpeakerParameter(int speaker, int kind) = 0;
    virtual void setRoomParameter(int i, double value) = 0;
    virtual double getRoomParameter(int i) = 0;
    virtual void setParameter(int index, double value) = 0;
    virtual double getParameter(int index) = 0;
    virtual void process(int numSamples, const float* in, float* out, float* out2) = 0;
    virtual void setUpdateInterval(int samples) = 0;
    virtual void setup(int smoothing, int crossfadeLength) = 0;
    virtual std::vector<float> getLineDirections() = 0;
    virtual void noOperation() = 0;
    virtual ~QRT3DReverb() = default;

    // true while the host renders offline: room rebuilds then run inside the
    // apply step of process, so a render does not depend on thread timing.
    // In real time they run on the engine's build thread. Engines without a
    // build thread ignore it.
    virtual void setNonRealtime(bool /*isNonRealtime*/) {}

    // A new engine, fully built: 8 delay lines, 1 source, 2 speakers at
    // 48 kHz, parameters applied on every block until setUpdateInterval. It
    // rebuilds its room model on a thread of its own (see setNonRealtime),
    // started here and stopped when the engine is destroyed.
    // Allocation failures propagate as std::bad_alloc.
    static std::unique_ptr<QRT3DReverb> create();

    // Parameter coordinates (all 0-based) to store indices. Plain int
    // arithmetic; the store refuses what falls outside it.
    static int getListenerParameterIndex(int i) noexcept { return 1873 + i; }
    static int getRoomParameterIndex(int i) noexcept { return 1879 + i; }
    static int getSourceParameterIndex(int kind, int source) noexcept { return kind * 256 + source; }
    static int getSpeakerParameterIndex(int kind, int speaker) noexcept { return (kind + 5) * 256 + speaker; }
    static int getSpectralBandParameterIndex(int direction, int band, bool isReverbTime) noexcept
    {
        return isReverbTime ? 1792 + band : 1801 + band + 9 * direction;
    }
    static int getMaxChannels() noexcept { return 256; }

    // Range, step count and name of any index; undefined indices (negative,
    // 1911 and above) are "NotAssigned", 0..1, continuous.
    static QRTParameterInfo getParameterInfo(int index) noexcept;
    static double getParameterMinimum(int index) noexcept;
    static double getParameterMaximum(int index) noexcept;
    static double getParameterStepsAsDouble(int index) noexcept;
    static int getParameterNumSteps(int index) noexcept;

    // x from inMin..inMax onto outMin..outMax, landing on one of `steps`
    // equal steps when steps > 0. Values at or past either end give that end;
    // NaN gives NaN.
    static double mapRange(double x, double inMin, double inMax, double outMin, double outMax, int steps) noexcept;
    static double convertFrom0to1(int index, double v) noexcept;
    static double convertTo0to1(int index, double v) noexcept;
};
