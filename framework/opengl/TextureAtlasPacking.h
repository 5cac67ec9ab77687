#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace KZ
{
// Guillotine packing of snapshot areas into one atlas. Six orderings of the
// areas are tried, each with three binary searches of the atlas size (square,
// then width, then height); the ordering and size of smallest area win, and
// the areas are placed for real in that size.
struct AtlasRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

struct AtlasPackParams
{
    int maxSize = 4096; // largest side of the square the search may use
    int minStep = 1;    // search step at which a successful trial ends the search
};

struct AtlasSearchResult
{
    static constexpr int allPlaced = -10000;
    // allPlaced, or the area placed by the last trial before the first area that did not fit.
    int code = allPlaced;
    int width = -1, height = -1;
};

struct FreeRectSplit
{
    int count = -1; // -1: the area does not fit
    std::array<AtlasRect, 2> rects {};
};

using AtlasOrdering = std::vector<std::reference_wrapper<AtlasRect>>;

// Puts a (width x height) area at the free rectangle's top-left corner and
// cuts what is left along the shorter leftover.
FreeRectSplit splitFreeRect(int width, int height, const AtlasRect& free) noexcept;
// mode 0 square, 1 width, 2 height; writes no positions.
AtlasSearchResult searchAtlasSize(const AtlasOrdering& ordering, int limitWidth, int limitHeight, int minStep,
                                  int mode);
// Places the areas of positive size (x and y written back) and returns the
// bounding box of what was placed; areas of size 0 keep their values.
// (0, 0) when nothing takes part.
std::pair<int, int> packTextureAtlas(std::vector<AtlasRect>& rects, const AtlasPackParams& params);
} // namespace KZ
