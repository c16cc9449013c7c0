#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// A point in time as seconds since 1970-01-01T00:00:00Z. Documents store dates as ISO-8601
// UTC in whole seconds ("2026-03-01T09:30:00Z"), so a date read back from a file is whole.
class Date {
 public:
  constexpr Date() = default;
  constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}

  static Date now();

  double secondsSince1970() const { return seconds_; }
  Date addingSeconds(double seconds) const { return Date(seconds_ + seconds); }
  // The date truncated to whole seconds (what a document round trip keeps).
  Date wholeSeconds() const;

  // "YYYY-MM-DDTHH:MM:SSZ", always UTC, fractions dropped.
  std::string iso8601() const;
  // Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a "+HH:MM"/"-HH:MM" offset.
  static std::optional<Date> parseIso8601(std::string_view text);

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;

 private:
  double seconds_ = 0;
};

}  // namespace vorna
