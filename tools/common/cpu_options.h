// The processor options every tool takes: --cpu-mask N limits the vector
// tiers (base/cpu.h: 1 SSE2, 2 AVX2, 4 SSSE3; 0 = the plain routines only)
// and --no-simd is --cpu-mask 0.
#pragma once

namespace dova::tool {

// Applies and removes those options from argv (argv[0] is kept). False, with
// a message on stderr naming program, when a mask is missing or malformed.
bool TakeCpuOptions(int* argc, char** argv, const char* program);

}  // namespace dova::tool
