#pragma once

#include <cstdint>
#include <optional>

namespace vorna {

// When a screen stream whose source sets its own pace delivers its frames, so that they come
// at the configured interval whatever that pace is. A compositor sends a new picture only when
// the screen changes: nothing for seconds over a still screen, a burst while something moves.
//
// The frames fill slots `interval` apart, one frame per slot:
// - A new picture may go at once from a quarter interval before its slot's due time. One that
//   comes sooner waits for that instant (and a newer one that comes meanwhile replaces it).
// - A slot that no new picture reached by a quarter interval after its due time gets the last
//   picture again, so that a still screen is delivered at the configured rate.
// - The slots keep their phase, so the interval holds on average. A delivery later than a
//   quarter interval after its due time (the stream's own thread was held up) starts the slots
//   again one interval after it: slots missed are not made up for, and no two deliveries come
//   closer than half an interval.
//
// Times are media-clock microseconds. One thread uses a pacer.
class ScreenFramePacer {
 public:
  explicit ScreenFramePacer(std::int64_t intervalMicroseconds) { setInterval(intervalMicroseconds); }

  // Takes effect from the next slot.
  void setInterval(std::int64_t intervalMicroseconds);
  std::int64_t interval() const { return interval_; }

  // Whether a new picture that arrives at `now` may be delivered at once; when not, it waits
  // until `heldPictureDue()`.
  bool mayDeliver(std::int64_t now) const { return !due_ || now >= *due_ - interval_ / 4; }
  // Records a delivery at `now`, new or repeated: the slot is filled.
  void delivered(std::int64_t now);

  // When a picture that had to wait may go: nothing before the first delivery.
  std::optional<std::int64_t> heldPictureDue() const;
  // When the last picture goes again if no new one comes: nothing before the first delivery.
  std::optional<std::int64_t> repeatDue() const;

 private:
  std::int64_t interval_ = 1;
  std::optional<std::int64_t> due_;  // the due time of the next slot to fill
};

}  // namespace vorna
