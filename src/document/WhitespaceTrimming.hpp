#pragma once

#include <string>
#include <string_view>

namespace vorna {

// `text` (UTF-8) without the white space and line breaks at either end: ASCII spaces, tabs
// and line breaks, and the Unicode space separators and line and paragraph separators
// (U+0085, U+00A0, U+1680, U+2000...U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
// Inner characters and malformed bytes are kept as they are.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

}  // namespace vorna
