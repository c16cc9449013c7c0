#include "timeline/TimeText.hpp"

#include <array>
#include <charconv>

namespace vorna {

std::string millisecondText(double seconds) {
  // The longest fixed form of a double: 309 integer digits, a sign, a point and three decimals.
  std::array<char, 330> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 3);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace vorna
