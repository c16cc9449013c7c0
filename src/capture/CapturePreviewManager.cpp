#include "capture/CapturePreviewManager.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace vorna {

struct CapturePreviewManager::Operation {
  enum class Kind { update, stopExcept, stopOne };
  Kind kind = Kind::update;
  // update:
  std::vector<SourceDefinition> sources;
  PreviewFrameHandler onFrame;
  PreviewFailureHandler onFailure;
  std::vector<std::function<void(PreviewFailures)>> updateCompletions;
  // stopExcept / stopOne:
  std::set<SourceID> keep;
  SourceID slot = SourceID::source1;
  std::function<void()> completion;
};

struct CapturePreviewManager::UpdateRun {
  Operation operation;
  std::vector<SourceDefinition> selected;
  PreviewFailures failures;
};

namespace {
constexpr const char* kPreviewUnavailable = "Preview unavailable.";
}

CapturePreviewManager::CapturePreviewManager(SourcePreviewerFactory& factory) : factory_(factory) {}

CapturePreviewManager::~CapturePreviewManager() {
  *alive_ = false;
  // Stop everything still held; destroying a previewer releases what a stop did not finish.
  for (auto& [slot, entry] : activePreviewers_) entry.previewer->stop({});
  for (auto& [raw, previewer] : inFlight_) previewer->stop({});
}

void CapturePreviewManager::updatePreviews(std::vector<SourceDefinition> sources, PreviewFrameHandler onFrame,
                                           std::function<void(PreviewFailures)> completion,
                                           PreviewFailureHandler onFailure) {
  // Updates still waiting are merged: only the latest bindings are worth starting.
  if (!pending_.empty() && pending_.back().kind == Operation::Kind::update) {
    Operation& waiting = pending_.back();
    waiting.sources = std::move(sources);
    waiting.onFrame = std::move(onFrame);
    waiting.onFailure = std::move(onFailure);
    waiting.updateCompletions.push_back(std::move(completion));
    return;
  }
  Operation operation;
  operation.kind = Operation::Kind::update;
  operation.sources = std::move(sources);
  operation.onFrame = std::move(onFrame);
  operation.onFailure = std::move(onFailure);
  operation.updateCompletions.push_back(std::move(completion));
  enqueue(std::move(operation));
}

void CapturePreviewManager::stopPreviewsExcept(std::set<SourceID> keep, std::function<void()> completion) {
  Operation operation;
  operation.kind = Operation::Kind::stopExcept;
  operation.keep = std::move(keep);
  operation.completion = std::move(completion);
  enqueue(std::move(operation));
}

void CapturePreviewManager::stopPreview(SourceID slot, std::function<void()> completion) {
  Operation operation;
  operation.kind = Operation::Kind::stopOne;
  operation.slot = slot;
  operation.completion = std::move(completion);
  enqueue(std::move(operation));
}

const SourcePreviewer* CapturePreviewManager::activePreviewer(SourceID slot) const {
  const auto it = activePreviewers_.find(slot);
  return it == activePreviewers_.end() ? nullptr : it->second.previewer.get();
}

std::set<SourceID> CapturePreviewManager::activeSlots() const {
  std::set<SourceID> slotList;
  for (const auto& [slot, entry] : activePreviewers_) slotList.insert(slot);
  return slotList;
}

void CapturePreviewManager::enqueue(Operation operation) {
  pending_.push_back(std::move(operation));
  runNext();
}

void CapturePreviewManager::runNext() {
  if (running_ || pending_.empty()) return;
  running_ = true;
  Operation operation = std::move(pending_.front());
  pending_.pop_front();

  switch (operation.kind) {
    case Operation::Kind::update: {
      auto run = std::make_shared<UpdateRun>();
      run->operation = std::move(operation);
      for (const SourceDefinition& source : run->operation.sources) {
        if (source.kind) run->selected.push_back(source);
      }
      runUpdate(std::move(run));
      return;
    }
    case Operation::Kind::stopExcept:
    case Operation::Kind::stopOne: {
      auto slotList = std::make_shared<std::vector<SourceID>>();
      for (const auto& [slot, entry] : activePreviewers_) {
        const bool stops =
            operation.kind == Operation::Kind::stopOne ? slot == operation.slot : operation.keep.count(slot) == 0;
        if (stops) slotList->push_back(slot);
      }
      stopSlotsSequentially(slotList, 0, [this, completion = std::move(operation.completion)] {
        finishOperation();
        if (completion) completion();
      });
      return;
    }
  }
}

void CapturePreviewManager::finishOperation() {
  running_ = false;
  // Later operations start from the event loop, after the caller's completion has run.
  releases_.post([this] { runNext(); });
}

void CapturePreviewManager::stopSlotsSequentially(std::shared_ptr<std::vector<SourceID>> slotList, std::size_t index,
                                                  std::function<void()> then) {
  if (index >= slotList->size()) {
    then();
    return;
  }
  const SourceID slot = (*slotList)[index];
  retire(slot, [this, slotList, index, then = std::move(then)]() mutable {
    stopSlotsSequentially(slotList, index + 1, std::move(then));
  });
}

void CapturePreviewManager::retire(SourceID slot, std::function<void()> then) {
  const auto it = activePreviewers_.find(slot);
  if (it == activePreviewers_.end()) {
    then();
    return;
  }
  std::shared_ptr<SourcePreviewer> previewer = std::move(it->second.previewer);
  activePreviewers_.erase(it);
  stopPreviewer(std::move(previewer), std::move(then));
}

void CapturePreviewManager::stopPreviewer(std::shared_ptr<SourcePreviewer> previewer, std::function<void()> then) {
  SourcePreviewer* raw = previewer.get();
  inFlight_[raw] = std::move(previewer);
  raw->stop([this, alive = alive_, raw, then = std::move(then)] {
    if (!*alive) return;
    release(raw);
    if (then) then();
  });
}

void CapturePreviewManager::release(SourcePreviewer* previewer) {
  const auto it = inFlight_.find(previewer);
  if (it == inFlight_.end()) return;
  releases_.post([held = std::move(it->second)] {});
  inFlight_.erase(it);
}

void CapturePreviewManager::runUpdate(std::shared_ptr<UpdateRun> run) {
  // First stop every slot that is no longer selected.
  auto unselected = std::make_shared<std::vector<SourceID>>();
  for (const auto& [slot, entry] : activePreviewers_) {
    const bool selected = std::any_of(run->selected.begin(), run->selected.end(),
                                      [slot = slot](const SourceDefinition& s) { return s.id == slot; });
    if (!selected) unselected->push_back(slot);
  }
  stopSlotsSequentially(unselected, 0, [this, run] { processSource(run, 0); });
}

void CapturePreviewManager::processSource(std::shared_ptr<UpdateRun> run, std::size_t index) {
  if (index >= run->selected.size()) {
    finishOperation();
    for (auto& completion : run->operation.updateCompletions) {
      if (completion) completion(run->failures);
    }
    return;
  }
  const SourceDefinition& source = run->selected[index];
  const SourceID slot = source.id;
  const std::string signature = makeSourceSignature(source);
  const auto next = [this, run, index] { processSource(run, index + 1); };

  const auto existing = activePreviewers_.find(slot);
  if (existing != activePreviewers_.end() && existing->second.previewer->signature() == signature) {
    next();
    return;
  }

  const auto recordFailure = [run, slot](std::string text) {
    run->failures[slot] = text.empty() ? kPreviewUnavailable : std::move(text);
  };

  const auto startNew = [this, run, source, slot, next, recordFailure] {
    const std::uint64_t serial = nextSerial_++;
    PreviewFailureHandler onFailure = [this, alive = alive_, slot, serial, handler = run->operation.onFailure](
                                          SourceID, const std::string& message) {
      if (*alive) handleRuntimeFailure(slot, serial, message, handler);
    };
    std::shared_ptr<SourcePreviewer> previewer;
    try {
      previewer = factory_.makePreviewer(source, run->operation.onFrame, std::move(onFailure));
    } catch (const std::exception& error) {
      recordFailure(error.what());
      next();
      return;
    }
    SourcePreviewer* raw = previewer.get();
    inFlight_[raw] = std::move(previewer);
    raw->start([this, alive = alive_, raw, slot, serial, next, recordFailure](std::optional<std::string> failure) {
      if (!*alive) return;
      std::shared_ptr<SourcePreviewer> started = inFlight_[raw];
      release(raw);
      if (failure) {
        // A failed start holds nothing; the slot stays empty so the next update tries again.
        recordFailure(*failure);
        next();
        return;
      }
      // Whatever holds the slot now is displaced: stopped before the new previewer is stored.
      retire(slot, [this, started, slot, serial, next] {
        activePreviewers_[slot] = Entry{started, serial};
        next();
      });
    });
  };

  if (existing != activePreviewers_.end()) {
    retire(slot, startNew);
  } else {
    startNew();
  }
}

void CapturePreviewManager::handleRuntimeFailure(SourceID slot, std::uint64_t serial, const std::string& message,
                                                 const PreviewFailureHandler& onFailure) {
  const auto it = activePreviewers_.find(slot);
  if (it == activePreviewers_.end() || it->second.serial != serial) return;
  retire(slot, {});
  if (onFailure) onFailure(slot, message.empty() ? kPreviewUnavailable : message);
}

}  // namespace vorna
