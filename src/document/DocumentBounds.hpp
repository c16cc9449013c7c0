#pragma once

// The largest values the documents hold. Each lies far beyond anything the app writes, so a
// document beyond one is damaged or made by something else; reading it is a decoding error
// with a text that says which value and why, instead of a project that takes an export days
// of frames or a name that takes the home screen minutes to lay out.

#include <cstddef>
#include <string>
#include <string_view>

#include "document/Json.hpp"

namespace vorna {

// A week, in seconds: the longest timeline (and workspace time) a document holds. Nothing in
// the recorders stops a take, so the bound is not the longest take the app allows but one no
// machine reaches: a take that runs day and night for a week writes hundreds of gigabytes per
// source. A single day would refuse a project that a take left running over a weekend did
// write.
inline constexpr double kMaximumTimelineSeconds = 7 * 24 * 3600.0;

// The longest project name, in characters (Unicode code points; bytes that are no UTF-8 count
// one each). Names are typed or pasted by the user: a few lines' worth is already far more
// than a card or a title shows. Renaming cuts a longer name to this length, so that the app
// never writes a name it would not read.
inline constexpr std::size_t kMaximumProjectNameCharacters = 4096;

// `name` cut after its first `kMaximumProjectNameCharacters` characters, never inside one.
std::string projectNameWithinBound(std::string name);

namespace json {

// A time in seconds as the documents hold it: any JSON number up to
// `kMaximumTimelineSeconds` (negative values are read as they are; callers judge them).
struct BoundedSeconds {
  double value = 0;
};
template <>
struct Coder<BoundedSeconds> {
  static BoundedSeconds decode(JsonValue j);
};

// A project name: a JSON string of at most `kMaximumProjectNameCharacters` characters.
struct BoundedName {
  std::string value;
};
template <>
struct Coder<BoundedName> {
  static BoundedName decode(JsonValue j);
};

}  // namespace json
}  // namespace vorna
