#pragma once

// The bar values of the audio lane's clips, kept between paints: a playback tick or a drag
// repaints the waveforms from here, and the buckets are reduced again only when a clip's
// asset, span, width or the samples themselves change. The samples are held by the shared
// pointer the view was given; a new pointer empties the cache. Bounded: past its entry limit
// it starts over. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "document/Uuid.hpp"
#include "ui/timeline/TimelineViewInputs.hpp"

namespace vorna {

class AudioWaveformCache {
 public:
  explicit AudioWaveformCache(std::size_t maximumEntries = 4096) : maximumEntries_(maximumEntries) {}

  // The samples of an asset, empty when there are none.
  std::span<const float> samples(const std::shared_ptr<const TimelineWaveformSamples>& all, const Uuid& assetID);

  // The `count` bar values of a clip of `assetID`.
  const std::vector<float>& bars(const std::shared_ptr<const TimelineWaveformSamples>& all, const Uuid& assetID,
                                 double mediaStartTime, double clipDuration, std::optional<double> assetDuration,
                                 int count);

  std::size_t size() const { return entries_.size(); }

 private:
  using Key = std::tuple<Uuid, double, double, std::optional<double>, int>;
  void use(const std::shared_ptr<const TimelineWaveformSamples>& all);

  std::size_t maximumEntries_;
  std::shared_ptr<const TimelineWaveformSamples> samples_;
  std::map<Key, std::vector<float>> entries_;
};

}  // namespace vorna
