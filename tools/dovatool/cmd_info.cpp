#include <cstdio>

#include "dovatool/commands.h"

namespace dova::tool {

int RunInfo(int argc, char** argv) {
  (void)argv;
  if (argc != 2) {
    std::fprintf(stderr, "Usage: dovatool info MOVIE\n");
    return 2;
  }
  return 1;
}

}  // namespace dova::tool
