/*
 * Turns instances into one vertex and index list, four vertices and six indices for each instance
 * that has a frame. Pixel positions become offsets from the surface's centre, with y still growing
 * downwards. The caller passes the surface size and must keep the instances unchanged during the
 * call.
 */
#pragma once

// One quad per instance for the test elements, in world units around the
// surface's centre.
#include "framework/opengl/OpenGLElement.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace QuadGeometry
{
// `currentFrame`: the instance's state picks the frame, else the first one.
// `premultiply`: colours times alpha, for the blend (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
inline KZ::MeshGeometry instanceQuads(const std::vector<KZ::OpenGLElement::Instance>& instances, float w, float h,
                                      bool currentFrame, bool premultiply)
{
    constexpr float unit = KZ::OpenGLElement::pixelsPerUnit;
    KZ::MeshGeometry geometry;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const auto& instance = instances[i];
        // An instance without a frame adds no quad, yet it still counts in `i`.
        if (instance.frames.empty())
            continue;
        // The state is used as an index unchecked, so it must be below the number of frames.
        const auto& f = currentFrame ? instance.frames[static_cast<size_t>(instance.state)] : instance.frames.front();
        const float left = (static_cast<float>(f.x) - w / 2) / unit;
        const float right = (static_cast<float>(f.x + f.width) - w / 2) / unit;
        const float top = (static_cast<float>(f.y) - h / 2) / unit;
        const float bottom = (static_cast<float>(f.y + f.height) - h / 2) / unit;
        const auto c = instance.colour;
        const float a = c.getFloatAlpha();
        const float k = premultiply ? a : 1.0f;
        const auto first = static_cast<std::uint32_t>(geometry.vertices.size());
        for (const auto& [x, y] : { std::pair { left, top }, { right, top }, { right, bottom }, { left, bottom } })
        {
            KZ::MeshVertex v;
            v.position[0] = x;
            v.position[1] = y;
            v.colour[0] = c.getFloatRed() * k;
            v.colour[1] = c.getFloatGreen() * k;
            v.colour[2] = c.getFloatBlue() * k;
            v.colour[3] = a;
            // This is the instance's place in the list, not the quad's. The added 0.1 keeps
            // truncation to an integer on `i` when the float arrives slightly low.
            v.subMeshIndex = static_cast<float>(i) + 0.1f;
            geometry.vertices.push_back(v);
        }
        for (const std::uint32_t corner : { 0u, 1u, 3u, 1u, 2u, 3u })
            geometry.indices.push_back(first + corner);
    }
    return geometry;
}
} // namespace QuadGeometry
