#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ui/canvas/SourcePlaybackWorker.hpp"

namespace vorna {

// The decoding threads of players that went, kept by the canvas for the players that come:
// every player goes when a take starts, and the first seek after the take would otherwise
// wait for a new thread to start and for a new scaler and new picture buffers to be set up.
// The workers kept are parked (see `SourcePlaybackWorker::park`): they hold no file and
// deliver nothing. They all share the canvas's clock and file probes.
//
// Holds at most `capacity` workers (one per slot); past it, the oldest is destroyed, which
// stops and joins its thread. Main thread only.
class SourcePlaybackWorkerSpares {
 public:
  explicit SourcePlaybackWorkerSpares(std::size_t capacity = 2);
  ~SourcePlaybackWorkerSpares();
  SourcePlaybackWorkerSpares(const SourcePlaybackWorkerSpares&) = delete;
  SourcePlaybackWorkerSpares& operator=(const SourcePlaybackWorkerSpares&) = delete;

  // Parks the worker and keeps it.
  void keep(std::unique_ptr<SourcePlaybackWorker> worker);
  // The worker kept last, attached to `deliver`; none when none is kept.
  std::unique_ptr<SourcePlaybackWorker> take(SourcePlaybackWorker::Deliver deliver);

  std::size_t size() const { return workers_.size(); }

 private:
  const std::size_t capacity_;
  std::vector<std::unique_ptr<SourcePlaybackWorker>> workers_;  // oldest first
};

}  // namespace vorna
