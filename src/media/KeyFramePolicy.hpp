#pragma once

#include <cstdint>
#include <optional>

namespace vorna {

// Decides which frames an encoder is told to make key frames, so that key frames lie no further
// apart in time than `maxSpacing`, whatever the frame rate (a frame-count interval alone
// stretches when frames arrive slowly). Works in one time base, the encoder's.
//
// The first frame is always a key frame. A later frame is forced when at least `maxSpacing`
// has passed since the last key frame, forced or made by the encoder on its own (reported
// through `keyFrameWritten`). With irregular frames two key frames can therefore lie up to one
// frame interval further apart than `maxSpacing`.
class KeyFramePolicy {
 public:
  // `maxSpacing` <= 0 never forces anything after the first frame.
  explicit KeyFramePolicy(std::int64_t maxSpacing) : maxSpacing_(maxSpacing) {}

  // Call once per frame, in presentation order.
  bool shouldForceKeyFrame(std::int64_t pts);
  // A key frame the encoder produced at `pts` (possibly reported late).
  void keyFrameWritten(std::int64_t pts);

 private:
  std::int64_t maxSpacing_;
  std::optional<std::int64_t> lastKeyFrame_;
};

}  // namespace vorna
