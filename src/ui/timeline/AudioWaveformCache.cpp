/*
 * Keeps computed bar values so that unchanged clips are not reduced again. Both lookups first call
 * use, which ties the stored entries to the current sample set, and bars computes a missing entry
 * with visibleWaveformSamples and waveformBarSamples.
 */
#include "ui/timeline/AudioWaveformCache.hpp"

#include "ui/timeline/AudioWaveformBars.hpp"

namespace vorna {

void AudioWaveformCache::use(const std::shared_ptr<const TimelineWaveformSamples>& all) {
  // Compares pointers, not contents: samples altered behind the same pointer would leave the old
  // bars in place.
  if (all == samples_) return;
  samples_ = all;
  entries_.clear();
}

std::span<const float> AudioWaveformCache::samples(const std::shared_ptr<const TimelineWaveformSamples>& all,
                                                   const Uuid& assetID) {
  use(all);
  if (!samples_) return {};
  const auto it = samples_->find(assetID);
  if (it == samples_->end()) return {};
  return it->second;
}

const std::vector<float>& AudioWaveformCache::bars(const std::shared_ptr<const TimelineWaveformSamples>& all,
                                                   const Uuid& assetID, double mediaStartTime, double clipDuration,
                                                   std::optional<double> assetDuration, int count) {
  use(all);
  Key key{assetID, mediaStartTime, clipDuration, assetDuration, count};
  if (const auto it = entries_.find(key); it != entries_.end()) return it->second;
  // Clearing ends the life of references returned earlier, so a caller must not hold one across
  // calls.
  if (entries_.size() >= maximumEntries_) entries_.clear();
  const auto visible = visibleWaveformSamples(samples(all, assetID), mediaStartTime, clipDuration, assetDuration);
  return entries_.emplace(std::move(key), waveformBarSamples(visible, count)).first->second;
}

}  // namespace vorna
