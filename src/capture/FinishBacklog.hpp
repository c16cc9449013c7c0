#pragma once

#include <cstdint>

namespace vorna {

// Which pictures a writer behind its source encodes when a take has stopped and the time left to
// finish allows fewer than it still holds. Encoding the oldest until the time runs out
// leaves the newest out together, and the file ends with its longest stretch without a new
// picture; this rule spreads the pictures kept over the backlog's time instead, the newest
// among them, so that no run left out is longer than it must be.
//
// `waiting` counts the pictures held, the one at hand first (so at least 1); `affordable` how
// many more the time left allows to encode; `leftOut` how many this rule left out right before
// the one at hand (since the last picture encoded). Whether to encode the one at hand: every one
// while all fit, only the newest once none fits (the estimate is rough: whether it fits is for
// the encoder to find), else the ones that keep every run left out within
// ceil((leftOut + waiting) / affordable) - 1. Asked for each picture in turn, with the counts as
// they then stand.
bool keepAtFinish(std::int64_t waiting, std::int64_t affordable, std::int64_t leftOut);

}  // namespace vorna
