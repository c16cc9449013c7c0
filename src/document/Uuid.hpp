#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// A 128-bit identifier. Written upper-case in the 8-4-4-4-12 form; read in either case.
class Uuid {
 public:
  Uuid() = default;  // the nil identifier
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  // A new random (version 4) identifier. Thread-safe.
  static Uuid random();
  // Parses the 36-character hyphenated form; returns none for anything else.
  static std::optional<Uuid> parse(std::string_view text);

  std::string toString() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  bool isNil() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace vorna

template <>
struct std::hash<vorna::Uuid> {
  std::size_t operator()(const vorna::Uuid& id) const noexcept;
};
