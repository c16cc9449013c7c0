#pragma once

// What a chunk export renders for each chunk: the chunk's own timeline, cut out of the
// project's timeline and shifted so that the chunk starts at 0, and the project header with
// the composition in force at the chunk's start as its base. Pure: no file, no clock.
//
// The chunk timeline of a unit starting at s and lasting d (its span is [s, s + d)):
// - `id` and `createdAt` of the project's timeline, `updatedAt` = `now`, `duration` = d;
// - the actions stamped in [s, s + d), in stored order, shifted by -s (an action at the
//   chunk's end belongs to the next chunk; an action before s acts only through the base);
// - the unit's segments in the unit's order, shifted and closed (an open segment ends at
//   the project's duration);
// - the volume blocks overlapping the span, clipped to it and shifted, their percent held
//   within 0...200 (chosen by time alone, not by segment);
// - the shapes overlapping the span by at least the minimum span, clipped and shifted; a shape
//   linked to the timeline's end stays linked only when its clipped end is the chunk's end;
// - no highlight markers and no segment groups.
//
// Build the planner once per run: it sorts the actions and indexes the volume blocks and
// shapes by time, so each chunk costs a search plus the items that fall into it.

#include <cstddef>
#include <vector>

#include "document/Date.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/SortedTimelineActions.hpp"
#include "document/TimelineProject.hpp"
#include "timeline/SegmentExportUnits.hpp"

namespace vorna {

// One chunk as the renderer gets it.
struct ExportChunk {
  TimelineProject timeline;
  ProjectMetadata metadata;

  friend bool operator==(const ExportChunk&, const ExportChunk&) = default;
};

// The length of a chunk: its last segment's end (the timeline's duration while that one is
// open) minus its first segment's start; 0 without segments or when that is not positive.
double chunkExportDuration(const RecordingSegmentExportUnit& unit, double timelineDuration);

class ExportChunkPlanner {
 public:
  explicit ExportChunkPlanner(TimelineProject timeline);

  // The chunk of `unit` (a unit of this timeline): the chunk timeline described above and
  // `metadata` with its composition replaced by every action stamped up to and including
  // the unit's start applied onto `metadata.compositionState`. A unit without segments gives
  // a copy of the empty timeline and `metadata` unchanged.
  ExportChunk chunk(const RecordingSegmentExportUnit& unit, const ProjectMetadata& metadata, Date now) const;

  const TimelineProject& timeline() const { return timeline_; }

 private:
  // Spans of one list sorted by start, with the running maximum of their ends, so that the
  // spans overlapping [s, e) are found by a binary search and a walk over the candidates.
  struct SpanIndex {
    std::vector<std::size_t> byStart;  // indices into the list, ascending start
    std::vector<double> starts;        // in that order
    std::vector<double> ends;          // in that order
    std::vector<double> runningEnd;    // maximum of ends[0...i]
    // Indices (into the list, ascending) of the spans with start < e and end > s.
    std::vector<std::size_t> overlapping(double s, double e) const;
  };
  static SpanIndex makeIndex(std::vector<double> starts, std::vector<double> ends);

  TimelineProject timeline_;
  SortedTimelineActions actions_;
  SpanIndex volumeBlocks_;
  SpanIndex shapes_;
};

// The chunk of `unit` on its own (builds a planner for this one call); for a run over many
// chunks build one ExportChunkPlanner instead.
ExportChunk makeExportChunk(const TimelineProject& timeline, const RecordingSegmentExportUnit& unit,
                            const ProjectMetadata& metadata, Date now);

}  // namespace vorna
