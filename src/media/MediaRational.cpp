/*
 * Converts tick counts between time bases in integer arithmetic, using libavutil.
 */
#include "media/MediaRational.hpp"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace vorna {

std::int64_t rescaleTime(std::int64_t value, MediaRational from, MediaRational to) {
  // PASS_MINMAX returns INT64_MIN and INT64_MAX unscaled, so AV_NOPTS_VALUE survives; 3 ticks of
  // 1/600 become 5000 microseconds.
  return av_rescale_q_rnd(value, AVRational{from.num, from.den}, AVRational{to.num, to.den},
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

}  // namespace vorna
