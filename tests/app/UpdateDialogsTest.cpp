/*
 * Drives interactive update checks to the window they end in, and tests what the user reads and
 * what the manager holds after each answer. A test publishes a signed feed, makes a manager and
 * starts a check; the helpers wait for the check to end and return the exposed window, which the
 * test then clicks or sends keys. Managers made in one test share the fixture's settings and
 * dialogs, so a later manager sees what an earlier one stored.
 */
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "UpdateTestFixture.hpp"
#include "UrlCapture.hpp"
#include "app/update/UpdateOfferDialog.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {
namespace {

class UpdateDialogsTest : public test::UpdateTestFixture {
 protected:
  // Runs an interactive check and waits for the window it ends with.
  QDialog* checkInteractively(VornaUpdateManager& manager) {
    manager.checkForUpdates();
    // The wait comes before reading the current window: while the check runs, that window is the
    // progress one with the Cancel button. A check that does not end in time gives null.
    if (!waitForCheck(manager)) {
      return nullptr;
    }
    QDialog* window = dialogs.currentWindow();
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
      return nullptr;
    }
    return window;
  }

  // Gives null as well when the check ends in another window, such as the up-to-date report, so
  // callers assert on the result before using it.
  UpdateOfferDialog* offer(VornaUpdateManager& manager) {
    return qobject_cast<UpdateOfferDialog*>(checkInteractively(manager));
  }

  // Searches nested children too. Callers use `contains` on the list, which compares whole
  // strings, so a label must match the expected text exactly.
  static QStringList labelTexts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
      texts << label->text();
    }
    return texts;
  }
};

TEST_F(UpdateDialogsTest, OfferShowsTheVersionAndPlainTextNotes) {
  // The doubled backslash puts the two characters `\n` into the JSON text, and the feed parser
  // turns them into a real newline. The `<b>` tags must come out as literal characters.
  publish(feedWith(QStringLiteral("1.5"), QStringLiteral("<b>Faster</b> export.\\nFewer dropped frames.")));
  const auto manager = makeManager();
  UpdateOfferDialog* dialog = offer(*manager);
  ASSERT_NE(dialog, nullptr);
  // 1.5 and 31 come from the feed; 1.4 is the running version that the fixture's app information
  // gives.
  EXPECT_TRUE(labelTexts(*dialog).contains(QStringLiteral("Vorna 1.5 (31) is available. You have 1.4.")));
  const auto* notes = dialog->findChild<QPlainTextEdit*>(QStringLiteral("releaseNotes"));
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->toPlainText(), QStringLiteral("<b>Faster</b> export.\nFewer dropped frames."));
  EXPECT_TRUE(notes->isReadOnly());
  EXPECT_TRUE(manager->isUpdateAvailable());
  test::saveGrabForReview(*dialog, QStringLiteral("update-offer"));
  QTest::mouseClick(dialog->remindLaterButton(), Qt::LeftButton);
}

// The messages Qt reports while the value lives.
class CapturedQtMessages {
 public:
  CapturedQtMessages() {
    // Qt takes a plain function pointer as its handler, so the lambda cannot capture `this` and
    // reaches the list through a static pointer. That allows one live instance at a time. The
    // pointer is set before the handler is installed, so no message meets a null one.
    captured_ = &messages;
    previous_ = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { captured_->append(message); });
  }
  ~CapturedQtMessages() {
    // Reverse order of the constructor: the old handler is back before the pointer is cleared.
    qInstallMessageHandler(previous_);
    captured_ = nullptr;
  }
  CapturedQtMessages(const CapturedQtMessages&) = delete;
  CapturedQtMessages& operator=(const CapturedQtMessages&) = delete;

  QStringList messages;

 private:
  static inline QStringList* captured_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

TEST_F(UpdateDialogsTest, TheOffersHeadingIsLargerThanItsBodyUnderThePixelSizedApplicationFont) {
  // The application's font is sized in pixels, as the running application sets it.
  const QFont applicationFont = QApplication::font();
  // Set before the dialog is built, so that its labels derive their fonts from a pixel-sized one.
  QApplication::setFont(textFont(TextStyle::body));
  publish(feedWith(QStringLiteral("1.5")));
  const auto manager = makeManager();
  // Installed before the dialog exists, to catch warnings given while its fonts are set up.
  CapturedQtMessages qtMessages;
  UpdateOfferDialog* dialog = offer(*manager);
  ASSERT_NE(dialog, nullptr);
  const auto* heading = dialog->findChild<QLabel*>(QStringLiteral("heading"));
  const auto* summary = dialog->findChild<QLabel*>(QStringLiteral("summary"));
  ASSERT_NE(heading, nullptr);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(heading->text(), QStringLiteral("A new version of Vorna is available"));
  // QFontInfo reports the pixel size in use even for a font set in points, where
  // `QFont::pixelSize()` would return -1.
  EXPECT_GT(QFontInfo(heading->font()).pixelSize(), QFontInfo(summary->font()).pixelSize());
  EXPECT_GT(heading->sizeHint().height(), summary->fontMetrics().height());
  EXPECT_TRUE(heading->font().bold());
  // A pixel-sized QFont has a point size of -1. Scaling that value and setting it again makes Qt
  // warn about the point size, so such a message would reveal a heading sized the wrong way.
  for (const QString& message : qtMessages.messages) {
    EXPECT_FALSE(message.contains(QStringLiteral("Point size"))) << message.toStdString();
  }
  test::saveGrabForReview(*dialog, QStringLiteral("update-offer-heading"));
  QTest::mouseClick(dialog->remindLaterButton(), Qt::LeftButton);
  QApplication::setFont(applicationFont);
}

TEST_F(UpdateDialogsTest, SkipClearsTheOfferAndIsRememberedByTheNextManager) {
  publish(feedWith(QStringLiteral("1.5")));
  {
    const auto manager = makeManager();
    UpdateOfferDialog* dialog = offer(*manager);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->skipButton(), Qt::LeftButton);
    EXPECT_FALSE(manager->isUpdateAvailable());
    EXPECT_EQ(manager->availableVersion(), std::nullopt);
    // The window goes away through the event loop, so this waits instead of testing at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.currentWindow() == nullptr; }));
  }
  const auto next = makeManager();
  next->checkSilentlyOnce();
  ASSERT_TRUE(waitForCheck(*next));
  EXPECT_FALSE(next->isUpdateAvailable());

  // 1.6 lies above the skipped 1.5, so the stored skip must not hide it.
  publish(feedWith(QStringLiteral("1.6")));
  const auto later = makeManager();
  later->checkSilentlyOnce();
  ASSERT_TRUE(waitForCheck(*later));
  EXPECT_EQ(later->availableVersion(), QStringLiteral("1.6"));
}

TEST_F(UpdateDialogsTest, RemindMeLaterAndClosingTheWindowChangeNothing) {
  publish(feedWith(QStringLiteral("1.5")));
  const auto manager = makeManager();
  UpdateOfferDialog* dialog = offer(*manager);
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->remindLaterButton(), Qt::LeftButton);
  EXPECT_TRUE(manager->isUpdateAvailable());
  EXPECT_EQ(manager->availableVersion(), QStringLiteral("1.5"));

  // The same manager offers 1.5 again, which shows that the first answer did not suppress it.
  dialog = offer(*manager);
  ASSERT_NE(dialog, nullptr);
  // QDialog treats Escape as a rejection, which stands here for closing the window without
  // choosing a button.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(manager->isUpdateAvailable());
  EXPECT_FALSE(settings.contains(QStringLiteral("updates/skippedVersion")));
}

TEST_F(UpdateDialogsTest, OpenDownloadPageOpensTheReleasePage) {
  // Must exist before the click, or the page would go to the desktop's browser instead of the
  // list.
  test::UrlCapture opened(QStringLiteral("https"));
  publish(feedWith(QStringLiteral("1.5")));
  const auto manager = makeManager();
  UpdateOfferDialog* dialog = offer(*manager);
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->openPageButton(), Qt::LeftButton);
  // `feedWith` builds the page from the version, hence the ending 1.5. Comparing the whole list
  // also proves that the page was opened just once.
  EXPECT_EQ(opened.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/vorna/1.5"))});
  EXPECT_FALSE(manager->isUpdateAvailable());
  EXPECT_EQ(manager->availableVersion(), std::nullopt);
}

TEST_F(UpdateDialogsTest, InteractiveCheckSaysWhenUpToDateOrWhenItFailed) {
  // Equal to the running version, so there is nothing to offer.
  publish(feedWith(QStringLiteral("1.4")));
  const auto manager = makeManager();
  QDialog* window = checkInteractively(*manager);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(labelTexts(*window).contains(QStringLiteral("Vorna is up to date.")));
  test::saveGrabForReview(*window, QStringLiteral("update-up-to-date"));

  // Only the signature is replaced; the feed itself is still served. A feed without its signature
  // has to count as a failed check, not as being up to date.
  server.route(QStringLiteral("/feed.json.sig"), {404, {}, {}, false});
  window = checkInteractively(*manager);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(labelTexts(*window).contains(QStringLiteral("Vorna could not check for updates.")));
  QTest::mouseClick(window->findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.currentWindow() == nullptr; }));
}

TEST_F(UpdateDialogsTest, CancellingTheCheckEndsItWithoutAReport) {
  publish(feedWith(QStringLiteral("1.5")));
  // Comes after `publish`, which sets a route for the same path.
  server.route(QStringLiteral("/feed.json"), {200, {}, {}, true});
  const auto manager = makeManager();
  // Called directly because `checkInteractively` would wait for the end of the check, and this
  // test needs the window shown while it runs.
  manager->checkForUpdates();
  EXPECT_FALSE(manager->canCheckForUpdates());
  QDialog* window = dialogs.currentWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_TRUE(labelTexts(*window).contains(QStringLiteral("Checking for updates…")));
  test::saveGrabForReview(*window, QStringLiteral("update-checking"));
  QPushButton* cancel = window->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  QTest::mouseClick(cancel, Qt::LeftButton);
  // Tested without a wait: the click itself must end the check.
  EXPECT_TRUE(manager->canCheckForUpdates());
  EXPECT_FALSE(manager->isUpdateAvailable());
  // No current window means that neither an offer nor a failure report followed the cancelled
  // check.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.currentWindow() == nullptr; }));
}

}  // namespace
}  // namespace vorna
