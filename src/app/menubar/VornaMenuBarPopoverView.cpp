/*
 * Lays out the popover's widgets once, at a fixed size, and afterwards only passes values into
 * them. `setInputs` stores the new value and hands its parts to the chips, the buttons, the state
 * block and the canvas, so the widgets change together. In the other direction, the two buttons
 * call the actions given at construction. The preview sits in a frame that cuts it to rounded
 * corners whenever the frame is resized.
 */
#include "app/menubar/VornaMenuBarPopoverView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/menubar/MenuBarPopoverParts.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {
namespace {

// The preview's frame: clipped to a rounded rectangle, outlined in faint white.
class PopoverCanvasFrame final : public QWidget {
 public:
  explicit PopoverCanvasFrame(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.12), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so the inset of half a unit keeps the whole stroke
    // inside the widget: at a width of 316 the path runs from 0.5 to 315.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
  void resizeEvent(QResizeEvent*) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    // The mask is in the child's coordinates. The frame's own path fits because the layout has no
    // margins and the child fills the frame. Without a child nothing happens.
    if (auto* child = findChild<QWidget*>()) child->setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
};

}  // namespace

VornaMenuBarPopoverView::VornaMenuBarPopoverView(MenuBarPopoverActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  // Of the height of 510, padding takes 48 and the main row 360, which leaves 102 for the chip
  // row, the spacing and the stretches.
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(false);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(24, 24, 24, 24);
  root->setSpacing(16);
  // This stretch and the equal one at the end keep the rows centred vertically.
  root->addStretch(1);

  auto* chipRow = new QHBoxLayout;
  chipRow->setSpacing(8);
  // Taken by reference, so the loop fills `chips_` itself; `setInputs` relies on the order source
  // 1, source 2, audio.
  for (auto& chip : chips_) {
    chip = new MenuBarChipView(this);
    chipRow->addWidget(chip, 1);
  }
  root->addLayout(chipRow);

  auto* mainRow = new QHBoxLayout;
  mainRow->setSpacing(12);
  auto* column = new QWidget(this);
  column->setFixedSize(44, 360);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(12);
  record_ = new MenuBarActionButton(MenuBarActionButton::Kind::record, column);
  pause_ = new MenuBarActionButton(MenuBarActionButton::Kind::pause, column);
  state_ = new MenuBarStateBlock(column);
  // The two buttons share the height that the state block, with stretch 0, leaves over.
  columnLayout->addWidget(record_, 1);
  columnLayout->addWidget(pause_, 1);
  columnLayout->addWidget(state_, 0);
  mainRow->addWidget(column);

  auto* frame = new PopoverCanvasFrame(this);
  frame->setFixedHeight(360);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  canvas_ = new PreviewCanvasView(frame);
  frameLayout->addWidget(canvas_);
  canvas_->lower();
  // Takes the rest of the width: 420 less 48 padding, the column's 44 and the spacing of 12 gives
  // 316.
  mainRow->addWidget(frame, 1);
  root->addLayout(mainRow);
  root->addStretch(1);

  connect(record_, &QAbstractButton::clicked, this, [this] {
    // An action may be left empty, and calling an empty std::function would throw.
    if (actions_.startRecording) actions_.startRecording();
  });
  connect(pause_, &QAbstractButton::clicked, this, [this] {
    if (actions_.pauseRecording) actions_.pauseRecording();
  });
  // Gives the widgets the state of default inputs before the first real value arrives.
  setInputs({});
}

void VornaMenuBarPopoverView::setInputs(MenuBarPopoverInputs inputs) {
  inputs_ = std::move(inputs);
  chips_[0]->setChip(sourceChip(SourceID::source1, inputs_.source1, inputs_.isSource1Unavailable));
  chips_[1]->setChip(sourceChip(SourceID::source2, inputs_.source2, inputs_.isSource2Unavailable));
  chips_[2]->setChip(audioChip(inputs_.selectedAudioInput));
  record_->setEnabled(inputs_.canStartRecording);
  // Pause is already enabled while a take is starting, before `isRecording` holds.
  pause_->setEnabled(inputs_.isRecording || inputs_.isTakeStarting);
  state_->setState(popoverStateLabel(inputs_.recordingState, inputs_.isPlaybackPlaying, inputs_.isTakeStarting),
                   popoverStateColor(inputs_.recordingState), inputs_.elapsedTimeText);
  canvas_->setInputs(inputs_.canvas);
}

void VornaMenuBarPopoverView::paintEvent(QPaintEvent*) {
  // A dark, slightly translucent material: a popup cannot blur what lies behind it on X11.
  QPainter painter(this);
  painter.fillRect(rect(), VornaPalette::panelBackground());
}

}  // namespace vorna
