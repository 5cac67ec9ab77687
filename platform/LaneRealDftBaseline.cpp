// The lane transforms for every x86-64 processor (SSE2).
#define TESSARIL_KERNEL_SUFFIX Baseline
#include "platform/LaneRealDftKernel.h"
