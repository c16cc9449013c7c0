#pragma once

// A project package written as one text, the form in which the package fuzzer receives a
// package and in which its seeds are stored:
//
//   == project.json
//   {...}
//   == Assets/4F0C21AA-source1-displayCapture.mov
//   == workspace.json
//   {...}
//
// A line "== <name>" starts an entry; its content runs to the next such line (the line break
// before it belongs to the marker). Names are the package's documents or "Assets/<file>"
// (an asset file, one plain name); entries with other names, and text before the first
// marker, are ignored. A later entry of the same name replaces an earlier one.

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>

namespace vorna::fuzz {

inline constexpr std::string_view kEntryMarker = "== ";

inline constexpr std::array<std::string_view, 6> kPackageDocuments = {
    "project.json", "timeline.json", "assets.json", "workspace.json", "workspace.backup.json", "recovery.json"};

// Whether `name` is an entry a package may hold.
inline bool isPackageEntryName(std::string_view name) {
  if (std::find(kPackageDocuments.begin(), kPackageDocuments.end(), name) != kPackageDocuments.end()) return true;
  constexpr std::string_view assets = "Assets/";
  if (!name.starts_with(assets)) return false;
  const std::string_view file = name.substr(assets.size());
  return !file.empty() && file.size() <= 128 && file != "." && file != ".." &&
         file.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The entries of a package text, by name.
inline std::map<std::string, std::string> parsePackageText(std::string_view text) {
  std::map<std::string, std::string> entries;
  std::size_t start = text.starts_with(kEntryMarker) ? 0 : text.find("\n== ");
  while (start != std::string_view::npos) {
    if (text[start] == '\n') ++start;
    const std::size_t nameStart = start + kEntryMarker.size();
    const std::size_t nameEnd = std::min(text.find('\n', nameStart), text.size());
    const std::size_t next = text.find("\n== ", nameEnd);
    const std::string_view name = text.substr(nameStart, nameEnd - nameStart);
    const std::size_t contentStart = std::min(nameEnd + 1, text.size());
    const std::size_t contentEnd = next == std::string_view::npos ? text.size() : next;
    if (isPackageEntryName(name))
      entries[std::string(name)] = std::string(text.substr(contentStart, contentEnd - contentStart));
    start = next;
  }
  return entries;
}

// The text of a package's entries (the inverse of `parsePackageText` for contents that hold
// no marker line).
inline std::string packageText(const std::map<std::string, std::string>& entries) {
  std::string text;
  for (const auto& [name, content] : entries) {
    if (!text.empty()) text += '\n';
    text += kEntryMarker;
    text += name;
    text += '\n';
    text += content;
  }
  return text;
}

}  // namespace vorna::fuzz
