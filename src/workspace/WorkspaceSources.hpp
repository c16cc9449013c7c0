#pragma once

// The two slots' sources: what each can be bound to (the lists of displays, windows, cameras
// and microphones, read again on request), choosing and clearing a slot's source (through the
// desktop's own dialog where the catalogue offers one), what the bindings imply, and window
// staging: resizing a captured window to the shape of its slot, staging it beside this
// application and waiting for the right to do so. It keeps the option lists, the refreshing
// flag, the controlled slot, the window-stage status text (WorkspaceSourcesState) and the
// accessibility poll; the rest of the workspace reaches them only through its operations, and
// it reaches the rest (the bindings themselves and the selected microphone, which every area
// reads and the model keeps, the live composition, the live framing change, the previews, the
// permission checks and the saves) through `SourcesWorkspace`.
//
// Observation: each field of WorkspaceSourcesState has a getter, a setter and a change signal
// of the same name, with the model's rules (PropertyNotification.hpp): a setter stores and
// signals only when the value differs.
//
// Threads and lifetime: main thread only, no locks. The lists are read on the option reader's
// threads; the staging calls are synchronous requests to the window system. The refresh of
// the lists, the desktop's dialog and the accessibility poll are QCoro tasks on the main
// thread that nobody keeps: each holds the owner through a QPointer, checks it after every
// wait and does nothing once it is gone. The poll sleeps on the workspace clock, with its
// timer belonging to the owner, and holds its own poll record weakly, so that the owner's
// going, a new request or the reset to another project ends it at its next wake-up.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/AudioInputDefinition.hpp"
#include "document/CaptureSourceOption.hpp"
#include "document/CompositionState.hpp"
#include "document/SourceDefinition.hpp"
#include "document/SourceID.hpp"
#include "document/Uuid.hpp"
#include "workspace/WorkspaceClock.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

class CaptureServices;
class CaptureSourceCatalog;
class SourceOptionsReader;
class WindowManagementManager;

// What the sources owner reaches of the rest of the workspace. Main thread only.
class SourcesWorkspace {
 public:
  // The slots' bindings and the selected microphone, as the model keeps them.
  virtual const SourceDefinition& binding(SourceID slot) const = 0;
  // Through the binding's setter: signalled only when it differs.
  virtual void setBinding(SourceID slot, SourceDefinition binding) = 0;
  virtual const std::optional<AudioInputDefinition>& selectedAudioInput() const = 0;

  // The live composition; `changeFraming` replaces the slot's framing in place (always
  // signalled), `recordFramingChange` hands that change to the timeline as a live change.
  virtual const CompositionState& compositionState() const = 0;
  virtual void changeFraming(SourceID slot, const SourceFraming& framing) = 0;
  virtual void recordFramingChange(SourceID slot, const SourceFraming& framing) = 0;

  // The slots' live previews (WorkspacePreviews.hpp).
  virtual const SourceIDSet& livePreviewUnavailableSourceIDs() const = 0;
  // Clears the slot's unavailable mark, then its error text.
  virtual void clearPreviewFailure(SourceID slot) = 0;
  // Drops the slot's picture, mark and error text and starts stopping its preview.
  virtual void dropPreview(SourceID slot) = 0;
  // Starts bringing the previews in line with the bindings.
  virtual void refreshPreviews() = 0;

  // The permissions (WorkspacePermissions.hpp): a source of `kind` was chosen; the checks
  // again.
  virtual void sourceChosen(SourceKind kind) = 0;
  virtual void refreshPermissions() = 0;
  // The desktop refused or failed to share what was picked in its dialog for `slot`.
  virtual void showScreenChoiceFailure(SourceID slot, const std::string& text) = 0;

  virtual bool isCaptureActive() const = 0;
  virtual void autosave(bool needsRecovery) = 0;
  // The open project's identifier, which the desktop's choices for its slots are kept under.
  virtual Uuid projectID() const = 0;

 protected:
  ~SourcesWorkspace() = default;
};

class WorkspaceSources final : public QObject {
  Q_OBJECT

  Q_PROPERTY(CaptureSourceOptions sourceOptions READ sourceOptions WRITE setSourceOptions NOTIFY sourceOptionsChanged)
  Q_PROPERTY(SourceOptionNotes sourceOptionNotes READ sourceOptionNotes WRITE setSourceOptionNotes NOTIFY
                 sourceOptionNotesChanged)
  Q_PROPERTY(AudioInputOptions audioInputOptions READ audioInputOptions WRITE setAudioInputOptions NOTIFY
                 audioInputOptionsChanged)
  Q_PROPERTY(bool isRefreshingSourceOptions READ isRefreshingSourceOptions WRITE setIsRefreshingSourceOptions NOTIFY
                 isRefreshingSourceOptionsChanged)
  Q_PROPERTY(std::optional<SourceID> activeControlledSource READ activeControlledSource WRITE setActiveControlledSource
                 NOTIFY activeControlledSourceChanged)
  Q_PROPERTY(
      std::string windowStageStatus READ windowStageStatus WRITE setWindowStageStatus NOTIFY windowStageStatusChanged)

 public:
  // What the owner uses besides its side; each must outlive it.
  struct Resources {
    CaptureServices& capture;  // the window control: whether windows may be moved
    CaptureSourceCatalog& catalog;
    SourceOptionsReader& optionsReader;
    WindowManagementManager& windowManager;
    WorkspaceClock& clock;
  };

  WorkspaceSources(SourcesWorkspace& workspace, Resources resources);
  ~WorkspaceSources() override;

  // -- Observable state --
  const CaptureSourceOptions& sourceOptions() const { return state_.sourceOptions; }
  const SourceOptionNotes& sourceOptionNotes() const { return state_.sourceOptionNotes; }
  const AudioInputOptions& audioInputOptions() const { return state_.audioInputOptions; }
  bool isRefreshingSourceOptions() const { return state_.isRefreshingSourceOptions; }
  std::optional<SourceID> activeControlledSource() const { return state_.activeControlledSource; }
  const std::string& windowStageStatus() const { return state_.windowStageStatus; }
  void setSourceOptions(CaptureSourceOptions value);
  void setSourceOptionNotes(SourceOptionNotes value);
  void setAudioInputOptions(AudioInputOptions value);
  void setIsRefreshingSourceOptions(bool value);
  void setActiveControlledSource(std::optional<SourceID> value);
  void setWindowStageStatus(std::string value);

  // -- What the bindings imply (see SourceBindings.hpp), read afresh on every call --

  bool hasScreenSource() const;
  bool hasWindowSource() const;
  bool hasCameraSource() const;
  // A microphone is selected and its id is not empty.
  bool isAudioInputEnabled() const;
  bool hasSelectedSource(SourceID slot) const;
  std::set<SourceID> cameraSourceIDs() const;
  std::optional<SourceID> firstWindowSourceID() const;
  // The slot's preview failed, or the options are loaded and none is what it is bound to.
  bool isSourceUnavailable(SourceID slot) const;

  // -- Binding the slots --

  // Binds `slot` to `option` (keeping its mute and visibility switches), gives it the default
  // framing of the kind (recorded as a live framing change, also when the binding did not
  // change), clears its unavailable mark and error text (its last picture stays until the
  // next one), makes a window source the controlled slot and resizes its window to the slot,
  // saves, and starts a refresh of the previews. Returns before the refresh runs.
  // An option that stands for the desktop's own dialog (a Wayland session) opens it instead:
  // the slot is bound to what the user chooses there, once the listing holds it; closing the
  // dialog binds nothing and shows screen capture as refused; a refusal or failure of the
  // desktop binds nothing and says why. The dialog shows for every such pick, whatever the
  // slot chose before; the desktop's token for the choice is kept for this project's slot
  // (`restoreDesktopChoices`).
  void selectSource(const CaptureSourceOption& option, SourceID slot);
  // Unbinds `slot`, drops its picture, mark and error text, ends the desktop's sharing of what
  // was chosen for it in the desktop's dialog (a Wayland session), starts stopping its preview,
  // hands the control to the other slot when that is a window source (else to none) if this
  // slot had it, saves, and then starts a refresh of the previews. Returns before either
  // task runs; the stop is queued before the refresh.
  void clearSource(SourceID slot);
  // The slot no longer uses a source the desktop shares: its sharing ends unless the other
  // slot uses it too. The model calls it for both slots when it closes, when it goes and
  // before it turns to a new project.
  void releaseDesktopChoice(SourceID slot);
  // When a project opens: for each slot whose saved binding (`saved1`, `saved2`: the
  // header's, as the package holds them) is a display or window chosen in the desktop's dialog,
  // the desktop shares that source again without asking, through the token kept for this
  // project's slot, and it is listed for the slots as any shared source is; the slots stay
  // unbound until the creator binds them. A slot with no token kept asks nothing. Returns at
  // once; the lists are read again once a source is shared.
  void restoreDesktopChoices(const SourceDefinition& saved1, const SourceDefinition& saved2);
  // Lists the capturable sources (displays, then windows, then cameras) and the microphones
  // again and stores both lists, with the notes on kinds this desktop does not share; the
  // bindings stay as they are. `isRefreshingSourceOptions`
  // is true meanwhile, and a call made then returns at once and changes nothing. The lists
  // are read off the main thread. Window titles and application names are only shown:
  // nothing is ever built from them.
  QCoro::Task<void> refreshSourceOptions();
  // The displays, the windows, then the cameras, as the catalogue gives them now; read off the
  // main thread.
  QCoro::Task<CaptureSourceOptions> loadSourceOptions();

  // -- Window staging --

  // The default framing of `kind` (WindowStageRules.hpp) replaces the slot's framing and is
  // recorded as a live framing change.
  void applyDefaultFraming(SourceID slot, SourceKind kind);
  // Auto-resizes the window source of each of `targets` that the current layout shows; other
  // slots are skipped silently.
  void updateWindowStageTargets(const std::vector<SourceID>& targets);
  // Auto-resizes (`stage` false) or stages beside this application (`stage` true) the window
  // bound to `slot`, which becomes the controlled slot; `windowStageStatus` tells the outcome.
  // Synchronous requests to the window system.
  void stageWindows(bool stage, std::optional<SourceID> slot);
  // The slot's shape on the canvas (WindowStageRules.hpp).
  double stageAspectRatio(SourceID slot) const;
  // Asks for the right to move other applications' windows; when it is missing, requests the
  // accessibility pane and polls every 0.5 s for up to 10 s until it is there.
  void requestAccessibilityAccess();
  void startAccessibilityPolling();
  // Ends a running poll at its next wake-up, leaving the status as it is (a new request, the
  // reset to another project and closing do this).
  void cancelAccessibilityPolling();
  bool isPollingAccessibility() const;

 signals:
  void sourceOptionsChanged();
  void sourceOptionNotesChanged();
  void audioInputOptionsChanged();
  void isRefreshingSourceOptionsChanged();
  void activeControlledSourceChanged();
  void windowStageStatusChanged();

 private:
  // One accessibility poll. Only the owner holds it; dropping it, or cancelling it, wakes the
  // sleeping task, which then ends.
  struct AccessibilityPoll;
  QCoro::Task<void> pollAccessibility(std::weak_ptr<AccessibilityPoll> poll);

  SourcesWorkspace& workspace_;
  Resources resources_;
  WorkspaceSourcesState state_;
  // The latest accessibility poll; kept after it ends, replaced by the next request.
  std::shared_ptr<AccessibilityPoll> accessibilityPoll_;
};

}  // namespace vorna
