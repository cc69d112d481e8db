/*
 * Turns the option text into PlayerOptions and builds the help text. ReadOptions gathers the text
 * from the resource string and then the command line, applies the "/-X" cancels, and may append
 * the saved quick-play switches. It then runs ReadSwitches, which goes through kRules in order and
 * takes each switch into its PlayerOptions member. Derive then turns those raw values into window
 * style, scaling, open-request bits and display-mode fields. The blank-trimmed text that is left
 * becomes the movie list. HelpText builds its string from kHelp on the first call and keeps it.
 */
#include "player/options.h"

#include <cstring>
#include <initializer_list>

#include "core/movie.h"

namespace dova {
namespace {

// One switch of the scan table, read in table order (each recognised switch
// leaves the text before the next scan looks at it).
struct SwitchRule {
  char letter;
  enum Kind { kNumber, kFraction, kFlag } kind;
  // Only the member pointer that matches kind is read by ReadSwitches, so each rule must set that
  // one; the other two stay null.
  int32_t PlayerOptions::*number = nullptr;
  Fraction PlayerOptions::*fraction = nullptr;
  bool PlayerOptions::*flag = nullptr;
};

using P = PlayerOptions;
// The scans run in this order. Each switch a scan takes is erased from the text, so no later scan
// sees it, and anything left at the end counts as unknown.
const SwitchRule kRules[] = {
    {'l', SwitchRule::kNumber, &P::loop_count},
    {'#', SwitchRule::kNumber, &P::parent_window},
    {'f', SwitchRule::kFraction, nullptr, &P::rate},
    {'t', SwitchRule::kNumber, &P::track},
    {'m', SwitchRule::kNumber, &P::read_speed},
    {'e', SwitchRule::kNumber, &P::read_ahead},
    {'u', SwitchRule::kNumber, &P::disabled_controls},
    {'i', SwitchRule::kNumber, &P::window_value},
    {'z', SwitchRule::kFlag, nullptr, nullptr, &P::waveout},
    {'s', SwitchRule::kFlag, nullptr, nullptr, &P::summary},
    {'q', SwitchRule::kFlag, nullptr, nullptr, &P::statistics},
    {'j', SwitchRule::kFlag, nullptr, nullptr, &P::play_unfocused},
    {'r', SwitchRule::kFlag, nullptr, nullptr, &P::black_background},
    {'c', SwitchRule::kFlag, nullptr, nullptr, &P::hide_cursor},
    {'n', SwitchRule::kFlag, nullptr, nullptr, &P::never_skip},
    {'g', SwitchRule::kFlag, nullptr, nullptr, &P::no_readahead_fill},
    {'p', SwitchRule::kFlag, nullptr, nullptr, &P::preload},
    {'k', SwitchRule::kFlag, nullptr, nullptr, &P::no_reading_thread},
    {'a', SwitchRule::kNumber, &P::display_value},
    {'x', SwitchRule::kNumber, &P::x},
    {'y', SwitchRule::kNumber, &P::y},
    {'w', SwitchRule::kFraction, nullptr, &P::width},
    {'h', SwitchRule::kFraction, nullptr, &P::height},
    {'d', SwitchRule::kNumber, &P::mode_value},
    {'b', SwitchRule::kNumber, &P::blit_value},
};

// /D units: resolutions 1 to 13 (0 keeps the current one).
const int kModeSizes[14][2] = {{0, 0},     {320, 200}, {320, 240}, {320, 400},  {400, 300},
                               {480, 360}, {512, 384}, {640, 400}, {640, 480},  {800, 600},
                               {960, 720}, {1024, 768}, {1152, 864}, {1280, 1024}};
// /D hundreds: depth in bits, or 1 to 3 for the preference lists.
const int kModeDepths[7] = {16, 24, 32, 8, 1, 2, 3};

// Fills o from the text and checks ranges. It returns false when /D is negative, its units exceed
// 13 or its hundreds exceed 6, or when /A or /I is negative. For example, /D512 passes (units 12,
// hundreds 5), while /D714 fails because its units are 14.
bool ReadSwitches(OptionText* text, PlayerOptions* o) {
  for (const SwitchRule& r : kRules) {
    switch (r.kind) {
      case SwitchRule::kNumber:
        // A bare "/L" gives no number, so it is taken as a flag and means loop_count 0, endless.
        if (!text->TakeNumber(r.letter, &(o->*r.number)) && r.letter == 'l' && text->TakeFlag('l'))
          o->loop_count = 0;
        break;
      case SwitchRule::kFraction:
        // For /W and /H the OR adds false, which leaves rate_given untouched. Only /F marks the
        // rate as given.
        if (text->TakeFraction(r.letter, &(o->*r.fraction))) {
          o->rate_given |= r.letter == 'f';
        } else if (r.letter == 'f' && text->TakeFlag('f')) {
          // A bare "/F" sets the rate to 0/0, which the header documents as "as fast as possible".
          o->rate = {0, 0};
          o->rate_given = true;
        }
        break;
      case SwitchRule::kFlag:
        // Flags are always assigned, so an absent switch stores false.
        o->*r.flag = text->TakeFlag(r.letter);
        break;
    }
  }
  // For example, 208 splits into units 8 and hundreds 2. The test on mode_value >= 0 also stops a
  // negative value from producing negative units that would pass the later bounds checks.
  int units = o->mode_value % 100, hundreds = o->mode_value / 100;
  return o->mode_value >= 0 && units <= 13 && hundreds <= 6 && o->display_value >= 0 && o->window_value >= 0;
}

// Runs only after ReadSwitches has succeeded, because the table lookups below rely on its range
// checks.
void Derive(PlayerOptions* o) {
  // /R overrides /I and forces style 2. Otherwise /I101 gives style 1 with topmost set.
  o->window_style = o->black_background ? 2 : o->window_value % 100;
  o->topmost = o->window_value / 100 != 0;
  // Grayscale needs exactly 100 to 199 in /A. /A107 gives grayscale with scaling 7, and /A9 is
  // clamped to scaling 7.
  o->grayscale = o->display_value / 100 == 1;
  o->scaling_mode = o->display_value % 100 > 7 ? 7 : o->display_value % 100;

  uint32_t r = 0;
  if (o->rate_given) r |= kUseFrameRate;
  if (o->preload) r |= kPreload;
  if (o->track) r |= kKeepTrackRequest;
  if (o->grayscale) r |= kGrayscaleFlag;
  if (o->never_skip) r |= kNeverSkip;
  if (o->no_readahead_fill) r |= kNoReadAheadFill;
  if (o->read_speed) r |= kUseSimulatedSpeed;
  // -1 is the default, so any /E value, including 0, asks for read-ahead.
  if (o->read_ahead != -1) r |= kUseReadAhead;
  if (o->no_reading_thread) r |= kNoBackgroundReading;
  r |= static_cast<uint32_t>(o->scaling_mode) << kScaleModeShift;
  o->open_request = r;

  // The /B value is used as the low part of the display options, and the mode bit is ORed over it.
  o->display_options = static_cast<uint32_t>(o->blit_value);
  // /D0 changes nothing. /D208 asks for 640x480 at 32 bits. /D200 gives units 0, whose table row
  // is 0x0, so only the depth changes and the screen size given by the caller is kept for
  // full-screen stretching.
  if (o->mode_value) {
    int units = o->mode_value % 100;
    o->display_options |= kChangeDisplayMode;
    o->mode_width = kModeSizes[units][0];
    o->mode_height = kModeSizes[units][1];
    o->mode_depth = kModeDepths[o->mode_value / 100];
    if (units) o->screen_width = o->mode_width, o->screen_height = o->mode_height;
  }
}

// Strips leading and trailing bytes up to ' ', which covers control characters and blanks. The
// unsigned cast keeps bytes of 128 and above from counting as small negative values. An all-blank
// string yields an empty result.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Help lines: the switch with its argument marks and its description lines.
struct HelpLine {
  // The switch with its argument marks, padded to four columns when printed.
  const char* marks;
  // The first entry sits beside the marks; each further entry is a continuation line.
  std::initializer_list<const char*> text;
};

const HelpLine kHelp[] = {
    {"/P", {"Preload the entire Dova video into memory."}},
    {"/L##", {"Loop the animation (just/L for infinite)."}},
    {"/F#.#", {"Use this frame rate (just /F for fast)."}},
    {"/T##", {"Play the specified sound track."}},
    {"/Z", {"Use waveOut instead of DirectSound for audio output."}},
    {"/S", {"Show the playback summary when finished."}},
    {"/X##", {"Specifies the X coordinate of the playback."}},
    {"/Y##", {"Specifies the Y coordinate of the playback."}},
    {"/W#.#",
     {"Stretch to this width in pixels (can be slow). Use negative numbers for",
      "scaling (i.e. for 2x, use '/w-2').  For full screen, use -1 ('/w-1')."}},
    {"/H#.#", {"Stretch to this height in pixels (can be slow)."}},
    {"/R", {"Fill the screen with a black background."}},
    {"/C", {"Hide the cursor when in the Dova window."}},
    {"/M##", {"Simulate this read speed (in bytes/second)."}},
    {"/E##", {"Specified the amount of memory for read buffering."}},
    {"/G", {"Don't load the read buffer when opening the Dova (faster opening)."}},
    {"/K", {"Do not use multi-threaded device reading."}},
    {"/U##", {"Disable controls: 1=pause, 2=skip, 4=quit."}},
    {"/N", {"Never skip frames when falling behind."}},
    {"/Q", {"Show run-time playback statistics."}},
    {"/J", {"Don't pause the video when the focus is lost."}},
    {"/I#", {"Window style: 0=normal, 1=no caption, 2=nothing.  Add 100 for always-on-top."}},
    {"/A##",
     {"Display options: 1=2x height doubled, 2=2x height interlaced, 3=2x width doubled,",
      "4=2x width and height doubled, 5=2x width and height interlaced,",
      "6=1x height interlaced, 7=force none. Add 100 for grayscale."}},
    {"/D##",
     {"Display resolution: 1=320x200, 2=320x240, 3=320x400, 4=400x300, 5=480x360,",
      "6=512x384, 7=640x400, 8=640x480, 9=800x600, 10=960x720, 11=1024x768,",
      "12=1152x864, 13=1280x1024. To set the color depth, add: 0 for 16-bit,",
      "100 for 24-bit, 200 for 32-bit, 300 for 8-bit, 400 for at least",
      "high-color (16, 32, then 24), 500 to try true-color (32, 24, then 16),",
      "and 600 for true-color only (32, then 24)."}},
    {"/B##",
     {"Blitting style: 0=Automatic, 1=DirectDraw primary display (best quality,",
      "very fast), 2=DIBSection (best quality, most compatible), 3=YV12 overlay,",
      "4=YUY2 overlay, 5=UYVY overlay, 6=YV12 off-screen, 7=YUY2 off-screen,",
      "8=UYVY off-screen, 9=DirectDraw RGB video memory off-screen,",
      "10=DirectDraw RGB system memory off-screen."}},
};

// Lines are joined with '\n' and there is no trailing line feed.
std::string BuildHelp() {
  std::string h = "DovaPlay  V 1.5J\n  SYNTAX: DovaPlay <Dova1 Dova2 ...> [/Switches]:";
  for (const HelpLine& line : kHelp) {
    std::string marks = line.marks;
    // Pads "/P" to "/P  ", so every description starts at the same tab stop after the marks.
    if (marks.size() < 4) marks.resize(4, ' ');
    bool first = true;
    for (const char* t : line.text) {
      h += first ? "\n    " + marks + "\t- " : std::string("\n    \t    ");
      h += t;
      first = false;
    }
  }
  return h;
}

}  // namespace

bool ReadOptions(const OptionSources& sources, PlayerOptions* options, std::string* names) {
  *options = PlayerOptions{};
  OptionText text(sources.probe);
  // Resource text comes first, so a "/-X" on the command line also cancels resource switches with
  // letter X.
  text.Append(sources.resource);
  text.Append(sources.command_line);
  std::string cancelled = text.ApplyCancels();
  // TakeQuickPlay runs before the callback test. "/!" is therefore removed even when there is no
  // saved text, and it is not left over as an unknown switch.
  if (text.TakeQuickPlay() && sources.quick_play) {
    // Saved switches come last; a cancel on the command line withdraws them too.
    OptionText saved(sources.probe);
    // At most 256 characters of the saved text are used. They are marked as switches in their own
    // OptionText before the command-line cancels strip them.
    saved.Append(sources.quick_play().substr(0, 256));
    saved.RemoveSwitches(cancelled);
    text.Append(saved.text());
  }
  // Set before Derive, which overwrites them with the /D resolution when units are nonzero.
  options->screen_width = sources.screen_width;
  options->screen_height = sources.screen_height;
  *names = text.text();
  if (!ReadSwitches(&text, options)) return false;
  Derive(options);
  *names = Trim(text.text());
  // False when a switch start is still left (unknown or malformed) or when no name remains after
  // trimming.
  return !text.HasSwitchLeft() && !names->empty();
}

bool AsksForHelp(int argc, const char* const* argv) {
  // Starts at index 0, so every argv entry is compared, each exactly as given.
  for (int i = 0; i < argc; ++i)
    if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "/?"))
      return true;
  return false;
}

bool AsksForVersion(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i)
    if (!std::strcmp(argv[i], "--version")) return true;
  return false;
}

// Built once on first call; every call returns the same string.
const std::string& NewKeysText() {
  static const std::string keys =
      "  KEYS (besides Space, Enter, '.' and Esc):\n"
      "    Left, Right\t- Back or forward 5 seconds.\n"
      "    Down, Up\t- Back or forward 60 seconds.\n"
      "    Home\t- Back to the start.\n"
      "    9 or /\t- Lower the volume.\n"
      "    0 or *\t- Raise the volume.\n"
      "    M\t- Mute or unmute the sound.\n"
      "    S\t- Save the picture as a PNG file beside the movie.\n"
      "    F\t- Full screen on or off (also a double click; Esc leaves it).\n"
      "  A .dov file dropped on the window plays next.";
  return keys;
}

const std::string& HelpText() {
  // BuildHelp runs only on the first call.
  static const std::string help = BuildHelp();
  return help;
}

}  // namespace dova
