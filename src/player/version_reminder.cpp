/*
 * Decides from the build date, today and the profile's last check date whether to offer a version
 * check. All three are compared as YYYY-MM-DD text, and a yes opens the version page.
 */
#include "player/version_reminder.h"

#include <cstdio>

#include "platform/profile.h"

namespace dova {
namespace {

constexpr const char kSection[] = "Vistrel";
constexpr const char kLastCheckKey[] = "LastVersionCheckDate";
constexpr const char kDefaultLastCheck[] = "2002-06-24";

LocalDate TwoMonthsBack(LocalDate d) {
  // Only the month shifts and the day is kept, so a February date goes to December of the year
  // before.
  if (d.month <= 2) return {d.year - 1, d.month + 10, d.day};
  return {d.year, d.month - 2, d.day};
}

LocalDate OneWeekBack(LocalDate d) {
  if (d.day > 7) return {d.year, d.month, d.day - 7};
  // Crossing into the month before adds 23 to the day, so day 3 becomes day 26.
  if (d.month == 1) return {d.year - 1, 12, d.day + 23};
  return {d.year, d.month - 1, d.day + 23};
}

}  // namespace

std::string DateText(const LocalDate& d) {
  char text[40];
  std::snprintf(text, sizeof text, "%04i-%02i-%02i", d.year, d.month, d.day);
  return text;
}

bool ReminderDue(const std::string& build_date, const LocalDate& today, const std::string& last_check) {
  // A build newer than two months before today is never due; an older one is due only when the
  // last check is more than a week old.
  if (build_date >= DateText(TwoMonthsBack(today))) return false;
  return last_check < DateText(OneWeekBack(today));
}

ReminderOutcome RunVersionReminder(const std::string& build_date, const std::string& site_root,
                                   const ReminderServices& services) {
  std::string last = GetProfileString(kSection, kLastCheckKey, kDefaultLastCheck, 14);
  if (!ReminderDue(build_date, services.today(), last)) return ReminderOutcome::kNotDue;
  // The date is stored before asking, so a declined reminder still waits a week.
  WriteProfileString(kSection, kLastCheckKey, DateText(services.today()).c_str());
  if (!services.ask_yes_no(kReminderTitle, kReminderText)) return ReminderOutcome::kDeclined;
  services.open_address(site_root + "/scripts/dovaver.asp?ver=1.5J");
  services.sleep(250);
  WriteProfileString(kSection, kLastCheckKey, DateText(services.today()).c_str());
  return ReminderOutcome::kAccepted;
}

}  // namespace dova
