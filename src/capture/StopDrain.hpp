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
// time: it gives up once nothing has come for the longest the server said it holds sound
// (`held`) and `kPatience` more (the time after which a microphone counts as stalled), when
// nothing can come any more (`ended`), and in any case `held` and `kLongest` after it began (a
// source that delivers slower than the clock never catches up).
//
// `capturedUpTo()` is the media clock instant the last delivered run ends at; `changed` is
// notified after every run and when the stream ends. Called with `guard` held; both callables
// are read with it held. Returns whether the sound up to `asked` came.
struct StopDrain {
  static constexpr std::chrono::milliseconds kPatience{2000};
  static constexpr std::chrono::milliseconds kLongest{5000};

  template <class CapturedUpTo, class Ended>
  static bool waitUntil(std::unique_lock<std::mutex>& guard, std::condition_variable& changed, std::int64_t asked,
                        std::chrono::microseconds held, CapturedUpTo capturedUpTo, Ended ended) {
    held = std::max(held, std::chrono::microseconds{0});
    const std::chrono::microseconds patience = held + kPatience;
    const auto deadline = std::chrono::steady_clock::now() + held + kLongest;
    std::int64_t last = capturedUpTo();
    while (capturedUpTo() < asked) {
      if (ended()) return false;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      const auto wait = std::min<std::chrono::steady_clock::duration>(patience, deadline - now);
      const bool moved = changed.wait_for(guard, wait, [&] {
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
