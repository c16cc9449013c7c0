#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/ScreenCaptureStream.hpp"

namespace vorna::x11 {

class ScreenGrabber;

// Grabbers of streams that stopped, kept for a little while for the next stream of the same X
// display. A grabber's first picture is slow at a large size: the server maps the new shared
// memory segment and fills it for the first time (about 250 ms at 3840 x 2160, against 40 ms
// into a segment it has filled before). The workspace stops a display's live preview right
// before the take's recorder starts on the same display, and starts it again after the take;
// with a kept grabber neither start waits for that.
//
// - At most `kCapacity` grabbers are kept; a newer one puts out the oldest.
// - A grabber not taken within `kKept` is closed (its connection and shared memory go), on a
//   thread of the reserve's own, so the memory is not held while nothing records.
// - `take` prefers the grabber that last read the same content, so that its shared memory
//   fits, else the one kept last.
//
// Thread-safe. A kept grabber has let its target go (`ScreenGrabber::releaseTarget`).
class ScreenGrabberReserve {
 public:
  static constexpr std::size_t kCapacity = 2;
  static constexpr std::chrono::milliseconds kKept{5000};

  explicit ScreenGrabberReserve(std::chrono::milliseconds kept = kKept);
  ~ScreenGrabberReserve();
  ScreenGrabberReserve(const ScreenGrabberReserve&) = delete;
  ScreenGrabberReserve& operator=(const ScreenGrabberReserve&) = delete;

  // Keeps `grabber`, which last read `lastTarget`. A grabber whose connection broke is closed.
  void keep(std::unique_ptr<ScreenGrabber> grabber, const ScreenContentFilter& lastTarget);
  // A kept grabber, or nothing.
  std::unique_ptr<ScreenGrabber> take(const ScreenContentFilter& target);

  // How many grabbers are kept now.
  std::size_t size() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Kept {
    std::unique_ptr<ScreenGrabber> grabber;
    ScreenContentFilter lastTarget;
    Clock::time_point until;
  };

  void closeExpired(std::stop_token stopToken);

  const std::chrono::milliseconds kept_;
  mutable std::mutex lock_;
  std::condition_variable_any changed_;
  std::vector<Kept> grabbers_;  // guarded by lock_, oldest first
  // Declared last: stops (joins) before the grabbers it closes go.
  std::jthread closer_;
};

}  // namespace vorna::x11
