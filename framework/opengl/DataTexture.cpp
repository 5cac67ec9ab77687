/*
 * Holds floats in memory and mirrors them in a rectangle texture on unit 2. setValues() changes
 * only the memory copy; bindDataTexture() sends the whole buffer. ensureUploaded() compares sizes,
 * not contents, so changed values of the same size need a bindDataTexture() call.
 */
#include "framework/opengl/DataTexture.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace KZ
{
using namespace juce::gl;

int DataTexture::setValues(const float* source, int count)
{
    // A negative count takes nothing and 20,000 takes 16,384, the capacity. Values past the taken
    // ones keep what they held.
    const int taken = std::clamp(count, 0, getCapacity());
    std::copy(source, source + taken, values.begin());
    return taken;
}

bool DataTexture::holds(const float* source, int count) const noexcept
{
    // Clamped as in setValues(), so both look at the same floats; a count of 0 gives true.
    const int taken = std::clamp(count, 0, getCapacity());
    return std::equal(source, source + taken, values.begin());
}

void DataTexture::bind()
{
    // Unit 2 stays the active one afterwards, here and in the other binding methods.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_RECTANGLE, textureId);
}

void DataTexture::unbind()
{
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

void DataTexture::release()
{
    if (textureId != 0)
    {
        glDeleteTextures(1, &textureId);
        textureId = 0;
    }
    // A later context starts without the texture: the first size check uploads it again.
    uploadedCount = -1;
}

void DataTexture::bindDataTexture()
{
    glActiveTexture(GL_TEXTURE2);
    if (textureId == 0)
    {
        glGenTextures(1, &textureId);
        glBindTexture(GL_TEXTURE_RECTANGLE, textureId);
        // Nearest filtering hands the shader the stored floats, not blends of neighbours.
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else
        glBindTexture(GL_TEXTURE_RECTANGLE, textureId);
    // Each texel packs four floats, so 4096 texels make one row of 16,384. Float 10 lands in texel
    // 2, third channel.
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA32F, 4096, getCapacity() / floatsPerRow, 0, GL_RGBA, GL_FLOAT,
                 values.data());
}

void DataTexture::ensureUploaded()
{
    if (uploadedCount != getCapacity())
    {
        uploadedCount = getCapacity();
        bindDataTexture();
    }
}
} // namespace KZ
