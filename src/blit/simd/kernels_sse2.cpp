// SSE2 tier of the row kernels (the baseline of every x86-64 processor).
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blit/simd/kernels.h"

namespace dova {
namespace {

#include "blit/simd/isa_sse2.h"

using Isa = Sse2Isa;

#include "blit/simd/kernels_x86.h"

}  // namespace

void FillSse2Kernels(VectorKernels& k) { Kernels<Isa>::Fill(k); }

}  // namespace dova
