#include "export/ExportFileNaming.hpp"

#include <unistd.h>

#include <QChar>
#include <charconv>
#include <cmath>
#include <ctime>
#include <string_view>

#include "document/Uuid.hpp"
#include "document/WhitespaceTrimming.hpp"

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
      return false;
  }
}

// The code point of the well-formed UTF-8 sequence at `i` and its length in bytes; a length
// of 0 when the bytes there are not one (they are then kept as they are).
std::size_t decodeUtf8(const std::string& text, std::size_t i, char32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

// Controls (newlines among them), format characters (direction overrides, zero-width and
// invisible characters that would make a name read other than it is) and the line and
// paragraph separators.
bool isUnicodeSeparator(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}

// Characters replaced by "-", the file system's own separator among them; the rest kept.
std::string withSeparatorsReplaced(const std::string& text) {
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = decodeUtf8(text, i, c);
    if (length == 0) {
      joined.push_back(text[i]);
      ++i;
      continue;
    }
    if ((length == 1 && isSeparator(static_cast<unsigned char>(c))) || isUnicodeSeparator(c))
      joined.push_back('-');
    else
      joined.append(text, i, length);
    i += length;
  }
  return joined;
}

// The longest start of `text` of at most `bytes` bytes that ends between two characters.
std::string clippedUtf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// What a candidate adds to the stem: "_" and at most eight characters, then ".mp4".
constexpr std::size_t kLongestSuffix = 9;
constexpr std::string_view kExtension = ".mp4";
// The name limit of the file systems in use; a chunk stem is made to fit it.
constexpr std::size_t kCommonNameMax = 255;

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
  return cleanedExportName(withoutExtension(*text));
}

std::optional<std::string> cleanedExportName(const std::string& text) {
  std::string cleaned = trimmingWhitespaceAndNewlines(withSeparatorsReplaced(text));
  if (cleaned.empty()) return std::nullopt;
  return cleaned;
}

std::size_t exportFileNameLimit(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kCommonNameMax;
}

std::string clippedExportName(const std::string& name, std::size_t bytes) { return clippedUtf8(name, bytes); }

std::string exportChunkStem(const std::string& baseName, int number) {
  const std::string tail = "_chunk" + twoDigits(number);
  const std::size_t room = kCommonNameMax - kLongestSuffix - kExtension.size() - tail.size();
  return clippedUtf8(baseName, room) + tail;
}

std::filesystem::path uniqueExportURL(const std::filesystem::path& folder, const std::string& baseName) {
  // The stem is a cleaned name already; cleaning it again only keeps separators out of the
  // path and must not take an extension off ("my.take" stays "my.take").
  const std::size_t limit = exportFileNameLimit(folder);
  const std::size_t room =
      limit > kLongestSuffix + kExtension.size() + 1 ? limit - kLongestSuffix - kExtension.size() : 1;
  const std::string base = clippedUtf8(cleanedExportName(baseName).value_or(defaultExportBaseName(Date::now())), room);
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
