// Builds the embedded binaural equalisation responses from our head responses.
//
//   tessaril_make_binaural_eq [head-response folder] [output folder]
//
// Defaults: resources/hrir in, resources/binaural-eq out (run from the
// repository root). For each rate and ear the diffuse-field power response of
// the 32 renderer directions (equal weights: the directions lie roughly evenly
// on the sphere) is smoothed over a fraction of an octave and inverted in dB.
// The correction is referred to its mean between 200 Hz and 1 kHz, scaled by
// the set's strength, limited in boost and cut, faded out below 60 Hz and
// above 16 kHz, and the response is rolled off above 20 kHz (the head
// responses hold nothing there). The result is made minimum phase through the
// real cepstrum, cut to the set's frame count with a short fade and written as
// 24-bit stereo PCM (left ear first) with a 28-byte "JUNK" chunk.
//
// Level: the output stage scales the equalised pair by 2 x 48000 / rate, so
// each response carries the factor rate / 48000; one scale per set keeps every
// sample of the set within 0.9 of full scale.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int numRates = 6;
constexpr int rates[numRates] = { 44100, 48000, 88200, 96000, 176400, 192000 };
constexpr int numDirections = 32;
constexpr int fftSize = 65536;
constexpr double peakLimit = 0.9;
constexpr double pi = 3.14159265358979323846;

struct SetDesign
{
    const char* name;
    int frames[numRates];
    double strength;        // share of the full inverse, in dB
    double smoothingOctaves;
    double maxBoostDb;
    double maxCutDb;
};

constexpr SetDesign sets[2] = {
    { "BinauralEq1", { 869, 946, 1738, 1892, 3477, 3784 }, 1.0, 1.0 / 3.0, 10.0, 15.0 },
    { "BinauralEq2", { 801, 872, 1602, 1744, 3205, 3488 }, 0.5, 1.0, 6.0, 8.0 },
};

uint32_t read32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The generator's own 64-channel float files; planar out (channel c at c x frames).
bool readHeadResponses(const std::string& path, std::vector<float>& planar, int& frames)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return false;
    int channels = 0;
    for (size_t offset = 12; offset + 8 <= bytes.size();)
    {
        const unsigned char* chunk = bytes.data() + offset;
        const size_t size = read32(chunk + 4);
        if (size > bytes.size() - offset - 8)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
            channels = read16(chunk + 10);
        else if (std::memcmp(chunk, "data", 4) == 0 && channels == 2 * numDirections)
        {
            frames = static_cast<int>(size / (4 * static_cast<size_t>(channels)));
            planar.assign(static_cast<size_t>(channels) * static_cast<size_t>(frames), 0.0f);
            const float* samples = reinterpret_cast<const float*>(chunk + 8);
            for (int f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c)
                    planar[static_cast<size_t>(c) * static_cast<size_t>(frames) + static_cast<size_t>(f)]
                        = samples[static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            return true;
        }
        offset += 8 + size + (size & 1);
    }
    return false;
}

void put16(std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }
void put32(std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }

bool writeEqWav(const std::string& path, int sampleRate, const std::vector<double>& left, const std::vector<double>& right)
{
    std::ofstream out(path, std::ios::binary);
    if (! out)
        return false;
    const uint32_t frames = static_cast<uint32_t>(left.size());
    const uint32_t dataBytes = frames * 6;
    constexpr uint32_t junkBytes = 28;
    out.write("RIFF", 4);
    put32(out, 4 + (8 + junkBytes) + (8 + 16) + (8 + dataBytes + (dataBytes & 1)));
    out.write("WAVE", 4);
    out.write("JUNK", 4);
    put32(out, junkBytes);
    const char zeros[junkBytes] = {};
    out.write(zeros, junkBytes);
    out.write("fmt ", 4);
    put32(out, 16);
    put16(out, 1);
    put16(out, 2);
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate) * 6);
    put16(out, 6);
    put16(out, 24);
    out.write("data", 4);
    put32(out, dataBytes);
    for (uint32_t f = 0; f < frames; ++f)
        for (double v : { left[f], right[f] })
        {
            const auto q = static_cast<int32_t>(std::lround(std::clamp(v, -1.0, 1.0) * 8388607.0));
            const char b[3] = { static_cast<char>(q & 0xFF), static_cast<char>((q >> 8) & 0xFF),
                                static_cast<char>((q >> 16) & 0xFF) };
            out.write(b, 3);
        }
    if (dataBytes & 1)
        out.write(zeros, 1);
    return static_cast<bool>(out);
}

double raisedCosine(double x) // 0 for x <= 0, 1 for x >= 1
{
    x = std::clamp(x, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(pi * x);
}

// Power spectra of one ear averaged over every direction; bins 0 .. fftSize/2.
std::vector<double> diffuseFieldPower(const std::vector<float>& planar, int frames, int ear)
{
    const int bins = fftSize / 2 + 1;
    std::vector<double> power(static_cast<size_t>(bins), 0.0);
    std::vector<double> time(fftSize);
    std::vector<std::complex<double>> spectrum(static_cast<size_t>(bins));
    fftw_plan plan = fftw_plan_dft_r2c_1d(fftSize, time.data(), reinterpret_cast<fftw_complex*>(spectrum.data()), FFTW_ESTIMATE);
    for (int d = 0; d < numDirections; ++d)
    {
        std::fill(time.begin(), time.end(), 0.0);
        const float* h = planar.data() + static_cast<size_t>(2 * d + ear) * static_cast<size_t>(frames);
        for (int i = 0; i < std::min(frames, fftSize); ++i)
            time[static_cast<size_t>(i)] = h[i];
        fftw_execute(plan);
        for (int k = 0; k < bins; ++k)
            power[static_cast<size_t>(k)] += std::norm(spectrum[static_cast<size_t>(k)]) / numDirections;
    }
    fftw_destroy_plan(plan);
    return power;
}

// Mean power over [f / 2^(w/2), f * 2^(w/2)] around every bin.
std::vector<double> smoothOctaves(const std::vector<double>& power, double sampleRate, double widthOctaves)
{
    const int bins = static_cast<int>(power.size());
    std::vector<double> prefix(static_cast<size_t>(bins) + 1, 0.0);
    for (int k = 0; k < bins; ++k)
        prefix[static_cast<size_t>(k) + 1] = prefix[static_cast<size_t>(k)] + power[static_cast<size_t>(k)];
    const double binHz = sampleRate / fftSize;
    const double half = std::pow(2.0, widthOctaves / 2.0);
    std::vector<double> smooth(power.size());
    for (int k = 0; k < bins; ++k)
    {
        const double f = std::max(k * binHz, 20.0);
        int lo = std::clamp(static_cast<int>(std::floor(f / half / binHz)), 0, bins - 1);
        int hi = std::clamp(static_cast<int>(std::ceil(f * half / binHz)), lo, bins - 1);
        smooth[static_cast<size_t>(k)] = (prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)]) / (hi - lo + 1);
    }
    return smooth;
}

// Magnitude target (linear) on bins 0 .. fftSize/2.
std::vector<double> targetMagnitude(const std::vector<double>& power, double sampleRate, const SetDesign& set)
{
    const auto smooth = smoothOctaves(power, sampleRate, set.smoothingOctaves);
    const int bins = static_cast<int>(smooth.size());
    const double binHz = sampleRate / fftSize;
    std::vector<double> correctionDb(smooth.size());
    double referenceSum = 0.0;
    int referenceCount = 0;
    for (int k = 0; k < bins; ++k)
    {
        correctionDb[static_cast<size_t>(k)] = -10.0 * std::log10(std::max(smooth[static_cast<size_t>(k)], 1e-12));
        const double f = k * binHz;
        if (f >= 200.0 && f <= 1000.0)
        {
            referenceSum += correctionDb[static_cast<size_t>(k)];
            ++referenceCount;
        }
    }
    const double reference = referenceSum / std::max(referenceCount, 1);
    std::vector<double> magnitude(smooth.size());
    for (int k = 0; k < bins; ++k)
    {
        const double f = k * binHz;
        double c = std::clamp(set.strength * (correctionDb[static_cast<size_t>(k)] - reference), -set.maxCutDb, set.maxBoostDb);
        c *= raisedCosine((f - 30.0) / 30.0) * (1.0 - raisedCosine((f - 16000.0) / 3000.0));
        const double rollOffDb = -80.0 * raisedCosine((f - 20000.0) / 4000.0);
        magnitude[static_cast<size_t>(k)] = std::pow(10.0, (c + rollOffDb) / 20.0);
    }
    return magnitude;
}

// Minimum-phase response of a magnitude through the folded real cepstrum.
std::vector<double> minimumPhase(const std::vector<double>& magnitude, int frames)
{
    const int bins = fftSize / 2 + 1;
    std::vector<std::complex<double>> spectrum(static_cast<size_t>(bins));
    std::vector<double> cepstrum(fftSize);
    fftw_plan toCepstrum = fftw_plan_dft_c2r_1d(fftSize, reinterpret_cast<fftw_complex*>(spectrum.data()), cepstrum.data(), FFTW_ESTIMATE);
    fftw_plan fromCepstrum = fftw_plan_dft_r2c_1d(fftSize, cepstrum.data(), reinterpret_cast<fftw_complex*>(spectrum.data()), FFTW_ESTIMATE);
    for (int k = 0; k < bins; ++k)
        spectrum[static_cast<size_t>(k)] = std::log(std::max(magnitude[static_cast<size_t>(k)], 1e-9));
    fftw_execute(toCepstrum);
    for (auto& c : cepstrum)
        c /= fftSize;
    for (int n = 1; n < fftSize / 2; ++n)
        cepstrum[static_cast<size_t>(n)] *= 2.0;
    for (int n = fftSize / 2 + 1; n < fftSize; ++n)
        cepstrum[static_cast<size_t>(n)] = 0.0;
    fftw_execute(fromCepstrum);
    for (auto& s : spectrum)
        s = std::exp(s);
    fftw_execute(toCepstrum);
    fftw_destroy_plan(toCepstrum);
    fftw_destroy_plan(fromCepstrum);

    std::vector<double> response(static_cast<size_t>(frames));
    const int fade = frames / 5;
    for (int n = 0; n < frames; ++n)
    {
        const double w = n < frames - fade ? 1.0 : 0.5 + 0.5 * std::cos(pi * (n - (frames - fade)) / fade);
        response[static_cast<size_t>(n)] = cepstrum[static_cast<size_t>(n)] / fftSize * w;
    }
    return response;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string inFolder = argc > 1 ? argv[1] : "resources/hrir";
    const std::string outFolder = argc > 2 ? argv[2] : "resources/binaural-eq";

    std::vector<float> planar[numRates];
    int frames[numRates] = {};
    for (int r = 0; r < numRates; ++r)
    {
        const auto path = inFolder + "/HeadResponses_" + std::to_string(rates[r]) + ".wav";
        if (! readHeadResponses(path, planar[r], frames[r]))
        {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
    }

    for (const auto& set : sets)
    {
        std::vector<double> responses[numRates][2];
        double peak = 0.0;
        for (int r = 0; r < numRates; ++r)
            for (int ear = 0; ear < 2; ++ear)
            {
                auto magnitude = targetMagnitude(diffuseFieldPower(planar[r], frames[r], ear), rates[r], set);
                for (auto& m : magnitude)
                    m *= rates[r] / 48000.0;
                responses[r][ear] = minimumPhase(magnitude, set.frames[r]);
                for (double v : responses[r][ear])
                    peak = std::max(peak, std::abs(v));
            }
        const double scale = peak > peakLimit ? peakLimit / peak : 1.0;
        std::printf("%s: peak %.4f, scale %.4f (%.2f dB)\n", set.name, peak, scale, 20.0 * std::log10(scale));
        for (int r = 0; r < numRates; ++r)
        {
            for (auto& ear : responses[r])
                for (auto& v : ear)
                    v *= scale;
            const auto path = outFolder + "/" + set.name + "_" + std::to_string(rates[r]) + ".wav";
            if (! writeEqWav(path, rates[r], responses[r][0], responses[r][1]))
            {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
