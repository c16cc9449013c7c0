/*
 * Supplies the text colours, single-line conversion, labels and dividers shared by the controls,
 * each as a free function without state.
 */
#include "ui/controls/ControlText.hpp"

#include "ui/style/VornaPalette.hpp"

namespace vorna {

QString oneLine(const std::string& text) {
  QString line = QString::fromStdString(text);
  // Each character is replaced on its own, so "\r\n" turns into two spaces.
  for (QChar breakCharacter : {QChar('\n'), QChar('\r'), QChar(0x2028), QChar(0x2029)})
    line.replace(breakCharacter, QChar(' '));
  return line;
}

QColor secondaryTextColor() { return VornaPalette::withOpacity(Qt::white, 0.55); }

QColor primaryTextColor() { return Qt::white; }

QLabel* makeControlLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  setLabelColor(*label, color);
  return label;
}

void setLabelColor(QLabel& label, const QColor& color) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, color);
  // Naming the Disabled group keeps the colour the same when the label is disabled, so any dimming
  // has to come from elsewhere.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, color);
  label.setPalette(palette);
}

QWidget* makeDivider(QWidget* parent, double opacity) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  // A plain QWidget paints its Window colour only with this flag set; without it the line would be
  // invisible.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, VornaPalette::withOpacity(Qt::white, 0.12 * opacity));
  line->setPalette(palette);
  return line;
}

}  // namespace vorna
