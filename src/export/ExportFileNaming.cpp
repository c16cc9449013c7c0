#include "export/ExportFileNaming.hpp"

#include <charconv>
#include <cmath>
#include <ctime>

#include "document/Uuid.hpp"

namespace vorna {

namespace {

// At least two digits: 01 ... 99, then 100 and up in full.
std::string twoDigits(int number) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
  (void)ec;
  std::string text(buffer, end);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

bool isSeparator(unsigned char c) {
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '?':
    case '%':
    case '*':
    case '|':
    case '"':
    case '<':
    case '>':
      return true;
    default:
      // Control characters, newlines included (ASCII controls and DEL).
      return c < 0x20 || c == 0x7F;
  }
}

// Unicode controls and newlines beyond ASCII as UTF-8 sequences: C1 controls (U+0080 to
// U+009F, U+0085 NEL among them) and the line and paragraph separators U+2028 and U+2029.
std::size_t unicodeSeparatorLength(const std::string& text, std::size_t i) {
  const auto c0 = static_cast<unsigned char>(text[i]);
  if (c0 == 0xC2 && i + 1 < text.size()) {
    const auto c1 = static_cast<unsigned char>(text[i + 1]);
    if (c1 >= 0x80 && c1 <= 0x9F) return 2;
  }
  if (c0 == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    const auto c2 = static_cast<unsigned char>(text[i + 2]);
    if (c2 == 0xA8 || c2 == 0xA9) return 3;
  }
  return 0;
}

bool isTrimmable(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Removes the extension of the last path component, as path utilities do: the last full
// stop and what follows, unless the component is only a leading-dot name such as ".intro".
std::string withoutExtension(const std::string& text) {
  const auto slash = text.find_last_of('/');
  const std::size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = text.find_last_of('.');
  if (dot == std::string::npos || dot < componentStart || dot == componentStart) return text;
  return text.substr(0, dot);
}

}  // namespace

std::string defaultExportBaseName(Date date) {
  const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[32];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y_%m_%d", &local);
  return "vorna_" + std::string(buffer, n);
}

std::optional<std::string> sanitizedExportBaseName(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string stem = withoutExtension(*text);
  std::string joined;
  joined.reserve(stem.size());
  for (std::size_t i = 0; i < stem.size();) {
    if (isSeparator(static_cast<unsigned char>(stem[i]))) {
      joined.push_back('-');
      ++i;
    } else if (const auto length = unicodeSeparatorLength(stem, i)) {
      joined.push_back('-');
      i += length;
    } else {
      joined.push_back(stem[i]);
      ++i;
    }
  }
  std::size_t begin = 0;
  std::size_t end = joined.size();
  while (begin < end && isTrimmable(static_cast<unsigned char>(joined[begin]))) ++begin;
  while (end > begin && isTrimmable(static_cast<unsigned char>(joined[end - 1]))) --end;
  if (begin == end) return std::nullopt;
  return joined.substr(begin, end - begin);
}

std::string exportChunkStem(const std::string& baseName, int number) { return baseName + "_chunk" + twoDigits(number); }

std::filesystem::path uniqueExportURL(const std::filesystem::path& folder, const std::string& baseName) {
  const std::string base = sanitizedExportBaseName(baseName).value_or(defaultExportBaseName(Date::now()));
  const auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
  };
  const auto candidate = folder / (base + ".mp4");
  if (!exists(candidate)) return candidate;
  for (int n = 1; n <= 999; ++n) {
    auto numbered = folder / (base + "_" + twoDigits(n) + ".mp4");
    if (!exists(numbered)) return numbered;
  }
  return folder / (base + "_" + Uuid::random().toString().substr(0, 8) + ".mp4");
}

}  // namespace vorna
