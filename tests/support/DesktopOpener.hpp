#pragma once

// The desktop's opener (`xdg-open`) as a test sets it up for the program it runs, for the life
// of the value, through PATH and the variables xdg-open reads:
// - `DesktopOpener::recording(dir)`: an `xdg-open` in `dir` that appends its arguments to
//   `dir/opened` (one line a call) and succeeds, as a desktop with a file manager does;
// - `DesktopOpener::bare(dir)`: the machine's real xdg-open on a desktop where nothing opens
//   a folder: no desktop named, no application registered for folders (empty data and
//   configuration folders) and no browser to fall back on, so it ends with an error.
// The old environment comes back when the value goes. Main thread only.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedEnvironment.hpp"
#include "support/TempDir.hpp"

namespace vorna::test {

class DesktopOpener {
 public:
  static DesktopOpener recording(const std::filesystem::path& dir) {
    DesktopOpener opener;
    const std::filesystem::path bin = dir / "opener-bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path script = bin / "xdg-open";
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + (dir / "opened").string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    opener.opened_ = dir / "opened";
    opener.set("PATH", bin.string() + ":" + currentPath());
    return opener;
  }

  static DesktopOpener bare(const std::filesystem::path& dir) {
    DesktopOpener opener;
    for (const char* folder : {"opener-data", "opener-config", "opener-data-dirs"})
      std::filesystem::create_directories(dir / folder);
    opener.set("XDG_DATA_HOME", (dir / "opener-data").string());
    opener.set("XDG_CONFIG_HOME", (dir / "opener-config").string());
    opener.set("XDG_DATA_DIRS", (dir / "opener-data-dirs").string());
    opener.set("XDG_CURRENT_DESKTOP", std::nullopt);
    opener.set("DESKTOP_SESSION", std::nullopt);
    opener.set("BROWSER", "false");
    return opener;
  }

  // What the recording opener was asked to open, one entry a call.
  std::vector<std::string> opened() const {
    std::vector<std::string> lines;
    if (!opened_) return lines;
    std::ifstream in(*opened_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  static std::string currentPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
  }
  void set(const char* name, std::optional<std::string> value) {
    settings_.push_back(std::make_unique<ScopedEnvironment>(name, std::move(value)));
  }

  std::optional<std::filesystem::path> opened_;
  std::vector<std::unique_ptr<ScopedEnvironment>> settings_;
};

}  // namespace vorna::test
