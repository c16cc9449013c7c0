#pragma once

// The symbol names the interface uses for its icons, mapped to the Bootstrap Icons (MIT,
// Debian's bootstrap-icons) that stand for them. The SVG files are bundled in the
// `:/symbols` resource with their licence.

#include <span>
#include <string_view>

namespace vorna {

struct SymbolIconEntry {
  std::string_view symbol;  // e.g. "eye.slash"
  const char* file;         // e.g. "eye-slash", resource ":/symbols/eye-slash.svg"
};

// Every entry, sorted by symbol name.
std::span<const SymbolIconEntry> symbolIconEntries();

// The icon file of a symbol name, or null for a name the table does not know.
const char* symbolIconFile(std::string_view symbolName);

}  // namespace vorna
