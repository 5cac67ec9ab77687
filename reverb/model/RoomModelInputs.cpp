#include "reverb/model/RoomModel.h"

#include "reverb/model/SortingHelpers.h"
#include "reverb/model/VectorHelpers.h"

#include <cmath>

namespace Index = ReverbParameterIndex;

namespace
{
// A stored count as a list length: truncated, none for NaN or below 1, and no
// more than the lists hold. A store that was never validated may hold anything.
std::int32_t listLength(double count) noexcept
{
    if (! (count >= 1.0))
        return 0;
    if (count >= double(Index::channelCount))
        return Index::channelCount;
    return static_cast<std::int32_t>(count);
}

// Out-of-range values move to the nearer end; NaN stays NaN.
void clampInPlace(double& x, double low, double high) noexcept
{
    if (x < low)
        x = low;
    else if (x > high)
        x = high;
}

void roundedClamp(double& x, double low, double high) noexcept
{
    if (x < low)
        x = low;
    else if (x > high)
        x = high;
    else
        x = roundHalfAway(x);
}

void clampAll(double* values, std::int32_t n, double low, double high) noexcept
{
    for (std::int32_t i = 0; i < n; ++i)
        clampInPlace(values[i], low, high);
}

constexpr double standardSampleRates[15] = { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100,
                                             48000, 88200, 96000, 176400, 192000, 352800, 384000 };

// The nearest standard rate; the lower one on a tie, 8000 for NaN.
double snapSampleRate(double rate) noexcept
{
    double distances[15];
    for (int k = 0; k < 15; ++k)
        distances[k] = std::fabs(standardSampleRates[k] - rate);
    return standardSampleRates[minWithIndex15(distances).index - 1];
}
} // namespace

void RoomModel::assembleInputs(const double* p, RoomModelInputs& in)
{
    in.reverberationEnhancementMode = p[Index::reverberationEnhancementMode];
    in.samplingFrequency = p[Index::samplingFrequency];
    in.roomSize[0] = p[Index::roomSizeX];
    in.roomSize[1] = p[Index::roomSizeY];
    in.roomSize[2] = p[Index::roomSizeZ];
    in.numberOfSources = p[Index::numberOfSources];

    const std::int32_t n = listLength(in.numberOfSources);
    in.sourcePositions.counts[0] = n;
    in.sourcePositions.counts[1] = 3;
    in.sourceSpreads.counts[0] = n;
    in.sourceDryWet.counts[0] = n;
    for (std::int32_t s = 0; s < n; ++s)
    {
        in.sourcePositions.values[s] = p[Index::sourceX + s];
        in.sourcePositions.values[s + n] = p[Index::sourceY + s];
        in.sourcePositions.values[s + 2 * n] = p[Index::sourceZ + s];
        in.sourceSpreads.values[s] = p[Index::sourceSpread + s];
        in.sourceDryWet.values[s] = p[Index::sourceDryWet + s];
    }

    in.sourcePreDelays.setSize1D(n);
    in.sourcePreDelays.fill(p[Index::preDelay]);
    in.directDelay = p[Index::directDelay];
    in.fallOffDry = p[Index::fallOffDry];
    in.fallOffWet = p[Index::fallOffWet];
    in.sourceGains.setSize1D(n);
    in.sourceGains.fill(1.0);

    in.listenerPosition[0] = p[Index::listenerX];
    in.listenerPosition[1] = p[Index::listenerY];
    in.listenerPosition[2] = p[Index::listenerZ];
    in.listenerOrientation[0] = p[Index::listenerOrientationYaw];
    in.listenerOrientation[1] = p[Index::listenerOrientationPitch];
    in.listenerOrientation[2] = p[Index::listenerOrientationRoll];
    in.nearFieldRadius = p[Index::nearFieldRadius];
    in.nearFieldCurve = p[Index::nearFieldCurve];
    in.numberOfSpeakers = p[Index::numberOfSpeakers];

    const std::int32_t m = listLength(in.numberOfSpeakers);
    in.speakerAngles.counts[0] = m;
    in.speakerAngles.counts[1] = 2;
    for (std::int32_t s = 0; s < m; ++s)
    {
        in.speakerAngles.values[s] = p[Index::speakerAzimuth + s];
        in.speakerAngles.values[s + m] = p[Index::speakerElevation + s];
    }

    for (int j = 0; j < 72; ++j)
        in.spectralBands[j] = p[Index::spectralBand + j];
    in.spectralFilterLengthMs = 5.0;
    in.dryWetRatio = p[Index::dryWetRatio];
    in.dryToggle = p[Index::dryToggle];
    in.wetToggle = p[Index::wetToggle];
    in.usePanning = p[Index::usePanning];
    in.sourcePanningGainNormalization = p[Index::sourcePanningGainNormalization];
    in.numberOfFdnLines = p[Index::numberOfFdnLines];
    in.roomModes = p[Index::roomModes];
    in.spatialGrid = p[Index::spatialGrid];
    in.randomizeEarlyReflections = p[Index::randomizeEarlyReflections];
    in.volume = p[Index::volume];
    for (int b = 0; b < 9; ++b)
        in.reverbTimes[b] = p[Index::reverbTimeBand + b];
    in.decayFilterLengthMs = 5.0;
    in.matrixSeed = p[Index::matrixSeed];
    in.density = p[Index::density];
    in.enableLateReverberation = p[Index::enableLateReverberation];
    in.ratioOfMovingEarlyReflections = p[Index::ratioOfMovingEarlyReflections];
    in.directionFocus = p[Index::directionFocus];
    in.modulationFrequency = p[Index::modulationFrequency];
    in.modulationAmplitude = p[Index::modulationAmplitude];
    in.modulationType = p[Index::modulationType];
}

void RoomModel::validateInputs(RoomModelInputs& in) noexcept
{
    roundedClamp(in.reverberationEnhancementMode, 0, 1);
    in.samplingFrequency = snapSampleRate(in.samplingFrequency);
    clampAll(in.roomSize, 3, 1, 50);
    roundedClamp(in.numberOfSources, 1, 256);
    clampAll(in.sourcePositions.values, in.sourcePositions.elementCount(), 0, 1);
    clampAll(in.sourceDryWet.values, in.sourceDryWet.elementCount(), 0, 1);
    clampAll(in.sourcePreDelays.data(), in.sourcePreDelays.size(), 0, 100);
    roundedClamp(in.directDelay, 0, 1);
    clampInPlace(in.fallOffDry, -6, 0);
    clampInPlace(in.fallOffWet, -3, 6);
    clampAll(in.listenerPosition, 3, 0, 1);
    clampAll(in.listenerOrientation, 3, -180, 180);
    clampInPlace(in.nearFieldRadius, 0, 10);
    clampInPlace(in.nearFieldCurve, -3, 3);
    roundedClamp(in.numberOfSpeakers, 1, 256);

    // Azimuths into [-180, 180), elevations onto the sphere.
    const std::int32_t speakers = in.speakerAngles.counts[1] >= 2 ? in.speakerAngles.elementCount() / 2 : 0;
    for (std::int32_t s = 0; s < speakers; ++s)
    {
        double& azimuth = in.speakerAngles.values[s];
        azimuth = modulo(azimuth + 540.0, 360.0) - 180.0;
        clampInPlace(in.speakerAngles.values[s + speakers], -90, 90);
    }

    clampAll(in.sourceSpreads.values, in.sourceSpreads.elementCount(), 0, 180);
    clampAll(in.spectralBands, 72, -25, 0);
    clampInPlace(in.dryWetRatio, 0, 1);
    roundedClamp(in.dryToggle, 0, 1);
    roundedClamp(in.wetToggle, 0, 1);
    roundedClamp(in.usePanning, 0, 1);
    clampInPlace(in.sourcePanningGainNormalization, 1, 2);
    roundedClamp(in.numberOfFdnLines, 8, 64);
    roundedClamp(in.randomizeEarlyReflections, 0, 1);
    clampInPlace(in.volume, -12, 12);
    clampAll(in.reverbTimes, 9, 0.01, 30);
    in.decayFilterLengthMs = 5.0;
    in.spectralFilterLengthMs = 5.0;
    roundedClamp(in.roomModes, 0, 1);
    roundedClamp(in.matrixSeed, 0, 128);
    clampInPlace(in.density, 0, 1);
    roundedClamp(in.enableLateReverberation, 0, 1);
    clampInPlace(in.ratioOfMovingEarlyReflections, 0, 1);
    roundedClamp(in.spatialGrid, 0, 2);
    clampInPlace(in.directionFocus, -1, 1);
    clampInPlace(in.modulationFrequency, 0, 10);
    clampInPlace(in.modulationAmplitude, 0, 1);
    roundedClamp(in.modulationType, 0, 3);
}
