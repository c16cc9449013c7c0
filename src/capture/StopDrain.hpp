#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vorna {

// How a microphone stream's stop waits for the sound captured up to it. The sound server holds
// what the microphone captured for as long as it takes to hand it on (its latency: the source's
// own, then what waits in the stream's buffer), and on a busy machine the stream's thread reads
// it later still, in a backlog. So the stop waits as long as sound keeps coming, not for a fixed
// time: it gives up only once nothing has come for the longest the server said it holds sound
// (`held`) and `kPatience` more (the time after which a microphone counts as stalled), or when
// nothing can come any more (`ended`).
//
// `capturedUpTo()` is the media clock instant the last delivered run ends at; `changed` is
// notified after every run and when the stream ends. Called with `guard` held; both callables
// are read with it held. Returns whether the sound up to `asked` came.
struct StopDrain {
  static constexpr std::chrono::milliseconds kPatience{2000};

  template <class CapturedUpTo, class Ended>
  static bool waitUntil(std::unique_lock<std::mutex>& guard, std::condition_variable& changed, std::int64_t asked,
                        std::chrono::microseconds held, CapturedUpTo capturedUpTo, Ended ended) {
    const std::chrono::microseconds patience = std::max(held, std::chrono::microseconds{0}) + kPatience;
    std::int64_t last = capturedUpTo();
    while (capturedUpTo() < asked) {
      if (ended()) return false;
      const bool moved = changed.wait_for(guard, patience, [&] {
        const std::int64_t now = capturedUpTo();
        return now >= asked || now != last || ended();
      });
      if (!moved) return false;  // nothing came for longer than the server holds sound
      last = capturedUpTo();
    }
    return true;
  }
};

}  // namespace vorna
