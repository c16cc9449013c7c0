#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/LiveSourcePreviewFrame.hpp"
#include "capture/SourcePreviewer.hpp"
#include "capture/SourcePreviewerFactory.hpp"
#include "concurrency/MainThreadQueue.hpp"

namespace vorna {

// Keeps one running previewer per bound slot in step with the slotList' bindings.
//
// All operations are called on the main thread and complete later, on the main thread,
// through their completion. Operations run one at a time in the order they were called: a
// call made while another is still waiting for a previewer to start or stop waits its turn,
// and several updates waiting together are merged into one run with the latest bindings
// (each caller is then told that run's failures). So a previewer is never started for a
// binding that was already replaced, and none is left running unseen.
//
// A slot is previewed exactly while `activePreviewers` holds an entry for it. An entry is
// added only after a successful start and leaves when the slot is no longer selected, when
// its signature changes, through the two stop operations, or when its preview stops by
// itself (then the update's failure handler is told). Every previewer that leaves is stopped.
// Destroying the manager stops every previewer it holds.
class CapturePreviewManager {
 public:
  using PreviewFailures = std::map<SourceID, std::string>;

  // `factory` must outlive the manager.
  explicit CapturePreviewManager(SourcePreviewerFactory& factory);
  ~CapturePreviewManager();
  CapturePreviewManager(const CapturePreviewManager&) = delete;
  CapturePreviewManager& operator=(const CapturePreviewManager&) = delete;

  // Starts, keeps or stops the previewer of each slot so that it matches `sources` (the
  // caller passes source1 then source2; a binding without a kind is not selected). Completes
  // with the failure text of each slot whose previewer failed to start in this run ("Preview
  // unavailable." for an empty text); never fails as a whole. `onFrame` receives every
  // picture and `onFailure` every later stop of a running preview, on the main thread.
  void updatePreviews(std::vector<SourceDefinition> sources, PreviewFrameHandler onFrame,
                      std::function<void(PreviewFailures)> completion, PreviewFailureHandler onFailure = {});
  // Stops and removes every previewer whose slot is not in `keep`.
  void stopPreviewsExcept(std::set<SourceID> keep, std::function<void()> completion);
  // Stops and removes the slot's previewer, if any.
  void stopPreview(SourceID slot, std::function<void()> completion);

  // The slotList that have a running previewer, and their previewers.
  const SourcePreviewer* activePreviewer(SourceID slot) const;
  std::set<SourceID> activeSlots() const;
  // Whether an operation is running or waiting.
  bool isBusy() const { return running_ || !pending_.empty(); }

 private:
  struct Entry {
    std::shared_ptr<SourcePreviewer> previewer;
    std::uint64_t serial = 0;
  };
  struct Operation;
  struct UpdateRun;

  void enqueue(Operation operation);
  void runNext();
  void finishOperation();
  void runUpdate(std::shared_ptr<UpdateRun> run);
  void stopSlotsSequentially(std::shared_ptr<std::vector<SourceID>> slotList, std::size_t index,
                             std::function<void()> then);
  // Takes the slot's entry out, then stops its previewer; `then` runs once it has stopped.
  void retire(SourceID slot, std::function<void()> then);
  void stopPreviewer(std::shared_ptr<SourcePreviewer> previewer, std::function<void()> then);
  // Drops the manager's hold on an in-flight previewer, later, from outside its own call.
  void release(SourcePreviewer* previewer);
  void processSource(std::shared_ptr<UpdateRun> run, std::size_t index);
  void handleRuntimeFailure(SourceID slot, std::uint64_t serial, const std::string& message,
                            const PreviewFailureHandler& onFailure);

  SourcePreviewerFactory& factory_;
  std::map<SourceID, Entry> activePreviewers_;
  // Previewers being started or stopped: kept alive until their completion has run.
  std::map<SourcePreviewer*, std::shared_ptr<SourcePreviewer>> inFlight_;
  std::deque<Operation> pending_;
  bool running_ = false;
  std::uint64_t nextSerial_ = 1;
  // Completions posted by previewers check this before touching the manager.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Releases previewers after the completion that finished with them has returned.
  MainThreadQueue releases_;
};

}  // namespace vorna
