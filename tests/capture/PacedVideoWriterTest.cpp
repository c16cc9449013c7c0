// A screen's writer with a frame interval: every interval from the take's start to its stop
// is accounted for (a new picture, the last one again, or the frame before lasting through
// it), new pictures come first when the writer is behind, and a late picture never adds a
// frame. The writer reads the time from a clock the test moves, interval by interval, and the
// test waits for the writer to have done what that time asks before it moves on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FillableDisk.hpp"
#include "WriterTestSupport.hpp"
#include "capture/SampleBufferAssetWriter.hpp"
#include "capture/TakeTimeline.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

constexpr std::int64_t kTakeStart = 9'000'000;  // media clock
constexpr std::int64_t kInterval = 33'333;

// What the file shows at each interval: the index of the frame whose time is the latest at or
// before the interval's time, and whether every frame lies on an interval.
struct FileIntervals {
  std::vector<int> shown;
  std::size_t frames = 0;
  bool onIntervals = true;
};

FileIntervals readIntervals(const std::filesystem::path& path, int intervals) {
  const auto frames = test::decodeVideoFrames(path);
  FileIntervals file;
  file.frames = frames.size();
  for (const auto& frame : frames) {
    const double slots = frame.time * 1e6 / kInterval;
    if (std::abs(slots - std::round(slots)) > 0.01) file.onIntervals = false;
  }
  std::size_t at = 0;
  for (int k = 0; k < intervals; ++k) {
    while (at + 1 < frames.size() && frames[at + 1].time * 1e6 <= k * kInterval + 100) ++at;
    file.shown.push_back(frames.empty() ? -1 : test::readFrameIndex(frames[at].luma.data(), 64, 48, 64));
  }
  return file;
}

class PacedVideoWriterTest : public test::TempDirTest {
 protected:
  std::shared_ptr<TakeTimeline> take = std::make_shared<TakeTimeline>(kTakeStart);
  std::atomic<std::int64_t> now{kTakeStart};
  test::FailureLog failures;
  std::unique_ptr<SampleBufferAssetWriter> writer;

  void open(const std::filesystem::path& path, std::size_t queueDepth = 256) {
    writer = std::make_unique<SampleBufferAssetWriter>(path, AssetFileType::mpeg4, failures.handler(), queueDepth, take,
                                                       kInterval, [this] { return now.load(); });
  }
  // Waits (bounded) until the writer has accounted for `intervals` intervals.
  bool accounted(std::int64_t intervals) {
    for (int i = 0; i < 5000; ++i) {
      if (writer->statistics().intervals >= intervals) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Moves the clock interval by interval up to just after interval `slot`'s time, as real time
  // passes, letting the writer close each interval that got no picture as its time goes by.
  void passTo(int slot, bool hasPicture) {
    for (std::int64_t k = (now.load() - kTakeStart) / kInterval + 1; k <= slot; ++k) {
      now = kTakeStart + k * kInterval + 2'000;
      if (hasPicture) {
        ASSERT_TRUE(accounted(k)) << k;
      }
    }
  }
};

// The source's pace against a writer that keeps up: a capture held up for five intervals, a
// first picture 12 intervals late. Every interval gets a frame, the stalled ones the last
// picture again.
TEST_F(PacedVideoWriterTest, AWriterThatKeepsUpWritesAFrameAtEveryIntervalUpToTheStop) {
  const auto path = dir / "kept-up.mp4";
  open(path);
  std::vector<int> firstShownAt;  // the interval from which each picture shows
  for (int slot = 12; slot <= 40; ++slot) {
    if (slot > 20 && slot < 26) continue;
    const int index = static_cast<int>(firstShownAt.size());
    passTo(slot, index > 0);
    writer->append(test::indexFrame(64, 48, index, kTakeStart + slot * kInterval + 1'000));
    ASSERT_TRUE(accounted(index == 0 ? 1 : slot + 1));
    firstShownAt.push_back(index == 0 ? 0 : slot);  // the first picture shows from the start
  }
  passTo(50, true);
  take->markStopped(kTakeStart + 50 * kInterval);
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);

  std::vector<int> expected;
  for (int k = 0; k < 50; ++k) {
    int index = 0;
    while (index + 1 < static_cast<int>(firstShownAt.size()) && firstShownAt[index + 1] <= k) ++index;
    expected.push_back(index);
  }
  const VideoWriterStatistics counted = writer->statistics();
  const FileIntervals file = readIntervals(path, 50);
  EXPECT_TRUE(file.onIntervals);
  EXPECT_EQ(file.shown, expected);
  EXPECT_EQ(counted.intervals, 50);
  EXPECT_EQ(counted.encodedFrames, static_cast<std::int64_t>(firstShownAt.size()));
  EXPECT_EQ(counted.encodedFrames + counted.repeatedFrames + counted.mergedIntervals, 50);
  EXPECT_EQ(static_cast<std::int64_t>(file.frames), counted.encodedFrames + counted.repeatedFrames);
  // The stall (5) and the tail (9) are written out interval by interval. The first picture
  // came 12 intervals late: the intervals already overdue when it came are merged into it but
  // for the last `kRepeatsInARow`, and the next one is repeated when its time has gone.
  constexpr auto kLeading = SampleBufferAssetWriter::kRepeatsInARow;
  EXPECT_EQ(counted.mergedIntervals, 11 - kLeading);
  EXPECT_EQ(counted.unchangedIntervals, 12);  // before the first picture's own: no loss
  EXPECT_EQ(counted.repeatedFrames, 5 + 9 + kLeading + 1);
  EXPECT_TRUE(failures.errors().empty());
}

// A writer behind its source: pictures for every other interval wait in its queue together.
// Each new picture is written, in order, at its own interval; none waits for a repeat, and
// the intervals between them are merged into the frame before.
TEST_F(PacedVideoWriterTest, AWriterBehindWritesEveryNewPictureInOrderAndNoRepeatBeforeThem) {
  const auto path = dir / "behind.mp4";
  open(path);
  constexpr int kPictures = 20;
  for (int i = 0; i < kPictures; ++i) {
    writer->append(test::indexFrame(64, 48, i, kTakeStart + 2 * i * kInterval + 1'000));
  }
  take->markStopped(kTakeStart + 2 * kPictures * kInterval);
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);

  const VideoWriterStatistics counted = writer->statistics();
  const FileIntervals file = readIntervals(path, 2 * kPictures);
  EXPECT_TRUE(file.onIntervals);
  for (int k = 0; k < 2 * kPictures; ++k) EXPECT_EQ(file.shown[k], k / 2) << k;
  EXPECT_EQ(counted.encodedFrames, kPictures);
  // Repeats only where the queue ran dry: before the last picture and after it, and once more
  // should the writer have taken the first picture before the second was queued.
  EXPECT_LE(counted.repeatedFrames, 3);
  EXPECT_EQ(static_cast<std::int64_t>(file.frames), counted.encodedFrames + counted.repeatedFrames);
  EXPECT_EQ(counted.intervals, 2 * kPictures);
  EXPECT_EQ(counted.encodedFrames + counted.repeatedFrames + counted.mergedIntervals, 2 * kPictures);
  EXPECT_TRUE(failures.errors().empty());
}

// The finish is bounded in time: pictures still queued when the stop is long past are left out,
// their intervals lasting on from the frame before, and the file still lasts to the stop.
// Within the budget every queued picture is written.
TEST_F(PacedVideoWriterTest, PicturesQueuedPastTheFinishsBudgetAreLeftOutAndTheFileStillLastsToTheStop) {
  struct Case {
    const char* what;
    std::int64_t clockAfterStop;  // where the clock stands when the pictures are queued
    int written;
  };
  constexpr int kPictures = 12;
  const Case cases[] = {
      {"before the stop", -kInterval, kPictures},
      {"just after the stop", 100'000, kPictures},
      {"two seconds after the stop", 2'000'000, 1},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    take = std::make_shared<TakeTimeline>(kTakeStart);
    const std::int64_t stop = kTakeStart + 2 * kPictures * kInterval;
    take->markStopped(stop);
    now = stop + c.clockAfterStop;
    const auto path = dir / ("budget-" + std::to_string(run++) + ".mp4");
    open(path);
    for (int i = 0; i < kPictures; ++i) {
      writer->append(test::indexFrame(64, 48, i, kTakeStart + 2 * i * kInterval + 1'000));
    }
    EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);

    const VideoWriterStatistics counted = writer->statistics();
    EXPECT_EQ(counted.encodedFrames, c.written);
    EXPECT_EQ(counted.droppedAtFinish, kPictures - c.written);
    EXPECT_EQ(counted.droppedFrames, kPictures - c.written);
    EXPECT_EQ(counted.intervals, 2 * kPictures);
    EXPECT_EQ(counted.encodedFrames + counted.repeatedFrames + counted.mergedIntervals, 2 * kPictures);
    const FileIntervals file = readIntervals(path, 2 * kPictures);
    EXPECT_TRUE(file.onIntervals);
    EXPECT_EQ(static_cast<std::int64_t>(file.frames), counted.encodedFrames + counted.repeatedFrames);
    // Out of time, the first picture lasts to the stop: written once more only at the stop's own
    // interval, which ends the file.
    if (c.written == 1) {
      EXPECT_EQ(file.frames, 2U);
      EXPECT_EQ(file.shown, std::vector<int>(2 * kPictures, 0));
    } else {
      for (int k = 0; k < 2 * kPictures; ++k) EXPECT_EQ(file.shown[k], k / 2) << k;
    }
    EXPECT_NEAR(test::probeMedia(path).duration, 2 * kPictures * kInterval / 1e6, 0.01);
  }
  EXPECT_TRUE(failures.errors().empty());
}

// A disk that fills before the file is closed fails the writer at its close: told once, with
// the system's reason, and the writer's threads end in order.
TEST_F(PacedVideoWriterTest, AFileThatCannotBeClosedOnAFullDiskFailsTheWriterOnce) {
  test::FillableDisk disk(dir / "disk");
  const auto path = dir / "disk" / "closed-on-full-disk.mp4";
  open(path);
  for (int i = 0; i < 3; ++i) writer->append(test::indexFrame(64, 48, i, kTakeStart + i * kInterval + 1'000));
  ASSERT_TRUE(accounted(1));
  for (int i = 0; i < 5000 && writer->statistics().encodedFrames < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(writer->statistics().encodedFrames, 3);
  disk.fill(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0);
  take->markStopped(kTakeStart + 3 * kInterval);
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::failed);
  ASSERT_EQ(failures.errors().size(), 1U);
  EXPECT_EQ(failures.errors().front().code(), CaptureRecordingError::Code::streamRecordingOutputRejected);
  EXPECT_STREQ(failures.errors().front().what(), "No space left on device");
}

// A grab that runs late is stamped more than half an interval after its tick: it takes its
// own interval or the next, never a second frame in one interval.
TEST_F(PacedVideoWriterTest, ALatePictureTakesItsOwnIntervalOrTheNextAndAddsNoFrame) {
  struct Case {
    const char* what;
    std::vector<double> at;  // each picture's time, in intervals from the start
  };
  const Case cases[] = {
      {"one grab late, the ticks after it late as well", {0, 1, 2.6, 3.6, 4.6, 5.6, 6.6}},
      {"two pictures near one interval", {0, 1, 1.9, 2.2, 4, 5, 6}},
      {"on time", {0, 1, 2, 3, 4, 5, 6}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    take = std::make_shared<TakeTimeline>(kTakeStart);
    now = kTakeStart;
    const auto path = dir / ("late-" + std::to_string(run++) + ".mp4");
    open(path);
    int index = 0;
    for (const double at : c.at) {
      const auto time = kTakeStart + static_cast<std::int64_t>(at * kInterval);
      passTo(static_cast<int>(at), index > 0);
      now = time + 1'000;
      writer->append(test::indexFrame(64, 48, index++, time));
      // Taken (or refused) before the clock moves on.
      for (int i = 0; i < 5000; ++i) {
        const VideoWriterStatistics s = writer->statistics();
        if (s.encodedFrames + s.droppedFrames >= index) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    passTo(8, true);
    take->markStopped(kTakeStart + 8 * kInterval);
    EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);
    const VideoWriterStatistics counted = writer->statistics();
    const FileIntervals file = readIntervals(path, 8);
    EXPECT_TRUE(file.onIntervals);
    EXPECT_LE(file.frames, 8U);
    EXPECT_EQ(static_cast<std::int64_t>(file.frames), counted.encodedFrames + counted.repeatedFrames);
    EXPECT_EQ(counted.intervals, 8);
    EXPECT_EQ(counted.encodedFrames + counted.repeatedFrames + counted.mergedIntervals, 8);
    EXPECT_EQ(counted.encodedFrames + counted.droppedFrames, static_cast<std::int64_t>(c.at.size()));
  }
  EXPECT_TRUE(failures.errors().empty());
}

// A source whose picture stood still sends no pixels: its intervals repeat the last picture
// and are counted as unchanged, not lost.
TEST_F(PacedVideoWriterTest, AStillPictureRepeatsTheLastOneAndCountsAsUnchanged) {
  const auto path = dir / "still.mp4";
  open(path);
  writer->append(test::indexFrame(64, 48, 0, kTakeStart + 1'000));
  ASSERT_TRUE(accounted(1));
  for (int slot = 1; slot < 10; ++slot) {
    now = kTakeStart + slot * kInterval + 1'000;
    VideoFrame still;
    still.setTimestamp(kTakeStart + slot * kInterval);
    writer->append(std::move(still));
    ASSERT_TRUE(accounted(slot + 1));
  }
  writer->append(test::indexFrame(64, 48, 1, kTakeStart + 10 * kInterval));
  ASSERT_TRUE(accounted(11));
  take->markStopped(kTakeStart + 11 * kInterval);
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);
  const VideoWriterStatistics counted = writer->statistics();
  EXPECT_EQ(counted.unchangedIntervals, 9);
  EXPECT_EQ(counted.repeatedFrames, 9);
  EXPECT_EQ(counted.encodedFrames, 2);
  const FileIntervals file = readIntervals(path, 11);
  EXPECT_EQ(file.frames, 11U);
  EXPECT_EQ(file.shown, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace vorna
