// The new-version reminder: offered before a movie opened by path when the
// player's build is more than two months old, at most about once a week.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/local_date.h"

namespace dova {

constexpr const char kReminderTitle[] = "New version check...";
constexpr const char kReminderText[] =
    "It's been a while since you checked for a more recent Dova version.\n\nWould you like to check for "
    "a newer version of Dova on the Internet?\n\nIf you choose to check for a new version, Dova will close "
    "to allow the update to install.";

// "YYYY-MM-DD".
std::string DateText(const LocalDate& date);

// True when the reminder is due today: the build date is earlier than two
// months back and the last check earlier than one week back (every month
// counted as 30 days for the week).
bool ReminderDue(const std::string& build_date, const LocalDate& today, const std::string& last_check);

// What the reminder needs from the platform; tests replace each part.
struct ReminderServices {
  std::function<LocalDate()> today = TodayLocalDate;
  std::function<bool(const char* title, const char* text)> ask_yes_no;
  std::function<void(const std::string& address)> open_address;
  std::function<void(uint32_t ms)> sleep;
};

enum class ReminderOutcome { kNotDue, kDeclined, kAccepted };

// Runs the reminder against the profile's "LastVersionCheckDate". On
// kAccepted the update page was opened and the player is to end (exit code 1).
ReminderOutcome RunVersionReminder(const std::string& build_date, const std::string& site_root,
                                   const ReminderServices& services);

}  // namespace dova
