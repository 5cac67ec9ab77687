/*
 * Computes the wavelength of every mode in a cube of indices, sorts them longest first and turns
 * the leading ones into milliseconds.
 */
#include "reverb/model/RoomModePeriods.h"

#include "reverb/model/DirectionHelpers.h"
#include "reverb/model/RoomGeometryCounts.h"
#include "reverb/model/SortingHelpers.h"

void roomModePeriods(double lineCount, const double roomSize[3], RoomArray<double>& periodsMs)
{
    const std::int32_t n = RoomGeometry::lineCountOf(lineCount);
    RoomArray<double> wavelengths;
    if (n > 0)
    {
        RoomArray<double> indices;
        unitStepRange(0.0, RoomGeometry::gridBound(lineCount), indices);
        RoomArray<double> I, J, K;
        cubeGrid(indices, I, J, K);

        // Entry 0 is the (0, 0, 0) "mode", which has no wavelength.
        const std::int32_t modes = I.size() > 0 ? I.size() - 1 : 0;
        wavelengths.setSize1D(modes);
        const double inverse[3] = { 1.0 / roomSize[0], 1.0 / roomSize[1], 1.0 / roomSize[2] };
        for (std::int32_t m = 0; m < modes; ++m)
        {
            const double a = I[m + 1] * inverse[0];
            const double b = J[m + 1] * inverse[1];
            const double c = K[m + 1] * inverse[2];
            // In a 12 m long room, mode (1, 0, 0) gives 2 / (1 / 12) = 24 m, which ends up as
            // 24000 / 343, about 70 ms.
            wavelengths[m] = 2.0 / std::sqrt(a * a + b * b + c * c);
        }
        sortDescending(wavelengths);
    }

    // The cube yields more modes than lines: one line has grid bound 1, so eight entries, seven
    // modes and one kept.
    const std::int32_t kept = n < wavelengths.size() ? n : wavelengths.size();
    periodsMs.setSize1D(kept);
    for (std::int32_t m = 0; m < kept; ++m)
        periodsMs[m] = wavelengths[m] * 1000.0 / RoomGeometry::speedOfSoundMetresPerSecond;
}
