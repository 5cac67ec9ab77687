#pragma once

#include "reverb/model/RoomArray.h"

#include <complex>
#include <cstdint>

// Linear-phase FIR filters from piecewise-linear magnitude responses.

// Breakpoints per response: normalised frequencies, 1 = Nyquist.
constexpr int firBreakpointCount = 11;

// One filter of `length` taps per column of magnitudes (11 x B, linear
// magnitudes at the breakpoints): the response sampled on the DFT grid,
// inverse transformed, centred (peak at length / 2) and Hann windowed. result
// becomes length x B. A NaN breakpoint makes every coefficient NaN. A length
// below 1 (or NaN) gives an empty bank; a single tap is the response at 0.
void designFirBank(double length, const double breakpoints[firBreakpointCount], const RoomArray<double>& magnitudes,
                   RoomArray<double>& result);

// Inverse DFT of every column of a real matrix, scaled by 1 / rows.
void inverseFftColumns(const RoomArray<double>& real, RoomArray<std::complex<double>>& result);

// The breakpoints the room model designs with: 0, the nine octave band
// centres 62.5 Hz .. 16 kHz over half the sample rate, 1.
void octaveBandBreakpoints(double sampleRate, double breakpoints[firBreakpointCount]) noexcept;

// Taps of the room model's filters: 5 ms rounded up to a power of two
// (256 at 48 kHz, 512 at 96 kHz).
double roomFilterLength(double sampleRate) noexcept;
