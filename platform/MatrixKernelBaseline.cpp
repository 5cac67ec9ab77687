// The product kernel for every x86-64 processor (SSE2).
#define Eigen TessarilEigenBaseline
#define TESSARIL_KERNEL_SUFFIX Baseline
#include "platform/MatrixKernelImpl.h"
