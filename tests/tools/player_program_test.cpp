// dovaplay and dovatool pack as programs: exit codes, help, the reminder,
// and a packed movie that plays with no argument.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/run_command.h"

namespace dova {
namespace {

// Runs a command without a display, messages on stderr; returns its exit
// code and what it printed (both streams).
int RunShell(const std::string& command, std::string* output = nullptr) {
  // The subshell keeps the variable changes to this one command; with no DISPLAY or
  // WAYLAND_DISPLAY the player runs with no window system, and 2>&1 outside the parentheses merges
  // both streams in the order written.
  std::string full = "(unset DISPLAY WAYLAND_DISPLAY; export DOVAPLAY_MESSAGES=stderr; " + command + ") 2>&1";
  test::CommandResult r = test::RunCommandLine(full);
  if (output) *output = r.out;
  return r.status;
}

class PlayerProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id gives each test process its own folder; it is removed first so nothing from
    // an earlier run is found.
    dir_ = new std::string(::testing::TempDir() + "dova-player-" + std::to_string(getpid()));
    std::system(("rm -rf " + *dir_ + " && mkdir -p " + *dir_).c_str());
    ASSERT_EQ(RunShell(std::string(DOVAENC) + " --quiet --generate shapes --size 48x32 --frames 6 " + *dir_ + "/clip.dov"), 0);
  }
  static void TearDownTestSuite() {
    std::system(("rm -rf " + *dir_).c_str());
    delete dir_;
  }
  // The player with its profile in the test folder and the given date.
  static std::string Player(const std::string& args, const std::string& today = "2000-01-01") {
    // The assignments before the program apply to it alone: XDG_CONFIG_HOME keeps the profile
    // inside the test folder, and DOVAPLAY_TODAY sets the day the player takes as today.
    return "XDG_CONFIG_HOME=" + *dir_ + "/config DOVAPLAY_TODAY=" + today + " " + DOVAPLAY + " " + args;
  }
  static std::string* dir_;
};
std::string* PlayerProgram::dir_ = nullptr;

TEST_F(PlayerProgram, HelpAndExitCodes) {
  std::string out;
  EXPECT_EQ(RunShell(std::string(DOVAPLAY) + " --help", &out), 0);
  // rfind(text, 0) == 0 only matches at the very start, so the help must begin with these lines.
  EXPECT_EQ(out.rfind("DovaPlay  V 1.5J\n  SYNTAX: DovaPlay <Dova1 Dova2 ...> [/Switches]:\n", 0), 0u) << out;
  // /V prints the player's help and ends with exit code 1.
  EXPECT_EQ(RunShell(Player(*dir_ + "/clip /V"), &out), 1);
  EXPECT_EQ(out.rfind("Dova Video Player Help\nDovaPlay  V 1.5J\n", 0), 0u) << out;
  EXPECT_EQ(RunShell(Player(""), &out), 1);
  // "none" names no file in the test folder, so opening fails with the player's error message.
  EXPECT_EQ(RunShell("cd " + *dir_ + " && " + Player("none"), &out), 1);
  EXPECT_NE(out.find("Dova Error\nError opening file.\n"), std::string::npos) << out;
  // /S makes the player print a summary; all six frames of the clip must be counted.
  EXPECT_EQ(RunShell(Player(*dir_ + "/clip /S"), &out), 0);
  EXPECT_NE(out.find("Total frames played: 6\n"), std::string::npos) << out;
}

TEST_F(PlayerProgram, VersionAndTheNewKeysAfterTheOriginalHelp) {
  std::string out;
  EXPECT_EQ(RunShell(std::string(DOVAPLAY) + " --version", &out), 0);
  EXPECT_EQ(out.rfind("dovaplay 1.5J (built ", 0), 0u) << out;
  EXPECT_EQ(RunShell(std::string(DOVAPLAY) + " --help", &out), 0);
  EXPECT_NE(out.find("10=DirectDraw RGB system memory off-screen.\n  KEYS (besides Space, Enter, '.' and Esc):\n"
                     "    Left, Right\t- Back or forward 5 seconds.\n"),
            std::string::npos)
      << out;
}

TEST_F(PlayerProgram, ReminderOnceAWeekForFilesNeverForThePackedMovie) {
  std::string out, far = "2099-03-10";
  // With the day far from any stored check the first run shows the reminder; the second run on the
  // same day must not show it again, so the first run stored the check in the profile.
  ASSERT_EQ(RunShell(Player(*dir_ + "/clip.dov", far), &out), 0);
  EXPECT_NE(out.find("New version check...\nIt's been a while"), std::string::npos) << out;
  ASSERT_EQ(RunShell(Player(*dir_ + "/clip.dov", far), &out), 0);
  EXPECT_EQ(out.find("New version check..."), std::string::npos) << out;

  // pack joins clip.dov with a copy of the player into the program "self".
  ASSERT_EQ(RunShell(std::string(DOVATOOL) + " pack " + *dir_ + "/clip.dov " + *dir_ + "/self --player " + DOVAPLAY), 0);
  // A new, empty profile folder: the packed movie shows no reminder even with no check ever
  // stored.
  ASSERT_EQ(RunShell("XDG_CONFIG_HOME=" + *dir_ + "/fresh DOVAPLAY_TODAY=" + far + " " + *dir_ + "/self /S", &out), 0);
  EXPECT_EQ(out.find("New version check..."), std::string::npos) << out;
  EXPECT_NE(out.find("Total frames played: 6\n"), std::string::npos) << out;
}

TEST_F(PlayerProgram, PackedMoviePlaysWithItsSwitchesAndNoArgument) {
  std::string packed = *dir_ + "/packed", out;
  // The quotes pass "/S /L2" as one argument, stored in the packed program as its own switches.
  ASSERT_EQ(RunShell(std::string(DOVATOOL) + " pack " + *dir_ + "/clip.dov " + packed + " --switches \"/S /L2\" --player " +
                DOVAPLAY),
            0);
  FILE* f = std::fopen(packed.c_str(), "rb");
  ASSERT_TRUE(f);
  std::fseek(f, 0, SEEK_END);
  // The packed file's size must be a whole number of 512-byte blocks.
  EXPECT_EQ(std::ftell(f) % 512, 0);
  std::fclose(f);
  // pack must leave the output executable.
  EXPECT_EQ(access(packed.c_str(), X_OK), 0);
  ASSERT_EQ(RunShell(packed, &out), 0);
  // Run with no argument, the packed switches apply: 12 frames played, twice the clip's six.
  EXPECT_NE(out.find("Total frames played: 12\n"), std::string::npos) << out;
  // /-S given on the command line turns the packed /S off, so no summary is printed.
  ASSERT_EQ(RunShell(packed + " /-S", &out), 0);
  EXPECT_EQ(out.find("Total frames played"), std::string::npos) << out;
  // A packed player has no blank template left to pack into.
  EXPECT_EQ(RunShell(std::string(DOVATOOL) + " pack " + *dir_ + "/clip.dov " + *dir_ + "/again --player " + packed, &out), 1);
  EXPECT_NE(out.find("no unpatched option template"), std::string::npos) << out;
  // Given the packed program as its movie, pack refuses it as not a Dova file.
  EXPECT_EQ(RunShell(std::string(DOVATOOL) + " pack " + *dir_ + "/packed " + *dir_ + "/again --player " + DOVAPLAY, &out), 1);
  EXPECT_NE(out.find("Not a Dova file."), std::string::npos) << out;
}

}  // namespace
}  // namespace dova
