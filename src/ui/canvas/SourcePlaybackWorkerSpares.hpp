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
// While the canvas's cursor stands at the timeline's end (after a take), no slot has a player,
// and the first seek would open every piece of a slot's list and start decoding a file that
// nothing has read yet. A kept worker may open a list ahead instead (see
// `SourcePlaybackWorker::prepare`); the player that comes for that list takes that worker.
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
  // Has a kept worker open `segments` ahead, unless one has them open already: one that has
  // no list, else the one that took its list longest ago. Nothing for an empty list.
  void prepare(const std::vector<SourcePlaybackSegmentClip>& segments);
  // The worker that has `segments` open ahead, else the worker kept last that has no list
  // ahead, else the worker kept last; attached to `deliver`. None when none is kept.
  std::unique_ptr<SourcePlaybackWorker> take(SourcePlaybackWorker::Deliver deliver,
                                             const std::vector<SourcePlaybackSegmentClip>& segments = {});

  std::size_t size() const { return workers_.size(); }
  // How many kept workers have a list open ahead, its first picture decoded; for tests and
  // diagnostics.
  std::size_t prepared() const;

 private:
  struct Kept {
    std::unique_ptr<SourcePlaybackWorker> worker;
    std::vector<SourcePlaybackSegmentClip> segments;  // opened ahead; empty: none
  };
  const std::size_t capacity_;
  std::vector<Kept> workers_;  // oldest first (a worker given a list ahead counts as kept then)
};

}  // namespace vorna
