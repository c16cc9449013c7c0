#include "ui/canvas/SourcePlaybackWorkerSpares.hpp"

#include <utility>

namespace vorna {

SourcePlaybackWorkerSpares::SourcePlaybackWorkerSpares(std::size_t capacity) : capacity_(capacity) {}

SourcePlaybackWorkerSpares::~SourcePlaybackWorkerSpares() = default;

void SourcePlaybackWorkerSpares::keep(std::unique_ptr<SourcePlaybackWorker> worker) {
  if (!worker) return;
  worker->park();
  workers_.push_back(std::move(worker));
  if (workers_.size() > capacity_) workers_.erase(workers_.begin());
}

std::unique_ptr<SourcePlaybackWorker> SourcePlaybackWorkerSpares::take(SourcePlaybackWorker::Deliver deliver) {
  if (workers_.empty()) return nullptr;
  std::unique_ptr<SourcePlaybackWorker> worker = std::move(workers_.back());
  workers_.pop_back();
  worker->attach(std::move(deliver));
  return worker;
}

}  // namespace vorna
