#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace vorna {

// A first-in first-out queue of fixed depth with a drop-newest policy: an item offered while
// the queue is full is refused and counted, never waited for. Holds no lock of its own; the
// owner guards it.
template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t depth) : depth_(depth > 0 ? depth : 1) {}

  // False (and one more drop counted) when the queue is full; the item is then discarded.
  bool tryPush(T item) {
    if (items_.size() >= depth_) {
      ++dropped_;
      return false;
    }
    items_.push_back(std::move(item));
    return true;
  }

  std::optional<T> pop() {
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  // Removes every waiting item without counting them as dropped.
  void clear() { items_.clear(); }

  bool empty() const { return items_.empty(); }
  bool full() const { return items_.size() >= depth_; }
  std::size_t size() const { return items_.size(); }
  std::size_t depth() const { return depth_; }
  std::int64_t droppedCount() const { return dropped_; }

 private:
  std::size_t depth_;
  std::deque<T> items_;
  std::int64_t dropped_ = 0;
};

}  // namespace vorna
