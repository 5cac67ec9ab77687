#pragma once

#include <cstddef>
#include <vector>

namespace KZ
{
class OpenGLHost;

// One row of per-instance values per instance, read by the shaders from a
// float rectangle texture. This holds the rows; the draw uploads them.
class UniformsTexture
{
public:
    static constexpr int texelsPerRow = 21;
    static constexpr int floatsPerRow = texelsPerRow * 4;
    static constexpr int maxRows = 4096;

    // Float offsets of the values within a row.
    enum Slot
    {
        translation = 0,
        scale = 16,
        rotation = 32,
        overlayColour = 48,
        replacementColour = 52,
        clipWindow = 56,
        textureScaling = 60,
        textureOffset = 62,
        visibility = 64,
        floatValue = 65,
        screenPosition = 66,
        floatVec2 = 68,
        floatVec3 = 70,
        floatVec4 = 73,
        fadeAlpha = 77,
        bounds = 78
    };

    struct Texel
    {
        int texel;
        int component;
    };

    explicit UniformsTexture(OpenGLHost* host) : host(host), values(static_cast<size_t>(maxRows * floatsPerRow), 0.0f) {}

    // False when the buffer holds no further row: nothing past it is ever written.
    bool addRow();
    void removeRow(int row);
    int getRowCount() const noexcept { return rowCount; }
    bool isFull() const noexcept { return rowCount >= maxRows; }

    static Texel texelOf(int offset) noexcept { return { offset / 4, offset % 4 }; }
    // Number of floats of the value starting at `offset`; 0 where none starts.
    static int slotSize(int offset) noexcept;

    // Rows or offsets outside the buffer write nothing.
    void writeSlot(int row, int offset, const float* source);
    void writeFloat(int row, int offset, float value);

    const std::vector<float>& getValues() const noexcept { return values; }

    // Render thread, context current.
    void bind();
    void unbind();
    void release();
    void upload();
    unsigned int getTextureId() const noexcept { return textureId; }

private:
    OpenGLHost* host;
    unsigned int textureId = 0;
    int rowCount = 0;
    std::vector<float> values;
};
} // namespace KZ
