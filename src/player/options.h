// The player's switches: the values read from the option text, the help
// text, and the requests they make of the movie core and the display.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "player/option_text.h"

namespace dova {

constexpr int32_t kCentred = -3000;
// Display option bit: change the display mode before the window is made.
constexpr uint32_t kChangeDisplayMode = 0x00800000;

struct PlayerOptions {
  // Values as given (defaults when a switch is absent).
  int32_t loop_count = 1;             // /L: 0 = endless
  int32_t parent_window = 0;          // /#
  bool rate_given = false;            // /F
  Fraction rate{-1, -1};              // /F: 0/0 = as fast as possible
  int32_t track = 0;                  // /T
  int32_t read_speed = 0;             // /M
  int32_t read_ahead = -1;            // /E
  int32_t disabled_controls = 0;      // /U: 1 pause, 2 skip, 4 quit
  int32_t window_value = 0;           // /I
  bool waveout = false;               // /Z
  bool summary = false;               // /S
  bool statistics = false;            // /Q
  bool play_unfocused = false;        // /J
  bool black_background = false;      // /R
  bool hide_cursor = false;           // /C
  bool never_skip = false;            // /N
  bool no_readahead_fill = false;     // /G
  bool preload = false;               // /P
  bool no_reading_thread = false;     // /K
  int32_t display_value = 0;          // /A
  int32_t x = kCentred, y = kCentred;  // /X, /Y
  Fraction width{0, 0}, height{0, 0};  // /W, /H
  int32_t mode_value = 0;             // /D
  int32_t blit_value = 0;             // /B

  // Derived from the values above.
  int window_style = 0;  // 0 normal, 1 no caption, 2 no caption and no frame
  bool topmost = false;
  int scaling_mode = 0;  // 0 to 7 (7: none even if the movie names one)
  bool grayscale = false;
  uint32_t open_request = 0;
  uint32_t display_options = 0;
  int screen_width = 0, screen_height = 0;  // for full-screen stretching
  int mode_width = 0, mode_height = 0;      // /D resolution (0: keep)
  int mode_depth = 0;                       // /D depth: 16, 24, 32, 8 or a preference code 1 to 3
};

// What the option text comes from.
struct OptionSources {
  std::string resource;      // string resource 1, up to its first '~'
  std::string command_line;  // the program's arguments
  std::function<std::string()> quick_play;  // the profile's "DovaQuickPlay"
  int screen_width = 0, screen_height = 0;
  FileProbe probe = RegularFileExists;
};

// Reads every switch; names receives the text left over (the movie list).
// False when a switch is unknown or malformed or no name is left: the
// caller shows the help.
bool ReadOptions(const OptionSources& sources, PlayerOptions* options, std::string* names);

// True when an argument asks for the help (-h, --help, /?).
bool AsksForHelp(int argc, const char* const* argv);

// True when an argument asks for the version (--version).
bool AsksForVersion(int argc, const char* const* argv);

// The help text, lines separated by line feeds.
const std::string& HelpText();

// The keys beyond the original ones, as listed after the help text by --help.
const std::string& NewKeysText();

constexpr const char kHelpTitle[] = "Dova Video Player Help";

}  // namespace dova
