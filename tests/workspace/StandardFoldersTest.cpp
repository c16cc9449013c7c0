// The real standard-folder lookup, under a home folder of the test's own.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/ScopedEnvironment.hpp"
#include "support/TempDir.hpp"
#include "workspace/StandardFolders.hpp"

namespace vorna {
namespace {

// Each test writes a user-dirs.dirs file into a temporary home and checks the movies path that the
// lookup derives from it.
class StandardFoldersTest : public test::TempDirTest {
 protected:
  test::ScopedEnvironment home{"HOME", dir.path().string()};
  // With no value here the XDG default applies, .config under HOME, which is where the tests
  // write.
  test::ScopedEnvironment configHome{"XDG_CONFIG_HOME", std::nullopt};
  QtStandardFolders folders;
};

TEST_F(StandardFoldersTest, TheMoviesFolderIsTheUsersVideosFolder) {
  // $HOME stays literal in the file, so the lookup itself must expand it.
  test::writeFile(dir / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/My Clips\"\n");
  EXPECT_EQ(folders.moviesFolder(), dir / "My Clips");
}

TEST_F(StandardFoldersTest, WithoutAVideosEntryItIsVideosInTheHomeFolder) {
  // The file exists but lacks the videos key.
  test::writeFile(dir / ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
  EXPECT_EQ(folders.moviesFolder(), dir / "Videos");
  EXPECT_FALSE(std::filesystem::exists(dir / "Videos")) << "looking it up creates nothing";
}

}  // namespace
}  // namespace vorna
