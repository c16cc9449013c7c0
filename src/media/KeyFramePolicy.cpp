/*
 * Forces a key frame once maxSpacing_ has passed since the latest known one.
 */
#include "media/KeyFramePolicy.hpp"

#include <algorithm>

namespace vorna {

bool KeyFramePolicy::shouldForceKeyFrame(std::int64_t pts) {
  const bool force = !lastKeyFrame_ || (maxSpacing_ > 0 && pts - *lastKeyFrame_ >= maxSpacing_);
  if (force) lastKeyFrame_ = pts;
  return force;
}

void KeyFramePolicy::keyFrameWritten(std::int64_t pts) {
  // A late report of 60 after 90 leaves 90.
  lastKeyFrame_ = lastKeyFrame_ ? std::max(*lastKeyFrame_, pts) : pts;
}

}  // namespace vorna
