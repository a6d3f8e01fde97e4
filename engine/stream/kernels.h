#pragma once
// The one place that chooses the block kernel the stages read with: SSE2
// where the compiler may use it, which every x86-64 processor has, else the
// scalar kernel. TERVANIL_SCALAR (the CMake option) builds with the scalar
// kernel alone, as processors without SSE2 get it.

#include "stream/scalar_kernel.h"

#if defined(__SSE2__) && !defined(TERVANIL_SCALAR)
#include "stream/sse2_kernel.h"
namespace tervanil::kernels {
namespace chosen = sse2;
}
#else
namespace tervanil::kernels {
namespace chosen = scalar;
}
#endif
