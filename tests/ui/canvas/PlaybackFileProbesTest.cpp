// The canvas's knowledge of its recorded files: a file is read once however many segment
// lists and players open it, and read again once it has changed.
#include <gtest/gtest.h>

#include "PlaybackTestSupport.hpp"
#include "media/MediaError.hpp"
#include "support/TempDir.hpp"
#include "ui/canvas/PlaybackFileProbes.hpp"

namespace vorna {
namespace {

class PlaybackFileProbesTest : public test::TempDirTest {};

TEST_F(PlaybackFileProbesTest, AFileIsReadOnceUntilItChanges) {
  const auto path = test::indexVideo(dir / "a.mp4", 2);
  PlaybackFileProbes probes;
  const auto first = probes.open({path, 0, 2, 0, std::nullopt});
  ASSERT_TRUE(first);
  const auto again = probes.open({path, 5, 1, 0.5, std::nullopt});
  ASSERT_TRUE(again);
  EXPECT_EQ(probes.filesRead(), 1) << "a second segment of the same file reads nothing";
  EXPECT_EQ(again->assetDuration(), first->assetDuration());
  EXPECT_EQ(again->startTime(), 5);
  EXPECT_EQ(again->mediaStartTime(), 0.5);

  std::filesystem::remove(path);
  test::indexVideo(path, 1);
  const auto changed = probes.open({path, 0, 2, 0, std::nullopt});
  ASSERT_TRUE(changed);
  EXPECT_EQ(probes.filesRead(), 2) << "a rewritten file is read again";
  EXPECT_LT(changed->assetDuration(), first->assetDuration());

  EXPECT_THROW(probes.open({dir / "gone.mp4", 0, 1, 0, std::nullopt}), MediaError);
  EXPECT_FALSE(probes.open({path, 0, 0, 0, std::nullopt})) << "a segment that lasts no time shows nothing";
}

}  // namespace
}  // namespace vorna
