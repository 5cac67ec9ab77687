#pragma once

#include "reverb/model/PanningLayout.h"
#include "reverb/model/RoomArray.h"
#include "reverb/model/VectorHelpers.h"

#include <cstdint>

// Vector-base amplitude panning over a triangulated sphere.
//
// triangulateLayout drops near-duplicate points (of a group closer than 0.1
// on the unit sphere only the last survives) and points without a finite
// direction, adds imaginary helper directions where the set leaves holes,
// builds the convex hull, folds the imaginary directions back onto the real
// ones (removing those no triangle uses) and inverts every triangle's basis.
// The layout is rewritten in place: the kept points in input order, then the
// imaginary points still in use (P in all).
//
// triangles:    T x 3, 1-based point indices, each normal pointing outwards.
// spread:       W x P, W = points given; column q holds the amplitude gains with
//               which hull point q feeds the given points, unit norm or all
//               zero; rows of dropped points are zero.
// inverseBases: T inverses of the matrices whose columns are the vertices'
//               unit vectors.
void triangulateLayout(PanningLayout& layout, RoomArray<double>& triangles, RoomArray<double>& spread,
                       RoomArray<Matrix3x3>& inverseBases);

// The layout of the given angles in degrees: azimuths wrapped to [-180, 180),
// elevations clamped to [-90, 90]; unit vectors and placement keys from the
// angles as given.
void makePanningLayout(const double* azimuths, const double* elevations, std::int32_t count, PanningLayout& layout);

// Gains of all P hull points (1 x P, P = spread's column count) for one
// direction in degrees: the first triangle whose three gains are all at least
// -1e-6 (else the one whose smallest gain is largest) gets its gains plus
// 1e-6, scaled to unit norm; every other point gets 0. A direction no
// triangle can pan (NaN, or no triangles) gives a row of zeros.
void panningGains(double azimuth, double elevation, const RoomArray<double>& triangles,
                  const RoomArray<double>& spread, const RoomArray<Matrix3x3>& inverseBases, RoomArray<double>& gains);

// The triangle (0-based) that pans unit direction u and its three raw gains,
// by the rule of panningGains; -1 when none can.
std::int32_t findPanningTriangle(const double u[3], const RoomArray<double>& triangles,
                                 const RoomArray<Matrix3x3>& inverseBases, double gains[3]) noexcept;
