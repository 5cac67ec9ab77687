/*
 * Measures how fast a rendered response dies away in one octave band. Each channel runs through
 * its own pair of band filters, the squared outputs are summed sample by sample, and the sums
 * become a falling dB curve to which a straight line is fitted. Filter state lives within a single
 * call, so bands can be measured in any order. A result of 0 stands for no measurement, not for an
 * instant decay.
 */
#include "tools/EngineRender/DecayAnalysis.h"

#include <algorithm>
#include <cmath>

namespace DecayAnalysis
{
namespace
{
// Transposed direct form II biquad in double precision.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    double process(double x) noexcept
    {
        // The order matters: y needs the old z1, and z1 needs the old z2 before the last line
        // replaces it.
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// A one-octave band pass (0 dB at the centre); two in series give the
// steeper skirts of a fourth-order band filter.
Biquad octaveBandPass(double centreHz, double sampleRate) noexcept
{
    const double w0 = 2.0 * M_PI * centreHz / sampleRate;
    const double bandwidthOctaves = 1.0;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * bandwidthOctaves * w0 / std::sin(w0));
    const double a0 = 1.0 + alpha;
    Biquad q;
    q.b0 = alpha / a0;
    q.b1 = 0.0;
    q.b2 = -alpha / a0;
    q.a1 = -2.0 * std::cos(w0) / a0;
    q.a2 = (1.0 - alpha) / a0;
    return q;
}
} // namespace

double bandCentreHz(int band) noexcept
{
    return 62.5 * std::pow(2.0, band);
}

std::vector<double> schroederCurveDb(const std::vector<double>& energy)
{
    std::vector<double> curve(energy.size(), -300.0);
    double sum = 0.0;
    // Summing from the end gives each sample the energy still to come. Energies 1, 1, 2 become 4,
    // 3, 2, which is 0, -1.25 and -3.01 dB against the total.
    for (std::size_t i = energy.size(); i-- > 0;)
    {
        sum += energy[i];
        curve[i] = sum;
    }
    const double total = curve.empty() ? 0.0 : curve.front();
    for (double& v : curve)
        v = total > 0.0 && v > 0.0 ? 10.0 * std::log10(v / total) : -300.0;
    return curve;
}

double decayTimeFromCurve(const std::vector<double>& curveDb, double sampleRate, double startDb, double endDb)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    long count = 0;
    bool reachedEnd = false;
    for (std::size_t i = 0; i < curveDb.size(); ++i)
    {
        const double v = curveDb[i];
        // A curve from schroederCurveDb never rises, so the first value at the lower limit ends
        // the fit range.
        if (v <= -endDb)
        {
            reachedEnd = true;
            break;
        }
        if (v > -startDb)
            continue;
        const double t = static_cast<double>(i) / sampleRate;
        sx += t;
        sy += v;
        sxx += t * t;
        sxy += t * v;
        ++count;
    }
    if (! reachedEnd || count < 2)
        return 0.0;
    // Least-squares slope in dB per second: -20 dB/s gives a decay time of 3 s. Two points are the
    // least that keep the divisor from being zero.
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

double bandDecaySeconds(const std::vector<std::vector<float>>& channels, double sampleRate, int band)
{
    const double centre = bandCentreHz(band);
    // Keeps w0 below pi, where the filter design would divide by a vanishing sine. At 32 kHz band
    // 8 (16 kHz) is already refused.
    if (centre >= sampleRate / 2.0)
        return 0.0;
    std::size_t length = 0;
    for (const auto& c : channels)
        length = std::max(length, c.size());

    std::vector<double> energy(length, 0.0);
    for (const auto& c : channels)
    {
        // Fresh filters for each channel, so no ringing carries over. Squares are added rather
        // than samples, so channels of opposite phase cannot cancel.
        Biquad first = octaveBandPass(centre, sampleRate);
        Biquad second = first;
        for (std::size_t i = 0; i < c.size(); ++i)
        {
            const double y = second.process(first.process(c[i]));
            energy[i] += y * y;
        }
    }
    return decayTimeFromCurve(schroederCurveDb(energy), sampleRate);
}
} // namespace DecayAnalysis
