// The workspace screen's split: the pure geometry in a table, and the real screen's regions
// where the geometry puts them.
#include <gtest/gtest.h>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "ui/workspace/WorkspaceScreenGeometry.hpp"

namespace vorna::test {
namespace {

// Pins the screen's split twice: first as plain rectangles computed from a size, then as the
// positions the real child views take in a shown window. A one-point divider is taken off each
// axis before the rest is shared out, so the parts plus the divider must add up to the whole.
// Sizes too small to share collapse to zero and never go negative.
TEST(WorkspaceScreenGeometry, ColumnsAndRowsAddUpToTheScreen) {
  struct Case {
    const char* what;
    QSize size;
    int left, right, top, bottom;
  };
  // The left column gets 45% of the width less the divider, rounded: 1000 leaves 999, whose 449.55
  // becomes 450, and the right column takes the remaining 549. Heights are halved the same way, so
  // 600 leaves 599 and gives 300 and 299.
  const Case cases[] = {
      {"the design size", {1001, 801}, 450, 550, 400, 400},
      {"an even width rounds the left column", {1000, 600}, 450, 549, 300, 299},
      {"1 point: only the divider", {1, 1}, 0, 0, 0, 0},
      {"nothing at all", {0, 0}, 0, 0, 0, 0},
      {"a negative size counts as none", {-5, -5}, 0, 0, 0, 0},
      {"wide and flat", {1441, 2}, 648, 792, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WorkspaceScreenGeometry g = workspaceScreenGeometry(c.size);
    EXPECT_EQ(g.leftColumn.width(), c.left);
    EXPECT_EQ(g.rightColumn.width(), c.right);
    EXPECT_EQ(g.controlCenter.height(), c.top);
    EXPECT_EQ(g.timeline.height(), c.bottom);
    // At zero or below there is no room for the divider, so the sum with its 1 would not hold.
    if (c.size.width() >= 1) {
      EXPECT_EQ(g.columnDivider.width(), 1);
      EXPECT_EQ(g.leftColumn.width() + 1 + g.rightColumn.width(), c.size.width());
      // QRect::right() is left + width - 1, hence the + 1 to reach the first point past the
      // divider.
      EXPECT_EQ(g.rightColumn.left(), g.columnDivider.right() + 1);
    }
    if (c.size.height() >= 1) {
      EXPECT_EQ(g.rowDivider.height(), 1);
      EXPECT_EQ(g.controlCenter.height() + 1 + g.timeline.height(), c.size.height());
      EXPECT_EQ(g.timeline.top(), g.rowDivider.bottom() + 1);
    }
  }
}

TEST(WorkspaceScreenGeometry, TheLeftColumnInsetsHeaderAndCanvas) {
  const WorkspaceLeftColumnGeometry g = workspaceLeftColumnGeometry(QRect(0, 0, 450, 801), 50);
  EXPECT_EQ(g.header, QRect(24, 24, 402, 50));
  // The canvas starts at 90, below inset, header and gap, and its 687 points end 24 short of the
  // column's 801.
  EXPECT_EQ(g.canvas, QRect(24, 24 + 50 + 16, 402, 801 - 48 - 50 - 16));
  // Insets of 48 exceed both the width of 0 and the height of 10, so the sizes must stop at 0.
  const WorkspaceLeftColumnGeometry none = workspaceLeftColumnGeometry(QRect(0, 0, 0, 10), 50);
  EXPECT_EQ(none.header.width(), 0);
  EXPECT_EQ(none.canvas.width(), 0);
  EXPECT_EQ(none.canvas.height(), 0);
}

using WorkspaceScreenLayoutTest = WorkspaceScreenTest;

TEST_F(WorkspaceScreenLayoutTest, RegionsFollowTheWindowAsItResizes) {
  RecordingWorkspaceView& s = show(makeExportModel(), {}, {1001, 801});
  EXPECT_EQ(s.controlCenter().geometry(), QRect(451, 0, 550, 400));
  EXPECT_EQ(s.timeline().geometry(), QRect(451, 401, 550, 400));
  EXPECT_EQ(s.header().geometry().topLeft(), QPoint(24, 24));
  EXPECT_EQ(s.header().width(), 450 - 48);
  EXPECT_EQ(s.canvas().geometry().left(), 24);
  EXPECT_EQ(s.canvas().geometry().bottom(), 801 - 24 - 1);

  // The hairlines and the two backgrounds, where a user sees them.
  const QImage image = grab();
  saveGrabForReview(image, "workspace-screen");
  const QRgb window = VornaPalette::windowBackground().rgb();
  const QRgb panel = VornaPalette::panelBackground().rgb();
  EXPECT_LE(colourDistance(image.pixel(10, 400), window), 2);
  // x 450 is the divider itself: the left column covers 0 to 449 and the right one starts at 451.
  EXPECT_GT(colourDistance(image.pixel(450, 10), window), 4) << "the divider is lighter than the window";
  EXPECT_GT(colourDistance(image.pixel(451 + 275, 400), panel), 4) << "the row divider over the panel";

  // 2001 leaves 2000 to share, 900 and 1100; 1201 leaves two rows of 600.
  s.resize(2001, 1201);
  EXPECT_EQ(s.controlCenter().geometry(), QRect(900 + 1, 0, 1100, 600));
  EXPECT_EQ(s.timeline().geometry(), QRect(901, 601, 1100, 600));
}

}  // namespace
}  // namespace vorna::test
