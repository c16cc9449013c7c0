/*
 * Shows a fixed-size dialog that lists the timeline's keys beside what they do. The constructor
 * stores the rows, then builds the header and the columns, and takes the height from the finished
 * layout. makeColumns splits the rows with shortcutColumns and gives each one a KeyCap and a
 * description label, both fitted to their width once, at construction. Nothing is laid out again
 * later, so a change of rows or fonts needs a new sheet. Qt's parent links own the widgets, which
 * is why none is deleted here.
 */
#include "ui/timeline/TimelineShortcutsSheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/style/FittedText.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr int kKeyCapTextWidth = 112;
constexpr double kKeyCapMinimumScale = 0.72;
constexpr double kCornerRadius = 8;

QColor secondaryText() { return VornaPalette::withOpacity(Qt::white, 0.55); }
QColor capFill() { return VornaPalette::withOpacity(Qt::white, 0.08); }

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text stops QLabel from guessing the format and reading a text with angle brackets as
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  // The colour is set through a copy of the label's own palette, so its other roles stay as they
  // were.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// The keys of one row on a rounded cap: one line, shrunk down to 0.72 of the caption size
// when it is too long, then elided.
class KeyCap final : public QWidget {
 public:
  KeyCap(const QString& keys, QWidget* parent) : QWidget(parent), keys_(keys) {
    setObjectName(QStringLiteral("keyCap"));
    setAccessibleName(keys);
    // The text is fitted once here and only drawn in paintEvent, which keeps repaints cheap.
    text_ = fitText(keys, monospacedDigitsFont(textStylePixelSize(TextStyle::caption), TextWeight::bold),
                    kKeyCapTextWidth, kKeyCapMinimumScale);
    // The cap is 112 + 16 = 128 wide whatever its text, so the descriptions in a column line up.
    // The added 16 and 8 are the margins of 8 and 4 on each side that paintEvent uses; change them
    // together.
    setFixedSize(kKeyCapTextWidth + 16, static_cast<int>(std::ceil(text_.height())) + 8);
  }
  const QString& keys() const { return keys_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(capFill());
    p.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    p.setPen(Qt::white);
    drawFittedText(p, QRectF(8, 4, kKeyCapTextWidth, height() - 8), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString keys_;
  FittedText text_;
};

// A description of at most two lines, wrapping rather than truncating; a longer one is
// elided at the end of its second line.
QLabel* descriptionLabel(const QString& text, int width, QWidget* parent) {
  const QFont font = textFont(TextStyle::caption, TextWeight::medium);
  // A scale of 1.0 rules out shrinking, so a long text can only wrap onto the second line and then
  // be elided.
  const FittedText fitted = fitText(text, font, width, 1.0, 2);
  auto* label = textLabel(fitted.lines.join(QLatin1Char('\n')), font, secondaryText(), parent);
  label->setObjectName(QStringLiteral("shortcutDescription"));
  // Joining the lines with spaces gives back the original text when nothing was cut, and then no
  // tooltip is set. A difference means the text was elided, and the tooltip shows it in full.
  label->setToolTip(fitted.lines.join(QLatin1Char(' ')) == text ? QString() : text);
  return label;
}

}  // namespace

const std::vector<TimelineShortcutRow>& timelineShortcuts() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. The
  // order here is the order on screen, down each column and then on to the next. The rows are
  // plain text with no link to the key handling, so a changed shortcut has to be changed here as
  // well.
  static const std::vector<TimelineShortcutRow> rows = {
      {QStringLiteral("Left Arrow"), QStringLiteral("Step back 1 frame")},
      {QStringLiteral("Ctrl + Left Arrow"), QStringLiteral("Step back 15 frames")},
      {QStringLiteral("Right Arrow"), QStringLiteral("Step forward 1 frame")},
      {QStringLiteral("Ctrl + Right Arrow"), QStringLiteral("Step forward 15 frames")},
      {QStringLiteral("Up Arrow"), QStringLiteral("Jump to next chunk start")},
      {QStringLiteral("Down Arrow"), QStringLiteral("Jump to previous chunk start")},
      {QStringLiteral("Delete"), QStringLiteral("Delete selected chunk or action")},
      {QStringLiteral("A"), QStringLiteral("Select chunk at playhead")},
      {QStringLiteral("Ctrl + A"), QStringLiteral("Add chunk at playhead to selection")},
      {QStringLiteral("Q"), QStringLiteral("Trim selected chunk left")},
      {QStringLiteral("W"), QStringLiteral("Trim selected chunk right")},
      {QStringLiteral("X"), QStringLiteral("Slice selected chunk or shape")},
      {QStringLiteral("Ctrl + Q"), QStringLiteral("Trim timeline start")},
      {QStringLiteral("Ctrl + W"), QStringLiteral("Trim timeline end")},
      {QStringLiteral("I"), QStringLiteral("Set In point")},
      {QStringLiteral("O"), QStringLiteral("Set Out point")},
      {QStringLiteral("C"), QStringLiteral("Cut In/Out range")},
      {QStringLiteral("S"), QStringLiteral("Jump to timeline start")},
      {QStringLiteral("E"), QStringLiteral("Jump to timeline end")},
      {QStringLiteral("Space"), QStringLiteral("Play or pause playback")},
      {QStringLiteral("Ctrl + +"), QStringLiteral("Zoom timeline in")},
      {QStringLiteral("Ctrl + -"), QStringLiteral("Zoom timeline out")},
      {QStringLiteral("Ctrl + 0"), QStringLiteral("Reset timeline zoom")},
      {QStringLiteral("Ctrl + Z"), QStringLiteral("Undo timeline edit")},
      {QStringLiteral("Ctrl + Shift + Z"), QStringLiteral("Redo timeline edit")},
      {QStringLiteral("Ctrl + G"), QStringLiteral("Group selected chunks")},
      {QStringLiteral("Ctrl + Shift + G"), QStringLiteral("Ungroup selected chunks")},
      {QStringLiteral("H"), QStringLiteral("Add highlight")},
      {QStringLiteral("Esc"), QStringLiteral("Clear selection or range")},
      {QStringLiteral("Ctrl + E"), QStringLiteral("Open export")},
  };
  return rows;
}

std::vector<std::vector<TimelineShortcutRow>> shortcutColumns(const std::vector<TimelineShortcutRow>& rows,
                                                              std::size_t perColumn) {
  std::vector<std::vector<TimelineShortcutRow>> columns;
  // A step of 0 would keep the loop below from ever advancing, so it is raised to 1.
  perColumn = std::max<std::size_t>(1, perColumn);
  for (std::size_t i = 0; i < rows.size(); i += perColumn) {
    const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(i);
    // The last column takes what is left: 7 rows at 3 per column give 3, 3 and 1. No rows give no
    // columns.
    const auto end = rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), i + perColumn));
    columns.emplace_back(begin, end);
  }
  return columns;
}

TimelineShortcutsSheet::TimelineShortcutsSheet(std::vector<TimelineShortcutRow> shortcuts, QWidget* parent)
    : QDialog(parent), shortcuts_(std::move(shortcuts)) {
  setObjectName(QStringLiteral("timelineShortcutsSheet"));
  setWindowTitle(QStringLiteral("Timeline Shortcuts"));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, VornaPalette::panelBackground());
  setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  layout->setSpacing(24);
  layout->addWidget(makeHeader());
  layout->addWidget(makeColumns());
  layout->addStretch(1);
  setFixedWidth(kWidth);
  // This has to follow the two addWidget calls, since the size hint covers only what the layout
  // already holds. It includes the padding and the spacing between header and columns.
  setFixedHeight(layout->sizeHint().height());
}

QWidget* TimelineShortcutsSheet::makeHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  closeButton_ = new QToolButton(header);
  closeButton_->setObjectName(QStringLiteral("close"));
  closeButton_->setFixedSize(32, 32);
  closeButton_->setToolTip(QStringLiteral("Close"));
  closeButton_->setAccessibleName(QStringLiteral("Close"));
  setButtonSymbol(*closeButton_, QStringLiteral("xmark"), secondaryText(), 14);
  closeButton_->setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(255,255,255,20); border: none;"
                     " border-radius: 8px; }"
                     "QToolButton:pressed { background: rgba(255,255,255,40); }"));
  // Closing goes through reject, the same slot QDialog uses for Escape, so both ways out give the
  // same result code.
  connect(closeButton_, &QToolButton::clicked, this, &QDialog::reject);

  auto* keyboard = new SymbolIconLabel(QStringLiteral("keyboard"), header);
  keyboard->setObjectName(QStringLiteral("keyboardSymbol"));
  keyboard->setColor(VornaPalette::accent());
  keyboard->setIconSize(28);

  auto* titles = new QWidget(header);
  auto* stack = new QVBoxLayout(titles);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  auto* title = textLabel(QStringLiteral("Timeline Shortcuts"), textFont(TextStyle::title3, TextWeight::semibold),
                          Qt::white, titles);
  title->setObjectName(QStringLiteral("title"));
  auto* subtitle = textLabel(QStringLiteral("Available in playback mode"),
                             textFont(TextStyle::caption, TextWeight::medium), secondaryText(), titles);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  stack->addWidget(title);
  stack->addWidget(subtitle);

  row->addWidget(closeButton_, 0, Qt::AlignVCenter);
  row->addWidget(keyboard, 0, Qt::AlignVCenter);
  row->addWidget(titles, 0, Qt::AlignVCenter);
  // The stretch takes up the spare width and keeps the button, symbol and titles together at the
  // left.
  row->addStretch(1);
  return header;
}

QWidget* TimelineShortcutsSheet::makeColumns() {
  const auto columns = shortcutColumns(shortcuts_);
  columnCount_ = static_cast<int>(columns.size());
  auto* area = new QWidget(this);
  area->setObjectName(QStringLiteral("shortcutColumns"));
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kColumnSpacing);
  // 300 points each where they fit in the sheet, else an even share of its width.
  const int inner = kWidth - 2 * kPadding;
  // An empty list has no columns; counting it as one avoids a division by zero.
  const int n = std::max(1, columnCount_);
  // n columns have n - 1 gaps between them. An inner width of 700 with three columns 20 apart
  // would give (700 - 40) / 3 = 220 each. Integer division rounds down, so the columns never add
  // up to more than the inner width.
  const int columnWidth = std::min(kColumnWidth, (inner - kColumnSpacing * (n - 1)) / n);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    auto* column = new QWidget(area);
    column->setObjectName(QStringLiteral("shortcutColumn%1").arg(c));
    column->setFixedWidth(columnWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    for (const TimelineShortcutRow& shortcut : columns[c]) {
      auto* line = new QWidget(column);
      line->setObjectName(QStringLiteral("shortcutRow"));
      // The row carries its keys as its accessible name, and the cap inside repeats them, because
      // the cap paints its text itself and has no label that could supply it.
      line->setAccessibleName(shortcut.keys);
      auto* items = new QHBoxLayout(line);
      items->setContentsMargins(0, 0, 0, 0);
      items->setSpacing(12);
      auto* cap = new KeyCap(shortcut.keys, line);
      items->addWidget(cap, 0, Qt::AlignVCenter);
      // The description gets what the cap and the gap leave: in a 300 point column that is 300 -
      // 128 - 12 = 160. The 12 has to match the spacing set on this row, or the line would be
      // wider or narrower than its column.
      items->addWidget(descriptionLabel(shortcut.action, columnWidth - cap->width() - 12, line), 0, Qt::AlignVCenter);
      items->addStretch(1);
      stack->addWidget(line);
    }
    // Spare height goes below the last row, so a column with fewer rows keeps the same row spacing
    // as a full one.
    stack->addStretch(1);
    // Aligned to the top, so that a short last column starts level with the others instead of
    // being centred.
    row->addWidget(column, 0, Qt::AlignTop);
  }
  row->addStretch(1);
  return area;
}

void TimelineShortcutsSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The whole rectangle is filled first, so the corners outside the rounded border have the panel
  // colour too.
  p.fillRect(rect(), VornaPalette::panelBackground());
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.12), 1));
  p.setBrush(Qt::NoBrush);
  // The half point inset puts the middle of the 1 point pen on pixel centres, so the border stays
  // sharp and is not cut off at the dialog's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

}  // namespace vorna
