/*
 * Feeds synthetic frames to a SampleBufferAssetWriter and judges it by the file it leaves, probed
 * and decoded, beside its finish status, counters and failure reports. Frames are stamped on a
 * made-up 30-a-second clock, and many carry their index in the picture, so a decoded picture can
 * be matched to the append that gave it. Encoding runs on the writer's own thread, so the tests
 * wait on the future from finish(), or destroy the writer, before they read the finished file. One
 * test reads the file while it is still growing and paces itself by the encoded count instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "WriterTestSupport.hpp"
#include "capture/SampleBufferAssetWriter.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Deep enough that no test frame is dropped however slowly the sanitized encoder runs.
constexpr std::size_t kDeepQueue = 256;
// Not zero on purpose: the file's own times must start at 0 while startTimestamp() keeps this
// value, so a writer that mixed up the two clocks would be caught.
constexpr std::int64_t kStart = 5'000'000;       // media-clock time of the first frame
constexpr std::int64_t kFrameInterval = 33'333;  // 30 frames per second

class SampleBufferAssetWriterTest : public test::TempDirTest {
 protected:
  // The writer reports to the fixture's log, a member, which therefore outlives every writer local
  // to a test body.
  std::unique_ptr<SampleBufferAssetWriter> makeWriter(const std::filesystem::path& path,
                                                      AssetFileType type = AssetFileType::mpeg4) {
    return std::make_unique<SampleBufferAssetWriter>(path, type, failures.handler(), kDeepQueue);
  }
  // Microseconds: at(2) is 5'000'000 + 2 * 33'333 = 5'066'666.
  static std::int64_t at(int frame) { return kStart + frame * kFrameInterval; }
  // A zero wait only asks for the state, so a finish still under way gives false instead of
  // blocking the test.
  static bool isReady(const std::shared_future<WriterFinishStatus>& f) {
    return f.wait_for(0s) == std::future_status::ready;
  }

  test::FailureLog failures;
};

TEST_F(SampleBufferAssetWriterTest, WritesEveryFrameFromTheFirstTimestamp) {
  const auto path = dir / "screen.mp4";
  auto writer = makeWriter(path);
  for (int i = 0; i < 30; ++i) writer->append(test::indexFrame(64, 48, i, at(i)));
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);
  EXPECT_EQ(writer->startTimestamp(), kStart);
  const VideoWriterStatistics stats = writer->statistics();
  EXPECT_EQ(stats.acceptedFrames, 30);
  EXPECT_EQ(stats.encodedFrames, 30);
  EXPECT_EQ(stats.droppedFrames, 0);

  const test::MediaInfo info = test::probeMedia(path);
  EXPECT_EQ(test::majorBrand(path), "isom");
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->codec, "h264");
  EXPECT_EQ(info.video->width, 64);
  EXPECT_EQ(info.video->height, 48);
  EXPECT_EQ(info.video->frameCount, 30);
  EXPECT_NEAR(info.video->startTime, 0, 1e-6);
  // The duration counts the last frame's own interval too: 30 * 33'333 us is 0.99999 s, not the
  // 0.96666 s between the first and last timestamps.
  EXPECT_NEAR(info.video->duration, 30 * kFrameInterval / 1e6, 0.002);
  const auto frames = test::decodeVideoFrames(path);
  ASSERT_EQ(frames.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(test::readFrameIndex(frames[i].luma.data(), 64, 48, 64), i);
    EXPECT_NEAR(frames[i].time, (at(i) - kStart) / 1e6, 1e-5);
  }
  EXPECT_TRUE(failures.errors().empty());
}

// A file cut short (a crash, a killed process) keeps its whole fragments: they reach the disk
// less than half a second of pictures apart, as soon as the encoder hands them over, the first
// one with the file's index. At no frame does the file on disk lag a second behind the frames
// given, the encoder's own delay (about half a second) included.
TEST_F(SampleBufferAssetWriterTest, TheFileOnDiskNeverLagsASecondBehindTheFramesGiven) {
  const auto path = dir / "screen.mp4";
  auto writer = makeWriter(path);
  // The time up to which the file can be played now: the last decodable frame's start plus one
  // interval, or 0 while nothing can be decoded.
  const auto onDisk = [&] {
    try {
      const auto frames = test::decodeVideoFrames(path);
      return frames.empty() ? 0.0 : frames.back().time + kFrameInterval / 1e6;
    } catch (const std::exception&) {
      return 0.0;  // nothing whole in the file yet
    }
  };
  double longest = 0;
  for (int i = 0; i < 90; ++i) {
    writer->append(test::indexFrame(64, 48, i, at(i)));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Each frame is waited for before the next is given, so the lag measured is not that of a
    // queue filling up. The deadline turns a stuck encoder into a failed assertion instead of a
    // hang.
    while (writer->statistics().encodedFrames < i + 1 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(writer->statistics().encodedFrames, i + 1);
    const double given = static_cast<double>(at(i + 1) - kStart) / 1e6;
    // While nothing is readable the lag is all the time given: at i = 30 that would be 31 *
    // 0.033333 = 1.033 s, over the limit, so the first fragment must be on disk by then.
    longest = std::max(longest, given - onDisk());
  }
  std::fprintf(stderr, "[ figures  ] the file on disk lagged at most %.3f s behind the frames given\n", longest);
  EXPECT_LT(longest, 1.0);
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);
  EXPECT_EQ(test::decodeVideoFrames(path).size(), 90U);
}

TEST_F(SampleBufferAssetWriterTest, CameraSlotsAreWrittenAsQuickTimeMovies) {
  const auto path = dir / "camera.mov";
  auto writer = makeWriter(path, AssetFileType::quickTimeMovie);
  for (int i = 0; i < 5; ++i) writer->append(test::indexFrame(64, 48, i, at(i)));
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);
  // Brands are four characters long, so this one is padded with two spaces.
  EXPECT_EQ(test::majorBrand(path), "qt  ");
  EXPECT_EQ(test::probeMedia(path).video->frameCount, 5);
}

TEST_F(SampleBufferAssetWriterTest, NoFrameMeansNoFile) {
  const auto path = dir / "never.mp4";
  auto writer = makeWriter(path);
  const auto first = writer->finish();
  // Without a frame there is nothing to encode, so the result must be there at once, with no wait.
  ASSERT_TRUE(isReady(first));
  EXPECT_EQ(first.get(), WriterFinishStatus::noFile);
  EXPECT_FALSE(std::filesystem::exists(path));
  writer->append(test::indexFrame(64, 48, 0, at(0)));  // too late
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::noFile);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(writer->startTimestamp());
}

TEST_F(SampleBufferAssetWriterTest, TheFirstFrameFixesAnEvenSizeOfAtLeastTwo) {
  struct Case {
    int width, height;
    int fileWidth, fileHeight;
  };
  // Each side is rounded up to an even number and to 2 at least: 33 becomes 34, 17 becomes 18, and
  // both 1 and 0 become 2.
  const Case cases[] = {{1, 0, 2, 2}, {1, 1, 2, 2}, {33, 17, 34, 18}};
  for (const Case& c : cases) {
    const auto path = dir / ("size-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".mp4");
    auto writer = makeWriter(path);
    writer->append(test::solidFrame(c.width, c.height, 235, at(0)));
    writer->append(test::solidFrame(c.width, c.height, 235, at(1)));
    ASSERT_EQ(writer->finish().get(), WriterFinishStatus::complete) << c.width << "x" << c.height;
    const test::MediaInfo info = test::probeMedia(path);
    EXPECT_EQ(info.video->width, c.fileWidth);
    EXPECT_EQ(info.video->height, c.fileHeight);
    EXPECT_EQ(info.video->frameCount, 2);
  }
  // The padding column and row of an odd picture are black; the picture itself is kept whole.
  const auto frames = test::decodeVideoFrames(dir / "size-33x17.mp4");
  ASSERT_EQ(frames.size(), 2u);
  // Indexed as row * 34 + column in the padded file. Row 16, column 31 lies inside the 33x17
  // picture; column 33 and row 17 are the padding. Loose bounds allow for lossy encoding.
  EXPECT_GT(frames[0].luma[16 * 34 + 31], 200);
  EXPECT_LT(frames[0].luma[8 * 34 + 33], 40);
  EXPECT_LT(frames[0].luma[17 * 34 + 8], 40);
}

TEST_F(SampleBufferAssetWriterTest, FramesAfterFinishAreDroppedAndASecondFinishReturnsAtOnce) {
  const auto path = dir / "finish.mp4";
  auto writer = makeWriter(path);
  for (int i = 0; i < 5; ++i) writer->append(test::indexFrame(64, 48, i, at(i)));
  const auto finishing = writer->finish();
  // These timestamps go on in order, so only the finish already asked for can be the reason they
  // are refused.
  for (int i = 5; i < 10; ++i) writer->append(test::indexFrame(64, 48, i, at(i)));
  EXPECT_EQ(finishing.get(), WriterFinishStatus::complete);

  const auto again = writer->finish();
  EXPECT_TRUE(isReady(again));
  EXPECT_EQ(again.get(), WriterFinishStatus::complete);
  EXPECT_EQ(writer->statistics().acceptedFrames, 5);
  EXPECT_EQ(test::probeMedia(path).video->frameCount, 5);
}

TEST_F(SampleBufferAssetWriterTest, FramesOutOfTimestampOrderAreDroppedAndCounted) {
  const auto path = dir / "order.mp4";
  auto writer = makeWriter(path);
  // Frame 2 repeats the last timestamp and frame 3 goes back, so both are dropped; frame 4 then
  // becomes the third picture in the file.
  const std::int64_t stamps[] = {at(0), at(1), at(1), at(0), at(2)};
  for (int i = 0; i < 5; ++i) writer->append(test::indexFrame(64, 48, i, stamps[i]));
  EXPECT_EQ(writer->finish().get(), WriterFinishStatus::complete);
  EXPECT_EQ(writer->statistics().droppedFrames, 2);
  const auto frames = test::decodeVideoFrames(path);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(test::readFrameIndex(frames[2].luma.data(), 64, 48, 64), 4);
}

TEST_F(SampleBufferAssetWriterTest, ASetUpFailureIsReportedOnceAndEveryLaterFrameDropped) {
  const auto existing = dir / "existing.mp4";
  test::writeFile(existing, "keep me");
  // Root ignores permissions: a regular file where a folder is expected, and a file that is
  // already there, both refuse the output.
  const std::filesystem::path unwritable[] = {existing / "screen.mp4", existing};
  for (const auto& path : unwritable) {
    test::FailureLog log;
    // Declared after its log, the writer is destroyed first and can still report while it shuts
    // down.
    SampleBufferAssetWriter writer(path, AssetFileType::mpeg4, log.handler(), kDeepQueue);
    writer.append(test::indexFrame(64, 48, 0, at(0)));
    // The failure is settled once the writer's thread has given up; finishing waits for it.
    EXPECT_EQ(writer.finish().get(), WriterFinishStatus::failed) << path;
    writer.append(test::indexFrame(64, 48, 1, at(1)));
    EXPECT_EQ(writer.finish().get(), WriterFinishStatus::failed);
    // Checked after the second append and finish, so a repeated report would show up here.
    ASSERT_EQ(log.errors().size(), 1u) << path;
    EXPECT_EQ(log.errors()[0], CaptureRecordingError::streamRecordingOutputRejected());
  }
  EXPECT_EQ(test::readFile(existing), "keep me");
}

TEST_F(SampleBufferAssetWriterTest, AFrameOfAnotherSizeIsScaledIntoTheFirstFramesSize) {
  const auto path = dir / "resized.mp4";
  auto writer = makeWriter(path);
  writer->append(test::solidFrame(64, 48, 235, at(0)));
  // Already 48 high, it keeps its size and leaves (64 - 32) / 2 = 16 black columns on each side; x
  // = 4 and x = 59 fall in them.
  writer->append(test::solidFrame(32, 48, 235, at(1)));   // half as wide: bars left and right
  // Scaled by 64 / 256 to 64x24, it leaves 12 black rows above and below; rows 4 and 43 fall in
  // them.
  writer->append(test::solidFrame(256, 96, 235, at(2)));  // wider and larger: bars top and bottom
  ASSERT_EQ(writer->finish().get(), WriterFinishStatus::complete);
  const test::MediaInfo info = test::probeMedia(path);
  EXPECT_EQ(info.video->width, 64);
  EXPECT_EQ(info.video->height, 48);
  const auto frames = test::decodeVideoFrames(path);
  ASSERT_EQ(frames.size(), 3u);
  auto y = [&](int frame, int x, int row) { return frames[frame].luma[row * 64 + x]; };
  EXPECT_GT(y(0, 4, 24), 200);
  EXPECT_LT(y(1, 4, 24), 40);
  EXPECT_LT(y(1, 59, 24), 40);
  EXPECT_GT(y(1, 32, 24), 200);
  EXPECT_LT(y(2, 32, 4), 40);
  EXPECT_LT(y(2, 32, 43), 40);
  EXPECT_GT(y(2, 32, 24), 200);
}

TEST_F(SampleBufferAssetWriterTest, DestroyingAnUnfinishedWriterStillCompletesItsFile) {
  const auto path = dir / "abandoned.mp4";
  {
    // The inner block destroys the writer before the probe, so the destructor alone has to encode
    // what is queued and close the file.
    auto writer = makeWriter(path);
    for (int i = 0; i < 4; ++i) writer->append(test::indexFrame(64, 48, i, at(i)));
  }
  EXPECT_EQ(test::probeMedia(path).video->frameCount, 4);
}

}  // namespace
}  // namespace vorna
