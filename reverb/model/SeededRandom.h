#pragma once

#include "reverb/model/RoomArray.h"
#include "reverb/model/RoomModelPersistentState.h"

#include <cstdint>

struct RoomModelWorkspace;

// The room model's only source of randomness: an MT19937 twister whose state
// sits in the persistent record, and 256-layer ziggurat normal deviates fed by
// it. The feedback-matrix builder reseeds before every draw sequence, so one
// seed always gives the same numbers.

// 32-bit seed of a parameter value: truncated for 0 <= value < 2^32 (a
// truncated 0 gives 5489), 4294967295 at and above 2^32, 5489 for a negative
// value or NaN.
std::uint32_t twisterSeedFromValue(double value) noexcept;

// Reference MT19937 initialisation; the next draw regenerates the block.
void twisterSeed(TwisterState& state, std::uint32_t seed) noexcept;

// The next two outputs of the reference generator (genrand_int32 order).
void twisterNextWords(TwisterState& state, std::uint32_t& first, std::uint32_t& second) noexcept;

// 53-bit uniform number in [0, 1) from two words.
double uniformOpen53(TwisterState& state) noexcept;

// One standard normal deviate.
double randomNormal(TwisterState& state) noexcept;

// Ziggurat layer edges X[0..256] and their densities F[0..256] (15 digits).
const double* zigguratEdges() noexcept;
const double* zigguratDensities() noexcept;

// m x m standard normal deviates in column-major draw order, m = n truncated
// (0 for NaN or negative n), drawn from the workspace's twister.
void randomNormalMatrix(RoomModelWorkspace& workspace, double n, RoomArray<double>& result);
void randomNormalMatrix(TwisterState& state, double n, RoomArray<double>& result);
