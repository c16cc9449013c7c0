#include "workspace/FrameLossStatus.hpp"

#include <cstdio>

namespace vorna {

std::string frameLossStatus(const std::map<SourceID, RecordedFrameCounts>& counts, const SlotNames& names,
                            bool whileRecording) {
  std::string parts;
  for (const auto& [slot, ofSlot] : counts) {
    const std::int64_t missed = ofSlot.missed();
    if (missed <= 0) continue;
    if (!whileRecording && ofSlot.missedShare() < kFrameLossShownShare) continue;
    const auto named = names.find(slot);
    std::string name = named != names.end() && !named->second.empty()
                           ? named->second
                           : (slot == SourceID::source1 ? "Source 1" : "Source 2");
    char figures[96];
    std::snprintf(figures, sizeof figures, " %lld of %lld (%.1f%%)", static_cast<long long>(missed),
                  static_cast<long long>(ofSlot.intervalsDue), ofSlot.missedShare() * 100.0);
    if (!parts.empty()) parts += " \u00b7 ";
    parts += name + figures;
  }
  if (parts.empty()) return {};
  return (whileRecording ? "Dropped frames: " : "Last take dropped frames: ") + parts;
}

}  // namespace vorna
