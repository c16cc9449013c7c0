// The playback video of one slot on real recordings: which frame each timeline time shows,
// how the player follows play, pause and the clip's time, and that superseded requests and
// loads never show.
#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PlaybackTestSupport.hpp"
#include "support/TempDir.hpp"
#include "ui/canvas/SourcePlaybackPlayer.hpp"

namespace vorna {
namespace {

using test::indexShown;
using test::segment;

int threadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
  }
  return count;
}

class SourcePlaybackPlayerTest : public test::TempDirTest {
 protected:
  SourcePlaybackPlayerTest() {
    // Recordings of 2 s (frames 0 to 59) and 1 s (frames 1000 to 1029).
    a_ = test::indexVideo(dir / "a.mp4", 2);
    b_ = test::indexVideo(dir / "b.mp4", 1, 1000);
  }

  std::unique_ptr<SourcePlaybackPlayer> makePlayer(std::shared_ptr<PlaybackFileProbes> probes = nullptr,
                                                   std::shared_ptr<SourcePlaybackWorkerSpares> spares = nullptr,
                                                   const std::vector<SourcePlaybackSegmentClip>& firstSegments = {}) {
    auto player = std::make_unique<SourcePlaybackPlayer>(
        clock_, [this] { ++pictureChanges_; }, std::move(probes), std::move(spares), firstSegments);
    player->setDrawTarget({{320, 180}, {SourceFitMode::fill, SourceAnchor::center, {}}, 1.0, 1.0, std::nullopt});
    return player;
  }

  // A player as the slot's after a take: it holds the slot's last live picture (magenta) and
  // notes every picture it shows in `seen_` (-1: the held picture; -2: none; else the frame).
  std::unique_ptr<SourcePlaybackPlayer> makeWatchedPlayer(
      std::shared_ptr<PlaybackFileProbes> probes, std::shared_ptr<SourcePlaybackWorkerSpares> spares = nullptr,
      const std::vector<SourcePlaybackSegmentClip>& firstSegments = {}) {
    seen_.clear();
    auto player = std::make_unique<SourcePlaybackPlayer>(
        clock_,
        [this] {
          const ExportSourceFrame* picture = watched_->picture();
          seen_.push_back(!picture                                          ? -2
                          : picture->image.pixel(0, 0) == qRgb(255, 0, 255) ? -1
                                                                            : indexShown(picture->image));
        },
        std::move(probes), std::move(spares), firstSegments);
    watched_ = player.get();
    player->setDrawTarget({{320, 180}, {SourceFitMode::fill, SourceAnchor::center, {}}, 1.0, 1.0, std::nullopt});
    QImage live(320, 180, QImage::Format_RGB32);
    live.fill(qRgb(255, 0, 255));
    player->holdPicture({live, 16.0 / 9.0});
    return player;
  }

  static SourcePlaybackClip clip(std::vector<SourcePlaybackSegmentClip> segments, double time) {
    SourcePlaybackClip c;
    c.segments = std::move(segments);
    c.timelineTime = time;
    return c;
  }

  static int shown(const SourcePlaybackPlayer& player) {
    return player.picture() ? indexShown(player.picture()->image) : -1;
  }

  static void settle(const SourcePlaybackPlayer& player) {
    ASSERT_TRUE(test::waitUntil([&] { return player.isSettled(); }));
  }

  std::filesystem::path a_;
  std::filesystem::path b_;
  std::shared_ptr<test::ManualPlaybackClock> clock_ = std::make_shared<test::ManualPlaybackClock>();
  int pictureChanges_ = 0;
  const SourcePlaybackPlayer* watched_ = nullptr;
  std::vector<int> seen_;
};

TEST_F(SourcePlaybackPlayerTest, PausedTimesShowTheExportsFrame) {
  // a.mp4 from 0.5 s at [0, 1); a missing file at [1, 1.5); nothing at [1.5, 2); b.mp4 (1 s)
  // over [2, 4), longer than its file; a piece starting past a.mp4's end at [4, 5).
  const std::vector<SourcePlaybackSegmentClip> segments = {segment(a_, 0, 1, 0.5), segment(dir / "missing.mp4", 1, 0.5),
                                                           segment(b_, 2, 2), segment(a_, 4, 1, 2.5)};
  struct Case {
    const char* what;
    double t;
    int index;
  };
  const Case cases[] = {
      {"start of an offset segment", 0.0, 15},
      {"inside it", 0.5, 30},
      {"a missing file", 1.2, -1},
      {"between segments", 1.7, -1},
      {"start of the next segment", 2.0, 1000},
      {"inside it", 2.5, 1015},
      {"past its file's end: the last frame held, not slowed", 3.5, 1029},
      {"at the segment's end", 3.99, 1029},
      {"an offset past the file's end", 4.5, -1},
      {"back to the first segment", 0.9, 42},
      {"after the timeline", 6, -1},
  };
  auto player = makePlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->update(clip(segments, c.t), false);
    settle(*player);
    EXPECT_EQ(shown(*player), c.index) << "t = " << c.t;
  }
  EXPECT_EQ(player->stats().loads, 1) << "times alone never reopen the segments";
}

TEST_F(SourcePlaybackPlayerTest, PlayingFollowsItsClockAndSeeksOnlyOnDrift) {
  const std::vector<SourcePlaybackSegmentClip> segments = {segment(a_, 0, 2)};
  auto player = makePlayer();
  player->update(clip(segments, 0.25), false);
  settle(*player);
  ASSERT_EQ(shown(*player), 7);

  const int seeks = player->stats().seeks;
  player->update(clip(segments, 0.25), true);
  EXPECT_EQ(player->stats().seeks, seeks) << "play does not seek";
  EXPECT_EQ(player->stats().plays, 1);
  clock_->advance(0.5);
  ASSERT_TRUE(test::waitUntil([&] { return shown(*player) == 22; })) << "frames advance with the clock";
  clock_->advance(0.25);
  ASSERT_TRUE(test::waitUntil([&] { return shown(*player) == 30; }));
  EXPECT_EQ(player->currentTime(), 1.0);

  player->update(clip(segments, 1.3), true);
  EXPECT_EQ(player->stats().seeks, seeks) << "0.3 s of drift plays on";
  player->update(clip(segments, 1.45), true);
  EXPECT_EQ(player->stats().seeks, seeks) << "exactly 0.45 s is no drift";
  player->update(clip(segments, 1.5), true);
  EXPECT_EQ(player->stats().seeks, seeks + 1) << "0.5 s away seeks";
  EXPECT_TRUE(player->isPlayerPlaying()) << "and plays on";
  EXPECT_NEAR(player->currentTime(), 1.5, 1e-9);
  settle(*player);
  EXPECT_EQ(shown(*player), 45);

  clock_->advance(0.2);
  player->update(clip(segments, 1.6), false);
  EXPECT_FALSE(player->isPlayerPlaying());
  EXPECT_EQ(player->stats().seeks, seeks + 2) << "pause seeks to the clip's time";
  EXPECT_NEAR(player->currentTime(), 1.6, 1e-9);
  settle(*player);
  EXPECT_EQ(shown(*player), 48);
  clock_->advance(0.5);
  QTest::qWait(50);
  EXPECT_EQ(shown(*player), 48) << "paused, the clock moves nothing";
}

TEST_F(SourcePlaybackPlayerTest, FiftyTimeChangesInOneTurnShowTheLast) {
  const std::vector<SourcePlaybackSegmentClip> segments = {segment(a_, 0, 2)};
  auto player = makePlayer();
  player->update(clip(segments, 0), false);
  settle(*player);
  const int servedBefore = player->worker().requestsServed();
  for (int i = 1; i <= 50; ++i) player->update(clip(segments, i / 30.0), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 50);
  EXPECT_LT(player->worker().requestsServed() - servedBefore, 10) << "superseded targets are not decoded";
}

TEST_F(SourcePlaybackPlayerTest, AReplacedLoadNeverBecomesCurrent) {
  // A slow list (many pieces of a.mp4) replaced at once by b.mp4.
  std::vector<SourcePlaybackSegmentClip> slow;
  for (int i = 0; i < 40; ++i) slow.push_back(segment(a_, i * 0.05, 0.05));
  std::vector<int> seen;
  std::unique_ptr<SourcePlaybackPlayer> player;
  player = std::make_unique<SourcePlaybackPlayer>(clock_, [&] {
    if (const ExportSourceFrame* picture = player->picture()) seen.push_back(indexShown(picture->image));
  });
  player->setDrawTarget({{320, 180}, {SourceFitMode::fill, SourceAnchor::center, {}}, 1.0, 1.0, std::nullopt});
  player->update(clip(slow, 0.5), false);
  player->update(clip({segment(b_, 0, 1)}, 0.5), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 1015);
  for (int index : seen) EXPECT_GE(index, 1000) << "a picture of the replaced list was shown";
  EXPECT_EQ(player->stats().loads, 2);
}

TEST_F(SourcePlaybackPlayerTest, ALoadFinishingAfterAScrubShowsTheScrubbedTime) {
  auto player = makePlayer();
  player->update(clip({segment(a_, 0, 2)}, 0.1), false);
  ASSERT_TRUE(player->isLoading());
  player->update(clip({segment(a_, 0, 2)}, 1.5), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 45);
  EXPECT_EQ(player->stats().loads, 1);

  // A moved segment loads anew; the old picture stays until the new one is there.
  player->update(clip({segment(a_, 1, 1)}, 1.5), false);
  EXPECT_TRUE(player->isLoading());
  EXPECT_EQ(shown(*player), 45);
  player->update(clip({segment(a_, 1, 1)}, 1.2), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 6);
}

TEST_F(SourcePlaybackPlayerTest, DestroyingThePlayerStopsItsThreads) {
  const int before = threadCount();
  {
    auto player = makePlayer();
    player->update(clip({segment(a_, 0, 2)}, 0.3), true);
    clock_->advance(0.4);
    ASSERT_TRUE(test::waitUntil([&] { return player->picture() != nullptr; }));
    EXPECT_GT(threadCount(), before);
  }
  const int changes = pictureChanges_;
  EXPECT_EQ(threadCount(), before) << "no decoding thread is left";
  QTest::qWait(30);
  EXPECT_EQ(pictureChanges_, changes) << "nothing arrives afterwards";
}

TEST_F(SourcePlaybackPlayerTest, ADrawTargetChangeRescalesThePictureShown) {
  auto player = makePlayer();
  player->update(clip({segment(a_, 0, 2)}, 1), false);
  settle(*player);
  ASSERT_TRUE(player->picture());
  EXPECT_EQ(player->picture()->image.size(), QSize(320, 180));
  EXPECT_DOUBLE_EQ(player->picture()->sourceAspectRatio, 16.0 / 9.0) << "the decoded frame's own ratio";

  player->setDrawTarget({{90, 160}, {SourceFitMode::fit, SourceAnchor::center, {}}, 1.0, 2.0, std::nullopt});
  ASSERT_TRUE(test::waitUntil([&] { return player->picture()->image.size() == QSize(180, 102); }));
  EXPECT_EQ(shown(*player), 30);

  SourcePlaybackClip withRatio = clip({segment(a_, 0, 2)}, 1);
  withRatio.sourceAspectRatio = 1.0;
  player->update(withRatio, false);
  ASSERT_TRUE(test::waitUntil([&] { return player->picture()->image.size() == QSize(180, 180); }))
      << "a recorded ratio places the picture";
}

TEST_F(SourcePlaybackPlayerTest, APlayerAfterATakeShowsTheTakesFrameFromOneOpening) {
  // As after a take: a fresh player for the slot, whose list adds a file no player has opened,
  // and a time inside that file. The slot's last live picture is held meanwhile.
  auto probes = std::make_shared<PlaybackFileProbes>();
  const auto earlier = makePlayer(probes);
  earlier->update(clip({segment(a_, 0, 2)}, 1), false);
  settle(*earlier);
  const auto take = test::indexVideo(dir / "take.mp4", 1, 2000);
  const int readBefore = probes->filesRead();

  const auto player = makeWatchedPlayer(probes);
  player->update(clip({segment(a_, 0, 2), segment(take, 2, 1)}, 2.5), false);
  settle(*player);

  EXPECT_EQ(shown(*player), 2015);
  EXPECT_EQ(seen_, (std::vector<int>{-1, 2015})) << "the held picture, then the take's frame: nothing between";
  EXPECT_EQ(player->worker().decoderStarts(), 1) << "only the asked time is decoded";
  EXPECT_EQ(probes->filesRead() - readBefore, 1) << "only the take's file is read";
  EXPECT_EQ(player->worker().filesReopened(), 0) << "its decoder starts from that opening";
}

TEST_F(SourcePlaybackPlayerTest, APlayerAfterATakeContinuesWithTheDecoderOfThePlayerBefore) {
  // The players go when a take starts; the next one's file has the same format as the last.
  auto probes = std::make_shared<PlaybackFileProbes>();
  {
    const auto before = makePlayer(probes);
    before->update(clip({segment(a_, 0, 2)}, 1), false);
    settle(*before);
    ASSERT_EQ(shown(*before), 30);
  }
  EXPECT_EQ(probes->sparesKept(), 1u) << "the player's decoder is kept";
  const auto take = test::indexVideo(dir / "take.mp4", 1, 2000);

  const auto player = makePlayer(probes);
  const std::vector<SourcePlaybackSegmentClip> segments = {segment(a_, 0, 2), segment(take, 2, 1)};
  player->update(clip(segments, 2.5), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 2015) << "the take's own frame, nothing of the file before";
  EXPECT_EQ(probes->sparesKept(), 0u) << "the take's clip continues with the kept decoder";
  player->update(clip(segments, 1.5), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 45) << "the first file, with a decoder of its own";
  player->update(clip(segments, 2.2), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 2006);
}

TEST_F(SourcePlaybackPlayerTest, APlayerAfterATakeRunsOnTheThreadOfThePlayerBefore) {
  // The players go when a take starts and come back after it, with the canvas's spare workers.
  auto probes = std::make_shared<PlaybackFileProbes>();
  auto spares = std::make_shared<SourcePlaybackWorkerSpares>();
  const SourcePlaybackWorker* workerBefore = nullptr;
  const uchar* pixelsBefore = nullptr;
  {
    const auto before = makePlayer(probes, spares);
    before->update(clip({segment(a_, 0, 2)}, 1), false);
    settle(*before);
    ASSERT_EQ(shown(*before), 30);
    workerBefore = &before->worker();
    pixelsBefore = before->picture()->image.constBits();
  }
  EXPECT_EQ(spares->size(), 1u) << "the player's worker is kept";
  EXPECT_EQ(probes->sparesKept(), 1u) << "and holds no decoder of its own";
  const auto take = test::indexVideo(dir / "take.mp4", 1, 2000);

  const auto player = makePlayer(probes, spares);
  EXPECT_EQ(&player->worker(), workerBefore) << "the next player runs on it";
  EXPECT_EQ(spares->size(), 0u);
  player->update(clip({segment(a_, 0, 2), segment(take, 2, 1)}, 2.5), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 2015) << "the take's own frame";
  EXPECT_EQ(player->picture()->image.constBits(), pixelsBefore) << "scaled into the buffer the player before let go";
  EXPECT_EQ(player->worker().listsOpened(), 1) << "its counts start anew";
  EXPECT_EQ(player->worker().requestsServed(), 1);
  player->update(clip({segment(a_, 0, 2), segment(take, 2, 1)}, 0.5), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 15);
}

TEST_F(SourcePlaybackPlayerTest, NothingOfAPlayerThatWentMidSeekReachesTheNextOnItsWorker) {
  // A player goes while its thread decodes far into a file; the next player on that thread
  // shows its held picture and then its own frame, nothing between, and its list is its own.
  auto probes = std::make_shared<PlaybackFileProbes>();
  auto spares = std::make_shared<SourcePlaybackWorkerSpares>();
  for (int round = 0; round < 5; ++round) {
    {
      const auto before = makePlayer(probes, spares);
      before->update(clip({segment(a_, 0, 2)}, 1.95 - 0.1 * round), false);
      // Gone before, while or after its list opens and its frame decodes.
      if (round > 0) QTest::qWait(3 * round);
    }
    ASSERT_EQ(spares->size(), 1u);

    const auto player = makeWatchedPlayer(probes, spares);
    player->update(clip({segment(b_, 0, 1)}, 0.5), false);
    settle(*player);
    // Whatever the thread was doing for the player before has been delivered by now, if at all.
    QTest::qWait(20);
    EXPECT_EQ(seen_, (std::vector<int>{-1, 1015})) << "round " << round;
  }
}

// After a take the cursor stands at the timeline's end, where no slot has a player; the
// canvas has a kept worker open the slot's list ahead, with the take's first picture decoded.
TEST_F(SourcePlaybackPlayerTest, TheFirstSeekAfterATakeFindsItsListOpenedAhead) {
  auto probes = std::make_shared<PlaybackFileProbes>();
  auto spares = std::make_shared<SourcePlaybackWorkerSpares>();
  {
    const auto before = makePlayer(probes, spares);
    before->update(clip({segment(a_, 0, 2)}, 1), false);
    settle(*before);
  }
  ASSERT_EQ(probes->sparesKept(), 1u);
  const auto take = test::indexVideo(dir / "take.mp4", 1, 2000);
  const std::vector<SourcePlaybackSegmentClip> segments = {segment(a_, 0, 2), segment(take, 2, 1)};

  spares->prepare(segments);
  spares->prepare(segments);  // the canvas asks again at every change; once is enough
  ASSERT_TRUE(test::waitUntil([&] { return spares->prepared() == 1; }));
  EXPECT_EQ(probes->sparesKept(), 0u) << "the take's first picture is decoded ahead, with the kept decoder";
  const int readBefore = probes->filesRead();

  const auto player = makeWatchedPlayer(probes, spares, segments);
  EXPECT_EQ(spares->size(), 0u) << "the player runs on the worker that opened its list";
  player->update(clip(segments, 2.5), false);
  settle(*player);
  EXPECT_EQ(seen_, (std::vector<int>{-1, 2015})) << "the held picture, then the take's frame: nothing between";
  EXPECT_EQ(probes->filesRead(), readBefore) << "no file is read again";
  EXPECT_EQ(player->worker().listsOpened(), 1);
  EXPECT_EQ(player->worker().decoderStarts(), 0) << "decoding went on from the take's first picture";
  player->update(clip(segments, 0.5), false);
  settle(*player);
  EXPECT_EQ(shown(*player), 15) << "the other pieces play as a list opened by the player would";
}

// Each slot's list goes to a worker of its own, and a slot's player takes the worker with its
// list even when another was kept after it; a list that changed is opened ahead anew.
TEST_F(SourcePlaybackPlayerTest, EachSlotsListOpenedAheadGoesToThatSlotsPlayer) {
  auto probes = std::make_shared<PlaybackFileProbes>();
  auto spares = std::make_shared<SourcePlaybackWorkerSpares>();
  {
    const auto first = makePlayer(probes, spares);
    const auto second = makePlayer(probes, spares);
    first->update(clip({segment(a_, 0, 2)}, 1), false);
    second->update(clip({segment(b_, 0, 1)}, 0.5), false);
    settle(*first);
    settle(*second);
  }
  ASSERT_EQ(spares->size(), 2u);
  const std::vector<SourcePlaybackSegmentClip> display = {segment(a_, 0, 2)};
  const std::vector<SourcePlaybackSegmentClip> camera = {segment(b_, 0, 1)};
  const std::vector<SourcePlaybackSegmentClip> edited = {segment(b_, 0, 0.5)};
  spares->prepare(camera);
  spares->prepare(display);
  spares->prepare(edited);  // replaces the list opened longest ago: the camera's
  spares->prepare(camera);  // and that one comes back in place of the display's
  ASSERT_TRUE(test::waitUntil([&] { return spares->prepared() == 2; }));

  const auto cameraPlayer = makeWatchedPlayer(probes, spares, camera);
  cameraPlayer->update(clip(camera, 0.5), false);
  settle(*cameraPlayer);
  EXPECT_EQ(shown(*cameraPlayer), 1015);
  EXPECT_EQ(cameraPlayer->worker().decoderStarts(), 0) << "it went on from the picture decoded ahead";
  const auto editedPlayer = makePlayer(probes, spares, edited);
  editedPlayer->update(clip(edited, 0.25), false);
  settle(*editedPlayer);
  EXPECT_EQ(shown(*editedPlayer), 1007);
  EXPECT_EQ(editedPlayer->worker().decoderStarts(), 0) << "it went on from the picture decoded ahead";
  EXPECT_EQ(spares->size(), 0u);
}

// A player whose list nobody opened ahead takes a kept worker without one, and the slot whose
// list was opened ahead still finds it.
TEST_F(SourcePlaybackPlayerTest, APlayerOfAnotherListLeavesTheListOpenedAheadToItsSlot) {
  auto probes = std::make_shared<PlaybackFileProbes>();
  auto spares = std::make_shared<SourcePlaybackWorkerSpares>();
  {
    const auto first = makePlayer(probes, spares);
    const auto second = makePlayer(probes, spares);
  }
  ASSERT_EQ(spares->size(), 2u);
  const std::vector<SourcePlaybackSegmentClip> camera = {segment(b_, 0, 1)};
  spares->prepare(camera);
  ASSERT_TRUE(test::waitUntil([&] { return spares->prepared() == 1; }));

  const std::vector<SourcePlaybackSegmentClip> other = {segment(a_, 0, 2)};
  const auto otherPlayer = makePlayer(probes, spares, other);
  otherPlayer->update(clip(other, 1), false);
  settle(*otherPlayer);
  EXPECT_EQ(shown(*otherPlayer), 30);
  EXPECT_EQ(spares->prepared(), 1u) << "the list opened ahead stays";

  const auto cameraPlayer = makePlayer(probes, spares, camera);
  cameraPlayer->update(clip(camera, 0.5), false);
  settle(*cameraPlayer);
  EXPECT_EQ(shown(*cameraPlayer), 1015);
  EXPECT_EQ(cameraPlayer->worker().decoderStarts(), 0) << "it went on from the picture decoded ahead";
}

}  // namespace
}  // namespace vorna
