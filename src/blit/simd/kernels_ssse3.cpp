// SSSE3 tier of the row kernels: the SSE2 kernels with the 24-bit pixels
// packed by byte shuffles, and single-instruction magnitudes and signs.
#include <tmmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blit/simd/kernels.h"
#include "blit/simd/pack24.h"

namespace dova {
namespace {

#include "blit/simd/isa_sse2.h"
#include "blit/simd/isa_ssse3.h"

using Isa = Ssse3Isa;

#include "blit/simd/kernels_x86.h"

}  // namespace

void FillSsse3Kernels(VectorKernels& k) { Kernels<Isa>::Fill(k); }

}  // namespace dova
