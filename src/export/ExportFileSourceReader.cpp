/*
 * Answers timeline times with the pictures of one slot. decodedFrame finds the clip, turns the
 * time into a media time and lets the clip decode; scaledFrame converts the result to the size it
 * is drawn at, and frame does both. The two halves share no state, but nextChangeTime depends on
 * the clip decodedFrame used last, so it is asked after a request for the same time.
 */
#include "export/ExportFileSourceReader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "capture/FrameImage.hpp"
#include "media/MediaError.hpp"

namespace vorna {

ExportFileSourceReader::ExportFileSourceReader(const std::vector<ExportSourceClip>& clips) {
  // A clip that opens to nothing is skipped, so clips_ can be shorter than the list, and "last
  // clip" below means the last one that opened.
  for (const ExportSourceClip& clip : clips)
    if (auto reader = ExportSourceReaderClip::open(clip)) clips_.push_back(std::move(reader));
}

ExportFileSourceReader::ExportFileSourceReader(std::vector<std::unique_ptr<ExportSourceReaderClip>> clips)
    : clips_(std::move(clips)) {}

ExportFileSourceReader::~ExportFileSourceReader() = default;

std::optional<ExportDecodedFrame> ExportFileSourceReader::decodedFrame(double t, const std::function<bool()>& abandon) {
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    ExportSourceReaderClip& clip = *clips_[i];
    const double end = clip.startTime() + clip.duration();
    const bool isLast = i + 1 == clips_.size();
    // With clips over 0 to 2 and 2 to 5, t = 2 fails the first and goes to the second, which as
    // the last also takes t = 5. Written as a negation, the test skips a NaN time too.
    if (!(clip.startTime() <= t && (t < end || (isLast && t <= end)))) continue;
    const double local = std::min(std::max(0.0, t - clip.startTime()), clip.duration());
    double media = local + clip.mediaStartTime();
    // A clip at 2 s with media start 10 gives media time 12.5 for t = 4.5; in a file of 12.5 s
    // that is held at 12.499. A length that is not finite sets no cap.
    if (std::isfinite(clip.assetDuration())) media = std::min(media, std::max(0.0, clip.assetDuration() - 0.001));
    if (activeClip_ != &clip) {
      if (activeClip_ != nullptr) activeClip_->release();
      // A plain pointer into clips_, valid because the list does not change after construction.
      activeClip_ = &clip;
    }
    auto picture = clip.nextFrame(media, stats_, abandon);
    // The search ends here even without a picture; no other clip stands in.
    if (!picture) return std::nullopt;
    return ExportDecodedFrame{std::move(*picture), clip.sourceAspectRatio()};
  }
  return std::nullopt;
}

std::optional<ExportSourceFrame> ExportFileSourceReader::frame(double t, const ExportDrawSize& drawSize) {
  const std::optional<ExportDecodedFrame> decoded = decodedFrame(t);
  if (!decoded) return std::nullopt;
  return scaledFrame(*decoded, drawSize);
}

void ExportFileSourceReader::prepare(double t) { decodedFrame(t); }

std::optional<ExportSourceFrame> ExportFileSourceReader::scaledFrame(const ExportDecodedFrame& decoded,
                                                                     const ExportDrawSize& drawSize) {
  const DecodedVideoFrame& picture = decoded.picture;
  const double aspect =
      decoded.sourceAspectRatio.value_or(static_cast<double>(picture.width()) / std::max(1, picture.height()));
  // Without a drawSize the picture keeps its own size. Sizes below 1 are raised to 1 further down,
  // since scaled throws for them.
  const QSize size = drawSize ? drawSize(aspect) : QSize(picture.width(), picture.height());
  try {
    // The image shares the converted frame's pixels and keeps them alive.
    return ExportSourceFrame{frameImage(scaled(decoded, std::max(1, size.width()), std::max(1, size.height()))),
                             aspect};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<double> ExportFileSourceReader::lastClipStartTime() const {
  if (clips_.empty()) return std::nullopt;
  return clips_.back()->startTime();
}

double ExportFileSourceReader::nextChangeTime(double t) const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& clip : clips_) {
    const double start = clip->startTime();
    const double end = start + clip->duration();
    if (start > t) {
      next = std::min(next, start);
    } else if (t < end) {
      next = std::min(next, end);
      // The time read ahead is a media time and is turned back into timeline time: start 5, media
      // start 2 and ahead 4 give 5 + (4 - 2) = 7, less the tolerance.
      if (clip.get() == activeClip_) {
        if (const auto ahead = clip->aheadSecond())
          next = std::min(next, start + (*ahead - clip->mediaStartTime()) - ExportSourceReaderClip::frameTolerance);
      }
    }
  }
  return next;
}

VideoFrame ExportFileSourceReader::scaled(const ExportDecodedFrame& frame, int width, int height) {
  if (width <= 0 || height <= 0) throw MediaError("scale decoded picture: size must be positive");
  // Of the frames nobody else holds any more, one of this size is kept to scale into again;
  // the others go at once (while a layout changes, every frame has a size of its own), so that
  // the reader holds the pictures in flight and one more, however many sizes went by.
  bool keptOne = false;
  std::erase_if(handedOut_, [&](const VideoFrame& f) {
    if (f.isShared()) return false;
    const bool kept = !keptOne && f.width() == width && f.height() == height;
    keptOne = keptOne || kept;
    return !kept;
  });
  // After the clearing above, at most one unshared frame is left, and it has this size.
  const auto reusable = std::find_if(handedOut_.begin(), handedOut_.end(), [&](const VideoFrame& f) {
    return !f.isShared() && f.width() == width && f.height() == height;
  });
  VideoFrame output = reusable != handedOut_.end() ? *reusable : VideoFrame(PixelFormat::bgra, width, height);
  scaler_.scale(frame.picture, output);
  // A reused frame is in the list already; a second entry would keep it shared for good, and it
  // would never be free again.
  if (reusable == handedOut_.end()) handedOut_.push_back(output);
  return output;
}

void ExportFileSourceReader::passScalingTo(ExportFileSourceReader& next) {
  // Frames still held by a caller move along as well, and `next` can scale into them once they are
  // let go.
  next.scaler_ = std::exchange(scaler_, DecodedFrameScaler());
  next.handedOut_ = std::exchange(handedOut_, {});
}

}  // namespace vorna
