#pragma once

// What the workspace tells the creator about the frames a take's screen could not capture
// or write new: while the take records, as soon as one interval of a slot went without a new
// picture it should have had; after the take, when a slot missed at least
// `kFrameLossShownShare` of its intervals. A picture the source itself left unchanged (a still
// screen) is no loss. Pure functions.

#include <map>
#include <string>

#include "document/RecordedFrameCounts.hpp"
#include "document/SourceID.hpp"

namespace vorna {

inline constexpr double kFrameLossShownShare = 0.01;

// The slots' names as the workspace shows them (a slot without one is "Source 1" or "Source 2").
using SlotNames = std::map<SourceID, std::string>;

// A headline that fits the workspace's header, the largest share a slot lost ("Dropped 2.0%";
// after the take "Take dropped 2.0%"), then a line per slot that lost frames, in
// slot order ("Display 1: 12 of 600 frames (2.0%)"). Empty when nothing is to be told.
std::string frameLossStatus(const std::map<SourceID, RecordedFrameCounts>& counts, const SlotNames& names,
                            bool whileRecording);

}  // namespace vorna
