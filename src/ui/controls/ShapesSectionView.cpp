/*
 * Builds the controls for a selected shape's kind, style and colour once, then updates them from
 * inputs read through the binding. A refresh compares fresh inputs with the last shown ones and,
 * if they differ, sets the header, the checked and enabled states and whether the tools are
 * visible. Clicks go the other way: each handler reads the inputs again, checks that the action
 * still applies and calls it if it is set. No handler touches a button's state, so a change
 * appears only with a later refresh.
 */
#include "ui/controls/ShapesSectionView.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/controls/EqualHeightHStack.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/ShapeSwatchButton.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/ShapeKindTitle.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

namespace {

// The pixelated style is titled "Blur" for the user. The switch has no default; a value outside
// its cases falls through to an empty string, as in the two symbol helpers below.
QString styleTitle(ShapeStyle style) {
  switch (style) {
    case ShapeStyle::solid:
      return QStringLiteral("Solid");
    case ShapeStyle::bordered:
      return QStringLiteral("Bordered");
    case ShapeStyle::pixelated:
      return QStringLiteral("Blur");
  }
  return {};
}

QString styleSymbol(ShapeStyle style) {
  switch (style) {
    case ShapeStyle::solid:
      return QStringLiteral("square.fill");
    case ShapeStyle::bordered:
      return QStringLiteral("square");
    case ShapeStyle::pixelated:
      return QStringLiteral("squareshape.dotted.squareshape");
  }
  return {};
}

QString kindSymbol(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::rectangle:
      return QStringLiteral("rectangle");
    case ShapeKind::ellipse:
      return QStringLiteral("circle");
    case ShapeKind::arrow:
      return QStringLiteral("arrow.up.right");
  }
  return {};
}

}  // namespace

QString ShapesSectionView::kindTitle(ShapeKind kind) { return shapeKindTitle(kind); }

ShapesSectionView::ShapesSectionView(ShapesSectionBinding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
  // Starts without a parent and is handed to the section view further down, once its contents are
  // built.
  tools_ = new QWidget;
  setAccessibleChoiceGroup(*tools_, QStringLiteral("Shape kind"));
  auto* column = new QVBoxLayout(tools_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* kindRow = new EqualHeightHStack(8);
  column->addLayout(kindRow);
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    const ShapeKind kind = kKinds[i];
    kinds_[i] = new PopupOptionButton(kindTitle(kind), kindSymbol(kind), tools_);
    kindRow->addWidget(kinds_[i]);
    connect(kinds_[i], &QAbstractButton::clicked, this, [this, kind] {
      // Inputs are read at click time because the shown state may lag behind the model: the shape
      // may have been deselected since the last refresh.
      if (readInputs().selectedShape && binding_.actions.setKind) binding_.actions.setKind(kind);
    });
  }

  auto* styleAndColour = new QHBoxLayout;
  styleAndColour->setSpacing(16);
  auto* styleGroup = new QWidget(tools_);
  setAccessibleChoiceGroup(*styleGroup, QStringLiteral("Shape style"));
  auto* styleRow = new EqualHeightHStack(8, styleGroup);
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    const ShapeStyle style = kStyles[i];
    styles_[i] = new PopupOptionButton(styleTitle(style), styleSymbol(style), styleGroup);
    styleRow->addWidget(styles_[i]);
    connect(styles_[i], &QAbstractButton::clicked, this, [this, style] {
      const auto shape = readInputs().selectedShape;
      // The same rule by which refreshNow disables the buttons, applied to current inputs: an
      // arrow takes no style but solid, even if the button still looks enabled.
      if (!shape || (shape->kind == ShapeKind::arrow && style != ShapeStyle::solid)) return;
      if (binding_.actions.setStyle) binding_.actions.setStyle(style);
    });
  }
  colourGroup_ = new QWidget(tools_);
  setAccessibleChoiceGroup(*colourGroup_, QStringLiteral("Shape color"));
  auto* colourRow = new QHBoxLayout(colourGroup_);
  colourRow->setContentsMargins(0, 0, 0, 0);
  colourRow->setSpacing(12);
  colourRow->addStretch(1);
  colourRow->addWidget(makeControlLabel(QStringLiteral("Color"), textFont(TextStyle::caption, TextWeight::medium),
                                        secondaryTextColor(), colourGroup_));
  for (std::size_t i = 0; i < kColors.size(); ++i) {
    const ShapeColor color = kColors[i];
    swatches_[i] = new ShapeSwatchButton(color, colourGroup_);
    colourRow->addWidget(swatches_[i]);
    connect(swatches_[i], &QAbstractButton::clicked, this, [this, color] {
      const auto shape = readInputs().selectedShape;
      // Colour has no effect to report while the style is pixelated; this mirrors the disabling of
      // the group in refreshNow.
      if (!shape || shape->style == ShapeStyle::pixelated) return;
      if (binding_.actions.setColor) binding_.actions.setColor(color);
    });
  }
  colourRow->addStretch(1);
  // One effect on the group dims label and swatches together. It stays installed and is switched
  // on and off, since a disabled effect leaves the drawing unchanged.
  colourDimming_ = new QGraphicsOpacityEffect(colourGroup_);
  colourDimming_->setOpacity(kDimmedColourOpacity);
  colourDimming_->setEnabled(false);
  colourGroup_->setGraphicsEffect(colourDimming_);
  // Equal stretch factors give the style and colour groups the same share of the spare width.
  styleAndColour->addWidget(styleGroup, 1);
  styleAndColour->addWidget(colourGroup_, 1);
  column->addLayout(styleAndColour);

  section_ = new ControlSectionView(
      {QStringLiteral("Shapes"), std::nullopt, QStringLiteral("square.on.circle"), false, {}, {}, {}}, tools_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(section_);
  // Maximum makes the size hint the upper limit for height, so the card doesn't stretch when its
  // host has room to spare.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // Must come last: it uses the section, the buttons, the swatches and the dimming effect created
  // above.
  refreshNow();
}

// Without a read function the section behaves as if no shape were selected.
ShapesSectionInputs ShapesSectionView::readInputs() const {
  return binding_.read ? binding_.read() : ShapesSectionInputs{};
}

void ShapesSectionView::scheduleRefresh() { nextTurnRefresh_.schedule(); }

void ShapesSectionView::refreshNow() {
  const ShapesSectionInputs inputs = readInputs();
  // The first call gets past this because an empty optional equals no inputs, not even default
  // ones. Later calls with equal inputs leave the widgets untouched, so a state set on them from
  // outside would persist until the inputs change.
  if (shown_ == inputs) return;
  shown_ = inputs;
  const auto& shape = inputs.selectedShape;
  // The buttons keep the last shape's states while hidden; the path below sets them anew before
  // showing the tools again.
  if (!shape) {
    section_->setSubtitle(std::nullopt);
    section_->setHeaderAction(QStringLiteral("plus"), QStringLiteral("Add shape"), [this] {
      if (!readInputs().selectedShape && binding_.actions.addShape) binding_.actions.addShape();
    });
    tools_->hide();
    return;
  }
  // Clears the "plus" action that a refresh without a shape leaves in the header.
  section_->setHeaderAction(std::nullopt, std::nullopt, {});
  section_->setSubtitle(kindTitle(shape->kind));
  for (std::size_t i = 0; i < kKinds.size(); ++i) kinds_[i]->setSelected(kKinds[i] == shape->kind);
  const bool isArrow = shape->kind == ShapeKind::arrow;
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    styles_[i]->setSelected(kStyles[i] == shape->style);
    // For an arrow only Solid stays enabled; for the other kinds each style does.
    styles_[i]->setEnabled(!isArrow || kStyles[i] == ShapeStyle::solid);
  }
  for (std::size_t i = 0; i < kColors.size(); ++i) swatches_[i]->setSelected(kColors[i] == shape->color);
  const bool isBlur = shape->style == ShapeStyle::pixelated;
  // Disabling the group disables its swatches through Qt's parent chain, so they need no calls of
  // their own.
  colourGroup_->setEnabled(!isBlur);
  colourDimming_->setEnabled(isBlur);
  tools_->show();
}

// Finds the button by position, since kinds_ is filled in the order of kKinds; a kind not listed
// there gives null. The style and swatch lookups below work the same way.
PopupOptionButton* ShapesSectionView::kindButton(ShapeKind kind) const {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == kind) return kinds_[i];
  return nullptr;
}

PopupOptionButton* ShapesSectionView::styleButton(ShapeStyle style) const {
  for (std::size_t i = 0; i < kStyles.size(); ++i)
    if (kStyles[i] == style) return styles_[i];
  return nullptr;
}

ShapeSwatchButton* ShapesSectionView::swatch(ShapeColor color) const {
  for (std::size_t i = 0; i < kColors.size(); ++i)
    if (kColors[i] == color) return swatches_[i];
  return nullptr;
}

}  // namespace vorna
