// dovatool frames: the decoded planes of every frame as Y4M.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "dovatool/commands.h"
#include "dovatool/tool_common.h"

namespace dova::tool {
namespace {

const char kUsage[] =
    "Usage: dovatool frames MOVIE OUT.y4m [--alpha OUT_A.y4m] [--first N] [--count N] [--no-simd]\n"
    "Writes the decoded planes of each frame at the coded size as Y4M 4:2:0 (U is the\n"
    "blue-difference plane); --alpha writes the alpha plane as a second, monochrome Y4M.\n";

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// Writes width bytes from each row and skips the stride padding. Write errors show only when
// CloseOutput runs.
void WritePlane(FILE* f, const uint8_t* plane, uint32_t stride, uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height; ++y) std::fwrite(plane + static_cast<size_t>(y) * stride, 1, width, f);
}

void WriteFlat(FILE* f, uint8_t value, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) std::fputc(value, f);
}

}  // namespace

int RunFrames(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, {"--alpha", "--first", "--count"}, {"--help"}, &args)) return 2;
  if (args.Has("--help")) return std::fputs(kUsage, stdout), 0;
  if (args.positional.size() != 2) return std::fputs(kUsage, stderr), 2;
  // The default count means every frame to the end, and --first 0 is treated as 1.
  uint32_t first = 1, count = 0xFFFFFFFFu;
  if (!args.GetNumber("--first", &first) || !args.GetNumber("--count", &count)) return 2;
  if (first == 0) first = 1;
  bool alpha = args.Has("--alpha");
  // The alpha plane is requested only when --alpha is given.
  Movie* m = OpenForTool(args.positional[0], alpha ? uint32_t{kAlphaPlane} : 0u);
  if (!m) return 1;
  if (first > m->frame_count) {
    std::fprintf(stderr, "dovatool: --first %u is past the last frame (%u)\n", first, m->frame_count);
    CloseMovie(m);
    return 2;
  }
  if (alpha && !m->alpha_buffers[0]) {
    std::fprintf(stderr, "dovatool: %s has no alpha plane\n", args.positional[0].c_str());
    CloseMovie(m);
    return 1;
  }
  File out(std::fopen(args.positional[1].c_str(), "wb"), std::fclose);
  File alpha_out(alpha ? std::fopen(args.Get("--alpha").c_str(), "wb") : nullptr, std::fclose);
  if (!out || (alpha && !alpha_out)) {
    // If out opened, the failure was the alpha file, so that name is reported.
    std::fprintf(stderr, "dovatool: cannot write %s\n", (out ? args.Get("--alpha") : args.positional[1]).c_str());
    CloseMovie(m);
    return 1;
  }
  // Chroma sizes round up, so 321x241 gives 161x121.
  uint32_t w = m->coded_width, h = m->coded_height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::fprintf(out.get(), "YUV4MPEG2 W%u H%u F%u:%u Ip A1:1 C420jpeg\n", w, h, m->file_rate_numerator,
               m->file_rate_denominator);
  if (alpha_out)
    std::fprintf(alpha_out.get(), "YUV4MPEG2 W%u H%u F%u:%u Ip A1:1 Cmono\n", w, h, m->file_rate_numerator,
                 m->file_rate_denominator);
  // Summing in 64 bits keeps the default count from wrapping. For example, first 10 and count 5
  // gives 14, cut down to frame_count.
  uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(m->frame_count, uint64_t{first} + count - 1));
  int status = 0;
  for (uint32_t n = 1; n <= last; ++n) {
    // Every frame is decoded: later ones are predicted from earlier ones.
    FrameOutcome outcome = DecodeAndCheck(m, n);
    if (outcome != FrameOutcome::kIntact) status = 1;
    if (outcome == FrameOutcome::kReadError) break;
    // Frames before first are decoded but not written.
    if (n >= first) {
      // buffer_index selects the buffer holding the frame just decoded. The same index selects its
      // alpha buffer.
      const uint8_t* planes = m->frame_buffers[m->buffer_index];
      const uint8_t* second = planes + static_cast<size_t>(m->plane_width) * m->plane_height;
      const uint8_t* third = second + static_cast<size_t>(m->chroma_width) * m->chroma_height;
      // The V plane comes first, except in the revisions that store them swapped.
      bool swapped = (m->flags & kChromaSwapFlag) != 0;
      const uint8_t* u = swapped ? second : third;
      const uint8_t* v = swapped ? third : second;
      std::fputs("FRAME\n", out.get());
      WritePlane(out.get(), planes, m->plane_width, w, h);
      if (m->flags & kGrayscaleFlag) {
        // A grayscale movie has no stored chroma, so both chroma planes are filled with the
        // neutral value 128, cw × ch bytes each.
        WriteFlat(out.get(), 128, 2 * cw * ch);
      } else {
        WritePlane(out.get(), u, m->chroma_width, cw, ch);
        WritePlane(out.get(), v, m->chroma_width, cw, ch);
      }
      if (alpha_out) {
        std::fputs("FRAME\n", alpha_out.get());
        WritePlane(alpha_out.get(), m->alpha_buffers[m->buffer_index], m->plane_width, w, h);
      }
    }
    // AdvanceFrame runs only between frames, never after the last one.
    if (n < last) AdvanceFrame(m);
  }
  CloseMovie(m);
  // Closing flushes: a full disk shows here at the latest.
  if (!CloseOutput(out.release(), args.positional[1])) status = 1;
  if (!CloseOutput(alpha_out.release(), args.Get("--alpha"))) status = 1;
  return status;
}

}  // namespace dova::tool
