/*
 * Builds the status in reverse: the slot lines are gathered first, along with the largest share
 * lost, and the headline that needs this share is put in front at the end.
 */
#include "workspace/FrameLossStatus.hpp"

#include <algorithm>
#include <cstdio>

namespace vorna {

std::string frameLossStatus(const std::map<SourceID, RecordedFrameCounts>& counts, const SlotNames& names,
                            bool whileRecording) {
  std::string details;
  double largestShare = 0;
  for (const auto& [slot, ofSlot] : counts) {
    const std::int64_t missed = ofSlot.missed();
    if (missed <= 0) continue;
    // While recording, a single missed interval is enough to show; after the take, 3 of 600 (0.5%)
    // stays below the limit and is left out.
    if (!whileRecording && ofSlot.missedShare() < kFrameLossShownShare) continue;
    const auto named = names.find(slot);
    std::string name = named != names.end() && !named->second.empty()
                           ? named->second
                           : (slot == SourceID::source1 ? "Source 1" : "Source 2");
    // Only the figures use the fixed buffer, so a long name is not cut short.
    char figures[96];
    std::snprintf(figures, sizeof figures, ": %lld of %lld frames (%.1f%%)", static_cast<long long>(missed),
                  static_cast<long long>(ofSlot.intervalsDue), ofSlot.missedShare() * 100.0);
    details += "\n" + name + figures;
    largestShare = std::max(largestShare, ofSlot.missedShare());
  }
  if (details.empty()) return {};
  char headline[64];
  std::snprintf(headline, sizeof headline, "%s %.1f%%", whileRecording ? "Dropped" : "Take dropped",
                largestShare * 100.0);
  return headline + details;
}

}  // namespace vorna
