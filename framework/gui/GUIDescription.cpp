#include "framework/gui/GUIDescription.h"

namespace KZ
{
const OGLShaderDescriptor* GUIDescription::findDescriptor(const juce::String& name) const
{
    for (const auto& descriptor : descriptors)
        if (descriptor->name == name)
            return descriptor.get();
    return nullptr;
}
} // namespace KZ
