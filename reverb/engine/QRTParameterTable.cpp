/*
 * Tells the name, range and number of steps of a parameter from its index. getParameterInfo looks
 * first in the table of single parameters, then in the numbered families, and gives an index found
 * in neither a neutral range of 0 to 1. Both tables are constant, so a lookup needs no setup and
 * shares no changing state. The families end at index 1872, directly below the first named one, so
 * no index has two entries.
 */
#include "reverb/engine/QRT3DReverb.h"

#include <cstdio>
#include <cstring>

namespace
{
// A row's place in the table decides its index, so a row inserted or moved renumbers those behind
// it. steps counts the intervals between minimum and maximum, 0 for a continuous parameter:
// numberOfFdnLines goes from 8 to 64 in 56 steps of 1.
struct NamedParameter
{
    const char* name;
    double minimum;
    double maximum;
    double steps;
};

// Indices 1873..1910 in order.
constexpr int firstNamedIndex = 1873;
constexpr NamedParameter namedParameters[] = {
    { "ListenerX", 0, 1, 0 },
    { "ListenerY", 0, 1, 0 },
    { "ListenerZ", 0, 1, 0 },
    { "ListenerOrientationYaw", -180, 180, 0 },
    { "ListenerOrientationPitch", -180, 180, 0 },
    { "ListenerOrientationRoll", -180, 180, 0 },
    { "roomSizeX", 1, 50, 0 },
    { "roomSizeY", 1, 50, 0 },
    { "roomSizeZ", 1, 50, 0 },
    { "diffusion", 0, 1, 0 },
    { "preDelay", 0, 100, 0 },
    { "density", 0, 1, 0 },
    { "dryWetRatio", 0, 1, 0 },
    { "dryToggle", 0, 1, 1 },
    { "wetToggle", 0, 1, 1 },
    { "volume", -12, 12, 0 },
    { "roomModes", 0, 1, 1 },
    { "directDelay", 0, 1, 1 },
    { "fallOffDry", -6, 0, 0 },
    { "fallOffWet", -3, 6, 0 },
    { "numberOfFdnLines", 8, 64, 56 },
    { "directionFocus", -1, 1, 0 },
    { "modulationFrequency", 0, 10, 0 },
    { "modulationAmplitude", 0, 1, 0 },
    { "modulationType", 0, 3, 3 },
    { "randomizeEarlyReflections", 0, 1, 1 },
    { "enableLateReverberation", 0, 1, 1 },
    { "nearFieldRadius", 0, 10, 0 },
    { "nearFieldCurve", -3, 3, 0 },
    { "ratioOfMovingEarlyReflections", 0, 1, 0 },
    { "reverberationEnhancementMode", 0, 1, 1 },
    { "usePanning", 0, 1, 1 },
    { "sourcePanningGainNormalization", 1, 2, 0 },
    { "spatialGrid", 0, 2, 2 },
    { "matrixSeed", 1, 12, 11 },
    { "numberOfSources", 1, 256, 255 },
    { "numberOfSpeakers", 1, 256, 255 },
    { "samplingFrequency", 1, 384000, 383999 },
};
constexpr int namedCount = int(sizeof(namedParameters) / sizeof(namedParameters[0]));

// Numbered families, tried in this order; all continuous.
struct Family
{
    // A printf pattern with one %d, or two for the family that starts at 1801; getParameterInfo
    // picks the arguments by firstIndex.
    const char* pattern;
    int firstIndex;
    int size;
    double minimum;
    double maximum;
};

constexpr Family families[] = {
    { "X_%d", 0, 256, 0, 1 },
    { "Y_%d", 256, 256, 0, 1 },
    { "Z_%d", 512, 256, 0, 1 },
    { "SrcDryWet_%d", 768, 256, 0, 1 },
    { "SrcSpread_%d", 1024, 256, 0, 180 },
    { "SpeakerAz_%d", 1280, 256, -180, 180 },
    { "SpeakerEl_%d", 1536, 256, -90, 90 },
    { "RTBand_b%d", 1792, 9, 0.01, 30 },
    { "SpcBand_b%d_d%d", 1801, 72, -25, 0 },
};

// Family names fill a zeroed 64-character buffer that is handed out whole.
constexpr int familyNameColumns = 65;

void setName(QRTParameterInfo& info, const char* name)
{
    // Zeroing first and copying at most one character less than the array holds keeps a shortened
    // name terminated. nameColumns includes the terminator, so volume gives 7.
    std::memset(info.name, 0, sizeof(info.name));
    std::strncpy(info.name, name, sizeof(info.name) - 1);
    info.nameRows = 1;
    info.nameColumns = int(std::strlen(info.name)) + 1;
}
} // namespace

QRTParameterInfo QRT3DReverb::getParameterInfo(int index) noexcept
{
    QRTParameterInfo info {};

    if (index >= firstNamedIndex && index < firstNamedIndex + namedCount)
    {
        const NamedParameter& named = namedParameters[index - firstNamedIndex];
        info.minimum = named.minimum;
        info.maximum = named.maximum;
        info.steps = named.steps;
        setName(info, named.name);
        return info;
    }

    for (const Family& family : families)
    {
        const int position = index - family.firstIndex;
        if (position < 0 || position >= family.size)
            continue;
        info.minimum = family.minimum;
        info.maximum = family.maximum;
        info.steps = 0.0;
        char buffer[64] = {};
        // Here nine b values run within each d. Index 1812 is position 11, so b = 11 % 9 + 1 = 3
        // and d = 11 / 9 + 1 = 2, which prints SpcBand_b3_d2.
        if (family.firstIndex == 1801)
            std::snprintf(buffer, sizeof(buffer), family.pattern, position % 9 + 1, position / 9 + 1);
        else
            std::snprintf(buffer, sizeof(buffer), family.pattern, position + 1);
        std::memcpy(info.name, buffer, sizeof(buffer));
        info.name[64] = '\0';
        info.nameRows = 1;
        info.nameColumns = familyNameColumns;
        return info;
    }

    // Negative indices and those from 1911 on end here.
    info.minimum = 0.0;
    info.maximum = 1.0;
    info.steps = 0.0;
    setName(info, "NotAssigned");
    return info;
}
