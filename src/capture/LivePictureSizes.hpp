#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "document/SourceID.hpp"

namespace vorna {

// A pixel size a live picture is drawn at.
struct LivePictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const LivePictureSize&, const LivePictureSize&) = default;
};

// The largest pixel size at which each slot's live picture is drawn, told by whatever draws
// the pictures (a canvas, identified by any stable address of its own) and read by the capture
// threads, which then make the pictures no larger than that. A slot nobody has told about (or
// whose drawers all went) has no size: its pictures come at full capture size, as they always
// may.
//
// Threads: `setDrawnSize` and `removeDrawer` on the main thread; `drawnSize` on any thread,
// without a lock (one atomic per slot).
class LivePictureSizes {
 public:
  // `drawer` draws `slot`'s picture at `size` (an empty size: it does not draw it now).
  void setDrawnSize(const void* drawer, SourceID slot, LivePictureSize size);
  // Everything `drawer` told is forgotten (the canvas went away or hid).
  void removeDrawer(const void* drawer);
  // The largest size `slot`'s picture is drawn at, by any drawer; none when unknown.
  std::optional<LivePictureSize> drawnSize(SourceID slot) const;

 private:
  void publish(SourceID slot);  // with lock_ held

  std::mutex lock_;
  std::map<std::pair<const void*, SourceID>, LivePictureSize> sizes_;  // guarded by lock_
  // Per slot, width << 32 | height of the largest size; 0 for none.
  std::array<std::atomic<std::uint64_t>, 2> published_{};
};

// The size of a `width` x `height` picture made to fit within `limit`, keeping its aspect
// ratio and never enlarging it (at least 1 x 1); the picture's own size without a limit.
LivePictureSize fittedLivePictureSize(int width, int height, const std::optional<LivePictureSize>& limit);

}  // namespace vorna
