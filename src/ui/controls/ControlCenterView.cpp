#include "ui/controls/ControlCenterView.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/controls/EqualHeightHStack.hpp"
#include "ui/controls/InversionButton.hpp"
#include "ui/controls/LayoutControlsView.hpp"
#include "ui/controls/PermissionsPopoverContent.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/ProgressBarValue.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SwitchToggle.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

// Runs an operation the panel does not wait for. A failure has already been reported by the
// workspace through its status texts; nothing more is to be done with it here.
QCoro::Task<void> runDetached(std::function<QCoro::Task<void>()> operation) {
  try {
    co_await operation();
  } catch (...) {
  }
}

// Runs a permission request, then closes the popover that started it, if the panel is still
// there and whether or not the request succeeded.
QCoro::Task<void> requestThenClose(std::function<QCoro::Task<void>(PermissionKind)> request, PermissionKind id,
                                   QPointer<ControlCenterView> panel) {
  try {
    co_await request(id);
  } catch (...) {
  }
  if (!panel) co_return;
  panel->setPermissionPopoverPresented(false);
  panel->scheduleRefresh();  // the badge shows what the check changed
}

void setFillColor(QWidget& widget, const QColor& color) {
  widget.setAutoFillBackground(true);
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, color);
  widget.setPalette(palette);
}

// The panel's scroll area. Tabbing brings the next control into view, as any scroll area
// does; but when the focused control is disabled (a picker button while its refresh runs),
// Qt hands the focus on to the next control as well, and bringing that one into view would
// scroll the panel away from where the user just clicked. That hand-over scrolls nothing.
class SectionsScrollArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  bool focusNextPrevChild(bool next) override {
    const QWidget* leaving = window()->focusWidget();
    if (leaving && !leaving->isEnabled()) return QWidget::focusNextPrevChild(next);
    return QScrollArea::focusNextPrevChild(next);
  }
};

QWidget* makeSlot(QWidget* parent) {
  auto* slot = new QWidget(parent);
  auto* layout = new QVBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return slot;
}

}  // namespace

ControlCenterView::ControlCenterView(ControlCenterBinding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(makeHeader());
  column->addWidget(makeSections(), 1);
  refreshNow();
}

ControlCenterView::~ControlCenterView() = default;

QWidget* ControlCenterView::makeHeader() {
  auto* header = new QWidget(this);
  setFillColor(*header, VornaPalette::panelBackground());
  auto* outer = new QVBoxLayout(header);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(24, 24, 24, 24);
  inner->setSpacing(16);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  const QFont headline = textFont(TextStyle::headline);
  auto* icon = new SymbolIconLabel(QStringLiteral("slider.horizontal.3"), header);
  icon->setIconSize(headline.pixelSize() * 1.2);
  titleRow->addWidget(icon);
  titleRow->addWidget(makeControlLabel(QStringLiteral("Control Center"), headline, primaryTextColor(), header));
  titleRow->addStretch(1);
  elapsedTime_ = makeControlLabel(QStringLiteral("00:00"),
                                  monospacedDigitsFont(textStylePixelSize(TextStyle::body), TextWeight::semibold),
                                  VornaPalette::accent(), header);
  titleRow->addWidget(elapsedTime_);
  inner->addLayout(titleRow);

  auto* recording = new QVBoxLayout;
  recording->setSpacing(12);
  recordingRow_ = new RecordingControlsRow(header);
  recording->addWidget(recordingRow_);
  progress_ = new QProgressBar(header);
  // Whole percents: the bar moves (and tells assistive technology) once a percent.
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(6);
  progress_->hide();
  recording->addWidget(progress_);
  inner->addLayout(recording);
  outer->addLayout(inner);

  auto* hairline = new QWidget(header);
  hairline->setFixedHeight(1);
  setFillColor(*hairline, VornaPalette::hairline());
  outer->addWidget(hairline);

  connect(recordingRow_->recordButton(), &QAbstractButton::clicked, this, &ControlCenterView::recordClicked);
  connect(recordingRow_->pauseButton(), &QAbstractButton::clicked, this, &ControlCenterView::pauseClicked);
  connect(recordingRow_->countdownSwitch(), &QAbstractButton::clicked, this, &ControlCenterView::countdownClicked);
  connect(recordingRow_->exportButton(), &QAbstractButton::clicked, this, &ControlCenterView::exportClicked);
  connect(recordingRow_->permissionBadge(), &QAbstractButton::clicked, this,
          [this] { setPermissionPopoverPresented(true); });
  return header;
}

QWidget* ControlCenterView::makeSections() {
  scrollArea_ = new SectionsScrollArea(this);
  scrollArea_->setFrameShape(QFrame::NoFrame);
  // A frame around the controls, no control itself: Tab goes from control to control, and
  // the area scrolls to the one that takes the focus.
  scrollArea_->setFocusPolicy(Qt::NoFocus);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* content = new QWidget;
  setFillColor(*content, VornaPalette::panelBackground());
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(16);

  // 1. The source pair with the inversion button over its centre.
  sourcePair_ = new QWidget(content);
  sourcePair_->setMinimumHeight(InversionButton::kSide);
  auto* pair = new EqualHeightHStack(16, sourcePair_);
  for (QWidget*& slot : sourceSlots_) {
    slot = makeSlot(sourcePair_);
    pair->addWidget(slot);
  }
  inversion_ = new InversionButton(sourcePair_);
  inversion_->raise();
  connect(inversion_, &QAbstractButton::clicked, this, &ControlCenterView::inversionClicked);
  sourcePair_->installEventFilter(this);
  // The button keeps inside the shown part of the pair: it moves with each scroll step and
  // each change of the panel's height.
  scrollArea_->viewport()->installEventFilter(this);
  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ControlCenterView::placeInversionButton);
  column->addWidget(sourcePair_);

  // 2. Audio, 3. Layout, 4. Shapes, 5. Aspect.
  audioSlot_ = makeSlot(content);
  column->addWidget(audioSlot_);
  layoutControls_ = new LayoutControlsView(binding_.actions);
  layoutSection_ = new ControlSectionView(
      {QStringLiteral("Layout"), QStringLiteral("75 / 25"), QStringLiteral("rectangle.split.2x1"), false, {}, {}, {}},
      layoutControls_, content);
  column->addWidget(layoutSection_);
  shapesSlot_ = makeSlot(content);
  column->addWidget(shapesSlot_);
  aspectSlot_ = makeSlot(nullptr);
  aspectSection_ = new ControlSectionView(
      {QStringLiteral("Aspect"), std::nullopt, QStringLiteral("rectangle.dashed"), false, {}, {}, {}}, aspectSlot_,
      content);
  column->addWidget(aspectSection_);
  column->addStretch(1);

  for (QWidget* section : {sourcePair_, audioSlot_, static_cast<QWidget*>(layoutSection_), shapesSlot_}) {
    auto* effect = new QGraphicsOpacityEffect(section);
    effect->setOpacity(kDimmedOpacity);
    effect->setEnabled(false);
    section->setGraphicsEffect(effect);
  }
  scrollArea_->setWidget(content);
  return scrollArea_;
}

void ControlCenterView::scheduleRefresh() { nextTurnRefresh_.schedule(); }

void ControlCenterView::refreshNow() {
  if (!binding_.read) return;
  const ControlCenterInputs inputs = binding_.read();
  const bool attention = hasRequiredPermission(inputs.permissionItems);

  elapsedTime_->setText(inputs.elapsedTimeText);
  if (progress_->isHidden() == inputs.isExporting) progress_->setVisible(inputs.isExporting);
  setProgressBarValue(*progress_, static_cast<int>(std::trunc(clampedProgress(inputs.exportProgress) * 100)));
  recordingRow_->showInputs(inputs, attention);
  // An answer that came after the popover opened (the sound server's about the microphone).
  if (permissionPopover_) showPermissionTiles(inputs.permissionItems);

  const CompositionState& composition = inputs.compositionState;
  const bool showsInversion = !composition.popup.has_value();
  if (inversion_->isHidden() == showsInversion) inversion_->setVisible(showsInversion);
  inversion_->setInverted(composition.isInverted);
  layoutSection_->setSubtitle(layoutSummaryText(composition));
  layoutControls_->setComposition(composition);
  applyGate(inputs.canEditShapes);
}

void ControlCenterView::applyGate(bool canEditShapes) {
  for (QWidget* section : {sourcePair_, audioSlot_, static_cast<QWidget*>(layoutSection_), shapesSlot_}) {
    section->setEnabled(canEditShapes);
    if (auto* effect = section->graphicsEffect(); effect && effect->isEnabled() == canEditShapes)
      effect->setEnabled(!canEditShapes);
  }
}

bool ControlCenterView::eventFilter(QObject* watched, QEvent* event) {
  const bool resized = event->type() == QEvent::Resize;
  if ((watched == sourcePair_ && (resized || event->type() == QEvent::LayoutRequest)) ||
      (watched == scrollArea_->viewport() && resized))
    placeInversionButton();
  return QWidget::eventFilter(watched, event);
}

void ControlCenterView::placeInversionButton() {
  const QRectF circle = inversion_->circleRect();
  const QPointF centre = QRectF(sourcePair_->rect()).center();
  const int x = static_cast<int>(std::lround(centre.x() - circle.center().x()));
  const int centred = static_cast<int>(std::lround(centre.y() - circle.center().y()));
  // The shown part of the pair, in its own coordinates.
  const QWidget* viewport = scrollArea_->viewport();
  const QRect shown =
      QRect(sourcePair_->mapFrom(viewport, QPoint(0, 0)), viewport->size()).intersected(sourcePair_->rect());
  // Where the pair's centre is scrolled out of view, the button, its shadow and its focus ring
  // stay whole at the nearest edge of the shown part; where less of the pair shows than the
  // button needs, it goes with the pair's edge that is still in view. A pair lower than the
  // button keeps it centred.
  const int side = inversion_->height();
  int y = centred;
  if (shown.height() >= side)
    y = std::clamp(centred, shown.top(), shown.bottom() + 1 - side);
  else if (!shown.isEmpty() && sourcePair_->height() >= side)
    y = shown.top() > 0 ? sourcePair_->height() - side : 0;
  inversion_->move(x, y);
  inversion_->raise();
}

void ControlCenterView::replaceSlotContent(QWidget* slot, QWidget* content) {
  QLayout* layout = slot->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (content) layout->addWidget(content);
}

void ControlCenterView::setSourceCard(SourceID source, QWidget* card) {
  replaceSlotContent(sourceSlots_[source == SourceID::source1 ? 0 : 1], card);
  inversion_->raise();
}

void ControlCenterView::setAudioSection(QWidget* section) { replaceSlotContent(audioSlot_, section); }

void ControlCenterView::setShapesSection(QWidget* section) { replaceSlotContent(shapesSlot_, section); }

void ControlCenterView::setAspectContent(QWidget* content) { replaceSlotContent(aspectSlot_, content); }

PermissionsPopoverContent* ControlCenterView::permissionContent() const {
  return permissionPopover_ ? qobject_cast<PermissionsPopoverContent*>(permissionPopover_->content()) : nullptr;
}

void ControlCenterView::setPermissionPopoverPresented(bool presented) {
  if (presented == isPermissionPopoverPresented_) return;
  isPermissionPopoverPresented_ = presented;
  if (!presented) {
    if (permissionPopover_) {
      Popover* popover = permissionPopover_;
      permissionPopover_ = nullptr;
      popover->close();
      popover->deleteLater();
    }
    return;
  }
  // The tiles show the permissions as they are now; they are read again at the next opening.
  // The badge shows the same reading at once: the whole panel is refreshed from it.
  if (binding_.actions.rereadPermissions) binding_.actions.rereadPermissions();
  auto* popover = new Popover(PermissionsPopoverContent::kWidth, this);
  permissionPopover_ = popover;
  if (binding_.read) {
    refreshNow();
  } else {
    showPermissionTiles({});
  }
  connect(popover, &Popover::dismissed, this, [this, popover] {
    if (permissionPopover_ == popover) setPermissionPopoverPresented(false);
  });
  popover->showFor(recordingRow_->permissionBadge());
}

void ControlCenterView::showPermissionTiles(const std::vector<PermissionTileItem>& items) {
  if (const PermissionsPopoverContent* shown = permissionContent(); shown && shown->items() == items) return;
  auto* content = new PermissionsPopoverContent(items);
  connect(content, &PermissionsPopoverContent::tileActivated, this, &ControlCenterView::permissionTileActivated);
  permissionPopover_->setContent(content);
}

void ControlCenterView::setAudioInputPickerPresented(bool presented) { isAudioInputPickerPresented_ = presented; }

void ControlCenterView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  placeInversionButton();
  if (binding_.actions.refreshPreviews) runDetached(binding_.actions.refreshPreviews);
}

void ControlCenterView::recordClicked() {
  if (!binding_.read || !binding_.read().canStartRecording || !binding_.actions.startRecording) return;
  runDetached(binding_.actions.startRecording);
}

void ControlCenterView::pauseClicked() {
  if (!binding_.read || !binding_.actions.pauseRecording) return;
  if (const ControlCenterInputs inputs = binding_.read(); !inputs.isRecording && !inputs.isTakeStarting) return;
  runDetached(binding_.actions.pauseRecording);
}

void ControlCenterView::countdownClicked(bool value) {
  const ControlCenterInputs inputs = binding_.read ? binding_.read() : ControlCenterInputs{};
  if (RecordingControlsRow::isCountdownSwitchEnabled(inputs) && value != inputs.isRecordCountdownEnabled) {
    if (binding_.actions.setRecordCountdownEnabled) binding_.actions.setRecordCountdownEnabled(value);
    if (binding_.actions.autosave) binding_.actions.autosave();
  }
  // The switch shows the stored value, whatever the click did.
  refreshNow();
}

void ControlCenterView::exportClicked() {
  if (!binding_.read || !binding_.read().canExport || !binding_.actions.presentExportForm) return;
  binding_.actions.presentExportForm();
}

void ControlCenterView::inversionClicked() {
  if (!binding_.read || !binding_.read().canEditShapes || !binding_.actions.toggleInvertLayout) return;
  binding_.actions.toggleInvertLayout();
}

void ControlCenterView::permissionTileActivated(PermissionKind id) {
  if (!binding_.actions.requestPermission) return;
  requestThenClose(binding_.actions.requestPermission, id, QPointer<ControlCenterView>(this));
}

}  // namespace vorna
