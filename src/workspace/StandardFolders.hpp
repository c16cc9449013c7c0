#pragma once

#include <filesystem>
#include <optional>

namespace vorna {

// The user's standard folders that the workspace proposes. `QtStandardFolders` is the real
// one; tests inject their own. Main thread only.
class StandardFolders {
 public:
  virtual ~StandardFolders() = default;

  // Where exported videos go unless the user picks another folder; none when the system
  // names none.
  virtual std::optional<std::filesystem::path> moviesFolder() const = 0;
};

// The folders Qt knows for this user. The movies folder is the first entry of Qt's Movies
// location: the XDG Videos folder of the user's user-dirs.dirs, else ~/Videos. The folder is
// not created and need not exist.
class QtStandardFolders final : public StandardFolders {
 public:
  std::optional<std::filesystem::path> moviesFolder() const override;
};

}  // namespace vorna
