#pragma once

#include <span>
#include <string>
#include <string_view>

// Text rules of the source catalogue, on UTF-8 strings. Invalid UTF-8 is read with
// replacement characters.
namespace vorna::catalog_text {

// `text` without leading and trailing Unicode white space and line breaks.
std::string trimmed(std::string_view text);

// `text` in Unicode normalisation form C.
std::string normalizedC(std::string_view text);

// Plain string order: code point by code point after canonical (NFC) normalisation, capital
// letters before small ones, with no regard to the user's language. Its strings compare
// equal when they are canonically equivalent.
int plainCompare(std::string_view a, std::string_view b);

// Natural order: plain order, except that runs of the digits 0-9 are compared by the number
// they write, so that "Window 2" comes before "Window 10". Between runs of equal value the
// one with fewer leading zeros comes first, where nothing else tells them apart. Its strings
// compare equal when they are canonically equivalent.
int naturalCompare(std::string_view a, std::string_view b);
// The same on texts already turned into code points by `codePoints`.
int naturalCompare(std::u32string_view a, std::u32string_view b);
// `text` after canonical (NFC) normalisation, as code points.
std::u32string codePoints(std::string_view text);

// Whether `text` contains `part`, ignoring case. An empty `part` is contained nowhere.
bool containsIgnoringCase(std::string_view text, std::string_view part);

}  // namespace vorna::catalog_text
