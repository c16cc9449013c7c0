#include "capture/CapturePreviewManager.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <utility>

#include "concurrency/Promises.hpp"

namespace vorna {

using PreviewerPointer = std::shared_ptr<SourcePreviewer>;
using PreviewFailures = CapturePreviewManager::PreviewFailures;

namespace {

constexpr const char* kPreviewUnavailable = "Preview unavailable.";

struct Entry {
  PreviewerPointer previewer;
  std::uint64_t serial = 0;
};

// One call, or several merged updates, waiting for its turn.
struct Operation {
  enum class Kind { update, stopExcept, stopOne };
  Kind kind = Kind::update;
  // update:
  std::vector<SourceDefinition> sources;
  PreviewFrameHandler onFrame;
  PreviewFailureHandler onFailure;
  PreviewNoticeHandler onNotice;
  std::shared_ptr<QPromise<PreviewFailures>> updated;
  // stopExcept / stopOne:
  std::set<SourceID> keep;
  SourceID slot = SourceID::source1;
  std::shared_ptr<QPromise<void>> stopped;
};

std::string failureText(std::string text) { return text.empty() ? kPreviewUnavailable : std::move(text); }

}  // namespace

struct CapturePreviewManager::State {
  SourcePreviewerFactory& factory;
  std::map<SourceID, Entry> activePreviewers;
  // Previewers being started: stopped too when the manager goes.
  std::set<PreviewerPointer> starting;
  std::deque<Operation> pending;
  bool running = false;
  std::uint64_t nextSerial = 1;
};

namespace {

using State = CapturePreviewManager::State;

std::shared_ptr<State> lockOwner(const std::weak_ptr<State>& owner) {
  std::shared_ptr<State> state = owner.lock();
  if (!state) throw AbandonedOperationError();
  return state;
}

// Stops the previewer and keeps it until its stop is over.
QCoro::Task<void> stopped(PreviewerPointer previewer) {
  auto promise = startedPromise<void>();
  const QFuture<void> done = promise->future();
  previewer->stop([promise] { promise->finish(); });
  try {
    co_await settled(done);
  } catch (const AbandonedOperationError&) {
    // A previewer that dropped its completion holds nothing more either.
  }
}

// Takes the slot's entry out, then stops its previewer.
QCoro::Task<void> retire(std::weak_ptr<State> owner, SourceID slot) {
  PreviewerPointer previewer;
  {
    const auto state = lockOwner(owner);
    const auto it = state->activePreviewers.find(slot);
    if (it == state->activePreviewers.end()) co_return;
    previewer = std::move(it->second.previewer);
    state->activePreviewers.erase(it);
  }
  co_await stopped(std::move(previewer));
}

QCoro::Task<void> retireAll(std::weak_ptr<State> owner, std::vector<SourceID> toRetire) {
  for (const SourceID slot : toRetire) co_await retire(owner, slot);
}

// Starts the previewer: nothing, or the failure's text.
QCoro::Task<std::optional<std::string>> started(std::weak_ptr<State> owner, PreviewerPointer previewer) {
  lockOwner(owner)->starting.insert(previewer);
  auto promise = startedPromise<std::optional<std::string>>();
  const QFuture<std::optional<std::string>> done = promise->future();
  previewer->start([promise](std::optional<std::string> failure) {
    promise->addResult(std::move(failure));
    promise->finish();
  });
  std::optional<std::string> failure;
  try {
    failure = co_await settled(done);
  } catch (const AbandonedOperationError&) {
    failure = std::string();
  }
  const auto state = owner.lock();
  if (!state) {
    // The manager went meanwhile (and stopped it): what started is dropped.
    if (!failure) previewer->stop({});
    throw AbandonedOperationError();
  }
  state->starting.erase(previewer);
  co_return failure;
}

// A running preview that stops by itself: its slot is emptied (if it still holds that
// previewer) and the update's failure handler is told.
PreviewFailureHandler runtimeFailureHandler(std::weak_ptr<State> owner, SourceID slot, std::uint64_t serial,
                                            PreviewFailureHandler onFailure) {
  return [owner, slot, serial, onFailure](SourceID, const std::string& message) {
    const auto state = owner.lock();
    if (!state) return;
    const auto it = state->activePreviewers.find(slot);
    if (it == state->activePreviewers.end() || it->second.serial != serial) return;
    // Stopped on its own, from the event loop: not within the previewer's own report.
    stopped(std::move(it->second.previewer));
    state->activePreviewers.erase(it);
    if (onFailure) onFailure(slot, failureText(message));
  };
}

// What a running preview says while it waits: told while its slot still holds that previewer.
PreviewNoticeHandler runtimeNoticeHandler(std::weak_ptr<State> owner, SourceID slot, std::uint64_t serial,
                                          PreviewNoticeHandler onNotice) {
  return [owner, slot, serial, onNotice](SourceID, const std::string& message) {
    const auto state = owner.lock();
    if (!state || !onNotice) return;
    const auto it = state->activePreviewers.find(slot);
    if (it == state->activePreviewers.end() || it->second.serial != serial) return;
    onNotice(slot, message);
  };
}

// The update run: stops the slots no longer selected, then brings each selected slot in step.
QCoro::Task<PreviewFailures> runUpdate(std::weak_ptr<State> owner, Operation update) {
  std::vector<SourceDefinition> selected;
  for (const SourceDefinition& source : update.sources) {
    if (source.kind) selected.push_back(source);
  }
  std::vector<SourceID> unselected;
  for (const auto& [slot, entry] : lockOwner(owner)->activePreviewers) {
    const bool isSelected = std::any_of(selected.begin(), selected.end(),
                                        [slot = slot](const SourceDefinition& s) { return s.id == slot; });
    if (!isSelected) unselected.push_back(slot);
  }
  co_await retireAll(owner, std::move(unselected));

  PreviewFailures failures;
  for (const SourceDefinition& source : selected) {
    const SourceID slot = source.id;
    bool displaces = false;
    {
      const auto state = lockOwner(owner);
      const auto existing = state->activePreviewers.find(slot);
      if (existing != state->activePreviewers.end()) {
        if (existing->second.previewer->signature() == makeSourceSignature(source)) continue;
        displaces = true;
      }
    }
    if (displaces) co_await retire(owner, slot);

    PreviewerPointer previewer;
    std::uint64_t serial = 0;
    try {
      const auto state = lockOwner(owner);
      serial = state->nextSerial++;
      previewer = state->factory.makePreviewer(source, update.onFrame,
                                               runtimeFailureHandler(owner, slot, serial, update.onFailure),
                                               runtimeNoticeHandler(owner, slot, serial, update.onNotice));
    } catch (const AbandonedOperationError&) {
      throw;
    } catch (const std::exception& error) {
      failures[slot] = failureText(error.what());
      continue;
    }
    if (std::optional<std::string> failure = co_await started(owner, previewer)) {
      // A failed start holds nothing; the slot stays empty so the next update tries again.
      failures[slot] = failureText(std::move(*failure));
      continue;
    }
    // Whatever holds the slot now is displaced: stopped before the new previewer is stored.
    co_await retire(owner, slot);
    lockOwner(owner)->activePreviewers[slot] = Entry{std::move(previewer), serial};
  }
  co_return failures;
}

QCoro::Task<void> runStop(std::weak_ptr<State> owner, const Operation& stop) {
  std::vector<SourceID> toRetire;
  for (const auto& [slot, entry] : lockOwner(owner)->activePreviewers) {
    const bool stops = stop.kind == Operation::Kind::stopOne ? slot == stop.slot : stop.keep.count(slot) == 0;
    if (stops) toRetire.push_back(slot);
  }
  co_await retireAll(owner, std::move(toRetire));
}

// Runs the waiting operations one after the other until none is left. An operation whose
// manager went is dropped with its promise (its callers fail as abandoned).
QCoro::Task<void> drain(std::weak_ptr<State> owner) {
  while (true) {
    Operation operation;
    {
      const auto state = owner.lock();
      if (!state) co_return;
      if (state->pending.empty()) {
        state->running = false;
        co_return;
      }
      operation = std::move(state->pending.front());
      state->pending.pop_front();
    }
    try {
      if (operation.kind == Operation::Kind::update) {
        PreviewFailures failures = co_await runUpdate(owner, operation);
        operation.updated->addResult(std::move(failures));
        operation.updated->finish();
      } else {
        co_await runStop(owner, operation);
        operation.stopped->finish();
      }
    } catch (const AbandonedOperationError&) {
      co_return;
    }
  }
}

void enqueue(const std::shared_ptr<State>& state, Operation operation) {
  state->pending.push_back(std::move(operation));
  if (state->running) return;
  state->running = true;
  drain(state);  // runs on by itself
}

}  // namespace

CapturePreviewManager::CapturePreviewManager(SourcePreviewerFactory& factory)
    : state_(std::make_shared<State>(State{factory, {}, {}, {}, false, 1})) {}

CapturePreviewManager::~CapturePreviewManager() {
  // Stop everything still held; destroying a previewer releases what a stop did not finish.
  // Tasks that hold a previewer find the manager gone when they resume, and drop it.
  for (auto& [slot, entry] : state_->activePreviewers) entry.previewer->stop({});
  for (const PreviewerPointer& previewer : state_->starting) previewer->stop({});
}

QCoro::Task<PreviewFailures> CapturePreviewManager::updatePreviews(std::vector<SourceDefinition> sources,
                                                                   PreviewFrameHandler onFrame,
                                                                   PreviewFailureHandler onFailure,
                                                                   PreviewNoticeHandler onNotice) {
  // Updates still waiting are merged: only the latest bindings are worth starting.
  if (!state_->pending.empty() && state_->pending.back().kind == Operation::Kind::update) {
    Operation& waiting = state_->pending.back();
    waiting.sources = std::move(sources);
    waiting.onFrame = std::move(onFrame);
    waiting.onFailure = std::move(onFailure);
    waiting.onNotice = std::move(onNotice);
    return settled(waiting.updated->future());
  }
  Operation operation;
  operation.kind = Operation::Kind::update;
  operation.sources = std::move(sources);
  operation.onFrame = std::move(onFrame);
  operation.onFailure = std::move(onFailure);
  operation.onNotice = std::move(onNotice);
  operation.updated = startedPromise<PreviewFailures>();
  QFuture<PreviewFailures> done = operation.updated->future();
  enqueue(state_, std::move(operation));
  return settled(std::move(done));
}

QCoro::Task<void> CapturePreviewManager::stopPreviewsExcept(std::set<SourceID> keep) {
  Operation operation;
  operation.kind = Operation::Kind::stopExcept;
  operation.keep = std::move(keep);
  operation.stopped = startedPromise<void>();
  QFuture<void> done = operation.stopped->future();
  enqueue(state_, std::move(operation));
  return settled(std::move(done));
}

QCoro::Task<void> CapturePreviewManager::stopPreview(SourceID slot) {
  Operation operation;
  operation.kind = Operation::Kind::stopOne;
  operation.slot = slot;
  operation.stopped = startedPromise<void>();
  QFuture<void> done = operation.stopped->future();
  enqueue(state_, std::move(operation));
  return settled(std::move(done));
}

const SourcePreviewer* CapturePreviewManager::activePreviewer(SourceID slot) const {
  const auto it = state_->activePreviewers.find(slot);
  return it == state_->activePreviewers.end() ? nullptr : it->second.previewer.get();
}

std::set<SourceID> CapturePreviewManager::activeSlots() const {
  std::set<SourceID> active;
  for (const auto& [slot, entry] : state_->activePreviewers) active.insert(slot);
  return active;
}

bool CapturePreviewManager::isBusy() const { return state_->running || !state_->pending.empty(); }

}  // namespace vorna
