#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vorna {

// `seconds` with exactly three decimals and a point ("12.346", "-0.000"), rounded to the
// nearest millisecond, independent of the locale. Ids and keys are built from it.
std::string millisecondText(double seconds);

// A compact stand-in for millisecondText: two keys are equal exactly when the texts of
// their times are, but building one needs no text for ordinary times. For hashing and
// sorting many times at once.
struct MillisecondKey {
  std::int64_t milliseconds = 0;  // the text's digits without the point
  bool negativeZero = false;      // the text is "-0.000"
  std::string text;               // the whole text, only where it does not fit the integer

  friend bool operator==(const MillisecondKey&, const MillisecondKey&) = default;
  friend auto operator<=>(const MillisecondKey&, const MillisecondKey&) = default;
};

MillisecondKey millisecondKey(double seconds);

}  // namespace vorna
