#pragma once

namespace vorna {

// The steady clock a playback video runs on while it plays: seconds that never go back. Read
// from the main thread and from the players' decoding threads, so an implementation is
// thread-safe. `SteadyPlaybackClock` is the real one; tests move a clock of their own.
class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;
  virtual double nowSeconds() const = 0;
};

// std::chrono::steady_clock in seconds.
class SteadyPlaybackClock final : public PlaybackClock {
 public:
  double nowSeconds() const override;
};

}  // namespace vorna
