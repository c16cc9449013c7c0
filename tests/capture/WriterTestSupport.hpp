#pragma once

// Synthetic frames and samples for the asset writer tests, and a thread-safe record of the
// failures a writer reports.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "capture/CaptureRecordingError.hpp"
#include "media/AudioSamples.hpp"
#include "media/VideoFrame.hpp"
#include "support/MediaFixtures.hpp"

namespace vorna::test {

// A BGRA frame showing `index` in the fixtures' strip (grey levels 16 and 235), black below.
inline VideoFrame indexFrame(int width, int height, int index, std::int64_t timestamp) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height, 16);
  drawFrameIndex(grey.data(), width, height, width, index);
  VideoFrame frame(PixelFormat::bgra, width, height, timestamp);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t v = grey[static_cast<std::size_t>(y) * width + x];
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = v;
      row[x * 4 + 3] = 255;
    }
  }
  return frame;
}

inline VideoFrame solidFrame(int width, int height, std::uint8_t grey, std::int64_t timestamp) {
  VideoFrame frame(PixelFormat::bgra, width, height, timestamp);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0);
    for (int x = 0; x < width; ++x) {
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = grey;
      row[x * 4 + 3] = 255;
    }
  }
  return frame;
}

// Interleaved float samples of a tone (with a little noise so the encoder spends its bits).
inline AudioSamples toneRun(const AudioFormat& format, int frames, std::int64_t firstFrame, std::int64_t timestamp) {
  AudioSamples samples(format, frames, timestamp);
  std::uint32_t noise = static_cast<std::uint32_t>(firstFrame) * 2654435761u + 1;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(firstFrame + i) / format.sampleRate;
    for (int c = 0; c < format.channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double n = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.2;
      samples.floats()[i * format.channels + c] =
          static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 440 * t) + n);
    }
  }
  return samples;
}

// The brand of an MP4/MOV file ("isom", "qt  ", "M4A ").
inline std::string majorBrand(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char header[12] = {};
  in.read(header, sizeof header);
  return std::string(header + 8, 4);
}

// Failures reported by a writer, from whichever thread reports them.
class FailureLog {
 public:
  auto handler() {
    return [this](const CaptureRecordingError& error) {
      std::lock_guard guard(lock_);
      errors_.push_back(error);
    };
  }
  std::vector<CaptureRecordingError> errors() const {
    std::lock_guard guard(lock_);
    return errors_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<CaptureRecordingError> errors_;
};

}  // namespace vorna::test
