// The product kernel for processors with AVX2 and FMA; this unit alone is
// compiled with those instructions (see CMakeLists.txt) and is only called
// after the processor reported them.
#define Eigen TessarilEigenAvx2Fma
#define TESSARIL_KERNEL_SUFFIX Avx2Fma
#include "platform/MatrixKernelImpl.h"
