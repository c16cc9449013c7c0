/*
 * Formats doubles as plain fixed-point text, with the padded form built on the unpadded one.
 */
#include "ui/timeline/FixedPointText.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace vorna {

std::string fixedPointText(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // 400 characters hold the sign, the 309 integer digits of the largest double, the point and up
  // to 89 decimals.
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "inf";
  return {buffer.data(), result.ptr};
}

std::string zeroPaddedFixedPointText(double value, int width, int decimals) {
  std::string text = fixedPointText(value, decimals);
  if (!std::isfinite(value) || static_cast<int>(text.size()) >= width) return text;
  // Zeros go behind a minus sign: "-1.50" at width 6 becomes "-01.50".
  const std::size_t at = text.front() == '-' ? 1 : 0;
  text.insert(at, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

}  // namespace vorna
