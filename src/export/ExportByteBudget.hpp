#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

namespace vorna {

// The bytes of the pictures between two stages of the render pipeline, bounded: pictures grow
// with the export's size (a stacked frame's two source pictures take 5 MB at 1080 x 1920 and 21
// MB at 2160 x 3840), so what may be out is counted in bytes, not in frames.
//
// The producer asks for room before it makes a frame (`waitForRoom`, with the bytes it expects
// the frame to hold: those of its last one) and counts the frame's bytes out once made
// (`take`). They come back when the `Share` that `take` returned is destroyed, wherever the
// frame is by then: waiting in a queue, or with the stage that draws it. There is room while
// what is out and what is asked for fit within the budget, or while nothing is out, so that a
// frame larger than the whole budget still passes, one at a time. Nothing is dropped: the
// producer waits. `abort` wakes it with no room, at once and for good. Thread-safe; the budget
// must outlive every share.
class ExportByteBudget {
 public:
  class Share {
   public:
    Share() = default;
    Share(Share&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
    Share& operator=(Share&& other) noexcept {
      if (this != &other) {
        giveBack();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
      }
      return *this;
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { giveBack(); }

    std::size_t bytes() const { return bytes_; }

   private:
    friend class ExportByteBudget;
    Share(ExportByteBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    void giveBack() {
      if (budget_ != nullptr) budget_->giveBack(bytes_);
      budget_ = nullptr;
      bytes_ = 0;
    }

    ExportByteBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
  };

  explicit ExportByteBudget(std::size_t budget) : budget_(budget) {}

  // Waits until `bytes` more fit, or nothing is out. False once aborted.
  bool waitForRoom(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || out_ == 0 || out_ + bytes <= budget_; });
    return !aborted_;
  }

  // Counts `bytes` out, without waiting, until the share is destroyed.
  Share take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    out_ += bytes;
    mostOut_ = std::max(mostOut_, out_);
    return Share(this, bytes);
  }

  void abort() {
    {
      std::lock_guard lock(mutex_);
      aborted_ = true;
    }
    changed_.notify_all();
  }

  // The most that was ever out at once; for tests and diagnostics.
  std::size_t mostOut() const {
    std::lock_guard lock(mutex_);
    return mostOut_;
  }

 private:
  void giveBack(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      out_ -= std::min(out_, bytes);
    }
    changed_.notify_all();
  }

  const std::size_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_.
  std::size_t out_ = 0;
  std::size_t mostOut_ = 0;
  bool aborted_ = false;
};

}  // namespace vorna
