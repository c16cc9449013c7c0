// The home screen as a keyboard user and a screen reader user meet it: Tab reaches every
// control and each one shows that it has the focus, a project card opens, renames, selects
// and reveals from the keyboard, and the accessible tree names every control with a fitting
// role, with the projects listed, while selecting and with the legal sheet open.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <iostream>
#include <set>

#include "HomeScreenFixture.hpp"
#include "app/legal/VornaLegalDocumentSheet.hpp"
#include "app/legal/VornaLegalSupportMenu.hpp"
#include "support/AccessibilityAudit.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

// Two projects, p and q, listed in an active window; press() sends the keys, tabTo() moves the
// focus with them and audit() checks the accessible tree.
class HomeKeyboardTest : public HomeScreenTest {
 protected:
  void SetUp() override {
    // The application's style, with its key handling and accessibility, as `main` applies it.
    applyVornaStyle(*qApp);
    package = savePackage("p", "Take One", 0);
    // Age 5 dates it 5 * 60 = 300 seconds before p. Both packages are saved before show(), whose
    // first listing has to find them.
    savePackage("q", "Other", 5);
    show();
    ASSERT_NE(card("p"), nullptr);
    // Keys go to the active window: this test needs it.
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
  }
  // Sends the key to the window, or to an open popup such as a card's menu, and lets the focus
  // decide which widget gets it. The window must have been shown, since windowHandle() is null
  // before.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : screen->window();
    QTest::keyClick(target->windowHandle(), key, modifiers);
    QApplication::processEvents();
  }
  // Tabs until `widget` has the focus; false when a whole round never reached it.
  bool tabTo(QWidget* widget) {
    // Presses nothing when the widget has the focus already; the limit of 40 ends the search for
    // one that Tab never reaches.
    for (int i = 0; i < 40 && !widget->hasFocus(); ++i) press(Qt::Key_Tab);
    return widget->hasFocus();
  }
  AccessibilityAudit audit(const std::string& what) {
    QApplication::processEvents();
    const AccessibilityAudit result = auditAccessibleTree();
    std::cout << what << ": " << result << "\n";
    // An empty tree must not pass, so at least one interactive element is required.
    EXPECT_GT(result.interactive, 0) << what;
    EXPECT_TRUE(result.clean()) << what << ": " << result;
    return result;
  }

  fs::path package;
};

// The pixels of `area` (in the window's coordinates) that differ between two grabs.
int changedPixels(const QImage& before, const QImage& after, const QRect& area) {
  int changed = 0;
  // Clipped to both images so that pixel() stays in range; an area wholly outside gives an empty
  // rectangle and a count of 0.
  const QRect inside = area.intersected(before.rect()).intersected(after.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (colourDistance(before.pixel(x, y), after.pixel(x, y)) > 24) ++changed;
    }
  }
  return changed;
}

TEST_F(HomeKeyboardTest, TabReachesEveryControlAndEachShowsTheFocus) {
  QWidget* window = screen->window();
  std::set<QWidget*> expected;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // StrongFocus and WheelFocus include the TabFocus bit and pass; ClickFocus alone does not.
    if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
      expected.insert(widget);
  }
  // At least 2 + 2 * 4 = 10 controls; with an empty set the loop below would never run and the
  // test would prove nothing.
  EXPECT_GE(expected.size(), 2u + 2u * 4u) << "Create Project, the legal menu, and each card with its three buttons";
  std::set<QWidget*> met;
  QImage before = window->grab().toImage();
  for (int step = 0; step < 60 && met.size() < expected.size(); ++step) {
    press(Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "Tab left nothing focused";
    const QImage after = window->grab().toImage();
    // Skipping a widget met earlier leaves the comparison image at the last newly met one.
    if (!met.insert(focused).second) continue;
    // Widened by 4 on each side so that a focus ring drawn outside the widget counts: 100 x 30
    // becomes 108 x 38.
    const QRect area(focused->mapTo(window, QPoint(-4, -4)), focused->size() + QSize(8, 8));
    const QString what =
        QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char(' ') + focused->accessibleName();
    const double scale = after.devicePixelRatio();
    // The grab is in device pixels: at a ratio of 2, 108 x 38 becomes 216 x 76.
    const QRect scaled(area.topLeft() * scale, area.size() * scale);
    EXPECT_GE(changedPixels(before, after, scaled), 20) << what.toStdString() << ": the focus shows no change";
    saveGrabForReview(after.copy(scaled.adjusted(-24, -24, 24, 24)),
                      QStringLiteral("home-focus-%1").arg(static_cast<int>(met.size()), 2, 10, QLatin1Char('0')));
    before = after;
  }
  for (QWidget* widget : expected) {
    EXPECT_TRUE(met.count(widget)) << widget->metaObject()->className() << " \""
                                   << widget->accessibleName().toStdString() << "\" is never reached by Tab";
  }
}

TEST_F(HomeKeyboardTest, ACardOpensRenamesSelectsAndRevealsFromTheKeyboard) {
  ProjectCard* target = card("p");
  ASSERT_TRUE(tabTo(target));

  press(Qt::Key_F2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return target->nameField()->hasFocus(); }, 2000)) << "F2 renames";
  // Selects the old name so that typing replaces it whole, wherever the cursor was.
  target->nameField()->selectAll();
  QTest::keyClicks(target->nameField(), QStringLiteral("Renamed"));
  press(Qt::Key_Return);
  QTRY_COMPARE(store->makeSummary(package).name, std::string("Renamed"));
  QTRY_VERIFY2(card("p") != nullptr && card("p")->hasFocus(), "the focus goes back to the card");
  // Looked up again, so that nothing below relies on the old card outliving the rename.
  target = card("p");

  press(Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return target->contextMenu() && target->contextMenu()->isVisible(); }, 2000))
      << "Shift+F10 opens the card's menu";
  press(Qt::Key_Escape);
  QTRY_VERIFY(!target->contextMenu()->isVisible());
  QTRY_VERIFY2(target->hasFocus(), "closing the menu gives the focus back to the card");

  ASSERT_TRUE(tabTo(target->selectButton()));
  press(Qt::Key_Space);
  QTRY_VERIFY(screen->selectedProjectIDs().count("p") == 1);
  target = card("p");
  ASSERT_TRUE(tabTo(target->revealButton()));
  press(Qt::Key_Return);
  ASSERT_EQ(revealer.revealed.size(), 1u);
  EXPECT_EQ(revealer.revealed.front().front().filename(), package.filename());

  // Return has been pressed twice by now, in the name field and on the reveal button, and neither
  // may reach the card as an open.
  EXPECT_TRUE(opened.empty()) << "Return in the name field renames and opens nothing";

  // While selecting, the card's press selects; once the selection is cleared, Return opens.
  ASSERT_TRUE(tabTo(card("p")->selectButton()));
  // The second press on the same button takes p out of the selection again.
  press(Qt::Key_Space);
  QTRY_VERIFY(screen->selectedProjectIDs().empty());
  ASSERT_TRUE(tabTo(card("p")));
  press(Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1u) << "Return opens the project";
  EXPECT_EQ(opened.front().filename(), package.filename());
}

TEST_F(HomeKeyboardTest, EveryControlIsNamedWithAFittingRole) {
  audit("home with projects");
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(card("p"));
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Take One"));
  EXPECT_FALSE(iface->text(QAccessible::Description).isEmpty()) << "its date and length";

  // Selects through the screen, not by keys: only the tree while selecting matters here. The
  // delete button showing marks that state as reached.
  screen->toggleSelection("p");
  QTRY_VERIFY(screen->deleteButton()->isVisible());
  audit("home while selecting");
  screen->clearSelection();

  auto* menu = static_cast<VornaLegalSupportMenu*>(screen->legalSupportMenu());
  // Triggers the menu's first entry without opening the menu, so the audit meets the sheet with no
  // popup in front.
  menu->pullDownMenu()->actions().front()->trigger();
  QTRY_VERIFY(screen->legalSheet() != nullptr && screen->legalSheet()->isVisible());
  audit("the legal sheet");
  QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(screen->legalSheet());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->role(), QAccessible::Dialog);
}

}  // namespace
}  // namespace vorna::test
