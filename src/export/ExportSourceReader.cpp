/*
 * Answers a timeline time with a decoded picture: the constructor keeps the clips that can be
 * opened, and frame() finds the first one covering the time, turns the time into media time and
 * asks that clip. Scaling is a separate step on the picture returned.
 */
#include "export/ExportSourceReader.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

ExportSourceReader::ExportSourceReader(const std::vector<ExportSourceClip>& clips) {
  for (const ExportSourceClip& clip : clips)
    if (auto reader = ExportSourceReaderClip::open(clip)) clips_.push_back(std::move(reader));
}

ExportSourceReader::~ExportSourceReader() = default;

std::optional<ExportSourceFrame> ExportSourceReader::frame(double t) {
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    ExportSourceReaderClip& clip = *clips_[i];
    const double end = clip.startTime() + clip.duration();
    const bool isLast = i + 1 == clips_.size();
    // A clip's end is excluded except for the last one. With clips over 0–2 s and 2–5 s, time 2
    // belongs to the second, and time 5 still shows it.
    if (!(clip.startTime() <= t && (t < end || (isLast && t <= end)))) continue;
    const double local = std::min(std::max(0.0, t - clip.startTime()), clip.duration());
    double media = local + clip.mediaStartTime();
    // Stays 1 ms inside the file: in a 10 s file, media time 10.2 becomes 9.999.
    if (std::isfinite(clip.assetDuration())) media = std::min(media, std::max(0.0, clip.assetDuration() - 0.001));
    auto picture = clip.nextFrame(media, stats_);
    if (!picture) return std::nullopt;
    return ExportSourceFrame{std::move(*picture), clip.sourceAspectRatio()};
  }
  return std::nullopt;
}

VideoFrame ExportSourceReader::scaled(const ExportSourceFrame& frame, int width, int height) {
  return scaler_.scale(frame.picture, PixelFormat::bgra, width, height);
}

}  // namespace vorna
