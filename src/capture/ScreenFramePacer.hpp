#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vorna {

// When a screen stream whose source sets its own pace delivers its frames, and with which
// timestamps, so that a file written from them has one frame every interval whatever that
// pace is. A compositor sends a new picture only when the screen changes: nothing for seconds
// over a still screen, a burst while something moves.
//
// The frames fill slots `interval` apart from an origin (the take's start, else the first
// picture's arrival); each delivered frame carries its slot's time, never its arrival time,
// so consecutive frames are exactly one interval apart. A slot closes half an interval after
// its time, and is then filled with the newest picture that arrived by its close, or with the
// last picture again when none did. A picture therefore carries a time within half an
// interval of its arrival; one replaced by a newer one before its slot closed is never
// delivered (the source is faster than the rate).
//
// A thread held up past several closes fills every slot it missed, in order, when it runs
// again: the missed slots get the last picture (or the waiting one from the slot it arrived
// in), so nothing is skipped or doubled, and the frames come at once, each with its own slot's
// time.
//
// Times are media-clock microseconds. One thread uses a pacer.
class ScreenFramePacer {
 public:
  struct Delivery {
    std::int64_t timestamp;  // the slot's time
    bool newPicture;         // the waiting picture; otherwise the last one again
    friend bool operator==(const Delivery&, const Delivery&) = default;
  };

  explicit ScreenFramePacer(std::int64_t intervalMicroseconds, std::optional<std::int64_t> origin = std::nullopt)
      : origin_(origin) {
    setInterval(intervalMicroseconds);
  }

  // Takes effect after the next slot: the slots already laid out keep their times.
  void setInterval(std::int64_t intervalMicroseconds);
  std::int64_t interval() const { return interval_; }

  // A new picture arrived at `now`; it waits for its slot, replacing any picture still waiting.
  // Call `due(now)` first, so that a waiting picture whose slot closed goes before it.
  void pictureArrived(std::int64_t now);
  // The slots closed by `now` and not yet handed out, oldest first; each is handed out once.
  // Slots closed before the first picture arrived are passed over.
  std::vector<Delivery> due(std::int64_t now);
  // When the next slot closes: nothing while no picture has arrived.
  std::optional<std::int64_t> nextClose() const;

 private:
  std::int64_t interval_ = 2;
  std::optional<std::int64_t> origin_;
  std::optional<std::int64_t> slot_;     // the time of the next slot to fill
  std::optional<std::int64_t> waiting_;  // the arrival of the picture waiting for its slot
  bool hasPicture_ = false;              // a picture was delivered: repeats may follow
};

}  // namespace vorna
