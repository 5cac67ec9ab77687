#pragma once

#include "reverb/model/DirectionList.h"
#include "reverb/model/RoomArray.h"

#include <cstdint>

// After triangulation the imaginary directions (every index above realCount)
// hand their signal on to the real directions around them. Imaginary
// directions that no triangle uses are removed from the list and the
// triangle indices above them shift down. fold becomes realCount x n' (n' the
// directions left): column j <= realCount is the unit column e_j, a column of
// an imaginary direction holds the amplitude gains with which the real
// directions reproduce it (square roots of power shares).
void foldImaginaryDirections(DirectionList& list, RoomArray<double>& triangles, std::int32_t realCount,
                             RoomArray<double>& fold);
