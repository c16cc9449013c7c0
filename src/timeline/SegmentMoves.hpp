#pragma once

// Segment moves: the drag and drop of chunks (segmentMoveUnits) into a new order. The
// segments are laid out again end to end from time 0 in the new order, and every timed item
// travels with the segment it lies in; items in no segment are dropped. Pure functions of
// values. Segments, remaps and positions are looked up through hash maps built once per
// call; the items of each segment are found by binary search or one sweep, never by scanning
// every item per segment.

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/AudioVolumeBlock.hpp"
#include "document/CompositionState.hpp"
#include "document/Date.hpp"
#include "document/HighlightMarker.hpp"
#include "document/ShapeClip.hpp"
#include "document/TimelineAction.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// Where one segment went: it covered [oldStart, oldEnd) before the move (oldEnd being its
// effective end) and starts at newStart after it, with the same length.
struct SegmentTimeRemap {
  double oldStart = 0;
  double oldEnd = 0;
  double newStart = 0;

  bool contains(double t) const { return oldStart <= t && t < oldEnd; }
  double mapped(double t) const { return newStart + (t - oldStart); }

  friend bool operator==(const SegmentTimeRemap&, const SegmentTimeRemap&) = default;
};

// One entry per segment that survives a move, moved or not, by segment id.
using SegmentTimeRemaps = std::unordered_map<Uuid, SegmentTimeRemap>;

// Moves every chunk that holds at least one of `segmentIDs` (ids naming no segment are
// ignored), in chunk order, before the chunk at `toUnitIndex` among the chunks that do not
// move; the index is held within 0...their count, so a negative one puts the moved chunks
// first and a large one last. The segments are then laid end to end from 0 in the new chunk
// order: each keeps its length, is closed (an open segment ends at its start plus duration
// minus its old start), and is dropped when shorter than the minimum span.
//
// The result's groups are the old groups pruned against the new segments
// (remappedSegmentGroups); actions, highlights, volume blocks and shapes are remapped below;
// the duration stays, so after compacting gaps the timeline may end with a stretch that holds
// no segment; `updatedAt` becomes `now`. `base` is the composition in force before the first
// action (the project's stored composition).
//
// The timeline comes back unchanged when `segmentIDs` is empty, the timeline has no chunk, no
// chunk holds any of the ids, or the new order of segment ids is the old timeline order (then
// nothing is compacted either). A segment too short to keep, or of zero length and so in no
// chunk, is missing from the new order, so every move drops it.
TimelineProject movingSegments(const TimelineProject& timeline, const std::unordered_set<Uuid>& segmentIDs,
                               std::ptrdiff_t toUnitIndex, const CompositionState& base, Date now);

// The steps of a move, one per collection, each reading the old timeline (its lists, its
// segments and its duration) and the remaps.

// Going through the old segments in timeline order, for each with a remap: a new layout
// action at its new start holding the composition at its old start (actions stamped there
// count), then its actions (oldStart <= t < oldEnd) in list order, shifted with it. Actions
// of no segment are dropped; an action at a segment's old end goes with the segment that
// starts there, if any. Sorted by sortedByTimeThenInputOrder. The normaliser is not run.
std::vector<TimelineAction> remappedActions(const TimelineProject& timeline, const SegmentTimeRemaps& remaps,
                                            const CompositionState& base);

// Going through the old segments in list order, each highlight inside one (half-open) shifted
// with it; the rest dropped. Sorted stably by timestamp.
std::vector<HighlightMarker> remappedHighlights(const TimelineProject& timeline, const SegmentTimeRemaps& remaps);

// Each block, whatever segment it names, cut to every old segment (list order) it overlaps
// by at least the minimum span, shifted with that segment and given to it, keeping its id,
// its percent held within 0...200. Then normalizedAudioVolumeBlocks.
std::vector<AudioVolumeBlock> remappedAudioVolumeBlocks(const TimelineProject& timeline,
                                                        const SegmentTimeRemaps& remaps);

// Each shape (its end being the old duration when linked to the timeline end) cut to every
// old segment (list order) it overlaps by at least the minimum span and shifted with it. The
// first piece of a shape keeps its id, further pieces get new ones. A piece stays linked to
// the timeline end only when the shape was, the piece ended at the old duration and it ends
// at `newDuration` (both within the time tolerance); every other piece is fixed. Sorted
// stably by start, then by creationOrder.
std::vector<ShapeClip> remappedShapeClips(const TimelineProject& timeline, const SegmentTimeRemaps& remaps,
                                          double newDuration);

}  // namespace vorna
