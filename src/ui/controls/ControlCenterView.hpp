#pragma once

// The control center: a fixed header (title, running time, the recording row and, while an
// export runs, its progress) above a vertically scrolling column of sections: the two
// source cards with the inversion button over their centre, the audio section, the Layout
// section, the shapes section and the Aspect section. Where the scroll position leaves the
// cards' centre out of view, the inversion button stays whole at the edge of their shown part.
//
// Binding: the panel reads its inputs through the binding's `read` function whenever its
// host reports a change (`scheduleRefresh`); a burst of changes gives one refresh per turn of
// the event loop. It keeps no project state; its own state is the two presentation flags.
// Every click reads the inputs again and checks its enable rule, so a click that arrives
// before a refresh disabled its button does nothing.
//
// The live-controls gate (`canEditShapes`) disables the source pair, the audio, Layout and
// shapes sections and draws them at 0.58; the Aspect section stays usable.
//
// Record, Pause, a permission tile and the preview refresh on showing start tasks that the
// panel does not wait for; what runs after an awaited operation checks that the panel still
// exists. A failing operation reports through the workspace's status texts; the panel stays
// usable and a popover that awaited it still closes.
//
// Main thread only.

#include <QPointer>
#include <QWidget>

#include "ui/controls/ControlCenterInputs.hpp"
#include "ui/controls/NextTurnRefresh.hpp"
#include "ui/style/Popover.hpp"

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace vorna {

class ControlSectionView;
class InversionButton;
class LayoutControlsView;
class PermissionsPopoverContent;
class RecordingControlsRow;

class ControlCenterView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kDimmedOpacity = 0.58;

  explicit ControlCenterView(ControlCenterBinding binding, QWidget* parent = nullptr);
  ~ControlCenterView() override;

  // Reads the inputs and shows them, at once.
  void refreshNow();
  // Asks for one refresh on the next turn of the event loop; further calls before it add
  // nothing.
  void scheduleRefresh();

  // The section slots that the source controls fill: a card per source, the audio and the
  // shapes sections, and the Aspect section's content. The panel takes each widget as its
  // child, replacing what the slot held.
  void setSourceCard(SourceID source, QWidget* card);
  void setAudioSection(QWidget* section);
  void setShapesSection(QWidget* section);
  void setAspectContent(QWidget* content);

  // The presentation flags.
  bool isPermissionPopoverPresented() const { return isPermissionPopoverPresented_; }
  void setPermissionPopoverPresented(bool presented);
  bool isAudioInputPickerPresented() const { return isAudioInputPickerPresented_; }
  void setAudioInputPickerPresented(bool presented);

  // Parts, for the host and for tests.
  QLabel* elapsedTimeLabel() const { return elapsedTime_; }
  QProgressBar* exportProgressBar() const { return progress_; }
  RecordingControlsRow* recordingRow() const { return recordingRow_; }
  InversionButton* inversionButton() const { return inversion_; }
  ControlSectionView* layoutSection() const { return layoutSection_; }
  LayoutControlsView* layoutControls() const { return layoutControls_; }
  ControlSectionView* aspectSection() const { return aspectSection_; }
  QWidget* sourcePair() const { return sourcePair_; }
  QWidget* audioSlot() const { return audioSlot_; }
  QWidget* shapesSlot() const { return shapesSlot_; }
  QScrollArea* scrollArea() const { return scrollArea_; }
  Popover* permissionPopover() const { return permissionPopover_; }
  PermissionsPopoverContent* permissionContent() const;
  const ControlCenterBinding& binding() const { return binding_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeHeader();
  QWidget* makeSections();
  void applyGate(bool canEditShapes);
  void placeInversionButton();
  void replaceSlotContent(QWidget* slot, QWidget* content);

  void recordClicked();
  void pauseClicked();
  void countdownClicked(bool value);
  void exportClicked();
  void inversionClicked();
  void permissionTileActivated(PermissionKind id);
  // Puts tiles of `items` into the open permission popover, unless it shows them already.
  void showPermissionTiles(const std::vector<PermissionTileItem>& items);

  ControlCenterBinding binding_;
  bool isAudioInputPickerPresented_ = false;
  bool isPermissionPopoverPresented_ = false;
  NextTurnRefresh nextTurnRefresh_{*this, [this] { refreshNow(); }};

  QLabel* elapsedTime_ = nullptr;
  QProgressBar* progress_ = nullptr;
  RecordingControlsRow* recordingRow_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* sourcePair_ = nullptr;
  QWidget* sourceSlots_[2] = {nullptr, nullptr};
  InversionButton* inversion_ = nullptr;
  QWidget* audioSlot_ = nullptr;
  ControlSectionView* layoutSection_ = nullptr;
  LayoutControlsView* layoutControls_ = nullptr;
  QWidget* shapesSlot_ = nullptr;
  ControlSectionView* aspectSection_ = nullptr;
  QWidget* aspectSlot_ = nullptr;
  QPointer<Popover> permissionPopover_;
};

}  // namespace vorna
