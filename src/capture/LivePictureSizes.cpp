/*
 * Drawers' sizes are kept in a map under a lock, and each change recomputes one packed value per
 * slot, which capture threads read without that lock. The fitting function then turns such a size
 * into the dimensions of a picture.
 */
#include "capture/LivePictureSizes.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

std::size_t indexOf(SourceID slot) { return slot == SourceID::source1 ? 0 : 1; }

}  // namespace

void LivePictureSizes::setDrawnSize(const void* drawer, SourceID slot, LivePictureSize size) {
  std::lock_guard guard(lock_);
  if (size.width <= 0 || size.height <= 0) {
    sizes_.erase({drawer, slot});
  } else {
    sizes_[{drawer, slot}] = size;
  }
  publish(slot);
}

void LivePictureSizes::removeDrawer(const void* drawer) {
  std::lock_guard guard(lock_);
  std::erase_if(sizes_, [drawer](const auto& entry) { return entry.first.first == drawer; });
  // A drawer may have had entries for either slot, so both are recomputed.
  publish(SourceID::source1);
  publish(SourceID::source2);
}

// Width and height are maximised separately: drawers at 800 x 300 and 400 x 600 publish 800 x 600,
// large enough for both.
void LivePictureSizes::publish(SourceID slot) {
  LivePictureSize largest;
  for (const auto& [key, size] : sizes_) {
    if (key.second != slot) continue;
    largest.width = std::max(largest.width, size.width);
    largest.height = std::max(largest.height, size.height);
  }
  const std::uint64_t packed =
      (static_cast<std::uint64_t>(largest.width) << 32) | static_cast<std::uint32_t>(largest.height);
  // Relaxed order is enough because both dimensions travel in one value and no other data depends
  // on it.
  published_[indexOf(slot)].store(packed, std::memory_order_relaxed);
}

std::optional<LivePictureSize> LivePictureSizes::drawnSize(SourceID slot) const {
  const std::uint64_t packed = published_[indexOf(slot)].load(std::memory_order_relaxed);
  if (packed == 0) return std::nullopt;
  return LivePictureSize{static_cast<int>(packed >> 32), static_cast<int>(packed & 0xffffffffU)};
}

LivePictureSize fittedLivePictureSize(int width, int height, const std::optional<LivePictureSize>& limit) {
  if (!limit || limit->width <= 0 || limit->height <= 0 || (width <= limit->width && height <= limit->height)) {
    return {width, height};
  }
  // The tighter side decides: 1920 x 1080 within 800 x 600 takes 800 / 1920, giving 800 x 450.
  const double factor =
      std::min(static_cast<double>(limit->width) / width, static_cast<double>(limit->height) / height);
  return {std::clamp(static_cast<int>(std::lround(width * factor)), 1, width),
          std::clamp(static_cast<int>(std::lround(height * factor)), 1, height)};
}

}  // namespace vorna
