#include "capture/AudioTimelinePlacement.hpp"

#include <algorithm>

namespace vorna {

std::int64_t AudioTimelinePlacement::frameAt(std::int64_t timestamp) const {
  // Rounded to the nearest frame, for times before the origin too.
  const std::int64_t micros = timestamp - origin_;
  const std::int64_t scaled = micros * sampleRate_;
  return scaled >= 0 ? (scaled + 500'000) / 1'000'000 : -((-scaled + 500'000) / 1'000'000);
}

AudioTimelinePlacement::Step AudioTimelinePlacement::place(std::int64_t timestamp, std::int64_t frames,
                                                           std::optional<std::int64_t> end) {
  Step step;
  if (frames <= 0) return step;
  // The first run, and one after a hole, goes at its own time; any other follows on from the
  // run before, also while those runs still lie before the origin (sound kept from before the
  // take, whose stamps jitter as any others do).
  const std::int64_t at = frameAt(timestamp);
  const std::int64_t from = !started_ || at - next_ > toleranceFrames() ? at : next_;
  started_ = true;
  next_ = from + frames;
  step.skipFrames = std::clamp<std::int64_t>(written_ - from, 0, frames);
  step.silenceFrames = std::max<std::int64_t>(0, from - written_);
  step.keepFrames = frames - step.skipFrames;
  if (end) {
    const std::int64_t room = std::max<std::int64_t>(0, frameAt(*end) - written_);
    step.silenceFrames = std::min(step.silenceFrames, room);
    step.keepFrames = std::min(step.keepFrames, room - step.silenceFrames);
  }
  written_ += step.silenceFrames + step.keepFrames;
  return step;
}

bool AudioTimelinePlacement::opensStretch(std::int64_t timestamp) const {
  return !started_ || frameAt(timestamp) - next_ > toleranceFrames();
}

std::int64_t AudioTimelinePlacement::fillTo(std::int64_t end) {
  const std::int64_t silence = std::max<std::int64_t>(0, frameAt(end) - written_);
  written_ += silence;
  return silence;
}

}  // namespace vorna
