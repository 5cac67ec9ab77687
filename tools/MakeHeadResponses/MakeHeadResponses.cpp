// Builds the embedded head-related impulse responses from a SOFA measurement set.
//
//   tessaril_make_head_responses [input.sofa] [output folder]
//
// Defaults: the MIT KEMAR normal-pinna set that Debian's libmysofa1 installs,
// written to resources/hrir. The raw measurements carry the measuring
// loudspeaker's weak low end and the dummy head's ear-canal resonance in every
// direction. At the measurement rate, for the measurement nearest in angle to
// each of the 32 renderer directions (the set reaches down to -40 degrees
// only, so the lower directions use the lowest ring):
//
// 1. Diffuse-field equalisation: the power response of every measurement and
//    both ears, weighted by the solid angle of its place on the measurement
//    grid, smoothed over a third of an octave and inverted within limits,
//    becomes one minimum-phase filter for every response.
// 2. Low-frequency extension: below 150 Hz the magnitude is held at the
//    response's own level around 200-400 Hz down to 0 Hz, and below 300 Hz
//    the phase becomes a pure delay, the response's arrival time fitted
//    between 300 Hz and 1 kHz, so each ear keeps its delay and the pair its
//    interaural time difference.
// 3. Stereo-pair reference: the renderer pans a source between the three
//    directions of its triangle (their responses add up coherently at low
//    frequencies), trims each direction's level and runs a fixed output
//    equaliser. One more minimum-phase filter, the limited inverse of the
//    octave-smoothed ear power of a pair at +-30 degrees as the renderer
//    forms it, makes the plug-in's default stereo pair sound like speakers.
//
// Both filters are common to every response, so interaural level and time
// differences and the differences between directions stay as measured. Each
// response is cut to the 42 ms of the tables with a short fade, resampled as a
// signal with soxr's very-high-quality filter to each of the six rates and
// zero-padded to the table length. The output is one 64-channel 32-bit float
// WAV per rate: channel 2d is direction d's left ear, 2d + 1 its right ear.
// The renderer's per-direction gains and filters are applied at load time,
// not here.
#include "dsp/DirectionSet.h"
#include "dsp/HeadResponseTables.h"
#include "dsp/ParametricEQBand.h"
#include "dsp/ShelvingFilter.h"

#include <fftw3.h>
#include <mysofa.h>
#include <soxr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace
{
constexpr const char* defaultSofaPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
constexpr double pi = 3.14159265358979323846;

// At the measurement rate: 0.37 s at 44.1 kHz, far longer than any response,
// so products of spectra never wrap round in time.
constexpr int fftSize = 16384;
constexpr int numBins = fftSize / 2 + 1;

// Diffuse-field equalisation.
constexpr double smoothingOctaves = 1.0 / 3.0;
constexpr double maxBoostDb = 12.0;
constexpr double maxCutDb = 20.0;
// The correction is referred to its mean here, so the tables keep their level
// in the middle of the range.
constexpr double referenceLowHz = 500.0, referenceHighHz = 2000.0;
// Below this the low-frequency extension sets the magnitude; holding the
// correction flat keeps the filter short instead of boosting a band the
// measurements hardly hold.
constexpr double correctionLowHoldHz = 200.0;
// Above this the measurements fall into the set's own band limit; the
// correction keeps its value instead of boosting noise.
constexpr double correctionHighHoldHz = 16000.0;

// Low-frequency extension.
constexpr double extensionBelowHz = 150.0, measuredAboveHz = 300.0;
constexpr double levelLowHz = 200.0, levelHighHz = 400.0;
constexpr double delayFitLowHz = 300.0, delayFitHighHz = 1000.0;
// The excess phase turns from the delay to the measured one over
// delayFitLowHz .. measuredPhaseAboveHz: slowly enough that nothing of the low
// end moves before the response's start.
constexpr double measuredPhaseAboveHz = 1500.0;

// Stereo-pair reference.
constexpr double stereoPairDegrees = 30.0;
constexpr double pairSmoothingOctaves = 1.0;
constexpr double maxPairDb = 6.0;
constexpr double pairLowHoldHz = 30.0;

// The end of each table fades out over this time.
constexpr double fadeSeconds = 0.004;

using Spectrum = std::vector<std::complex<double>>;

void put16(std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }
void put32(std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }

// WAVE_FORMAT_EXTENSIBLE with the IEEE float sub-format: required above two channels.
bool writeWav(const std::string& path, int sampleRate, int channels, const std::vector<float>& interleaved)
{
    std::ofstream out(path, std::ios::binary);
    if (! out)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
    out.write("RIFF", 4);
    put32(out, 4 + (8 + 40) + (8 + dataBytes));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    put32(out, 40);
    put16(out, 0xFFFE);
    put16(out, static_cast<uint16_t>(channels));
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate * channels * 4));
    put16(out, static_cast<uint16_t>(channels * 4));
    put16(out, 32);
    put16(out, 22);
    put16(out, 32);
    put32(out, 0); // no speaker positions: the channels are ears of directions
    static const unsigned char floatSubFormat[16] = { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                      0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    out.write(reinterpret_cast<const char*>(floatSubFormat), 16);
    out.write("data", 4);
    put32(out, dataBytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), dataBytes);
    return static_cast<bool>(out);
}

double raisedCosine(double x) // 0 for x <= 0, 1 for x >= 1
{
    x = std::clamp(x, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(pi * x);
}

// One forward and one inverse transform of fftSize points, planned once.
class Transform
{
public:
    Transform()
        : time(fftSize), bins(numBins),
          forwardPlan(fftw_plan_dft_r2c_1d(fftSize, time.data(), reinterpret_cast<fftw_complex*>(bins.data()), FFTW_ESTIMATE)),
          inversePlan(fftw_plan_dft_c2r_1d(fftSize, reinterpret_cast<fftw_complex*>(bins.data()), time.data(), FFTW_ESTIMATE))
    {
    }
    ~Transform()
    {
        fftw_destroy_plan(forwardPlan);
        fftw_destroy_plan(inversePlan);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Spectrum forward(const std::vector<double>& x)
    {
        std::fill(time.begin(), time.end(), 0.0);
        std::copy(x.begin(), x.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(x.size()), fftSize), time.begin());
        fftw_execute(forwardPlan);
        return bins;
    }
    // Divided by fftSize: inverse(forward(x)) == x.
    std::vector<double> inverse(const Spectrum& spectrum)
    {
        bins = spectrum;
        fftw_execute(inversePlan);
        std::vector<double> x(time);
        for (auto& v : x)
            v /= fftSize;
        return x;
    }

private:
    std::vector<double> time;
    Spectrum bins;
    fftw_plan forwardPlan, inversePlan;
};

// Share of the sphere each measurement stands for: the grid's rings of equal
// elevation each cover the band half-way to their neighbours (the top ring up
// to the pole, the bottom one as far down as up), split equally among the
// ring's measurements.
std::vector<double> solidAngleWeights(const MYSOFA_HRTF& hrtf)
{
    std::vector<int> ringOf(hrtf.M);
    std::map<int, int> ringCounts; // elevation in tenths of a degree -> measurements
    for (unsigned m = 0; m < hrtf.M; ++m)
    {
        const float* p = hrtf.SourcePosition.values + 3 * m;
        const double r = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        const int tenths = static_cast<int>(std::lround(std::asin(std::clamp(p[2] / r, -1.0, 1.0)) * 1800.0 / pi));
        ringOf[m] = tenths;
        ++ringCounts[tenths];
    }
    std::vector<double> elevations;
    for (const auto& [tenths, count] : ringCounts)
        elevations.push_back(tenths / 10.0);
    std::map<int, double> ringWeight;
    size_t i = 0;
    for (const auto& [tenths, count] : ringCounts)
    {
        const double el = elevations[i];
        const double below = i > 0 ? elevations[i - 1] : el - (elevations.size() > 1 ? elevations[1] - el : 180.0);
        const double above = i + 1 < elevations.size() ? elevations[i + 1] : 2.0 * 90.0 - el;
        const double lower = std::max(-90.0, 0.5 * (el + below)), upper = std::min(90.0, 0.5 * (el + above));
        ringWeight[tenths] = (std::sin(upper * pi / 180.0) - std::sin(lower * pi / 180.0)) / count;
        ++i;
    }
    std::vector<double> weights(hrtf.M);
    for (unsigned m = 0; m < hrtf.M; ++m)
        weights[m] = ringWeight[ringOf[m]];
    return weights;
}

// Mean power over [f / 2^(w/2), f * 2^(w/2)] around every bin (bins below
// 20 Hz take the band of 20 Hz).
std::vector<double> smoothOctaves(const std::vector<double>& power, double binHz, double widthOctaves)
{
    const int bins = static_cast<int>(power.size());
    std::vector<double> prefix(static_cast<size_t>(bins) + 1, 0.0);
    for (int k = 0; k < bins; ++k)
        prefix[static_cast<size_t>(k) + 1] = prefix[static_cast<size_t>(k)] + power[static_cast<size_t>(k)];
    const double half = std::pow(2.0, widthOctaves / 2.0);
    std::vector<double> smooth(power.size());
    for (int k = 0; k < bins; ++k)
    {
        const double f = std::max(k * binHz, 20.0);
        const int lo = std::clamp(static_cast<int>(std::floor(f / half / binHz)), 0, bins - 1);
        const int hi = std::clamp(static_cast<int>(std::ceil(f * half / binHz)), lo, bins - 1);
        smooth[static_cast<size_t>(k)] = (prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)]) / (hi - lo + 1);
    }
    return smooth;
}

double meanOver(const std::vector<double>& values, double binHz, double loHz, double hiHz)
{
    const int lo = static_cast<int>(std::ceil(loHz / binHz)), hi = static_cast<int>(std::floor(hiHz / binHz));
    double sum = 0.0;
    for (int k = lo; k <= hi; ++k)
        sum += values[static_cast<size_t>(k)];
    return sum / std::max(hi - lo + 1, 1);
}

void printCorrection(const char* name, const std::vector<double>& magnitude, double binHz)
{
    std::printf("%s (dB):", name);
    for (double f : { 31.5, 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 3000.0, 4000.0, 6000.0, 8000.0, 12000.0, 16000.0 })
        std::printf(" %g Hz %+.1f%s", f, 20.0 * std::log10(magnitude[static_cast<size_t>(std::lround(f / binHz))]), f < 16000.0 ? "," : "\n");
}

// The minimum-phase spectrum of a magnitude, through the folded real cepstrum.
Spectrum minimumPhase(const std::vector<double>& magnitude, Transform& transform)
{
    Spectrum logMagnitude(numBins);
    for (int k = 0; k < numBins; ++k)
        logMagnitude[static_cast<size_t>(k)] = std::log(std::max(magnitude[static_cast<size_t>(k)], 1e-9));
    auto cepstrum = transform.inverse(logMagnitude);
    for (int n = 1; n < fftSize / 2; ++n)
        cepstrum[static_cast<size_t>(n)] *= 2.0;
    for (int n = fftSize / 2 + 1; n < fftSize; ++n)
        cepstrum[static_cast<size_t>(n)] = 0.0;
    auto spectrum = transform.forward(cepstrum);
    for (auto& s : spectrum)
        s = std::exp(s);
    return spectrum;
}

// The diffuse-field equalisation filter: the inverse of the smoothed mean
// power of every response of both ears (weighted by solid angle).
Spectrum diffuseFieldFilter(const std::vector<double>& power, double binHz, Transform& transform)
{
    const auto smooth = smoothOctaves(power, binHz, smoothingOctaves);

    std::vector<double> correctionDb(numBins);
    for (int k = 0; k < numBins; ++k)
    {
        const double f = std::clamp(k * binHz, correctionLowHoldHz, correctionHighHoldHz);
        correctionDb[static_cast<size_t>(k)] = -10.0 * std::log10(std::max(smooth[static_cast<size_t>(std::lround(f / binHz))], 1e-20));
    }
    const double reference = meanOver(correctionDb, binHz, referenceLowHz, referenceHighHz);
    std::vector<double> magnitude(numBins);
    for (int k = 0; k < numBins; ++k)
    {
        const double c = std::clamp(correctionDb[static_cast<size_t>(k)] - reference, -maxCutDb, maxBoostDb);
        magnitude[static_cast<size_t>(k)] = std::pow(10.0, c / 20.0);
    }
    printCorrection("diffuse-field correction", magnitude, binHz);
    return minimumPhase(magnitude, transform);
}

std::vector<double> unwrappedPhase(const Spectrum& spectrum)
{
    std::vector<double> phase(spectrum.size());
    double offset = 0.0, previous = 0.0;
    for (size_t k = 0; k < spectrum.size(); ++k)
    {
        const double p = std::arg(spectrum[k]);
        if (k > 0)
            offset -= 2.0 * pi * std::round((p + offset - previous) / (2.0 * pi));
        phase[k] = p + offset;
        previous = phase[k];
    }
    return phase;
}

// The least-squares line phase = intercept - omega x delay through an
// unwrapped phase between loHz and hiHz: {-delay, intercept}.
std::pair<double, double> fitPhaseLine(const std::vector<double>& phase, double binHz, double loHz, double hiHz)
{
    const int lo = static_cast<int>(std::ceil(loHz / binHz)), hi = static_cast<int>(std::floor(hiHz / binHz));
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int k = lo; k <= hi; ++k)
    {
        const double omega = 2.0 * pi * k * binHz;
        sx += omega;
        sy += phase[static_cast<size_t>(k)];
        sxx += omega * omega;
        sxy += omega * phase[static_cast<size_t>(k)];
    }
    const double count = hi - lo + 1;
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return { slope, (sy - slope * sx) / count };
}

// Below extensionBelowHz the magnitude is held at the response's mean level
// between levelLowHz and levelHighHz; above measuredAboveHz it is the
// response's own; between, the two blend in dB. The response is split into its
// minimum-phase part and the rest, its excess phase, which at low frequencies
// is the delay of the sound's arrival at the ear. The new magnitude gets a
// minimum-phase part of its own; below delayFitLowHz the excess phase becomes
// a pure delay, chosen so that the whole response is delayed by its arrival
// time there (its group delay between delayFitLowHz and delayFitHighHz), and
// turns back into the measured one up to measuredPhaseAboveHz. Returns the
// arrival time in seconds.
double extendLowFrequencies(Spectrum& spectrum, double binHz, Transform& transform)
{
    const size_t bins = spectrum.size();
    std::vector<double> power(bins), magnitude(bins), target(bins);
    for (size_t k = 0; k < bins; ++k)
    {
        power[k] = std::norm(spectrum[k]);
        magnitude[k] = std::sqrt(power[k]);
    }
    const double level = std::sqrt(meanOver(power, binHz, levelLowHz, levelHighHz));
    std::vector<double> blend(bins);
    for (size_t k = 0; k < bins; ++k)
    {
        const double f = std::max(k * binHz, 1.0);
        blend[k] = raisedCosine(std::log2(f / extensionBelowHz) / std::log2(measuredAboveHz / extensionBelowHz));
        target[k] = std::exp((1.0 - blend[k]) * std::log(level) + blend[k] * std::log(std::max(magnitude[k], 1e-9)));
    }

    const auto measuredMinimum = minimumPhase(magnitude, transform);
    Spectrum excess(bins);
    for (size_t k = 0; k < bins; ++k)
        excess[k] = spectrum[k] * std::conj(measuredMinimum[k]);
    const auto excessPhase = unwrappedPhase(excess);

    // The arrival time: the group delay of the whole response between
    // delayFitLowHz and delayFitHighHz, where the measurements are sound.
    const double delay = -fitPhaseLine(unwrappedPhase(spectrum), binHz, delayFitLowHz, delayFitHighHz).first;
    // Whole turns the unwrapping of the excess phase may have picked up on the way from 0 Hz.
    const double intercept = fitPhaseLine(excessPhase, binHz, delayFitLowHz, delayFitHighHz).second;
    const double turns = 2.0 * pi * std::round(intercept / (2.0 * pi));

    // The new minimum-phase part brings a small delay of its own at low
    // frequencies; the excess phase adds the rest of the arrival time.
    const auto newMinimum = minimumPhase(target, transform);
    const double minimumDelay = -fitPhaseLine(unwrappedPhase(newMinimum), binHz, delayFitLowHz / 10.0, extensionBelowHz).first;
    for (size_t k = 0; k < bins; ++k)
    {
        const double modelPhase = -2.0 * pi * k * binHz * (delay - minimumDelay);
        const double w = raisedCosine(std::log2(std::max(k * binHz, 1.0) / delayFitLowHz) / std::log2(measuredPhaseAboveHz / delayFitLowHz));
        const double phase = (1.0 - w) * modelPhase + w * (excessPhase[k] - turns);
        spectrum[k] = newMinimum[k] * std::polar(1.0, phase);
    }
    return delay;
}

// The renderer's fixed output equaliser as the output stage runs it
// (equaliser mode 2, bands 0 and 1 on): its magnitude at the measurement rate.
std::vector<double> outputEqualiserMagnitude(double sampleRate, Transform& transform)
{
    DUVOKZ::ParametricEQBand presence, low;
    DUVOKZ::ShelvingFilter shelf;
    presence.setSampleRate(static_cast<float>(sampleRate));
    low.setSampleRate(static_cast<float>(sampleRate));
    shelf.setSampleRate(static_cast<float>(sampleRate));
    presence.setParameters({ 3292.0f, 0.82f, -5.6f }, true);
    low.setParameters({ 200.0f, 0.1f, -0.7f }, true);
    shelf.setParameters({ 50.0f, 2.0f, 3.0f, DUVOKZ::ShelvingFilterParamType::lowShelf }, true);
    std::vector<float> impulse(fftSize, 0.0f);
    impulse[0] = 1.0f;
    float* io[] = { impulse.data() };
    presence.processInPlace(io, fftSize);
    low.processInPlace(io, fftSize);
    shelf.processInPlace(io, fftSize);
    const auto spectrum = transform.forward(std::vector<double>(impulse.begin(), impulse.end()));
    std::vector<double> magnitude(numBins);
    for (int k = 0; k < numBins; ++k)
        magnitude[static_cast<size_t>(k)] = std::abs(spectrum[static_cast<size_t>(k)]);
    return magnitude;
}

// The stereo-pair filter: the limited inverse of the octave-smoothed ear power
// of sources at -30 and +30 degrees as the renderer forms them from `tables`
// (response 2d + ear): the panning gains of their triangles, the mirrored
// tables of positive azimuths, each direction's level trims and the output
// equaliser.
Spectrum stereoPairFilter(const std::vector<Spectrum>& tables, double sampleRate, double binHz, Transform& transform)
{
    const Duvo::DirectionSet set; // geometry and trims only
    const auto equaliser = outputEqualiserMagnitude(sampleRate, transform);
    std::vector<double> power(numBins, 0.0);
    for (double azimuth : { -stereoPairDegrees, stereoPairDegrees })
    {
        const double az = azimuth * pi / 180.0;
        const double p[3] = { Duvo::DirectionSet::radius * std::cos(az), -Duvo::DirectionSet::radius * std::sin(az), 0.0 };
        const auto& triangle = set.getTriangle(set.findTriangle(static_cast<float>(azimuth), 0.0f, static_cast<float>(p[0]), static_cast<float>(p[1])));
        double gains[3], norm = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            gains[k] = triangle.matrix[0][k] * p[0] + triangle.matrix[1][k] * p[1] + triangle.matrix[2][k] * p[2];
            norm += gains[k] * gains[k];
        }
        for (int ear = 0; ear < 2; ++ear)
        {
            Spectrum sum(numBins, 0.0);
            for (int k = 0; k < 3; ++k)
            {
                const int d = triangle.vertices[k];
                const int mirror = set.getDirection(d).azimuth > 0.0f ? set.findMirror(d) : -1;
                const int source = mirror >= 0 ? mirror : d;
                const int sourceEar = mirror >= 0 ? 1 - ear : ear;
                const auto& trims = set.getDirection(source);
                if (trims.width != 100.0f || trims.stageWidth != 100.0f || trims.pan != 0.0f || trims.leftLowPass != 0.0f
                    || trims.rightLowPass != 0.0f || trims.leftHighPass != 0.0f || trims.rightHighPass != 0.0f)
                    std::printf("warning: direction %d's filters are left out of the stereo pair\n", source);
                const double gain = gains[k] / std::sqrt(norm) * std::pow(10.0, (sourceEar == 0 ? trims.leftGain : trims.rightGain) / 20.0);
                const auto& table = tables[static_cast<size_t>(2 * source + sourceEar)];
                for (int b = 0; b < numBins; ++b)
                    sum[static_cast<size_t>(b)] += gain * table[static_cast<size_t>(b)];
            }
            for (int b = 0; b < numBins; ++b)
                power[static_cast<size_t>(b)] += std::norm(sum[static_cast<size_t>(b)] * equaliser[static_cast<size_t>(b)]);
        }
    }
    const auto smooth = smoothOctaves(power, binHz, pairSmoothingOctaves);
    std::vector<double> correctionDb(numBins);
    for (int k = 0; k < numBins; ++k)
    {
        const double f = std::clamp(k * binHz, pairLowHoldHz, correctionHighHoldHz);
        correctionDb[static_cast<size_t>(k)] = -10.0 * std::log10(std::max(smooth[static_cast<size_t>(std::lround(f / binHz))], 1e-20));
    }
    const double reference = meanOver(correctionDb, binHz, referenceLowHz, referenceHighHz);
    std::vector<double> magnitude(numBins);
    for (int k = 0; k < numBins; ++k)
        magnitude[static_cast<size_t>(k)]
            = std::pow(10.0, std::clamp(correctionDb[static_cast<size_t>(k)] - reference, -maxPairDb, maxPairDb) / 20.0);
    printCorrection("stereo-pair correction", magnitude, binHz);
    return minimumPhase(magnitude, transform);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string sofaPath = argc > 1 ? argv[1] : defaultSofaPath;
    const std::string outputFolder = argc > 2 ? argv[2] : "resources/hrir";

    int error = 0;
    MYSOFA_HRTF* hrtf = mysofa_load(sofaPath.c_str(), &error);
    if (hrtf == nullptr || error != MYSOFA_OK || mysofa_check(hrtf) != MYSOFA_OK)
    {
        std::fprintf(stderr, "cannot read %s (error %d)\n", sofaPath.c_str(), error);
        return 1;
    }
    if (hrtf->R != 2 || hrtf->DataSamplingRate.elements < 1 || hrtf->N > static_cast<unsigned>(fftSize / 4))
    {
        std::fprintf(stderr, "%s: expected two receivers and at most %d taps\n", sofaPath.c_str(), fftSize / 4);
        return 1;
    }
    mysofa_tocartesian(hrtf);
    const double sourceRate = hrtf->DataSamplingRate.values[0];
    const double binHz = sourceRate / fftSize;
    const int taps = static_cast<int>(hrtf->N);

    // Nearest measurement per direction. Our azimuth grows to the left, and so
    // does the measurement's: its y axis points to the left ear.
    int nearest[Duvo::numHeadDirections];
    for (int d = 0; d < Duvo::numHeadDirections; ++d)
    {
        const double az = Duvo::headDirectionAngles[d].azimuthDegrees * pi / 180.0;
        const double el = Duvo::headDirectionAngles[d].elevationDegrees * pi / 180.0;
        const double x = std::cos(el) * std::cos(az), y = std::cos(el) * std::sin(az), z = std::sin(el);
        double best = -2.0;
        for (unsigned m = 0; m < hrtf->M; ++m)
        {
            const float* p = hrtf->SourcePosition.values + 3 * m;
            const double norm = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
            const double cosine = (x * p[0] + y * p[1] + z * p[2]) / norm;
            // Ties (the lower pole is equally far from the whole lowest ring) go to
            // the first measurement, straight ahead, which keeps the pole symmetric.
            if (cosine > best + 1e-6)
            {
                best = cosine;
                nearest[d] = static_cast<int>(m);
            }
        }
        std::printf("direction %2d (%6.1f, %5.1f): measurement %3d, %.1f degrees away\n", d,
                    Duvo::headDirectionAngles[d].azimuthDegrees, Duvo::headDirectionAngles[d].elevationDegrees,
                    nearest[d], std::acos(std::min(1.0, best)) * 180.0 / pi);
    }

    // The diffuse-field power of all measurements; the spectra of the ones in use.
    Transform transform;
    const auto weights = solidAngleWeights(*hrtf);
    std::vector<double> power(numBins, 0.0);
    double totalWeight = 0.0;
    std::map<int, std::array<Spectrum, 2>> spectra;
    for (unsigned m = 0; m < hrtf->M; ++m)
    {
        const bool used = std::find(std::begin(nearest), std::end(nearest), static_cast<int>(m)) != std::end(nearest);
        totalWeight += 2.0 * weights[m];
        for (int ear = 0; ear < 2; ++ear)
        {
            const float* ir = hrtf->DataIR.values + (static_cast<size_t>(m) * 2 + static_cast<size_t>(ear)) * static_cast<size_t>(taps);
            auto spectrum = transform.forward(std::vector<double>(ir, ir + taps));
            for (int k = 0; k < numBins; ++k)
                power[static_cast<size_t>(k)] += weights[m] * std::norm(spectrum[static_cast<size_t>(k)]);
            if (used)
                spectra[static_cast<int>(m)][static_cast<size_t>(ear)] = std::move(spectrum);
        }
    }
    for (auto& p : power)
        p /= totalWeight;
    const auto equaliser = diffuseFieldFilter(power, binHz, transform);

    // Equalised and extended, at the measurement rate: response 2d + ear.
    std::vector<Spectrum> extended(2 * Duvo::numHeadDirections);
    for (int d = 0; d < Duvo::numHeadDirections; ++d)
    {
        double delays[2];
        for (int ear = 0; ear < 2; ++ear)
        {
            auto spectrum = spectra[nearest[d]][static_cast<size_t>(ear)];
            for (int k = 0; k < numBins; ++k)
                spectrum[static_cast<size_t>(k)] *= equaliser[static_cast<size_t>(k)];
            delays[ear] = extendLowFrequencies(spectrum, binHz, transform);
            extended[static_cast<size_t>(2 * d + ear)] = std::move(spectrum);
        }
        std::printf("direction %2d: arrival at the left ear %.3f ms, right ear %.3f ms\n", d, delays[0] * 1e3, delays[1] * 1e3);
    }
    const auto pairFilter = stereoPairFilter(extended, sourceRate, binHz, transform);

    // Cut to the table length with a fade.
    const int sourceLength = static_cast<int>(std::lround(Duvo::headResponseLengths[0] * sourceRate / Duvo::headResponseRates[0]));
    const int fade = static_cast<int>(fadeSeconds * sourceRate);
    std::vector<std::vector<double>> responses(extended.size());
    double worstLoss = 0.0, worstEarly = 0.0;
    for (size_t c = 0; c < extended.size(); ++c)
    {
        auto spectrum = extended[c];
        for (int k = 0; k < numBins; ++k)
            spectrum[static_cast<size_t>(k)] *= pairFilter[static_cast<size_t>(k)];
        auto full = transform.inverse(spectrum);
        double total = 0.0, kept = 0.0, early = 0.0;
        for (int i = 0; i < fftSize; ++i)
        {
            const double e = full[static_cast<size_t>(i)] * full[static_cast<size_t>(i)];
            total += e;
            if (i < sourceLength)
                kept += e;
            if (i >= fftSize - fftSize / 8) // wrapped round from before time zero
                early += e;
        }
        worstLoss = std::max(worstLoss, 1.0 - kept / total);
        worstEarly = std::max(worstEarly, early / total);
        full.resize(static_cast<size_t>(sourceLength));
        for (int i = 0; i < fade; ++i)
            full[static_cast<size_t>(sourceLength - 1 - i)] *= raisedCosine((i + 0.5) / fade);
        responses[c] = std::move(full);
    }
    std::printf("energy outside the tables: at most %.2g (of which before time zero %.2g)\n", worstLoss, worstEarly);
    if (worstLoss > 1e-3)
    {
        std::fprintf(stderr, "the responses do not fit the tables\n");
        mysofa_free(hrtf);
        return 1;
    }

    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    for (int r = 0; r < Duvo::numHeadResponseRates; ++r)
    {
        const int rate = Duvo::headResponseRates[r];
        const int length = Duvo::headResponseLengths[r];
        // Pad the source to the full 42 ms first so the resampler's tail stays inside the table.
        const int paddedSource = static_cast<int>(std::ceil(length * sourceRate / rate));
        const int channels = 2 * Duvo::numHeadDirections;
        std::vector<float> interleaved(static_cast<size_t>(length) * channels, 0.0f);
        for (int c = 0; c < channels; ++c)
        {
            const auto& response = responses[static_cast<size_t>(c)];
            std::vector<float> in(static_cast<size_t>(std::max(paddedSource, int(response.size()))), 0.0f);
            std::copy(response.begin(), response.end(), in.begin());
            std::vector<float> out(static_cast<size_t>(length), 0.0f);
            size_t produced = 0;
            const soxr_error_t failure = soxr_oneshot(sourceRate, rate, 1, in.data(), in.size(), nullptr, out.data(),
                                                      out.size(), &produced, nullptr, &quality, nullptr);
            if (failure != nullptr)
            {
                std::fprintf(stderr, "resampling to %d Hz failed: %s\n", rate, failure);
                return 1;
            }
            for (int i = 0; i < length; ++i)
                interleaved[static_cast<size_t>(i) * channels + static_cast<size_t>(c)] = out[static_cast<size_t>(i)];
        }
        const std::string path = outputFolder + "/HeadResponses_" + std::to_string(rate) + ".wav";
        if (! writeWav(path, rate, channels, interleaved))
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    mysofa_free(hrtf);
    return 0;
}
