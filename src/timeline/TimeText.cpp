#include "timeline/TimeText.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace vorna {

std::string millisecondText(double seconds) {
  // The longest fixed form of a double: 309 integer digits, a sign, a point and three decimals.
  std::array<char, 330> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 3);
  return std::string(buffer.data(), result.ptr);
}

MillisecondKey millisecondKey(double seconds) {
  // Below a million seconds the product with 1000 is within 2^-23 of the exact one; away
  // from a half it therefore rounds exactly as the decimal text does.
  if (std::fabs(seconds) < 1e6) {
    const double scaled = seconds * 1000;
    const double nearest = std::round(scaled);
    if (std::fabs(std::fabs(scaled - nearest) - 0.5) > 1e-6) {
      const auto milliseconds = static_cast<std::int64_t>(nearest);
      return {milliseconds, milliseconds == 0 && std::signbit(seconds), {}};
    }
  }
  // Near a half, or far out: read the text itself.
  std::string text = millisecondText(seconds);
  std::string digits;
  for (const char c : text)
    if (c != '.') digits += c;
  std::int64_t milliseconds = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
  if (parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size())
    return {milliseconds, milliseconds == 0 && text.front() == '-', {}};
  return {0, false, std::move(text)};
}

}  // namespace vorna
