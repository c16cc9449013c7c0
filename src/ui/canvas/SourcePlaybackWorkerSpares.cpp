/*
 * Keeps parked workers in a vector whose end is the most recent: `keep` appends, `prepare` moves
 * an entry to the end with its new list, and `take` removes one and attaches it. The list stored
 * beside a worker is what lookups compare, so it must change together with what that worker is
 * told to open.
 */
#include "ui/canvas/SourcePlaybackWorkerSpares.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vorna {

SourcePlaybackWorkerSpares::SourcePlaybackWorkerSpares(std::size_t capacity) : capacity_(capacity) {}

SourcePlaybackWorkerSpares::~SourcePlaybackWorkerSpares() = default;

void SourcePlaybackWorkerSpares::keep(std::unique_ptr<SourcePlaybackWorker> worker) {
  if (!worker) return;
  worker->park();
  workers_.push_back({std::move(worker), {}});
  // One entry is added per call, so one removal is enough: with capacity 2, a third worker pushes
  // out the first.
  if (workers_.size() > capacity_) workers_.erase(workers_.begin());
}

void SourcePlaybackWorkerSpares::prepare(const std::vector<SourcePlaybackSegmentClip>& segments) {
  if (segments.empty() || workers_.empty()) return;
  if (std::any_of(workers_.begin(), workers_.end(), [&](const Kept& kept) { return kept.segments == segments; }))
    return;
  auto chosen = std::find_if(workers_.begin(), workers_.end(), [](const Kept& kept) { return kept.segments.empty(); });
  if (chosen == workers_.end()) chosen = workers_.begin();
  Kept kept = std::move(*chosen);
  workers_.erase(chosen);
  // Lets the earlier list go first; a worker without one is still parked from `keep`.
  if (!kept.segments.empty()) kept.worker->park();
  kept.segments = segments;
  kept.worker->prepare(segments);
  workers_.push_back(std::move(kept));
}

std::unique_ptr<SourcePlaybackWorker> SourcePlaybackWorkerSpares::take(
    SourcePlaybackWorker::Deliver deliver, const std::vector<SourcePlaybackSegmentClip>& segments) {
  if (workers_.empty()) return nullptr;
  // Without the emptiness check, an empty `segments` would match the oldest free worker's empty
  // list.
  auto chosen = std::find_if(workers_.begin(), workers_.end(),
                             [&](const Kept& kept) { return !segments.empty() && kept.segments == segments; });
  if (chosen == workers_.end()) {
    // One that has no list ahead (another slot's is worth keeping), the one kept last first.
    const auto unprepared =
        std::find_if(workers_.rbegin(), workers_.rend(), [](const Kept& kept) { return kept.segments.empty(); });
    // A reverse iterator's `base()` is one past its element, hence `std::prev`.
    chosen = unprepared == workers_.rend() ? std::prev(workers_.end()) : std::prev(unprepared.base());
  }
  std::unique_ptr<SourcePlaybackWorker> worker = std::move(chosen->worker);
  workers_.erase(chosen);
  worker->attach(std::move(deliver));
  return worker;
}

std::size_t SourcePlaybackWorkerSpares::prepared() const {
  return static_cast<std::size_t>(std::count_if(workers_.begin(), workers_.end(), [](const Kept& kept) {
    return !kept.segments.empty() && kept.worker->isReadyAhead();
  }));
}

}  // namespace vorna
