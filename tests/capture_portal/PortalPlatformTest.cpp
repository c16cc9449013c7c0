// The capture services of a Wayland session: displays and windows through the portal, window
// staging refused, screen access granted while a screen cast portal answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDBusConnection>
#include <QDir>
#include <QSettings>
#include <algorithm>

#include "PortalTestSession.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/ScreenStreamLog.hpp"
#include "capture/portal/PortalPlatform.hpp"

namespace vorna {
namespace {

TEST(PortalPlatformTest, AWaylandSessionCapturesThroughThePortalAndStagesNoWindows) {
  qputenv("XDG_SESSION_TYPE", "wayland");
  CaptureServices::Platform platform = CaptureServices::linuxPlatform();
  qunsetenv("XDG_SESSION_TYPE");
  EXPECT_NE(dynamic_cast<portal::PortalContent*>(platform.shareableContent.get()), nullptr);
  EXPECT_NE(dynamic_cast<portal::PortalStreams*>(platform.screenStreams.get()), nullptr);
  EXPECT_TRUE(platform.permissions->screenCaptureAccessGranted());
  EXPECT_FALSE(platform.windows->isTrusted());
  EXPECT_FALSE(platform.windows->setFrame(1, Rect(0, 0, 100, 100)));
  // Nothing is shared until the user chooses it.
  const auto content = platform.shareableContent->currentContent();
  ASSERT_TRUE(content.has_value());
  EXPECT_TRUE(content->displays.empty());
  EXPECT_TRUE(content->windows.empty());
}

// The pickers offer one entry per kind; picking one shares the source the user chooses in the
// desktop's dialog, which the listing then holds; closing the dialog chooses nothing.
TEST(PortalPlatformTest, ThePickersChooseThroughTheDesktopsDialog) {
  test::TestScreenCastDesktop desktop;
  ASSERT_TRUE(desktop.reachable());
  qputenv("XDG_SESSION_TYPE", "wayland");
  CaptureServices services(CaptureServices::linuxPlatform());
  qunsetenv("XDG_SESSION_TYPE");
  CaptureSourceCatalog catalog = services.makeSourceCatalog();
  ScreenSourceChooser* chooser = catalog.screenSourceChooser();
  ASSERT_NE(chooser, nullptr);

  const std::vector<CaptureSourceOption> entries = catalog.screenSourceOptions();
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].displayName, "Choose a Display…");
  EXPECT_EQ(entries[0].kind, SourceKind::displayCapture);
  EXPECT_EQ(entries[1].displayName, "Choose a Window…");
  EXPECT_EQ(entries[1].kind, SourceKind::windowCapture);
  for (const auto& entry : entries) {
    EXPECT_TRUE(chooser->isChooserOption(entry));
    EXPECT_FALSE(entry.displayID || entry.windowID);
  }

  struct Case {
    const char* what;
    std::size_t entry;
    const char* name;
  };
  // The test desktop names its display's stream and not its window's: the source takes the
  // desktop's name where there is one; a window named not is numbered.
  const Case cases[] = {{"a named display", 0, "Built-in Display"}, {"an unnamed window", 1, "Window 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenSourceChoice choice =
        QCoro::waitFor(chooser->choose(entries[c.entry], std::string("picker-") + c.what));
    ASSERT_EQ(choice.outcome, ScreenSourceChoice::Outcome::chosen) << choice.failure;
    ASSERT_TRUE(choice.option.has_value());
    EXPECT_EQ(choice.option->kind, entries[c.entry].kind);
    EXPECT_EQ(choice.option->displayName, c.name);
    EXPECT_FALSE(chooser->isChooserOption(*choice.option));
    const auto listed = catalog.screenSourceOptions();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const CaptureSourceOption& option) { return option.id == choice.option->id; });
    ASSERT_NE(found, listed.end());
    if (found->kind == SourceKind::windowCapture) {
      EXPECT_EQ(found->displayName, c.name);
    }
  }

  desktop.answerDialogWith(QStringLiteral("cancel"));
  const ScreenSourceChoice cancelled = QCoro::waitFor(chooser->choose(entries[0], "picker-cancelled"));
  EXPECT_EQ(cancelled.outcome, ScreenSourceChoice::Outcome::cancelled);
  EXPECT_FALSE(cancelled.option.has_value());
  EXPECT_TRUE(cancelled.failure.empty());
  // Closing the dialog is refusing screen capture, until the user asks again.
  EXPECT_FALSE(services.permissionService().screenCaptureAccessGranted());
  EXPECT_TRUE(services.permissionService().requestScreenCaptureAccess());
  EXPECT_TRUE(services.permissionService().screenCaptureAccessGranted());
}

CaptureServices::Platform waylandPlatform() {
  qputenv("XDG_SESSION_TYPE", "wayland");
  CaptureServices::Platform platform = CaptureServices::linuxPlatform();
  qunsetenv("XDG_SESSION_TYPE");
  return platform;
}

// Sockets of this process that a program it starts would inherit.
std::vector<int> inheritedSockets() {
  std::vector<int> sockets;
  for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
    bool isNumber = false;
    const int fd = name.toInt(&isNumber);
    struct stat status {};
    if (!isNumber || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) sockets.push_back(fd);
  }
  return sockets;
}

// Desktops do not all report the kind they share: xdg-desktop-portal-wlr 0.7 reports every
// stream as a window. One kind is asked for, and the source is of that kind.
TEST(PortalPlatformTest, TheKindAskedForStandsWhateverTheDesktopReports) {
  test::TestScreenCastDesktop desktop;
  ASSERT_TRUE(desktop.reachable());
  desktop.reportEveryStreamAsWindow(true);
  QSettings().clear();
  CaptureServices services(waylandPlatform());
  CaptureSourceCatalog catalog = services.makeSourceCatalog();
  ScreenSourceChooser* chooser = catalog.screenSourceChooser();
  ASSERT_NE(chooser, nullptr);
  const std::vector<CaptureSourceOption> entries = chooser->chooserOptions();
  ASSERT_EQ(entries.size(), 2U);
  for (const CaptureSourceOption& entry : entries) {
    SCOPED_TRACE(entry.displayName);
    const ScreenSourceChoice choice = QCoro::waitFor(chooser->choose(entry, "kind-" + entry.displayName));
    ASSERT_EQ(choice.outcome, ScreenSourceChoice::Outcome::chosen) << choice.failure;
    EXPECT_EQ(choice.option->kind, entry.kind);
    EXPECT_EQ(choice.option->displayID.has_value(), entry.kind == SourceKind::displayCapture);
    EXPECT_EQ(choice.option->windowID.has_value(), entry.kind == SourceKind::windowCapture);
    if (entry.kind == SourceKind::displayCapture) {
      EXPECT_EQ(choice.option->displayName, "Built-in Display");
    }
  }
  desktop.reportEveryStreamAsWindow(false);
}

// A program the application starts (the sound settings) must not inherit a connection to the
// shared screen; and the sharing ends with the sources.
TEST(PortalPlatformTest, NoStartedProgramInheritsTheScreenAndTheSharingEndsWithTheSources) {
  test::TestScreenCastDesktop desktop;
  ASSERT_TRUE(desktop.reachable());
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
  QSettings().clear();
  const std::vector<int> before = inheritedSockets();
  {
    CaptureServices::Platform platform = waylandPlatform();
    ScreenCaptureStreamFactory& streams = *platform.screenStreams;
    CaptureServices services(std::move(platform));
    CaptureSourceCatalog catalog = services.makeSourceCatalog();
    ScreenSourceChooser* chooser = catalog.screenSourceChooser();
    ASSERT_NE(chooser, nullptr);
    const ScreenSourceChoice choice = QCoro::waitFor(chooser->choose(chooser->chooserOptions().front(), "inherit"));
    ASSERT_EQ(choice.outcome, ScreenSourceChoice::Outcome::chosen) << choice.failure;
    ASSERT_TRUE(choice.option->displayID.has_value());
    test::ScreenStreamLog log;
    ScreenStreamConfiguration configuration;
    configuration.width = 64;
    configuration.height = 64;
    auto stream =
        streams.start(ScreenContentFilter::display(*choice.option->displayID, Rect()), configuration, log.handlers());
    ASSERT_TRUE(log.waitForFrame([](const ScreenFrame&) { return true; }).has_value());
    EXPECT_EQ(inheritedSockets(), before);
    EXPECT_EQ(desktop.openSessions(), 1U);
    stream->stop();
  }
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0 && desktop.producerStreams() == 0; }));
}

TEST(PortalPlatformTest, ScreenAccessIsRefusedWhereNoPortalAnswers) {
  // A bus without the portal: the test session's own bus minus the portal is not to be had,
  // so a connection that is not connected stands for a desktop without one.
  auto sources = std::make_shared<portal::PortalScreenSources>(QDBusConnection(QStringLiteral("no-such-connection")));
  portal::PortalCapturePermissionService service(nullptr, sources);
  ASSERT_TRUE(test::runEventsUntil([&] { return sources->offered().has_value(); }));
  EXPECT_FALSE(service.screenCaptureAccessGranted());
  EXPECT_FALSE(service.requestScreenCaptureAccess());
}

}  // namespace
}  // namespace vorna
