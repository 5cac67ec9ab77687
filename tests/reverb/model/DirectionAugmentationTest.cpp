/*
 * Checks how a speaker layout is completed with imaginary directions and how these are later
 * folded back onto the real ones. augmentDirections appends to the list it is given, so the
 * original directions keep their indices. foldImaginaryDirections then takes such a list with its
 * triangles, drops imaginary directions that no triangle uses, renumbers the triangles and fills a
 * matrix that passes the rest to real directions. The angles, unit vectors and symmetry keys of a
 * list are parallel arrays and must stay equally long.
 */
#include "TestArrays.h"

#include "reverb/model/DirectionAugmentation.h"
#include "reverb/model/DirectionFoldDown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct Direction
{
    double azimuth, elevation;
};

// Appends in the order given, so position k in the vector becomes index k in the list.
DirectionList listOf(const std::vector<Direction>& directions)
{
    DirectionList list;
    for (const Direction& d : directions)
        list.append(d.azimuth, d.elevation);
    return list;
}

struct AugmentationCase
{
    std::string name;
    std::vector<Direction> given;
    std::vector<Direction> appended; // stored angles, in order
};

const Direction top { 0, 90 };
const Direction bottom { 0, -90 };
} // namespace

TEST(DirectionAugmentation, AppendsPolesQuadCentresAndRingDirections)
{
    // In "frontQuad" the centre of the four corners is (0, 17.5). Its ring is open from 30 round
    // to 330, and the new 150 and 240 (stored as -120) split those 300 degrees into 120, 90 and
    // 90. A direction inside the quad suppresses the centre, one on its edge does not. "rearQuad"
    // spans the seam at 180, and its centre is stored as -180, not 180.
    const std::vector<AugmentationCase> cases = {
        { "highEnoughAt75", { { 0, 75 }, { 0, -90 }, { 0, 0 }, { 120, 0 }, { -120, 0 } }, {} },
        { "justBelow75", { { 0, 74.9 }, { 0, -90 }, { 0, 0 }, { 120, 0 }, { -120, 0 } }, { top } },
        { "frontQuad", { { 30, 0 }, { -30, 0 }, { -30, 35 }, { 30, 35 } },
          { top, bottom, { 0, 17.5 }, { 150, 0 }, { -120, 0 } } },
        { "frontQuadBlockedInside", { { 30, 0 }, { -30, 0 }, { -30, 35 }, { 30, 35 }, { 0, 20 } },
          { top, bottom, { 150, 0 }, { -120, 0 } } },
        { "frontQuadCentreOnEdge", { { 30, 0 }, { -30, 0 }, { -30, 35 }, { 30, 35 }, { 0, 0 } },
          { top, bottom, { 0, 17.5 }, { 150, 0 }, { -120, 0 } } },
        { "rearQuad", { { 135, 0 }, { 135, 35 }, { -135, 35 }, { -135, 0 } },
          { top, bottom, { -180, 17.5 }, { -15, 0 } } },
        { "stereoPair", { { 30, 0 }, { -30, 0 } }, { top, bottom, { 150, 0 }, { -120, 0 } } },
        { "singleRingSpeaker", { { 10, 0 } }, { top, bottom, { 130, 0 }, { -110, 0 } } },
        { "emptyRing", { { 0, 50 }, { 90, -60 } }, { top, bottom, { 0, 0 }, { 120, 0 }, { -120, 0 } } },
        { "spectralGrid", { { 0, 0 }, { -180, 0 }, { 60, 0 }, { -60, 0 }, { 120, 0 }, { -120, 0 }, top, bottom }, {} },
    };

    for (const AugmentationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        DirectionList list = listOf(c.given);
        augmentDirections(list);
        const auto given = static_cast<std::int32_t>(c.given.size());
        // A wrong count has to stop the test here, since the loop below indexes past the given
        // directions.
        ASSERT_EQ(list.size(), given + static_cast<std::int32_t>(c.appended.size()));
        for (std::size_t k = 0; k < c.appended.size(); ++k)
        {
            const std::int32_t at = given + static_cast<std::int32_t>(k);
            EXPECT_NEAR(list.azimuth[at], c.appended[k].azimuth, 1e-9) << "appended " << k;
            EXPECT_NEAR(list.elevation[at], c.appended[k].elevation, 1e-9) << "appended " << k;
        }
        EXPECT_EQ(list.unitVectors.rows(), list.size());
        EXPECT_EQ(list.symmetryKey.size(), list.size());
    }
}

TEST(DirectionAugmentation, KeysComeFromTheAnglesAsSupplied)
{
    DirectionList ring = listOf({ { 10, 0 } });
    augmentDirections(ring);
    // 250 is stored as -110 but keys as 250: round(|90 - 250|) + 90 * 181.
    EXPECT_EQ(ring.symmetryKey[ring.size() - 1], 160.0 + 16290.0);

    DirectionList empty = listOf({ { 0, 50 } });
    augmentDirections(empty);
    const std::int32_t n = empty.size();
    // The added ring is 0, 120 and 240, so the keys are 16290 plus |90 - 0| = 90, |90 - 120| = 30
    // and |90 - 240| = 150. Keying the stored -120 would have given 210 for the last.
    EXPECT_TRUE(sameElements(RoomArray<double>::view(empty.symmetryKey.data() + n - 3, 3), { 16380, 16320, 16440 }));
    EXPECT_NEAR(empty.unitVectors(n - 1, 0), std::cos(240.0 * 3.14159265358979323846 / 180.0), 1e-15);
}

TEST(DirectionFoldDown, ImaginaryTopIsHandedEquallyToItsFourNeighbours)
{
    // Four real directions around an imaginary top (5), one imaginary
    // direction no triangle uses (6) and one used below (7).
    DirectionList list = listOf({ { 0, 0 }, { 90, 0 }, { 180, 0 }, { -90, 0 }, top, { 45, 10 }, bottom });
    // Filled column by column with 1-based indices: the triangles are (1,2,5), (2,3,5), (3,4,5),
    // (4,1,5), (1,2,7) and (1,3,7). Nothing refers to 6.
    RoomArray<double> triangles
        = makeMatrix(6, 3, { 1, 2, 3, 4, 1, 1, 2, 3, 4, 1, 2, 3, 5, 5, 5, 5, 7, 7 });
    RoomArray<double> fold;
    foldImaginaryDirections(list, triangles, 4, fold);

    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list.elevation[5], -90.0);
    // The view covers the third column. With direction 6 gone, bottom moves from 7 to 6 and the
    // triangles must follow.
    EXPECT_TRUE(sameElements(RoomArray<double>::view(triangles.data() + 12, 6), { 5, 5, 5, 5, 6, 6 }));

    // One row per real direction, one column per direction left. Shares of 1/11 + 1/121 + 1/1331
    // come to 0.09992, whose root already lies within the tolerance used for the top's column.
    ASSERT_EQ(fold.rows(), 4);
    ASSERT_EQ(fold.cols(), 6);
    for (std::int32_t r = 0; r < 4; ++r)
    {
        for (std::int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(fold(r, c), r == c ? 1.0 : 0.0);
        // 1/11 of the power each, then what t kept spread again: about 0.1.
        EXPECT_NEAR(fold(r, 4), std::sqrt(0.1), 2e-4) << r;
    }
}
