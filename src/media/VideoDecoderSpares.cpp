/*
 * Passes decoders that are already set up from a finished reader to the next file of the same
 * format. A decoder comes in, loses its file and waits in the list; a later match leaves it
 * continuing on a new demuxer. The mutex covers the list, not the closing or continuing.
 */
#include "media/VideoDecoderSpares.hpp"

#include <algorithm>
#include <utility>

#include "media/MediaDemuxer.hpp"

namespace vorna {

VideoDecoderSpares::VideoDecoderSpares(std::size_t capacity) : capacity_(capacity) {}

VideoDecoderSpares::~VideoDecoderSpares() = default;

void VideoDecoderSpares::setAside(std::unique_ptr<VideoDecoder> decoder) {
  if (!decoder || capacity_ == 0) return;
  decoder->closeFile();
  std::unique_ptr<VideoDecoder> replaced;  // released outside the lock
  std::vector<std::unique_ptr<VideoDecoder>> dropped;
  // Locked after `replaced` and `dropped` are declared: locals die in reverse order, so the mutex
  // is released before those decoders are destroyed.
  std::lock_guard guard(lock_);
  const auto same =
      std::find_if(kept_.begin(), kept_.end(), [&](const auto& kept) { return kept->decodesLike(*decoder); });
  if (same != kept_.end()) {
    replaced = std::move(*same);
    kept_.erase(same);
  }
  kept_.push_back(std::move(decoder));
  while (kept_.size() > capacity_) {
    dropped.push_back(std::move(kept_.front()));
    kept_.erase(kept_.begin());
  }
}

std::unique_ptr<VideoDecoder> VideoDecoderSpares::takeFor(std::unique_ptr<MediaDemuxer>& demuxer) {
  if (!demuxer) return nullptr;
  std::unique_ptr<VideoDecoder> taken;
  {
    std::lock_guard guard(lock_);
    const auto fits =
        std::find_if(kept_.rbegin(), kept_.rend(), [&](const auto& kept) { return kept->canContinueWith(*demuxer); });
    if (fits == kept_.rend()) return nullptr;
    taken = std::move(*fits);
    // A reverse iterator's `base()` points one element further on, hence the step first.
    kept_.erase(std::next(fits).base());
  }
  taken->continueWith(std::move(demuxer));
  return taken;
}

std::size_t VideoDecoderSpares::size() const {
  std::lock_guard guard(lock_);
  return kept_.size();
}

}  // namespace vorna
