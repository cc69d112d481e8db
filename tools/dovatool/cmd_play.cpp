// dovatool play: the player's schedule into a memory surface (--headless) or
// a real window (--window).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/sound_feed.h"
#include "core/statistics.h"
#include "core/surface_copy.h"
#include "core/timing.h"
#include "dovatool/commands.h"
#include "dovatool/play_window.h"
#include "dovatool/tool_common.h"
#include "platform/clock.h"
#include "player/movie_source.h"
#include "player/options.h"
#include "player/summary_text.h"
#include "sound/sound_drivers.h"

namespace dova::tool {
namespace {

const char kUsage[] =
    "Usage: dovatool play --headless|--window MOVIE [switches]\n"
    "Plays the movie on its real schedule into a 32-bit memory surface (--headless) or a\n"
    "window (--window; /B## blitting style, /X /Y position) and prints the playback\n"
    "summary. Switches as dovaplay takes them: /F#.# frame rate (just /F for\n"
    "fast), /L## loops (just /L: 3 loops here), /N never skip, /P preload, /K no reading\n"
    "thread, /G no read-buffer fill, /M## simulated read speed, /E## read buffer size,\n"
    "/T## sound track, /A## display options, /Z the queued-buffer sound driver.\n"
    "Sound plays through the audio device when one opens; --no-sound plays without it.\n";

}  // namespace

int RunPlay(int argc, char** argv) {
  if (AsksForHelp(argc - 1, argv + 1)) return std::fputs(kUsage, stdout), 0;
  std::vector<const char*> words;
  bool headless = false, windowed = false, sound = true;
  // --headless, --window and --no-sound are taken out wherever they appear. Every other word goes
  // to the player's own option reader as one joined command line.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--headless"))
      headless = true;
    else if (!std::strcmp(argv[i], "--window"))
      windowed = true;
    else if (!std::strcmp(argv[i], "--no-sound"))
      sound = false;
    else
      words.push_back(argv[i]);
  }
  OptionSources sources;
  sources.command_line = JoinCommandLine(static_cast<int>(words.size()), words.data());
  PlayerOptions options;
  std::string names;
  if (!ReadOptions(sources, &options, &names)) {
    std::fprintf(stderr, "dovatool: unknown or malformed switch, or no movie, in '%s'\n", sources.command_line.c_str());
    return std::fputs(kUsage, stderr), 2;
  }
  // ReadOptions also collects movie names; after the first is taken, none may remain.
  std::string first = TakeFirstName(&names);
  // Exactly one of --headless and --window must be given.
  if (headless == windowed || !names.empty()) return std::fputs(kUsage, stderr), 2;
  // A loop_count of 0 means no count was given, and then 3 loops are played, as the usage says.
  uint32_t loops = options.loop_count ? static_cast<uint32_t>(options.loop_count) : 3;
  // /Z (options.waveout) picks the queued-buffer driver; otherwise DirectSoundSelector is
  // installed. With --no-sound no driver is installed at all.
  if (sound) InstallSoundDriver(options.waveout ? WaveOutSelector : DirectSoundSelector, nullptr);
  PresetOpenSettings(options);
  FileHandle file;
  Movie* m = OpenNamedMovie(ParseMovieName(first), options.open_request, &file);
  if (!m) return std::fprintf(stderr, "%s\n", MovieErrorText()), 1;
  // The surface has the movie's width and height and uses the same format argument 3 as the
  // ConvertToSurface call below. Its size is also what the summary reports in window mode.
  SurfaceImage s = MakeSurfaceImage(3, m->width, m->height);
  PlayWindow* window = nullptr;
  // If the window fails, the movie and its file are released before exit code 1; OpenPlayWindow
  // has already printed the reason.
  if (windowed && !(window = OpenPlayWindow(m->width, m->height, options.x, options.y,
                                            static_cast<uint32_t>(options.blit_value)))) {
    CloseMovie(m);
    if (file != kNoFile) CloseFile(file);
    return 1;
  }
  uint32_t played_loops = 0;
  int status = 0;
  for (;;) {
    // While the current frame is not yet due, the loop sleeps the remaining time clamped to 1..10
    // ms. It therefore rechecks at least every 10 ms and never sleeps for zero.
    if (NotYetDue(m)) {
      SleepMs(std::clamp<uint32_t>(MsUntilDue(m), 1, 10));
      continue;
    }
    // Any damaged or unreadable frame makes the exit status 1, but only a read error stops
    // playback; damaged frames are still shown.
    FrameOutcome outcome = DecodeAndCheck(m, m->current_frame);
    if (outcome != FrameOutcome::kIntact) status = 1;
    if (outcome == FrameOutcome::kReadError) break;
    if (window) {
      // ShowFrame returns false once the user has closed the window, which ends playback; the
      // summary is still printed.
      if (!ShowFrame(window, m)) break;
    } else {
      ConvertToSurface(m, s.bytes.data(), s.pitch, s.height, 0, 0, 3);
      // As ShowFrame does for a window, the changed rectangles are computed after each conversion,
      // here with surface flags 0.
      ComputeChangedRects(m, 0);
    }
    // A pass ends when the frame just shown is the last one, current_frame equal to frame_count.
    // For example, with 3 loops the third time this happens the remaining sound is played out and
    // the loop stops; otherwise AdvanceFrame moves on.
    if (m->current_frame >= m->frame_count && ++played_loops >= (loops ? loops : 1)) {
      PlayOutSound(m);
      break;
    }
    AdvanceFrame(m);
  }
  // The summary is collected before the movie is closed. The window's style name and depth are
  // read before ClosePlayWindow, which does nothing when given null in headless mode.
  PlaybackSummary summary;
  CollectSummary(m, &summary);
  CloseMovie(m);
  if (file != kNoFile) CloseFile(file);
  std::string style = window ? PlayWindowStyleName(window) : "Memory surface (headless)";
  int bits = window ? PlayWindowBitsPerPixel(window) : 32;
  ClosePlayWindow(window);
  std::fputs(SummaryText(summary, style.c_str(), static_cast<int>(s.width), static_cast<int>(s.height), bits).c_str(),
             stdout);
  return status;
}

}  // namespace dova::tool
