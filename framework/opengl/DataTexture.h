#pragma once

#include <algorithm>
#include <vector>

namespace KZ
{
class OpenGLHost;

// In the first `count` values, sorted ascending: how many are less than or
// equal to x, the index of the first greater one.
inline int upperBoundIndex(const int* values, int x, int count)
{
    return count <= 0 ? 0 : static_cast<int>(std::upper_bound(values, values + count, x) - values);
}

inline int upperBoundIndex(const double* values, double x, int count)
{
    return count <= 0 ? 0 : static_cast<int>(std::upper_bound(values, values + count, x) - values);
}

// A free-form float array the shaders read by index ("getDValue").
class DataTexture
{
public:
    static constexpr int floatsPerRow = 16384;

    explicit DataTexture(OpenGLHost* host) : host(host), values(floatsPerRow, 0.0f) {}

    // Copies at most the buffer's size; returns how many floats were taken.
    int setValues(const float* source, int count);
    const std::vector<float>& getValues() const noexcept { return values; }
    // Whether setValues with these would change nothing.
    bool holds(const float* source, int count) const noexcept;
    int getCapacity() const noexcept { return static_cast<int>(values.size()); }

    // Render thread, context current.
    void bind();
    void unbind();
    void release();
    void bindDataTexture();
    void ensureUploaded();
    unsigned int getTextureId() const noexcept { return textureId; }

private:
    OpenGLHost* host;
    unsigned int textureId = 0;
    int uploadedCount = floatsPerRow;
    std::vector<float> values;
};
} // namespace KZ
