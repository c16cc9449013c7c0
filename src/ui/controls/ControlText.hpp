#pragma once

// The control center's text colours and its plain-text labels. Every label shows its text
// literally (Qt::PlainText), so names from outside are never read as markup.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <string>

namespace vorna {

// The secondary style: white at 0.55.
QColor secondaryTextColor();
// The primary style: white.
QColor primaryTextColor();

// `text` on one line: line and paragraph breaks shown as spaces.
QString oneLine(const std::string& text);

// A plain-text label in `font` and `color`, on one line.
QLabel* makeControlLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel& label, const QColor& color);

// A divider: a 1-point line of white at 0.12, at `opacity` of that.
QWidget* makeDivider(QWidget* parent, double opacity = 1.0);

}  // namespace vorna
