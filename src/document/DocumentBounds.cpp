#include "document/DocumentBounds.hpp"

#include <utility>

#include "document/Utf8Sequence.hpp"

namespace vorna {

namespace {

// Where the character after the first `count` characters of `text` starts (its size when it
// has no more). A byte that starts no well-formed UTF-8 sequence counts as a character of its
// own, so a character is never more than four bytes.
std::size_t endOfCharacters(std::string_view text, std::size_t count) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = begin + text.size();
  const auto* at = begin;
  for (std::size_t seen = 0; at < end && seen < count; ++seen) {
    const std::size_t length = *at < 0x80 ? 1 : json::utf8SequenceLength(at, end);
    at += length == 0 ? 1 : length;
  }
  return static_cast<std::size_t>(at - begin);
}

}  // namespace

std::string projectNameWithinBound(std::string name) {
  name.resize(endOfCharacters(name, kMaximumProjectNameCharacters));
  return name;
}

namespace json {

BoundedSeconds Coder<BoundedSeconds>::decode(JsonValue j) {
  const double seconds = Coder<double>::decode(j);
  if (seconds > kMaximumTimelineSeconds)
    throwDataCorrupted("A time of " + j.numberText() + " seconds is longer than any project (at most " +
                       std::to_string(static_cast<long long>(kMaximumTimelineSeconds)) + " seconds, a week).");
  return {seconds};
}

BoundedName Coder<BoundedName>::decode(JsonValue j) {
  std::string name = Coder<std::string>::decode(j);
  if (endOfCharacters(name, kMaximumProjectNameCharacters) < name.size())
    throwDataCorrupted("A name of " + std::to_string(name.size()) + " bytes is longer than any project name (at most " +
                       std::to_string(kMaximumProjectNameCharacters) + " characters).");
  return {std::move(name)};
}

}  // namespace json
}  // namespace vorna
