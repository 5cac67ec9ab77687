/*
 * Copies meshes into pairs of GL buffers and draws them all with one set of shader attributes.
 * add() uploads a geometry and remembers its buffer names and index count; draw() binds each pair
 * in the order added, points the attributes into it and issues one indexed call. Both need the GL
 * context current, and the pairs last until the list is destroyed.
 */
#include "framework/opengl/MeshGeometry.h"

#include <juce_opengl/juce_opengl.h>

#include <cstddef>

namespace KZ
{
using namespace juce::gl;

MeshBufferList::~MeshBufferList()
{
    // Only meaningful while the context that made them is current; elements
    // drop their buffers in releaseGLResources, on the render thread.
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    for (const auto& buffer : buffers)
    {
        glDeleteBuffers(1, &buffer.vertexBuffer);
        glDeleteBuffers(1, &buffer.indexBuffer);
    }
}

// glBufferData copies the data, so the geometry may change or go afterwards without affecting what
// is drawn. The new buffers stay bound on return.
void MeshBufferList::add(const MeshGeometry& geometry)
{
    Buffer buffer;
    glGenBuffers(1, &buffer.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(MeshVertex)),
                 geometry.vertices.data(), GL_DYNAMIC_DRAW);
    glGenBuffers(1, &buffer.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.indices.size() * sizeof(std::uint32_t)),
                 geometry.indices.data(), GL_DYNAMIC_DRAW);
    // Counted in indices, not bytes: six indices fill 24 bytes above, but the draw call needs 6.
    buffer.indexCount = static_cast<int>(geometry.indices.size());
    buffers.push_back(buffer);
}

void MeshBufferList::draw(const MeshAttributes& attributes, unsigned int primitiveMode) const
{
    struct Pointer
    {
        int handle;
        int size;
        std::size_t offset;
    };
    // Sizes are numbers of floats and must match the members of MeshVertex; a changed member needs
    // its row here changed too.
    const Pointer pointers[] = {
        { attributes.position, 3, offsetof(MeshVertex, position) },
        { attributes.normal, 3, offsetof(MeshVertex, normal) },
        { attributes.textureCoordIn, 2, offsetof(MeshVertex, textureCoordinate) },
        { attributes.sourceColour, 4, offsetof(MeshVertex, colour) },
        { attributes.subMeshIndex, 1, offsetof(MeshVertex, subMeshIndex) },
    };
    for (const auto& buffer : buffers)
    {
        // Has to come before the attribute pointers, since glVertexAttribPointer records the array
        // buffer bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.indexBuffer);
        for (const auto& p : pointers)
            if (p.handle >= 0)
            {
                // The last argument is a byte offset into the bound buffer, passed as a pointer. A
                // negative handle marks an attribute to skip.
                glVertexAttribPointer(static_cast<GLuint>(p.handle), p.size, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                      reinterpret_cast<const void*>(p.offset));
                glEnableVertexAttribArray(static_cast<GLuint>(p.handle));
            }
        // Null means starting at byte 0 of the bound index buffer. The index type has to match the
        // 32-bit indices add() uploads.
        glDrawElements(primitiveMode, buffer.indexCount, GL_UNSIGNED_INT, nullptr);
        // Enabled arrays are context state; left on, they would make later draws by other code
        // read from these buffers.
        for (const auto& p : pointers)
            if (p.handle >= 0)
                glDisableVertexAttribArray(static_cast<GLuint>(p.handle));
    }
}
} // namespace KZ
