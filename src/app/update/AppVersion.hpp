#pragma once

#include <QString>
#include <compare>
#include <optional>
#include <vector>

namespace vorna {

// A version made of dot-separated numbers ("1.4", "2.0.3"). Missing trailing parts count as
// zero, so "1.4" and "1.4.0" are equal.
class AppVersion {
 public:
  // None unless the trimmed text is one to four dot-separated runs of at most nine digits.
  static std::optional<AppVersion> parse(const QString& text);

  std::strong_ordering operator<=>(const AppVersion& other) const;
  bool operator==(const AppVersion& other) const { return (*this <=> other) == 0; }

 private:
  explicit AppVersion(std::vector<int> parts) : parts_(std::move(parts)) {}

  std::vector<int> parts_;
};

}  // namespace vorna
