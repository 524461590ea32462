/*
 * Converts between calendar fields, text and milliseconds counted from 1 January 1970.
 * DaysFromCivil and DateTimeFromEpochMs do opposite calendar arithmetic without a time zone, and
 * ParseDateTime goes through both to complete its result. Only LocalDateTime applies the system's
 * time zone.
 */
#include "platform/bios/clock.h"

#include <ctime>
#include <string>

namespace platform {

int64_t DaysFromCivil(int y, int m, int d) {
  // Howard Hinnant's well-known algorithm for the proleptic Gregorian calendar.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Years start in March here, so the leap day comes last and doesn't shift the other months: 1
  // March gives 0, 1 January 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1 January 1970, 4 * 146097 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

DateTime DateTimeFromEpochMs(int64_t ms) {
  // Rounds down before 1970 too, so rest is never negative: -1 ms becomes day -1 at 23:59:59.99.
  int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t rest = ms - days * 86400000;
  DateTime t;
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.hundredths = static_cast<int>(rest / 10 % 100);
  // The remainder can be as low as -6, and adding 11 keeps it positive. Day 0 gives 4, with Sunday
  // as 0 as in tm_wday.
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1 Jan 1970 was a Thursday
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing, so the era's last day, 146096, still falls in year
  // 399 and not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the March before them, so they get their year back.
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  return t;
}

// Ignores the weekday and checks no ranges: 31 April counts as 1 May.
int64_t EpochMsFromDateTime(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400000 + t.hour * 3600000LL +
         t.minute * 60000LL + t.second * 1000LL + t.hundredths * 10LL;
}

DateTime LocalDateTime(int64_t epochSeconds) {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.weekday = tm.tm_wday;
  return d;
}

namespace {

// Reads least to most digits at text[*at]; nullopt for fewer, or when more follow.
std::optional<int> Digits(std::string_view text, size_t* at, size_t least, size_t most) {
  size_t n = 0;
  int value = 0;
  while (*at + n < text.size() && n < most && text[*at + n] >= '0' && text[*at + n] <= '9')
    value = value * 10 + (text[*at + n++] - '0');
  // A longer run fails instead of being split, and *at then stays where it was.
  if (n < least || (*at + n < text.size() && text[*at + n] >= '0' && text[*at + n] <= '9'))
    return std::nullopt;
  *at += n;
  return value;
}

bool Expect(std::string_view text, size_t* at, std::string_view any) {
  if (*at >= text.size() || any.find(text[*at]) == std::string_view::npos) return false;
  ++*at;
  return true;
}

// The month must already be known to be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<DateTime> ParseDateTime(std::string_view text) {
  size_t at = 0;
  DateTime t;
  auto field = [&](int* into, size_t least, size_t most, std::string_view before) {
    if (!before.empty() && !Expect(text, &at, before)) return false;
    auto v = Digits(text, &at, least, most);
    if (v) *into = *v;
    return v.has_value();
  };
  if (!field(&t.year, 4, 4, "") || !field(&t.month, 1, 2, "-") || !field(&t.day, 1, 2, "-"))
    return std::nullopt;
  // The time may be left out, but once anything follows the date, all three fields are required.
  if (at < text.size() && (!field(&t.hour, 1, 2, " T") || !field(&t.minute, 1, 2, ":") ||
                           !field(&t.second, 1, 2, ":")))
    return std::nullopt;
  if (at != text.size()) return std::nullopt;
  // The dates a DOS directory entry can hold, and only real ones.
  if (t.year < 1980 || t.year > 2107 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  return DateTimeFromEpochMs(EpochMsFromDateTime(t));  // fills in the weekday
}

}  // namespace platform
