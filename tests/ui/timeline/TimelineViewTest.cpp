// The timeline view as a user meets it: the real view on the test X server, bound to the real
// workspace model where the model offers the operation, driven by QTest and read back by
// grab().

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/WidgetGrabs.hpp"
#include "ui/style/InWindowSheet.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelineFittedLabel.hpp"
#include "ui/timeline/TimelineHeaderBar.hpp"
#include "ui/timeline/TimelineModelBinding.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/EditingTestSupport.hpp"

namespace vorna::test {
namespace {

// Looks for a plain label first, then for a fitted one, whose text() is the full text even when a
// shortened form is drawn. A name that is not found gives a marker string, so the comparison in
// the test fails with a readable value.
QString textOf(const QWidget& root, const char* name) {
  if (const auto* label = root.findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
  if (const auto* fitted = root.findChild<TimelineFittedLabel*>(QString::fromLatin1(name))) return fitted->text();
  return QStringLiteral("<missing>");
}

// Finds a button by its object name. The check is an EXPECT because ASSERT needs a function that
// returns void; it puts the missing name into the log.
QPushButton& button(const QWidget& root, const char* name) {
  auto* b = root.findChild<QPushButton*>(QString::fromLatin1(name));
  EXPECT_NE(b, nullptr) << name;
  return *b;
}

// A shown view of 1000 x 600 with animations of nothing.
struct ShownView {
  TimelinePlaceholderView view;
  explicit ShownView(QSize size = {1000, 600}) {
    applyVornaStyle(*qApp);
    applyDarkPalette(view);
    view.resize(size);
    view.show();
    // Geometry and grabs are meaningful only once the view is exposed. A constructor cannot use
    // ASSERT, so a failure is recorded here and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  TimelineArea& area() { return view.area(); }
  QWidget* viewport() { return view.area().viewport(); }
  // Viewport point of a time on the ruler or at a lane row's middle.
  QPoint rulerPoint(double time) { return {int(std::lround(area().viewportXForTime(time))), 17}; }
  // Takes the x from the time and the y from the row's middle, turned from content into viewport
  // coordinates, so the point stays right after scrolling. The row must be in the current layout:
  // an unknown key records a failure and gives the point 0, 0.
  QPoint lanePoint(double time, const std::string& key) {
    for (const auto& row : area().laneLayout().rows) {
      if (row.key == key) {
        const QPointF p = area().viewportPointOf({0, row.top + row.height / 2});
        return {int(std::lround(area().viewportXForTime(time))), int(std::lround(p.y()))};
      }
    }
    ADD_FAILURE() << "no row " << key;
    return {};
  }
};

// The smallest editable state for tests that feed the view directly: a paused take with one chunk
// that covers the whole duration. Tests change single fields of the result and set it again.
TimelineViewInputs pausedInputs(double duration) {
  TimelineViewInputs in;
  in.recordingState = RecordingState::paused;
  in.isEditable = true;
  in.timelineDuration = duration;
  in.elapsedTime = duration;
  in.segments = {{Uuid::random(), std::nullopt, 0, duration, 0}};
  return in;
}

// Binds the shown view to a real model with chunks at 0 to 7, 7 to 12 and 12 to 20 seconds. The
// ids are kept in that first order, so tests can name a chunk by its index and recognise it after
// a move.
class TimelineModelViewTest : public EditingModelTest {
 protected:
  void SetUp() override {
    model = pausedModel(timelineOf({7, 5, 8}));
    shown = std::make_unique<ShownView>();
    binding = std::make_unique<TimelineModelBinding>(*model, shown->view);
    ids = segmentIDs(model->timeline());
  }
  void TearDown() override {
    // The binding refers to the view inside shown and to the model, so it has to go before the
    // view does.
    binding.reset();
    shown.reset();
  }
  std::unique_ptr<RecordingWorkspaceModel> model;
  std::unique_ptr<ShownView> shown;
  std::unique_ptr<TimelineModelBinding> binding;
  std::vector<Uuid> ids;
};

TEST_F(TimelineModelViewTest, HeaderAndToolbarFollowTheModel) {
  auto& view = shown->view;
  EXPECT_EQ(textOf(view, "status"), "00:00 / 00:20");
  EXPECT_EQ(textOf(view, "selectionSummary"), "No range");
  EXPECT_TRUE(view.toolbar().isVisible());
  EXPECT_TRUE(button(view, "playPause").isEnabled());
  EXPECT_FALSE(button(view, "undo").isEnabled());

  // The transport flag is set directly, without a click, to show that the header follows the
  // model. During playback undo disappears, whereas the editing buttons listed below stay in place
  // and are only disabled.
  model->playback().setIsPlaybackPlaying(true);
  EXPECT_EQ(button(view, "playPause").text(), "Pause");
  EXPECT_EQ(button(view, "playPause").property("symbolName").toString(), "pause.fill");
  EXPECT_FALSE(button(view, "undo").isVisible());
  for (const char* name : {"highlight", "trimStart", "trimEnd", "delete", "cut", "in", "out"}) {
    EXPECT_FALSE(button(view, name).isEnabled()) << name;
  }
  model->playback().setIsPlaybackPlaying(false);

  // While recording there is nothing to play or edit, so the controls go and the status changes
  // its form: elapsed time and number of actions in place of position and duration.
  model->setRecordingState(RecordingState::recording);
  EXPECT_FALSE(view.toolbar().isVisible());
  EXPECT_FALSE(button(view, "playPause").isVisible());
  EXPECT_EQ(textOf(view, "status"), "00:20 / 0 actions");

  model->setRecordingState(RecordingState::idle);
  model->setTimeline(timelineOf({}));
  // The elapsed time is put back to 0 as well as the timeline, because this form of the status
  // shows it rather than the timeline's duration.
  model->setElapsedTime(0);
  EXPECT_EQ(textOf(view, "status"), "00:00 / 0 actions");
}

TEST_F(TimelineModelViewTest, ClickSelectsCtrlAddsAndTheSummaryFollows) {
  QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->lanePoint(9, "source1"));
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{ids[1]}));
  EXPECT_EQ(textOf(shown->view, "selectionSummary"), "Chunk 00:07 - 00:12 \u00B7 5.0s");
  EXPECT_EQ(model->playback().playbackTime(), 0) << "a press on a chunk does not seek";

  // The third chunk, 12 to 20, is next to the selected second one, so Ctrl adds it. The summary
  // then spans both, from 7 to 20, which gives the 13.0 seconds.
  QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::ControlModifier, shown->lanePoint(15, "source2"));
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{ids[1], ids[2]}));
  EXPECT_EQ(textOf(shown->view, "selectionSummary"), "Group selected 00:07 - 00:20 \u00B7 13.0s");

  // The first chunk is not adjacent to the third once the second is dropped.
  QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->lanePoint(15, "source1"));
  // Only the third chunk is selected at this point, and the second lies between it and the first.
  // The Ctrl click is refused: the selection stays as it was and the status says why.
  QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::ControlModifier, shown->lanePoint(2, "source1"));
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{ids[2]}));
  EXPECT_EQ(model->restore().autosaveStatus(), WorkspaceEditing::selectAdjacentChunksStatus);
}

// The summary between the toolbar's buttons is one line that shrinks to 0.8 of its size
// before it is cut: the grab shows the whole text inside the label, never clipped at its
// edges.
TEST_F(TimelineModelViewTest, TheSelectionSummaryShrinksBeforeItIsCut) {
  auto& view = shown->view;
  QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->lanePoint(9, "source1"));
  QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::ControlModifier, shown->lanePoint(15, "source2"));
  const QString text = QStringLiteral("Group selected 00:07 - 00:20 \u00B7 13.0s");
  auto* summary = view.findChild<TimelineFittedLabel*>(QStringLiteral("selectionSummary"));
  ASSERT_NE(summary, nullptr);
  ASSERT_EQ(summary->text(), text);
  // The label's full-size font is rebuilt here to measure the text at its natural width. The case
  // widths are shares of that measure, so they hold for whatever font the machine has.
  const QFont font = monospacedDigitsFont(textStylePixelSize(TextStyle::caption), TextWeight::medium);
  const double fullWidth = QFontMetricsF(font).horizontalAdvance(text);
  // The width taken by everything but the summary. Adding a wanted label width to it gives the
  // view width that should produce that label.
  const int besideSummary = view.width() - summary->width();

  struct Case {
    const char* what;
    double widthShare;  // of the text's width at full size
    bool cut;
  };
  // At 0.88 of its natural width the text still fits by shrinking, since that is above the 0.8
  // limit. At 0.6 even the smallest size is too wide, so the end must be cut too.
  const Case cases[] = {
      {"room for all of it", 1.3, false},
      {"shrunk", 0.88, false},
      {"shrunk to 0.8, then cut", 0.6, true},
  };
  for (const Case& c : cases) {
    const int target = int(std::lround(fullWidth * c.widthShare));
    view.resize(besideSummary + target, view.height());
    // The resize reaches the label through the window and the layout, so the test waits for it.
    // Two points of difference are accepted; a label that never gets near the target stops the
    // test, since later checks would judge the wrong width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(summary->width() - target) <= 2; }, 5000))
        << c.what << ": " << summary->width() << " for " << target;
    const double size = summary->shownPixelSize();
    // Half a pixel of slack allows for rounding of the shrunk size.
    EXPECT_GE(size, 0.8 * font.pixelSize() - 0.5) << c.what;
    // The character is the ellipsis: it must appear in the cut case and in no other.
    EXPECT_EQ(summary->shownText().endsWith(QChar(0x2026)), c.cut) << c.what;
    if (!c.cut) {
      EXPECT_EQ(summary->shownText(), text) << c.what;
    }
    if (c.widthShare < 1) {
      EXPECT_LT(size, font.pixelSize()) << c.what;
    }

    // The text's ink, on the toolbar's dark background, keeps off both edges of the label.
    const QImage grab = view.grab().toImage().copy(QRect(summary->mapTo(&view, QPoint(0, 0)), summary->size()));
    // Starts as an empty span, with the first column past the right edge and the last before the
    // left. If no pixel is bright enough, last stays at -1 and the check after the scan reports
    // that no text was drawn.
    int first = grab.width(), last = -1;
    for (int x = 0; x < grab.width(); ++x)
      for (int y = 0; y < grab.height(); ++y)
        if (qGray(grab.pixel(x, y)) > 110) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    ASSERT_GE(last, 0) << c.what << ": no text drawn";
    // Ink in the outermost column would mean that a glyph runs on beyond the label, so one free
    // column is required on each side.
    EXPECT_GT(first, 0) << c.what << ": clipped on the left";
    EXPECT_LT(last, grab.width() - 1) << c.what << ": clipped on the right";
    saveGrabForReview(view.toolbar().grab().toImage(),
                      QStringLiteral("selection-summary-") + QString::number(int(c.widthShare * 100)));
  }
}

TEST_F(TimelineModelViewTest, DraggingAChunkMovesItWithOneUndoStep) {
  auto* viewport = shown->viewport();
  const QPoint start = shown->lanePoint(3, "source1");
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport, start + QPoint(3, 0));
  EXPECT_FALSE(shown->view.chunkDragState()) << "under 5 points is still a click";
  const QPoint end = shown->lanePoint(19.5, "source1");
  // A stop halfway carries the pointer past the 5-point threshold, so the drag is already running
  // when the last move picks the place to drop.
  QTest::mouseMove(viewport, QPoint((start.x() + end.x()) / 2, start.y()));
  QTest::mouseMove(viewport, end);
  ASSERT_TRUE(shown->view.chunkDragState());
  EXPECT_EQ(shown->view.chunkDragState()->segmentIDs, (UuidSet{ids[0]}));
  // The press began on a chunk that was not selected. The drag takes along what is selected, so
  // that chunk has to become the selection before it can move.
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{ids[0]})) << "an unselected chunk is selected first";
  ASSERT_TRUE(shown->view.chunkDragState()->targetInsertionIndex);

  // The drop indicator stands at the marker time, in the accent colour.
  const auto marker = model->editing().segmentDropMarkerTime(shown->view.chunkDragState()->segmentIDs,
                                                             *shown->view.chunkDragState()->targetInsertionIndex);
  ASSERT_TRUE(marker);
  const QImage grab = viewport->grab().toImage();
  const int x = int(std::lround(shown->area().viewportXForTime(*marker)));
  // From the middle of the layout row, half a track height up reaches the row's top edge, and 4
  // more points reach the gap above it. No chunk or block covers the indicator's colour there.
  const QPoint gap =
      shown->lanePoint(*marker, "layout") - QPoint(0, int(shown->area().laneLayout().trackHeight / 2) + 4);
  // A drop after the last chunk puts the marker at the very end of the timeline, where its rounded
  // column can fall outside the image, so the column is held to the last one.
  EXPECT_LT(colourDistance(grab.pixel(std::min(x, grab.width() - 1), gap.y()), VornaPalette::accent().rgb()), 40);

  QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
  EXPECT_FALSE(shown->view.chunkDragState());
  // The first chunk now stands last. The same order is then read from the saved project, which
  // shows that the drop was stored and not only displayed.
  EXPECT_EQ(segmentIDs(model->timeline()), (std::vector<Uuid>{ids[1], ids[2], ids[0]}));
  EXPECT_EQ(segmentIDs(savedTimeline()), (std::vector<Uuid>{ids[1], ids[2], ids[0]}));
  // The many mouse moves leave no trace on the stack: only the release edits, so a single click on
  // undo restores the first order.
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
  EXPECT_TRUE(button(shown->view, "undo").isEnabled());
  button(shown->view, "undo").click();
  EXPECT_EQ(segmentIDs(model->timeline()), ids);
}

TEST_F(TimelineModelViewTest, ReleaseDuringPlaybackMovesNothing) {
  auto* viewport = shown->viewport();
  const QPoint start = shown->lanePoint(3, "source1");
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport, start + QPoint(40, 0));
  QTest::mouseMove(viewport, shown->lanePoint(19.5, "source1"));
  ASSERT_TRUE(shown->view.chunkDragState());
  // Playback starts while the button is still down. The release must end the drag without applying
  // the target it had already found, so neither the order nor the undo stack changes.
  model->playback().setIsPlaybackPlaying(true);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown->lanePoint(19.5, "source1"));
  EXPECT_FALSE(shown->view.chunkDragState());
  EXPECT_EQ(segmentIDs(model->timeline()), ids);
  EXPECT_TRUE(model->editing().undoStack().empty());
}

TEST_F(TimelineModelViewTest, PlaceholderChunkTakesNoSelection) {
  model->setTimeline(timelineOf({}));
  TimelineProject timeline = model->timeline();
  // A duration without any segments is what makes the view show a placeholder chunk. The timeline
  // is emptied first, so that none of the fixture's chunks is left.
  timeline.duration = 12;
  model->setTimeline(timeline);
  ASSERT_TRUE(shown->view.displayedChunks().isPlaceholder);
  // The click lands in the middle of the placeholder. It stands for no segment of the model, so
  // there is nothing to select.
  QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->lanePoint(6, "source1"));
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
}

TEST_F(TimelineModelViewTest, MuteButtonSavesWithTheRecoveryFlagOfTheState) {
  AudioRecordingAsset asset;
  asset.id = Uuid::random();
  // Ties the sound to the first chunk. The same link is what lets the audio lane name that chunk's
  // id at the end of the test.
  asset.segmentID = ids[0];
  asset.relativePath = "Assets/audio-x.m4a";
  model->setAudioAssets({asset});
  auto* mute = shown->view.findChild<QAbstractButton*>(QStringLiteral("mute"));
  ASSERT_NE(mute, nullptr);
  EXPECT_EQ(mute->property("symbolName").toString(), "speaker.wave.2.fill");
  EXPECT_EQ(mute->toolTip(), "Mute audio");
  QTest::mouseClick(mute, Qt::LeftButton);
  EXPECT_TRUE(model->isAudioMuted());
  EXPECT_FALSE(savedRecovery().needsRecovery);
  // The button is looked up again after the click, so the check does not depend on the view having
  // kept the same widget.
  mute = shown->view.findChild<QAbstractButton*>(QStringLiteral("mute"));
  EXPECT_EQ(mute->property("symbolName").toString(), "speaker.slash.fill");
  EXPECT_EQ(mute->toolTip(), "Unmute audio");

  model->setRecordingState(RecordingState::recording);
  QTest::mouseClick(mute, Qt::LeftButton);
  EXPECT_FALSE(model->isAudioMuted());
  // The same click saves a different flag now. A paused project was stored as needing no recovery,
  // but saving in the middle of a recording must keep the mark that the take is unfinished.
  EXPECT_TRUE(savedRecovery().needsRecovery);
  // While recording the audio lane shows the take's assets.
  ASSERT_EQ(shown->view.inputs().audioClips.size(), 1u);
  EXPECT_EQ(shown->view.inputs().audioClips[0].segment.id, ids[0]);
}

TEST_F(TimelineModelViewTest, GroupExpandsFromItsLabel) {
  auto* frame = shown->view.findChild<QWidget*>(QStringLiteral("framing"));
  ASSERT_NE(frame, nullptr);
  auto* disclosure = frame->findChild<QAbstractButton*>(QStringLiteral("disclosure"));
  EXPECT_EQ(disclosure->toolTip(), "Expand Frame");
  QTest::mouseClick(disclosure, Qt::LeftButton);
  // This row exists only while the group is open, so finding it proves the expansion. Its own
  // disclosure button offers the way back.
  auto* s1 = shown->view.findChild<QWidget*>(QStringLiteral("framing-source1"));
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->findChild<QAbstractButton*>(QStringLiteral("disclosure"))->toolTip(), "Collapse Frame");
  EXPECT_EQ(shown->view.expandedActionGroups(), std::set<TimelineActionLaneGroup>{TimelineActionLaneGroup::framing});

  auto* all = shown->view.findChild<QToolButton*>(QStringLiteral("allGroups"));
  // One group is already open, and the first click opens the others instead of closing it, as the
  // changed symbol and tooltip show. The second click then closes all of them, the framing group
  // included.
  QTest::mouseClick(all, Qt::LeftButton);
  EXPECT_EQ(all->property("symbolName").toString(), "chevron.up");
  EXPECT_EQ(all->toolTip(), "Collapse action groups");
  QTest::mouseClick(all, Qt::LeftButton);
  EXPECT_TRUE(shown->view.expandedActionGroups().empty());
}

TEST_F(TimelineModelViewTest, GrabShowsChunksPlayheadAndLabelsOnTheirLanes) {
  model->playback().setPlaybackTime(10);
  model->editing().setEditRangeStart(2);
  model->editing().setEditRangeEnd(5);
  // Handles pending events first, so that the grab is taken after the view has caught up with the
  // three changes.
  QApplication::processEvents();
  const QImage grab = shown->viewport()->grab().toImage();
  grab.save(QString::fromStdString((dir / "timeline.png").string()));
  // The sample times keep clear of everything drawn over the chunks: 8.5 and 17 are away from the
  // playhead at 10 and outside the edit band from 2 to 5.
  const QPoint s1 = shown->lanePoint(8.5, "source1");
  const QPoint s2 = shown->lanePoint(17, "source2");
  EXPECT_LT(colourDistance(grab.pixel(s1), VornaPalette::source1().rgb()), 80);
  EXPECT_LT(colourDistance(grab.pixel(s2), VornaPalette::source2().rgb()), 80);
  const int playheadX = int(std::lround(shown->area().viewportXForTime(10)));
  int brightest = 0;
  // Takes the brightest of three neighbouring columns, since rounding can put the line one column
  // to either side of the computed one.
  for (int dx = -1; dx <= 1; ++dx) brightest = std::max(brightest, qGray(grab.pixel(playheadX + dx, s1.y())));
  EXPECT_GT(brightest, 240) << "the white playhead";
  // The edit band tints the lanes between In and Out redder than outside.
  const QPoint inBand = shown->lanePoint(3.5, "layout");
  const QPoint outside = shown->lanePoint(15, "layout");
  // Both points are on the same lane, so their difference comes from the band. Comparing red minus
  // green detects the tint without fixing its exact colour or strength.
  EXPECT_GT(qRed(grab.pixel(inBand)) - qGreen(grab.pixel(inBand)),
            qRed(grab.pixel(outside)) - qGreen(grab.pixel(outside)));
  // Each label sits at its lane's height.
  for (const char* key : {"source1", "source2", "layout", "zoom", "framing"}) {
    const auto* row = shown->view.findChild<QWidget*>(QString::fromLatin1(key));
    ASSERT_NE(row, nullptr) << key;
    const QPoint centre = row->mapTo(shown->viewport(), row->rect().center());
    // The labels and the lanes are placed separately, so their middles are compared with a small
    // tolerance for rounding.
    EXPECT_NEAR(centre.y(), shown->lanePoint(0, key).y(), 2.5) << key;
  }
}

// -- Inputs without a model: the callbacks the model does not offer yet --

struct Recorded {
  std::vector<double> scrubs;
  std::vector<double> seeks;
  std::vector<std::pair<double, double>> cuts;
  std::vector<std::string> calls;
};

// Makes actions that only write down what the view asked for. The lambdas keep a reference to the
// record, so it must exist whenever the view may call them. Trimming the end has an action of its
// own, while trimming the start arrives as a cut.
TimelineViewActions recordingActions(Recorded& r) {
  TimelineViewActions a;
  a.scrub = [&r](double t) { r.scrubs.push_back(t); };
  a.seek = [&r](double t) { r.seeks.push_back(t); };
  a.cutRange = [&r](double s, double e) { r.cuts.emplace_back(s, e); };
  // Leaves times unsnapped, so a test can expect the very time it pointed at.
  a.snappedTime = [](double t) { return t; };
  a.deleteSelectedShape = [&r] { r.calls.push_back("shape"); };
  a.deleteSelectedActionBlock = [&r] { r.calls.push_back("block"); };
  a.trimTimelineEnd = [&r] { r.calls.push_back("trim end"); };
  a.completeEditRange = [&r](double t) {
    // Rounds to whole seconds, because the time comes from a pixel and is seldom exact. A click
    // near 5 is recorded as "complete 5".
    r.calls.push_back(std::string("complete ").append(std::to_string(std::lround(t))));
  };
  return a;
}

TEST(TimelineView, RulerScrubsAndHovers) {
  ShownView shown;
  Recorded r;
  shown.view.setActions(recordingActions(r));
  shown.view.setInputs(pausedInputs(20));
  auto* viewport = shown.viewport();

  QTest::mouseClick(viewport, Qt::LeftButton, {}, shown.rulerPoint(6));
  // One click scrubs twice, on the press and on the release, and both give the same time because
  // the pointer did not move between them.
  ASSERT_EQ(r.scrubs.size(), 2u);
  EXPECT_EQ(r.scrubs[0], r.scrubs[1]);
  // Twenty seconds over somewhat less than 1000 points make about 0.02 seconds a point, so the
  // tolerance of 0.05 covers the rounding to a pixel.
  EXPECT_NEAR(r.scrubs[0], 6, 0.05);

  r.scrubs.clear();
  QTest::mousePress(viewport, Qt::LeftButton, {}, shown.rulerPoint(2));
  QTest::mouseMove(viewport, shown.rulerPoint(4));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown.rulerPoint(8));
  ASSERT_EQ(r.scrubs.size(), 3u);
  EXPECT_NEAR(r.scrubs[1], 4, 0.05);
  EXPECT_NEAR(r.scrubs[2], 8, 0.05);

  // No button is held any more, so this move only hovers. The size of the scrub record was checked
  // before it.
  QTest::mouseMove(viewport, shown.rulerPoint(12));
  ASSERT_TRUE(shown.view.hoverTimestamp());
  EXPECT_NEAR(*shown.view.hoverTimestamp(), 12, 0.05);
  // The leave event is sent by hand, so the test does not depend on where the real pointer goes.
  // Without clearing, the hover line would stay after the pointer had gone.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&shown.view, &leave);
  EXPECT_FALSE(shown.view.hoverTimestamp());
}

TEST(TimelineView, TrackPressSeeksAndCompletesAHalfSetRange) {
  ShownView shown;
  Recorded r;
  shown.view.setActions(recordingActions(r));
  TimelineViewInputs in = pausedInputs(20);
  shown.view.setInputs(in);
  // The gap below the Source 2 row is empty lane space.
  const auto& rows = shown.area().laneLayout().rows;
  // Four points below the bottom of the second row is between two lanes, so the press hits no
  // chunk or block that would handle it in its own way.
  const QPointF gap = shown.area().viewportPointOf({0, rows[1].top + rows[1].height + 4});
  const QPoint at(int(std::lround(shown.area().viewportXForTime(5))), int(gap.y()));
  QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(r.seeks.size(), 2u);
  EXPECT_NEAR(r.seeks[0], 5, 0.05);

  // With an In point and no Out point the release changes its meaning: it completes the range at 5
  // instead of seeking a second time. The press still seeks, hence one seek where there were two.
  in.selection.editRangeStart = 2;
  shown.view.setInputs(in);
  r.seeks.clear();
  QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(r.seeks.size(), 1u) << "the press seeks, the release completes the range";
  EXPECT_EQ(r.calls, std::vector<std::string>{"complete 5"});
}

TEST(TimelineView, ToolbarEnableRulesAndDeletePrecedence) {
  ShownView shown;
  Recorded r;
  shown.view.setActions(recordingActions(r));
  struct Case {
    double in, out;
    // A range must be at least 0.05 seconds long to be cut: 0.04 and 0.049 are refused. The cases
    // at exactly 0.05 guard against rounding, since 7.75 - 7.70 comes out just below 0.05 in
    // doubles and must still count.
    bool enabled;
  } cases[] = {{1.00, 1.04, false},    {1.00, 1.05, true}, {12.30, 12.35, true},
               {12.30, 12.349, false}, {7.70, 7.75, true}, {12.30, 12.36, true}};
  for (const Case& c : cases) {
    TimelineViewInputs in = pausedInputs(20);
    in.selection.editRangeStart = c.in;
    in.selection.editRangeEnd = c.out;
    shown.view.setInputs(in);
    EXPECT_EQ(button(shown.view, "cut").isEnabled(), c.enabled) << c.in << " " << c.out;
  }
  // The loop leaves its last case in the view, 12.30 to 12.36, so this click cuts that range. The
  // times must arrive unchanged, which is why they are compared exactly.
  button(shown.view, "cut").click();
  ASSERT_EQ(r.cuts.size(), 1u);
  EXPECT_EQ(r.cuts[0], std::make_pair(12.30, 12.36));

  TimelineViewInputs in = pausedInputs(20);
  in.currentTime = 4;
  // Three things could be deleted at once here. The flags are dropped one by one between the
  // clicks, so each click shows what comes next: the shape, then the action block, then the
  // selected chunks.
  in.selection.selectedSegmentsRange = TimeSpan{0, 20};
  in.canDeleteSelectedShape = true;
  in.canDeleteSelectedActionBlock = true;
  shown.view.setInputs(in);
  button(shown.view, "delete").click();
  in.canDeleteSelectedShape = false;
  shown.view.setInputs(in);
  button(shown.view, "delete").click();
  in.canDeleteSelectedActionBlock = false;
  shown.view.setInputs(in);
  button(shown.view, "delete").click();
  EXPECT_EQ(r.calls, (std::vector<std::string>{"shape", "block"}));
  // The third delete is not in the list of calls, because deleting chunks arrives as a cut of
  // their range. It follows the cut made by the button earlier.
  ASSERT_EQ(r.cuts.size(), 2u);
  button(shown.view, "trimStart").click();
  button(shown.view, "trimEnd").click();
  // Trimming the start is a cut from 0 to the current time of 4. It is the third cut, so the
  // deletion of the chunks is now the one before the last.
  EXPECT_EQ(r.cuts.back(), std::make_pair(0.0, 4.0));
  EXPECT_EQ(r.cuts[r.cuts.size() - 2], std::make_pair(0.0, 20.0)) << "the selected chunks";
  EXPECT_EQ(r.calls.back(), "trim end");
}

TEST(TimelineView, ZoomControlsAndWheel) {
  ShownView shown;
  shown.view.setInputs(pausedInputs(600));
  auto* zoomIn = shown.view.findChild<QToolButton*>(QStringLiteral("zoomIn"));
  auto* zoomOut = shown.view.findChild<QToolButton*>(QStringLiteral("zoomOut"));
  auto* bar = shown.area().horizontalScrollBar();
  EXPECT_FALSE(zoomOut->isEnabled());
  // At zoom 0 the whole timeline fits the width, however long it is, so there is nothing to scroll
  // and nothing further to zoom out.
  EXPECT_EQ(bar->maximum(), 0);

  // At zoom 0 the wheel is left to the area (nothing scrolls sideways).
  const QPoint middle = shown.viewport()->rect().center();
  QWheelEvent wheel0(middle, shown.viewport()->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(shown.viewport(), &wheel0);
  EXPECT_EQ(bar->value(), 0);

  // Eight steps of 0.08 make 0.64, which the slider holds in thousandths as 640. Five more would
  // reach 1.04, so the zoom stops at 1 and the button goes off.
  for (int i = 0; i < 8; ++i) QTest::mouseClick(zoomIn, Qt::LeftButton);
  EXPECT_NEAR(shown.view.timelineZoom(), 0.64, 1e-9);
  EXPECT_EQ(shown.area().zoomSlider().value(), 640);
  for (int i = 0; i < 5; ++i) QTest::mouseClick(zoomIn, Qt::LeftButton);
  EXPECT_EQ(shown.view.timelineZoom(), 1.0);
  EXPECT_FALSE(zoomIn->isEnabled());
  EXPECT_GT(bar->maximum(), 0);

  // The same notch as before, now with a range to scroll through. A vertical wheel moves the
  // timeline sideways, and must not also scroll the lanes.
  QWheelEvent wheel(middle, shown.viewport()->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  EXPECT_TRUE(QApplication::sendEvent(shown.viewport(), &wheel));
  EXPECT_EQ(bar->value(), 12) << "one notch toward the user is 12 points toward the end";
  EXPECT_EQ(shown.area().verticalScrollBar()->value(), 0) << "the wheel was consumed";

  // Checks the other direction: the slider drives the zoom, 250 thousandths giving 0.25.
  shown.area().zoomSlider().setValue(250);
  EXPECT_NEAR(shown.view.timelineZoom(), 0.25, 1e-9);
}

TEST(TimelineView, PlaybackKeepsThePlayheadAQuarterFromTheEdge) {
  ShownView shown;
  TimelineViewInputs in = pausedInputs(600);
  in.recordingState = RecordingState::playback;
  in.isPlaying = true;
  shown.view.setInputs(in);
  shown.view.setTimelineZoom(1);
  auto* bar = shown.area().horizontalScrollBar();
  // Advances in small steps as playback does, with the inputs set each time, so the view can
  // scroll along. Steps of 0.5 add up exactly in doubles, so the loop does reach 120.
  for (double t = 0; t <= 120; t += 0.5) {
    in.playbackTime = t;
    shown.view.setInputs(in);
  }
  const double x = shown.area().viewportXForTime(120);
  const double width = shown.viewport()->width();
  EXPECT_GT(bar->value(), 0);
  // The view lets the playhead run until a quarter of the width is left on the right, then scrolls
  // to hold it there. With the timeline far from its end at 120 of 600 seconds, it should stand at
  // three quarters.
  EXPECT_NEAR(x, width * 3 / 4, 1.0);
}

TEST(TimelineView, LaneHoverFollowsThePointerAndLeavingClearsIt) {
  ShownView shown;
  TimelineViewInputs in = pausedInputs(20);
  shown.view.setInputs(in);
  QTest::mouseMove(shown.viewport(), shown.lanePoint(5, "layout"));
  ASSERT_TRUE(shown.view.hoverTimestamp());
  EXPECT_NEAR(*shown.view.hoverTimestamp(), 5, 0.05);
  // With only an In point the band runs from it to the hovered time.
  in.selection.editRangeStart = 2;
  // The pointer has not moved since the hover, so the band takes its open end from the remembered
  // time: In at 2, hover at 5. Setting new inputs must therefore not clear the hover.
  shown.view.setInputs(in);
  ASSERT_TRUE(shown.view.displayedEditRange());
  EXPECT_EQ(shown.view.displayedEditRange()->first, 2);
  EXPECT_NEAR(shown.view.displayedEditRange()->second, 5, 0.05);
  const QImage grab = shown.viewport()->grab().toImage();
  // Uses the view's own hover time rather than 5, so the sampled column is the one where the line
  // is drawn.
  const QPoint hover = shown.lanePoint(*shown.view.hoverTimestamp(), "source1");
  const QRgb line = grab.pixel(hover.x(), hover.y());
  EXPECT_LT(colourDistance(line, VornaPalette::accent().rgb()), 60) << "the hover line";
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&shown.view, &leave);
  EXPECT_FALSE(shown.view.hoverTimestamp());
}

TEST(TimelineView, ManyRowsScrollAndTheLabelsFollow) {
  // A low window on purpose: with every lane shown and nine shape rows, the rows cannot all fit
  // and the vertical scroll bar gets a range.
  ShownView shown({900, 330});
  TimelineViewInputs in = pausedInputs(20);
  in.laneSet.hasAudio = true;
  in.laneSet.showsPopupLane = true;
  in.laneSet.visibleGroups = {TimelineActionLaneGroup::zoom, TimelineActionLaneGroup::framing,
                              TimelineActionLaneGroup::visibility};
  in.laneSet.shapeRows = 9;
  for (int i = 0; i < 9; ++i) {
    // The shapes all cover the same 1 to 5 seconds, so they overlap in time; the creation order
    // tells them apart.
    ShapeClip shape;
    shape.id = Uuid::random();
    shape.startTime = 1;
    shape.endTime = 5;
    shape.creationOrder = i;
    in.shapes.push_back(shape);
  }
  shown.view.setInputs(in);
  shown.view.toggleAllActionGroups();
  EXPECT_EQ(shown.area().laneLayout().trackHeight, 24);
  auto* bar = shown.area().verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  auto* layout = shown.view.findChild<QWidget*>(QStringLiteral("layout"));
  ASSERT_NE(layout, nullptr);
  const int before = layout->mapTo(shown.viewport(), QPoint(0, 0)).y();
  bar->setValue(60);
  const int after = layout->mapTo(shown.viewport(), QPoint(0, 0)).y();
  // The label has to move up by exactly the scrolled distance. The check after it compares it with
  // its lane again, so that the two cannot drift apart while scrolling.
  EXPECT_EQ(before - after, 60);
  EXPECT_NEAR(layout->mapTo(shown.viewport(), layout->rect().center()).y(), shown.lanePoint(0, "layout").y(), 2.5);
}

class RecordingPlayer final : public TimelineAudioPlayer {
 public:
  // The record belongs to the test and is held by reference, so it can still be read after the
  // view has dropped the player.
  explicit RecordingPlayer(std::vector<bool>& updates) : updates_(updates) {}
  void update(const AudioPlaybackClip&, bool isPlaying) override { updates_.push_back(isPlaying); }

 private:
  std::vector<bool>& updates_;
};

TEST(TimelineView, AudioPlayerLivesWhileThereIsAClip) {
  ShownView shown;
  std::vector<bool> updates;
  int made = 0;
  // The factory lets the test count how many players are made. The view gets each one as its
  // owner.
  shown.view.setAudioPlayerFactory([&] {
    ++made;
    return std::make_unique<RecordingPlayer>(updates);
  });
  TimelineViewInputs in = pausedInputs(20);
  shown.view.setInputs(in);
  EXPECT_FALSE(shown.view.hasAudioPlayer());
  // An empty clip is enough, since the view only looks at whether there is one. The first inputs
  // had none and must not have made a player.
  in.audioPlaybackClip = AudioPlaybackClip{};
  shown.view.setInputs(in);
  in.isPlaying = true;
  in.recordingState = RecordingState::playback;
  shown.view.setInputs(in);
  EXPECT_TRUE(shown.view.hasAudioPlayer());
  // Two inputs carried a clip, but the player is made at the first and kept for the second. Each
  // of them updates it, first paused and then playing.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(updates, (std::vector<bool>{false, true}));
  in.audioPlaybackClip.reset();
  shown.view.setInputs(in);
  EXPECT_FALSE(shown.view.hasAudioPlayer());
}

TEST(TimelineView, RulerTicksAndLabelsAtTheirColumns) {
  // 5 s at 30 fps over a 1000-point track: ticks every 15 frames, tall on whole seconds.
  ShownView shown({1000 + 24 * 2 + 10, 400});
  TimelineViewInputs in = pausedInputs(5);
  in.framesPerSecond = 30;
  // Puts the playhead at 2.5, away from the columns sampled below, so its bright line cannot pass
  // for a tick.
  in.playbackTime = 2.5;
  shown.view.setInputs(in);
  const TimelineAreaScale scale = shown.area().scale();
  const QImage grab = shown.viewport()->grab().toImage();
  // Whether the column of a time is lit at row y: above y 12 no label reaches into a tick's
  // column, so the rows there tell the tick heights apart (18 tall, 10 short).
  auto litAt = [&](double time, int y) {
    // Taking off half a point before rounding gives the column that contains the coordinate: 200.3
    // becomes 199.8 and then 200, and 200.7 also becomes 200.
    const int x = int(std::lround(shown.area().viewportXForTime(time) - 0.5));
    return qGray(grab.pixel(x, y)) > qGray(VornaPalette::panelBackground().rgb()) + 12;
  };
  EXPECT_TRUE(litAt(1, 0));
  EXPECT_TRUE(litAt(1, 11)) << "a whole second's tick is tall";
  EXPECT_TRUE(litAt(1.5, 9));
  // A short tick fills rows 0 to 9, so row 9 is lit and row 11 is not. The tall tick at 1 second
  // is lit at both ends of this range.
  EXPECT_FALSE(litAt(1.5, 11)) << "a frame tick is short";
  EXPECT_FALSE(litAt(1.25, 5)) << "no tick between the 15-frame marks";
  // A second's label starts right of its tick, in the middle of the ruler.
  const int labelX = int(std::lround(shown.area().viewportXForTime(3))) + 3;
  int lit = 0;
  for (int y = 10; y < 25; ++y) {
    if (qGray(grab.pixel(labelX, y)) > 80) ++lit;
  }
  EXPECT_GT(lit, 0) << "the 3s label";
  EXPECT_GT(scale.contentWidth, 0);
}

// A handler that wants every key and reports each as handled. Whatever is missing from its list
// was held back by the view before asking it, which is what the keyboard tests look for.
class ClaimEveryKey final : public TimelineKeyHandler {
 public:
  bool takesKey(const QKeyEvent&) const override { return true; }
  bool handleKeyDown(const QKeyEvent& event) override {
    keys.push_back(event.key());
    return true;
  }
  std::vector<int> keys;
};

TEST(TimelineView, KeyboardMonitor) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit(&window);
  auto* view = new TimelinePlaceholderView(&window);
  layout->addWidget(field);
  layout->addWidget(view);
  ClaimEveryKey handler;
  view->setKeyHandler(&handler);
  window.resize(900, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(view->keyboardMonitor().isInstalled());

  QTest::keyClick(view, Qt::Key_S);
  EXPECT_EQ(handler.keys.size(), 1u) << "one key, handled once";

  // The handler would claim these letters as well, but a text field with the focus keeps its
  // typing. Both sides are checked: the text arrives and the count stays at 1.
  field->setFocus();
  QTest::keyClicks(field, "cut");
  EXPECT_EQ(field->text(), "cut");
  EXPECT_EQ(handler.keys.size(), 1u);

  // The focus leaves the field first. Otherwise the keys below could be held back because of the
  // field, and the test would say nothing about the sheet.
  field->clearFocus();
  view->setShortcutsSheetPresented(true);
  ASSERT_TRUE(view->isShortcutsSheetPresented());
  // The sheet shows inside the window, over the view.
  auto* sheet = window.findChild<QDialog*>(QStringLiteral("timelineShortcutsSheet"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->isWindow());
  EXPECT_TRUE(InWindowSheet::isShownIn(window));
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_EQ(handler.keys.size(), 1u) << "nothing reaches the handler under the sheet";
  // Closes the sheet as its dialog does when dismissed, not through the view. The view still has
  // to notice and report that no sheet is presented.
  sheet->reject();
  QApplication::processEvents();
  EXPECT_FALSE(view->isShortcutsSheetPresented());

  // The monitor is installed only while the view is shown, so a hidden timeline takes no keys.
  view->hide();
  EXPECT_FALSE(view->keyboardMonitor().isInstalled());
  view->show();
  // The second show is deliberate. If it installed the monitor twice, the Delete below could be
  // handled twice; the count must go from 1 to 2 only.
  view->show();
  EXPECT_TRUE(view->keyboardMonitor().isInstalled());
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(handler.keys.size(), 2u);
}

TEST(TimelineView, KeysTheFocusedControlTakesStayWithIt) {
  applyVornaStyle(*qApp);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new QPushButton(QStringLiteral("Record"), &window);
  button->setFocusPolicy(Qt::StrongFocus);
  auto* choice = new QPushButton(QStringLiteral("75%"), &window);
  choice->setCheckable(true);
  // Checkable and exclusive makes this one of a set of choices, and Qt uses the arrow keys to move
  // within such a set. A plain button has no use for arrows.
  choice->setAutoExclusive(true);
  auto* slider = new QSlider(Qt::Horizontal, &window);
  // The slider starts at 0 and has room to move right, which the last check of the test relies on.
  slider->setRange(0, 10);
  slider->setFocusPolicy(Qt::StrongFocus);
  auto* view = new TimelinePlaceholderView(&window);
  for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(choice), static_cast<QWidget*>(slider),
                     static_cast<QWidget*>(view)})
    layout->addWidget(w);
  ClaimEveryKey handler;
  view->setKeyHandler(&handler);
  window.resize(900, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Keys sent to the window go to its focused widget, so the window has to be active before the
  // cases can give the focus to one control after another.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QSignalSpy pressed(button, &QAbstractButton::clicked);

  // Each case gives the focus to one control and tells whether the key should get past it to the
  // timeline. The rule is that a control keeps the keys it uses itself: Space and Return for a
  // button, arrows and Home for a slider.
  const struct {
    const char* what;
    QWidget* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool reachesTimeline;
  } cases[] = {
      {"Space on a button presses it", button, Qt::Key_Space, Qt::NoModifier, false},
      {"Return on a button presses it", button, Qt::Key_Return, Qt::NoModifier, false},
      {"a letter passes a button", button, Qt::Key_S, Qt::NoModifier, true},
      {"an arrow passes a button", button, Qt::Key_Left, Qt::NoModifier, true},
      {"Delete passes a button", button, Qt::Key_Delete, Qt::NoModifier, true},
      {"Escape passes a button", button, Qt::Key_Escape, Qt::NoModifier, true},
      {"an arrow moves among choices", choice, Qt::Key_Right, Qt::NoModifier, false},
      {"Home moves a slider", slider, Qt::Key_Home, Qt::NoModifier, false},
      {"an arrow moves a slider", slider, Qt::Key_Right, Qt::NoModifier, false},
      {"Space passes a slider", slider, Qt::Key_Space, Qt::NoModifier, true},
      {"Space in the timeline", view, Qt::Key_Space, Qt::NoModifier, true},
      {"an arrow in the timeline", view, Qt::Key_Left, Qt::NoModifier, true},
  };
  for (const auto& c : cases) {
    c.focus->setFocus(Qt::TabFocusReason);
    // The timeline view is exempt, since it need not hold the focus itself to receive its keys.
    // For the other controls the focus is what the case is about.
    ASSERT_TRUE(c.focus->hasFocus() || c.focus == view) << c.what;
    // The handler's list grows over all cases, so each case counts only what its own key added,
    // which must be one or nothing.
    const std::size_t before = handler.keys.size();
    QTest::keyClick(window.windowHandle(), c.key, c.modifiers);
    EXPECT_EQ(handler.keys.size() - before, c.reachesTimeline ? 1u : 0u) << c.what;
  }
  // Of the keys sent to this button, only the first two click it. The letter, the arrow, Delete
  // and Escape went to the timeline and must not have pressed it as well.
  EXPECT_EQ(pressed.count(), 2) << "Space and Return pressed Record";
  // The Home case comes before the arrow and leaves the slider at its minimum of 0, so a value
  // above 0 can only come from the arrow.
  EXPECT_GT(slider->value(), 0) << "the slider took its arrow";
}

}  // namespace
}  // namespace vorna::test
