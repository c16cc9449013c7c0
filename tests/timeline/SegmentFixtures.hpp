#pragma once

// Builders and readable printing for the segment operation tests (moves, ripple delete,
// split), on top of the action fixtures.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <unordered_set>
#include <vector>

#include "ActionFixtures.hpp"
#include "document/TimelineProject.hpp"

namespace vorna {

inline std::string shortID(const Uuid& id) { return id.isNil() ? std::string("new") : id.toString().substr(0, 8); }

inline void PrintTo(const RecordingSegment& s, std::ostream* os) {
  *os << "{" << shortID(s.id) << " " << s.startTime << "-";
  if (s.endTime)
    *os << *s.endTime;
  else
    *os << "open";
  *os << " media " << s.mediaStartTime;
  if (s.sourceSegmentID) *os << " of " << shortID(*s.sourceSegmentID);
  *os << "}";
}
inline void PrintTo(const AudioVolumeBlock& b, std::ostream* os) {
  *os << "{" << shortID(b.id) << " on " << shortID(b.segmentID) << " " << b.startTime << "-" << b.endTime << " @"
      << b.volumePercent << "}";
}
inline void PrintTo(const ShapeClip& s, std::ostream* os) {
  *os << "{" << shortID(s.id) << " " << s.startTime << "-" << s.endTime
      << (s.endBehavior == ShapeEndBehavior::linkedToTimelineEnd ? " linked" : " fixed") << " #" << s.creationOrder
      << "}";
}
inline void PrintTo(const HighlightMarker& h, std::ostream* os) {
  *os << "{" << shortID(h.id) << " @" << h.timestamp << "}";
}
inline void PrintTo(const RecordingSegmentGroup& g, std::ostream* os) {
  *os << "{" << shortID(g.id) << ":";
  for (const Uuid& id : g.segmentIDs) *os << " " << shortID(id);
  *os << "}";
}

}  // namespace vorna

namespace vorna::testing {

inline RecordingSegment segmentOf(const Uuid& id, double start, std::optional<double> end, double media = 0,
                                  std::optional<Uuid> source = std::nullopt) {
  return {id, source, start, end, media};
}

inline ShapeClip shapeOf(const Uuid& id, double start, double end, ShapeEndBehavior behavior = ShapeEndBehavior::fixed,
                         std::int64_t order = 1) {
  ShapeClip s;
  s.id = id;
  s.kind = ShapeKind::ellipse;
  s.style = ShapeStyle::pixelated;
  s.color = ShapeColor::orange;
  s.geometry = ShapeGeometry::frame({0.1, 0.2, 0.3, 0.4});
  s.startTime = start;
  s.endTime = end;
  s.endBehavior = behavior;
  s.creationOrder = order;
  return s;
}

inline ShapeClip linkedShapeOf(const Uuid& id, double start, double end, std::int64_t order = 1) {
  return shapeOf(id, start, end, ShapeEndBehavior::linkedToTimelineEnd, order);
}

// The default composition with source 1 at `zoom` and source 2 shown or hidden: enough to
// tell the compositions of a test apart.
inline CompositionState compositionWith(ZoomLevel zoom, bool source2Visible = true,
                                        ZoomLevel source2Zoom = ZoomLevel::oneHundred) {
  CompositionState c;
  c.source1Zoom = zoom;
  c.source2Visible = source2Visible;
  c.source2Zoom = source2Zoom;
  return c;
}

// `items` with every id that no item of `old` has replaced by the nil id, so that results
// holding fresh random ids compare with expectations written with Uuid(). Checks that each
// fresh id is neither nil nor repeated.
template <class T>
std::vector<T> clearingNewIDs(std::vector<T> items, const std::vector<T>& old) {
  std::unordered_set<Uuid> known;
  for (const T& item : old) known.insert(item.id);
  std::unordered_set<Uuid> fresh;
  for (T& item : items) {
    if (known.contains(item.id)) continue;
    EXPECT_FALSE(item.id.isNil()) << "an item without an id";
    EXPECT_TRUE(fresh.insert(item.id).second) << "a fresh id used twice";
    item.id = Uuid();
  }
  return items;
}

inline std::vector<Uuid> segmentIDs(const std::vector<RecordingSegment>& segments) {
  std::vector<Uuid> ids;
  for (const RecordingSegment& s : segments) ids.push_back(s.id);
  return ids;
}

}  // namespace vorna::testing
