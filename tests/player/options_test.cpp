/*
 * Tests how the player reads its command line. ReadOptions turns an OptionSources into
 * PlayerOptions plus a text of movie names; the sources are a resource string, the command line, a
 * quick-play callback, the screen size and a probe for existing files. It returns false where the
 * help should be shown. TakeFirstName and ParseMovieName then split that text into names and sort
 * each into a plain path, an offset inside the player's own program or an offset inside another
 * file. Further cases cover the help switches, rejoining argv and the exact lines of the help
 * text.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "core/movie.h"
#include "player/name_list.h"
#include "player/options.h"

namespace dova {
namespace {

// Reads a command line as the player does, with a made-up set of existing files.
struct Read {
  // False when ReadOptions rejected the line, which is the case the tests call asking for the
  // help.
  bool valid;
  PlayerOptions o;
  std::string names;
};

// The resource text is read along with the command line, the quick-play text is offered only
// through a callback, and only the paths in files exist as far as the probe is concerned.
Read ReadLine(const std::string& line, const std::string& resource = "",
              const std::string& quick_play = "", std::set<std::string> files = {}) {
  OptionSources s;
  s.resource = resource;
  s.command_line = line;
  // The lambdas capture by value, so they stay usable after this function's arguments are gone.
  s.quick_play = [quick_play] { return quick_play; };
  s.screen_width = 1024;
  s.screen_height = 768;
  s.probe = [files](const std::string& p) { return files.count(p) > 0; };
  Read r;
  r.valid = ReadOptions(s, &r.o, &r.names);
  return r;
}

// TakeFirstName shortens the text it is given, so the loop takes names off the front until none is
// left.
std::vector<std::string> Names(std::string text) {
  std::vector<std::string> names;
  while (!text.empty()) names.push_back(TakeFirstName(&text));
  return names;
}

TEST(Options, DefaultsWhenOnlyANameIsGiven) {
  Read r = ReadLine("movie");
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.o.loop_count, 1);
  EXPECT_FALSE(r.o.rate_given);
  EXPECT_EQ(r.o.read_ahead, -1);
  EXPECT_EQ(r.o.x, kCentred);
  EXPECT_EQ(r.o.y, kCentred);
  EXPECT_EQ(r.o.width.numerator, 0);
  EXPECT_EQ(r.o.open_request, 0u);
  EXPECT_EQ(r.o.display_options, 0u);
  EXPECT_EQ(r.names, "movie");
}

TEST(Options, LoopForms) {
  struct {
    const char* line;
    int32_t loops;
  } cases[] = {{"m", 1}, {"m /L", 0}, {"m /L0", 0}, {"m /L3", 3}, {"/l3 m", 3}};
  for (auto c : cases) {
    Read r = ReadLine(c.line);
    ASSERT_TRUE(r.valid) << c.line;
    EXPECT_EQ(r.o.loop_count, c.loops) << c.line;
    EXPECT_EQ(r.names, "m") << c.line;
  }
}

TEST(Options, FractionsOfRateWidthAndHeight) {
  struct {
    const char* line;
    Fraction rate, width;
  } cases[] = {
      {"m /F", {0, 0}, {0, 0}},           {"m /F15", {15, 1}, {0, 0}},
      {"m /F29.97", {2997, 100}, {0, 0}}, {"m /F30;1.001", {30000, 1001}, {0, 0}},
      {"m /F25.0", {25, 1}, {0, 0}},      {"m /w-2", {-1, -1}, {-2, 1}},
      {"m /w-1", {-1, -1}, {-1, 1}},      {"m /w320", {-1, -1}, {320, 1}},
      {"m /w-1.5", {-1, -1}, {-3, 2}},    {"m /F0;0", {0, 1}, {0, 0}},
  };
  // Rate -1/-1 means no /F at all and a bare /F gives 0/0. Decimals become a fraction over a power
  // of ten (29.97 gives 2997/100) unless only zeros follow the point (25.0 gives 25/1). a;b is a
  // over b, so 30;1.001 becomes 30000/1001. A negative width, as in -1.5 giving -3/2, keeps its
  // sign.
  for (auto c : cases) {
    Read r = ReadLine(c.line);
    ASSERT_TRUE(r.valid) << c.line;
    EXPECT_EQ(r.o.rate.numerator, c.rate.numerator) << c.line;
    EXPECT_EQ(r.o.rate.denominator, c.rate.denominator) << c.line;
    // rate_given and the kUseFrameRate request bit both follow whether any /F appeared, a bare one
    // included.
    EXPECT_EQ(r.o.rate_given, c.rate.numerator != -1) << c.line;
    EXPECT_EQ((r.o.open_request & kUseFrameRate) != 0, c.rate.numerator != -1) << c.line;
    EXPECT_EQ(r.o.width.numerator, c.width.numerator) << c.line;
    EXPECT_EQ(r.o.width.denominator, c.width.denominator) << c.line;
  }
  Read h = ReadLine("m /H2;3");
  EXPECT_EQ(h.o.height.numerator, 2);
  EXPECT_EQ(h.o.height.denominator, 3);
}

TEST(Options, MalformedOrUnknownSwitchesOrNoNameAskForTheHelp) {
  // Rejected lines: an unknown switch letter, a non-numeric /L count, /V without a value, no movie
  // name, an empty line, /D numbers outside its table (14, 700 and -1) and a repeated /S.
  for (const char* line : {"m /Q1", "m /Lx", "m /V", "/S", "", "m /D14", "m /D700", "m /D-1", "m /S /S"})
    EXPECT_FALSE(ReadLine(line).valid) << line;
}

TEST(Options, RequestFlagsFromSwitches) {
  Read r = ReadLine("m /P /T5 /N /G /M1000 /E4096 /K /A104");
  ASSERT_TRUE(r.valid);
  // Each switch adds its own bit to open_request, and the switches that take numbers also store
  // the number.
  EXPECT_EQ(r.o.open_request, 0x2000u | 0x4000u | 0x80000u | 0x200000u | 0x400000u | 0x1000000u |
                                  0x8000000u | 0x20000u | 0x40000000u);
  EXPECT_EQ(r.o.track, 5);
  EXPECT_EQ(r.o.read_speed, 1000);
  EXPECT_EQ(r.o.read_ahead, 4096);
  EXPECT_TRUE(r.o.grayscale);
  EXPECT_EQ(r.o.scaling_mode, 4);
  // The /A value is not stored as given: 104 yields mode 4 and 9 yields 7.
  EXPECT_EQ(ReadLine("m /A9").o.scaling_mode, 7);
  // /E0 still sets the read-ahead request bit, and no other bit.
  EXPECT_EQ(ReadLine("m /E0").o.open_request, kUseReadAhead);
}

TEST(Options, WindowStyleAndFlags) {
  Read r = ReadLine("m /I101 /Z /S /Q /J /C /U6 /X10 /Y-20 /B2");
  ASSERT_TRUE(r.valid);
  // /I101 splits into style 1 plus 100 for always on top, as the help line for /I puts it.
  EXPECT_EQ(r.o.window_style, 1);
  EXPECT_TRUE(r.o.topmost);
  EXPECT_TRUE(r.o.waveout && r.o.summary && r.o.statistics && r.o.play_unfocused && r.o.hide_cursor);
  EXPECT_FALSE(r.o.black_background);
  EXPECT_EQ(r.o.disabled_controls, 6);
  EXPECT_EQ(r.o.x, 10);
  EXPECT_EQ(r.o.y, -20);
  EXPECT_EQ(r.o.display_options, 2u);
  // /R on its own selects style 2.
  EXPECT_EQ(ReadLine("m /R").o.window_style, 2);
}

TEST(Options, DisplayModeTables) {
  struct {
    const char* line;
    int width, height, depth, screen_width;
  } cases[] = {
      {"m /D8", 640, 480, 16, 640},   {"m /D113", 1280, 1024, 24, 1280}, {"m /D200", 0, 0, 32, 1024},
      {"m /D301", 320, 200, 8, 320},  {"m /D611", 1024, 768, 3, 1024},   {"m /D509", 800, 600, 2, 800},
  };
  // Each /D number picks width, height and depth from a table and sets kChangeDisplayMode. /D200
  // leaves the size at 0, and screen_width then takes the 1024 passed as the screen width.
  for (auto c : cases) {
    Read r = ReadLine(c.line);
    ASSERT_TRUE(r.valid) << c.line;
    EXPECT_EQ(r.o.mode_width, c.width) << c.line;
    EXPECT_EQ(r.o.mode_height, c.height) << c.line;
    EXPECT_EQ(r.o.mode_depth, c.depth) << c.line;
    EXPECT_EQ(r.o.screen_width, c.screen_width) << c.line;
    EXPECT_EQ(r.o.display_options, kChangeDisplayMode) << c.line;
  }
}

TEST(Options, CancellingWithdrawsPrefixAndSavedSwitches) {
  // /-S on the command line withdraws an /S that came from the resource text, while the resource's
  // name stays.
  Read packed = ReadLine("/-S", ":346624 /S");
  ASSERT_TRUE(packed.valid);
  EXPECT_FALSE(packed.o.summary);
  EXPECT_EQ(packed.names, ":346624");

  // With an empty command line the resource's switches apply just as they stand.
  Read kept = ReadLine("", ":346624 /S /L2");
  EXPECT_TRUE(kept.o.summary);
  EXPECT_EQ(kept.o.loop_count, 2);

  // /! appends the quick-play text, and a /-Q earlier on the line still cancels the quick-play's
  // /Q, while its /S stays.
  Read saved = ReadLine("m /! /-Q", "", "/Q /S");
  ASSERT_TRUE(saved.valid);
  EXPECT_FALSE(saved.o.statistics);
  EXPECT_TRUE(saved.o.summary);

  // A bare /- is neither a switch nor a name: m is the only name left.
  Read cut = ReadLine("m /S /-");
  ASSERT_TRUE(cut.valid);
  EXPECT_TRUE(cut.o.summary);
  EXPECT_EQ(Names(cut.names), std::vector<std::string>{"m"});
}

TEST(Options, QuickPlayIsAppendedOnlyOnRequest) {
  // The quick-play switches are read only when the line holds /!.
  EXPECT_TRUE(ReadLine("m /!", "", "/S /L4").o.summary);
  EXPECT_EQ(ReadLine("m /!", "", "/S /L4").o.loop_count, 4);
  EXPECT_FALSE(ReadLine("m", "", "/S").o.summary);
}

TEST(Options, SlashStartsASwitchOnlyAtAWordStartOrBehindASwitch) {
  // A slash right after a switch's value starts the next switch, so /L3/S is two switches.
  Read chained = ReadLine("m /L3/S");
  ASSERT_TRUE(chained.valid);
  EXPECT_EQ(chained.o.loop_count, 3);
  EXPECT_TRUE(chained.o.summary);

  // A slash inside a word that began as a name stays part of that name.
  Read relative = ReadLine("films/new/clip /S");
  ASSERT_TRUE(relative.valid);
  EXPECT_TRUE(relative.o.summary);
  EXPECT_EQ(relative.names, "films/new/clip");

  // Quotes keep a blank inside a path; the names text keeps the quotes, and TakeFirstName removes
  // them later.
  Read quoted = ReadLine("\"/home/a b/m.dov\" /L2");
  ASSERT_TRUE(quoted.valid);
  EXPECT_EQ(quoted.names, "\"/home/a b/m.dov\"");

  // A dash works as the switch sign too, with letters in either case.
  Read dashes = ReadLine("-L3 -s m");
  ASSERT_TRUE(dashes.valid);
  EXPECT_EQ(dashes.o.loop_count, 3);
  EXPECT_TRUE(dashes.o.summary);
}

TEST(Options, AWordNamingAnExistingFileIsAlwaysAName) {
  std::set<std::string> files = {"/srv/Films/s.dov", "/q/l3.dov"};
  // The probe finds this word as a file, so it is a name even though it starts with a slash.
  Read absolute = ReadLine("/srv/Films/s.dov /S", "", "", files);
  ASSERT_TRUE(absolute.valid);
  EXPECT_TRUE(absolute.o.summary);
  EXPECT_EQ(Names(absolute.names), std::vector<std::string>{"/srv/Films/s.dov"});

  Read without_extension = ReadLine("/q/l3 /L2", "", "", files);
  ASSERT_TRUE(without_extension.valid);
  EXPECT_EQ(without_extension.o.loop_count, 2);
  EXPECT_EQ(Names(without_extension.names), std::vector<std::string>{"/q/l3"});
  // The name is passed on without .dov, and ParseMovieName adds the extension when it turns it
  // into a path.
  EXPECT_EQ(ParseMovieName("/q/l3").path, "/q/l3.dov");

  // Without the file the same word is two chained switches.
  Read switches = ReadLine("/q/l3 m", "", "", {});
  ASSERT_TRUE(switches.valid);
  // Read as switches, /q sets statistics and /l3 the loop count, m being the name.
  EXPECT_TRUE(switches.o.statistics);
  EXPECT_EQ(switches.o.loop_count, 3);
  // A slash word that is neither an existing file nor a valid run of switches makes the line
  // invalid.
  EXPECT_FALSE(ReadLine("/nonexistent/m.dov", "", "", {}).valid);
}

TEST(Options, HelpRequests) {
  const char* asks[][2] = {{"m", "-h"}, {"--help", "m"}, {"/?", "x"}};
  // -h, --help or /? in either argument asks for help.
  for (auto& a : asks) EXPECT_TRUE(AsksForHelp(2, a)) << a[0] << ' ' << a[1];
  const char* plain[] = {"m", "/S"};
  EXPECT_FALSE(AsksForHelp(2, plain));
}

TEST(Options, JoinedArgumentsKeepBlankNamesTogether) {
  const char* argv[] = {"my movie.dov", "/S", "", "b"};
  // An argument with a blank in it, or an empty one, is quoted, so the joined line splits back
  // into the same words.
  EXPECT_EQ(JoinCommandLine(4, argv), "\"my movie.dov\" /S \"\" b");
}

TEST(NameList, NamesAndSeparators) {
  // Only a comma standing alone between blanks separates names; a comma inside a word is part of
  // it, and an unclosed quote runs to the end of the text.
  EXPECT_EQ(Names("a.dov b.dov"), (std::vector<std::string>{"a.dov", "b.dov"}));
  EXPECT_EQ(Names("a.dov , b.dov"), (std::vector<std::string>{"a.dov", "b.dov"}));
  EXPECT_EQ(Names("a.dov,b.dov"), (std::vector<std::string>{"a.dov,b.dov"}));
  EXPECT_EQ(Names("  \"my movie\" , b  "), (std::vector<std::string>{"my movie", "b"}));
  EXPECT_EQ(Names("\"open quote rest"), (std::vector<std::string>{"open quote rest"}));
}

TEST(NameList, NameForms) {
  struct {
    const char* name;
    MovieName::Kind kind;
    const char* path;
    uint64_t offset;
  } cases[] = {
      {"movie", MovieName::kPath, "movie.dov", 0},
      {"movie.dov", MovieName::kPath, "movie.dov", 0},
      {"dir.old\\movie", MovieName::kPath, "dir.old\\movie.dov", 0},
      {"dir.old/movie", MovieName::kPath, "dir.old/movie.dov", 0},
      {"/abs/dir.x/clip.avi", MovieName::kPath, "/abs/dir.x/clip.avi", 0},
      {":346624", MovieName::kOwnProgram, "", 346624},
      {"films/all.bin|4096", MovieName::kInsideFile, "films/all.bin", 4096},
      {":12x", MovieName::kPath, ":12x.dov", 0},
  };
  // A name with no extension gets .dov, and a dot in a directory part does not count as one.
  // :digits is an offset into the own program and path|digits an offset inside that file. A colon
  // followed by anything but digits is an ordinary path.
  for (auto c : cases) {
    MovieName m = ParseMovieName(c.name);
    EXPECT_EQ(m.kind, c.kind) << c.name;
    EXPECT_EQ(m.path, c.path) << c.name;
    EXPECT_EQ(m.offset, c.offset) << c.name;
  }
}

TEST(HelpText, LinesAsShownToTheUser) {
  std::vector<std::string> lines;
  std::stringstream in(HelpText());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The help text has 38 lines in all.
  ASSERT_EQ(lines.size(), 2u + 24u + 1u + 2u + 5u + 4u);
  EXPECT_EQ(lines[0], "DovaPlay  V 1.5J");
  EXPECT_EQ(lines[1], "  SYNTAX: DovaPlay <Dova1 Dova2 ...> [/Switches]:");
  EXPECT_EQ(lines[2], "    /P  \t- Preload the entire Dova video into memory.");
  EXPECT_EQ(lines[3], "    /L##\t- Loop the animation (just/L for infinite).");
  EXPECT_EQ(lines[4], "    /F#.#\t- Use this frame rate (just /F for fast).");
  // A long entry goes on in a line that starts with a tab, as the /W entry does.
  EXPECT_EQ(lines[10], "    /W#.#\t- Stretch to this width in pixels (can be slow). Use negative numbers for");
  EXPECT_EQ(lines[11], "    \t    scaling (i.e. for 2x, use '/w-2').  For full screen, use -1 ('/w-1').");
  EXPECT_EQ(lines[23], "    /I# \t- Window style: 0=normal, 1=no caption, 2=nothing.  Add 100 for always-on-top.");
  EXPECT_EQ(lines.back(), "    \t    10=DirectDraw RGB system memory off-screen.");
}

}  // namespace
}  // namespace dova
