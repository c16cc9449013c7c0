/*
 * Drives the legal and support button the way a user does, by opening its menu and clicking items,
 * and checks what comes out: a document request signal, a mail address to open, or nothing. An
 * open menu holds the calling code in its own event loop, so the tests queue their work on a timer
 * before the click that opens it. The fixture's app info supplies the version, build number and
 * address that reappear in the menu and in the mail.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "FakeAppInfo.hpp"
#include "UrlCapture.hpp"
#include "app/legal/SupportMail.hpp"
#include "app/legal/VornaLegalSupportMenu.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {
namespace {

class VornaLegalSupportMenuTest : public ::testing::Test {
 protected:
  VornaLegalSupportMenuTest()
      : info({{AppInfoKey::shortVersion, QStringLiteral("1.4")},
              {AppInfoKey::buildNumber, QStringLiteral("27")},
              {AppInfoKey::supportEmail, QStringLiteral("help@example.org")}}) {}

  // Clicks the gear and, once its menu is open, the item with `text`. Returns whether the menu
  // opened and showed the item.
  bool choose(VornaLegalSupportMenu& menu, const QString& text, const QString& grabName = QString()) {
    bool found = false;
    // The timer has to be armed before the click below. An instant popup runs a nested event loop
    // until the menu closes, so the click does not return in the meantime and the rest of the work
    // must happen from inside that loop.
    QTimer::singleShot(100, [&] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (popup == nullptr) {
        return;
      }
      // Grabbed before the click, since choosing an item closes the menu.
      if (!grabName.isEmpty()) {
        test::saveGrabForReview(*popup, grabName);
      }
      for (QAction* action : popup->actions()) {
        if (action->text() == text) {
          // Set before the click, so true means that the item was there, not that it did anything.
          // That is why choosing the disabled version item also succeeds.
          found = true;
          QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
          break;
        }
      }
      // A disabled item leaves the menu open.
      if (popup->isVisible()) {
        // Without this the nested loop would go on and the click that opened the menu would never
        // return.
        popup->close();
      }
    });
    QTest::mouseClick(&menu, Qt::LeftButton);
    // Gives events queued by the choice a chance to run before the caller looks at the results.
    QTest::qWait(50);
    return found;
  }

  test::FakeAppInfo info;
};

TEST_F(VornaLegalSupportMenuTest, ListsItsItemsInOrderWithTheVersionDisabled) {
  VornaLegalSupportMenu menu(info);
  EXPECT_EQ(menu.toolTip(), QStringLiteral("Legal and support"));
  EXPECT_EQ(menu.accessibleName(), QStringLiteral("Legal and Support"));
  EXPECT_EQ(menu.popupMode(), QToolButton::InstantPopup);
  const QList<QAction*> actions = menu.pullDownMenu()->actions();
  // Separators count as actions: two documents, a separator, the support item, a separator and the
  // version make 6. The indices below rely on that.
  ASSERT_EQ(actions.size(), 6);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Privacy"));
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Terms"));
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), QStringLiteral("Contact Support"));
  EXPECT_TRUE(actions[4]->isSeparator());
  // The item shows the short version alone; the build number 27 appears in the support mail
  // instead.
  EXPECT_EQ(actions[5]->text(), QStringLiteral("Version 1.4"));
  EXPECT_FALSE(actions[5]->isEnabled());
  for (int i : {0, 1, 3}) {
    EXPECT_TRUE(actions[i]->isEnabled()) << i;
  }
}

TEST_F(VornaLegalSupportMenuTest, EachItemLeadsWithItsSymbol) {
  QWidget window;
  window.resize(200, 80);
  applyDarkPalette(window);
  // The window owns the menu as its child and deletes it at the end of the test.
  auto* menu = new VornaLegalSupportMenu(info, &window);
  menu->move(10, 10);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The open menu as the user sees it: per item, how many pixels of the column before its
  // text stand out from the menu's background.
  std::vector<std::pair<QString, int>> marks;
  QTimer::singleShot(100, &window, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr) return;
    const QImage grab = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
    test::saveGrabForReview(grab, QStringLiteral("legal-support-menu"));
    for (QAction* action : popup->actions()) {
      if (action->isSeparator()) continue;
      const QRect row = popup->actionGeometry(action);
      // The background is sampled in the row itself, 2 pixels in from its right edge, so a row is
      // compared with its own colour.
      const QRgb background = grab.pixel(row.right() - 2, row.center().y());
      int standing = 0;
      // Covers 22 columns, from 2 to 23 pixels after the row's left edge. A pixel counts when its
      // colour distance from the background is above 40, which leaves out faint edge shading.
      for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left() + 2; x < row.left() + 24; ++x)
          if (test::colourDistance(grab.pixel(x, y), background) > 40) ++standing;
      marks.emplace_back(action->text(), standing);
    }
    popup->close();
  });
  QTest::mouseClick(menu, Qt::LeftButton);
  QTest::qWait(50);
  // Two separators are skipped, so 4 of the 6 actions remain. The list is empty if the timer found
  // no menu.
  ASSERT_EQ(marks.size(), 4u) << "the menu opened";
  const QStringList symbols{"hand.raised", "doc.text", "envelope", "info.circle"};
  const QList<QAction*> actions = menu->pullDownMenu()->actions();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(marks[i].first.toStdString());
    EXPECT_GT(marks[i].second, 12) << "a symbol before the text";
  }
  QStringList named;
  // The pixel count shows that something is drawn; the property tells which symbol it is.
  for (QAction* action : actions) {
    if (!action->isSeparator()) named << action->property("symbolName").toString();
  }
  EXPECT_EQ(named, symbols);
}

TEST_F(VornaLegalSupportMenuTest, DocumentItemsAskForTheirDocument) {
  QWidget window;
  window.resize(200, 80);
  applyDarkPalette(window);
  auto* menu = new VornaLegalSupportMenu(info, &window);
  menu->move(20, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  test::saveGrabForReview(window, QStringLiteral("legal-menu-button"));

  QSignalSpy requested(menu, &VornaLegalSupportMenu::legalDocumentRequested);
  ASSERT_TRUE(choose(*menu, QStringLiteral("Privacy"), QStringLiteral("legal-menu-open")));
  ASSERT_TRUE(choose(*menu, QStringLiteral("Terms")));
  ASSERT_EQ(requested.count(), 2);
  // The first index picks the emission and the second its argument.
  EXPECT_EQ(requested[0][0].value<VornaLegalDocument>(), VornaLegalDocument::privacyPolicy);
  EXPECT_EQ(requested[1][0].value<VornaLegalDocument>(), VornaLegalDocument::termsOfUse);

  // The disabled version item does nothing.
  ASSERT_TRUE(choose(*menu, QStringLiteral("Version 1.4")));
  // The count is still 2 although choose found and clicked the item.
  EXPECT_EQ(requested.count(), 2);
}

TEST_F(VornaLegalSupportMenuTest, ContactSupportOpensExactlyTheSupportMail) {
  // Has to exist before the item is chosen in order to record the address that gets opened.
  test::UrlCapture opened(QStringLiteral("mailto"));
  QWidget window;
  window.resize(200, 80);
  applyDarkPalette(window);
  auto* menu = new VornaLegalSupportMenu(info, &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(choose(*menu, QStringLiteral("Contact Support")));
  ASSERT_EQ(opened.opened.size(), 1);
  EXPECT_EQ(opened.opened[0], supportMailUrl(info).value());
  // Decoded, the body is a greeting, an empty line, "Issue:", two empty lines, "App version:" and
  // "1.4 (27)". Spaces have to be %20, because mail programs take a plus sign in a mailto address
  // literally.
  EXPECT_EQ(opened.opened[0].toString(QUrl::FullyEncoded),
            QStringLiteral("mailto:help@example.org?subject=Vorna%20support&body=Hi%20Vorna%20support%2C%0A%0A"
                           "Issue%3A%0A%0A%0AApp%20version%3A%0A1.4%20%2827%29"));
  EXPECT_TRUE(menu->supportMailBody().endsWith(QStringLiteral("\n1.4 (27)")));
}

TEST_F(VornaLegalSupportMenuTest, WithoutAnAddressContactSupportOpensNothing) {
  test::UrlCapture opened(QStringLiteral("mailto"));
  // The address is removed before the menu is built, and the slot is called directly, so no popup
  // is involved.
  info.remove(AppInfoKey::supportEmail);
  VornaLegalSupportMenu menu(info);
  menu.contactSupport();
  EXPECT_TRUE(opened.opened.isEmpty());
}

}  // namespace
}  // namespace vorna
