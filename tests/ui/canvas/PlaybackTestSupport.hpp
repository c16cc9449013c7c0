#pragma once

// Helpers of the playback video tests: a clock the test moves, recordings that show their
// frame index, and reading the index back from a picture.

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "document/PlaybackClip.hpp"
#include "support/MediaFixtures.hpp"
#include "ui/canvas/PlaybackClock.hpp"

namespace vorna::test {

class ManualPlaybackClock final : public PlaybackClock {
 public:
  double nowSeconds() const override { return now_.load(); }
  void advance(double seconds) { now_.store(now_.load() + seconds); }

 private:
  std::atomic<double> now_{1000.0};
};

// Runs the event loop until `condition` holds; false after 20 s (a broken test, never the
// thing checked).
inline bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A 30 fps recording of `seconds` whose frame i shows `firstIndex + i`.
inline std::filesystem::path indexVideo(const std::filesystem::path& path, double seconds, int firstIndex = 0,
                                        int width = 160, int height = 90) {
  VideoSpec spec;
  spec.width = width;
  spec.height = height;
  spec.seconds = seconds;
  spec.firstIndex = firstIndex;
  writeTestVideo(path, spec);
  return path;
}

inline SourcePlaybackSegmentClip segment(const std::filesystem::path& url, double start, double duration,
                                         double mediaStart = 0) {
  SourcePlaybackSegmentClip clip;
  clip.url = url;
  clip.startTime = start;
  clip.duration = duration;
  clip.mediaStartTime = mediaStart;
  return clip;
}

// The index a picture (or a part of a grab holding exactly the picture) shows; -1 when none.
inline int indexShown(const QImage& picture) {
  if (picture.isNull()) return -1;
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  return readFrameIndex(grey.constBits(), grey.width(), grey.height(), static_cast<int>(grey.bytesPerLine()));
}

}  // namespace vorna::test
