/*
 * Builds one slot's card and keeps it in step with a snapshot of inputs pulled through the
 * binding. The constructor creates the rows, ties each control to an optional action that carries
 * the slot's id, and ends with a first refresh. A later refresh reads a new snapshot, compares it
 * with shown_, the one the rows were last set from, and passes on the differences. The click
 * handlers call actions and leave the rows alone, so a change appears once the inputs are read
 * again. The picker popover is built each time it opens and given up when it closes, with all of
 * that going through setSourcePickerPresented.
 */
#include "ui/controls/SourceControlsView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/SourceCardValues.hpp"
#include "ui/controls/SourceFramingControlRow.hpp"
#include "ui/controls/SourcePickerContent.hpp"
#include "ui/controls/SourcePreviewErrorView.hpp"
#include "ui/controls/SourceWindowStageControlRow.hpp"
#include "ui/controls/SourceZoomControlRow.hpp"
#include "ui/controls/SplitValueControlRow.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

namespace {

// Awaits the refresh, then presents the picker if the card is still there; a failed refresh
// has been reported by the workspace and opens the picker all the same.
QCoro::Task<void> refreshThenPresent(std::function<QCoro::Task<void>()> refresh, QPointer<SourceControlsView> card) {
  // Both parameters are taken by value, so the coroutine holds its own copy of the function and a
  // QPointer that turns null if the card is destroyed while the refresh is suspended.
  try {
    if (refresh) co_await refresh();
  } catch (...) {
  }
  if (card) card->setSourcePickerPresented(true);
}

// For a refresh that needs no follow-up. QCoro tasks start at once and run on when the returned
// task is dropped, so the function is copied into the coroutine and exceptions end here, where no
// caller is waiting for them.
QCoro::Task<void> refreshDetached(std::function<QCoro::Task<void>()> refresh) {
  try {
    co_await refresh();
  } catch (...) {
  }
}

QString slotName(SourceID slot) {
  return slot == SourceID::source1 ? QStringLiteral("Source 1") : QStringLiteral("Source 2");
}

// A running refresh wins over the source's own symbol. The kind is tested before it is
// dereferenced, since a slot without a source has none.
QString pickerSymbol(const SourceControlsInputs& inputs) {
  if (inputs.isRefreshingSourceOptions) return QStringLiteral("arrow.triangle.2.circlepath");
  if (!inputs.source.kind) return QStringLiteral("plus.viewfinder");
  return sourceKindSymbol(*inputs.source.kind);
}

}  // namespace

SourceControlsView::SourceControlsView(SourceID sourceID, SourceControlsBinding binding, QWidget* parent)
    : QWidget(parent), sourceID_(sourceID), binding_(std::move(binding)) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // The header row: "Input" over the bound source's name, then the two buttons.
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  names->addWidget(makeControlLabel(QStringLiteral("Input"), textFont(TextStyle::caption, TextWeight::medium),
                                    secondaryTextColor(), content));
  name_ = new FittedTextLabel(textFont(TextStyle::subheadline), primaryTextColor(), 0.82, 1, content);
  names->addWidget(name_);
  header->addLayout(names, 1);
  picker_ = new StyledButton(ButtonLook::bordered, content);
  visibility_ = new StyledButton(ButtonLook::bordered, content);
  picker_->setAccessibleName(QStringLiteral("Choose ") + slotName(sourceID_));
  visibility_->setAccessibleName(slotName(sourceID_) + QStringLiteral(" visibility"));
  header->addWidget(picker_);
  header->addWidget(visibility_);
  column->addLayout(header);

  error_ = new SourcePreviewErrorView(content);
  // Hidden until showInputs finds an error in the inputs.
  error_->hide();
  column->addWidget(error_);
  column->addWidget(makeDivider(content));

  const SourceID slot = sourceID_;
  split_ = new SplitValueControlRow(
      slot,
      [this](SplitValue value) {
        if (!binding_.actions.setSplit) return;
        // The target is worked out from inputs read at the moment of the change, not from shown_,
        // which may be behind when a refresh is still scheduled.
        binding_.actions.setSplit(splitTarget(readInputs().composition, sourceID_), value);
      },
      content);
  column->addWidget(split_);
  column->addWidget(makeDivider(content));
  zoom_ = new SourceZoomControlRow(
      slot,
      [this](ZoomLevel level) {
        if (binding_.actions.setZoom) binding_.actions.setZoom(level, sourceID_);
      },
      [this] {
        // Goes through the same action as an ordinary zoom choice, with the level fixed at
        // oneHundred.
        if (binding_.actions.setZoom) binding_.actions.setZoom(ZoomLevel::oneHundred, sourceID_);
      },
      content);
  column->addWidget(zoom_);
  column->addWidget(makeDivider(content));
  windowStage_ = new SourceWindowStageControlRow(
      slot,
      [this] {
        if (binding_.actions.stageWindow) binding_.actions.stageWindow(false, sourceID_);
      },
      [this] {
        if (binding_.actions.stageWindow) binding_.actions.stageWindow(true, sourceID_);
      },
      content);
  column->addWidget(windowStage_);
  column->addWidget(makeDivider(content));
  framing_ = new SourceFramingControlRow(
      slot,
      [this](SourceFraming framing) {
        if (binding_.actions.setFraming) binding_.actions.setFraming(framing, sourceID_);
      },
      [this] {
        if (binding_.actions.resetFramingPosition) binding_.actions.resetFramingPosition(sourceID_, 0, 0);
      },
      content);
  column->addWidget(framing_);

  // The subtitle starts empty; the refresh at the end of the constructor fills in the split
  // percentage.
  section_ = new ControlSectionView(
      {slotName(sourceID_), QString(), QStringLiteral("square.stack.3d.up"), true, {}, {}, {}}, content, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(section_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

  connect(picker_, &QAbstractButton::clicked, this, &SourceControlsView::pickerClicked);
  connect(visibility_, &QAbstractButton::clicked, this, [this] {
    if (binding_.actions.toggleSourceVisible) binding_.actions.toggleSourceVisible(sourceID_);
  });
  connect(error_, &SourcePreviewErrorView::openSettings, this, [this] {
    // Asked again at the click, because the answer may have changed since the error was last
    // drawn.
    if (readInputs().canOpenPermissionSettings && binding_.actions.openPermissionSettings)
      binding_.actions.openPermissionSettings(sourceID_);
  });
  // Has to stay last: showInputs uses section_, the rows and the buttons without null checks.
  refreshNow();
}

SourceControlsView::~SourceControlsView() = default;

// Each call asks the binding again and returns a separate snapshot. Without a read function the
// card works from default inputs, which hold no options and no error.
SourceControlsInputs SourceControlsView::readInputs() const {
  return binding_.read ? binding_.read(sourceID_) : SourceControlsInputs{};
}

void SourceControlsView::scheduleRefresh() { nextTurnRefresh_.schedule(); }

// Runs at once in the caller's turn; scheduleRefresh ends up here too, by way of nextTurnRefresh_.
void SourceControlsView::refreshNow() { showInputs(readInputs()); }

// Sets the parts whose inputs differ from the previous snapshot. On the first call there is none,
// so `before` refers to the new inputs themselves and `first` forces each row to be set.
void SourceControlsView::showInputs(const SourceControlsInputs& inputs) {
  const bool first = !shown_.has_value();
  const SourceControlsInputs& before = first ? inputs : *shown_;
  const CompositionState& composition = inputs.composition;
  const SplitValue split = cardSplit(composition, sourceID_);

  if (first || inputs.source != before.source || inputs.isRefreshingSourceOptions != before.isRefreshingSourceOptions ||
      composition.isVisible(sourceID_) != before.composition.isVisible(sourceID_)) {
    // This block also runs when only the visibility or the refresh flag moved. The description is
    // therefore compared before it is set, so that an unchanged name does not raise another
    // accessibility event.
    name_->setText(QString::fromStdString(inputs.source.displayName));
    // The chosen source is the picker's value: a screen reader says it with the button.
    if (picker_->accessibleDescription() != name_->text()) picker_->setAccessibleDescription(name_->text());
    picker_->setSymbol(pickerSymbol(inputs));
    // Matches the check in pickerClicked: no second refresh is started from this button while one
    // is running.
    picker_->setEnabled(!inputs.isRefreshingSourceOptions);
    visibility_->setSymbol(composition.isVisible(sourceID_) ? QStringLiteral("eye") : QStringLiteral("eye.slash"));
  }
  if (first || inputs.previewError != before.previewError ||
      inputs.canOpenPermissionSettings != before.canOpenPermissionSettings) {
    // The state is set before the view is shown, so it never appears with the previous message.
    // When the error goes away the view is just hidden.
    if (inputs.previewError) error_->setState(*inputs.previewError, inputs.canOpenPermissionSettings);
    // isHidden tells whether the view itself was hidden, also while the card is not on screen,
    // where isVisible would be false either way. Equality here means the view is in the wrong
    // state: hidden with an error, or shown without one.
    if (error_->isHidden() == inputs.previewError.has_value()) error_->setVisible(inputs.previewError.has_value());
  }
  const bool hasPopup = composition.popup.has_value();
  // Compares the split derived for this card rather than the whole composition, so an edit that
  // leaves this value alone does not touch the row. A popup appearing or going away counts as
  // well, since the row is given that flag.
  if (first || split != cardSplit(before.composition, sourceID_) || hasPopup != before.composition.popup.has_value()) {
    section_->setSubtitle(QString::number(splitPercent(split)) + QStringLiteral("%"));
    split_->setState(split, hasPopup);
  }
  if (first || composition.zoom(sourceID_) != before.composition.zoom(sourceID_))
    zoom_->setSelectedZoom(composition.zoom(sourceID_));
  // An empty kind compares unequal to windowCapture, so a slot without a source is not a window.
  // Only this yes or no is compared below: going from a display to a camera is false on both sides
  // and does not set the row again.
  const bool isWindow = inputs.source.kind == SourceKind::windowCapture;
  if (first || inputs.windowStageStatus != before.windowStageStatus ||
      inputs.windowStageUnavailable != before.windowStageUnavailable ||
      isWindow != (before.source.kind == SourceKind::windowCapture))
    windowStage_->setState(inputs.windowStageStatus, isWindow, inputs.windowStageUnavailable);
  // The aspect ratios count as much as the framing, because they decide which anchors the row
  // offers.
  if (first || composition.framing(sourceID_) != before.composition.framing(sourceID_) ||
      inputs.sourceAspectRatio != before.sourceAspectRatio || inputs.targetAspectRatio != before.targetAspectRatio)
    framing_->setState(composition.framing(sourceID_), inputs.sourceAspectRatio, inputs.targetAspectRatio);

  // The picker shows the options, the refresh and the binding; a live frame changes none.
  SourcePickerContent* picker = pickerContent();
  if (picker &&
      (first || inputs.sourceOptions != before.sourceOptions || inputs.sourceOptionNotes != before.sourceOptionNotes ||
       inputs.isRefreshingSourceOptions != before.isRefreshingSourceOptions || inputs.source != before.source)) {
    // A closed picker needs no update, as it reads fresh inputs when it is opened.
    picker->showState(inputs.sourceOptions, inputs.isRefreshingSourceOptions, inputs.source, inputs.sourceOptionNotes);
    // New options can change the height of the content, so the popover is placed again. popover_
    // is set here, since pickerContent() found its content through it.
    popover_->reposition();
  }
  // Kept for last because `before` refers into shown_. Assigned any earlier, the remaining
  // comparisons would find no difference and their rows would keep old values.
  shown_ = inputs;
}

// Null while no picker is open. popover_ is a QPointer, so this also holds if the popover was
// destroyed from elsewhere.
SourcePickerContent* SourceControlsView::pickerContent() const {
  return popover_ ? qobject_cast<SourcePickerContent*>(popover_->content()) : nullptr;
}

// Opens or closes the picker; asking for the state it already has does nothing. The flag changes
// before any popover call, so a nested call with the same value returns at the first line.
void SourceControlsView::setSourcePickerPresented(bool presented) {
  if (presented == isPickerPresented_) return;
  isPickerPresented_ = presented;
  if (!presented) {
    if (popover_) {
      Popover* popover = popover_;
      // Cleared before close(), so that a dismissed signal raised by closing no longer matches in
      // the handler below and cannot start a second close.
      popover_ = nullptr;
      popover->close();
      // Deferred because this can run inside a click from a row within the popover; deleting at
      // once would destroy the sender while its signal is still being delivered.
      popover->deleteLater();
    }
    return;
  }
  auto* popover = new Popover(SourcePickerContent::kWidth, this);
  auto* content = new SourcePickerContent(sourceID_);
  const SourceControlsInputs inputs = readInputs();
  // Filled before the popover is shown, so it opens with its rows in place.
  content->showState(inputs.sourceOptions, inputs.isRefreshingSourceOptions, inputs.source, inputs.sourceOptionNotes);
  connect(content, &SourcePickerContent::refreshRequested, this, &SourceControlsView::refreshInPicker);
  connect(content, &SourcePickerContent::optionChosen, this, &SourceControlsView::optionChosen);
  connect(content, &SourcePickerContent::clearRequested, this, &SourceControlsView::clearChosen);
  popover->setContent(content);
  // The state at opening; later changes arrive through changeEvent.
  popover->setEnabled(isEnabled());
  connect(popover, &Popover::dismissed, this, [this, popover] {
    // Compares with the captured pointer, so a late signal from an earlier popover that still
    // awaits deletion cannot close a newer one.
    if (popover_ == popover) setSourcePickerPresented(false);
  });
  // Stored before showing, so the dismissed handler and pickerContent() already recognise this
  // popover if something fires during showFor.
  popover_ = popover;
  popover->showFor(picker_);
}

void SourceControlsView::changeEvent(QEvent* event) {
  // Qt sends EnabledChange after the state has changed, so isEnabled() gives the new value.
  if (event->type() == QEvent::EnabledChange && popover_) popover_->setEnabled(isEnabled());
  QWidget::changeEvent(event);
}

// Does not toggle: with the picker already open, the click refreshes the options and the
// presenting step then does nothing. With no refresh action the picker opens straight away.
void SourceControlsView::pickerClicked() {
  if (readInputs().isRefreshingSourceOptions) return;
  refreshThenPresent(binding_.actions.refreshSourceOptions, QPointer<SourceControlsView>(this));
}

// The picker is already open, so nothing follows the refresh here; new options reach it through
// showInputs.
void SourceControlsView::refreshInPicker() {
  if (readInputs().isRefreshingSourceOptions || !binding_.actions.refreshSourceOptions) return;
  refreshDetached(binding_.actions.refreshSourceOptions);
}

void SourceControlsView::optionChosen(const CaptureSourceOption& option) {
  // A copy: the row that reported it goes when the picker closes.
  const CaptureSourceOption chosen = option;
  if (binding_.actions.selectSource) binding_.actions.selectSource(chosen, sourceID_);
  setSourcePickerPresented(false);
}

void SourceControlsView::clearChosen() {
  // Read again at the click; with no source bound there is nothing to clear and the picker stays
  // open.
  if (!readInputs().source.kind) return;
  if (binding_.actions.clearSource) binding_.actions.clearSource(sourceID_);
  setSourcePickerPresented(false);
}

}  // namespace vorna
