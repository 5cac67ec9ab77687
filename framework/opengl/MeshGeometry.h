#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace KZ
{
// One vertex of every element's vertex buffer (52 bytes, the attribute layout).
struct MeshVertex
{
    float position[3] {};
    float normal[3] {};
    float textureCoordinate[2] {};
    float colour[4] {};
    float subMeshIndex = 0.0f;
};
static_assert(sizeof(MeshVertex) == 52, "the vertex attribute pointers assume 52-byte vertices");

struct MeshGeometry
{
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices; // three per triangle
};

// The attribute handles of a linked program; -1 where the program lacks one.
struct MeshAttributes
{
    int position = -1;
    int normal = -1;
    int textureCoordIn = -1;
    int subMeshIndex = -1;
    int sourceColour = -1;
};

// Uploaded vertex and index buffers. Render thread only, with the context current.
class MeshBufferList
{
public:
    MeshBufferList() = default;
    ~MeshBufferList();
    MeshBufferList(const MeshBufferList&) = delete;
    MeshBufferList& operator=(const MeshBufferList&) = delete;

    void add(const MeshGeometry& geometry);
    void draw(const MeshAttributes& attributes, unsigned int primitiveMode) const;
    bool isEmpty() const noexcept { return buffers.empty(); }
    // One draw call per buffer.
    size_t size() const noexcept { return buffers.size(); }

private:
    struct Buffer
    {
        unsigned int vertexBuffer = 0;
        unsigned int indexBuffer = 0;
        int indexCount = 0;
    };
    std::vector<Buffer> buffers;
};
} // namespace KZ
