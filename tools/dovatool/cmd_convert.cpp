// dovatool png and dovatool surface: every frame through the real copy to a
// surface of a chosen format.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "dovatool/commands.h"
#include "dovatool/tool_common.h"

namespace dova::tool {
namespace {

const char kPngUsage[] =
    "Usage: dovatool png MOVIE OUTDIR [--format CODE] [--scale-mode M] [--gray] [--no-simd]\n"
    "Converts each frame to a surface of the format code (default 3, 32-bit) and writes it\n"
    "as OUTDIR/NNNNNN.png.\n";
const char kSurfaceUsage[] =
    "Usage: dovatool surface MOVIE OUT.raw --format CODE [--scale-mode M] [--gray] [--no-simd] [--changed]\n"
    "Writes the raw surface after each frame, top-down, pitch = width x bytes per pixel\n"
    "(YV12: its three planes); --changed converts only the changed blocks.\n";

// Plays every frame as fast as possible, never skipping, and hands the
// surface after each copy to sink. Returns the exit code.
template <typename Sink>
int ConvertAll(const Arguments& args, uint32_t format, bool full_copy, Sink sink) {
  // Turns the shared conversion options into flags for opening the movie.
  uint32_t request = 0;
  if (!ConversionRequest(args, &request)) return 2;
  PresetFrameRate(0, 0);
  Movie* m = OpenForTool(args.positional[0], request | kUseFrameRate | kNeverSkip | kAlphaPlane);
  if (!m) return 1;
  SurfaceImage s = MakeSurfaceImage(format, m->width, m->height);
  // Without kFullCopyFlag (surface --changed) only changed blocks are converted. This relies on
  // the single surface s keeping earlier frames' pixels across the loop.
  uint32_t flags = format | kNeverSkip | (full_copy ? kFullCopyFlag : 0);
  int status = 0;
  for (uint32_t n = 1; n <= m->frame_count; ++n) {
    // A damaged frame is still converted and passed to the sink, but the exit status becomes 1. A
    // read error stops the loop.
    FrameOutcome outcome = DecodeAndCheck(m, n);
    if (outcome != FrameOutcome::kIntact) status = 1;
    if (outcome == FrameOutcome::kReadError) break;
    ConvertToSurface(m, s.bytes.data(), s.pitch, s.height, 0, 0, flags);
    // A sink that reports failure ends the run with status 1.
    if (!sink(n, s)) {
      status = 1;
      break;
    }
    if (n < m->frame_count) AdvanceFrame(m);
  }
  CloseMovie(m);
  return status;
}

bool ParseFormat(const Arguments& args, uint32_t* format) {
  if (!args.GetNumber("--format", format)) return false;
  // Valid codes are 1 to 15. Without --format, the caller's default is left unchanged.
  if (*format < 1 || *format > 15) {
    std::fprintf(stderr, "dovatool: --format takes a format code from 1 to 15\n");
    return false;
  }
  return true;
}

}  // namespace

int RunPng(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, {"--format", "--scale-mode"}, {"--gray", "--help"}, &args)) return 2;
  if (args.Has("--help")) return std::fputs(kPngUsage, stdout), 0;
  if (args.positional.size() != 2) return std::fputs(kPngUsage, stderr), 2;
  uint32_t format = 3;
  if (!ParseFormat(args, &format)) return 2;
  const std::string dir = args.positional[1];
  std::error_code error;
  // With an error_code this overload does not throw, and a directory that already exists is not an
  // error.
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "dovatool: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }
  return ConvertAll(args, format, true, [&](uint32_t n, const SurfaceImage& s) {
    char name[32];
    // For example, frame 7 gives "/000007.png", which is appended to the directory name.
    std::snprintf(name, sizeof name, "/%06u.png", n);
    std::vector<uint8_t> rgba = SurfaceImageToRgba(s);
    if (WritePngFile(dir + name, rgba.data(), s.width, s.height)) return true;
    std::fprintf(stderr, "dovatool: cannot write %s%s\n", dir.c_str(), name);
    return false;
  });
}

int RunSurface(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, {"--format", "--scale-mode"}, {"--gray", "--changed", "--help"},
                      &args))
    return 2;
  if (args.Has("--help")) return std::fputs(kSurfaceUsage, stdout), 0;
  // Here --format is required, so the default of 3 is always replaced.
  if (args.positional.size() != 2 || !args.Has("--format")) return std::fputs(kSurfaceUsage, stderr), 2;
  uint32_t format = 3;
  if (!ParseFormat(args, &format)) return 2;
  // Closes the file on early returns. release() hands it to CloseOutput, so fclose runs only once.
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(args.positional[1].c_str(), "wb"), std::fclose);
  if (!out) {
    std::fprintf(stderr, "dovatool: cannot write %s\n", args.positional[1].c_str());
    return 1;
  }
  int status = ConvertAll(args, format, !args.Has("--changed"), [&](uint32_t, const SurfaceImage& s) {
    return std::fwrite(s.bytes.data(), 1, s.bytes.size(), out.get()) == s.bytes.size();
  });
  // Closing can also fail, for example on a full disk, and that failure also gives status 1.
  if (!CloseOutput(out.release(), args.positional[1])) status = 1;
  return status;
}

}  // namespace dova::tool
