#pragma once

#include <cstddef>

namespace KZ
{
struct EmbeddedData
{
    const void* data = nullptr;
    size_t size = 0;
};

// The editors' typeface (Inter Regular, SIL Open Font License), embedded at build time.
EmbeddedData getEditorFontData();
} // namespace KZ
