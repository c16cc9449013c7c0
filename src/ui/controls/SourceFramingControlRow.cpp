/*
 * Shows a framing as two rows of buttons and a position line, and turns a click into a complete
 * new framing for the owner. setState stores the framing and the offered anchors, and the click
 * handlers read them later, so a choice builds on the last state given. The handlers only report:
 * the stored framing changes when the owner calls setState again. The fit-mode buttons are fixed,
 * while the three anchor buttons are reused for whichever anchors the mode offers.
 */
#include "ui/controls/SourceFramingControlRow.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/controls/ControlText.hpp"
#include "ui/controls/EqualHeightHStack.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/SourceFramingChoices.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

// The order on screen. Index i here, in the titles and in fitModes_ means the same mode, so a
// change of order has to be made in the titles too.
constexpr std::array<SourceFitMode, 3> kFitModes = {SourceFitMode::smart, SourceFitMode::fit, SourceFitMode::fill};

// The return after the switch covers a value outside the listed anchors and gives an empty symbol
// name.
QString anchorSymbol(SourceAnchor anchor) {
  switch (anchor) {
    case SourceAnchor::center:
      return QStringLiteral("dot.scope");
    case SourceAnchor::topCenter:
      return QStringLiteral("arrow.up.to.line.compact");
    case SourceAnchor::bottomCenter:
      return QStringLiteral("arrow.down.to.line.compact");
    case SourceAnchor::leftCenter:
      return QStringLiteral("arrow.left.to.line.compact");
    case SourceAnchor::rightCenter:
      return QStringLiteral("arrow.right.to.line.compact");
  }
  return {};
}

QString anchorName(SourceAnchor anchor) {
  switch (anchor) {
    case SourceAnchor::center:
      return QStringLiteral("Centre");
    case SourceAnchor::topCenter:
      return QStringLiteral("Top");
    case SourceAnchor::bottomCenter:
      return QStringLiteral("Bottom");
    case SourceAnchor::leftCenter:
      return QStringLiteral("Left");
    case SourceAnchor::rightCenter:
      return QStringLiteral("Right");
  }
  return {};
}

// The position line's rounded background.
class PositionLine : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the rounded fill is drawn with no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(VornaPalette::withOpacity(Qt::white, 0.055));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

}  // namespace

SourceFramingControlRow::SourceFramingControlRow(SourceID sourceID, std::function<void(SourceFraming)> onSelect,
                                                 std::function<void()> onResetPosition, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
  const QString slot = sourceID == SourceID::source1 ? QStringLiteral("Source 1") : QStringLiteral("Source 2");
  setAccessibleName(slot + QStringLiteral(" framing"));
  setAccessibleChoiceGroup(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(makeControlLabel(QStringLiteral("Framing"), textFont(TextStyle::caption, TextWeight::medium),
                                     secondaryTextColor(), this));

  auto* modes = new EqualHeightHStack(8);
  column->addLayout(modes);
  const char* titles[] = {"Smart", "Fit", "Fill"};
  for (std::size_t i = 0; i < kFitModes.size(); ++i) {
    auto* button = new PopupOptionButton(QString::fromLatin1(titles[i]), {}, this);
    // The mode is fixed when the button is built, but framing_ is read at the click, so the
    // position carried over is the current one.
    connect(button, &QAbstractButton::clicked, this, [this, mode = kFitModes[i]] {
      if (onSelect_) onSelect_(framingForFitMode(framing_, mode));
    });
    modes->addWidget(button);
    fitModes_[i] = button;
  }

  // The anchor buttons have a container of their own, so setState can hide them together when the
  // mode offers none.
  anchorRow_ = new QWidget(this);
  setAccessibleChoiceGroup(*anchorRow_, slot + QStringLiteral(" position"));
  auto* anchors = new EqualHeightHStack(8, anchorRow_);
  for (std::size_t i = 0; i < anchors_.size(); ++i) {
    // Built with a placeholder symbol and no name; setState gives each button its anchor.
    auto* button = new PopupOptionButton({}, QStringLiteral("dot.scope"), anchorRow_);
    // Captures the index and not an anchor, because the same button changes meaning: the first one
    // stands for Top when the vertical anchors are offered and for Left when the horizontal ones
    // are.
    connect(button, &QAbstractButton::clicked, this, [this, i] {
      if (onSelect_) onSelect_(framingForAnchor(framing_, anchorValues_[i]));
    });
    anchors->addWidget(button);
    anchors_[i] = button;
  }
  column->addWidget(anchorRow_);

  auto* line = new PositionLine(this);
  auto* lineRow = new QHBoxLayout(line);
  lineRow->setContentsMargins(8, 8, 8, 8);
  lineRow->setSpacing(8);
  const QFont lineFont = textFont(TextStyle::caption2, TextWeight::semibold);
  auto* moveIcon = new SymbolIconLabel(QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), line);
  moveIcon->setColor(secondaryTextColor());
  moveIcon->setIconSize(lineFont.pixelSize() * 1.2);
  position_ = new FittedTextLabel(lineFont, secondaryTextColor(), 0.82, 1, line);
  // Gives the label a text before the first setState.
  position_->setText(positionText({}));
  resetPosition_ = new IconTileButton(QStringLiteral("arrow.counterclockwise"),
                                      IconTileButton::Look{24, 6, 12, 0.0, 0.0, Qt::white}, line);
  resetPosition_->setFixedSize(28, 24);
  resetPosition_->setHelp(QStringLiteral("Reset frame position"));
  // The callback is not stored in a member; the copy inside this lambda keeps it for as long as
  // the connection lives.
  connect(resetPosition_, &QAbstractButton::clicked, this, [onResetPosition] {
    if (onResetPosition) onResetPosition();
  });
  lineRow->addWidget(moveIcon);
  lineRow->addWidget(position_, 1);
  lineRow->addSpacing(8);
  lineRow->addWidget(resetPosition_);
  column->addWidget(line);
}

void SourceFramingControlRow::setState(const SourceFraming& framing, double sourceAspectRatio,
                                       double targetAspectRatio) {
  // Stored as given, without clamping; the choice functions clamp the position when they use it.
  framing_ = framing;
  for (std::size_t i = 0; i < kFitModes.size(); ++i) fitModes_[i]->setSelected(kFitModes[i] == framing.fitMode);
  const std::vector<SourceAnchor> offered = availableAnchors(framing.fitMode, sourceAspectRatio, targetAspectRatio);
  const bool showsAnchors = !offered.empty();
  // Equality means the row is in the wrong state, either hidden with anchors to offer or shown
  // with none. isHidden reads the row's own flag, so this works before the card is on screen.
  if (anchorRow_->isHidden() == showsAnchors) anchorRow_->setVisible(showsAnchors);
  // Bounded by both sizes. For Fit the offer is empty and the loop does not run, so the buttons
  // keep their earlier anchors behind the hidden row.
  for (std::size_t i = 0; i < anchors_.size() && i < offered.size(); ++i) {
    anchorValues_[i] = offered[i];
    anchors_[i]->setSymbol(anchorSymbol(offered[i]));
    anchors_[i]->setAccessibleName(anchorName(offered[i]));
    // When the stored anchor is not among those offered, such as topCenter with left, centre and
    // right on show, no button is selected.
    anchors_[i]->setSelected(offered[i] == framing.anchor);
  }
  position_->setText(positionText(framing.position));
  // Uses the same clamped position as the text. An x of 0.002 reads as 0 in the label and still
  // leaves the button enabled.
  resetPosition_->setEnabled(isPositionResettable(framing.position));
}

PopupOptionButton* SourceFramingControlRow::fitModeButton(SourceFitMode mode) const {
  for (std::size_t i = 0; i < kFitModes.size(); ++i)
    if (kFitModes[i] == mode) return fitModes_[i];
  // Reached only for a mode that has no button in this row.
  return nullptr;
}

std::vector<std::pair<SourceAnchor, PopupOptionButton*>> SourceFramingControlRow::anchorButtons() const {
  std::vector<std::pair<SourceAnchor, PopupOptionButton*>> shown;
  // A hidden row still holds the anchors of an earlier mode, so the list is left empty instead of
  // returning those.
  if (anchorRow_->isHidden()) return shown;
  for (std::size_t i = 0; i < anchors_.size(); ++i) shown.emplace_back(anchorValues_[i], anchors_[i]);
  return shown;
}

}  // namespace vorna
