#pragma once

#include "platform/RealFft.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Spectral measurements of rendered impulse responses.
namespace OctaveBands
{
// The nominal octave centres from 31.5 Hz to 16 kHz.
inline const std::vector<double>& centres()
{
    static const std::vector<double> values = { 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
    return values;
}

// Power per bin, bins 0 .. size / 2, of x zero-padded to a power of two of at
// least minimumSize samples.
inline std::vector<double> powerSpectrum(const float* x, int n, int minimumSize, int& fftSize)
{
    fftSize = 1;
    while (fftSize < std::max(n, minimumSize))
        fftSize <<= 1;
    Platform::RealFft fft(fftSize);
    std::vector<float> buffer(static_cast<size_t>(fftSize), 0.0f), perm(static_cast<size_t>(fftSize));
    std::copy(x, x + n, buffer.begin());
    fft.forward(buffer.data(), perm.data());
    std::vector<double> power(static_cast<size_t>(fftSize / 2 + 1));
    power[0] = double(perm[0]) * perm[0];
    power.back() = double(perm[1]) * perm[1];
    for (int k = 1; k < fftSize / 2; ++k)
        power[static_cast<size_t>(k)] = double(perm[size_t(2 * k)]) * perm[size_t(2 * k)]
                                        + double(perm[size_t(2 * k + 1)]) * perm[size_t(2 * k + 1)];
    return power;
}

// Mean power per bin of x in the octave around each centre (edges at
// centre / sqrt 2 and centre x sqrt 2), so that a flat spectrum gives equal
// bands, on a transform fine enough for the lowest band.
inline std::vector<double> bandPowers(const float* x, int n, double sampleRate,
                                        const std::vector<double>& bandCentres = centres())
{
    int size = 0;
    const auto power = powerSpectrum(x, n, static_cast<int>(sampleRate), size);
    const double binHz = sampleRate / size;
    std::vector<double> bands;
    for (double centre : bandCentres)
    {
        const int lo = static_cast<int>(std::ceil(centre / std::sqrt(2.0) / binHz));
        const int hi = std::min(static_cast<int>(std::floor(centre * std::sqrt(2.0) / binHz)), size / 2);
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k)
            sum += power[static_cast<size_t>(k)];
        bands.push_back(sum / std::max(hi - lo + 1, 1));
    }
    return bands;
}

// Mean power per bin in [loHz, hiHz].
inline double powerBetween(const float* x, int n, double sampleRate, double loHz, double hiHz)
{
    int size = 0;
    const auto power = powerSpectrum(x, n, 0, size);
    const double binHz = sampleRate / size;
    const int lo = static_cast<int>(std::ceil(loHz / binHz));
    const int hi = std::min(static_cast<int>(std::floor(hiHz / binHz)), size / 2);
    double sum = 0.0;
    for (int k = lo; k <= hi; ++k)
        sum += power[static_cast<size_t>(k)];
    return sum / std::max(hi - lo + 1, 1);
}
} // namespace OctaveBands
