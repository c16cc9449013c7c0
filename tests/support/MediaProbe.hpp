#pragma once

// Reads a written media file back through libavformat and libavcodec.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorna::test {

struct VideoStreamInfo {
  std::string codec;    // "h264"
  std::string profile;  // "High", "Main", ...
  int width = 0;
  int height = 0;
  double frameRate = 0;         // average frame rate
  double duration = 0;          // seconds
  std::int64_t frameCount = 0;  // counted packets
  std::int64_t bitRate = 0;
  std::string colorPrimaries;  // "bt709", ...
  std::string colorTransfer;
  std::string colorSpace;
  std::string colorRange;  // "tv" or "pc"
  int timeBaseDen = 0;
  std::vector<double> keyFrameTimes;  // presentation times of key frames
  double startTime = 0;               // first packet's presentation time
};

struct AudioStreamInfo {
  std::string codec;  // "aac"
  int sampleRate = 0;
  int channels = 0;
  std::int64_t bitRate = 0;
  double duration = 0;
  double startTime = 0;
};

struct MediaInfo {
  std::string formatName;  // libavformat's names, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
  double duration = 0;
  std::optional<VideoStreamInfo> video;
  std::optional<AudioStreamInfo> audio;
  bool faststart = false;  // the index ("moov") comes before the media data
};

// Throws std::runtime_error when the file cannot be opened.
MediaInfo probeMedia(const std::filesystem::path& path);

// Every decoded video frame, converted to 8-bit RGB.
struct DecodedFrame {
  double time = 0;  // presentation time in seconds
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;   // width * height * 3
  std::vector<std::uint8_t> luma;  // width * height
  std::uint8_t r(int x, int y) const { return rgb[(y * width + x) * 3]; }
  std::uint8_t g(int x, int y) const { return rgb[(y * width + x) * 3 + 1]; }
  std::uint8_t b(int x, int y) const { return rgb[(y * width + x) * 3 + 2]; }
};
std::vector<DecodedFrame> decodeVideoFrames(const std::filesystem::path& path);
// The presentation times of the same pictures, without keeping the pictures: for a long take of
// a large screen, whose pictures would take gigabytes.
std::vector<double> decodeVideoFrameTimes(const std::filesystem::path& path);
// The times of the pictures a player shows: those decoded before the first packet the decoder
// refuses (a file cut off inside a packet); none when the file cannot be opened.
std::vector<double> playableVideoFrameTimes(const std::filesystem::path& path);
// The picture at `index` of the same pictures; none where the file has fewer.
std::optional<DecodedFrame> decodeVideoFrame(const std::filesystem::path& path, std::size_t index);

// Every decoded audio sample of the first audio stream, mixed to mono float, with its rate.
struct DecodedAudio {
  int sampleRate = 0;
  std::vector<float> mono;
  // Root mean square over [from, to) seconds.
  double rms(double from, double to) const;
};
DecodedAudio decodeAudio(const std::filesystem::path& path);

// A top-level box of an MP4 file: "ftyp", "moov", "moof", "mdat", "mfra"...
struct Mp4Box {
  std::string type;
  std::uintmax_t offset = 0;
  std::uintmax_t size = 0;  // as declared (a box cut short by the file's end declares more)
};
// The top-level boxes of the MP4 file at `path`, in file order, up to the first whose header
// is cut short or malformed.
std::vector<Mp4Box> topLevelBoxes(const std::filesystem::path& path);

}  // namespace vorna::test
