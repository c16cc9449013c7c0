// The action lanes and the Shapes lane as a user meets them: the real timeline view on the
// test X server, bound to the real workspace model on a package in a temporary folder,
// clicked and dragged through the window and read back with grab().

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <cmath>

#include "support/WidgetGrabs.hpp"
#include "timeline/ActionBlocks.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/ShapeTimelineDrag.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelineModelBinding.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/EditingTestSupport.hpp"

namespace vorna::test {
namespace {

const TimelineActionLane kZoom1 = TimelineActionLane::zoom(SourceID::source1);
const TimelineActionLane kZoom2 = TimelineActionLane::zoom(SourceID::source2);

// Joins a model, a timeline view and the binding between them, and slips recorders in front of the
// view's four drag callbacks. A test thus sees both what the view handed over and what the model
// made of it. The helpers turn model times into viewport positions through the view's own scale,
// so the mouse positions follow the layout instead of fixed pixels.
class ActionAndShapeLanesTest : public EditingModelTest {
 protected:
  void SetUp() override {
    // Two segments of 10 s; source 1 zoomed to 150 at 2 s and to 200 at 5 s, source 2 to 125
    // at 3 s; a rectangle from 1 to 4.5 s and a circle from 12 to 15 s.
    TimelineProject timeline = timelineOf({10, 10});
    timeline.actions = {{Uuid::random(), 2, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)},
                        {Uuid::random(), 5, TimelineActionType::zoom(SourceID::source1, ZoomLevel::twoHundred)},
                        {Uuid::random(), 3, TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneTwentyFive)}};
    rectangle.id = Uuid::random();
    rectangle.startTime = 1;
    rectangle.endTime = 4.5;
    rectangle.color = ShapeColor::red;
    // Copies the colour and the remaining fields of the rectangle; the id must be replaced, since
    // selection and drags identify a shape by it.
    circle = rectangle;
    circle.id = Uuid::random();
    circle.kind = ShapeKind::ellipse;
    circle.startTime = 12;
    circle.endTime = 15;
    circle.creationOrder = 1;
    timeline.shapeClips = {rectangle, circle};
    model = pausedModel(timeline, 19);
    applyVornaStyle(*qApp);
    view = std::make_unique<TimelinePlaceholderView>();
    applyDarkPalette(*view);
    view->resize(1000, 700);
    view->show();
    // Layout and mouse events need a window that is really on the screen, so nothing may be
    // measured before this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    binding = std::make_unique<TimelineModelBinding>(*model, *view);
    // Every hand-over to the model is recorded, then passed on.
    TimelineViewActions actions = view->actions();
    // `forward` is a copy of the old callback, taken before the assignment replaces it; calling
    // through `actions.moveActionBlock` instead would make the recorder call itself. The actions
    // are fetched after the binding is built, so that the recorders wrap the binding's callbacks.
    actions.moveActionBlock = [this, forward = actions.moveActionBlock](const TimelineActionBlock& b, double t) {
      blockMoves.push_back(t);
      forward(b, t);
    };
    // These three callbacks have the same signature, so one loop wraps them. The lambda keeps the
    // pointer to its log, which is a member of the fixture and outlives the loop.
    for (auto [slot, log] :
         {std::pair{&actions.moveShape, &shapeMoves}, std::pair{&actions.trimShapeStart, &trimStarts},
          std::pair{&actions.trimShapeEnd, &trimEnds}}) {
      *slot = [log, forward = *slot](const Uuid& id, double t) {
        log->push_back(t);
        forward(id, t);
      };
    }
    // The recorders were put into a local copy and take effect with this call.
    view->setActions(actions);
  }
  void TearDown() override {
    // The binding was built on references to the model and the view, so it goes first. The view
    // follows here rather than with the fixture's members, because the vectors its recorders write
    // to are declared last and would be destroyed before it.
    binding.reset();
    view.reset();
  }

  TimelineArea& area() { return view->area(); }
  QWidget* viewport() { return view->area().viewport(); }
  // Gives null for a row that is not laid out. Expanding a group replaces the "zoom" row by
  // "zoom-source1" and "zoom-source2", so rows are looked up anew instead of being kept across
  // such a change.
  const TimelineLaneRow* row(const std::string& key) {
    for (const auto& r : area().laneLayout().rows) {
      if (r.key == key) return &r;
    }
    return nullptr;
  }
  // Computed from the model's timeline, not from what the view drew, and therefore usable as the
  // expected value. The block at index 0 is the stretch before the lane's first action; index 1
  // starts at that action.
  std::vector<TimelineActionBlock> blocksOf(const TimelineActionLane& lane) {
    std::vector<TimelineActionBlock> blocks;
    for (auto& b : actionBlocks(model->timeline(), model->projectMetadata().compositionState)) {
      if (b.lane == lane) blocks.push_back(b);
    }
    return blocks;
  }
  // The viewport rectangle of the block at `index` of a lane row.
  QRectF blockViewRect(const std::string& key, const TimelineActionLane& lane, std::size_t index) {
    // Neither the lane nor the row is checked here, so the group must have been expanded before a
    // call with one of the source rows.
    const auto* items = view->laneContent().lane(lane);
    const auto& block = items->items[index];
    // blockRect works in content coordinates; moving the result by the viewport position of the
    // content's origin takes scrolling into account. Index and count matter because the gaps
    // between blocks depend on them.
    return blockRect(area().scale(), *row(key), block.startTime, block.endTime, index, items->items.size())
        .translated(area().viewportPointOf({0, 0}));
  }
  // Uses the times of the clip passed in. The fixture's `rectangle` and `circle` keep their first
  // times, so after a drag the clip has to come from the model.
  QRectF shapeViewRect(const ShapeClip& shape, int subRow = 0) {
    return shapeBarRect(area().scale(), *row("shapes"), area().laneLayout().trackHeight, subRow, shape.startTime,
                        shape.effectiveEnd(view->inputs().timelineLength()))
        .translated(area().viewportPointOf({0, 0}));
  }
  double pointsPerSecond() { return area().scale().contentWidth / area().scale().displayDuration; }
  // The tooltip the viewport shows at a point; empty when it shows none (and ignores the event).
  QString toolTipAt(QPoint point) {
    // Sent straight to the viewport, which avoids waiting for the hover delay. When the event is
    // ignored, QToolTip may still hold an earlier text, hence the check of isAccepted().
    QHelpEvent event(QEvent::ToolTip, point, viewport()->mapToGlobal(point));
    QApplication::sendEvent(viewport(), &event);
    return event.isAccepted() ? QToolTip::text() : QString();
  }

  ShapeClip rectangle;
  ShapeClip circle;
  std::unique_ptr<RecordingWorkspaceModel> model;
  std::unique_ptr<TimelinePlaceholderView> view;
  std::unique_ptr<TimelineModelBinding> binding;
  std::vector<double> blockMoves, shapeMoves, trimStarts, trimEnds;
};

// -- Action blocks --

TEST_F(ActionAndShapeLanesTest, ABlockClickSelectsAndADragMovesOnceAtRelease) {
  // While the group is collapsed its row shows merged ranges, and single blocks cannot be hit.
  view->expandActionGroup(TimelineActionLaneGroup::zoom);
  const TimelineActionBlock block = blocksOf(kZoom1)[1];  // 150 % from 2 to 5 s
  const QPoint centre = blockViewRect("zoom-source1", kZoom1, 1).center().toPoint();
  EXPECT_EQ(toolTipAt(centre), "S1 Zoom 150%");

  QTest::mousePress(viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseMove(viewport(), centre + QPoint(3, 0));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre + QPoint(3, 0));
  EXPECT_EQ(model->editing().selectedActionBlockID(), block.id) << "3 points is a click";
  EXPECT_TRUE(blockMoves.empty());

  QTest::mousePress(viewport(), Qt::LeftButton, {}, centre);
  // The drag goes in two steps so that a hand-over during the movement would be noticed before the
  // release.
  QTest::mouseMove(viewport(), centre + QPoint(20, 0));
  QTest::mouseMove(viewport(), centre + QPoint(40, 0));
  EXPECT_TRUE(blockMoves.empty()) << "nothing before the release";
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre + QPoint(40, 0));
  ASSERT_EQ(blockMoves.size(), 1u);
  // The distance dragged, turned into seconds, is added to the block's old start of 2 s; where
  // inside the block it was pressed does not matter.
  EXPECT_NEAR(blockMoves[0], 2 + 40 / pointsPerSecond(), 1e-9);
  EXPECT_EQ(model->editing().undoStack().size(), 1u);

  // 4 points is a drag; far to the left proposes a start before the timeline's.
  const QPoint moved = blockViewRect("zoom-source1", kZoom1, 1).center().toPoint();
  QTest::mousePress(viewport(), Qt::LeftButton, {}, moved);
  QTest::mouseMove(viewport(), moved - QPoint(4, 0));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, moved - QPoint(4, 0));
  ASSERT_EQ(blockMoves.size(), 2u);
  // Pulling the block's centre to the start of the track puts the block's own start about half its
  // length before 0. `moved` still lies on the block, which has shifted by just 4 points since it
  // was measured.
  const QPoint left(int(area().scale().trackStart()) + 2, moved.y());
  QTest::mousePress(viewport(), Qt::LeftButton, {}, moved);
  QTest::mouseMove(viewport(), left);
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, left);
  ASSERT_EQ(blockMoves.size(), 3u);
  EXPECT_LT(blockMoves[2], 0) << "passed on unclamped";
}

TEST_F(ActionAndShapeLanesTest, ACollapsedRangeSelectsItsFirstBlockAndOutlinesForAnyOfIts) {
  const TimelineLaneRow* zoom = row("zoom");
  ASSERT_NE(zoom, nullptr);
  const auto* ranges = view->laneContent().group(TimelineActionLaneGroup::zoom);
  ASSERT_EQ(ranges->items.size(), 2u);
  // Index 0 of 2, as the two segments give one range each.
  const QRectF range = blockRect(area().scale(), *zoom, ranges->items[0].start, ranges->items[0].end, 0, 2)
                           .translated(area().viewportPointOf({0, 0}));
  EXPECT_EQ(toolTipAt(range.center().toPoint()), QString()) << "ranges have no tooltip";
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, range.center().toPoint());
  EXPECT_EQ(model->editing().selectedActionBlockID(), blocksOf(kZoom1)[0].id) << "source 1's earliest block";

  // Takes the brightest of the top three pixel rows in the middle of the range, so a fractional
  // edge does not make it miss the outline. It grabs afresh on each call and so shows the
  // selection of that moment.
  auto outline = [&] {
    const QImage grab = viewport()->grab().toImage();
    int brightest = 0;
    for (int dy = 0; dy < 3; ++dy) {
      brightest = std::max(brightest, qGray(grab.pixel(int(range.center().x()), int(range.top()) + dy)));
    }
    return brightest;
  };
  EXPECT_GT(outline(), 200);
  model->laneEditing().selectActionBlock(blocksOf(kZoom2)[1]);
  // Checked before the same call is repeated below, because that call toggles: it clears the
  // selection only if the block was selected.
  ASSERT_EQ(model->editing().selectedActionBlockID(), blocksOf(kZoom2)[1].id);
  EXPECT_GT(outline(), 200) << "a block of source 2 selected";
  model->laneEditing().selectActionBlock(blocksOf(kZoom2)[1]);  // deselects
  EXPECT_LT(outline(), 200);
}

TEST_F(ActionAndShapeLanesTest, TheDisclosureExpandsTheGroupIntoTwoLanes) {
  auto* zoomLabel = view->findChild<QWidget*>(QStringLiteral("zoom"));
  ASSERT_NE(zoomLabel, nullptr);
  // Searched within the label, since the button's name alone does not say which row it belongs to.
  auto* disclosure = zoomLabel->findChild<QAbstractButton*>(QStringLiteral("disclosure"));
  ASSERT_NE(disclosure, nullptr);
  EXPECT_EQ(disclosure->toolTip(), "Expand Zoom");
  QTest::mouseClick(disclosure, Qt::LeftButton);
  ASSERT_NE(row("zoom-source1"), nullptr);
  ASSERT_NE(row("zoom-source2"), nullptr);
  EXPECT_EQ(row("zoom"), nullptr);

  const QImage grab = viewport()->grab().toImage();
  saveGrabForReview(grab, "expanded-zoom");
  const QRgb background = VornaPalette::panelBackground().rgb();
  for (const auto& [key, lane] : {std::pair{"zoom-source1", kZoom1}, std::pair{"zoom-source2", kZoom2}}) {
    const QRectF block = blockViewRect(key, lane, 1);
    // Sampled 3 points in from the right end and 6 below the centre line, to read the block's fill
    // rather than its middle. Distance from the panel background shows that something is drawn
    // there at all.
    const QRgb fill = grab.pixel(QPointF(block.right() - 3, block.center().y() + 6).toPoint());
    EXPECT_GT(colourDistance(fill, background), 40) << key;
    EXPECT_GT(qBlue(fill), qRed(fill)) << key << ": the zoom lanes' blue";
  }
}

// -- Shapes --

TEST_F(ActionAndShapeLanesTest, AClickSelectsAShapeAndShowsItsHandlesASecondClears) {
  const QRectF bar = shapeViewRect(rectangle);
  EXPECT_EQ(toolTipAt(bar.center().toPoint()), "Rectangle \u2022 1.00s\u20134.50s");
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, bar.center().toPoint());
  EXPECT_EQ(model->editing().selectedShapeID(), rectangle.id);
  QImage grab = viewport()->grab().toImage();
  saveGrabForReview(grab, "shape-selected");
  // The handles are looked for 3 points inside either end of the bar. The same pixel is read again
  // after the second click, so the selection alone accounts for the difference.
  const QPoint handle = QPointF(bar.left() + 3, bar.center().y()).toPoint();
  EXPECT_GT(qGray(grab.pixel(handle)), 240) << "the start handle";
  EXPECT_GT(qGray(grab.pixel(QPointF(bar.right() - 3, bar.center().y()).toPoint())), 240) << "the end handle";

  QTest::mouseClick(viewport(), Qt::LeftButton, {}, bar.center().toPoint());
  EXPECT_FALSE(model->editing().selectedShapeID());
  grab = viewport()->grab().toImage();
  EXPECT_LT(qGray(grab.pixel(handle)), 240) << "no handles without the selection";
}

TEST_F(ActionAndShapeLanesTest, AMoveDragPreviewsThenHandsTheSnappedStartOver) {
  const QRectF bar = shapeViewRect(circle);
  const QPoint start = bar.center().toPoint();
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport(), start + QPoint(30, 0));
  QTest::mouseMove(viewport(), start + QPoint(60, 0));
  ASSERT_TRUE(area().shapeDragPreview());
  EXPECT_EQ(area().shapeDragPreview()->operation, ShapeTimelineDragPreview::Operation::move);
  // There is no snapping in this expected value, so the playhead must stay out of reach of both
  // ends of the moved circle. Changing the fixture's times can break that.
  const double dropped = 12 + 60 / pointsPerSecond();

  const QImage grab = viewport()->grab().toImage();
  saveGrabForReview(grab, "shape-drag");
  // The bar at 0.58 where the drop would put it, the accent line at its start and the pill.
  const double lineX = area().viewportXForTime(dropped);
  const QRgb accent = VornaPalette::accent().rgb();
  EXPECT_LT(colourDistance(grab.pixel(int(lineX) + 1, int(bar.center().y())), accent), 30) << "the accent line";
  const TimelineLaneRow& shapes = *row("shapes");
  // The pill starts 18 points above the shapes row and 18 points left of the accent line, so both
  // positions follow from the drop time.
  const double pillTop = area().viewportPointOf({0, shapes.top - 18}).y();
  const double pillLeft = lineX - 18;
  EXPECT_LT(colourDistance(grab.pixel(int(pillLeft) + 3, int(pillTop) + 8), accent), 30) << "the pill's left";
  int ink = 0;
  for (int x = int(pillLeft) + 6; x < int(pillLeft) + 50; ++x) {
    // Counts dark pixels along one line through the pill; its accent fill is brighter than 60, so
    // what counts is the text.
    if (qGray(grab.pixel(x, int(pillTop) + 8)) < 60) ++ink;
  }
  EXPECT_GT(ink, 4) << "the pill's black text";
  // QString::number writes a full stop in any locale, which makes it an independent check. The
  // fixed "00:" holds for a drop within the first minute.
  EXPECT_EQ(shapeDragPillText(dropped),
            "00:" + std::string(dropped < 10 ? "0" : "") + QString::number(dropped, 'f', 2).toStdString());

  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, start + QPoint(60, 0));
  ASSERT_EQ(shapeMoves.size(), 1u);
  EXPECT_NEAR(shapeMoves[0], dropped, 1e-9);
  EXPECT_NEAR(model->timeline().shapeClips[1].startTime, dropped, 1e-6);
  EXPECT_TRUE(area().shapeDragPreview()) << "until the next turn of the event loop";
  // The preview outlasts the release, so the events have to be processed before the final state is
  // examined.
  QApplication::processEvents();
  EXPECT_FALSE(area().shapeDragPreview());
  EXPECT_EQ(model->editing().selectedShapeID(), circle.id) << "a moved shape is selected, with its handles";
  const QImage after = viewport()->grab().toImage();
  // Measured from the model's clip; the fixture's `circle` still says 12 to 15 s.
  const QRectF moved = shapeViewRect(model->timeline().shapeClips[1]);
  EXPECT_GT(qGray(after.pixel(QPointF(moved.left() + 3, moved.center().y()).toPoint())), 240);
}

TEST_F(ActionAndShapeLanesTest, TheHandlesTrimWithinTheirLimits) {
  // The handles belong to a selected shape, so the circle is selected before they are pressed.
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, shapeViewRect(circle).center().toPoint());
  ASSERT_EQ(model->editing().selectedShapeID(), circle.id);
  // The start handle, pressed 3 points outside the bar: the handles take presses 4 around.
  QRectF bar = shapeViewRect(circle);
  const QPoint startHandle = QPointF(bar.left() - 3, bar.center().y()).toPoint();
  QTest::mousePress(viewport(), Qt::LeftButton, {}, startHandle);
  // 400 points would carry the start far past the shape's end at 15 s, so the limit and not the
  // mouse decides the result of 14.95.
  QTest::mouseMove(viewport(), startHandle + QPoint(400, 0));
  ASSERT_TRUE(area().shapeDragPreview());
  EXPECT_EQ(area().shapeDragPreview()->operation, ShapeTimelineDragPreview::Operation::trimStart);
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, startHandle + QPoint(400, 0));
  ASSERT_EQ(trimStarts.size(), 1u);
  EXPECT_NEAR(trimStarts[0], 15 - 0.05, 1e-9) << "0.05 s before the end";
  QApplication::processEvents();

  // The first trim moved the bar's left edge and left it 0.05 s long, so its position is read
  // again from the model.
  bar = shapeViewRect(model->timeline().shapeClips[1]);
  const QPoint endHandle = QPointF(bar.right() - 3, bar.center().y()).toPoint();
  QTest::mousePress(viewport(), Qt::LeftButton, {}, endHandle);
  QTest::mouseMove(viewport(), endHandle + QPoint(600, 0));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, endHandle + QPoint(600, 0));
  ASSERT_EQ(trimEnds.size(), 1u);
  EXPECT_NEAR(trimEnds[0], 20, 1e-9) << "the timeline's end";
  QApplication::processEvents();
  EXPECT_FALSE(area().shapeDragPreview());
}

TEST_F(ActionAndShapeLanesTest, DeactivatingTheWindowCancelsAShapeOrBlockDrag) {
  // The view has to be active first; otherwise activating the other window would take nothing away
  // from it.
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  const QPoint start = shapeViewRect(circle).center().toPoint();
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport(), start + QPoint(60, 0));
  ASSERT_TRUE(area().shapeDragPreview());
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(area().shapeDragPreview()) << "the preview goes at once";
  // The late release must find no drag to finish, and it must not pass for a click either, which
  // would select the circle.
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, start + QPoint(60, 0));
  EXPECT_TRUE(shapeMoves.empty());
  EXPECT_FALSE(model->editing().selectedShapeID()) << "and nothing is selected";

  // `other` lives until the end of the test and still holds the activation, so the view has to
  // take it back.
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  view->expandActionGroup(TimelineActionLaneGroup::zoom);
  const QPoint block = blockViewRect("zoom-source1", kZoom1, 1).center().toPoint();
  QTest::mousePress(viewport(), Qt::LeftButton, {}, block);
  QTest::mouseMove(viewport(), block + QPoint(40, 0));
  // The block's drag is interrupted by hiding the view instead of activating another window. The
  // release arrives after the view is shown again and must change nothing.
  view->hide();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, block + QPoint(40, 0));
  EXPECT_TRUE(blockMoves.empty());
  // Covers both halves of the test: neither cancelled drag has left an edit behind.
  EXPECT_TRUE(model->editing().undoStack().empty());
}

}  // namespace
}  // namespace vorna::test
