#pragma once

// The rules by which an opened project comes back after its last session: the take that was
// cut off, the timeline without it, the recording state to rest in, and the texts of the
// recovery dialog. Pure functions; the workspace's restore (WorkspaceRestore.hpp) applies
// them.

#include <optional>
#include <string>
#include <vector>

#include "document/Date.hpp"
#include "document/ProjectRecoveryMetadata.hpp"
#include "document/RecordingState.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "workspace/InterruptedTake.hpp"

namespace vorna {

inline constexpr const char* kAutosaveUnavailableStatus = "Autosave unavailable";
inline constexpr const char* kAutosaveLoadedStatus = "Autosave loaded";
inline constexpr const char* kRecoveredAutosaveStatus = "Recovered autosave";
inline constexpr const char* kRecoveredWithMissingMediaStatus = "Recovered with missing media";
inline constexpr const char* kRecoveryConfirmedStatus = "Recovery confirmed";
inline constexpr const char* kRecoveryDiscardedStatus = "Recovery discarded";
inline constexpr const char* kDiscardFailedStatus = "Discard failed";
inline constexpr const char* kRecoverInterruptedSessionTitle = "Recover Interrupted Session";
inline constexpr const char* kIncompleteProjectTitle = "Incomplete Project Detected";

// The segment under whose id the cut-off take recorded its media: none unless the snapshot
// was saved while recording; then the last open segment of its timeline (searched from the
// end), by its `sourceSegmentID` when it has one, else by its `id`; none without an open one.
std::optional<Uuid> interruptedSegmentID(const WorkspaceAutosaveSnapshot& snapshot);

// The timeline without its last open segment and everything from that segment's start on:
// the duration becomes the start (held within [0, duration]); actions and highlights before
// it stay; shapes that start before it stay, ending at the earlier of their end and the cut
// (a shape linked to the timeline's end ends at the cut); other segments stay when they end
// at or before the cut (an open one ends at the old duration); groups and volume blocks stay
// as they are; `updatedAt` becomes `now`. Unchanged without an open segment.
TimelineProject timelineDiscardingSegment(const TimelineProject& timeline, Date now);

// The timeline with its last open segment kept and closed where `mediaLength` seconds of its
// media end (its start plus the media from its media start on; never before its start), and
// everything from that end on cut as
// `timelineDiscardingSegment` cuts from a start: the duration becomes the end; actions,
// highlights and shapes from the end on go and kept shapes end by it; other segments stay when
// they end at or before it. Unchanged without an open segment.
TimelineProject timelineClosingSegment(const TimelineProject& timeline, double mediaLength, Date now);

// The timeline with the closed segment `segmentID` ended where `mediaLength` seconds of its
// media end (as `timelineClosingSegment` ends an open one), when that is before its end, and
// everything from there on cut the same way; without a length (none of its media plays) the
// segment goes and the timeline is cut at its start, as `timelineDiscardingSegment` cuts.
// Unchanged when no such segment is there or its media reach its end.
TimelineProject timelineEndingSegmentWithItsMedia(const TimelineProject& timeline, const Uuid& segmentID,
                                                  std::optional<double> mediaLength, Date now);

// The timeline of a restore whose interrupted take (its last open segment) read as `take`
// says: the segment closed where the take's media end (`timelineClosingSegment`); closed where
// the timeline ends when no file of it was found to play but one could not be read (nothing
// then says that its media end sooner); cut off from its start (`timelineDiscardingSegment`)
// when the take goes (`keepsTake` false). Unchanged without an open segment.
TimelineProject timelineRestoringTake(const TimelineProject& timeline, const PlayableTake& take, Date now);

// A length in seconds as the workspace's clocks show it: whole minutes and seconds, "00:10".
std::string minutesAndSecondsText(double seconds);

// Where a restored workspace rests, by the state it was saved in. A take that was recording
// comes back paused; a countdown idle. `exporting` and `recovery` can be saved but never
// resumed (no export runs after a restore, and either state refuses recording, editing and
// export for good): they become paused when the timeline holds segments, else idle. The
// other states are taken as they are.
RecordingState restoredRecordingState(RecordingState saved, const TimelineProject& restoredTimeline);

// The recovery dialog's message for `record` with `missingAssetCount` unavailable raw media
// files: one sentence, and a second one when the count is 1 or more. When the interrupted take
// was kept (`recoveredChunkLength`: the timeline time, seconds, where the kept take now ends),
// the message says up to where it came back instead of saying that it was discarded, and the
// missing files of other chunks are told as for an incomplete package. The interrupted take's
// files that were left out or kept (`takeFiles`) are named last, by file name, with what became
// of them: first those that do not play, with what Continue does with them ("The file
// audio-1.m4a does not play and was left out; Continue deletes the file."), then those that are
// missing ("The file a.mp4 is missing and was left out."), then those that could not be read,
// each with why ("The file b.mp4 could not be read (Permission denied) and was kept.").
std::string recoveryDialogMessage(const ProjectRecoveryMetadata& record, int missingAssetCount,
                                  std::optional<double> recoveredChunkLength = std::nullopt,
                                  const PlayableTake& takeFiles = {});

}  // namespace vorna
