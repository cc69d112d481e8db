// dovatool: inspect and convert Dova movies.
#include <cstdio>
#include <cstring>

#include "dovatool/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

const Command kCommands[] = {
    {"info", dova::tool::RunInfo, "info MOVIE                 header figures as key: value lines"},
};

void PrintHelp(FILE* out) {
  std::fprintf(out, "Usage: dovatool COMMAND [arguments]\n\nCommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out, "\nRun 'dovatool COMMAND --help' for a command's options.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Command& c : kCommands)
    if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "dovatool: unknown command '%s'\n", argv[1]);
  PrintHelp(stderr);
  return 2;
}
