// The lane transforms for processors with AVX2; this unit alone is compiled
// with those instructions (see CMakeLists.txt) and only called after the
// processor reported them.
#define TESSARIL_KERNEL_SUFFIX Avx2
#include "platform/LaneRealDftKernel.h"
