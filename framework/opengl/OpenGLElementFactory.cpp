/*
 * Turns a shader descriptor into the element that draws it. makeDefault fills one maker function
 * for each descriptor kind; make finds the kind from the descriptor's runtime type and calls that
 * maker with the host, the descriptor and the decoded resources. A maker can be replaced or
 * cleared before make is called, since make looks at the function only at that moment.
 */
#include "framework/opengl/OpenGLElementFactory.h"

#include "framework/opengl/OpenGLComponentTarget.h"
#include "framework/opengl/OpenGLDrawing.h"
#include "framework/opengl/OpenGLMeshGroup.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "framework/opengl/OpenGLSVG.h"

namespace KZ
{
OpenGLElementFactory OpenGLElementFactory::makeDefault()
{
    OpenGLElementFactory f;
    // Perspective; an editor that wants the orthographic projection replaces this maker.
    f.meshGroup = [](OpenGLHost& host, const OGLShaderDescriptor& d, const OpenGLResources&) {
        return std::make_unique<OpenGLMeshGroup>(host, d);
    };
    f.componentTarget = [](OpenGLHost& host, const OGLShaderDescriptor& d, const OpenGLResources&) {
        // The unchecked cast relies on make, which picks this maker only after a dynamic_cast to
        // OGLTargetDescriptor succeeded. The atlas and SVG makers rely on it in the same way.
        return std::make_unique<OpenGLComponentTarget>(host, static_cast<const OGLTargetDescriptor&>(d));
    };
    f.textureAtlas = [](OpenGLHost& host, const OGLShaderDescriptor& d, const OpenGLResources& r) {
        return std::make_unique<OpenGLMultiImage>(host, static_cast<const OGLTextureAtlasDescriptor&>(d), r.image,
                                                  r.halfSizeImage);
    };
    f.svg = [](OpenGLHost& host, const OGLShaderDescriptor& d, const OpenGLResources& r) {
        return std::make_unique<OpenGLSVG>(host, static_cast<const OGLSVGDescriptor&>(d), r.drawable);
    };
    f.drawing = [](OpenGLHost& host, const OGLShaderDescriptor& d, const OpenGLResources&) {
        return std::make_unique<OpenGLDrawing>(host, d);
    };
    return f;
}

std::unique_ptr<OpenGLElement> OpenGLElementFactory::make(OpenGLHost& host, const OGLShaderDescriptor& descriptor,
                                                          const OpenGLResources& resources) const
{
    // The fallback: a descriptor that passes none of the casts below counts as a plain drawing.
    const Maker* maker = &drawing;
    const char* kind = "drawing";
    if (dynamic_cast<const OGLTextureAtlasDescriptor*>(&descriptor) != nullptr)
        maker = &textureAtlas, kind = "texture atlas";
    else if (dynamic_cast<const OGLTargetDescriptor*>(&descriptor) != nullptr)
        maker = &componentTarget, kind = "component target";
    else if (dynamic_cast<const OGLMeshGroupDescriptor*>(&descriptor) != nullptr)
        maker = &meshGroup, kind = "mesh group";
    else if (dynamic_cast<const OGLSVGDescriptor*>(&descriptor) != nullptr)
        maker = &svg, kind = "SVG";
    // Calling an empty std::function would throw std::bad_function_call, so a cleared maker is
    // logged and gives null, which the caller has to expect.
    if (! *maker)
    {
        juce::Logger::writeToLog("OpenGL resource \"" + descriptor.name + "\": no element class for a " + kind
                                 + " descriptor; it draws nothing");
        return nullptr;
    }
    return (*maker)(host, descriptor, resources);
}
} // namespace KZ
