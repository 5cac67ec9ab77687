/*
 * Checks the atlas packer from the outside in: the size and positions of a whole packing, then the
 * two steps below it, splitting a free area and searching for a size. The packer writes positions
 * into the caller's rectangles and returns the extent used, so the tests look at both, including
 * positions that must stay untouched. The last test runs packings in parallel and expects the same
 * size from each thread.
 */
#include "framework/opengl/TextureAtlasPacking.h"

#include <gtest/gtest.h>

#include <thread>

namespace KZ
{
namespace
{
struct PackCase
{
    const char* name;
    std::vector<AtlasRect> input;
    std::pair<int, int> size;
    // Expected x and y, matched by index to the input order.
    std::vector<std::pair<int, int>> places;
};

TEST(TextureAtlasPacking, PacksExamplesToTheirSmallestAreas)
{
    // In the three-image case the 200 x 40 strip lies on top and the others sit side by side below
    // it: 120 + 80 = 200 wide, 40 + 80 = 120 high.
    const std::vector<PackCase> cases {
        { "one image", { { 0, 0, 100, 50 } }, { 100, 50 }, { { 0, 0 } } },
        { "two squares stack", { { 0, 0, 64, 64 }, { 0, 0, 64, 64 } }, { 64, 128 }, { { 0, 0 }, { 0, 64 } } },
        { "three mixed",
          { { 0, 0, 200, 40 }, { 0, 0, 120, 60 }, { 0, 0, 80, 80 } },
          { 200, 120 },
          { { 0, 0 }, { 0, 40 }, { 120, 40 } } },
    };
    for (const auto& c : cases)
    {
        // A copy, because packing changes the rectangles in place and the case is const.
        auto rects = c.input;
        EXPECT_EQ(packTextureAtlas(rects, {}), c.size) << c.name;
        for (size_t i = 0; i < c.places.size(); ++i)
            EXPECT_EQ(std::make_pair(rects[i].x, rects[i].y), c.places[i]) << c.name << " rect " << i;
    }
}

TEST(TextureAtlasPacking, EmptyAndZeroSizedEntriesTakeNoPart)
{
    std::vector<AtlasRect> none;
    EXPECT_EQ(packTextureAtlas(none, {}), std::make_pair(0, 0));

    // One zero side is enough to be passed over, and the old position must survive.
    std::vector<AtlasRect> zeros { { 7, 9, 0, 30 }, { 3, 4, 30, 0 } };
    EXPECT_EQ(packTextureAtlas(zeros, {}), std::make_pair(0, 0));
    EXPECT_EQ(zeros[0].x, 7);
    EXPECT_EQ(zeros[0].y, 9);
    EXPECT_EQ(zeros[1].width, 30);

    std::vector<AtlasRect> mixed { { 5, 5, 0, 10 }, { 0, 0, 100, 50 } };
    EXPECT_EQ(packTextureAtlas(mixed, {}), std::make_pair(100, 50));
    EXPECT_EQ(mixed[0].x, 5);
}

TEST(TextureAtlasPacking, AreaBeyondTheLimitIsLeftOutAndTheRestPlacedAsFarAsItGoes)
{
    // Ordering 0 (area) puts the oversized one first; the final pass in
    // 4096 x 4096 stops there, so nothing is placed and nothing moves.
    std::vector<AtlasRect> rects { { 11, 12, 100, 100 }, { 13, 14, 5000, 20 } };
    EXPECT_EQ(packTextureAtlas(rects, {}), std::make_pair(0, 0));
    EXPECT_EQ(rects[0].x, 11);
    EXPECT_EQ(rects[1].y, 14);

    // The areas placed before the first that finds no room give the extent.
    std::vector<AtlasRect> full { { 0, 0, 4096, 4000 }, { 0, 0, 4096, 200 } };
    // The first area leaves 4096 - 4000 = 96 rows, too few for a height of 200.
    EXPECT_EQ(packTextureAtlas(full, {}), std::make_pair(4096, 4000));
    EXPECT_EQ(full[1].y, 0);
}

TEST(TextureAtlasPacking, SplitsAlongTheShorterLeftover)
{
    // The origin is not zero, so a piece given relative to the free area would fail the position
    // checks.
    const AtlasRect f { 10, 20, 100, 50 };
    // A count of -1 means no fit, here 101 against a width of 100; 0 means an exact fit with
    // nothing left over.
    EXPECT_EQ(splitFreeRect(101, 10, f).count, -1);
    EXPECT_EQ(splitFreeRect(100, 50, f).count, 0);
    // The full width is used, so one strip remains below, starting at 20 + 30 = 50.
    auto s = splitFreeRect(100, 30, f);
    ASSERT_EQ(s.count, 1);
    EXPECT_EQ(s.rects[0].y, 50);
    s = splitFreeRect(40, 40, f); // dw 60 > dh 10: right piece takes the full height
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.rects[0].x, 50);
    EXPECT_EQ(s.rects[0].height, 50);
    EXPECT_EQ(s.rects[1].width, 40);
    s = splitFreeRect(95, 10, f); // dw 5 <= dh 40: lower piece takes the full width
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.rects[0].width, 100);
    EXPECT_EQ(s.rects[1].height, 10);
}

TEST(TextureAtlasPacking, SearchReturnsTheSizeTriedAndThePlacedAreaOnFailure)
{
    std::vector<AtlasRect> rects { { 0, 0, 200, 40 }, { 0, 0, 120, 60 }, { 0, 0, 80, 80 } };
    AtlasOrdering ordering(rects.begin(), rects.end());
    const auto r = searchAtlasSize(ordering, 4096, 4096, 1, 0);
    EXPECT_EQ(r.code, AtlasSearchResult::allPlaced);
    EXPECT_GE(r.width, 200);

    std::vector<AtlasRect> tooBig { { 0, 0, 30, 30 }, { 0, 0, 90, 90 } };
    AtlasOrdering big(tooBig.begin(), tooBig.end());
    // The 30 x 30 area is placed first, then 90 exceeds 64. The code then carries the area placed
    // so far, 30 x 30 = 900, and the width is -1.
    const auto failed = searchAtlasSize(big, 64, 64, 1, 0);
    EXPECT_EQ(failed.code, 900);
    EXPECT_EQ(failed.width, -1);
}

TEST(TextureAtlasPacking, ThreadsPackIndependently)
{
    std::vector<std::pair<int, int>> results(4);
    std::vector<std::thread> threads;
    // Each thread writes just its own slot, and results keeps its size while they run, so no lock
    // is needed. The index is captured by value because the loop goes on changing it.
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&results, t] {
            for (int n = 0; n < 20; ++n)
            {
                std::vector<AtlasRect> rects { { 0, 0, 200, 40 }, { 0, 0, 120, 60 }, { 0, 0, 80, 80 } };
                results[t] = packTextureAtlas(rects, {});
            }
        });
    // Joining first makes the threads' writes visible to the checks below.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, std::make_pair(200, 120));
}
} // namespace
} // namespace KZ
