// The local calendar date. DOVAPLAY_TODAY=YYYY-MM-DD replaces it (scripts
// and tests of date-dependent behaviour).
#pragma once

namespace dova {

struct LocalDate {
  int year, month, day;
};

LocalDate TodayLocalDate();

}  // namespace dova
