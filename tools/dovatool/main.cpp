// dovatool: inspect and convert Dova movies.
#include <cstdio>
#include <cstring>

#include "common/cpu_options.h"
#include "dovatool/commands.h"

namespace {

// One row of the command table: the name matched against argv[1], the function run with the
// arguments from the command name on, and its help line.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

const Command kCommands[] = {
    {"info", dova::tool::RunInfo, "info MOVIE                 header figures as key: value lines"},
    {"frames", dova::tool::RunFrames, "frames MOVIE OUT.y4m       decoded planes of every frame as Y4M"},
    {"png", dova::tool::RunPng, "png MOVIE OUTDIR           each frame converted to a surface, as PNG"},
    {"surface", dova::tool::RunSurface, "surface MOVIE OUT.raw      the raw surface after each frame"},
    {"audio", dova::tool::RunAudio, "audio MOVIE OUT.wav        a track's decoded PCM as WAV"},
    {"verify", dova::tool::RunVerify, "verify MOVIE               decode everything; damage and MD5s"},
    {"play", dova::tool::RunPlay, "play --headless MOVIE      the real schedule without a window"},
    {"pack", dova::tool::RunPack, "pack MOVIE OUT             a self-running copy of dovaplay with the movie"},
};

void PrintHelp(FILE* out) {
  std::fprintf(out, "Usage: dovatool COMMAND [arguments]\n\nCommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out,
               "\nEvery command takes --cpu-mask N (vector tiers: 1 SSE2, 2 AVX2, 4 SSSE3; 0 = plain\n"
               "routines only) and --no-simd (= --cpu-mask 0).\n"
               "Run 'dovatool COMMAND --help' for a command's options.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // TakeCpuOptions runs before dispatch and may change argc, so the checks below see what it
  // leaves; a false result ends with exit code 2.
  if (!dova::tool::TakeCpuOptions(&argc, argv, "dovatool")) return 2;
  // No command at all is a usage error (help on stderr, exit 2), while an explicit --help or -h
  // prints to stdout and exits 0.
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
