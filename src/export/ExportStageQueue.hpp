#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace vorna {

// The hand-off between two stages of the render pipeline: a fixed number of items in
// flight; a producer that gets ahead waits (nothing is dropped: every frame is needed, in
// order). One producer thread; one consumer thread, or several that share out the items
// (each item goes to one of them, in the order they ask).
//
// `close` ends the stream normally (the consumer still gets what is queued); `abort` ends
// it at once on both sides (a failure or a cancellation somewhere in the pipeline).
template <class T>
class ExportStageQueue {
 public:
  explicit ExportStageQueue(std::size_t depth) : depth_(depth) {}

  // Waits while the queue is full. False when the queue was aborted or closed (the item is
  // dropped).
  bool push(T item) {
    std::unique_lock lock(mutex_);
    notFull_.wait(lock, [&] { return aborted_ || closed_ || items_.size() < depth_; });
    if (aborted_ || closed_) return false;
    items_.push_back(std::move(item));
    notEmpty_.notify_one();
    return true;
  }

  // Waits until the queue has room, so that a producer makes its next item only when it can
  // hand it on (the items in flight hold memory). False when the queue was aborted or closed.
  bool waitForRoom() {
    std::unique_lock lock(mutex_);
    notFull_.wait(lock, [&] { return aborted_ || closed_ || items_.size() < depth_; });
    return !aborted_ && !closed_;
  }

  // Waits for the next item. None once the queue is closed and drained, or aborted.
  std::optional<T> pop() {
    std::unique_lock lock(mutex_);
    notEmpty_.wait(lock, [&] { return aborted_ || closed_ || !items_.empty(); });
    if (aborted_ || items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    notFull_.notify_one();
    return item;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    notEmpty_.notify_all();
    notFull_.notify_all();
  }

  void abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    items_.clear();
    notEmpty_.notify_all();
    notFull_.notify_all();
  }

 private:
  const std::size_t depth_;
  std::mutex mutex_;
  std::condition_variable notFull_;
  std::condition_variable notEmpty_;
  // Guarded by mutex_.
  std::deque<T> items_;
  bool closed_ = false;
  bool aborted_ = false;
};

}  // namespace vorna
