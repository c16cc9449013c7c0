// The announcer a screen reader hears (AccessibleAnnouncer.hpp) as assistive technology meets
// it: the messages it sends, and the notification read through the interfaces Qt's bridge
// reads. What Orca speaks of them is the Orca walk's (tests/screen_reader/orca_walk.py).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/style/AccessibleAnnouncer.hpp"
#include "ui/style/Announcer.hpp"

namespace vorna {
namespace {

class AnnouncerTest : public ::testing::Test {
 protected:
  AnnouncerTest() {
    window.resize(400, 300);
    window.show();
  }

  // The messages `announcer` sent, in order.
  static std::vector<QString> sent(const QSignalSpy& spy) {
    std::vector<QString> messages;
    for (const QList<QVariant>& call : spy) messages.push_back(call.at(0).toString());
    return messages;
  }

  QWidget window;
};

TEST_F(AnnouncerTest, EachMessageIsOneShowingOfANotificationInAStatusBar) {
  AccessibleAnnouncer announcer(window);
  QSignalSpy spy(&announcer, &AccessibleAnnouncer::announced);
  const auto shown = [&] { return sent(spy); };
  ASSERT_EQ(windowAnnouncer(window), &announcer);
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(announcer.area());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::StatusBar);
  EXPECT_EQ(bar->childCount(), 0) << "nothing said yet";

  // Texts said within one moment are one message, in their order; an empty text says nothing.
  announcer.announce(QStringLiteral("3"));
  announcer.announce(QString());
  announcer.announce(QStringLiteral("Take dropped 3.4%."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown().empty(); }, 2000));
  EXPECT_EQ(shown(), std::vector<QString>{QStringLiteral("3. Take dropped 3.4%")});
  ASSERT_EQ(bar->childCount(), 1);
  QAccessibleInterface* notification = bar->child(0);
  EXPECT_EQ(notification->role(), QAccessible::Notification);
  EXPECT_EQ(notification->parent(), bar);
  EXPECT_EQ(bar->indexOfChild(notification), 0);
  EXPECT_FALSE(notification->state().invisible);
  EXPECT_EQ(notification->text(QAccessible::Name), QStringLiteral("3. Take dropped 3.4%"));

  // The same message again at once is not said twice; another one is.
  announcer.announce(QStringLiteral("3. Take dropped 3.4%"));
  QTest::qWait(static_cast<int>(2 * AccessibleAnnouncer::kGathering.count()));
  EXPECT_EQ(shown().size(), 1u);
  announcer.announce(QStringLiteral("Recording"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == 2; }, 2000));
  EXPECT_EQ(shown().back(), QStringLiteral("Recording"));
  // The earlier message's notification still reads as it was said: a screen reader that
  // handles its event late reads the words of that event.
  EXPECT_EQ(notification->text(QAccessible::Name), QStringLiteral("3. Take dropped 3.4%"));
  EXPECT_EQ(bar->child(0)->text(QAccessible::Name), QStringLiteral("Recording"));
}

// A popup or a dialog of the window finds the window's announcer; once the announcer goes,
// nothing is found and nothing is said.
TEST_F(AnnouncerTest, ThePopupsOfAWindowUseItsAnnouncer) {
  auto popup = std::make_unique<QWidget>(&window, Qt::Popup);
  auto* inPopup = new QWidget(popup.get());
  std::vector<QString> said;
  const auto shown = [&] { return said; };
  {
    AccessibleAnnouncer announcer(window);
    QObject::connect(&announcer, &AccessibleAnnouncer::announced, [&](const QString& m) { said.push_back(m); });
    EXPECT_EQ(windowAnnouncer(*inPopup), &announcer);
    announce(*inPopup, QStringLiteral("No file manager could open the folder /tmp."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown().empty(); }, 2000));
    EXPECT_EQ(shown(), std::vector<QString>{QStringLiteral("No file manager could open the folder /tmp")});
  }
  EXPECT_EQ(windowAnnouncer(*inPopup), nullptr);
  announce(*inPopup, QStringLiteral("Recording"));
  QTest::qWait(static_cast<int>(2 * AccessibleAnnouncer::kGathering.count()));
  EXPECT_EQ(shown().size(), 1u);
}

}  // namespace
}  // namespace vorna
