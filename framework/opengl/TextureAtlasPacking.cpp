/*
 * Finds a small atlas size by trial packing, then packs once more to write the positions.
 * packTextureAtlas sorts references to the caller's rectangles in six ways, and for each ordering
 * searchAtlasSize repeats placementPass at changing sizes. The passes on a thread share one
 * scratch, which each pass resets, so the used extents describe the latest pass only.
 */
#include "framework/opengl/TextureAtlasPacking.h"

#include <algorithm>
#include <cstdint>

namespace KZ
{
namespace
{
// Kept per thread so repeated packing reuses the free list's storage.
struct AtlasScratch
{
    std::vector<AtlasRect> freeRects;
    int usedWidth = 0, usedHeight = 0;
};

AtlasScratch& scratch()
{
    thread_local AtlasScratch s;
    return s;
}

std::int64_t areaOf(int w, int h) noexcept
{
    // Widened before multiplying, so large sides cannot overflow an int.
    return static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h);
}

// One placement pass in a w x h area. Returns the number of areas placed and
// the area they cover; writes positions only when asked.
std::pair<size_t, std::int64_t> placementPass(const AtlasOrdering& ordering, int w, int h, bool writePositions)
{
    auto& s = scratch();
    s.freeRects.clear();
    s.freeRects.push_back({ 0, 0, w, h });
    s.usedWidth = s.usedHeight = 0;
    std::int64_t placedArea = 0;
    for (size_t n = 0; n < ordering.size(); ++n)
    {
        auto& image = ordering[n].get();
        // Searching from the back tries the pieces added last first.
        auto index = static_cast<std::ptrdiff_t>(s.freeRects.size()) - 1;
        FreeRectSplit split;
        for (; index >= 0; --index)
        {
            split = splitFreeRect(image.width, image.height, s.freeRects[static_cast<size_t>(index)]);
            if (split.count >= 0)
                break;
        }
        // The first area that does not fit ends the pass; later, smaller ones are not tried.
        if (index < 0)
            return { n, placedArea };
        // Copied, because the last entry overwrites this slot before the position is used.
        const AtlasRect f = s.freeRects[static_cast<size_t>(index)];
        s.freeRects[static_cast<size_t>(index)] = s.freeRects.back();
        s.freeRects.pop_back();
        for (int k = 0; k < split.count; ++k)
            s.freeRects.push_back(split.rects[static_cast<size_t>(k)]);
        if (writePositions)
        {
            image.x = f.x;
            image.y = f.y;
        }
        s.usedWidth = std::max(s.usedWidth, f.x + image.width);
        s.usedHeight = std::max(s.usedHeight, f.y + image.height);
        placedArea += areaOf(image.width, image.height);
    }
    return { ordering.size(), placedArea };
}
} // namespace

FreeRectSplit splitFreeRect(int w, int h, const AtlasRect& f) noexcept
{
    // A 4 x 3 area in a free 10 x 8 at (0, 0) leaves dw 6 and dh 5. As dw is larger, the right
    // piece gets the full height, 6 x 8 at (4, 0), and the lower one is 4 x 5 at (0, 3).
    FreeRectSplit result;
    const int dw = f.width - w;
    const int dh = f.height - h;
    if (dw < 0 || dh < 0)
        return result;
    if (dw == 0 && dh == 0)
        result.count = 0;
    else if (dw == 0)
        result.count = 1, result.rects[0] = { f.x, f.y + h, f.width, dh };
    else if (dh == 0)
        result.count = 1, result.rects[0] = { f.x + w, f.y, dw, f.height };
    else if (dw > dh)
        result.count = 2, result.rects[0] = { f.x + w, f.y, dw, f.height }, result.rects[1] = { f.x, f.y + h, w, dh };
    else
        result.count = 2, result.rects[0] = { f.x, f.y + h, f.width, dh }, result.rects[1] = { f.x + w, f.y, dw, h };
    return result;
}

AtlasSearchResult searchAtlasSize(const AtlasOrdering& ordering, int w0, int h0, int minStep, int mode)
{
    // One 10 x 10 area with limit 16 in mode 0: 8 fails, 16 fits, 12 fits, 10 fits at step 1 and
    // is returned.
    int w = mode == 2 ? w0 : w0 / 2;
    int h = mode == 1 ? h0 : h0 / 2;
    int step = mode == 2 ? h0 / 2 : w0 / 2;
    for (;;)
    {
        const auto [placed, placedArea] = placementPass(ordering, w, h, false);
        if (placed == ordering.size())
        {
            if (step <= minStep)
                return { AtlasSearchResult::allPlaced, w, h };
            if (mode != 2)
                w -= step;
            if (mode != 1)
                h -= step;
        }
        else
        {
            if (mode != 2)
                w += step;
            if (mode != 1)
                h += step;
            const bool beyond = mode == 0 ? areaOf(w, h) > areaOf(w0, h0) : mode == 1 ? w > w0 : h > h0;
            if (beyond)
                return { static_cast<int>(std::min<std::int64_t>(placedArea, INT32_MAX)), -1, -1 };
        }
        // The floor of 1 keeps the size moving; at step 0 a failing size would be tried forever.
        step = std::max(step / 2, 1);
    }
}

namespace
{
std::pair<int, int> tryAtlasOrderings(std::array<AtlasOrdering, 6>& orderings, const AtlasPackParams& params)
{
    int bestW = params.maxSize, bestH = params.maxSize;
    int chosen = -1;
    for (int o = 0; o < 6; ++o)
    {
        const auto& ordering = orderings[static_cast<size_t>(o)];
        const auto r0 = searchAtlasSize(ordering, params.maxSize, params.maxSize, params.minStep, 0);
        if (r0.code == AtlasSearchResult::allPlaced)
        {
            int sw = r0.width, sh = r0.height;
            // Width is narrowed at the square's height, then height at the width just found. A
            // failed search keeps the previous size.
            const auto r1 = searchAtlasSize(ordering, sw, sh, params.minStep, 1);
            if (r1.code == AtlasSearchResult::allPlaced)
                sw = r1.width, sh = r1.height;
            const auto r2 = searchAtlasSize(ordering, sw, sh, params.minStep, 2);
            if (r2.code == AtlasSearchResult::allPlaced)
                sw = r2.width, sh = r2.height;
            // On equal areas the later ordering wins.
            if (areaOf(sw, sh) <= areaOf(bestW, bestH))
                bestW = sw, bestH = sh, chosen = o;
        }
        else if (chosen < 0)
        {
            // If no ordering fits, the first is still used at maxSize, so chosen is a valid index
            // below.
            chosen = o;
        }
    }
    placementPass(orderings[static_cast<size_t>(chosen)], bestW, bestH, true);
    return { scratch().usedWidth, scratch().usedHeight };
}
} // namespace

std::pair<int, int> packTextureAtlas(std::vector<AtlasRect>& rects, const AtlasPackParams& params)
{
    AtlasOrdering taking;
    // These are references into rects, so the final pass writes x and y straight to the caller's
    // elements.
    for (auto& r : rects)
        if (areaOf(r.width, r.height) > 0)
            taking.emplace_back(r);
    if (taking.empty())
        return { 0, 0 };

    const auto sortedBy = [&](auto key) {
        // Largest key first; the stable sort keeps equal keys in input order, so the result is
        // repeatable.
        AtlasOrdering ordering = taking;
        std::stable_sort(ordering.begin(), ordering.end(),
                         [&](const AtlasRect& a, const AtlasRect& b) { return key(a) > key(b); });
        return ordering;
    };
    std::array<AtlasOrdering, 6> orderings {
        sortedBy([](const AtlasRect& r) { return r.width * r.height; }),
        sortedBy([](const AtlasRect& r) { return (r.width + r.height) * 2; }),
        sortedBy([](const AtlasRect& r) { return std::max(r.width, r.height); }),
        sortedBy([](const AtlasRect& r) { return r.width; }),
        sortedBy([](const AtlasRect& r) { return r.height; }),
        sortedBy([](const AtlasRect& r) {
            // Favours long, thin areas: 8 x 2 scores 4 * 16 = 64, while 4 x 4 scores 16. The
            // shorter side is not 0, as empty areas were left out.
            const float longer = static_cast<float>(std::max(r.width, r.height));
            const float shorter = static_cast<float>(std::min(r.width, r.height));
            return longer / shorter * static_cast<float>(r.width * r.height);
        }),
    };
    return tryAtlasOrderings(orderings, params);
}
} // namespace KZ
