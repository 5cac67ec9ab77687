#pragma once

#include "reverb/model/RoomArray.h"
#include "reverb/model/RoomBlock.h"

// The parameters one build reads, copied out of the store and then brought
// into the builders' ranges by RoomModel::validateInputs. Times in ms, angles
// in degrees, positions as fractions of the room size.
struct RoomModelInputs
{
    double reverberationEnhancementMode = 0.0;
    double samplingFrequency = 0.0;
    double roomSize[3] {};
    double numberOfSources = 0.0;
    RoomBlock<768> sourcePositions {};   // N x 3, counts (N, 3)
    RoomBlock<256, 1> sourceSpreads {};  // count N
    RoomBlock<256, 1> sourceDryWet {};   // count N
    RoomArray<double> sourcePreDelays;   // one per source
    double directDelay = 0.0;
    double fallOffDry = 0.0;
    double fallOffWet = 0.0;
    RoomArray<double> sourceGains;       // one per source, all 1
    double listenerPosition[3] {};
    double listenerOrientation[3] {};    // yaw, pitch, roll
    double nearFieldRadius = 0.0;
    double nearFieldCurve = 0.0;
    double numberOfSpeakers = 0.0;
    RoomBlock<512> speakerAngles {};     // M x 2 (azimuths, elevations), counts (M, 2)

    // From here to modulationType: one block of 101 doubles, whose first 73
    // the spectral cache keeps.
    double spectralBands[72] {};         // band b, direction d at b + 9 * d
    double spectralFilterLengthMs = 5.0;
    double dryWetRatio = 0.0;
    double dryToggle = 0.0;
    double wetToggle = 0.0;
    double usePanning = 0.0;
    double sourcePanningGainNormalization = 0.0;
    double numberOfFdnLines = 0.0;
    double roomModes = 0.0;
    double spatialGrid = 0.0;
    double randomizeEarlyReflections = 0.0;
    double volume = 0.0;
    double reverbTimes[9] {};
    double decayFilterLengthMs = 5.0;
    double matrixSeed = 0.0;
    double density = 0.0;
    double enableLateReverberation = 0.0;
    double ratioOfMovingEarlyReflections = 0.0;
    double directionFocus = 0.0;
    double modulationFrequency = 0.0;
    double modulationAmplitude = 0.0;
    double modulationType = 0.0;

    static constexpr int settingsBlockSize = 101;
    const double* settingsBlock() const noexcept { return spectralBands; }
};
