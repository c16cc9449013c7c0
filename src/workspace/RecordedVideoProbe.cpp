/*
 * Sorts a recorded file by a lookup on disk, then by opening it, then by its video stream and
 * stated length; the first step that fails decides the answer.
 */
#include "workspace/RecordedVideoProbe.hpp"

#include <cmath>
#include <system_error>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"

namespace vorna {

namespace {

constexpr double kShortestPlayableVideo = 0.05;  // seconds

}  // namespace

RecordedVideoCheck checkRecordedVideo(const std::filesystem::path& file) {
  std::error_code error;
  const bool exists = std::filesystem::exists(file, error);
  // A missing file leaves `error` clear; it is set when the lookup itself fails, as in a folder
  // that may not be searched.
  if (error) return RecordedVideoCheck::unreadable;
  if (!exists) return RecordedVideoCheck::unusable;
  try {
    const MediaDemuxer demuxer(file);
    if (!demuxer.firstStream(MediaStreamKind::video)) return RecordedVideoCheck::unusable;
    const std::optional<double> seconds = demuxer.duration();
    // The comparison is strict: exactly 0.05 s is unusable, as is an absent length.
    return seconds && std::isfinite(*seconds) && *seconds > kShortestPlayableVideo ? RecordedVideoCheck::usable
                                                                                   : RecordedVideoCheck::unusable;
  } catch (const MediaError& failure) {
    return failure.systemError() ? RecordedVideoCheck::unreadable : RecordedVideoCheck::unusable;
  }
}

bool hasPlayableVideo(const std::filesystem::path& file) {
  return checkRecordedVideo(file) == RecordedVideoCheck::usable;
}

}  // namespace vorna
