/*
 * Removes --no-simd and --cpu-mask N from argv in place, shifting the remaining arguments left in
 * their order. Each option calls SetCpuMask as soon as it is met, so a later one overrides an
 * earlier one.
 */
#include "common/cpu_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/cpu.h"

namespace dova::tool {

bool TakeCpuOptions(int* argc, char** argv, const char* program) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (!std::strcmp(argv[i], "--no-simd")) {
      SetCpuMask(0);
      continue;
    }
    if (!std::strcmp(argv[i], "--cpu-mask")) {
      const char* text = i + 1 < *argc ? argv[++i] : "";
      char* end = nullptr;
      errno = 0;
      const unsigned long long mask = std::strtoull(text, &end, 0);
      // The value must be a whole number with no trailing text, no range error, no leading minus
      // (strtoull would accept and negate it), and must fit 32 bits. Base 0 also takes hex and
      // octal, so "0x6" gives 6.
      if (!*text || *end || errno || *text == '-' || mask > 0xFFFFFFFFull) {
        std::fprintf(stderr, "%s: --cpu-mask takes a number (0 = plain routines only)\n", program);
        return false;
      }
      SetCpuMask(static_cast<uint32_t>(mask));
      continue;
    }
    argv[kept++] = argv[i];
  }
  // Keeps argv ending in a null pointer after the kept arguments.
  argv[kept] = nullptr;
  *argc = kept;
  return true;
}

}  // namespace dova::tool
