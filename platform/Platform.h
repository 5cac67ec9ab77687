#pragma once

// What the platform layer offers: aligned memory, the audio thread's
// denormal guard, the vector and complex kernels, batched real FFTs, the
// matrix product and the reading of user files.
#include "platform/AlignedMemory.h"
#include "platform/ComplexMath.h"
#include "platform/Fft.h"
#include "platform/FlushToZero.h"
#include "platform/MatrixMultiply.h"
#include "platform/RegularFile.h"
#include "platform/VectorMath.h"
