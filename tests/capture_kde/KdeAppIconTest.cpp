// The application's icon in KWin's title bar at the first start after `make run`
// (scripts/install-user-desktop-entry), on a KDE Plasma session (scripts/with-kde-session, one
// of its own) whose KWin started before the user's icon folder existed: the real program, KWin's
// own decoration read back through KWin's screenshot service.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "KdeDesktop.hpp"
#include "app/StartedProgram.hpp"
#include "capture/EventLoopWait.hpp"
#include "support/BuildPaths.hpp"
#include "support/TempDir.hpp"
#include "support/WidgetGrabs.hpp"
#include "vorna/ApplicationId.hpp"

namespace vorna::test {
namespace {

// The face of the application's icon (src/app/resources/vorna.svg): a green square.
constexpr QRgb kIconFace = qRgb(0x30, 0xd1, 0x58);

// Where KWin's title bar shows the window's icon, in a picture of the window with its decoration
// and shadow: the square at the left end of the title bar, as high as the title bar. The window's
// frame is where the picture is opaque (the shadow is not); the title bar is the frame's rows
// from the top as light as its first, above the program's dark home screen.
std::optional<QRect> titleBarIconSquare(const QImage& picture) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  QRect frame;
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(argb.pixel(x, y)) == 255) frame |= QRect(x, y, 1, 1);
    }
  }
  if (frame.isEmpty()) return std::nullopt;
  // A column well clear of the icon, the buttons and the caption.
  const int column = frame.left() + frame.width() / 4;
  const QRgb bar = argb.pixel(column, frame.top());
  int height = 0;
  while (frame.top() + height <= frame.bottom() && colourDistance(argb.pixel(column, frame.top() + height), bar) <= 8) {
    ++height;
  }
  if (height < 8 || height > frame.height() / 4) return std::nullopt;
  return QRect(frame.left(), frame.top(), height, height);
}

TEST(KdeAppIcon, TheTitleBarShowsTheIconAtTheFirstStartAfterTheEntryIsInstalled) {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  ASSERT_FALSE(data.isEmpty()) << "run under scripts/with-kde-session";
  ASSERT_FALSE(QFileInfo::exists(data + QStringLiteral("/icons"))) << "KWin is to start before the icon folder exists";
  KdeDesktop desktop;
  ASSERT_TRUE(desktop.isReady()) << desktop.lastError().toStdString();

  QProcess install;
  install.setProcessChannelMode(QProcess::ForwardedChannels);
  install.start(QString::fromStdString(sourceFolder()) + QStringLiteral("/../scripts/install-user-desktop-entry"),
                {QString::fromStdString(vornaExecutable())});
  ASSERT_TRUE(install.waitForFinished(30'000));
  ASSERT_EQ(install.exitCode(), 0);

  TempDir folder;
  StartedProgram program(folder.path());
  ASSERT_TRUE(program.reachesHome(30'000)) << program.whatItSaid().toStdString();
  std::vector<KWinWindow> shown;
  ASSERT_TRUE(runEventsUntil([&] {
    shown = desktop.windows(QStringLiteral("Vorna"));
    return shown.size() == 1 && shown.front().desktopFileName == QLatin1String(kApplicationId);
  }));
  std::optional<QImage> picture = desktop.windowPicture(shown.front().id);
  ASSERT_TRUE(picture) << desktop.lastError().toStdString();
  saveGrabForReview(*picture, QStringLiteral("kde-window-with-its-title-bar"));
  const std::optional<QRect> icon = titleBarIconSquare(*picture);
  ASSERT_TRUE(icon) << "no title bar in KWin's picture";
  const QImage shownIcon = picture->copy(*icon);
  saveGrabForReview(shownIcon.scaled(shownIcon.size() * 8), QStringLiteral("kde-title-bar-icon"));
  int green = 0;
  for (int y = 0; y < shownIcon.height(); ++y) {
    for (int x = 0; x < shownIcon.width(); ++x) green += colourDistance(shownIcon.pixel(x, y), kIconFace) <= 24 ? 1 : 0;
  }
  // The blank page KWin shows for an icon it cannot find has none of the icon's green.
  EXPECT_GE(green, 100) << "KWin's title bar shows no Vorna icon: " << green
                        << " pixels of its green; see the picture kde-title-bar-icon (VORNA_SAVE_GRABS)";
}

}  // namespace
}  // namespace vorna::test
