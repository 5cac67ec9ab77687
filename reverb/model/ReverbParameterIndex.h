#pragma once

// Indices into the 4096-value reverb parameter store shared by the engine's
// pending copy and the room model. Families hold 256 sources or speakers,
// 9 bands, or 9 bands x 8 directions; 1911 to 4095 carry no meaning.
namespace ReverbParameterIndex
{
constexpr int storeSize = 4096;
constexpr int definedCount = 1911;
constexpr int channelCount = 256;
constexpr int bandCount = 9;
constexpr int spectralDirectionCount = 8;

constexpr int sourceX = 0;
constexpr int sourceY = 256;
constexpr int sourceZ = 512;
constexpr int sourceDryWet = 768;
constexpr int sourceSpread = 1024;
constexpr int speakerAzimuth = 1280;
constexpr int speakerElevation = 1536;
constexpr int reverbTimeBand = 1792;
constexpr int spectralBand = 1801; // + band + 9 * direction

constexpr int listenerX = 1873;
constexpr int listenerY = 1874;
constexpr int listenerZ = 1875;
constexpr int listenerOrientationYaw = 1876;
constexpr int listenerOrientationPitch = 1877;
constexpr int listenerOrientationRoll = 1878;
constexpr int roomSizeX = 1879;
constexpr int roomSizeY = 1880;
constexpr int roomSizeZ = 1881;
constexpr int diffusion = 1882;
constexpr int preDelay = 1883;
constexpr int density = 1884;
constexpr int dryWetRatio = 1885;
constexpr int dryToggle = 1886;
constexpr int wetToggle = 1887;
constexpr int volume = 1888;
constexpr int roomModes = 1889;
constexpr int directDelay = 1890;
constexpr int fallOffDry = 1891;
constexpr int fallOffWet = 1892;
constexpr int numberOfFdnLines = 1893;
constexpr int directionFocus = 1894;
constexpr int modulationFrequency = 1895;
constexpr int modulationAmplitude = 1896;
constexpr int modulationType = 1897;
constexpr int randomizeEarlyReflections = 1898;
constexpr int enableLateReverberation = 1899;
constexpr int nearFieldRadius = 1900;
constexpr int nearFieldCurve = 1901;
constexpr int ratioOfMovingEarlyReflections = 1902;
constexpr int reverberationEnhancementMode = 1903;
constexpr int usePanning = 1904;
constexpr int sourcePanningGainNormalization = 1905;
constexpr int spatialGrid = 1906;
constexpr int matrixSeed = 1907;
constexpr int numberOfSources = 1908;
constexpr int numberOfSpeakers = 1909;
constexpr int samplingFrequency = 1910;

// Room parameter k, as the reverb manager and the engine's room accessors
// count them, of an index from roomSizeX on.
constexpr int roomParameter(int index) noexcept { return index - roomSizeX; }
} // namespace ReverbParameterIndex
