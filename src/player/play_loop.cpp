// The player's run: window, the movies of the list, the message loop with
// its idle budget, the end card and the exit steps.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/sound_feed.h"
#include "core/statistics.h"
#include "core/surface_copy.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "player/movie_source.h"
#include "player/on_screen_line.h"
#include "player/placement.h"
#include "player/player_state.h"
#include "player/statistics_band.h"
#include "player/summary_text.h"

namespace dova {
namespace {

// End-card picture size in pixels, and how long it stays before the window closes.
constexpr uint32_t kEndCardWidth = 224, kEndCardHeight = 252;
constexpr uint32_t kEndCardMs = 2250;
// A widest-case statistics line, measured only to size the band.
constexpr char kBandMeasure[] =
    "Fre: 2000, FPS: 100.0, Buf: 100%, Vid: 55%, Aud: 55%, Blit: 55%, Read: 55%, Back: 55%, Rate: 1000000";

void ErrorBox(Player& p, const char* text) { ShowMessageBox(p.window, kErrorTitle, text, BoxIcon::kError); }

// Resets both handles, so a second call closes nothing twice.
void CloseMovieAndFile(Player& p) {
  CloseMovie(p.movie);
  p.movie = nullptr;
  if (p.file != kNoFile) CloseFile(p.file);
  p.file = kNoFile;
}

// Target size, request bits and decoder doubling (per-movie steps 2 and 3).
void ChooseTargetSize(Player& p, uint32_t* target_width, uint32_t* target_height) {
  Movie* m = p.movie;
  uint32_t bits = AxisTarget(p.o.width, m->width, p.o.screen_width, target_width);
  // The height's request bits sit four bits below the width's.
  bits |= AxisTarget(p.o.height, m->height, p.o.screen_height, target_height) >> 4;
  // Only a movie with no scale mode of its own may use decoder doubling.
  if ((m->flags & kScaleModeMask) == 0) {
    int mode = DoublingMode(m->width, m->height, *target_width, *target_height);
    if (mode) {
      // Doubling replaces stretching, so the request bits are dropped. The movie's own size is
      // doubled on the doubled axes, so the buffer is opened at the doubled size.
      bits = 0;
      if (mode != 3) m->height *= 2;
      if (mode != 1) m->width *= 2;
      m->flags |= static_cast<uint32_t>(mode) << kScaleModeShift;
    }
  }
  // Request bits from /B or earlier movies are cleared before this movie's bits are set.
  p.display_options = (p.o.display_options & ~kScalingRequestBits) | bits;
}

// Per-movie steps 4 to 8: display buffer, size, centring and placement.
bool PlaceMovie(Player& p, uint32_t target_width, uint32_t target_height) {
  if (p.black_background || p.statistics) p.suppress_black_paint = false;
  // Full screen scales the picture: a style that can.
  uint32_t options = p.display_options | (p.full_screen ? kScalingRequestBits : 0);
  // The buffer is opened before the previous movie's retained buffer is closed. If that open
  // fails, it is tried once more with the old buffer gone.
  OutputBuffer* b = p.out.open(p.window, p.movie->width, p.movie->height, options);
  if (p.retained) {
    p.out.close(p.retained);
    p.retained = nullptr;
    if (!b) b = p.out.open(p.window, p.movie->width, p.movie->height, options);
  }
  // Failure hides the window and closes the movie; the false return ends the program with code 1.
  if (!b) {
    ShowWindow(p.window, false);
    ErrorBox(p, p.out.error());
    CloseMovieAndFile(p);
    return false;
  }
  p.buffer = b;
  p.out.set_size(b, static_cast<int32_t>(target_width), static_cast<int32_t>(target_height));
  OutputFigures f = p.out.figures(b);
  // Only a position still at kCentred is resolved, so an explicit /X or /Y or a remembered place
  // is kept.
  if (p.x == kCentred) p.x = CentredX(f.screen_width, f.window_width, f.client_x);
  if (p.y == kCentred) p.y = CentredY(f.screen_height, f.window_height, f.client_y);

  int32_t band_text_width = 0, band_height = 0;
  if (p.statistics) MeasureBandText(kBandMeasure, &band_text_width, &band_height);
  int32_t vx = p.x, vy = p.y;
  // Only with a black background does the output adjust the video's position.
  if (p.black_background) p.out.adjust_position(b, &vx, &vy);
  Layout l = PlaceWindow(f, vx, vy, p.black_background, band_text_width, band_height);
  p.video_x = l.video_x;
  p.video_y = l.video_y;
  p.band_x = l.band_x;
  p.band_y = l.band_y;
  p.band_width = l.band_width;
  p.band_height = l.band_height;
  // A full-screen window stays as it is; the picture is scaled into it below.
  if (!p.full_screen) {
    MoveWindow(p.window, l.window_x + f.client_x, l.window_y + f.client_y);
    SetWindowClientSize(p.window, l.window_width - f.frame_width, l.window_height - f.frame_height);
  }
  ShowWindow(p.window, true);
  p.out.set_position(b, p.video_x, p.video_y);
  p.force_full_copy = kFullCopyFlag;
  // The layout as placed. FitPicture compares the client size against it to tell a resized window
  // from an untouched one.
  p.placed = {f.window_width - f.frame_width, f.window_height - f.frame_height, l.video_x, l.video_y, l.band_x,
              l.band_y, l.band_width, l.band_height, l.window_width - f.frame_width, l.window_height - f.frame_height};
  p.fitted = false;
  p.content_width = p.movie->width;
  p.content_height = p.movie->height;
  // The shape to keep when fitting is the target size. The content size is the movie's size,
  // doubled when the decoder doubles.
  p.aspect_width = target_width;
  p.aspect_height = target_height;
  int mode = static_cast<int>((p.movie->flags & kScaleModeMask) >> kScaleModeShift);
  // Modes that leave rows untouched show black between the rows.
  if (mode == 2 || mode == 5 || mode == 6) p.suppress_black_paint = false;
  // A full-screen window gets its fitted picture at once.
  if (p.full_screen) FitPicture(p);
  PostUiMessage({UiMessageKind::kPaint});
  return true;
}

// Per-movie steps 1 to 8 for the next name of the list; false ends the
// program with exit code 1.
bool StartMovie(Player& p) {
  // A dropped file plays before the rest of the list, and the list is left untouched.
  MovieName name;
  if (p.dropped.empty()) {
    name = ParseMovieName(TakeFirstName(&p.names));
  } else {
    name.path = std::move(p.dropped);
    p.dropped.clear();
  }
  PresetOpenSettings(p.o);
  // The reminder is skipped for the program's own movie. Accepting it ends the program through the
  // false return.
  if (name.kind != MovieName::kOwnProgram && p.services.reminder.ask_yes_no &&
      RunVersionReminder(p.services.build_date, p.services.site_root, p.services.reminder) ==
          ReminderOutcome::kAccepted)
    return false;
  p.movie = OpenNamedMovie(name, p.o.open_request, &p.file);
  p.movie_path = name.kind == MovieName::kOwnProgram ? OwnProgramPath() : name.path;
  if (!p.movie) {
    ErrorBox(p, MovieErrorText());
    return false;
  }
  // Drivers open their channels at full volume.
  if (p.volume.muted || p.volume.level != kVolumeSteps) ApplyVolume(p.movie, p.volume, p.o.waveout);
  uint32_t tw, th;
  ChooseTargetSize(p, &tw, &th);
  return PlaceMovie(p, tw, th);
}

// The end card replaces the last movie; false when the window is to go at once.
void ShowEndCard(Player& p) {
  // Clearing statistics and the user pause keeps the card from drawing a band or staying paused.
  CloseMovieAndFile(p);
  if (p.buffer) p.out.black_window(p.buffer);
  p.end_card_shown = true;
  p.statistics = false;
  p.user_paused = 0;
  MovieSource source;
  source.image = p.services.end_card;
  source.image_size = p.services.end_card_size;
  p.movie = p.services.end_card ? OpenMovie(source, kSourceMemoryImage) : nullptr;
  if (!p.movie) {
    // Deadline 0 with no movie: FinishEndCard quits on the next pass.
    p.end_card_deadline = 0;
    return;
  }
  // Starting at -1, the countdown in ShowFrame only moves further from zero, so the card keeps
  // looping until the deadline.
  p.movie_loops = -1;
  p.end_card_deadline = TimerRead() + kEndCardMs;
  OutputFigures f{};
  if (p.buffer) f = p.out.figures(p.buffer);
  int32_t offset_x = 0, offset_y = 0;
  // A buffer at least as large as the card is cleared and reused, with the card centred in it.
  // Otherwise a card-sized buffer replaces it.
  if (p.buffer && f.width >= static_cast<int32_t>(kEndCardWidth) && f.height >= static_cast<int32_t>(kEndCardHeight)) {
    p.out.clear(p.buffer);
    offset_x = (f.width - static_cast<int32_t>(kEndCardWidth)) / 2;
    offset_y = (f.height - static_cast<int32_t>(kEndCardHeight)) / 2;
  } else {
    if (p.buffer) p.out.close(p.buffer);
    p.buffer = nullptr;
    uint32_t options = p.display_options & ~kScalingRequestBits;
    // A /D width narrower than the card drops the mode change, and the black background with it.
    if ((options & kChangeDisplayMode) && p.o.mode_width && p.o.mode_width < static_cast<int>(kEndCardWidth)) {
      options &= ~kChangeDisplayMode;
      p.black_background = false;
    }
    p.buffer = p.out.open(p.window, kEndCardWidth, kEndCardHeight, options);
    if (!p.buffer) {
      CloseMovie(p.movie);
      p.movie = nullptr;
      return;
    }
    f = p.out.figures(p.buffer);
    // Without a black background the card's window is recentred on the screen.
    if (!p.black_background) {
      p.x = CentredX(f.screen_width, f.window_width, f.client_x);
      p.y = CentredY(f.screen_height, f.window_height, f.client_y);
      if (!p.full_screen) {
        MoveWindow(p.window, p.x + f.client_x, p.y + f.client_y);
        SetWindowClientSize(p.window, f.window_width - f.frame_width, f.window_height - f.frame_height);
      }
      p.placed.client_width = f.window_width - f.frame_width;
      p.placed.client_height = f.window_height - f.frame_height;
      p.video_x = p.video_y = 0;
    }
  }
  p.out.set_size(p.buffer, f.width, f.height);
  p.out.set_position(p.buffer, p.video_x + offset_x, p.video_y + offset_y);
  p.force_full_copy = kFullCopyFlag;
  p.placed.width = f.width;
  p.placed.height = f.height;
  p.placed.x = p.video_x + offset_x;
  p.placed.y = p.video_y + offset_y;
  p.placed.band_height = 0;
  p.content_width = p.aspect_width = kEndCardWidth;
  p.content_height = p.aspect_height = kEndCardHeight;
  // A full-screen or user-resized window gets the card fitted to its client area.
  if (p.full_screen || p.fitted) FitPicture(p);
}

// Step 4: the movie ended; the next one, the list again, or the end card.
bool EndMovie(Player& p) {
  // A movie that played to its end lets its last sound play out; one the
  // user ended stops at once.
  if (p.skip_request && p.movie_loops == 0 && p.end_request == 0) PlayOutSound(p.movie);
  // Both are cleared before the next movie starts, so it does not end at once.
  p.skip_request = false;
  p.end_request = 0;
  PausePlayback(p.movie, 1);
  bool more = !p.names.empty() || !p.dropped.empty();
  // The list repeats while the decremented count is nonzero. With /L2 on a list, the first end
  // leaves 1 and replays the list, and the second leaves 0 and shows the end card. /L0 goes
  // negative and never reaches zero.
  if (!more && --p.list_loops != 0) {
    p.names = p.saved_names;
    more = true;
  }
  if (!more) {
    TakeSummary(p);
    ShowEndCard(p);
    return true;
  }
  CloseMovieAndFile(p);
  // Kept open until PlaceMovie has opened the next movie's buffer.
  p.retained = p.buffer;
  p.buffer = nullptr;
  p.movie_loops = 1;
  // A full-screen window's place says nothing of where the next one goes.
  if (!p.black_background && !p.full_screen) {
    int32_t cx, cy, cw, ch, ox, oy;
    GetWindowClientRect(p.window, &cx, &cy, &cw, &ch);
    GetWindowClientOffset(p.window, &ox, &oy);
    // The window's current place, taken as client position minus client offset, becomes the next
    // movie's position.
    p.x = cx - ox;
    p.y = cy - oy;
  }
  return StartMovie(p);
}

// Step 5 and 6: decode, copy, present, advance.
void ShowFrame(Player& p) {
  Movie* m = p.movie;
  p.suppress_black_paint = false;
  p.show_now = false;
  DecodeFrame(m);
  OutputFigures f = p.out.figures(p.buffer);
  uint8_t* bits;
  ptrdiff_t pitch;
  if (p.out.lock(p.buffer, &bits, &pitch)) {
    // A pending full copy is sent once and then cleared, so later frames copy only what changed.
    ConvertToSurface(m, bits, pitch, static_cast<uint32_t>(f.height), 0, 0, f.surface_flags | p.force_full_copy);
    p.force_full_copy = 0;
    p.out.unlock(p.buffer);
  }
  int count = ComputeChangedRects(m, f.surface_flags);
  p.out.present(p.buffer, m->update_rects, count);
  if (p.services.frame_shown) p.services.frame_shown(*m, p.end_card_shown);
  // At the last frame the loop count drops. When it reaches 0, the next pass ends the movie;
  // otherwise the frame advances.
  if (m->current_frame == m->frame_count && --p.movie_loops == 0)
    p.skip_request = true;
  else
    AdvanceFrame(m);
  DrawStatistics(p);
  RefreshOnScreenLine(p, true);
  // A user pause is applied again after each shown frame.
  if (p.user_paused) PausePlayback(m, 1);
}

// What a poll that found nothing due adds to the idle budget: the time until
// the next frame falls due, 1 to 10 ms, so that the loop sleeps through the
// wait in a few sleeps instead of waking every millisecond.
int32_t WaitAllowance(const Player& p) {
  // For example, due in 37 ms allows 10, due now allows 1, and kNoDueTime allows 10.
  const uint32_t wait = p.movie && !p.window_gone ? MsUntilDue(p.movie) : kNoDueTime;
  return static_cast<int32_t>(std::clamp<uint32_t>(wait, 1, 10));
}

// Step 7: sleeps from the idle budget, at most 10 ms at a time.
void Idle(Player& p, int32_t* budget) {
  // Paused, or unfocused without /J, adds 5 ms on each pass.
  if (p.user_paused || (!p.has_focus && !p.o.play_unfocused)) *budget += 5;
  if (*budget <= 0) return;
  int32_t want = std::min(*budget, 10);
  uint32_t before = TimerRead();
  SleepMs(static_cast<uint32_t>(want));
  *budget = std::max(want - static_cast<int32_t>(TimerRead() - before), -100);
}

void FinishEndCard(Player& p) {
  if (!p.end_card_shown || p.window_gone) return;
  // The signed difference keeps the deadline test right across timer wraparound. The window also
  // goes when the card has no movie, or when end_request is 2.
  if (static_cast<int32_t>(TimerRead() - p.end_card_deadline) >= 0 || !p.movie || p.end_request == 2) {
    p.window_gone = true;
    PostUiMessage({UiMessageKind::kQuit});
  }
}

// The exit steps: summary text, closing, the summary box.
int Exit(Player& p, int code) {
  std::string text;
  // A summary is only written when it was asked for, taken at the end, and at least one frame was
  // played.
  if (p.summary_wanted && p.summary_taken && p.summary.frames_played) {
    OutputFigures f{};
    if (p.buffer) f = p.out.figures(p.buffer);
    text = SummaryText(p.summary, p.buffer ? p.out.style_name(p.buffer) : "", f.screen_width, f.screen_height,
                       f.bits_per_pixel);
  }
  CloseMovieAndFile(p);
  if (p.buffer) p.out.close(p.buffer);
  if (p.retained) p.out.close(p.retained);
  DestroyWindow(p.window);
  // The summary box appears only on a normal exit, after the window is gone.
  if (!text.empty() && code == 0) {
    SleepMs(10);
    ShowMessageBox(nullptr, kSummaryTitle, text.c_str(), BoxIcon::kInformation);
  }
  DropUiMessages();
  return code;
}

uint32_t WindowStyleBits(const PlayerOptions& o) {
  // Created hidden; PlaceMovie shows it.
  uint32_t style = kWindowHidden;
  if (o.window_style != 0) style |= kWindowBorderless;
  if (o.topmost) style |= kWindowOnTop;
  // A black-background window covers the screen and is not resizable.
  if (!o.black_background) style |= kWindowResizable;
  return style;
}

}  // namespace

void DrawStatistics(Player& p) {
  // Nothing is drawn without /Q, without a band, or without a movie.
  if (!p.statistics || !p.band_height || !p.movie) return;
  RecentStats r;
  SampleRecentStats(p.movie, &r, 0);
  std::vector<uint32_t> pixels;
  RenderBand(StatisticsLineText(r), p.band_width, p.band_height, &pixels);
  p.out.draw_pixels(p.buffer, p.band_x, p.band_y, p.band_width, p.band_height, pixels.data());
}

int RunPlayer(const PlayerOptions& options, const std::string& names, const PlayerServices& services) {
  Player p(options, services);
  // The window starts at 32x32; PlaceMovie sizes and places it for each movie.
  p.window = CreateWindow(kWindowTitle, 0, 0, 32, 32, WindowStyleBits(options));
  if (!p.window) {
    ShowMessageBox(nullptr, "Windows", "Error creating window.", BoxIcon::kError);
    return 1;
  }
  // /# embeds the window. If that fails, the player falls back to a window of its own.
  p.embedded = options.parent_window && EmbedWindowIn(p.window, static_cast<uint32_t>(options.parent_window));
  if (options.parent_window && !p.embedded)
    std::fprintf(stderr, "dovaplay: cannot play inside window %u (/#: an X11 window id); playing in a window of its own\n",
                 static_cast<uint32_t>(options.parent_window));
  if (options.hide_cursor) ShowUiCursor(false);
  if (services.install_sound) services.install_sound(options.waveout);
  if (services.load_volume) p.volume.level = services.load_volume();
  p.names = names;
  p.saved_names = names;
  std::string rest = names;
  TakeFirstName(&rest);
  // With several names /L repeats the whole list; with one name it counts that movie's plays.
  if (!rest.empty())
    p.list_loops = options.loop_count;
  else
    p.movie_loops = options.loop_count;
  if (!StartMovie(p)) return Exit(p, 1);

  int32_t budget = 0;
  for (;;) {
    UiMessage m;
    // Pending UI messages are handled first, one per pass, before any frame work.
    if (PeekUiMessage(&m)) {
      if (m.kind == UiMessageKind::kQuit) break;
      HandleMessage(p, m);
      continue;
    }
    int due_later = p.movie ? NotYetDue(p.movie) : 1;
    if (p.show_now) due_later = 0;
    // The loop waits while the frame is not yet due (unless end_request is 1), once the window is
    // gone, or with no movie. Otherwise a pending end moves to the next movie, and failing that
    // the due frame is shown.
    if ((due_later && p.end_request != 1) || p.window_gone || !p.movie) {
      budget += WaitAllowance(p);
    } else if ((p.skip_request || p.end_request == 1) && !EndMovie(p)) {
      return Exit(p, 1);
    } else if (p.movie) {
      ShowFrame(p);
    }
    // Runs on every pass that handled no message, after the wait, end or frame step.
    RefreshOnScreenLine(p, false);
    Idle(p, &budget);
    FinishEndCard(p);
  }
  return Exit(p, 0);
}

}  // namespace dova
