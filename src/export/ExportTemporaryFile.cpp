#include "export/ExportTemporaryFile.hpp"

#include <unistd.h>

#include <string>

#include "document/Uuid.hpp"

namespace vorna {

namespace {

constexpr std::size_t kDefaultNameMax = 255;

std::size_t nameMax(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kDefaultNameMax;
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string truncatedUtf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::filesystem::path exportTemporaryURL(const std::filesystem::path& destination, std::string_view suffix) {
  const std::filesystem::path folder = destination.parent_path();
  std::string tail = "-";
  tail.append(Uuid::random().toString()).append(suffix).append(".mp4");
  const std::size_t limit = nameMax(folder);
  const std::size_t room = limit > tail.size() + 1 ? limit - tail.size() - 1 : 0;
  std::string name = ".";
  name.append(truncatedUtf8(destination.stem().string(), room)).append(tail);
  return folder / name;
}

}  // namespace vorna
