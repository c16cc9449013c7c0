/*
 * Reads the steady clock's time since its epoch as fractional seconds.
 */
#include "ui/canvas/PlaybackClock.hpp"

#include <chrono>

namespace vorna {

double SteadyPlaybackClock::nowSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace vorna
