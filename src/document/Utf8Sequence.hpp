#pragma once

// UTF-8 as the JSON layer accepts it (RFC 3629): no overlong forms, no surrogates, nothing
// above U+10FFFF. Shared by the document text reader and writer so that both accept exactly
// what nlohmann-json accepts.

#include <cstddef>

namespace vorna::json {

// The length of the well-formed multi-byte sequence that starts at `at` (whose first byte is
// 0x80 or above), or 0 when the bytes before `end` are no such sequence.
inline std::size_t utf8SequenceLength(const unsigned char* at, const unsigned char* end) {
  const auto continuation = [&](std::size_t i, unsigned char low, unsigned char high) {
    return at + i < end && at[i] >= low && at[i] <= high;
  };
  const unsigned char lead = at[0];
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace vorna::json
