#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "concurrency/MainThreadQueue.hpp"

namespace vorna {

// A one-slot hand-off of pictures from a capture thread to the main thread. `put` replaces
// whatever the main thread has not taken yet (that picture is released, not delivered), so at
// most one picture waits, however far the main thread falls behind; while it keeps up, every
// picture is delivered once, in order.
//
// `put` may be called from any thread; `deliver` runs on the main thread. Pictures still
// waiting when the mailbox is destroyed are dropped. Destroy it only after its producers
// have stopped.
template <class Picture>
class LatestFrameMailbox {
 public:
  explicit LatestFrameMailbox(std::function<void(Picture)> deliver) : deliver_(std::move(deliver)) {}

  void put(Picture picture) {
    std::optional<Picture> replaced;  // released outside the lock
    bool schedule = false;
    {
      std::lock_guard lock(lock_);
      replaced = std::exchange(waiting_, std::move(picture));
      schedule = !scheduled_;
      scheduled_ = true;
      if (replaced) ++replacedCount_;
    }
    if (schedule) queue_.post([this] { take(); });
  }

  // Pictures replaced before the main thread took them.
  std::int64_t replacedCount() const {
    std::lock_guard lock(lock_);
    return replacedCount_;
  }

 private:
  void take() {
    std::optional<Picture> picture;
    {
      std::lock_guard lock(lock_);
      picture.swap(waiting_);
      scheduled_ = false;
    }
    if (picture) deliver_(std::move(*picture));
  }

  const std::function<void(Picture)> deliver_;
  mutable std::mutex lock_;
  std::optional<Picture> waiting_;  // guarded by lock_
  bool scheduled_ = false;          // guarded by lock_: a take is posted and has not run yet
  std::int64_t replacedCount_ = 0;  // guarded by lock_
  // Declared last: destroyed first, so no posted take runs on a half-destroyed mailbox.
  MainThreadQueue queue_;
};

}  // namespace vorna
