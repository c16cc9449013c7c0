/*
 * Builds the switches, tool buttons and placement buttons once, then copies the inputs from
 * `binding_.read` into them in `refreshNow`. Clicks go out through the functions in
 * `binding_.actions`, which are tested before each call because they may be unset. The three
 * switches refresh the view themselves after a click; the tools and placement buttons do not, so
 * their new state shows at the next refresh from outside.
 */
#include "ui/controls/AspectControlsView.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/ControlText.hpp"
#include "ui/controls/EqualHeightHStack.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/WatermarkControlRules.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/SwitchToggle.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

struct PlacementLabel {
  const char* title;
  const char* symbol;
};

// The switch has no default case, so a compiler that checks enum switches can point out a
// placement added without a label. A value that matches no case gets empty strings.
PlacementLabel placementLabel(WatermarkPlacement placement) {
  switch (placement) {
    case WatermarkPlacement::topLeft:
      return {"TL", "arrow.up.left"};
    case WatermarkPlacement::topCenter:
      return {"TC", "arrow.up.to.line.compact"};
    case WatermarkPlacement::topRight:
      return {"TR", "arrow.up.right"};
    case WatermarkPlacement::bottomLeft:
      return {"BL", "arrow.down.left"};
    case WatermarkPlacement::bottomCenter:
      return {"BC", "arrow.down.to.line.compact"};
    case WatermarkPlacement::bottomRight:
      return {"BR", "arrow.down.right"};
  }
  return {"", ""};
}

IconTileButton* makeTool(const char* symbol, const QColor& color, const QString& help, QWidget* parent) {
  auto* button =
      new IconTileButton(QString::fromLatin1(symbol), IconTileButton::Look{32, 8, 15, 0.08, 0.04, color}, parent);
  button->setHelp(help);
  return button;
}

}  // namespace

// `binding` is moved from in the initializer list, so everything below, the click handlers
// included, must use `binding_`.
AspectControlsView::AspectControlsView(AspectControlsBinding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const QFont font = textFont(TextStyle::subheadline);

  auto* guides = new QHBoxLayout;
  guides->setSpacing(16);
  safeZones_ = new SwitchToggle(QStringLiteral("Safe zone guides"), this);
  destinationPreview_ = new SwitchToggle(QStringLiteral("Destination preview"), this);
  guides->addWidget(safeZones_);
  guides->addStretch(1);
  guides->addWidget(destinationPreview_);
  column->addLayout(guides);
  column->addWidget(makeDivider(this, 0.5));

  auto* watermarkRow = new QHBoxLayout;
  watermarkRow->setSpacing(8);
  watermark_ = new SwitchToggle(QStringLiteral("Show Vorna watermark"), this);
  watermarkRow->addWidget(watermark_);
  watermarkRow->addStretch(1);
  choose_ = makeTool("photo.badge.plus", VornaPalette::accent(), QStringLiteral("Choose custom watermark"), this);
  reset_ = makeTool("arrow.counterclockwise", primaryTextColor(), QStringLiteral("Reset to Vorna watermark"), this);
  decrease_ = makeTool("minus", primaryTextColor(), QStringLiteral("Decrease watermark size"), this);
  increase_ = makeTool("plus", primaryTextColor(), QStringLiteral("Increase watermark size"), this);
  for (IconTileButton* tool : {choose_, reset_, decrease_, increase_}) {
    tool->setFixedSize(32, 32);
    watermarkRow->addWidget(tool);
  }
  column->addLayout(watermarkRow);

  placementRow_ = new QWidget(this);
  setAccessibleChoiceGroup(*placementRow_, QStringLiteral("Watermark corner"));
  auto* placements = new EqualHeightHStack(8, placementRow_);
  // One index serves both arrays: `placements_[i]` is the button of `kPlacements[i]`, which
  // `refreshNow` and `placementButton` rely on.
  for (std::size_t i = 0; i < kPlacements.size(); ++i) {
    const WatermarkPlacement placement = kPlacements[i];
    const PlacementLabel label = placementLabel(placement);
    placements_[i] =
        new PopupOptionButton(QString::fromLatin1(label.title), QString::fromLatin1(label.symbol), placementRow_);
    placements->addWidget(placements_[i]);
    // `placement` is captured by value because the loop variable is gone by the time of a click.
    // Visibility is read again then, since the row's enabled state is only as recent as the last
    // refresh.
    connect(placements_[i], &QAbstractButton::clicked, this, [this, placement] {
      if (readInputs().watermark.isVisible && binding_.actions.setWatermarkPlacement)
        binding_.actions.setWatermarkPlacement(placement);
    });
  }
  // The opacity is set once and afterwards only the effect's enabled flag changes; a disabled
  // effect leaves the row drawn at full strength. `setGraphicsEffect` hands the effect to the row,
  // which deletes it.
  placementDimming_ = new QGraphicsOpacityEffect(placementRow_);
  placementDimming_->setOpacity(kHiddenPlacementOpacity);
  placementDimming_->setEnabled(false);
  placementRow_->setGraphicsEffect(placementDimming_);
  column->addWidget(placementRow_);
  for (QWidget* text : {static_cast<QWidget*>(safeZones_), static_cast<QWidget*>(destinationPreview_),
                        static_cast<QWidget*>(watermark_)})
    text->setFont(font);

  // `clicked` is used because Qt does not emit it for `setChecked`. The `setChecked` calls in
  // `refreshNow` therefore cannot come back here and store a value.
  connect(safeZones_, &QAbstractButton::clicked, this, [this](bool value) {
    guideClicked(value, &AspectControlsInputs::isSafeZonesVisible, binding_.actions.setSafeZonesVisible);
  });
  connect(destinationPreview_, &QAbstractButton::clicked, this, [this](bool value) {
    guideClicked(value, &AspectControlsInputs::isTransitionPreviewVisible,
                 binding_.actions.setTransitionPreviewVisible);
  });
  // The value is passed on without comparing it to the stored one. The refresh afterwards brings
  // the switch back to what the inputs say, also when no action is set.
  connect(watermark_, &QAbstractButton::clicked, this, [this](bool value) {
    if (binding_.actions.setWatermarkVisible) binding_.actions.setWatermarkVisible(value);
    refreshNow();
  });
  connect(choose_, &QAbstractButton::clicked, this, [this] {
    if (binding_.actions.chooseCustomWatermark) binding_.actions.chooseCustomWatermark();
  });
  connect(reset_, &QAbstractButton::clicked, this, [this] {
    if (canResetWatermark(readInputs().watermark) && binding_.actions.resetCustomWatermark)
      binding_.actions.resetCustomWatermark();
  });
  // The step starts from the size `shownWatermarkSize` gives for settings read at the click, so a
  // shown 40 asks for 35 here and for 45 in the handler below.
  connect(decrease_, &QAbstractButton::clicked, this, [this] {
    const WatermarkSettings settings = readInputs().watermark;
    if (canDecreaseWatermarkSize(settings) && binding_.actions.setCustomWatermarkSize)
      binding_.actions.setCustomWatermarkSize(shownWatermarkSize(settings) - 5);
  });
  connect(increase_, &QAbstractButton::clicked, this, [this] {
    const WatermarkSettings settings = readInputs().watermark;
    if (canIncreaseWatermarkSize(settings) && binding_.actions.setCustomWatermarkSize)
      binding_.actions.setCustomWatermarkSize(shownWatermarkSize(settings) + 5);
  });
  refreshNow();
}

// Without a `read` function the view shows the default inputs, with both guide switches off.
AspectControlsInputs AspectControlsView::readInputs() const {
  return binding_.read ? binding_.read() : AspectControlsInputs{};
}

void AspectControlsView::scheduleRefresh() { nextTurnRefresh_.schedule(); }

// `stored` is a pointer to the input field that belongs to the clicked switch, so both guides
// share this code. With false stored, a click to true calls `store(true)` and then `autosave`, in
// that order so that the save comes after the change. If the inputs became true while the switch
// still showed false, the click also gives true, nothing is stored, and the refresh alone corrects
// the switch.
void AspectControlsView::guideClicked(bool value, bool AspectControlsInputs::*stored,
                                      const std::function<void(bool)>& store) {
  const AspectControlsInputs inputs = readInputs();
  if (value != inputs.*stored && store) {
    store(value);
    if (binding_.actions.autosave) binding_.actions.autosave();
  }
  // The switch shows the stored value, whatever the click did.
  refreshNow();
}

// The inputs are read once, so all controls show the same snapshot; `settings` refers into that
// local copy.
void AspectControlsView::refreshNow() {
  const AspectControlsInputs inputs = readInputs();
  const WatermarkSettings& settings = inputs.watermark;
  safeZones_->setChecked(inputs.isSafeZonesVisible);
  destinationPreview_->setChecked(inputs.isTransitionPreviewVisible);
  watermark_->setChecked(settings.isVisible);
  choose_->setHelp(chooseWatermarkHelp(settings));
  reset_->setEnabled(canResetWatermark(settings));
  decrease_->setEnabled(canDecreaseWatermarkSize(settings));
  increase_->setEnabled(canIncreaseWatermarkSize(settings));
  // The entries of `kPlacements` differ, so at most one button ends up selected.
  for (std::size_t i = 0; i < kPlacements.size(); ++i)
    placements_[i]->setSelected(kPlacements[i] == settings.placement);
  // Disabling the row also disables the buttons inside it. The dimming takes the opposite flag, as
  // it is on while the watermark is hidden.
  placementRow_->setEnabled(settings.isVisible);
  placementDimming_->setEnabled(!settings.isVisible);
}

// Gives null for a placement that is not in `kPlacements`.
PopupOptionButton* AspectControlsView::placementButton(WatermarkPlacement placement) const {
  for (std::size_t i = 0; i < kPlacements.size(); ++i)
    if (kPlacements[i] == placement) return placements_[i];
  return nullptr;
}

}  // namespace vorna
