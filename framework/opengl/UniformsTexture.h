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
    // Rows of the first allocation (1.3 MiB); the buffer grows past it up to
    // the largest rectangle texture every OpenGL 3 desktop driver offers.
    static constexpr int initialRows = 4096;
    static constexpr int maxRows = 16384;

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

    // The rows are allocated when the first one is added: most elements never use them.
    explicit UniformsTexture(OpenGLHost* host) : host(host) {}

    // False at maxRows: nothing past the buffer is ever written.
    bool addRow();
    void removeRow(int row);
    int getRowCount() const noexcept { return rowCount; }
    bool isFull() const noexcept { return rowCount >= maxRows; }

    static Texel texelOf(int offset) noexcept { return { offset / 4, offset % 4 }; }
    // Number of floats of the value starting at `offset`; 0 where none starts.
    static int slotSize(int offset) noexcept;

    int getCapacityRows() const noexcept { return static_cast<int>(values.size()) / floatsPerRow; }

    // Rows or offsets outside the buffer write nothing.
    void writeSlot(int row, int offset, const float* source);
    void writeFloat(int row, int offset, float value);

    const std::vector<float>& getValues() const noexcept { return values; }

    // Render thread, context current. The upload is rowCount rows high.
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
