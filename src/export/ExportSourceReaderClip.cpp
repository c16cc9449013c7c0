/*
 * Decodes one clip forwards, holding the frame to show and the one after it. open() only checks
 * that the clip can show something; the decoder is obtained at the first nextFrame(). Each request
 * first decides whether to drop the decoding position, then makeReader() seeks if no position is
 * held, and then frames move from ahead_ to current_ until the next one lies too late. A decoder
 * can come from the shared spares and is offered back to them when the clip is released or
 * destroyed.
 */
#include "export/ExportSourceReaderClip.hpp"

#include <cmath>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"

namespace vorna {

namespace {

constexpr double kBackJump = 0.001;
constexpr double kPreRoll = 1.0 / 30.0;
// Decoding threads per source: one. The export decodes its sources side by side, each on a
// thread of its own, and the canvas has a thread per slot; FFmpeg's frame threads would add a
// third of the decoding's CPU again in handing pictures between them.
constexpr int kDecoderThreads = 1;

}  // namespace

std::unique_ptr<ExportSourceReaderClip> ExportSourceReaderClip::open(const ExportSourceClip& clip) {
  return open(clip, probe(clip.url));
}

ExportSourceReaderClip::FileInfo ExportSourceReaderClip::probe(const std::filesystem::path& url) {
  return probe(MediaDemuxer(url));
}

ExportSourceReaderClip::FileInfo ExportSourceReaderClip::probe(const MediaDemuxer& demuxer) {
  return {demuxer.firstStream(MediaStreamKind::video).has_value(), demuxer.duration()};
}

std::unique_ptr<ExportSourceReaderClip> ExportSourceReaderClip::open(const ExportSourceClip& clip, const FileInfo& file,
                                                                     std::unique_ptr<MediaDemuxer> opened,
                                                                     std::shared_ptr<VideoDecoderSpares> spares) {
  // Rounding refuses very short clips: 0.0005 s is 0.3 of a step and becomes 0, while 0.001 s is
  // 0.6 and becomes one step.
  const double fallback = std::round(clip.duration * 600.0) / 600.0;
  const double assetDuration = file.duration.value_or(fallback);
  if (!file.hasVideo || !(fallback > 0) || !(assetDuration > 0)) return nullptr;
  return std::unique_ptr<ExportSourceReaderClip>(
      new ExportSourceReaderClip(clip, assetDuration, std::move(opened), std::move(spares)));
}

ExportSourceReaderClip::ExportSourceReaderClip(const ExportSourceClip& clip, double assetDuration,
                                               std::unique_ptr<MediaDemuxer> opened,
                                               std::shared_ptr<VideoDecoderSpares> spares)
    : clip_(clip), assetDuration_(assetDuration), opened_(std::move(opened)), spares_(std::move(spares)) {}

ExportSourceReaderClip::~ExportSourceReaderClip() {
  resetReader();  // the pictures held go back to the decoder's buffers first
  if (spares_) spares_->setAside(std::move(decoder_));
}

// With reading_ cleared, the next makeReader() seeks again on the decoder that was kept.
void ExportSourceReaderClip::resetReader() {
  reading_ = false;
  ended_ = false;
  current_.reset();
  ahead_.reset();
}

void ExportSourceReaderClip::release() {
  resetReader();
  opened_.reset();
  if (spares_) spares_->setAside(std::move(decoder_));
  // Without spares, this is what frees the decoder.
  decoder_.reset();
  lastRequestedSecond_.reset();
}

bool ExportSourceReaderClip::passesKeyFrame(double m) const {
  // Requests close to the frame read ahead stop here without a key frame lookup: with that frame
  // at 2.0 s, a request for 2.02 s gives about 1.987 s, which is not past it.
  if (!reading_ || !ahead_ || !(m - kPreRoll > ahead_->presentationSecond())) return false;
  const std::optional<double> key = decoder_->keyFrameAtOrBefore(m - kPreRoll);
  // With the frame read ahead at 2.0 s and a request for 9.0 s, a key frame at 8.0 s is worth a
  // restart; one at 1.5 s is not, as decoding would go over the same frames again.
  return key && *key > ahead_->presentationSecond();
}

bool ExportSourceReaderClip::makeReader(double m, ExportSourceReaderStats& stats) {
  if (reading_) return true;
  try {
    if (!decoder_) {
      // Moved out, so the file handed in serves only the first decoder; one made after release()
      // opens the file again.
      std::unique_ptr<MediaDemuxer> file = std::move(opened_);
      if (!file) {
        ++stats.filesOpened;
        file = std::make_unique<MediaDemuxer>(clip_.url);
      }
      if (spares_) decoder_ = spares_->takeFor(file);
      if (!decoder_) decoder_ = std::make_unique<VideoDecoder>(std::move(file), kDecoderThreads);
    }
    // Held at 0 or above, since a request within the first 1/30 s would otherwise seek to a
    // negative time.
    decoder_->seek(std::max(0.0, m - kPreRoll));
  } catch (const MediaError&) {
    // reading_ is still false here, so the next request starts over with obtaining a decoder.
    decoder_.reset();
    return false;
  }
  ++stats.decoderStarts;
  reading_ = true;
  ended_ = false;
  return true;
}

std::optional<DecodedVideoFrame> ExportSourceReaderClip::nextFrame(double m, ExportSourceReaderStats& stats,
                                                                   const std::function<bool()>& abandon) {
  if (lastRequestedSecond_ && m + kBackJump < *lastRequestedSecond_) {
    resetReader();
  } else if (passesKeyFrame(m)) {
    resetReader();
  }
  lastRequestedSecond_ = m;
  if (!makeReader(m, stats)) return current_;

  const double limit = m + frameTolerance;
  while (true) {
    if (ahead_) {
      // The frame that lies too late stays in ahead_ for a later request. With frames at 1.000 and
      // 1.033 s, a request for 1.0 s has a limit of about 1.008 s, so it shows the first and keeps
      // the second.
      if (ahead_->presentationSecond() > limit) break;
      current_ = std::move(ahead_);
      ahead_.reset();
    }
    if (ended_ || (abandon && abandon())) break;
    try {
      ahead_ = decoder_->next();
    } catch (const MediaError&) {
      // A decoding error is handled like the end of the file: ended_ is set below, and later
      // requests repeat current_ until the position is dropped.
      ahead_.reset();
    }
    if (!ahead_) {
      ended_ = true;
      break;
    }
    ++stats.framesDecoded;
  }
  return current_;
}

}  // namespace vorna
