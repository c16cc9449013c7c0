#include "capture/FinishBacklog.hpp"

namespace vorna {

bool keepAtFinish(std::int64_t waiting, std::int64_t affordable, std::int64_t leftOut) {
  // The newest goes on to the encoder always: whether it still fits is the encoder's to tell,
  // and the estimate is rough.
  if (affordable >= waiting || waiting == 1) return true;
  if (affordable <= 0) return false;
  // The longest run left out that the pictures affordable allow, the newest kept.
  const std::int64_t longestRun = (leftOut + waiting + affordable - 1) / affordable - 1;
  return leftOut + 1 > longestRun;
}

}  // namespace vorna
