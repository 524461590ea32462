// Date and time as DOS gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int weekday = 2;  // 0 Sunday; 1 Jan 1980 was a Tuesday
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Parses "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (or with a T between): a real date from
// 1980-01-01 to 2107-12-31, the range DOS dates hold, and nothing after it; nullopt otherwise.
std::optional<DateTime> ParseDateTime(std::string_view text);

// A host time (seconds since the epoch) as the local date and time.
DateTime LocalDateTime(int64_t epochSeconds);

// Days since 1 Jan 1970 and back, for virtual clocks that advance a start time.
int64_t DaysFromCivil(int year, int month, int day);
DateTime DateTimeFromEpochMs(int64_t ms);
int64_t EpochMsFromDateTime(const DateTime& t);

}  // namespace platform
