// links: vorna_capture vorna_media
//
// Two screen recordings at once, as in a take with two display slots: a 1920 x 1080 and a
// 1280 x 720 stream appended at 30 frames per second for 10 s each, in real time. Reports the
// frames each writer dropped (its queue was full because encoding fell behind) and the time its
// own thread spent converting and encoding one frame.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture/SampleBufferAssetWriter.hpp"
#include "media/MediaClock.hpp"

namespace {

using namespace vorna;

constexpr int kFramesPerSecond = 30;
constexpr int kSeconds = 10;

// A few distinct pictures with moving, detailed content (gradients, sharp edges), so the
// encoder has real work on every frame.
std::vector<VideoFrame> makePictures(int width, int height) {
  std::vector<VideoFrame> pictures;
  for (int i = 0; i < kFramesPerSecond; ++i) {
    VideoFrame frame(PixelFormat::bgra, width, height);
    const int boxX = (i * width / kFramesPerSecond) % (width - width / 4);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0);
      for (int x = 0; x < width; ++x) {
        const bool inBox = x >= boxX && x < boxX + width / 4 && y >= height / 3 && y < height / 3 + height / 4;
        const bool text = ((x / 3 + y / 5 + i) % 7) == 0 && y % 24 < 12;
        row[x * 4] = static_cast<std::uint8_t>(inBox ? 240 : (x + i * 4) & 0xff);
        row[x * 4 + 1] = static_cast<std::uint8_t>(text ? 20 : (y * 255) / height);
        row[x * 4 + 2] = static_cast<std::uint8_t>(inBox ? 30 : ((x + y) / 4) & 0xff);
        row[x * 4 + 3] = 255;
      }
    }
    pictures.push_back(std::move(frame));
  }
  return pictures;
}

// Appends a fresh copy of each picture every 1/30 s, stamped by the media clock, as a capture
// thread copying out of a shared-memory image would.
void feed(SampleBufferAssetWriter& writer, const std::vector<VideoFrame>& pictures) {
  const auto interval = std::chrono::microseconds(1'000'000 / kFramesPerSecond);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < kFramesPerSecond * kSeconds; ++i) {
    std::this_thread::sleep_until(next);
    next += interval;
    const VideoFrame& picture = pictures[static_cast<std::size_t>(i) % pictures.size()];
    VideoFrame frame(picture.format(), picture.width(), picture.height(), MediaClock::nowMicroseconds());
    std::copy_n(picture.plane(0), static_cast<std::size_t>(picture.stride(0)) * picture.height(), frame.plane(0));
    writer.append(std::move(frame));
  }
}

void BM_TwoScreenRecordingsAtOnce(benchmark::State& state) {
  const std::vector<VideoFrame> large = makePictures(1920, 1080);
  const std::vector<VideoFrame> small = makePictures(1280, 720);
  const auto folder =
      std::filesystem::temp_directory_path() / ("vorna-writers-bench-" + std::to_string(MediaClock::nowMicroseconds()));
  std::filesystem::create_directories(folder);

  VideoWriterStatistics largeStats;
  VideoWriterStatistics smallStats;
  int run = 0;
  for (auto _ : state) {
    const std::string suffix = std::to_string(run++);
    SampleBufferAssetWriter largeWriter(folder / ("1080p-" + suffix + ".mp4"), AssetFileType::mpeg4);
    SampleBufferAssetWriter smallWriter(folder / ("720p-" + suffix + ".mp4"), AssetFileType::mpeg4);
    {
      std::jthread largeFeed([&] { feed(largeWriter, large); });
      std::jthread smallFeed([&] { feed(smallWriter, small); });
    }
    if (largeWriter.finish().get() != WriterFinishStatus::complete ||
        smallWriter.finish().get() != WriterFinishStatus::complete)
      state.SkipWithError("a recording could not be written");
    largeStats = largeWriter.statistics();
    smallStats = smallWriter.statistics();
  }
  std::filesystem::remove_all(folder);

  auto perFrameMs = [](const VideoWriterStatistics& s) {
    return s.encodedFrames > 0
               ? static_cast<double>(s.encodeMicroseconds) / 1000.0 / static_cast<double>(s.encodedFrames)
               : 0.0;
  };
  state.counters["dropped_1080p"] = static_cast<double>(largeStats.droppedFrames);
  state.counters["dropped_720p"] = static_cast<double>(smallStats.droppedFrames);
  state.counters["encoded_1080p"] = static_cast<double>(largeStats.encodedFrames);
  state.counters["encoded_720p"] = static_cast<double>(smallStats.encodedFrames);
  state.counters["encode_ms_per_frame_1080p"] = perFrameMs(largeStats);
  state.counters["encode_ms_per_frame_720p"] = perFrameMs(smallStats);
}

BENCHMARK(BM_TwoScreenRecordingsAtOnce)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
