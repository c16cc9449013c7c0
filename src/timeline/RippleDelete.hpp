#pragma once

// Ripple delete: a range cut out of the timeline and the gap closed. Everything after the
// range moves left by its length and the timeline becomes that much shorter; segments,
// volume blocks and shapes that overlap the range are cut around it; actions and highlights
// inside it are removed; the composition in force at the end of the range is carried to its
// start by one new layout action. Pure functions of values.
//
// Notation: s and e are the range held within 0...duration, L = e - s, D the duration before
// the cut and D' = max(0, D - L) the duration after it.

#include <vector>

#include "document/AudioVolumeBlock.hpp"
#include "document/CompositionState.hpp"
#include "document/Date.hpp"
#include "document/HighlightMarker.hpp"
#include "document/RecordingSegment.hpp"
#include "document/ShapeClip.hpp"
#include "document/TimelineAction.hpp"
#include "document/TimelineProject.hpp"

namespace vorna {

// Cuts [start, end) out of the timeline. `base` is the composition in force before the first
// action: callers pass the project's stored composition, the base the canvas and the export
// evaluate on, so that the carried layout is the one they showed at the end of the range.
// A range shorter than the minimum span after holding it within 0...duration (also one that
// starts at or after the end, or ends before it starts) returns the timeline unchanged.
// Otherwise the result has duration D', the collections below, the old groups pruned against
// the new segments (remappedSegmentGroups) and `updatedAt` = `now`.
TimelineProject rippleDelete(const TimelineProject& timeline, double start, double end, const CompositionState& base,
                             Date now);

// The steps of the cut, one per collection; each reads the old timeline and takes s and e
// already clamped.

// Actions with s <= t < e removed, those at or after e moved left by L, each keeping its id
// and type. When e < D one new layout action at s holds the composition at e on `base`
// (actions stamped at e count); none when the range reaches the end. Sorted stably by
// timestamp, so actions that stood at e come before the new one. The normaliser is not run.
std::vector<TimelineAction> rippleDeletedActions(const TimelineProject& timeline, double s, double e,
                                                 const CompositionState& base);

// Highlights with s <= t < e removed, those at or after e moved left by L; list order stays.
std::vector<HighlightMarker> rippleDeletedHighlights(const TimelineProject& timeline, double s, double e);

// In list order, each segment (its end being D while open) becomes:
// - wholly before the range: itself, open or not;
// - wholly after it: moved left by L, an open one staying open;
// - otherwise a head piece [start, s) keeping the id, when it starts before s, and a tail
//   piece from s to its end minus L, always closed, when it ends after e. The tail keeps the
//   id only when the segment starts at or after s, else gets a new one; it plays the same
//   media (sourceSegmentID set, mediaStartTime advanced by e - start). Pieces shorter than
//   the minimum span are dropped; untouched segments are not held to it.
std::vector<RecordingSegment> rippleDeletedSegments(const TimelineProject& timeline, double s, double e);

// Each block becomes zero, one or two spans (before s; from s to its end minus L, at most
// D - L), blocks after the range shift; each span of at least the minimum span is laid over
// `newSegments` (open ones ending at D'), and every overlap of at least the minimum span
// becomes a block with a new id on that segment, its percent held within 0...200. Then
// normalizedAudioVolumeBlocks. Parts lying over no segment vanish.
std::vector<AudioVolumeBlock> rippleDeletedAudioVolumeBlocks(const TimelineProject& timeline, double s, double e,
                                                             const std::vector<RecordingSegment>& newSegments);

// In list order, each shape (its end being D when linked to the timeline end) becomes:
// - wholly before the range: itself;
// - wholly after it: moved left by L; a linked one ends at D' and stays linked;
// - otherwise a fixed head piece ending at s keeping the id, when it starts before s, and a
//   tail piece from s to its end minus L keeping the end behaviour, when it ends after e
//   (the id only when there is no head). A piece shorter than the minimum span (a linked
//   piece measured to D') is dropped. List order stays.
std::vector<ShapeClip> rippleDeletedShapeClips(const TimelineProject& timeline, double s, double e);

}  // namespace vorna
