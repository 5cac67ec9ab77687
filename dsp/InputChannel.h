#pragma once

#include <cstdint>

namespace Duvo
{
// One mono input of the renderer, described by the caller for one block.
struct InputChannel
{
    // How the position pointers are read: 0 = one value for the block; 1 = one
    // value, reached by a linear glide from the previous block's value; any
    // other value = one value per sample.
    int32_t mode = 0;
    const float* audio = nullptr;     // the block's samples
    const float* azimuth = nullptr;   // degrees, positive to the left
    const float* elevation = nullptr; // degrees, positive upward
    const float* distance = nullptr;  // metres; tracked, not rendered
    float reserved = 0.0f;            // not read by the renderer
};
} // namespace Duvo
