#pragma once

// The live previews of the two slots: one preview per bound slot kept running through the
// preview manager, and the per-slot picture, unavailable mark and error text that the canvas
// and the control center show (WorkspacePreviewsState). It keeps that state, the count of
// previews that stopped by themselves and the poll for hidden windows; the rest of the
// workspace reaches them only through its operations, and it reaches the rest (the recording
// state, the cursor, the bindings) through `PreviewsWorkspace`.
//
// Observation: each field of WorkspacePreviewsState is a Qt property of the same name, with a
// getter, a setter and a change signal, under the model's rules (PropertyNotification.hpp): a
// setter stores and signals only when the value differs (a picture differs when its image
// object is another one); an operation that changes one slot's entry signals that property
// always, once. The views bind to these properties here, through the model's `previews()`.
//
// Threads and lifetime: main thread only. The tasks hold the owner through a QPointer and
// check it after every wait, and the picture and failure callbacks handed to the preview
// manager do nothing once it is gone. A wait that ends because the workspace (and with it the
// preview manager) went fails as abandoned; the task then ends quietly. The poll's timer
// belongs to the owner.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "document/RecordingState.hpp"
#include "document/SourceDefinition.hpp"
#include "workspace/WorkspaceClock.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

class CapturePreviewManager;
class CaptureSourceCatalog;

// What the previews read of the rest of the workspace. Main thread only.
class PreviewsWorkspace {
 public:
  virtual RecordingState recordingState() const = 0;
  // Editable, not playing, and the cursor within the autosnap threshold of the timeline's end.
  virtual bool isCursorAtTimelineEnd() const = 0;
  // What `slot` is bound to.
  virtual const SourceDefinition& binding(SourceID slot) const = 0;

 protected:
  ~PreviewsWorkspace() = default;
};

class WorkspacePreviews final : public QObject {
  Q_OBJECT

  Q_PROPERTY(SourcePreviewFrames sourcePreviewFrames READ sourcePreviewFrames WRITE setSourcePreviewFrames NOTIFY
                 sourcePreviewFramesChanged)
  Q_PROPERTY(SourceIDSet livePreviewUnavailableSourceIDs READ livePreviewUnavailableSourceIDs WRITE
                 setLivePreviewUnavailableSourceIDs NOTIFY livePreviewUnavailableSourceIDsChanged)
  Q_PROPERTY(SourceMessages sourcePreviewErrorMessages READ sourcePreviewErrorMessages WRITE
                 setSourcePreviewErrorMessages NOTIFY sourcePreviewErrorMessagesChanged)

 public:
  // `manager`, `catalog` and `clock` must outlive the owner.
  WorkspacePreviews(PreviewsWorkspace& workspace, CapturePreviewManager& manager, CaptureSourceCatalog& catalog,
                    WorkspaceClock& clock);
  ~WorkspacePreviews() override;

  // -- Observable state --
  const SourcePreviewFrames& sourcePreviewFrames() const { return state_.sourcePreviewFrames; }
  const SourceIDSet& livePreviewUnavailableSourceIDs() const { return state_.livePreviewUnavailableSourceIDs; }
  const SourceMessages& sourcePreviewErrorMessages() const { return state_.sourcePreviewErrorMessages; }
  void setSourcePreviewFrames(SourcePreviewFrames value);
  void setLivePreviewUnavailableSourceIDs(SourceIDSet value);
  void setSourcePreviewErrorMessages(SourceMessages value);

  // -- The previews --

  // Brings the live previews in line with the two bindings and stores each slot's start
  // failure as its error text and unavailable mark (clearing them for the others); pictures
  // are left alone. Does nothing while recording (the recorders deliver the pictures), nor
  // in playback unless the cursor stands at the timeline's end. A preview that stops by
  // itself later marks its slot with its text in the same way.
  QCoro::Task<void> refresh();
  // `refresh`, in a task of its own.
  void startRefresh();
  // Stops the previews of every slot not in `keep`; unless `keepingFrames`, drops their
  // pictures too. The kept slots lose their unavailable marks; other marks and every error
  // text stay.
  QCoro::Task<void> stopExcept(std::set<SourceID> keep, bool keepingFrames);
  // Stops the preview of `slot` alone; its picture, mark and text are left alone.
  QCoro::Task<void> stop(SourceID slot);
  // The previews' part of closing the workspace, for good: the hidden-window poll ends and
  // never starts again.
  void close();

  // -- One slot's picture, mark and text; each signals what it changes, always --

  // A live picture of `slot`: becomes the slot's frame and clears its mark and error text
  // (all three signalled, changed or not).
  void showFrame(SourceID slot, const QImage& image);
  // Drops the slot's picture.
  void dropFrame(SourceID slot);
  // Marks the slot unavailable.
  void markUnavailable(SourceID slot);
  // Gives the slot the error text `text`.
  void showError(SourceID slot, const std::string& text);
  // Clears the slot's mark, then its error text.
  void clearFailure(SourceID slot);

 signals:
  void sourcePreviewFramesChanged();
  void livePreviewUnavailableSourceIDsChanged();
  void sourcePreviewErrorMessagesChanged();

 private:
  // A window slot whose window was hidden (minimised, or unmapped while the window manager
  // restarted) is looked for again every `kHiddenWindowPollInterval` while its preview could
  // run: once the window it is bound to is on screen again, the previews are refreshed, and
  // the slot shows it without being chosen again. The poll ends when no slot waits.
  static constexpr std::chrono::milliseconds kHiddenWindowPollInterval{500};

  // A running preview that stopped by itself.
  void handleFailure(SourceID slot, const std::string& text);
  void watchForHiddenWindows();
  void lookForHiddenWindows();
  // Whether `slot` is a window slot whose window is hidden.
  bool waitsForWindow(SourceID slot) const;

  PreviewsWorkspace& workspace_;
  CapturePreviewManager& manager_;
  CaptureSourceCatalog& catalog_;
  WorkspaceClock& clock_;
  WorkspacePreviewsState state_;
  // Counts running previews that stopped by themselves; `failureMarks_` holds, per slot, the
  // count at its latest such stop, so an update that was under way meanwhile knows which of
  // its answers are older than a failure.
  std::uint64_t failureCount_ = 0;
  std::map<SourceID, std::uint64_t> failureMarks_;
  bool isClosed_ = false;                             // set by `close` for good
  std::unique_ptr<WorkspaceTimer> hiddenWindowPoll_;  // runs while a slot waits for its window
};

}  // namespace vorna
