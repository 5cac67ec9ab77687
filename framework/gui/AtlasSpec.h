#pragma once

#include "framework/gui/EditorFont.h"
#include "framework/gui/GUIDescription.h"

namespace KZ
{
// One picture an editor embeds: its size, the full-resolution region elements
// cut from, and the corner of the half-resolution copy of that region
// (negative: none). The artwork generator paints exactly these.
struct AtlasSpec
{
    const char* name;
    int width, height;
    int regionX, regionY, regionWidth, regionHeight;
    int halfX, halfY;
};

// The entry of `table` named `name`, or null.
template <typename Table>
const AtlasSpec* findAtlas(const Table& table, const juce::String& name)
{
    for (const auto& atlas : table)
        if (name == atlas.name)
            return &atlas;
    return nullptr;
}

// Adds the atlas descriptor of `atlas` over its embedded PNG (empty: no picture,
// as the artwork generator reads the descriptions).
inline OGLTextureAtlasDescriptor& addAtlasDescriptor(GUIDescription& description, const AtlasSpec& atlas,
                                                     EmbeddedData picture, bool linearFiltering = true)
{
    auto& d = description.addDescriptor<OGLTextureAtlasDescriptor>(atlas.name);
    d.imageData = picture.data;
    d.imageDataSize = static_cast<int>(picture.size);
    d.region = { atlas.regionX, atlas.regionY, atlas.regionWidth, atlas.regionHeight };
    d.halfX = atlas.halfX;
    d.halfY = atlas.halfY;
    d.linearFiltering = linearFiltering;
    return d;
}
} // namespace KZ
