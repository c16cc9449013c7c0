#pragma once

// Small real media files for tests, written with FFmpeg.
//
// Test videos show their frame index: a strip across the top of each frame holds
// `kIndexBits` cells, black for 0 and white for 1, most significant bit first, so a decoder
// can read back which frame it got (see readFrameIndex).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorna::test {

inline constexpr int kIndexBits = 12;

struct ToneSpec {
  double frequency = 440;  // Hz; 0 writes silence
  double seconds = 1;
  int sampleRate = 44100;
  int channels = 2;
  double amplitude = 0.5;  // of full scale
};

struct VideoSpec {
  int width = 320;
  int height = 240;
  double fps = 30;
  double seconds = 1;
  // Index of the first frame drawn (frame i shows firstIndex + i).
  int firstIndex = 0;
  // Leaves frames out: the frames with these indices are skipped (a gap in the recording).
  std::vector<int> skipIndices;
  // Adds an AAC audio stream beside the video.
  std::optional<ToneSpec> audio;
};

// Writes H.264 video (and optional AAC audio). The container follows the extension
// (.mp4 or .mov). Throws std::runtime_error on failure.
void writeTestVideo(const std::filesystem::path& path, const VideoSpec& spec);

// Writes an AAC tone into an .m4a file. Throws std::runtime_error on failure.
void writeTestTone(const std::filesystem::path& path, const ToneSpec& spec);

// Reads the index from a frame's luma plane (or any 8-bit grey image). -1 when unreadable.
int readFrameIndex(const std::uint8_t* luma, int width, int height, int stride);

// Draws the index strip into an 8-bit grey image of the given size (used by the writer and
// by tests that make frames of their own).
void drawFrameIndex(std::uint8_t* luma, int width, int height, int stride, int index);

}  // namespace vorna::test
