/*
 * Fits a text into a width and a number of lines by shrinking its font in whole pixels, then
 * eliding what still doesn't fit. The result carries the font, lines and line height that the
 * drawing function needs, so measuring and painting agree. A separate helper puts invisible break
 * points into long words so that they wrap at sensible places.
 */
#include "ui/style/FittedText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

// The lines `text` breaks into at `width`, all of them.
QStringList wrapped(const QString& text, const QFont& font, double width) {
  QStringList lines;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  // Callers can count on at least one line, also for an empty text.
  if (lines.isEmpty()) lines << QString();
  return lines;
}

bool fits(const QString& text, const QFont& font, double width, int maxLines) {
  const QFontMetricsF metrics(font);
  if (maxLines == 1) return metrics.horizontalAdvance(text) <= width;
  const QStringList lines = wrapped(text, font, width);
  if (lines.size() > maxLines) return false;
  // The line count alone proves no fit: a single character wider than the width still gets a line
  // of its own.
  return std::all_of(lines.begin(), lines.end(),
                     [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; });
}

}  // namespace

FittedText fitText(const QString& text, const QFont& font, double width, double minimumScale, int maxLines) {
  maxLines = std::max(1, maxLines);
  FittedText result;
  result.font = font;
  if (!(width > 0)) {
    result.lines << QString();
    result.lineHeight = QFontMetricsF(font).height();
    return result;
  }
  const int fullSize = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(std::lround(font.pointSizeF()));
  // With 13 pixels and a minimum scale of 0.75 this is 9.75 rounded up, so the sizes tried are 13,
  // 12, 11 and 10. If none fits, the font stays at 10 and the lines are elided below.
  const int smallest = std::max(1, static_cast<int>(std::ceil(fullSize * std::clamp(minimumScale, 0.0, 1.0))));
  for (int size = fullSize; size >= smallest; --size) {
    result.font.setPixelSize(size);
    if (fits(text, result.font, width, maxLines)) break;
  }
  const QFontMetricsF metrics(result.font);
  result.lineHeight = metrics.height();
  QStringList lines = maxLines == 1 ? QStringList{text} : wrapped(text, result.font, width);
  // With five lines and a maximum of two, the first stays and the other four are joined into the
  // second, so that its ellipsis shows that text is left out.
  if (lines.size() > maxLines) {
    // The last kept line takes the rest of the text and is elided.
    QStringList rest = lines.mid(maxLines - 1);
    lines = lines.mid(0, maxLines - 1);
    lines << rest.join(QLatin1Char(' '));
  }
  for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, width);
  result.lines = lines;
  return result;
}

void drawFittedText(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const FittedText& text) {
  painter.save();
  painter.setFont(text.font);
  const QFontMetricsF metrics(text.font);
  double y = rect.top();
  // Without either flag the lines start at the top. Lines taller than the rectangle run beyond it,
  // as nothing is clipped here.
  if (alignment & Qt::AlignVCenter) y = rect.center().y() - text.height() / 2;
  if (alignment & Qt::AlignBottom) y = rect.bottom() - text.height();
  const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
  for (const QString& line : text.lines) {
    painter.drawText(QRectF(rect.left(), y, rect.width(), text.lineHeight), horizontal | Qt::AlignVCenter, line);
    y += text.lineHeight;
  }
  painter.restore();
}

// The result holds extra characters, so use it for display and not for comparing or as a path.
// With a longest run of 4, "ab/cdefgh" may break after "ab/" and after "cdef".
QString withBreakOpportunities(const QString& text, int longestRun) {
  constexpr QChar kZeroWidthSpace(0x200B);
  const auto isSeparator = [](QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.') ||
           c == QLatin1Char(':') || c == QLatin1Char('\\');
  };
  QString broken;
  broken.reserve(text.size() + text.size() / 8);
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i].isSpace()) {
      broken += text[i++];
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && !text[end].isSpace()) ++end;
    if (end - i <= longestRun) {
      // A word that fits as it is stays as it is.
      broken += QStringView(text).sliced(i, end - i);
      i = end;
      continue;
    }
    int run = 0;  // characters since the last place the word may break
    for (; i < end; ++i) {
      const QChar c = text[i];
      broken += c;
      ++run;
      // Never inside a character: between the halves of one outside the basic plane, or before
      // a mark that belongs to the one before it; and never at the word's end.
      if (c.isHighSurrogate() || i + 1 == end || text[i + 1].isMark()) continue;
      // The run is compared with >= because a place skipped above lets it grow past the limit; the
      // break then comes at the next allowed place.
      if (isSeparator(c) || run >= longestRun) {
        broken += kZeroWidthSpace;
        run = 0;
      }
    }
  }
  return broken;
}

}  // namespace vorna
