#pragma once

#include "dsp/Lib.h"

namespace RendererTesting
{
// The values the output stage sets after creating the renderer.
inline void setSystemParameters(Duvo::Lib& lib)
{
    const float values[] = { 0, 1, 2, 5, -5, 1, 1, 0, 0, 3000, -18, 5000, -96, -6, 1 };
    for (int i = 0; i < 15; ++i)
        lib.setParameter(i, values[i]);
    lib.setParameter(18, 0.0f);
}
} // namespace RendererTesting
