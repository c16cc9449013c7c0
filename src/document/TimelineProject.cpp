/*
 * Provides the shared empty timeline, the test for recorded spans and the JSON form of a timeline.
 * Both encoding functions go through `encodeTimeline` and differ only in the actions tree they
 * hand it, so their keys and the rest of their content cannot drift apart. Decoding reads those
 * keys back into a default timeline.
 */
#include "document/TimelineProject.hpp"

#include <utility>

#include "document/DocumentBounds.hpp"
#include "document/JsonValueCoders.hpp"

namespace vorna {

const TimelineProject& TimelineProject::empty() {
  // The initialiser runs once, so the random id stays the same for the life of the process and
  // copies share it until they are given another.
  static const TimelineProject value = [] {
    TimelineProject timeline;
    timeline.id = Uuid::random();
    timeline.createdAt = Date::now();
    timeline.updatedAt = Date::now();
    return timeline;
  }();
  return value;
}

bool TimelineProject::hasRecordedContent() const {
  // Written as a negation so that a NaN duration is turned away as well.
  if (!(duration > 0)) return false;
  // One segment is enough. A segment that starts exactly at its effective end has no length and
  // does not count; without segments the answer is false.
  for (const auto& segment : segments)
    if (segment.startTime < segment.effectiveEnd(duration)) return true;
  return false;
}

namespace json {

namespace {

// Every member but the actions, whose tree the callers supply.
Json encodeTimeline(const TimelineProject& v, Json actions) {
  // A new member has to be written here and read in `decode`, or it is lost when a document is
  // saved and loaded.
  return ObjectWriter()
      .required("id", v.id)
      .required("createdAt", v.createdAt)
      .required("updatedAt", v.updatedAt)
      .required("duration", v.duration)
      .raw("actions", std::move(actions))
      .required("highlights", v.highlights)
      .required("segments", v.segments)
      .required("segmentGroups", v.segmentGroups)
      .required("audioVolumeBlocks", v.audioVolumeBlocks)
      .required("shapeClips", v.shapeClips)
      .take();
}

}  // namespace

Json Coder<TimelineProject>::encode(const TimelineProject& v) { return encodeTimeline(v, encodeValue(v.actions)); }

Json encodeTimelineWithoutActions(const TimelineProject& v) { return encodeTimeline(v, Json::array()); }

TimelineProject Coder<TimelineProject>::decode(JsonValue j) {
  const ObjectReader r(j, "TimelineProject");
  TimelineProject v;
  v.id = r.required<Uuid>("id");
  v.createdAt = r.required<Date>("createdAt");
  v.updatedAt = r.required<Date>("updatedAt");
  // Read through a bounded type and unwrapped at once, so the member itself stays a plain number
  // of seconds.
  v.duration = r.required<json::BoundedSeconds>("duration").value;
  v.actions = r.required<std::vector<TimelineAction>>("actions");
  v.highlights = r.required<std::vector<HighlightMarker>>("highlights");
  v.segments = r.required<std::vector<RecordingSegment>>("segments");
  v.segmentGroups = r.value<std::vector<RecordingSegmentGroup>>("segmentGroups", {});
  v.audioVolumeBlocks = r.value<std::vector<AudioVolumeBlock>>("audioVolumeBlocks", {});
  v.shapeClips = r.value<std::vector<ShapeClip>>("shapeClips", {});
  return v;
}

}  // namespace json
}  // namespace vorna
