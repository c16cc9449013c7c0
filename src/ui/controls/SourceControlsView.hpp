#pragma once

// The source card of one slot in the control center's first row: a section card titled
// "Source 1" (or 2) with the slot's split as its subtitle, holding the header row (the
// bound source's name, the picker button and the visibility button), the slot's preview
// error when there is one, and the split, zoom, window-stage and framing rows.
//
// Binding: the card reads its inputs through the binding's `read` function whenever its host
// reports a change (`scheduleRefresh`: one refresh per turn of the event loop); each row is
// set again only when its own values changed. It keeps no project state; its one flag is
// whether its picker is presented.
//
// The picker button starts a task that awaits the refresh of the source options and then
// presents the picker, whatever the refresh found, if the card still exists. While it is
// open the picker follows the inputs; choosing a row or "Clear Source" calls the action
// first and then closes it; an outside click or Escape closes it without a change. The
// popover is a window of its own: it takes the card's enabled state whenever that changes.
//
// Main thread only.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "capture/ScreenSourceChooser.hpp"
#include "document/CaptureSourceOption.hpp"
#include "document/CompositionState.hpp"
#include "document/SourceDefinition.hpp"
#include "document/SourceFraming.hpp"
#include "ui/controls/NextTurnRefresh.hpp"

namespace vorna {

class ControlSectionView;
class FittedTextLabel;
class Popover;
class SourceFramingControlRow;
class SourcePickerContent;
class SourcePreviewErrorView;
class SourceWindowStageControlRow;
class SourceZoomControlRow;
class SplitValueControlRow;
class StyledButton;

// What one card shows.
struct SourceControlsInputs {
  SourceDefinition source;
  CompositionState composition;
  std::vector<CaptureSourceOption> sourceOptions;
  // Why a kind of screen source has no entry on this desktop, said in its section.
  std::vector<ScreenSourceNote> sourceOptionNotes;
  bool isRefreshingSourceOptions = false;
  // The slot's live-preview error, and whether its settings can be opened on this desktop.
  std::optional<QString> previewError;
  bool canOpenPermissionSettings = false;
  // The window-staging outcome, only when this slot is the controlled one.
  std::optional<QString> windowStageStatus;
  // Why the slot's window cannot be staged on this desktop (one line), when it cannot.
  std::optional<QString> windowStageUnavailable;
  // Width over height of the slot's picture and of its frame on the canvas
  // (SourceCardValues).
  double sourceAspectRatio = 1.0;
  double targetAspectRatio = 0.5625;

  friend bool operator==(const SourceControlsInputs&, const SourceControlsInputs&) = default;
};

// The workspace operations a card calls; an empty one makes its control do nothing.
struct SourceControlsActions {
  std::function<QCoro::Task<void>()> refreshSourceOptions;
  std::function<void(const CaptureSourceOption&, SourceID)> selectSource;
  std::function<void(SourceID)> clearSource;
  std::function<void(SourceID)> toggleSourceVisible;
  std::function<void(SourceID)> openPermissionSettings;
  std::function<void(SourceID, SplitValue)> setSplit;
  std::function<void(ZoomLevel, SourceID)> setZoom;
  // Auto-resizes (false) or stages (true) the slot's window.
  std::function<void(bool, SourceID)> stageWindow;
  std::function<void(const SourceFraming&, SourceID)> setFraming;
  // Sets the slot's framing position and records it.
  std::function<void(SourceID, double, double)> resetFramingPosition;
};

struct SourceControlsBinding {
  std::function<SourceControlsInputs(SourceID)> read;
  SourceControlsActions actions;
};

class SourceControlsView : public QWidget {
  Q_OBJECT

 public:
  SourceControlsView(SourceID sourceID, SourceControlsBinding binding, QWidget* parent = nullptr);
  ~SourceControlsView() override;

  SourceID sourceID() const { return sourceID_; }

  void refreshNow();
  void scheduleRefresh();

  bool isSourcePickerPresented() const { return isPickerPresented_; }
  void setSourcePickerPresented(bool presented);

  // Parts, for tests.
  ControlSectionView* section() const { return section_; }
  FittedTextLabel* sourceNameLabel() const { return name_; }
  StyledButton* pickerButton() const { return picker_; }
  StyledButton* visibilityButton() const { return visibility_; }
  SourcePreviewErrorView* previewError() const { return error_; }
  SplitValueControlRow* splitRow() const { return split_; }
  SourceZoomControlRow* zoomRow() const { return zoom_; }
  SourceWindowStageControlRow* windowStageRow() const { return windowStage_; }
  SourceFramingControlRow* framingRow() const { return framing_; }
  Popover* pickerPopover() const { return popover_; }
  SourcePickerContent* pickerContent() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  SourceControlsInputs readInputs() const;
  void showInputs(const SourceControlsInputs& inputs);
  void pickerClicked();
  void refreshInPicker();
  void optionChosen(const CaptureSourceOption& option);
  void clearChosen();

  SourceID sourceID_;
  SourceControlsBinding binding_;
  bool isPickerPresented_ = false;
  NextTurnRefresh nextTurnRefresh_{*this, [this] { refreshNow(); }};
  // What the rows show now, so that a refresh sets only the rows whose values changed.
  std::optional<SourceControlsInputs> shown_;

  ControlSectionView* section_ = nullptr;
  FittedTextLabel* name_ = nullptr;
  StyledButton* picker_ = nullptr;
  StyledButton* visibility_ = nullptr;
  SourcePreviewErrorView* error_ = nullptr;
  SplitValueControlRow* split_ = nullptr;
  SourceZoomControlRow* zoom_ = nullptr;
  SourceWindowStageControlRow* windowStage_ = nullptr;
  SourceFramingControlRow* framing_ = nullptr;
  QPointer<Popover> popover_;
};

}  // namespace vorna
