/*
 * Pins the flat parameter numbering of QRT3DReverb and the arithmetic built on it, through static
 * calls that need no reverb object. Expected names, ranges, indices and converted values are
 * written out as literals, so moving an entry or changing a range shows up here as a failing row.
 * The index helpers are checked against the same numbering as the table rows, and the conversions
 * take their range and step count from the index they are given. Rows are compared with EXPECT, so
 * one wrong row does not hide the rows after it.
 */
#include "reverb/engine/QRT3DReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(ParameterTable, NamesRangesAndStepsOfTheFamiliesAndNamedParameters)
{
    // Families are probed at their first and last members, where a shifted base or a wrong stride
    // shows. Indices count from 0 and names from 1, so index 255 is X_256 and 256 opens the next
    // family. Indices past the last named parameter, negative ones included, must still give a
    // usable NotAssigned entry with range 0 to 1.
    const struct
    {
        int index;
        const char* name;
        // A step count of 0 marks a continuous parameter. Otherwise it counts the intervals and
        // not the values: 8 to 64 in whole numbers has 56 steps and 57 values.
        double minimum, maximum, steps;
        // Family members expect a fixed 65; the single parameters expect the name's length plus
        // one, as 7 for "volume".
        int nameColumns;
    } cases[] = {
        { 0, "X_1", 0, 1, 0, 65 },
        { 255, "X_256", 0, 1, 0, 65 },
        { 256, "Y_1", 0, 1, 0, 65 },
        { 767, "Z_256", 0, 1, 0, 65 },
        { 768, "SrcDryWet_1", 0, 1, 0, 65 },
        { 1279, "SrcSpread_256", 0, 180, 0, 65 },
        { 1280, "SpeakerAz_1", -180, 180, 0, 65 },
        { 1791, "SpeakerEl_256", -90, 90, 0, 65 },
        { 1792, "RTBand_b1", 0.01, 30, 0, 65 },
        { 1800, "RTBand_b9", 0.01, 30, 0, 65 },
        { 1801, "SpcBand_b1_d1", -25, 0, 0, 65 },
        { 1809, "SpcBand_b9_d1", -25, 0, 0, 65 },
        { 1810, "SpcBand_b1_d2", -25, 0, 0, 65 },
        { 1872, "SpcBand_b9_d8", -25, 0, 0, 65 },
        { 1873, "ListenerX", 0, 1, 0, 10 },
        { 1880, "roomSizeY", 1, 50, 0, 10 },
        { 1888, "volume", -12, 12, 0, 7 },
        { 1893, "numberOfFdnLines", 8, 64, 56, 17 },
        { 1897, "modulationType", 0, 3, 3, 15 },
        { 1905, "sourcePanningGainNormalization", 1, 2, 0, 31 },
        { 1906, "spatialGrid", 0, 2, 2, 12 },
        { 1907, "matrixSeed", 1, 12, 11, 11 },
        { 1908, "numberOfSources", 1, 256, 255, 16 },
        { 1910, "samplingFrequency", 1, 384000, 383999, 18 },
        { 1911, "NotAssigned", 0, 1, 0, 12 },
        { 4095, "NotAssigned", 0, 1, 0, 12 },
        { -1, "NotAssigned", 0, 1, 0, 12 },
        { 1 << 30, "NotAssigned", 0, 1, 0, 12 },
    };
    for (const auto& c : cases)
    {
        const QRTParameterInfo info = QRT3DReverb::getParameterInfo(c.index);
        EXPECT_EQ(std::string(info.name), c.name) << c.index;
        EXPECT_EQ(info.minimum, c.minimum) << c.index;
        EXPECT_EQ(info.maximum, c.maximum) << c.index;
        EXPECT_EQ(info.steps, c.steps) << c.index;
        EXPECT_EQ(info.nameRows, 1) << c.index;
        EXPECT_EQ(info.nameColumns, c.nameColumns) << c.index;

        // The separate getters must agree with the info struct, including for indices outside the
        // table.
        EXPECT_EQ(QRT3DReverb::getParameterMinimum(c.index), c.minimum);
        EXPECT_EQ(QRT3DReverb::getParameterMaximum(c.index), c.maximum);
        EXPECT_EQ(QRT3DReverb::getParameterStepsAsDouble(c.index), c.steps);
        EXPECT_EQ(QRT3DReverb::getParameterNumSteps(c.index), static_cast<int>(c.steps));
    }
}

TEST(ParameterTable, IndexHelpersPlaceCoordinatesInTheStore)
{
    // Coordinates count from 0. Source kinds lie 256 apart, so (1, 3) is 256 + 3 = 259, and
    // speakers start at 1280, so (1, 2) is 1280 + 256 + 2 = 1538. Spectral bands run fastest
    // within a distance: (7, 8) is 1801 + 7 * 9 + 8 = 1872. With the flag true the result falls in
    // the RTBand block instead, 1792 + 8 = 1800, and the 7 does not contribute.
    const struct { int actual, expected; } cases[] = {
        { QRT3DReverb::getSourceParameterIndex(1, 3), 259 },
        { QRT3DReverb::getSourceParameterIndex(4, 255), 1279 },
        { QRT3DReverb::getSpeakerParameterIndex(1, 2), 1538 },
        { QRT3DReverb::getSpeakerParameterIndex(0, 0), 1280 },
        { QRT3DReverb::getSpectralBandParameterIndex(7, 8, false), 1872 },
        { QRT3DReverb::getSpectralBandParameterIndex(1, 0, false), 1810 },
        { QRT3DReverb::getSpectralBandParameterIndex(7, 8, true), 1800 },
        { QRT3DReverb::getListenerParameterIndex(0), 1873 },
        { QRT3DReverb::getListenerParameterIndex(5), 1878 },
        { QRT3DReverb::getRoomParameterIndex(14), 1893 },
        { QRT3DReverb::getRoomParameterIndex(29), 1908 },
        { QRT3DReverb::getRoomParameterIndex(30), 1909 },
        { QRT3DReverb::getRoomParameterIndex(31), 1910 },
        { QRT3DReverb::getMaxChannels(), 256 },
    };
    for (std::size_t k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k)
        EXPECT_EQ(cases[k].actual, cases[k].expected) << "case " << k;
}

TEST(ParameterTable, ConversionsLandOnTheSteps)
{
    // Index 1893 spans 8 to 64 in 56 steps: 0.509 * 56 = 28.504 rounds to 29, giving 37, and an
    // input of 2.0 stops at 64. For 1907, 0.5 * 11 = 5.5 goes up to 6, giving 7. Index 1888 has no
    // steps, so 0.75 maps straight to -12 + 0.75 * 24 = 6.
    const struct { int index; double v, expected; } from0to1[] = {
        { 1893, 0.5, 36 }, { 1893, 0.509, 37 }, { 1893, 0.0, 8 }, { 1893, 1.0, 64 }, { 1893, 2.0, 64 },
        { 1907, 0.5, 7 },  { 1888, 0.75, 6 },   { 1910, 1.0, 384000 },
    };
    for (const auto& c : from0to1)
        EXPECT_DOUBLE_EQ(QRT3DReverb::convertFrom0to1(c.index, c.v), c.expected) << c.index << " " << c.v;

    // The way back must land on a step too: 48000.3 Hz lies 47999.3 steps above the minimum of 1,
    // so t * 383999 has to come out whole. The tolerance covers the rounding of the division and
    // the multiplication.
    for (double hz : { 44100.0, 48000.3, 12345.0 })
    {
        const double t = QRT3DReverb::convertTo0to1(1910, hz);
        const double k = t * 383999.0;
        EXPECT_NEAR(k, std::round(k), 1e-6) << hz;
    }
    EXPECT_DOUBLE_EQ(QRT3DReverb::convertTo0to1(1893, 36), 0.5);

    EXPECT_EQ(QRT3DReverb::mapRange(0.5, 0, 1, -10, 30, 0), 10.0);
    EXPECT_EQ(QRT3DReverb::mapRange(2, 2, 2, 5, 9, 0), 9.0); // x at inMax wins, also when inMax == inMin
    // An input below inMin gives outMin, here 5, rather than extrapolating.
    EXPECT_EQ(QRT3DReverb::mapRange(-1, 0, 1, 5, 9, 4), 5.0);
}

TEST(ParameterTable, NaNRunsThroughTheConversionsAsNaN)
{
    // A stepped conversion would otherwise turn NaN into an integer step count.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(QRT3DReverb::convertFrom0to1(1893, NaN)));
    EXPECT_TRUE(std::isnan(QRT3DReverb::convertTo0to1(1910, NaN)));
    EXPECT_TRUE(std::isnan(QRT3DReverb::mapRange(NaN, 0, 1, 0, 1, 0)));
}
