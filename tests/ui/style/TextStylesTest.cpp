/*
 * Checks that the text styles resolve to the expected font, size and weight, and that fitText
 * brings a string into a given width. The fitting widths are fractions of the text's own measured
 * width rather than constants, so the same font has to be used for measuring and for fitting.
 * Those fractions steer fitText into its different outcomes: unchanged, shrunk, shrunk and elided,
 * or wrapped. Stroke weight is judged by drawing, since a font object can carry a weight that its
 * glyphs do not show.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "ui/style/FittedText.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {
namespace {

TEST(TextStyles, EveryStyleIsInterAtItsSize) {
  const struct {
    TextStyle style;
    int pixels;
  } cases[] = {{TextStyle::title3, 15},      {TextStyle::headline, 13}, {TextStyle::body, 13},
               {TextStyle::subheadline, 11}, {TextStyle::caption, 10},  {TextStyle::caption2, 9}};
  for (const auto& c : cases) {
    const QFont font = textFont(c.style);
    // QFontInfo reports the font actually matched, whereas QFont would just repeat the family
    // asked for, even when it is not installed.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Inter"));
    EXPECT_EQ(font.pixelSize(), c.pixels);
  }
  EXPECT_EQ(textFont(TextStyle::headline).weight(), QFont::DemiBold);
  EXPECT_EQ(textFont(TextStyle::body).weight(), QFont::Normal);
  // A weight passed explicitly takes the place of the style's own.
  EXPECT_EQ(textFont(TextStyle::caption, TextWeight::black).weight(), QFont::Black);
}

TEST(TextStyles, HeavierWeightsDrawWiderStrokes) {
  // Sums the alpha of the drawn text as a measure of stroke weight. If two weights fell back to
  // the same face, their sums would be equal and the strict comparisons below would fail.
  const auto inkOf = [](const QFont& font) {
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Source"));
    p.end();
    long ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y));
    return ink;
  };
  EXPECT_LT(inkOf(systemFont(20, TextWeight::medium)), inkOf(systemFont(20, TextWeight::bold)));
  EXPECT_LT(inkOf(systemFont(20, TextWeight::bold)), inkOf(systemFont(20, TextWeight::black)));
}

TEST(TextStyles, MonospacedDigitsHaveOneAdvance) {
  const QFontMetricsF metrics(monospacedDigitsFont(20));
  EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("11")), metrics.horizontalAdvance(QStringLiteral("88")));
}

TEST(FittedText, ShrinksThenElides) {
  const QFont font = systemFont(20, TextWeight::semibold);
  const double fullWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Built-in Display"));

  const FittedText roomy = fitText(QStringLiteral("Built-in Display"), font, fullWidth + 4, 0.75);
  EXPECT_EQ(roomy.font.pixelSize(), 20);
  EXPECT_EQ(roomy.lines, QStringList{QStringLiteral("Built-in Display")});

  // 0.85 lies between the minimum scale 0.75 and 1, so shrinking alone is enough. The floor is 20
  // * 0.75 = 15 pixels.
  const FittedText shrunk = fitText(QStringLiteral("Built-in Display"), font, fullWidth * 0.85, 0.75);
  EXPECT_LT(shrunk.font.pixelSize(), 20);
  EXPECT_GE(shrunk.font.pixelSize(), 15);
  EXPECT_EQ(shrunk.lines, QStringList{QStringLiteral("Built-in Display")});

  // At 0.4 even the smallest allowed size is too wide, so the text has to be cut as well.
  const FittedText elided = fitText(QStringLiteral("Built-in Display"), font, fullWidth * 0.4, 0.75);
  EXPECT_EQ(elided.font.pixelSize(), 15) << "shrunk to the minimum first";
  ASSERT_EQ(elided.lines.size(), 1);
  EXPECT_TRUE(elided.lines.front().endsWith(QChar(0x2026)));
  // The ellipsis counts towards the width too.
  EXPECT_LE(QFontMetricsF(elided.font).horizontalAdvance(elided.lines.front()), fullWidth * 0.4);
}

TEST(FittedText, WrapsOnAtMostTheLinesAllowed) {
  const QFont font = systemFont(12);
  const QString text = QStringLiteral("Create your first project and Vorna will save it here automatically.");
  // The text is 2.5 times as wide as a line, and a minimum scale of 1.0 forbids shrinking. It
  // therefore needs three lines: a limit of two cuts it, a limit of four leaves one unused.
  const double width = QFontMetricsF(font).horizontalAdvance(text) / 2.5;
  const FittedText two = fitText(text, font, width, 1.0, 2);
  ASSERT_EQ(two.lines.size(), 2);
  EXPECT_TRUE(two.lines.back().endsWith(QChar(0x2026)));
  const FittedText four = fitText(text, font, width, 1.0, 4);
  EXPECT_EQ(four.lines.size(), 3);
  EXPECT_FALSE(four.lines.back().endsWith(QChar(0x2026)));
  EXPECT_DOUBLE_EQ(four.height(), 3 * four.lineHeight);
}

TEST(FittedText, NoWidthGivesOneEmptyLine) {
  for (double width : {0.0, -3.0}) {
    const FittedText fitted = fitText(QStringLiteral("Camera"), systemFont(12), width, 0.7);
    // The result holds one empty string rather than an empty list, so there is a first line to
    // read even without any width.
    EXPECT_EQ(fitted.lines, QStringList{QString()});
  }
}

}  // namespace
}  // namespace vorna
