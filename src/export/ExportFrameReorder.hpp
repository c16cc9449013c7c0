#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace vorna {

// Frames finished by several drawing threads, handed on in frame order. A frame finished
// `depth` or more frames ahead of the one awaited waits until the frames before it are
// taken (nothing is dropped: every frame is needed, in order). Any number of threads put;
// one thread takes.
//
// Frames must be put with every index from 0 on, each once. `close` says that no more will
// come (the taker still gets those already put, in order, up to the first gap); `abort`
// ends it at once on both sides (a failure or a cancellation somewhere in the pipeline).
template <class T>
class ExportFrameReorder {
 public:
  explicit ExportFrameReorder(std::size_t depth) : depth_(static_cast<std::int64_t>(depth)) {}

  // Waits while `index` lies `depth` or more frames beyond the one awaited. False when the
  // hand-off was aborted (the item is dropped).
  bool put(std::int64_t index, T item) {
    std::unique_lock lock(mutex_);
    roomFor_.wait(lock, [&] { return aborted_ || index < next_ + depth_; });
    if (aborted_) return false;
    items_.emplace(index, std::move(item));
    if (index == next_) ready_.notify_one();
    return true;
  }

  // Waits until `index` may be put, so that a thread fills a frame's buffer only when it can
  // hand it on. False when the hand-off was aborted.
  bool waitForTurn(std::int64_t index) {
    std::unique_lock lock(mutex_);
    roomFor_.wait(lock, [&] { return aborted_ || index < next_ + depth_; });
    return !aborted_;
  }

  // The next frame in order; waits for it. None once the hand-off is closed and that frame
  // never came, or aborted.
  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return aborted_ || closed_ || items_.contains(next_); });
    const auto found = items_.find(next_);
    if (aborted_ || found == items_.end()) return std::nullopt;
    T item = std::move(found->second);
    items_.erase(found);
    ++next_;
    roomFor_.notify_all();
    return item;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

  void abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    items_.clear();
    ready_.notify_all();
    roomFor_.notify_all();
  }

 private:
  const std::int64_t depth_;
  std::mutex mutex_;
  std::condition_variable roomFor_;
  std::condition_variable ready_;
  // Guarded by mutex_.
  std::map<std::int64_t, T> items_;
  std::int64_t next_ = 0;  // the index `take` hands out next
  bool closed_ = false;
  bool aborted_ = false;
};

}  // namespace vorna
