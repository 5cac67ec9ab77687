#pragma once

#include <vector>

// Reverberation times of a rendered impulse response, measured the usual way:
// octave-band filtering, Schroeder backward integration of the energy, and a
// line fitted to the decay between -5 and -25 dB, extrapolated to 60 dB.
namespace DecayAnalysis
{
// The octave band centres the engine's reverberation times are set for.
constexpr int bandCount = 9;
double bandCentreHz(int band) noexcept;

// The channels' summed energy decay in one octave band. Returns the time in
// seconds, or 0 when the band never falls 25 dB below its start (too short
// a render, or silence).
double bandDecaySeconds(const std::vector<std::vector<float>>& channels, double sampleRate, int band);

// Energy decay curve in dB (0 at the start) of a squared signal.
std::vector<double> schroederCurveDb(const std::vector<double>& energy);

// Slope fit of a decay curve between startDb and endDb below its start
// (positive numbers), as a 60 dB decay time in seconds; 0 when the curve never
// reaches endDb.
double decayTimeFromCurve(const std::vector<double>& curveDb, double sampleRate, double startDb = 5.0,
                          double endDb = 25.0);
} // namespace DecayAnalysis
