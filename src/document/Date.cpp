/*
 * Converts between seconds since 1970 and ISO-8601 text using the C++20 calendar types. Writing
 * splits the seconds into a day and a time of day, always in UTC; reading checks the fixed layout,
 * then the ranges, then the zone, and gives nothing at the first mismatch.
 */
#include "document/Date.hpp"

#include <charconv>
#include <chrono>
#include <cmath>

namespace vorna {

namespace {

using namespace std::chrono;

// Accepts exactly the given count of ASCII digits: a sign, a space or a text that ends too early
// gives none.
std::optional<int> readNumber(std::string_view text, std::size_t pos, std::size_t digits) {
  if (pos + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The sign goes before the zeros and is not counted in the width, so -5 at width 4 becomes
// "-0005".
void appendPadded(std::string& out, long long value, int width) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
  (void)ec;
  const auto length = static_cast<int>(end - buffer);
  if (value < 0) out.push_back('-');
  for (int i = length; i < width; ++i) out.push_back('0');
  out.append(buffer, end);
}

}  // namespace

Date Date::now() {
  const auto since = system_clock::now().time_since_epoch();
  return Date(duration<double>(since).count());
}

Date Date::wholeSeconds() const { return Date(std::floor(seconds_)); }

std::string Date::iso8601() const {
  // Floor rather than a cast, which would round towards zero: -0.5 becomes -1, written as
  // 1969-12-31T23:59:59Z.
  const auto total = static_cast<long long>(std::floor(seconds_));
  const sys_seconds tp{seconds{total}};
  // Flooring to days keeps the remainder between 0 and 86399 seconds, also before 1970.
  const auto day = floor<days>(tp);
  const year_month_day ymd{day};
  const hh_mm_ss time{tp - day};
  std::string out;
  out.reserve(20);
  appendPadded(out, static_cast<int>(ymd.year()), 4);
  out.push_back('-');
  appendPadded(out, static_cast<unsigned>(ymd.month()), 2);
  out.push_back('-');
  appendPadded(out, static_cast<unsigned>(ymd.day()), 2);
  out.push_back('T');
  appendPadded(out, time.hours().count(), 2);
  out.push_back(':');
  appendPadded(out, time.minutes().count(), 2);
  out.push_back(':');
  appendPadded(out, time.seconds().count(), 2);
  out.push_back('Z');
  return out;
}

std::optional<Date> Date::parseIso8601(std::string_view text) {
  // 19 characters of date and time plus at least "Z"; this also keeps the fixed indexes below
  // within the text.
  if (text.size() < 20) return std::nullopt;
  const auto y = readNumber(text, 0, 4);
  const auto mo = readNumber(text, 5, 2);
  const auto d = readNumber(text, 8, 2);
  const auto h = readNumber(text, 11, 2);
  const auto mi = readNumber(text, 14, 2);
  const auto s = readNumber(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  // A leap second written as 60 is refused.
  if (*h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // Catches days the month does not have, such as 2026-02-30.
  if (!ymd.ok()) return std::nullopt;

  long long offsetSeconds = 0;
  // The zone must follow the seconds directly, so "09:30:00.5Z" is refused.
  const std::string_view zone = text.substr(19);
  if (zone == "Z" || zone == "z") {
    offsetSeconds = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    const auto oh = readNumber(zone, 1, 2);
    const auto om = readNumber(zone, 4, 2);
    if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
    offsetSeconds = (*oh * 3600LL + *om * 60LL) * (zone[0] == '+' ? 1 : -1);
  } else {
    return std::nullopt;
  }
  const auto dayCount = sys_days{ymd}.time_since_epoch().count();
  // Local time minus its offset gives UTC: 10:30:00+01:00 has an offset of 3600 and becomes
  // 09:30:00Z. The subtraction may cross into another day.
  const long long total = dayCount * 86400LL + *h * 3600LL + *mi * 60LL + *s - offsetSeconds;
  return Date(static_cast<double>(total));
}

}  // namespace vorna
