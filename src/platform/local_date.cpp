/*
 * Returns today's local date from localtime_r. DOVAPLAY_TODAY takes precedence when it parses as
 * three numbers with a month of 1 to 12 and a day of 1 to 31.
 */
#include "platform/local_date.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace dova {

LocalDate TodayLocalDate() {
  LocalDate d{};
  const char* forced = std::getenv("DOVAPLAY_TODAY");
  if (forced && std::sscanf(forced, "%4d-%2d-%2d", &d.year, &d.month, &d.day) == 3 && d.month >= 1 &&
      d.month <= 12 && d.day >= 1 && d.day <= 31)
    return d;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace dova
