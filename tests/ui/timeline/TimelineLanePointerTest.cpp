// The lane area under the pointer and what it draws over the lanes: real mouse events through
// the window on the real workspace model, and grabs of the viewport probed where a user
// looks.

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "support/WidgetGrabs.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelineLaneOverlays.hpp"
#include "ui/timeline/TimelineModelBinding.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/EditingTestSupport.hpp"

namespace vorna::test {
namespace {

// A shown view of 1000 x 600; points are in the area's viewport, sent through the window.
struct PointerView {
  TimelinePlaceholderView view;
  PointerView() {
    applyVornaStyle(*qApp);
    applyDarkPalette(view);
    view.resize(1000, 600);
    view.show();
    // Mouse events go to the native window, which has to be on screen first. ASSERT can't be used
    // in a constructor, so a timeout is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  TimelineArea& area() { return view.area(); }
  QWidget* viewport() { return view.area().viewport(); }
  QWindow* window() { return view.windowHandle(); }
  QPoint inWindow(QPoint viewportPoint) { return viewport()->mapTo(&view, viewportPoint); }
  TimelineLaneRow row(const std::string& key) {
    // Returns a copy, which keeps the old geometry if the layout changes later, so tests fetch
    // rows after changing the inputs. An unknown key fails the test and yields the first row,
    // which needs a layout that isn't empty.
    for (const auto& row : area().laneLayout().rows) {
      if (row.key == key) return row;
    }
    ADD_FAILURE() << "no row " << key;
    return area().laneLayout().rows.front();
  }
  // A viewport point at a time, `dy` below the top of a row (its middle by default).
  QPoint at(double time, const std::string& key, std::optional<double> dy = std::nullopt) {
    // The row gives only the height, in the area's own coordinates, and the time gives x. Rounding
    // to whole pixels shifts the time a little: with 20 s on less than 1000 points, half a pixel
    // is over 0.01 s. This is why times are compared with a tolerance.
    const TimelineLaneRow r = row(key);
    const QPointF p = area().viewportPointOf({0, r.top + dy.value_or(r.height / 2)});
    return {int(std::lround(area().viewportXForTime(time))), int(std::lround(p.y()))};
  }
  int x(double time) { return int(std::lround(area().viewportXForTime(time))); }
  void move(QPoint p) { QTest::mouseMove(window(), inWindow(p)); }
  void click(QPoint p) { QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(p)); }
  // Renders the whole viewport afresh, so it can't show whether a partial repaint missed
  // something. The tests use viewport points as pixel positions, which holds at a device pixel
  // ratio of 1.
  QImage grab() { return viewport()->grab().toImage(); }
};

// The margin of 12 keeps greys out, whose channels are equal, along with faint tints: red 60 over
// green 40 passes, 45 over 40 doesn't.
bool reddened(QRgb pixel) { return qRed(pixel) > qGreen(pixel) + 12; }

class LanePointerTest : public EditingModelTest {
 protected:
  void SetUp() override {
    // The three chunks last 7, 5 and 8 s, so they meet at 7 s and 12 s and end at 20 s.
    model = pausedModel(timelineOf({7, 5, 8}), 1);
    shown = std::make_unique<PointerView>();
    binding = std::make_unique<TimelineModelBinding>(*model, shown->view);
  }
  void TearDown() override {
    // The binding was built on the model and the view, so it goes before either of them.
    binding.reset();
    shown.reset();
  }
  // Below Source 2 (without audio): lane space outside the media band and outside every
  // lane's controls.
  QPoint free(double time) {
    const TimelineLaneRow s2 = shown->row("source2");
    return shown->at(time, "source2", s2.height + 4);
  }
  std::unique_ptr<RecordingWorkspaceModel> model;
  std::unique_ptr<PointerView> shown;
  std::unique_ptr<TimelineModelBinding> binding;
};

// The start at 4 s is the anchor and the pointer supplies the other end. It may cross the anchor:
// at 2 s the band runs from 2 s to 4 s, and 6.5 s is no longer shaded.
TEST_F(LanePointerTest, AHalfSetRangeFollowsThePointer) {
  model->editing().setEditRangeStart(4);
  shown->move(free(9));
  ASSERT_TRUE(shown->view.displayedEditRange());
  // The anchor comes from the model and is exact, while the other end went through a pixel
  // position.
  EXPECT_EQ(shown->view.displayedEditRange()->first, 4);
  EXPECT_NEAR(shown->view.displayedEditRange()->second, 9, 0.05);
  QImage grab = shown->grab();
  saveGrabForReview(grab, "half-set-range");
  const int y = free(0).y();
  EXPECT_TRUE(reddened(grab.pixel(shown->x(6.5), y))) << "4 s to 9 s shaded";
  EXPECT_FALSE(reddened(grab.pixel(shown->x(3), y)));
  EXPECT_FALSE(reddened(grab.pixel(shown->x(11), y)));

  shown->move(free(2));
  grab = shown->grab();
  EXPECT_TRUE(reddened(grab.pixel(shown->x(3), y))) << "2 s to 4 s shaded";
  EXPECT_FALSE(reddened(grab.pixel(shown->x(6.5), y)));
}

// This time the end is set and the pointer has not entered, so the playback time stands in for the
// missing start.
TEST_F(LanePointerTest, WithoutHoverAHalfSetRangeRunsToTheCursor) {
  model->editing().setEditRangeEnd(10);
  model->playback().setPlaybackTime(3);
  QApplication::processEvents();
  QImage grab = shown->grab();
  const int y = free(0).y();
  EXPECT_TRUE(reddened(grab.pixel(shown->x(4), y))) << "3 s to 10 s shaded";
  EXPECT_FALSE(reddened(grab.pixel(shown->x(2), y)));
  // A playback tick repaints strips only, and the band on screen follows the cursor.
  model->playback().setPlaybackTime(1);
  QTest::qWait(50);
  const QPoint origin = shown->inWindow({0, 0});
  // Reads the pixels that are really on screen. A grab of the widget would repaint everything and
  // hide a strip that the tick failed to update.
  const QImage screen = shown->view.screen()
                            ->grabWindow(shown->view.winId(), origin.x(), origin.y(), shown->viewport()->width(),
                                         shown->viewport()->height())
                            .toImage();
  EXPECT_TRUE(reddened(screen.pixel(shown->x(2), y)));
  EXPECT_FALSE(reddened(screen.pixel(shown->x(0.5), y)));
}

// Press and release are sent apart to see the state in between: the press has moved the playhead,
// but the range gets its end only at the release.
TEST_F(LanePointerTest, AClickSeeksAtThePressAndCompletesTheRangeAtTheRelease) {
  model->editing().setEditRangeStart(4);
  QSignalSpy seeks(&model->playback(), &WorkspacePlayback::playbackTimeChanged);
  QTest::mousePress(shown->window(), Qt::LeftButton, {}, shown->inWindow(free(9)));
  EXPECT_NEAR(model->playback().playbackTime(), 9, 0.05) << "the press seeks";
  EXPECT_EQ(seeks.size(), 1);
  EXPECT_FALSE(model->editing().editRangeEnd());
  QTest::mouseRelease(shown->window(), Qt::LeftButton, {}, shown->inWindow(free(9)));
  ASSERT_TRUE(model->editing().editRangeEnd());
  EXPECT_NEAR(*model->editing().editRangeEnd(), 9, 0.05);
  EXPECT_EQ(seeks.size(), 1) << "no second seek";
}

TEST_F(LanePointerTest, WhilePlayingAClickOnlySeeks) {
  model->editing().setEditRangeStart(4);
  model->playback().togglePlayback();
  ASSERT_TRUE(model->playback().isPlaybackPlaying());
  shown->click(free(9));
  EXPECT_FALSE(model->editing().editRangeEnd());
  // The wider tolerance leaves room for playback moving on after the seek.
  EXPECT_NEAR(model->playback().playbackTime(), 9, 0.1);
}

TEST_F(LanePointerTest, PressesOnTheMediaBandBelongToTheChunks) {
  AudioRecordingAsset asset;
  asset.id = Uuid::random();
  // Only the first chunk gets audio. That is enough for the Audio row to appear, while 9 s, in the
  // second chunk, has no clip on it.
  asset.segmentID = model->timeline().segments[0].id;
  asset.relativePath = "Assets/audio-0.m4a";
  model->setAudioAssets({asset});
  ASSERT_EQ(shown->view.laneSetInputs().hasAudio, true);
  QSignalSpy seeks(&model->playback(), &WorkspacePlayback::playbackTimeChanged);
  // Source 1 at 9 s: the chunk's own click selects it and nothing seeks.
  shown->click(shown->at(9, "source1"));
  EXPECT_EQ(seeks.size(), 0);
  EXPECT_EQ(model->editing().selectedSegmentIDs().size(), 1u);
  // Without this, the selection from the click above would fail the checks for an empty one below.
  model->editing().clearSelectionOrRange();
  // The Audio row at 9 s, where the chunk has no audio clip, and the gap between the rows.
  const TimelineLaneRow s1 = shown->row("source1");
  for (QPoint p : {shown->at(9, "audio"), shown->at(9, "source1", s1.height + 4)}) {
    shown->click(p);
    EXPECT_EQ(seeks.size(), 0) << p.y();
    EXPECT_TRUE(model->editing().selectedSegmentIDs().empty()) << p.y();
  }
  // The same x outside the band seeks.
  const TimelineLaneRow audio = shown->row("audio");
  shown->click(shown->at(9, "audio", audio.height + 4));
  EXPECT_NEAR(model->playback().playbackTime(), 9, 0.05);
  // A drag from free lane space onto a chunk stops seeking there and completes nothing.
  model->editing().setEditRangeStart(2);
  // The press at 15 s seeks as usual. The playhead staying there shows that the move to 11 s no
  // longer seeks, and the range keeps its open end because the release is over a chunk.
  QTest::mousePress(shown->window(), Qt::LeftButton, {}, shown->inWindow(shown->at(15, "audio", audio.height + 4)));
  QTest::mouseMove(shown->window(), shown->inWindow(shown->at(11, "source2")));
  QTest::mouseRelease(shown->window(), Qt::LeftButton, {}, shown->inWindow(shown->at(11, "source2")));
  EXPECT_NEAR(model->playback().playbackTime(), 15, 0.05);
  EXPECT_FALSE(model->editing().editRangeEnd());
}

// Recording makes the view not editable. The click must leave the playback time alone, yet it
// still places the hover line, as does the move after it.
TEST_F(LanePointerTest, NotEditableClicksDoNothingAndTheHoverLineStillMoves) {
  model->setRecordingState(RecordingState::recording);
  const double before = model->playback().playbackTime();
  shown->click(free(6));
  EXPECT_EQ(model->playback().playbackTime(), before);
  ASSERT_TRUE(shown->view.hoverTimestamp());
  EXPECT_NEAR(*shown->view.hoverTimestamp(), 6, 0.05);
  shown->move(free(13));
  EXPECT_NEAR(*shown->view.hoverTimestamp(), 13, 0.05);
  const QImage grab = shown->grab();
  EXPECT_LT(colourDistance(grab.pixel(shown->x(13), free(0).y()), VornaPalette::accent().rgb()), 60);
}

// Records the rectangles the viewport repaints.
class PaintRecorder final : public QObject {
 public:
  // Grows with each paint event until a test clears it.
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The event is only looked at; returning false lets the viewport paint as usual.
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

TEST_F(LanePointerTest, HoverAndPlayheadMovesRepaintStripsOnly) {
  // Brings the hover line into view and lets its paints finish before the recorder starts, so that
  // they aren't counted.
  shown->move(free(5));
  QApplication::processEvents();
  PaintRecorder recorder;
  shown->viewport()->installEventFilter(&recorder);
  shown->move(free(5.5));
  QTest::qWait(30);
  ASSERT_FALSE(recorder.painted.isEmpty());
  // Half a second is less than 25 points here, so the old and the new line fit into one narrow
  // strip and the bounding box is a fair measure.
  EXPECT_LT(recorder.painted.boundingRect().width(), shown->viewport()->width() / 4);

  recorder.painted = {};
  model->playback().setPlaybackTime(2);
  QTest::qWait(30);
  ASSERT_FALSE(recorder.painted.isEmpty());
  int area = 0;
  // The old and new playhead positions can lie far apart, where a bounding box would count the
  // untouched space between them. The rectangles of a QRegion don't overlap, so their areas can be
  // added.
  for (const QRect& r : recorder.painted) area += r.width() * r.height();
  EXPECT_LT(area, shown->viewport()->width() * shown->viewport()->height() / 8);
  shown->viewport()->removeEventFilter(&recorder);
}

// -- The overlays' look, from inputs --

TimelineViewInputs paused20() {
  // One chunk fills all 20 s. Range, highlights and playback time are left for the test to set.
  TimelineViewInputs in;
  in.recordingState = RecordingState::paused;
  in.isEditable = true;
  in.timelineDuration = 20;
  in.elapsedTime = 20;
  in.segments = {{Uuid::random(), std::nullopt, 0, 20, 0}};
  return in;
}

TEST(LaneOverlays, RangeMarksHighlightsPlayheadAndFade) {
  PointerView shown;
  TimelineViewInputs in = paused20();
  in.selection.editRangeStart = 5;
  in.selection.editRangeEnd = 5.01;
  in.highlights = {{Uuid::random(), 12}};
  in.playbackTime = 16;
  shown.view.setInputs(in);
  QImage grab = shown.grab();
  saveGrabForReview(grab, "lane-overlays");
  const int y = shown.at(0, "layout").y();
  // 9 s is clear of the range at 5 s, the highlight at 12 s and the playhead at 16 s, so this is
  // the plain lane colour.
  const QRgb background = grab.pixel(shown.x(9), y);

  // A 0.01 s range is 2 points wide: the band and its two marks cover 5 s to 2 points on.
  const double x5 = shown.area().viewportXForTime(5);
  EXPECT_TRUE(reddened(grab.pixel(int(std::floor(x5)), y)));
  EXPECT_TRUE(reddened(grab.pixel(int(std::floor(x5)) + 1, y)));
  // The probes keep a few pixels away from the band, because its start at 5 s may fall within a
  // pixel.
  EXPECT_FALSE(reddened(grab.pixel(int(std::floor(x5)) + 4, y)));
  EXPECT_FALSE(reddened(grab.pixel(int(std::floor(x5)) - 2, y)));

  // The highlight: 2 points of yellow from its time.
  const int xh = shown.x(12);
  EXPECT_LT(colourDistance(grab.pixel(xh, y), VornaPalette::highlight().rgb()), 40);
  EXPECT_LT(colourDistance(grab.pixel(xh + 1, y), VornaPalette::highlight().rgb()), 40);
  EXPECT_GT(colourDistance(grab.pixel(xh + 4, y), VornaPalette::highlight().rgb()), 80);

  // The playhead: white, with a glow that fades out a few points away.
  const int xp = int(std::floor(shown.area().viewportXForTime(16)));
  EXPECT_GT(qGray(grab.pixel(xp, y)), 240);
  const int near = qGray(grab.pixel(xp - 2, y));
  const int far = qGray(grab.pixel(xp - 8, y));
  EXPECT_GT(near, qGray(background) + 8) << "the glow";
  EXPECT_LT(near, 200);
  EXPECT_LE(std::abs(far - qGray(background)), 3) << "no glow 8 points away";

  // The bottom fade darkens the playhead over the last 16 points.
  const int bottom = shown.viewport()->height() - 1;
  // Both pixels are in the playhead's column. The one 30 points higher lies above the fade, so the
  // difference is the fade's alone.
  EXPECT_LT(qGray(grab.pixel(xp, bottom)), qGray(grab.pixel(xp, bottom - 30)) - 60);

  // Marks past the display sit at the track's end.
  in.selection.editRangeStart = 2;
  in.selection.editRangeEnd = 40;
  shown.view.setInputs(in);
  grab = shown.grab();
  const TimelineAreaScale s = shown.area().scale();
  const int end = int(std::lround(s.trackStart() + s.contentWidth));
  ASSERT_EQ(end, shown.viewport()->width()) << "at zoom 0 the track ends at the viewport's edge";
  // 40 s is cut to the track's end, which is also the edge of the viewport. A mark drawn from
  // there to the right would not be seen, so it has to lie to the left of the end.
  EXPECT_GT(qRed(grab.pixel(end - 1, y)), 180) << "the Out mark, inside the track";
  EXPECT_TRUE(reddened(grab.pixel(end - 2, y)));
}

// Only what differs between the old and new band needs painting, plus some room around the line.
// When the end goes from 300 to 320, x 333 is still covered, but 100 and 200 look the same as
// before and stay out. When the pointer crosses the anchor at 100, both sides change. With nothing
// moved, even the line's own column stays out.
TEST(LaneOverlays, ChangeRegionCoversWhatMoved) {
  using Band = std::optional<std::pair<double, double>>;
  struct Case {
    const char* what;
    std::optional<double> oldLine, newLine;
    Band oldBand, newBand;
    std::vector<double> covered, notCovered;  // x at the middle height
  } cases[] = {
      {"the band's end moves right", 300, 320, Band{{100, 300}}, Band{{100, 320}}, {300, 310, 320, 333}, {100, 200}},
      {"the band's end moves left", 320, 300, Band{{100, 320}}, Band{{100, 300}}, {300, 310, 320}, {100, 200}},
      {"the pointer crosses the anchor", 150, 50, Band{{100, 150}}, Band{{50, 100}}, {50, 75, 100, 125, 150}, {200}},
      {"the hover appears: the band leaves the cursor",
       std::nullopt,
       300,
       Band{{100, 600}},
       Band{{100, 300}},
       {300, 450, 600},
       {100, 200}},
      {"nothing moved", 300, 300, Band{{100, 300}}, Band{{100, 300}}, {}, {100, 300}},
  };
  for (const Case& c : cases) {
    const QRegion region = overlayChangeRegion(c.oldLine, c.newLine, c.oldBand, c.newBand, 50, 400);
    for (double x : c.covered) EXPECT_TRUE(region.contains(QPoint(int(x), 200))) << c.what << " " << x;
    for (double x : c.notCovered) EXPECT_FALSE(region.contains(QPoint(int(x), 200))) << c.what << " " << x;
    // The region must also stay below the ruler: at a column that is covered at height 200, height
    // 20 is not.
    EXPECT_FALSE(region.contains(QPoint(int(c.covered.empty() ? 0 : c.covered[0]), 20))) << c.what << ": the ruler";
  }
}

TEST(LaneOverlays, DropIndicatorIsCentredOnItsMarker) {
  PointerView shown;
  TimelineViewInputs in = paused20();
  const Uuid second = Uuid::random();
  in.segments = {{Uuid::random(), std::nullopt, 0, 8, 0}, {second, std::nullopt, 8, 20, 8}};
  shown.view.setInputs(in);
  TimelineViewActions actions;
  // These fixed answers put the marker at 4 s wherever the drag is, so the position to probe is
  // known.
  actions.segmentIDsToDrag = [](const Uuid& id) { return std::set<Uuid>{id}; };
  actions.segmentDropIndex = [](const std::set<Uuid>&, double) { return std::optional<std::ptrdiff_t>(0); };
  actions.segmentDropMarkerTime = [](const std::set<Uuid>&, std::ptrdiff_t) { return std::optional<double>(4); };
  shown.view.setActions(actions);
  shown.view.updateChunkDrag(in.segments[1], 100, shown.area().scale().contentWidth, -200);
  QApplication::processEvents();
  const QImage grab = shown.grab();
  saveGrabForReview(grab, "drop-indicator");
  const double x = shown.area().viewportXForTime(4);
  const int y = shown.at(0, "layout").y();
  const QRgb accent = VornaPalette::accent().rgb();
  EXPECT_LT(colourDistance(grab.pixel(int(std::floor(x)), y), accent), 30) << "the line";
  // The band is tinted on both sides alike, and fades beyond its 10 points.
  const QRgb left = grab.pixel(int(std::floor(x - 4)), y);
  // Pixel column n spans n to n + 1. Column x - 4 therefore reaches from 4 to 3 points left of the
  // marker, and x + 3 is its mirror image on the right. Equal offsets would compare different
  // distances.
  const QRgb right = grab.pixel(int(std::floor(x + 3)), y);
  EXPECT_GT(qGreen(left), qRed(left) + 20);
  EXPECT_LE(std::abs(qGreen(left) - qGreen(right)), 12);
  // 14 points lie outside the tinted band, so the green must be weaker there than at 3 points.
  EXPECT_LT(qGreen(grab.pixel(int(std::floor(x + 14)), y)), qGreen(right));
}

}  // namespace
}  // namespace vorna::test
