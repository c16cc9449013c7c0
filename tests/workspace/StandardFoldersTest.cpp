// The real standard-folder lookup, under a home folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/TempDir.hpp"
#include "workspace/StandardFolders.hpp"

namespace vorna {
namespace {

// Sets an environment variable for the life of the value, then puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnvironment() { set(old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value)
      setenv(name_, value->c_str(), 1);
    else
      unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

class StandardFoldersTest : public test::TempDirTest {
 protected:
  ScopedEnvironment home{"HOME", dir.path().string()};
  ScopedEnvironment configHome{"XDG_CONFIG_HOME", std::nullopt};
  QtStandardFolders folders;
};

TEST_F(StandardFoldersTest, TheMoviesFolderIsTheUsersVideosFolder) {
  test::writeFile(dir / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/My Clips\"\n");
  EXPECT_EQ(folders.moviesFolder(), dir / "My Clips");
}

TEST_F(StandardFoldersTest, WithoutAVideosEntryItIsVideosInTheHomeFolder) {
  test::writeFile(dir / ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
  EXPECT_EQ(folders.moviesFolder(), dir / "Videos");
  EXPECT_FALSE(std::filesystem::exists(dir / "Videos")) << "looking it up creates nothing";
}

}  // namespace
}  // namespace vorna
