/*
 * Hands out the embedded font, its size being the distance between two external byte arrays.
 */
#include "framework/gui/EditorFont.h"

extern "C" const unsigned char tessaril_editor_font[];
extern "C" const unsigned char tessaril_editor_font_end[];

namespace KZ
{
EmbeddedData getEditorFontData()
{
    return { tessaril_editor_font, static_cast<size_t>(tessaril_editor_font_end - tessaril_editor_font) };
}
} // namespace KZ
