// The shortcuts sheet: its rows in columns of ten, its look in a grab, and its opening and
// closing from the timeline header.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "support/WidgetGrabs.hpp"
#include "ui/style/InWindowSheet.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/timeline/TimelineShortcutsSheet.hpp"

namespace vorna::test {
namespace {

std::vector<TimelineShortcutRow> rows(int n) {
  std::vector<TimelineShortcutRow> out;
  for (int i = 0; i < n; ++i) out.push_back({QStringLiteral("K%1").arg(i), QStringLiteral("Action %1").arg(i)});
  return out;
}

TEST(ShortcutsSheet, RowsGoIntoColumnsOfTen) {
  struct Case {
    int rows;
    std::vector<std::size_t> sizes;
  } cases[] = {{0, {}}, {1, {1}}, {10, {10}}, {11, {10, 1}}, {30, {10, 10, 10}}, {31, {10, 10, 10, 1}}};
  for (const Case& c : cases) {
    const auto columns = shortcutColumns(rows(c.rows));
    std::vector<std::size_t> sizes;
    for (const auto& column : columns) sizes.push_back(column.size());
    EXPECT_EQ(sizes, c.sizes) << c.rows;
  }
  const auto columns = shortcutColumns(rows(31));
  EXPECT_EQ(columns[1][0].keys, "K10") << "in order";
  EXPECT_EQ(columns[3][0].keys, "K30");
}

TEST(ShortcutsSheet, ListsThirtyShortcutsInLinuxWording) {
  const auto& list = timelineShortcuts();
  ASSERT_EQ(list.size(), 30u);
  EXPECT_EQ(list[1], (TimelineShortcutRow{"Ctrl + Left Arrow", "Step back 15 frames"}));
  EXPECT_EQ(list[12], (TimelineShortcutRow{"Ctrl + Q", "Trim timeline start"}));
  EXPECT_EQ(list[24], (TimelineShortcutRow{"Ctrl + Shift + Z", "Redo timeline edit"}));
  EXPECT_EQ(list[29], (TimelineShortcutRow{"Ctrl + E", "Open export"}));
  for (const auto& row : list) EXPECT_FALSE(row.keys.contains(QStringLiteral("Cmd"))) << row.keys.toStdString();
}

TEST(ShortcutsSheet, ShowsThreeColumnsOfKeyCaps) {
  applyVornaStyle(*qApp);
  TimelineShortcutsSheet sheet;
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  EXPECT_EQ(sheet.width(), 980);
  EXPECT_EQ(sheet.columnCount(), 3);
  const QImage grab = sheet.grab().toImage();
  saveGrabForReview(grab, "shortcuts-sheet");

  // Column by column, ten caps each, their keys in order, the columns 24 points apart.
  std::vector<int> lefts;
  for (int c = 0; c < 3; ++c) {
    auto* column = sheet.findChild<QWidget*>(QStringLiteral("shortcutColumn%1").arg(c));
    ASSERT_NE(column, nullptr);
    const auto lines = column->findChildren<QWidget*>(QStringLiteral("shortcutRow"));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0]->accessibleName(), timelineShortcuts()[std::size_t(c) * 10].keys);
    lefts.push_back(column->mapTo(&sheet, QPoint(0, 0)).x());
    EXPECT_EQ(column->width(), 294) << "three of 300 and two gaps do not fit in 932 points: they share it";
  }
  EXPECT_EQ(lefts[0], 24);
  EXPECT_EQ(lefts[1] - lefts[0], lefts[2] - lefts[1]);

  // A key cap is lighter than the sheet around it and carries bright text.
  auto* cap = sheet.findChildren<QWidget*>(QStringLiteral("keyCap"))[1];
  const QRect capRect(cap->mapTo(&sheet, QPoint(0, 0)), cap->size());
  const QRgb background = grab.pixel(capRect.right() + 6, capRect.center().y());
  EXPECT_GT(qGray(grab.pixel(capRect.right() - 3, capRect.center().y())), qGray(background) + 6);
  int brightest = 0;
  for (int x = capRect.left() + 8; x < capRect.left() + 40; ++x) {
    brightest = std::max(brightest, qGray(grab.pixel(x, capRect.center().y())));
  }
  EXPECT_GT(brightest, 200) << "\"Ctrl + Left Arrow\" in white";
  // The keyboard symbol in the accent colour.
  auto* keyboard = sheet.findChild<QWidget*>(QStringLiteral("keyboardSymbol"));
  const QRect symbol(keyboard->mapTo(&sheet, QPoint(0, 0)), keyboard->size());
  int accentPixels = 0;
  for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
    for (int x = symbol.left(); x <= symbol.right(); ++x) {
      const QRgb p = grab.pixel(x, y);
      if (qGreen(p) > 150 && qRed(p) < 120) ++accentPixels;
    }
  }
  EXPECT_GT(accentPixels, 20);
  EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("title"))->text(), "Timeline Shortcuts");
  EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("subtitle"))->text(), "Available in playback mode");
}

TEST(ShortcutsSheet, ThirtyOneRowsGiveFourColumns) {
  TimelineShortcutsSheet sheet(rows(31));
  EXPECT_EQ(sheet.columnCount(), 4);
  auto* last = sheet.findChild<QWidget*>(QStringLiteral("shortcutColumn3"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->findChildren<QWidget*>(QStringLiteral("shortcutRow")).size(), 1);
}

// The sheet opens inside the timeline's window, centred over it on a veil: it is no window of
// its own, so a desktop that places windows by itself has nothing to misplace. Behind the
// veil nothing takes a click; Escape and the close button close it, and the focus goes back.
TEST(ShortcutsSheet, OpensCentredInsideTheWindowAndEscapeOrItsCloseButtonClosesIt) {
  applyVornaStyle(*qApp);
  TimelinePlaceholderView view;
  view.resize(1100, 700);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QWindow* window = view.windowHandle();
  auto* open = view.findChild<QPushButton*>(QStringLiteral("shortcuts"));
  ASSERT_NE(open, nullptr);
  const auto clickAt = [&](QPoint point) {
    QTest::mouseMove(window, point);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point);
  };
  const QPoint openButton = open->mapTo(&view, open->rect().center());
  enum class Way { escape, closeButton };
  for (Way way : {Way::escape, Way::closeButton}) {
    SCOPED_TRACE(way == Way::escape ? "Escape" : "the close button");
    open->setFocus();
    clickAt(openButton);
    ASSERT_TRUE(view.isShortcutsSheetPresented());
    auto* sheet = view.findChild<TimelineShortcutsSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_EQ(sheet->windowHandle(), nullptr);
    EXPECT_EQ(sheet->window(), &view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }));
    const QRect shown(sheet->mapTo(&view, QPoint(0, 0)), sheet->size());
    EXPECT_LE((shown.center() - view.rect().center()).manhattanLength(), 2);
    const QImage grab = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (way == Way::escape) saveGrabForReview(grab, "shortcuts-sheet-over-the-timeline");
    // The timeline round the sheet shows dimmed.
    EXPECT_LT(qGray(grab.pixel(openButton)), 60);

    // A click on the header's button behind the veil does nothing, and a second sheet never opens.
    ASSERT_FALSE(shown.contains(openButton));
    clickAt(openButton);
    EXPECT_EQ(view.findChildren<TimelineShortcutsSheet*>().size(), 1);
    // Tab goes round the sheet's own controls only.
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(window, Qt::Key_Tab);
      EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == sheet);
    }

    if (way == Way::escape) QTest::keyClick(window, Qt::Key_Escape);
    if (way == Way::closeButton) clickAt(sheet->closeButton()->mapTo(&view, sheet->closeButton()->rect().center()));
    EXPECT_FALSE(view.isShortcutsSheetPresented());
    QTRY_VERIFY(view.findChild<TimelineShortcutsSheet*>() == nullptr);
    EXPECT_EQ(QApplication::focusWidget(), open) << "the focus is back where it was";
    // The window takes clicks again.
    QTRY_VERIFY(view.findChild<InWindowSheet*>() == nullptr);
  }
  clickAt(openButton);
  EXPECT_TRUE(view.isShortcutsSheetPresented());
}

}  // namespace
}  // namespace vorna::test
