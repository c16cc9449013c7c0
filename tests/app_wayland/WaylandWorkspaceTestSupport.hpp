#pragma once

// The workspace screen on the GNOME session's Wayland compositor, with the monitor as the
// compositor shows it and the session's pointer: where the screen's window shows is looked up
// on the monitor, since a Wayland client is not told where its windows are.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "MonitorPicture.hpp"
#include "capture_gnome/GnomeRemoteDesktop.hpp"
#include "capture_gnome/GnomeScreen.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "ui/workspace/WorkspaceScreenTestSupport.hpp"

namespace vorna::test {

class WaylandWorkspaceTest : public WorkspaceScreenTest {
 protected:
  void SetUp() override {
    WorkspaceScreenTest::SetUp();
    ASSERT_TRUE(desktop.start()) << "run under scripts/with-gnome-session: " << desktop.lastError().toStdString();
    const QSize monitor = QGuiApplication::primaryScreen()->size();
    ASSERT_TRUE(monitor_.start(desktop, monitor.width(), monitor.height()));
  }

  // Shows the screen of `m` in a window that fits the monitor, and waits until the monitor
  // shows it; `origin` is then where its top left is on the monitor.
  void showOnMonitor(std::unique_ptr<RecordingWorkspaceModel> m) {
    show(std::move(m), {}, QSize(1000, 580));
    // The header as the screen paints it now (the desktop may have resized the window).
    const auto header = [&] {
      const QRect area(screen->header().mapTo(screen.get(), QPoint(0, 0)), screen->header().size());
      return std::make_pair(area, screen->grab(area).toImage());
    };
    std::optional<QPoint> found;
    QRect area;
    ASSERT_TRUE(monitor_.waitFor([&](const QImage& shown) {
      const auto [where, pixels] = header();
      area = where;
      return (found = findShown(shown, pixels)).has_value();
    })) << "the workspace never showed on the monitor";
    origin = *found - area.topLeft();
  }

  // Where `widget` of the screen is on the monitor.
  QRect onMonitor(const QWidget& widget) const {
    return QRect(origin + widget.mapTo(screen.get(), QPoint(0, 0)), widget.size());
  }

  GnomeRemoteDesktop desktop{QDBusConnection::sessionBus()};
  GnomeScreen monitor_;
  QPoint origin;
};

}  // namespace vorna::test
