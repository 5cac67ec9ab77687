/*
 * Holds a fixed sphere of 32 directions joined into 60 triangles, with a corrected pair of ear
 * responses per direction, and finds the triangle a direction falls in. The constructor builds in
 * order of dependence: points from the angles, matrices from the points, ear responses from the
 * tables, and grid cells from triangles and points. A lookup then takes the cell of the azimuth
 * and elevation and decides between its two triangles by the edge they share. loadDirectionFilters
 * can also fill a direction's pair from another direction with the ears swapped.
 */
#include "dsp/DirectionSet.h"

#include "dsp/MS.h"
#include "dsp/ShelvingFilter.h"
#include "dsp/StageVolumePanning.h"

#include <algorithm>
#include <cmath>

namespace Duvo
{
namespace
{
constexpr float deg2rad = 0.017453292f;
constexpr float rad2deg = 57.29578f;

// Level and colour corrections of each direction's pair: left and right gain
// in dB, left and right low-pass in Hz (0 = none), mid/side width, stage
// width and pan. No direction needs a high-pass.
struct Adjustment
{
    float leftGain, rightGain, leftLowPass, rightLowPass, width, stageWidth, pan;
};
// The row number is the direction's index, shared with headDirectionAngles, the response tables
// and triangleVertices, so rows cannot be reordered here alone.
constexpr Adjustment adjustments[DirectionSet::numDirections] = {
    { -7.1f, -0.5f, 0, 0, 150, 100, -0.75f },     { -9.0f, -1.5f, 13584, 0, 130, 100, -0.65f },
    { -5.1f, -5.1f, 0, 0, 100, 100, 0 },         { -4.5f, -4.5f, 0, 0, 100, 100, 0 },
    { -1.7f, -1.7f, 0, 11000, 100, 100, 0 },     { -10.4f, -10.4f, 0, 0, 100, 100, 0 },
    { -5.9f, -5.9f, 10890, 0, 100, 100, 0 },     { -1.0f, -1.0f, 0, 0, 100, 100, 0 },
    { -6.5f, -5.5f, 0, 0, 100, 100, 0 },         { -1.1f, -1.1f, 0, 0, 100, 100, 0 },
    { -14.0f, -8.5f, 0, 0, 100, 100, 0 },        { -10.5f, -3.5f, 11000, 0, 150, 100, -0.75f },
    { -4.3f, -4.3f, 0, 0, 100, 100, 0 },         { -6.0f, -6.0f, 0, 0, 100, 100, 0 },
    { -5.0f, -5.0f, 0, 0, 100, 100, 0 },         { -2.5f, -2.5f, 0, 0, 100, 100, 0 },
    { -7.7f, -7.7f, 10890, 0, 100, 100, 0 },     { -1.0f, -1.0f, 0, 0, 100, 100, 0 },
    { -6.8f, -5.3f, 0, 0, 100, 100, 0 },         { -2.7f, -2.7f, 0, 0, 100, 100, 0 },
    { -12.5f, -7.5f, 10890, 0, 100, 100, 0 },    { -12.7f, -11.1f, 10890, 0, 100, 100, 0 },
    { -2.4f, -2.4f, 0, 0, 100, 100, 0 },         { -3.7f, -3.7f, 0, 0, 100, 100, 0 },
    { -6.3f, -6.3f, 0, 0, 100, 100, 0 },         { -5.0f, -5.0f, 0, 0, 100, 100, 0 },
    { -10.9f, -10.9f, 10890, 0, 100, 100, 0 },   { -9.4f, -9.4f, 0, 0, 100, 100, 0 },
    { -13.0f, -13.0f, 0, 0, 100, 100, 0 },       { -10.2f, -10.2f, 0, 0, 100, 100, 0 },
    { -15.0f, -11.0f, 10890, 0, 100, 100, 0 },   { -23.1f, -21.6f, 0, 0, 100, 100, 0 },
};

// Each row lists indices into directions. gridTriangles refers to these rows by number, and the
// order within a row decides which gain belongs to which vertex.
constexpr int32_t triangleVertices[DirectionSet::numTriangles][3] = {
    { 0, 1, 2 },    { 0, 2, 3 },    { 0, 3, 4 },    { 0, 4, 5 },    { 0, 5, 1 },    { 1, 2, 6 },
    { 2, 3, 7 },    { 3, 4, 8 },    { 4, 5, 9 },    { 5, 1, 10 },   { 1, 11, 6 },   { 2, 12, 6 },
    { 2, 12, 7 },   { 3, 13, 7 },   { 3, 13, 8 },   { 4, 14, 8 },   { 4, 14, 9 },   { 5, 15, 9 },
    { 5, 15, 10 },  { 1, 11, 10 },  { 6, 16, 11 },  { 6, 16, 12 },  { 7, 17, 12 },  { 7, 17, 13 },
    { 8, 18, 13 },  { 8, 18, 14 },  { 9, 19, 14 },  { 9, 19, 15 },  { 10, 20, 15 }, { 10, 20, 11 },
    { 11, 21, 16 }, { 12, 22, 16 }, { 12, 22, 17 }, { 13, 23, 17 }, { 13, 23, 18 }, { 14, 24, 18 },
    { 14, 24, 19 }, { 15, 25, 19 }, { 15, 25, 20 }, { 11, 21, 20 }, { 16, 26, 21 }, { 16, 26, 22 },
    { 17, 27, 22 }, { 17, 27, 23 }, { 18, 28, 23 }, { 18, 28, 24 }, { 19, 29, 24 }, { 19, 29, 25 },
    { 20, 30, 25 }, { 20, 30, 21 }, { 26, 27, 22 }, { 27, 28, 23 }, { 28, 29, 24 }, { 29, 30, 25 },
    { 30, 26, 21 }, { 31, 26, 27 }, { 31, 27, 28 }, { 31, 28, 29 }, { 31, 29, 30 }, { 31, 30, 26 },
};

// Per sector (azimuth from 180 down to -180 in steps of 36 degrees) and band
// (elevation from the bottom cap up): the two triangles that cover the cell.
constexpr int32_t gridTriangles[DirectionSet::numSectors][DirectionSet::numBands][2] = {
    { { 59, 54 }, { 54, 40 }, { 30, 40 }, { 30, 20 }, { 10, 20 }, { 10, 5 }, { 0, 5 } },
    { { 55, 50 }, { 41, 50 }, { 41, 31 }, { 21, 31 }, { 21, 11 }, { 5, 11 }, { 0, 5 } },
    { { 55, 50 }, { 50, 42 }, { 32, 42 }, { 32, 22 }, { 12, 22 }, { 12, 6 }, { 1, 6 } },
    { { 56, 51 }, { 43, 51 }, { 43, 33 }, { 23, 33 }, { 23, 13 }, { 6, 13 }, { 1, 6 } },
    { { 56, 51 }, { 51, 44 }, { 34, 44 }, { 34, 24 }, { 14, 24 }, { 14, 7 }, { 2, 7 } },
    { { 57, 52 }, { 45, 52 }, { 45, 35 }, { 25, 35 }, { 25, 15 }, { 7, 15 }, { 2, 7 } },
    { { 57, 52 }, { 52, 46 }, { 36, 46 }, { 36, 26 }, { 16, 26 }, { 16, 8 }, { 3, 8 } },
    { { 58, 53 }, { 47, 53 }, { 47, 37 }, { 27, 37 }, { 27, 17 }, { 8, 17 }, { 3, 8 } },
    { { 58, 53 }, { 53, 48 }, { 38, 48 }, { 38, 28 }, { 18, 28 }, { 18, 9 }, { 4, 9 } },
    { { 59, 54 }, { 49, 54 }, { 49, 39 }, { 29, 39 }, { 29, 19 }, { 9, 19 }, { 4, 9 } },
};

// Divides the matrix of cofactors by the determinant, in double because the differences of
// products lose digits in float. Only a determinant of exactly zero is refused, and out is then
// left unwritten.
bool invert3x3(const float in[3][3], float out[3][3]) noexcept
{
    const double a = in[0][0], b = in[0][1], c = in[0][2];
    const double d = in[1][0], e = in[1][1], f = in[1][2];
    const double g = in[2][0], h = in[2][1], i = in[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0)
        return false;
    const double inv = 1.0 / det;
    out[0][0] = static_cast<float>((e * i - f * h) * inv);
    out[0][1] = static_cast<float>((c * h - b * i) * inv);
    out[0][2] = static_cast<float>((b * f - c * e) * inv);
    out[1][0] = static_cast<float>((f * g - d * i) * inv);
    out[1][1] = static_cast<float>((a * i - c * g) * inv);
    out[1][2] = static_cast<float>((c * d - a * f) * inv);
    out[2][0] = static_cast<float>((d * h - e * g) * inv);
    out[2][1] = static_cast<float>((b * g - a * h) * inv);
    out[2][2] = static_cast<float>((a * e - b * d) * inv);
    return true;
}

// Uses a new filter on every call, so that no state from one response runs into the next. The
// samples are replaced in place, as a single channel.
void runShelf(float* samples, int n, int sampleRate, float frequencyHz, int32_t type)
{
    DUVOKZ::ShelvingFilter filter;
    filter.setSampleRate(static_cast<float>(sampleRate));
    filter.setParameters({ frequencyHz, 1.0f, -90.0f, type }, true);
    float* io[] = { samples };
    filter.processInPlace(io, n);
}
} // namespace

DirectionSet::DirectionSet()
{
    directions.resize(numDirections);
    for (int d = 0; d < numDirections; ++d)
    {
        auto& direction = directions[static_cast<size_t>(d)];
        const auto& adjustment = adjustments[d];
        direction.azimuth = headDirectionAngles[d].azimuthDegrees;
        direction.elevation = headDirectionAngles[d].elevationDegrees;
        for (int r = 0; r < numHeadResponseRates; ++r)
        {
            // Tables lie in pairs per sample rate, left at 2r and right at 2r + 1;
            // loadDirectionFilters picks them by the same rule.
            direction.tables[2 * r] = headResponseTable(d, 0, r);
            direction.tables[2 * r + 1] = headResponseTable(d, 1, r);
        }
        direction.leftGain = adjustment.leftGain;
        direction.rightGain = adjustment.rightGain;
        direction.leftHighPass = 0.0f;
        direction.leftLowPass = adjustment.leftLowPass;
        direction.rightHighPass = 0.0f;
        direction.rightLowPass = adjustment.rightLowPass;
        direction.width = adjustment.width;
        direction.stageWidth = adjustment.stageWidth;
        direction.pan = adjustment.pan;
        const float az = direction.azimuth * deg2rad, el = direction.elevation * deg2rad;
        // Has to keep the axes of ChannelState::computeDirections, because its points are
        // multiplied with matrices made from these: azimuth 90 at elevation 0 lies at (0, -radius,
        // 0) in both.
        direction.point[0] = radius * std::cos(el) * std::cos(az);
        direction.point[1] = -radius * std::cos(el) * std::sin(az);
        direction.point[2] = radius * std::sin(el);
    }

    triangles.resize(numTriangles);
    for (int t = 0; t < numTriangles; ++t)
    {
        auto& triangle = triangles[static_cast<size_t>(t)];
        // Row j is the point of vertex j. A source point multiplied from the left onto the inverse
        // therefore gives in column k the weight of vertex k, which is how
        // ChannelState::computeGains reads the matrix.
        float vertices[3][3];
        for (int j = 0; j < 3; ++j)
        {
            triangle.vertices[j] = triangleVertices[t][j];
            for (int c = 0; c < 3; ++c)
                vertices[j][c] = directions[static_cast<size_t>(triangle.vertices[j])].point[c];
        }
        // The 32 points are distinct and no three lie on a great circle through
        // the centre, so every matrix is invertible.
        invert3x3(vertices, triangle.matrix);
    }

    // Target and source are the same, so no ears are swapped. This has to follow the first loop,
    // which sets the tables and corrections that are read here.
    for (int d = 0; d < numDirections; ++d)
        loadDirectionFilters(d, d, 44100);

    // One cell per sector and band, at numBands * s + b. It keeps the edge between its two
    // triangles ready, so that a lookup needs no search.
    cells.resize(numSectors * numBands);
    for (int s = 0; s < numSectors; ++s)
        for (int b = 0; b < numBands; ++b)
        {
            grid[s][b][0] = gridTriangles[s][b][0];
            grid[s][b][1] = gridTriangles[s][b][1];
            const auto& t1 = triangles[static_cast<size_t>(grid[s][b][0])];
            const auto& t2 = triangles[static_cast<size_t>(grid[s][b][1])];
            // Splits the first triangle into the two vertices it shares with the second and the
            // one it does not: triangles 54 (30, 26, 21) and 40 (16, 26, 21) share 26 and 21,
            // which leaves 30. Both triangles of a grid entry must have two vertices in common, or
            // a -1 would be used as an index below.
            int shared[2] = { -1, -1 };
            int sharedCount = 0;
            int third = -1;
            for (int v : t1.vertices)
            {
                const bool inT2 = std::find(std::begin(t2.vertices), std::end(t2.vertices), v) != std::end(t2.vertices);
                if (inT2 && sharedCount < 2)
                    shared[sharedCount++] = v;
                else
                    third = v;
            }
            auto& cell = cells[static_cast<size_t>(numBands * s + b)];
            const auto& s0 = directions[static_cast<size_t>(shared[0])];
            const auto& s1 = directions[static_cast<size_t>(shared[1])];
            const auto& f = directions[static_cast<size_t>(third)];
            // The first triangle is the upper one when its own vertex is at least as high as both
            // ends of the shared edge; otherwise the second one is.
            const bool t1Upper = f.elevation >= s0.elevation && f.elevation >= s1.elevation;
            // Triangle numbers stay below 60, which float holds exactly, so findTriangle can cast
            // them back without loss.
            cell.upperTriangle = static_cast<float>(t1Upper ? grid[s][b][0] : grid[s][b][1]);
            cell.lowerTriangle = static_cast<float>(t1Upper ? grid[s][b][1] : grid[s][b][0]);
            for (int c = 0; c < 3; ++c)
            {
                // Stored as a start and a vector, so that start + t * vector runs from one shared
                // vertex at t = 0 to the other at t = 1.
                cell.edgeStart[c] = s0.point[c];
                cell.edgeVector[c] = s1.point[c] - s0.point[c];
            }
        }
}

// Writes the source direction's finished ear pair into the target's two slots. When the two
// differ, the ears trade places: with target 5 and source 7, the source's left response goes to
// slot 11, the right ear of direction 5, and its right response to slot 10. An index out of range
// changes nothing.
void DirectionSet::loadDirectionFilters(int target, int source, int sampleRate)
{
    if (target < 0 || target >= numDirections || source < 0 || source >= numDirections)
        return;
    const auto& from = directions[static_cast<size_t>(source)];
    const bool mirrored = target != source;

    const size_t leftSlot = static_cast<size_t>(2 * target), rightSlot = leftSlot + 1;
    if (earSlots.size() < rightSlot + 1)
        earSlots.resize(rightSlot + 1);
    earSlots[leftSlot] = AlignedRingBuffer(slotSize, 0.0f);
    earSlots[rightSlot] = AlignedRingBuffer(slotSize, 0.0f);

    // The slots have already been replaced with zeros here, so a sample rate without a table
    // leaves the direction silent instead of keeping its old responses.
    const int rateIndex = headResponseRateIndex(sampleRate);
    if (rateIndex < 0)
        return;
    // Samples from length up to slotSize keep the zeros the slots were made with.
    const int length = std::min(headResponseLengths[rateIndex], slotSize);
    // Where the source's left and right tables land.
    float* sourceLeft = earSlots[mirrored ? rightSlot : leftSlot].data();
    float* sourceRight = earSlots[mirrored ? leftSlot : rightSlot].data();
    std::copy(from.tables[2 * rateIndex], from.tables[2 * rateIndex] + length, sourceLeft);
    std::copy(from.tables[2 * rateIndex + 1], from.tables[2 * rateIndex + 1] + length, sourceRight);

    using Shelf = DUVOKZ::ShelvingFilterParamType;
    // A limit of 0 means none, and the test against 1 Hz skips it. A low-pass figure is applied as
    // a high shelf and a high-pass figure as a low shelf. Both work on the source's ears, so the
    // corrections follow a response to the other side when it is mirrored.
    if (from.leftLowPass > 1.0f)
        runShelf(sourceLeft, length, sampleRate, from.leftLowPass, Shelf::highShelf);
    if (from.leftHighPass > 1.0f)
        runShelf(sourceLeft, length, sampleRate, from.leftHighPass, Shelf::lowShelf);
    if (from.rightLowPass > 1.0f)
        runShelf(sourceRight, length, sampleRate, from.rightLowPass, Shelf::highShelf);
    if (from.rightHighPass > 1.0f)
        runShelf(sourceRight, length, sampleRate, from.rightHighPass, Shelf::lowShelf);

    // The tables are kept at the level of 48 kHz: a response resampled to a
    // higher rate has proportionally more samples carrying the same energy.
    const float rateScale = 48000.0f / static_cast<float>(sampleRate);
    // A gain of -7.1 dB is a factor of about 0.44; at 44100 Hz the rate scale of about 1.09 raises
    // it to 0.48, while at 96000 Hz the scale of 0.5 halves it.
    const float leftScale = std::pow(10.0f, from.leftGain / 20.0f) * rateScale;
    const float rightScale = std::pow(10.0f, from.rightGain / 20.0f) * rateScale;
    for (int i = 0; i < length; ++i)
    {
        sourceLeft[i] *= leftScale;
        sourceRight[i] *= rightScale;
    }

    // A width of 100 counts as unchanged and skips the step. The literals in the table are exact
    // in float, so the comparison is reliable.
    if (from.width != 100.0f)
    {
        DUVOKZ::MS ms;
        ms.setParameters(from.width, true);
        float* pair[] = { earSlots[leftSlot].data(), earSlots[rightSlot].data() };
        ms.processInPlace(pair, length);
    }
    // Unlike width, pan has a side, so the pair goes in by the source's left and right, not the
    // target's. For a mirrored target the source's left is the right slot, and the pan moves over
    // with it.
    if (from.stageWidth != 100.0f || from.pan != 0.0f)
    {
        DUVOKZ::StageVolumePanning stage;
        stage.setParameters({ from.stageWidth, from.pan }, true);
        float* pair[] = { sourceLeft, sourceRight };
        stage.processInPlace(pair, length);
    }
}

// Counts sectors down from 180 degrees: 180 gives 0, 0 gives 5 and -90 gives 7. -180 would give
// 10, which the modulo folds back to 0, as it is the same direction as 180. Values that are not
// finite are caught first, because converting them to int is undefined.
int DirectionSet::sectorOf(float azimuthDegrees) noexcept
{
    if (! std::isfinite(azimuthDegrees))
        return 0;
    const float clamped = std::clamp(azimuthDegrees, -180.0f, 180.0f);
    return static_cast<int>(5.0f - clamped / 36.0f) % numSectors;
}

// The numbers match the second index of gridTriangles, with 0 at the bottom. Each limit belongs to
// the band above it: 11 is in band 4 and 10.9 in band 3. NaN fails every comparison and ends in
// band 0.
int DirectionSet::bandOf(float el) noexcept
{
    if (el >= 53.0f)
        return 6;
    if (el >= 27.0f)
        return 5;
    if (el >= 11.0f)
        return 4;
    if (el >= -11.0f)
        return 3;
    if (el >= -27.0f)
        return 2;
    if (el >= -53.0f)
        return 1;
    return 0;
}

// Compares the direction's elevation with that of the shared edge at the same azimuth. x and y
// only set the vertical plane, so their common scale does not matter, but they have to belong to
// the same direction as the angles.
int DirectionSet::findTriangle(float azimuthDegrees, float elevationDegrees, float x, float y) const noexcept
{
    const auto& cell = getCell(sectorOf(azimuthDegrees), bandOf(elevationDegrees));
    // For an edge from (1, 1, 0) with vector (0, -2, 1) and a direction with x = 1 and y = 0, t is
    // 0.5 and the crossing is (1, 0, 0.5), at about 26.6 degrees. A direction at 30 degrees then
    // takes the upper triangle, one at 20 the lower.
    const float* s = cell.edgeStart;
    const float* e = cell.edgeVector;
    // Where the shared edge crosses the vertical plane through the direction.
    const float t = (x * s[1] - y * s[0]) / (y * e[0] - x * e[1]);
    const float p[3] = { s[0] + t * e[0], s[1] + t * e[1], s[2] + t * e[2] };
    // The edge is a straight chord inside the sphere, so its points lie closer to the centre than
    // radius and need their own length for the elevation.
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const float edgeElevation = std::asin(std::clamp(p[2] / length, -1.0f, 1.0f)) * rad2deg;
    bool upper;
    // A zero denominator makes t infinite or NaN, and the division by length turns either into
    // NaN. clamp and asin pass NaN on, so this one test catches both.
    if (std::isfinite(edgeElevation))
        upper = elevationDegrees > edgeElevation;
    else // a plane parallel to the edge (only at the poles): the cap triangle
        upper = elevationDegrees > 0.0f;
    return static_cast<int>(upper ? cell.upperTriangle : cell.lowerTriangle);
}

// Looks for the same elevation with the azimuth's sign flipped, by exact comparison, so the angle
// table has to hold exact opposites. Azimuth 0 matches itself, since 0 equals -0. Without a match
// the result is -1, which callers must check before using it as an index.
int DirectionSet::findMirror(int direction) const noexcept
{
    const auto& d = directions[static_cast<size_t>(direction)];
    for (int m = 0; m < numDirections; ++m)
    {
        const auto& candidate = directions[static_cast<size_t>(m)];
        if (candidate.azimuth == -d.azimuth && candidate.elevation == d.elevation)
            return m;
    }
    return -1;
}
} // namespace Duvo
