#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "support/BuildPaths.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/SymbolIconTable.hpp"
#include "ui/style/SymbolIcons.hpp"

namespace vorna {
namespace {

// How many pixels of `image` are drawn, and whether every drawn pixel has `color`'s hue.
struct Ink {
  int pixels = 0;
  // Stays true for an empty image, so a caller has to check `pixels` as well.
  bool allTinted = true;
};
Ink inkOf(const QImage& image, const QColor& color) {
  Ink ink;
  // Colours are compared with straight alpha: in a premultiplied image a half transparent pixel of
  // red 255 stores about 128.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb p = argb.pixel(x, y);
      // Faint edge pixels are left out because their colour comes back too coarse from
      // premultiplied storage: at alpha 10 the steps are about 25 levels, far more than the
      // tolerance of 2.
      if (qAlpha(p) < 128) continue;
      ++ink.pixels;
      if (std::abs(qRed(p) - color.red()) > 2 || std::abs(qGreen(p) - color.green()) > 2 ||
          std::abs(qBlue(p) - color.blue()) > 2)
        ink.allTinted = false;
    }
  return ink;
}

TEST(SymbolIconTable, IsSortedUniqueAndEveryFileRenders) {
  const auto entries = symbolIconEntries();
  // Guards the loops below, which would pass without checking anything on an empty table.
  ASSERT_GE(entries.size(), 80u);
  // Strictly less covers both rules at once: a wrong order fails, and so do two equal neighbours.
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].symbol, entries[i].symbol);
  const QColor orange(255, 159, 10);
  for (const SymbolIconEntry& e : entries) {
    // The symbol is passed with its length, so this does not depend on a terminating zero.
    const QString name = QString::fromUtf8(e.symbol.data(), static_cast<int>(e.symbol.size()));
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(hasSymbol(name));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/symbols/%1.svg").arg(QLatin1String(e.file))));
    const Ink ink = inkOf(symbolPixmap(name, 32, orange).toImage(), orange);
    EXPECT_GT(ink.pixels, 8) << "the SVG draws something";
    EXPECT_TRUE(ink.allTinted) << "tinted in one colour";
  }
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/symbols/LICENSE")));
}

// Every symbol name written in the interface's sources is in the table: a misspelt name
// would draw the stand-in. Dotted names ("eye.slash") are found anywhere in the views (the
// application shell also holds dotted identifiers that are no symbols); one-word names
// ("trash") on lines that speak of a symbol or an icon.
TEST(SymbolIconTable, KnowsEveryNameTheInterfaceUses) {
  const QRegularExpression symbolLine(QStringLiteral("[Ss]ymbol|[Ii]con"));
  // Needs at least one dot between lower-case parts: "eye.slash" matches, "eye" does not.
  const QRegularExpression dotted(QStringLiteral("\"([a-z0-9]+(?:\\.[a-z0-9]+)+)\""));
  // Also takes dotted names, so one name may be found by both patterns; the set drops the repeats.
  const QRegularExpression word(QStringLiteral("\"([a-z0-9]+(?:\\.[a-z0-9]+)*)\""));
  const QRegularExpression fileName(QStringLiteral("\\.(png|svg|json|qrc|txt)$"));
  QSet<QString> used;
  for (const char* folder : {"/ui", "/app"}) {
    QDirIterator it(QString::fromStdString(test::sourceFolder()) + QLatin1String(folder), {QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // The table itself is left out, as its names would merely confirm themselves.
      if (path.endsWith(QStringLiteral("SymbolIconTable.cpp"))) continue;
      // The command line names Qt's own options ("qwindowicon"), which are not symbols.
      if (path.endsWith(QStringLiteral("shell/CommandLine.cpp"))) continue;
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Skips whole comment lines; a comment that follows code on the same line is still
        // scanned.
        if (line.trimmed().startsWith(QStringLiteral("//"))) continue;
        const bool views = QLatin1String(folder) == QLatin1String("/ui");
        // Under "/app" the condition ends this loop at once, but the one-word scan further down
        // still runs for the line.
        for (auto m = dotted.globalMatch(line); views && m.hasNext();) {
          const QString name = m.next().captured(1);
          // Numbers with a unit ("0.0s") are texts, not names: some part of a name is a word.
          const QStringList parts = name.split(QLatin1Char('.'));
          // "0.0s" splits into "0" and "0s", both starting with a digit, and is dropped. front()
          // needs a non-empty part, which the pattern guarantees.
          const bool numeric =
              std::all_of(parts.cbegin(), parts.cend(), [](const QString& part) { return part.front().isDigit(); });
          // D-Bus names ("org.freedesktop.login1") are not symbols either.
          const bool busName = name.startsWith(QStringLiteral("org."));
          if (!name.contains(fileName) && !numeric && !busName) used.insert(name);
        }
        if (!line.contains(symbolLine)) continue;
        // None of the filters above apply here: a quoted lower-case word on a line that mentions a
        // symbol or icon counts as a symbol name. A new string of that kind which is no symbol
        // makes this test fail.
        for (auto m = word.globalMatch(line); m.hasNext();) used.insert(m.next().captured(1));
      }
    }
  }
  // A scan that found nothing would pass the final loop, so two known names prove that it works.
  EXPECT_TRUE(used.contains(QStringLiteral("eye.slash"))) << "the scan sees the canvas's names";
  EXPECT_TRUE(used.contains(QStringLiteral("questionmark.video")));
  for (const QString& name : used) EXPECT_TRUE(hasSymbol(name)) << name.toStdString();
}

TEST(SymbolIcons, UnknownNameDrawsAVisibleStandIn) {
  EXPECT_FALSE(hasSymbol(QStringLiteral("no.such.symbol")));
  const Ink ink = inkOf(symbolPixmap(QStringLiteral("no.such.symbol"), 24, Qt::white).toImage(), Qt::white);
  // More than 24 pixels is more than a single line across the 24-pixel icon.
  EXPECT_GT(ink.pixels, 24);
}

TEST(SymbolIcons, CachedPerNameSizeAndColour) {
  const QPixmap a = symbolPixmap(QStringLiteral("eye"), 20, Qt::white);
  // Equal cache keys mean that both pixmaps share the same contents, so the second call did not
  // draw again. The three lines below change one part of the request at a time: size, colour,
  // name.
  EXPECT_EQ(symbolPixmap(QStringLiteral("eye"), 20, Qt::white).cacheKey(), a.cacheKey());
  EXPECT_NE(symbolPixmap(QStringLiteral("eye"), 21, Qt::white).cacheKey(), a.cacheKey());
  EXPECT_NE(symbolPixmap(QStringLiteral("eye"), 20, Qt::red).cacheKey(), a.cacheKey());
  EXPECT_NE(symbolPixmap(QStringLiteral("eye.slash"), 20, Qt::white).cacheKey(), a.cacheKey());
}

TEST(SymbolIcons, DrawnCentredInTheShorterSide) {
  QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawSymbol(p, QRectF(0, 0, 60, 30), QStringLiteral("square.fill"), Qt::white);
  p.end();
  // In a 60 by 30 rectangle the centred square covers x 15 to 45, so column 30 is inside and
  // column 5 outside.
  EXPECT_GT(qAlpha(image.pixel(30, 15)), 200);
  EXPECT_EQ(qAlpha(image.pixel(5, 15)), 0) << "outside the centred square";
}

TEST(SymbolIcons, WidgetsKeepTheirSymbolName) {
  QPushButton button;
  setButtonSymbol(button, QStringLiteral("trash"), Qt::white);
  EXPECT_EQ(button.property(kSymbolNameProperty).toString(), QStringLiteral("trash"));
  EXPECT_FALSE(button.icon().isNull());

  SymbolIconLabel label(QStringLiteral("mic"));
  EXPECT_EQ(label.property(kSymbolNameProperty).toString(), QStringLiteral("mic"));
  label.setIconSize(24);
  // The label is never shown or laid out, so it gets its size by hand before grab() renders it.
  label.resize(label.sizeHint());
  const Ink ink = inkOf(label.grab().toImage(), Qt::white);
  EXPECT_GT(ink.pixels, 10);
}

}  // namespace
}  // namespace vorna
