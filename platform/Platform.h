#pragma once

// What the platform layer offers: aligned memory, the audio thread's
// denormal guard and the vector kernels.
#include "platform/AlignedMemory.h"
#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"
