/*
 * Generates the vertex lists for the 3D panner from formulas instead of loading them. Rounded
 * shapes come from addRevolved, which turns a radius profile about the z axis, and the room is a
 * list of line ends. Each public function builds its list on the first call and then returns a
 * reference to the same one, which stays valid for the rest of the program.
 */
#include "plugin/editor/panner/PannerMeshes.h"

#include <cmath>
#include <functional>

namespace PannerMeshes
{
namespace
{
using Vertex = KZ::MeshVertex;

Vertex vertex(float x, float y, float z, float nx, float ny, float nz)
{
    Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[0] = nx;
    v.normal[1] = ny;
    v.normal[2] = nz;
    v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 1.0f;
    return v;
}

// A surface of revolution about z: radius(t) for t in [0, 1] from z0 to z1,
// as separate triangles (the mesh element draws every three vertices).
void addRevolved(std::vector<Vertex>& out, int rings, int segments, float z0, float z1,
                 const std::function<float(float)>& radius, float xOffset = 0.0f, float yOffset = 0.0f)
{
    constexpr float pi = 3.14159265f;
    const auto point = [&](int ring, int segment) {
        const float t = static_cast<float>(ring) / static_cast<float>(rings);
        const float a = 2.0f * pi * static_cast<float>(segment) / static_cast<float>(segments);
        const float r = radius(t);
        const float z = z0 + (z1 - z0) * t;
        // Normal from the profile's slope.
        const float dt = 1.0f / static_cast<float>(rings);
        // The slope is taken from the neighbouring rings, clamped so that the profile is never
        // asked for a value outside 0 to 1.
        const float dr = (radius(std::min(1.0f, t + dt)) - radius(std::max(0.0f, t - dt))) / (2.0f * dt);
        const float dz = z1 - z0;
        // The normal stands at right angles to the profile. On the listener's nose dr is -0.45 and
        // dz is 0.9, so between the ends it points outwards and forwards in the ratio 0.9 to 0.45.
        float nx = std::cos(a) * dz, ny = std::sin(a) * dz, nz = -dr;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0.0f)
        {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        return vertex(xOffset + r * std::cos(a), yOffset + r * std::sin(a), z, nx, ny, nz);
    };
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment)
        {
            // Each cell of the grid becomes two triangles that share the edge from a to c. The
            // last segment ends at a full turn and so closes the surface. The head's 24 rings of
            // 32 segments make 4608 vertices.
            const auto a = point(ring, segment), b = point(ring + 1, segment), c = point(ring + 1, segment + 1),
                       d = point(ring, segment + 1);
            out.insert(out.end(), { a, b, c, a, c, d });
        }
}

// A sine over the height, 0 at both ends and 1 in the middle, which is a little slimmer than a
// true sphere.
float sphere(float t) { return std::sin(3.14159265f * t); }
} // namespace

const std::vector<KZ::MeshVertex>& listener()
{
    static const std::vector<Vertex> mesh = [] {
        std::vector<Vertex> v;
        // Head of radius 1.5, a nose towards +z and two ears.
        addRevolved(v, 24, 32, -1.5f, 1.5f, [](float t) { return 1.5f * sphere(t); });
        // At z = 1.2 the head's radius is about 0.46, so the open base of the nose, 0.45 wide, is
        // hidden just inside it.
        addRevolved(v, 6, 16, 1.2f, 2.1f, [](float t) { return 0.45f * (1.0f - t); });
        addRevolved(v, 8, 16, -0.35f, 0.35f, [](float t) { return 0.3f * sphere(t); }, 1.5f, 0.0f);
        addRevolved(v, 8, 16, -0.35f, 0.35f, [](float t) { return 0.3f * sphere(t); }, -1.5f, 0.0f);
        return v;
    }();
    return mesh;
}

const std::vector<KZ::MeshVertex>& object()
{
    static const std::vector<Vertex> mesh = [] {
        std::vector<Vertex> v;
        // A drop of radius 1 whose point looks along +z.
        addRevolved(v, 16, 24, -1.0f, 2.0f, [](float t) {
            // Here u is the height above the bottom. Up to 1 the profile is a quarter circle, then
            // a straight line to the tip at 3, and both give radius 1 where they meet. The max
            // keeps rounding from putting a negative number under the root.
            const float u = t * 3.0f;
            return u < 1.0f ? std::sqrt(std::max(0.0f, 1.0f - (1.0f - u) * (1.0f - u))) : (3.0f - u) / 2.0f;
        });
        return v;
    }();
    return mesh;
}

const std::vector<KZ::MeshVertex>& roomEdges()
{
    static const std::vector<Vertex> mesh = [] {
        // A corner's index is built from bits: 4 for x, 2 for y and 1 for z. Each edge joins two
        // indices that differ in one bit, so 1 and 5 differ in x alone.
        const float c[8][3] = { { -24, -24, -24 }, { -24, -24, 24 }, { -24, 24, -24 }, { -24, 24, 24 },
                                { 24, -24, -24 },  { 24, -24, 24 },  { 24, 24, -24 },  { 24, 24, 24 } };
        const int edges[12][2] = { { 0, 1 }, { 0, 2 }, { 0, 4 }, { 1, 3 }, { 1, 5 }, { 2, 3 },
                                   { 2, 6 }, { 3, 7 }, { 4, 5 }, { 4, 6 }, { 5, 7 }, { 6, 7 } };
        std::vector<Vertex> v;
        for (const auto& e : edges)
            for (const int k : e)
                v.push_back(vertex(c[k][0], c[k][1], c[k][2], 0.0f, 0.0f, 1.0f));
        return v;
    }();
    return mesh;
}
} // namespace PannerMeshes
