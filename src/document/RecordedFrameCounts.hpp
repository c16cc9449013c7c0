#pragma once

#include <cstdint>

#include "document/Json.hpp"

namespace vorna {

// How one slot's video file of a take was filled, interval by interval (a screen's file has a
// frame interval; its intervals run from the take's start to its stop).
//
// Every interval is one of: a new picture, the picture before written again (`repeats`), or
// covered by the frame before it lasting longer (`merged`: the writer was behind and wrote no
// frame of its own for it). So `newPictures + repeats + merged == intervalsDue`, and the file
// holds `newPictures + repeats` frames. Why an interval got no new picture is told by the
// other counts, which may overlap: the source said its picture had not changed, or had no
// picture yet at the take's start (`unchanged`),
// a grab found every buffer held (`capturesSkipped`), the writer's queue was full or the
// picture came with no interval left for it (`refused`), the capture passed the tick over
// because the grab before ran late (`late`).
struct RecordedFrameCounts {
  std::int64_t intervalsDue = 0;
  std::int64_t newPictures = 0;
  std::int64_t repeats = 0;
  std::int64_t merged = 0;
  std::int64_t unchanged = 0;
  std::int64_t capturesSkipped = 0;
  std::int64_t refused = 0;
  std::int64_t late = 0;

  std::int64_t framesWritten() const { return newPictures + repeats; }
  // Intervals that should have had a new picture and did not: those the source did not
  // itself leave unchanged.
  std::int64_t missed() const;
  // `missed` over the intervals due, 0 when none was due.
  double missedShare() const;

  friend bool operator==(const RecordedFrameCounts&, const RecordedFrameCounts&) = default;
};

namespace json {
// Member by member; a member missing or null reads as 0.
template <>
struct Coder<RecordedFrameCounts> {
  static Json encode(const RecordedFrameCounts& value);
  static RecordedFrameCounts decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
