#pragma once

// What every document fuzzer checks of one input: decoding fails only with a DecodingError,
// and a document that decodes can be saved again (a project that opens must be autosaved) in
// a text that reads back as the same value. Anything else aborts, which libFuzzer reports
// with the input.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "document/Json.hpp"

namespace vorna::fuzz {

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz finding: %.*s %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

template <class T>
std::optional<T> decodeOrNone(std::string_view text) {
  try {
    return json::decodeDocument<T>(text);
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
}

// Encodes a decoded value and reads the text back.
template <class T>
void checkSavesAsOpened(const T& value) {
  std::string saved;
  try {
    saved = json::encodeDocument(value);
  } catch (const json::EncodingError& e) {
    fail("a document that decodes cannot be encoded:", e.what());
  }
  const std::optional<T> again = decodeOrNone<T>(saved);
  if (!again) fail("the encoded text of a decoded document does not decode:", saved);
  if (!(*again == value)) fail("a decoded document changes when encoded and decoded again:", saved);
}

template <class T>
void checkDocument(std::string_view text) {
  if (const std::optional<T> value = decodeOrNone<T>(text)) checkSavesAsOpened(*value);
}

inline std::string_view inputText(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vorna::fuzz
