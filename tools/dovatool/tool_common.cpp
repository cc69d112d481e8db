/*
 * Shared helpers for the dovatool commands. ParseArguments splits argv into positional words and
 * known --options, which Has, Get and GetNumber then look up by name, the first match winning.
 * OpenForTool, DecodeAndCheck and CloseOutput print their failures on stderr, so callers only
 * return an exit code. ConversionRequest turns --scale-mode and --gray into request bits.
 */
#include "dovatool/tool_common.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"

namespace dova::tool {

bool Arguments::Has(const char* name) const {
  for (const auto& o : options)
    if (o.first == name) return true;
  return false;
}

std::string Arguments::Get(const char* name, const std::string& fallback) const {
  for (const auto& o : options)
    if (o.first == name) return o.second;
  return fallback;
}

bool Arguments::GetNumber(const char* name, uint32_t* value) const {
  // An absent option succeeds and leaves *value as it was, so the caller's preset acts as the
  // default.
  if (!Has(name)) return true;
  std::string text = Get(name);
  char* end = nullptr;
  // Base 0 accepts decimal, 0x hex and leading-0 octal. An empty text, trailing characters or a
  // value above 32 bits is rejected, as with "12k" or "0x1FFFFFFFF".
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end || v > 0xFFFFFFFFul) {
    std::fprintf(stderr, "dovatool: %s needs a number, not '%s'\n", name, text.c_str());
    return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

bool ParseArguments(int argc, char** argv, const std::vector<std::string>& value_options,
                    const std::vector<std::string>& flag_options, Arguments* out) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Only words longer than two characters that start with "--" are options; "--" alone and
    // single-dash words like "-x" are positional.
    if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
      if (std::find(value_options.begin(), value_options.end(), a) != value_options.end()) {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "dovatool: %s needs a value\n", a.c_str());
          return false;
        }
        // A value option takes the next word as it stands, even if that word starts with "--".
        out->options.emplace_back(a, argv[++i]);
      } else if (std::find(flag_options.begin(), flag_options.end(), a) != flag_options.end()) {
        out->options.emplace_back(a, "");
      } else {
        std::fprintf(stderr, "dovatool: unknown option %s\n", a.c_str());
        return false;
      }
    } else {
      out->positional.push_back(a);
    }
  }
  return true;
}

Movie* OpenForTool(const std::string& path, uint32_t request) {
  // Always adds kNoBackgroundReading and kNoReadAheadFill to the caller's request.
  Movie* m = OpenMovie(path.c_str(), request | kNoBackgroundReading | kNoReadAheadFill);
  if (!m) std::fprintf(stderr, "%s\n", MovieErrorText());
  return m;
}

bool CloseOutput(FILE* file, const std::string& path) {
  if (!file) return true;
  // errno is saved before fclose can overwrite it. It is reported only when ferror or fclose shows
  // a failure, and "write error" stands in when no reason was recorded.
  int reason = errno;  // a write that failed earlier left its reason here
  bool failed = std::ferror(file) != 0;
  errno = 0;
  if (std::fclose(file) != 0) {
    failed = true;
    reason = errno;
  }
  if (!failed) return true;
  std::fprintf(stderr, "dovatool: cannot write %s: %s\n", path.c_str(), reason ? std::strerror(reason) : "write error");
  return false;
}

FrameOutcome DecodeAndCheck(Movie* m, uint32_t n) {
  // Damage shows only as a rise in the movie's damaged_frames counter, while a nonzero DecodeFrame
  // result is a read error.
  uint32_t damaged_before = m->damaged_frames;
  if (DecodeFrame(m)) {
    std::fprintf(stderr, "dovatool: frame %u: read error\n", n);
    return FrameOutcome::kReadError;
  }
  if (m->damaged_frames == damaged_before) return FrameOutcome::kIntact;
  std::fprintf(stderr, "dovatool: frame %u: damaged video\n", n);
  return FrameOutcome::kDamaged;
}

bool ConversionRequest(const Arguments& args, uint32_t* request) {
  uint32_t mode = 0;
  if (!args.GetNumber("--scale-mode", &mode)) return false;
  // The mode fills 3 bits at kScaleModeShift, so 5 becomes 5 << kScaleModeShift; 8 or more is
  // refused.
  if (mode > 7) {
    std::fprintf(stderr, "dovatool: --scale-mode takes 0 to 7\n");
    return false;
  }
  *request = mode << kScaleModeShift;
  if (args.Has("--gray")) *request |= kGrayscaleFlag;
  return true;
}

}  // namespace dova::tool
