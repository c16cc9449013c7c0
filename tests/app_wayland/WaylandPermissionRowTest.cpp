// The permission badge and popover on a Wayland desktop with a window source chosen: no
// application may move another's windows there, so window control is no requirement (the
// badge stays calm) and its row says why it is not available. The popover is opened with the
// session's own pointer, as a user opens it.
#include <gtest/gtest.h>

#include <QLabel>

#include "WaylandWorkspaceTestSupport.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/PermissionStatusTile.hpp"
#include "ui/controls/PermissionsPopoverContent.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/StyledButton.hpp"
#include "workspace/WorkspacePermissionItem.hpp"

namespace vorna::test {
namespace {

using WaylandPermissionRowTest = WaylandWorkspaceTest;

TEST_F(WaylandPermissionRowTest, AWindowSourceLeavesWindowControlUnrequiredAndItsRowSaysWhy) {
  // The desktop's own services: the screen cast portal answers for screen capture.
  capture = std::make_unique<CaptureServices>(CaptureServices::linuxPlatform());
  auto m = makeModel();
  SourceDefinition window = SourceDefinition::placeholder(SourceID::source1);
  window.kind = SourceKind::windowCapture;
  window.displayName = "Editor";
  m->setSource1(window);
  showOnMonitor(std::move(m));
  ControlCenterView& panel = screen->controlCenter();
  StyledButton& badge = *panel.recordingRow()->permissionBadge();
  QCoreApplication::processEvents();
  EXPECT_EQ(badge.symbolName(), "lock.shield.fill");
  EXPECT_EQ(badge.toolTip(), "Permissions ready");

  // Clicked with the session's pointer: a popup on Wayland opens from the user's input.
  const QRect onScreen = onMonitor(badge);
  // The session's first pointer event only makes its pointer known to the windows: it goes to
  // the monitor's bottom right corner, beside the window (GNOME Shell's hot corner is the top
  // left one).
  const QSize size = QGuiApplication::primaryScreen()->size();
  ASSERT_TRUE(desktop.clickAt(size.width() - 2, size.height() - 2)) << desktop.lastError().toStdString();
  runEventLoopFor(500);
  ASSERT_TRUE(desktop.clickAt(onScreen.center().x(), onScreen.center().y())) << desktop.lastError().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.permissionPopover() && panel.permissionPopover()->isVisible(); }))
      << "the popover did not open";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.permissionPopover()));
  PermissionsPopoverContent& content = *panel.permissionContent();
  EXPECT_EQ(content.summaryLabel()->text(), "Ready");
  ASSERT_EQ(content.tiles().size(), 4U);
  const PermissionTileItem& control = content.tiles()[1]->item();
  EXPECT_EQ(control.title, "Window control");
  EXPECT_EQ(control.status, PermissionTileStatus::optional);
  EXPECT_EQ(control.detail, kWindowControlSessionText);
  EXPECT_EQ(control.actionTitle, std::nullopt);
  EXPECT_EQ(content.tiles()[0]->item().status, PermissionTileStatus::ready) << "the desktop's portal shares screens";

  // The popover as the compositor shows it, and the row itself.
  Popover& popover = *panel.permissionPopover();
  const QWidget& tile = *content.tiles()[1];
  const QImage row = popover.grab(QRect(tile.mapTo(&popover, QPoint(0, 0)), tile.size())).toImage();
  QImage shown;
  EXPECT_TRUE(monitor_.waitFor([&](const QImage& picture) {
    shown = picture;
    return findShown(picture, row).has_value();
  })) << "the row never showed on the monitor";
  saveGrabForReview(shown, QStringLiteral("wayland-permission-popover-monitor"));
  saveGrabForReview(popover.grab().toImage(), QStringLiteral("wayland-permission-popover"));
  saveGrabForReview(row, QStringLiteral("wayland-permission-row"));
}

}  // namespace
}  // namespace vorna::test
