/*
 * Turns font bytes in memory into a toolkit typeface that reads its glyphs through FreeType on
 * demand. makeTypefaceFromData opens a face on a private copy of the bytes and returns the
 * typeface if that worked. When the toolkit needs a character that isn't stored yet,
 * loadGlyphIfPossible converts its outline, then stores it with its advance and kerning. Lengths
 * are divided by ascender minus descender, so the font's full height becomes 1. Typefaces share
 * one library object, which lives as long as one of them holds it.
 */
#include "framework/gui/EditorTypeface.h"

#include "framework/gui/EditorFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <memory>
#include <mutex>

namespace KZ
{
namespace
{
// One FreeType library for the process; a library serves one thread at a
// time, so making and freeing faces takes its lock.
struct FreeTypeLibrary
{
    // A failed start leaves the pointer null; the typeface's constructor tests for that and stays
    // without a face.
    FreeTypeLibrary()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~FreeTypeLibrary()
    {
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library library = nullptr;
    std::mutex lock;
};

// The static pointer is weak, so it doesn't keep the library alive: after the last typeface has
// gone, the next call makes a new one. The mutex keeps two threads from making one each at the
// same moment.
std::shared_ptr<FreeTypeLibrary> sharedLibrary()
{
    static std::mutex made;
    static std::weak_ptr<FreeTypeLibrary> current;
    const std::lock_guard<std::mutex> guard(made);
    auto library = current.lock();
    if (library == nullptr)
    {
        library = std::make_shared<FreeTypeLibrary>();
        current = library;
    }
    return library;
}

class MemoryFontTypeface final : public juce::CustomTypeface
{
public:
    MemoryFontTypeface(std::shared_ptr<FreeTypeLibrary> ft, const void* data, size_t size)
        : library(std::move(ft)),
          bytes(data, size)
    {
        if (library->library == nullptr)
            return;
        {
            const std::lock_guard<std::mutex> guard(library->lock);
            // FreeType reads from this memory for as long as the face exists and makes no copy, so
            // it gets the typeface's own block and not the caller's pointer.
            if (FT_New_Memory_Face(library->library, static_cast<const FT_Byte*>(bytes.getData()),
                                   static_cast<FT_Long>(bytes.getSize()), 0, &face)
                != 0)
                face = nullptr;
        }
        if (face == nullptr)
            return;
        // A font without a Unicode map falls back to its first one, so that character lookups have
        // a map to go through.
        if (FT_Select_Charmap(face, ft_encoding_unicode) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap(face, face->charmaps[0]);
        // The descender is negative below the baseline, so subtracting it adds: 1900 and -500 give
        // a height of 2400 and an ascent of 1900 / 2400, about 0.79.
        setCharacteristics(face->family_name, face->style_name,
                           static_cast<float>(face->ascender) / static_cast<float>(face->ascender - face->descender),
                           L' ');
    }

    // The body runs before the members are destroyed, so the library and the font bytes are still
    // there while the face is freed.
    ~MemoryFontTypeface() override
    {
        if (face != nullptr)
        {
            const std::lock_guard<std::mutex> guard(library->lock);
            FT_Done_Face(face);
        }
    }

    bool isValid() const { return face != nullptr; }

    bool loadGlyphIfPossible(juce::juce_wchar character) override
    {
        if (face == nullptr)
            return false;
        // A character the font lacks gives index 0, the font's own missing-glyph shape, which is
        // then stored under that character.
        const auto glyphIndex = FT_Get_Char_Index(face, static_cast<FT_ULong>(character));
        // Unscaled loading gives coordinates in font units, so the face needs no size set first.
        if (FT_Load_Glyph(face, glyphIndex,
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING)
                != 0
            || face->glyph->format != ft_glyph_format_outline)
            return false;
        const float scale = 1.0f / static_cast<float>(face->ascender - face->descender);
        juce::Path shape;
        if (! outlineToPath(shape, face->glyph->outline, scale))
            return false;
        // The glyph is stored before its kerning because the toolkit attaches a pair to the stored
        // glyph of the left character.
        addGlyph(character, shape, static_cast<float>(face->glyph->metrics.horiAdvance) * scale);
        if ((face->face_flags & FT_FACE_FLAG_KERNING) != 0)
            addKerning(static_cast<juce::uint32>(character), glyphIndex);
        return true;
    }

private:
    // The outline in em units scaled by `scaleX` (y up turned to y down);
    // quadratic runs with implied on-points, cubic pairs.
    static bool outlineToPath(juce::Path& shape, const FT_Outline& outline, float scaleX)
    {
        const float scaleY = -scaleX;
        const auto* contours = outline.contours;
        const auto* tags = outline.tags;
        const auto* points = outline.points;

        for (int c = 0; c < outline.n_contours; ++c)
        {
            // The contour list holds the index of each contour's last point: with 3 and 9, the
            // first runs from 0 to 3 and the second from 4 to 9.
            const int startPoint = c == 0 ? 0 : contours[c - 1] + 1;
            const int endPoint = contours[c];

            for (int p = startPoint; p <= endPoint; ++p)
            {
                const float x = scaleX * static_cast<float>(points[p].x);
                const float y = scaleY * static_cast<float>(points[p].y);

                if (p == startPoint)
                {
                    // A contour may open on a control point. The path then starts at the last
                    // point if that lies on the curve, otherwise halfway between the two: controls
                    // at x 0 and x 10 start it at 5.
                    if (FT_CURVE_TAG(tags[p]) == FT_Curve_Tag_Conic)
                    {
                        float x2 = scaleX * static_cast<float>(points[endPoint].x);
                        float y2 = scaleY * static_cast<float>(points[endPoint].y);
                        if (FT_CURVE_TAG(tags[endPoint]) != FT_Curve_Tag_On)
                        {
                            x2 = (x + x2) * 0.5f;
                            y2 = (y + y2) * 0.5f;
                        }
                        shape.startNewSubPath(x2, y2);
                    }
                    else
                    {
                        shape.startNewSubPath(x, y);
                    }
                }

                if (FT_CURVE_TAG(tags[p]) == FT_Curve_Tag_On)
                {
                    if (p != startPoint)
                        shape.lineTo(x, y);
                }
                else if (FT_CURVE_TAG(tags[p]) == FT_Curve_Tag_Conic)
                {
                    const int nextIndex = p == endPoint ? startPoint : p + 1;
                    float x2 = scaleX * static_cast<float>(points[nextIndex].x);
                    float y2 = scaleY * static_cast<float>(points[nextIndex].y);
                    // Two control points in a row imply a curve point midway, and the second one
                    // is left for the next round. A real end point is used up here, hence the
                    // extra step.
                    if (FT_CURVE_TAG(tags[nextIndex]) == FT_Curve_Tag_Conic)
                    {
                        x2 = (x + x2) * 0.5f;
                        y2 = (y + y2) * 0.5f;
                    }
                    else
                    {
                        ++p;
                    }
                    shape.quadraticTo(x, y, x2, y2);
                }
                else if (FT_CURVE_TAG(tags[p]) == FT_Curve_Tag_Cubic)
                {
                    const int next1 = p + 1;
                    // A cubic needs two controls and an end point; when the controls are the
                    // contour's last two points, the end wraps round to the start.
                    const int next2 = p == endPoint - 1 ? startPoint : p + 2;
                    // The range test comes first, so no tag past the contour's end is read. A
                    // malformed run rejects the whole glyph.
                    if (p >= endPoint || FT_CURVE_TAG(tags[next1]) != FT_Curve_Tag_Cubic
                        || FT_CURVE_TAG(tags[next2]) != FT_Curve_Tag_On)
                        return false;
                    const float x2 = scaleX * static_cast<float>(points[next1].x);
                    const float y2 = scaleY * static_cast<float>(points[next1].y);
                    const float x3 = scaleX * static_cast<float>(points[next2].x);
                    const float y3 = scaleY * static_cast<float>(points[next2].y);
                    shape.cubicTo(x, y, x2, y2, x3, y3);
                    p += 2;
                }
            }
            shape.closeSubPath();
        }
        return true;
    }

    // Every pair that starts with this glyph, in the font's unscaled units
    // over its height.
    void addKerning(juce::uint32 character, FT_UInt glyphIndex)
    {
        const auto height = static_cast<float>(face->ascender - face->descender);
        FT_UInt rightGlyphIndex = 0;
        auto rightCharCode = FT_Get_First_Char(face, &rightGlyphIndex);
        // FreeType reports glyph index 0 once the character map is exhausted, or at once if it is
        // empty.
        while (rightGlyphIndex != 0)
        {
            FT_Vector kerning;
            if (FT_Get_Kerning(face, glyphIndex, rightGlyphIndex, ft_kerning_unscaled, &kerning) == 0 && kerning.x != 0)
                addKerningPair(static_cast<juce::juce_wchar>(character), static_cast<juce::juce_wchar>(rightCharCode),
                               static_cast<float>(kerning.x) / height);
            rightCharCode = FT_Get_Next_Char(face, rightCharCode, &rightGlyphIndex);
        }
    }

    std::shared_ptr<FreeTypeLibrary> library;
    // Backs the open face, so it must not change or move while the face exists.
    juce::MemoryBlock bytes;
    FT_Face face = nullptr;
};
} // namespace

juce::Typeface::Ptr makeTypefaceFromData(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    auto typeface = std::make_unique<MemoryFontTypeface>(sharedLibrary(), data, size);
    // An invalid typeface is freed by the unique pointer; a valid one passes to the
    // reference-counted pointer.
    if (! typeface->isValid())
        return nullptr;
    return typeface.release();
}

juce::Typeface::Ptr makeEditorTypeface()
{
    const auto font = getEditorFontData();
    return makeTypefaceFromData(font.data, font.size);
}
} // namespace KZ
