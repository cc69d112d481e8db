/*
 * Checks the update reminder. ReminderDue decides from the build date, today and the last-check
 * text. RunVersionReminder asks through injected ReminderServices, opens the update page on yes
 * and records the check date in the profile. The ReminderRun fixture points XDG_CONFIG_HOME at a
 * fresh directory so the profile file lands there, and swaps the clock, dialog, page opener and
 * sleep for recorders.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/profile.h"
#include "player/version_reminder.h"

namespace dova {
namespace {

constexpr const char kBuild[] = "2002-06-24";

// The expectations fit a count of 30-day months. 2002-06-24 to 2002-08-24 is 60 days and not due,
// while one day more is due. 2002-12-01 to 2003-01-31 is also 60, while 2002-11-30 is 61. The old
// last-check dates keep the weekly rule out of it.
TEST(VersionReminder, DueOnlyMoreThanTwoMonthsAfterTheBuild) {
  EXPECT_FALSE(ReminderDue(kBuild, {2002, 8, 24}, "2002-06-24"));
  EXPECT_TRUE(ReminderDue(kBuild, {2002, 8, 25}, "2002-06-24"));
  EXPECT_FALSE(ReminderDue("2002-12-01", {2003, 1, 31}, "2000-01-01"));
  EXPECT_TRUE(ReminderDue("2002-11-30", {2003, 1, 31}, "2000-01-01"));
}

TEST(VersionReminder, AtMostOnceAWeekCountingThirtyDayMonths) {
  struct {
    LocalDate today;
    const char* last;
    bool due;
  } cases[] = {
      {{2002, 9, 20}, "2002-09-13", false}, {{2002, 9, 20}, "2002-09-12", true},
      {{2002, 9, 3}, "2002-08-26", false},  {{2002, 9, 3}, "2002-08-25", true},
      {{2003, 1, 2}, "2002-12-25", false},  {{2003, 1, 2}, "2002-12-24", true},
  };
  // A check is due again only after more than 7 days in the same count. 2002-08-26 to 2002-09-03
  // is 7 even though August has 31 days, and 2002-12-25 to 2003-01-02 crosses the year at 7.
  for (auto c : cases) EXPECT_EQ(ReminderDue(kBuild, c.today, c.last), c.due) << DateText(c.today) << ' ' << c.last;
}

// A temporary profile and recorded answers.
class ReminderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and test name keep runs and tests apart, and remove_all clears anything left from
    // an earlier run before the profile is read.
    dir_ = std::filesystem::temp_directory_path() /
           ("dovaplay_profile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    services_.today = [this] { return today_; };
    services_.ask_yes_no = [this](const char* title, const char* text) {
      asked_.push_back(std::string(title) + "|" + text);
      return answer_;
    };
    services_.open_address = [this](const std::string& a) { opened_.push_back(a); };
    services_.sleep = [this](uint32_t ms) { slept_ += ms; };
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    unsetenv("XDG_CONFIG_HOME");
  }
  // The last argument caps the returned length, as the 3-character read of "/S /L2" below shows.
  // "none" means no check was stored.
  std::string LastCheck() { return GetProfileString("Vistrel", "LastVersionCheckDate", "none", 14); }

  std::filesystem::path dir_;
  ReminderServices services_;
  LocalDate today_{2002, 8, 25};
  bool answer_ = false;
  std::vector<std::string> asked_, opened_;
  uint32_t slept_ = 0;
};

TEST_F(ReminderRun, NoSuppressesItForAWeek) {
  EXPECT_EQ(RunVersionReminder(kBuild, "https://site", services_), ReminderOutcome::kDeclined);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], std::string(kReminderTitle) + "|" + kReminderText);
  EXPECT_EQ(LastCheck(), "2002-08-25");
  EXPECT_TRUE(opened_.empty());

  // 2002-08-25 to 2002-09-02 is 7 days, so not due. 2002-09-03 is the eighth day and asks again.
  today_ = {2002, 9, 2};
  EXPECT_EQ(RunVersionReminder(kBuild, "https://site", services_), ReminderOutcome::kNotDue);
  today_ = {2002, 9, 3};
  EXPECT_EQ(RunVersionReminder(kBuild, "https://site", services_), ReminderOutcome::kDeclined);
  EXPECT_EQ(asked_.size(), 2u);
  EXPECT_EQ(LastCheck(), "2002-09-03");
}

TEST_F(ReminderRun, YesOpensTheUpdatePageAndEnds) {
  answer_ = true;
  EXPECT_EQ(RunVersionReminder(kBuild, "https://site", services_), ReminderOutcome::kAccepted);
  // The page is the given site with the update script path and version query appended. A yes also
  // stores today's date.
  EXPECT_EQ(opened_, std::vector<std::string>{"https://site/scripts/dovaver.asp?ver=1.5J"});
  EXPECT_EQ(slept_, 250u);
  EXPECT_EQ(LastCheck(), "2002-08-25");
}

TEST_F(ReminderRun, NotBeforeTwoMonthsHavePassed) {
  today_ = {2002, 8, 24};
  EXPECT_EQ(RunVersionReminder(kBuild, "https://site", services_), ReminderOutcome::kNotDue);
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(LastCheck(), "none");
}

TEST_F(ReminderRun, ProfileKeepsOtherSectionsAndKeys) {
  std::filesystem::create_directories(dir_ / "dovaplay");
  // Section and key match regardless of case, and spaces around = are dropped. Writes keep the
  // comment, other sections and keys: a new key goes at the end of its section, and a second write
  // replaces its value in place.
  std::ofstream(dir_ / "dovaplay" / "profile.ini") << "; mine\n[Other]\nx=1\n\n[vistrel]\nDovaQuickPlay = /S /L2\n";
  EXPECT_EQ(GetProfileString("Vistrel", "dovaquickplay", "", 256), "/S /L2");
  EXPECT_EQ(GetProfileString("Vistrel", "DovaQuickPlay", "", 3), "/S ");
  EXPECT_EQ(RunVersionReminder(kBuild, "https://site", services_), ReminderOutcome::kDeclined);
  EXPECT_EQ(GetProfileString("Other", "x", "", 10), "1");
  EXPECT_EQ(GetProfileString("Vistrel", "DovaQuickPlay", "", 256), "/S /L2");
  EXPECT_EQ(LastCheck(), "2002-08-25");
  EXPECT_TRUE(WriteProfileString("Vistrel", "LastVersionCheckDate", "2002-09-30"));
  EXPECT_EQ(LastCheck(), "2002-09-30");
  std::ifstream in(dir_ / "dovaplay" / "profile.ini");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "; mine\n[Other]\nx=1\n\n[vistrel]\nDovaQuickPlay = /S /L2\nLastVersionCheckDate=2002-09-30\n");
}

}  // namespace
}  // namespace dova
