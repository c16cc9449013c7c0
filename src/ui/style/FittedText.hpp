#pragma once

// Text that must fit a width: first shrunk, down to a minimum scale of its font size, then
// elided at the end, on at most a given number of lines.

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace vorna {

struct FittedText {
  QFont font;         // the font after shrinking
  QStringList lines;  // at most the allowed count; the last one elided when the text did not fit
  double lineHeight = 0;

  double height() const { return lineHeight * lines.size(); }
};

// Fits `text` in `font` into `width` on at most `maxLines` lines (at least 1): the font's
// pixel size is reduced step by step down to `minimumScale` (0...1) of it until the text
// fits; what still does not fit is elided with "…" at the end of the last line. Lines break
// at word boundaries where they can. A width of 0 or less gives one empty line.
FittedText fitText(const QString& text, const QFont& font, double width, double minimumScale, int maxLines = 1);

// `text` as it shows in a label that wraps at word boundaries within a width: in each word
// longer than `longestRun` characters (a long path or name), an invisible break opportunity (a
// zero-width space) follows each path separator and other punctuation, and falls inside any
// run of `longestRun` characters that is left, so that it wraps instead of running past the
// label's edges. Shorter words are left as they are; what shows is unchanged.
QString withBreakOpportunities(const QString& text, int longestRun = 20);

// Draws fitted lines in `rect`, aligned by `alignment` (horizontal and vertical flags), in
// the painter's current pen.
void drawFittedText(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const FittedText& text);

}  // namespace vorna
