#pragma once

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/LiveSourcePreviewFrame.hpp"
#include "capture/SourcePreviewer.hpp"
#include "capture/SourcePreviewerFactory.hpp"

namespace vorna {

// Keeps one running previewer per bound slot in step with the slots' bindings.
//
// All operations are called on the main thread and are tasks on it (see
// concurrency/Concurrency.hpp). Operations run one at a time in the order they were called: a
// call made while another is still waiting for a previewer to start or stop waits its turn,
// and several updates waiting together are merged into one run with the latest bindings
// (each caller then gets that run's failures). So a previewer is never started for a binding
// that was already replaced, and none is left running unseen.
//
// A slot is previewed exactly while `activePreviewers` holds an entry for it. An entry is
// added only after a successful start and leaves when the slot is no longer selected, when
// its signature changes, through the two stop operations, or when its preview stops by
// itself (then the update's failure handler is told). Every previewer that leaves is stopped.
// Destroying the manager stops every previewer it holds; operations still running or waiting
// then fail with `AbandonedOperationError`.
class CapturePreviewManager {
 public:
  using PreviewFailures = std::map<SourceID, std::string>;

  // `factory` must outlive the manager.
  explicit CapturePreviewManager(SourcePreviewerFactory& factory);
  ~CapturePreviewManager();
  CapturePreviewManager(const CapturePreviewManager&) = delete;
  CapturePreviewManager& operator=(const CapturePreviewManager&) = delete;

  // Starts, keeps or stops the previewer of each slot so that it matches `sources` (the
  // caller passes source1 then source2; a binding without a kind is not selected). Ends with
  // the failure text of each slot whose previewer failed to start in this run ("Preview
  // unavailable." for an empty text); never fails as a whole. `onFrame` receives every
  // picture, `onFailure` every later stop of a running preview and `onNotice` what a running
  // preview says while it waits for its source, on the main thread.
  QCoro::Task<PreviewFailures> updatePreviews(std::vector<SourceDefinition> sources, PreviewFrameHandler onFrame,
                                              PreviewFailureHandler onFailure = {}, PreviewNoticeHandler onNotice = {});
  // Stops and removes every previewer whose slot is not in `keep`.
  QCoro::Task<void> stopPreviewsExcept(std::set<SourceID> keep);
  // Stops and removes the slot's previewer, if any.
  QCoro::Task<void> stopPreview(SourceID slot);

  // The slots that have a running previewer, and their previewers.
  const SourcePreviewer* activePreviewer(SourceID slot) const;
  std::set<SourceID> activeSlots() const;
  // Whether an operation is running or waiting.
  bool isBusy() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vorna
