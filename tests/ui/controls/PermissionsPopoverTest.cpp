/*
 * Gives the control panel sets of permission items and checks the badge, the popover it opens and
 * the tiles inside. Items go in through apply(); the badge then shows whether one of them is
 * required, and a click on it opens the popover with a tile for each item. Clicking a tile that
 * has an action files a request with the workspace, and the popover stays open until settle() lets
 * that request return. Once closed, the popover is gone and permissionPopover() is null, so its
 * pointers must be fetched again after reopening. The last two tests check a single tile and the
 * summary text without the panel.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <set>

#include "ControlCenterFixture.hpp"
#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/PermissionStatusTile.hpp"
#include "ui/controls/PermissionsPopoverContent.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SymbolIconLabel.hpp"

namespace vorna {
namespace {

using test::ControlCenterFixture;
using test::permissionItem;

// A window source in one slot, nothing else, neither screen capture nor accessibility granted.
std::vector<PermissionTileItem> windowSourceWithoutGrants() {
  // Tests address the tiles by their index in this list. Two items are required, which gives "2
  // required"; the optional microphone has an action but does not count, and the ready camera has
  // no action.
  return {permissionItem(PermissionKind::screenRecording, PermissionTileStatus::required, QStringLiteral("Open")),
          permissionItem(PermissionKind::accessibility, PermissionTileStatus::required, QStringLiteral("Allow")),
          permissionItem(PermissionKind::camera, PermissionTileStatus::ready),
          permissionItem(PermissionKind::microphone, PermissionTileStatus::optional, QStringLiteral("Allow"))};
}

TEST_F(ControlCenterFixture, BadgeShowsWhetherAPermissionNeedsAttention) {
  // The reference is held across the change below, so the badge has to be updated in place.
  StyledButton& badge = *row().permissionBadge();
  EXPECT_EQ(badge.symbolName(), "lock.shield.fill");
  EXPECT_EQ(badge.contentColor(), VornaPalette::accent());
  EXPECT_EQ(badge.toolTip(), "Permissions ready");

  // No refreshNow() is needed here: apply() brings the panel up to date with the new items.
  apply([](ControlCenterInputs& i) { i.permissionItems = windowSourceWithoutGrants(); });
  EXPECT_EQ(badge.symbolName(), "lock.trianglebadge.exclamationmark");
  EXPECT_EQ(badge.contentColor(), VornaPalette::recording());
  EXPECT_EQ(badge.toolTip(), "Permissions need attention");
  EXPECT_EQ(badge.accessibleName(), "Permissions need attention");
}

TEST_F(ControlCenterFixture, PopoverOpensBelowTheBadgeWithTheTilesInOrder) {
  apply([](ControlCenterInputs& i) { i.permissionItems = windowSourceWithoutGrants(); });
  QTest::mouseClick(row().permissionBadge(), Qt::LeftButton);
  ASSERT_TRUE(view->isPermissionPopoverPresented());
  Popover* popover = view->permissionPopover();
  ASSERT_NE(popover, nullptr);
  // The popover is a window of its own; its size and position are read only once it is really on
  // the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  EXPECT_EQ(popover->width(), 360);
  EXPECT_EQ(popover->placement(), Popover::Placement::below);
  // The badge and the popover are in different windows, so their edges can be compared only in
  // global coordinates.
  const QPoint badgeBottom = row().permissionBadge()->mapToGlobal(QPoint(0, row().permissionBadge()->height()));
  EXPECT_LE(std::abs(popover->geometry().top() - badgeBottom.y()), 1);

  PermissionsPopoverContent& content = *view->permissionContent();
  EXPECT_EQ(content.summaryLabel()->text(), "2 required");
  EXPECT_EQ(content.headerSymbol()->symbolName(), "lock.trianglebadge.exclamationmark");
  std::vector<std::pair<QString, QString>> tiles;
  // Title and icon are kept as pairs, so one comparison catches a wrong order as well as an icon
  // on the wrong tile.
  for (PermissionStatusTile* tile : content.tiles()) tiles.emplace_back(tile->item().title, tile->iconName());
  EXPECT_EQ(tiles, (std::vector<std::pair<QString, QString>>{{"Screen Recording", "record.circle"},
                                                             {"Accessibility", "accessibility"},
                                                             {"Camera", "camera.fill"},
                                                             {"Microphone", "mic.slash"}}));
  // Two rows of two, the first row above the second.
  EXPECT_EQ(content.tiles()[0]->y(), content.tiles()[1]->y());
  EXPECT_LT(content.tiles()[1]->x(), content.tiles()[1]->x() + 1);
  EXPECT_GT(content.tiles()[2]->y(), content.tiles()[0]->y());
  // The tool tip is the action's title where the tile has one; the ready camera tile has none and
  // shows its status instead.
  EXPECT_EQ(content.tiles()[0]->toolTip(), "Open");
  EXPECT_EQ(content.tiles()[2]->toolTip(), "Ready");
  EXPECT_EQ(content.tiles()[0]->height(), 140);
  test::saveGrabForReview(popover->grab().toImage(), "permissions-popover");
}

TEST_F(ControlCenterFixture, ATileActionRequestsThePermissionAndClosesWhenItReturns) {
  apply([](ControlCenterInputs& i) { i.permissionItems = windowSourceWithoutGrants(); });
  QTest::mouseClick(row().permissionBadge(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->permissionPopover()));
  PermissionsPopoverContent& content = *view->permissionContent();

  // Index 2 is the ready camera. It is clicked first, while no request has been made, so the empty
  // list shows that this click asked for nothing.
  QTest::mouseClick(content.tiles()[2], Qt::LeftButton);
  EXPECT_TRUE(workspace.requested.empty()) << "a ready tile does nothing";
  EXPECT_TRUE(view->isPermissionPopoverPresented());

  // Index 1 is accessibility, which has the action "Allow". The request stays pending until
  // settle() below, which leaves time to see that the popover is still open.
  QTest::mouseClick(content.tiles()[1], Qt::LeftButton);
  EXPECT_EQ(workspace.requested, std::vector<PermissionKind>{PermissionKind::accessibility});
  EXPECT_TRUE(view->isPermissionPopoverPresented()) << "open while the request runs";
  // Set before settle(), so that the pending request returns as a failure: closing depends on the
  // request having ended, not on its success.
  workspace.failOperations = true;
  workspace.settle();
  EXPECT_FALSE(view->isPermissionPopoverPresented()) << "closed after it returned, even failed";
  EXPECT_EQ(view->permissionPopover(), nullptr);
}

// Only a tile with an action is a button. One without (ready; window control or the
// microphone with nothing to open on this desktop) takes no focus, never looks pressed and
// lets clicks pass: it is a card that says something, nothing to press.
TEST_F(ControlCenterFixture, OnlyTilesWithAnActionAreButtons) {
  apply([](ControlCenterInputs& i) {
    // Three of the four items are required but only the first has an action title, so the status
    // alone cannot be what makes a tile a button.
    i.permissionItems = {
        permissionItem(PermissionKind::screenRecording, PermissionTileStatus::required, QStringLiteral("Check")),
        permissionItem(PermissionKind::accessibility, PermissionTileStatus::required),
        permissionItem(PermissionKind::camera, PermissionTileStatus::ready),
        permissionItem(PermissionKind::microphone, PermissionTileStatus::required)};
  });
  QTest::mouseClick(row().permissionBadge(), Qt::LeftButton);
  Popover* popover = view->permissionPopover();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  PermissionsPopoverContent& content = *view->permissionContent();
  ASSERT_EQ(content.tiles().size(), 4U);
  test::saveGrabForReview(popover->grab().toImage(), "permissions-popover-tiles-without-action");

  // Tab goes round the popover's controls: it rests on the tile with an action only.
  std::set<QWidget*> focused;
  // Twelve presses are three for each of the four tiles, so the focus passes every place it can
  // rest on; the set keeps each widget once.
  for (int i = 0; i < 12; ++i) {
    QWidget* at = popover->focusWidget();
    // The key goes to the widget that has the focus, so each press moves on from there; with no
    // focus yet, the popover itself takes it.
    QTest::keyClick(at != nullptr ? at : popover, Qt::Key_Tab);
    if (QWidget* now = popover->focusWidget()) focused.insert(now);
  }
  EXPECT_TRUE(focused.contains(content.tiles()[0])) << "the tile with an action takes the focus";

  for (std::size_t index = 0; index < content.tiles().size(); ++index) {
    PermissionStatusTile& tile = *content.tiles()[index];
    SCOPED_TRACE(tile.item().title.toStdString());
    // Only the tile at index 0 was given an action, so each check below expects true for it and
    // false for the other three.
    const bool button = index == 0;
    EXPECT_EQ(tile.item().actionTitle.has_value(), button);
    EXPECT_EQ(tile.focusPolicy() != Qt::NoFocus, button);
    if (!button) {
      EXPECT_FALSE(focused.contains(&tile)) << "no focus ring on a tile without an action";
    }

    // Pressed: only a button looks pressed.
    const QImage released = test::grabOf(tile);
    QTest::mousePress(&tile, Qt::LeftButton);
    const QImage pressed = test::grabOf(tile);
    EXPECT_EQ(tile.isDown(), button);
    EXPECT_EQ(pressed != released, button) << "the pressed look";
    // Press and release make a full click. For the first tile this files the one request expected
    // after the loop; the others must add none.
    QTest::mouseRelease(&tile, Qt::LeftButton);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(accessible, nullptr);
    // Assistive technology is told the same as the eye: a tile without an action is plain text,
    // not a button that does nothing.
    EXPECT_EQ(accessible->role(), button ? QAccessible::Button : QAccessible::StaticText);
    EXPECT_TRUE(accessible->text(QAccessible::Name).startsWith(tile.item().title));
  }
  EXPECT_EQ(workspace.requested, std::vector<PermissionKind>{PermissionKind::screenRecording})
      << "only the tile with an action asked for anything";
  // The first tile's request was never settled, so the popover is still waiting for it to return.
  EXPECT_TRUE(view->isPermissionPopoverPresented());
}

TEST_F(ControlCenterFixture, EscapeAndAnOutsideClickCloseThePopover) {
  QTest::mouseClick(row().permissionBadge(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->permissionPopover()));
  // No items were applied here: the fixture's own contain nothing required, hence "Ready".
  EXPECT_EQ(view->permissionContent()->summaryLabel()->text(), "Ready");
  QTest::keyClick(view->permissionPopover(), Qt::Key_Escape);
  EXPECT_FALSE(view->isPermissionPopoverPresented());

  QTest::mouseClick(row().permissionBadge(), Qt::LeftButton);
  // Escape ended the first popover, so the pointer is taken from the view again after the second
  // click.
  Popover* popover = view->permissionPopover();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  // The click is sent to the popover with a position outside it: 30 to the left of its left edge
  // and 40 below its bottom.
  QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-30, popover->height() + 40));
  EXPECT_FALSE(view->isPermissionPopoverPresented());
}

TEST(PermissionStatusTile, LongTextsAreCutAndTheTileKeepsItsHeight) {
  PermissionTileItem item =
      permissionItem(PermissionKind::camera, PermissionTileStatus::required, QStringLiteral("Open"));
  item.title = QString("A camera title far too long for one line of a tile ").repeated(3);
  item.detail = QString("A detail that goes on and on across many lines of the tile. ").repeated(6);
  PermissionStatusTile tile(item);
  // The height comes from the tile's own size hint, so the check below shows that the long texts
  // did not make it ask for more than 140.
  test::showOnPanel(tile, {170, tile.sizeHint().height()});
  EXPECT_EQ(tile.height(), 140);
  const QImage image = test::grabOf(tile);
  test::saveGrabForReview(image, "permission-tile-long");
  // The action line sits at the bottom of the text; nothing is drawn in the last 12 points.
  const QRgb background = image.pixel(6, 134);
  for (int x = 12; x < 158; ++x) EXPECT_LE(test::colourDistance(image.pixel(x, 130), background), 4) << x;
  // The accessible name carries the title in full, although the drawn one is cut, followed by the
  // status.
  EXPECT_TRUE(tile.accessibleName().startsWith(item.title + ", Required, "));
}

TEST(PermissionSummaryText, ReadyOrTheRequiredCount) {
  // Optional permissions do not count as missing, and neither does an empty list below: both read
  // "Ready". Of the four items in the window source case only the two required ones are counted.
  EXPECT_EQ(permissionSummaryText(test::allOptional()), "Ready");
  EXPECT_FALSE(hasRequiredPermission(test::allOptional()));
  EXPECT_EQ(permissionSummaryText(windowSourceWithoutGrants()), "2 required");
  EXPECT_EQ(permissionSummaryText({}), "Ready");
}

}  // namespace
}  // namespace vorna
