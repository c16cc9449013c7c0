#pragma once

// Coding of enumerations by raw value. An enumeration opts in by specialising
// `EnumTraits<E>` with its name and a `cases` array of {case, raw value} pairs in declaration
// order; the raw value is a string (the case name) or an integer (split and zoom levels).
//
//   template <> struct EnumTraits<SourceID> {
//     static constexpr std::string_view name = "SourceID";
//     static constexpr std::array cases{EnumCase<SourceID>{SourceID::source1, "source1"}, ...};
//   };

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "document/Json.hpp"

namespace vorna {

template <class E>
struct EnumTraits;

template <class E, class Raw = std::string_view>
struct EnumCase {
  E value;
  Raw raw;
};

template <class E>
concept CodedEnum = requires {
  EnumTraits<E>::cases;
  EnumTraits<E>::name;
};

template <CodedEnum E>
constexpr auto allCases() {
  std::array<E, EnumTraits<E>::cases.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumTraits<E>::cases[i].value;
  return out;
}

template <CodedEnum E>
constexpr auto rawValue(E value) {
  for (const auto& c : EnumTraits<E>::cases)
    if (c.value == value) return c.raw;
  return EnumTraits<E>::cases[0].raw;  // unreachable for a valid enumerator
}

template <CodedEnum E, class Raw>
constexpr std::optional<E> fromRawValue(const Raw& raw) {
  for (const auto& c : EnumTraits<E>::cases)
    if (c.raw == raw) return c.value;
  return std::nullopt;
}

namespace json {

template <CodedEnum E>
struct Coder<E> {
  using Raw = decltype(EnumTraits<E>::cases[0].raw);

  static Json encode(E value) {
    const auto raw = rawValue(value);
    if constexpr (std::is_same_v<Raw, std::string_view>) {
      return std::string(raw);
    } else {
      return raw;
    }
  }

  static E decode(JsonValue j) {
    if constexpr (std::is_same_v<Raw, std::string_view>) {
      const auto raw = Coder<std::string>::decode(j);
      if (auto value = fromRawValue<E>(std::string_view(raw))) return *value;
      throwDataCorrupted("Cannot initialize " + std::string(EnumTraits<E>::name) + " from invalid String value " + raw);
    } else {
      const auto raw = Coder<Raw>::decode(j);
      if (auto value = fromRawValue<E>(raw)) return *value;
      throwDataCorrupted("Cannot initialize " + std::string(EnumTraits<E>::name) + " from invalid Int value " +
                         std::to_string(raw));
    }
  }
};

}  // namespace json
}  // namespace vorna
