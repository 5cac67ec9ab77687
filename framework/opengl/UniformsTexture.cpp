/*
 * Keeps per-instance shader values in one flat float array and copies them into a rectangle
 * texture on texture unit 1. Adding, removing and writing rows touch only the array and the row
 * count; nothing reaches the GPU until upload runs, so a later change stays unseen until the next
 * upload.
 */
#include "framework/opengl/UniformsTexture.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace KZ
{
using namespace juce::gl;

bool UniformsTexture::addRow()
{
    if (isFull())
        return false;
    if (rowCount >= getCapacityRows())
    {
        // Capacity goes from 4096 to 8192 to 16384 rows, so adding rows one by one seldom copies
        // the array.
        const int rows = getCapacityRows() == 0 ? initialRows : std::min(maxRows, getCapacityRows() * 2);
        values.resize(static_cast<size_t>(rows) * floatsPerRow, 0.0f);
    }
    ++rowCount;
    return true;
}

// Closes the gap by moving the later rows down, so their indices change: after removing row 1, the
// old row 2 is row 1.
void UniformsTexture::removeRow(int row)
{
    if (row < 0 || row >= rowCount)
        return;
    const auto first = values.begin() + static_cast<std::ptrdiff_t>((row + 1) * floatsPerRow);
    const auto last = values.begin() + static_cast<std::ptrdiff_t>(rowCount * floatsPerRow);
    // The ranges overlap, which std::copy allows because the target begins before the source.
    std::copy(first, last, first - floatsPerRow);
    --rowCount;
}

int UniformsTexture::slotSize(int offset) noexcept
{
    switch (offset)
    {
        case translation: case scale: case rotation: return 16;
        case overlayColour: case replacementColour: case clipWindow: case floatVec4: case bounds: return 4;
        case textureScaling: case textureOffset: case screenPosition: case floatVec2: return 2;
        case floatVec3: return 3;
        case visibility: case floatValue: case fadeAlpha: return 1;
        default: return 0;
    }
}

void UniformsTexture::writeSlot(int row, int offset, const float* source)
{
    const int size = slotSize(offset);
    if (size == 0 || row < 0 || row >= getCapacityRows())
        return;
    std::copy(source, source + size, values.begin() + static_cast<std::ptrdiff_t>(row * floatsPerRow + offset));
}

// Wider slots are refused because writeSlot would read past the single value: for translation it
// would take 16 floats.
void UniformsTexture::writeFloat(int row, int offset, float value)
{
    if (slotSize(offset) == 1)
        writeSlot(row, offset, &value);
}

void UniformsTexture::bind()
{
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_RECTANGLE, textureId);
}

void UniformsTexture::unbind()
{
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

void UniformsTexture::release()
{
    if (textureId != 0)
    {
        glDeleteTextures(1, &textureId);
        textureId = 0;
    }
}

void UniformsTexture::upload()
{
    glActiveTexture(GL_TEXTURE1);
    if (textureId == 0)
    {
        glGenTextures(1, &textureId);
        glBindTexture(GL_TEXTURE_RECTANGLE, textureId);
        // Nearest filtering returns the stored numbers; linear filtering could blend neighbouring
        // rows.
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else
        glBindTexture(GL_TEXTURE_RECTANGLE, textureId);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA32F, texelsPerRow, rowCount, 0, GL_RGBA, GL_FLOAT,
                 values.empty() ? nullptr : values.data());
}
} // namespace KZ
