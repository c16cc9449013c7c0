#include "workspace/RecordedVideoProbe.hpp"

#include <cmath>
#include <system_error>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"

namespace vorna {

namespace {

constexpr double kShortestPlayableVideo = 0.05;  // seconds

}  // namespace

bool hasPlayableVideo(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return false;
  try {
    const MediaDemuxer demuxer(file);
    if (!demuxer.firstStream(MediaStreamKind::video)) return false;
    const std::optional<double> seconds = demuxer.duration();
    return seconds && std::isfinite(*seconds) && *seconds > kShortestPlayableVideo;
  } catch (const MediaError&) {
    return false;
  }
}

}  // namespace vorna
