// The chunk and audio lanes as a user meets them: the real timeline view on the test X server,
// bound to the real workspace model on a package in a temporary folder (with audio files the
// test writes), pressed and dragged through the window, and read back with grab().

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>

#include "support/MediaFixtures.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/AudioWaveformBars.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelineFittedLabel.hpp"
#include "ui/timeline/TimelineModelBinding.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/EditingTestSupport.hpp"

namespace vorna::test {
namespace {

// `top` at `alpha` over an opaque `bottom`.
QRgb over(const QColor& top, double alpha, QRgb bottom) {
  // QColor gives channels from 0 to 1 and QRgb from 0 to 255, so `t` is scaled up before mixing.
  // White at 0.06 over a channel of 0 gives 255 * 0.06 = 15.3, rounded to 15.
  auto mix = [&](double t, int b) { return static_cast<int>(std::lround(t * 255 * alpha + b * (1 - alpha))); };
  return qRgb(mix(top.redF(), qRed(bottom)), mix(top.greenF(), qGreen(bottom)), mix(top.blueF(), qBlue(bottom)));
}

// The lanes are themselves a translucent layer on the panel, so expected colours are built from
// the bottom up: panel, lane, then the bar or clip passed as `top` to another over() call.
QRgb laneBackground() { return over(Qt::white, 0.06, VornaPalette::panelBackground().rgb()); }

// A mouse event with fractional positions, delivered to the viewport.
void sendMouse(QWidget* target, QEvent::Type type, QPointF point, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = {}) {
  // Qt reports a move with no causing button and lists the held ones in `buttons`. A release names
  // the left button as its cause, while its caller passes NoButton because nothing is held any
  // more. QTest's mouse calls take whole pixels, so a distance such as 4.9 has to come through
  // here.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, point, target->mapToGlobal(point), button, buttons, modifiers);
  QApplication::sendEvent(target, &event);
}

// Fixture that ties a paused model to a shown view through the binding, so a test can press in the
// viewport and read the result from the model. The timeline has chunks of 7, 5 and 8 seconds, at 0
// to 7, 7 to 12 and 12 to 20; the times used in the tests are chosen against these borders. `ids`
// keeps the starting order, which later comparisons use to tell a moved chunk from an unmoved one.
class ChunkLanesTest : public EditingModelTest {
 protected:
  void SetUp() override {
    model = pausedModel(timelineOf({7, 5, 8}));
    applyVornaStyle(*qApp);
    view = std::make_unique<TimelinePlaceholderView>();
    applyDarkPalette(*view);
    view->resize(1000, 600);
    view->show();
    // The window is sized and exposed before the binding fills it, so coordinates are worked out
    // on a real layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    binding = std::make_unique<TimelineModelBinding>(*model, *view);
    ids = segmentIDs(model->timeline());
  }
  void TearDown() override {
    // The binding was built on both the model and the view, so it goes before either of them.
    binding.reset();
    view.reset();
  }

  TimelineArea& area() { return view->area(); }
  QWidget* viewport() { return view->area().viewport(); }
  // Looks the row up in the current layout and returns a reference into it, so take it again after
  // a change that may lay the lanes out anew. An unknown key fails the test but still returns the
  // first row, because a reference must be returned; this needs at least one row.
  const TimelineLaneRow& row(const std::string& key) {
    for (const auto& r : area().laneLayout().rows) {
      if (r.key == key) return r;
    }
    ADD_FAILURE() << "no row " << key;
    return area().laneLayout().rows.front();
  }
  QPoint lanePoint(double time, const std::string& key) {
    const TimelineLaneRow& r = row(key);
    // Rows are laid out in content coordinates, so the lane's middle is converted to the viewport,
    // which accounts for scrolling. Its x of 0 is a dummy: the real x comes from the time. Both
    // are rounded to whole pixels for QTest.
    const QPointF p = area().viewportPointOf({0, r.top + r.height / 2});
    return {int(std::lround(area().viewportXForTime(time))), int(std::lround(p.y()))};
  }
  // A bar's rectangle in viewport coordinates, before any drag offset.
  QRectF barRect(const std::string& key, std::size_t index) {
    const auto& segments = view->displayedChunks().segments;
    const TimelineAreaScale s = area().scale();
    // The index and the count go in because a bar's edges depend on its neighbours: there is a gap
    // between bars but none before the first one.
    const QRectF r = chunkRect(s, row(key), segments[index], view->inputs().timelineLength(), index, segments.size());
    return r.translated(area().viewportPointOf({0, 0}));
  }

  // Writes an audio file for each segment and records it as the segment's audio.
  std::vector<AudioRecordingAsset> recordAudio() {
    // The folder has to exist before the tones are written into it.
    std::filesystem::create_directories(store->paths().assetsDirectory);
    std::vector<AudioRecordingAsset> assets;
    for (const RecordingSegment& segment : model->timeline().segments) {
      AudioRecordingAsset asset;
      asset.id = Uuid::random();
      asset.segmentID = segment.id;
      // The number is the count of assets so far, giving audio-0, audio-1 and audio-2 for the
      // three chunks.
      asset.relativePath = "Assets/audio-" + std::to_string(assets.size()) + ".m4a";
      // Needs a closed segment: an open one has no end time to dereference.
      const double length = *segment.endTime - segment.startTime;
      asset.duration = length;
      ToneSpec tone;
      tone.seconds = length;
      // A low rate and one channel keep the files small: seven seconds are 56,000 samples.
      tone.sampleRate = 8000;
      tone.channels = 1;
      writeTestTone(store->packageURL() / asset.relativePath, tone);
      assets.push_back(asset);
    }
    // Handed over after the loop, when the files of the whole list are on disk.
    model->setAudioAssets(assets);
    return assets;
  }

  // Records every selection the view hands to the model, then passes it on.
  void recordSelections() {
    TimelineViewActions actions = view->actions();
    // The capture copies the present handler before the assignment replaces it, so `forward`
    // reaches the handler that was installed and not this lambda itself. Call this after SetUp()
    // has made the binding, or there is no model handler to pass on to.
    actions.selectSegment = [this, forward = actions.selectSegment](const Uuid& id, bool add) {
      selectionCalls.emplace_back(id, add);
      forward(id, add);
    };
    view->setActions(actions);
  }

  std::unique_ptr<RecordingWorkspaceModel> model;
  std::unique_ptr<TimelinePlaceholderView> view;
  std::unique_ptr<TimelineModelBinding> binding;
  std::vector<Uuid> ids;
  // Segment id and whether it adds to the selection, in call order; stays empty until
  // recordSelections() is called.
  std::vector<std::pair<Uuid, bool>> selectionCalls;
};

// -- Click or drag --

TEST_F(ChunkLanesTest, UnderFivePointsIsAClickAndCtrlAdds) {
  // Second 9 lies in the middle chunk, 7 to 12, hence ids[1] below.
  const QPointF start = lanePoint(9, "source1");
  sendMouse(viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton);
  sendMouse(viewport(), QEvent::MouseMove, start + QPointF(4.9, 0), Qt::LeftButton);
  EXPECT_FALSE(view->chunkDragState());
  sendMouse(viewport(), QEvent::MouseButtonRelease, start + QPointF(4.9, 0), Qt::NoButton);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{ids[1]}));

  // This time the pointer moves down instead of sideways, so the limit is tested on the other axis
  // too. Ctrl is held through the whole gesture, and the third chunk joins the second instead of
  // replacing it. Selecting leaves no undo step.
  const QPointF next = lanePoint(15, "source2");
  sendMouse(viewport(), QEvent::MouseButtonPress, next, Qt::LeftButton, Qt::ControlModifier);
  sendMouse(viewport(), QEvent::MouseMove, next + QPointF(0, 4.9), Qt::LeftButton, Qt::ControlModifier);
  sendMouse(viewport(), QEvent::MouseButtonRelease, next + QPointF(0, 4.9), Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{ids[1], ids[2]}));
  EXPECT_TRUE(model->editing().undoStack().empty());
}

TEST_F(ChunkLanesTest, FivePointsIsADragAndItsReleaseMovesWithOneUndoStep) {
  const QPoint start = lanePoint(3, "source1");
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  // The distance is measured diagonally: 3 across and 4 down make sqrt(9 + 16) = 5, just enough to
  // start a drag. The drag state then reports the horizontal part, 3.
  QTest::mouseMove(viewport(), start + QPoint(3, 4));
  ASSERT_TRUE(view->chunkDragState()) << "5 points, inclusive";
  EXPECT_EQ(view->chunkDragState()->translationWidth, 3);
  // Second 19.5 is near the end of the last chunk, 12 to 20, so the first chunk lands behind it.
  const QPoint end = lanePoint(19.5, "source1");
  QTest::mouseMove(viewport(), end);
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, end);
  EXPECT_FALSE(view->chunkDragState());
  EXPECT_EQ(segmentIDs(model->timeline()), (std::vector<Uuid>{ids[1], ids[2], ids[0]}));
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
}

TEST_F(ChunkLanesTest, OutAndBackWithinFivePointsIsAClickThatLeavesNoDrag) {
  recordSelections();
  const QPoint start = lanePoint(9, "source1");
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport(), start + QPoint(6, 0));
  ASSERT_TRUE(view->chunkDragState());
  // The distance is taken from the press, not from the last move. At 3 points this move is under
  // the limit, so it leaves the running drag at its old offset of 6 instead of updating it.
  QTest::mouseMove(viewport(), start + QPoint(3, 0));
  EXPECT_EQ(view->chunkDragState()->translationWidth, 6) << "no step under 5 points";
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, start + QPoint(3, 0));
  EXPECT_FALSE(view->chunkDragState());
  // The drag selected the chunk alone, the click then went to the model as any click does.
  EXPECT_EQ(selectionCalls, (std::vector<std::pair<Uuid, bool>>{{ids[1], false}, {ids[1], false}}));
  EXPECT_EQ(segmentIDs(model->timeline()), ids);
  EXPECT_TRUE(model->editing().undoStack().empty());

  // The bar is back in place and opaque.
  const QImage grab = viewport()->grab().toImage();
  const QRectF bar = barRect("source1", 1);
  // The bar's colour at 0.82 over the lane. A bar left at its dragged opacity, or left 6 points
  // off with its look unchanged, is told apart by this probe only in the first case; the cleared
  // drag state covers the second.
  const QRgb body = over(VornaPalette::source1(), 0.82, laneBackground());
  EXPECT_LT(colourDistance(grab.pixel(QPointF(bar.center().x(), bar.top() + 8).toPoint()), body), 6);

  // The lanes take presses again: one on the Layout lane seeks (a press on the media band over
  // a chunk's time belongs to the chunks).
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, lanePoint(12, "layout"));
  // The click was rounded to a whole pixel, so the time it seeks to is compared with a tolerance.
  EXPECT_NEAR(model->playback().playbackTime(), 12, 0.1);
}

TEST_F(ChunkLanesTest, AReleaseOutsideTheViewEndsTheDrag) {
  const QPoint start = lanePoint(3, "source1");
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  // The first move starts the drag and the second carries it to the target, so the drag is already
  // running when the pointer leaves.
  QTest::mouseMove(viewport(), start + QPoint(40, 0));
  QTest::mouseMove(viewport(), lanePoint(19.5, "source1"));
  ASSERT_TRUE(view->chunkDragState());
  // The release lies 60 points below the viewport but at the x of second 19.5. The drop still
  // counts, and the order is the same as for a release inside the lane.
  const QPoint outside(lanePoint(19.5, "source1").x(), viewport()->height() + 60);
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, outside);
  EXPECT_FALSE(view->chunkDragState());
  EXPECT_EQ(segmentIDs(model->timeline()), (std::vector<Uuid>{ids[1], ids[2], ids[0]}));
}

TEST_F(ChunkLanesTest, DeactivatingOrHidingMidDragCancelsIt) {
  // The view has to be the active window first, otherwise activating another one would take
  // nothing away from it.
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  const QPoint start = lanePoint(3, "source1");
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport(), start + QPoint(40, 0));
  QTest::mouseMove(viewport(), lanePoint(19.5, "source1"));
  ASSERT_TRUE(view->chunkDragState());

  // A second top-level window takes the activation while the button is still down.
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(view->chunkDragState());
  // The late release arrives when the drag is already gone. It must not be taken as a drop,
  // although it lies where a live drag would have moved the chunk to the end.
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, lanePoint(19.5, "source1"));
  EXPECT_EQ(segmentIDs(model->timeline()), ids) << "nothing moved";
  EXPECT_TRUE(model->editing().undoStack().empty());
  // Out of the way, so that the view can become active again for the second half.
  other.hide();

  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport(), start + QPoint(40, 0));
  ASSERT_TRUE(view->chunkDragState());
  // Hiding sends no release, so the drag has to end by the hide itself; it is checked before the
  // window is shown again.
  view->hide();
  EXPECT_FALSE(view->chunkDragState());
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, lanePoint(19.5, "source1"));
  EXPECT_EQ(segmentIDs(model->timeline()), ids);
}

// -- Menu --

// The chunk menu opened by a right click at `point`, with its item texts; null when none opens.
QMenu* openMenu(QWidget* viewport, QPoint point) {
  // The menu is looked up after the click has returned, so this relies on it being opened without
  // a blocking loop. The viewport's parent is the scroll area, and findChild() searches everything
  // below it. Close a menu before opening the next, or the search may find the old one.
  QTest::mouseClick(viewport, Qt::RightButton, {}, point);
  return viewport->parentWidget()->findChild<QMenu*>(QStringLiteral("chunkMenu"));
}

QStringList itemsOf(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) texts << action->text();
  return texts;
}

TEST_F(ChunkLanesTest, TheMenuGroupsOrUngroupsInTheModel) {
  // With no selection and no group there is no action to list, and no empty menu may appear.
  EXPECT_EQ(openMenu(viewport(), lanePoint(3, "source1")), nullptr) << "nothing to offer";

  // Selects the first two chunks. The right click then lands on the second chunk in the other
  // video lane and has to keep both selected, since grouping needs the pair.
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, lanePoint(3, "source1"));
  QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, lanePoint(9, "source1"));
  QMenu* menu = openMenu(viewport(), lanePoint(9, "source2"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemsOf(*menu), QStringList{"Group Chunks"});
  // Triggered directly, so the check does not depend on where the menu places its items.
  menu->actions().front()->trigger();
  menu->close();
  // Lets the closing menu and the model's changes settle before the next menu is looked up.
  QApplication::processEvents();
  EXPECT_TRUE(model->editing().isSelectionAGroup());
  EXPECT_EQ(model->editing().undoStack().size(), 1u);

  // Opened on the other member of the new group, which must now offer the opposite action.
  menu = openMenu(viewport(), lanePoint(3, "source1"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemsOf(*menu), QStringList{"Ungroup Chunk"});
  menu->actions().front()->trigger();
  menu->close();
  QApplication::processEvents();
  EXPECT_FALSE(model->editing().isSelectionAGroup());
}

TEST(ChunkMenu, UngroupWinsWhenBothAreOffered) {
  TimelinePlaceholderView view;
  view.resize(1000, 600);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // No model is bound here: the inputs are written by hand to offer both actions at once. A single
  // chunk fills the ten seconds, so a click at second 5 hits it.
  TimelineViewInputs in;
  in.recordingState = RecordingState::paused;
  in.isEditable = true;
  in.timelineDuration = in.elapsedTime = 10;
  in.segments = {{Uuid::random(), std::nullopt, 0, 10, 0}};
  in.showsGroupAction = true;
  in.showsUngroupAction = true;
  view.setInputs(in);
  // Worked out after setInputs(), because both the time scale and the rows follow from the inputs.
  const QPoint point(int(view.area().viewportXForTime(5)),
                     int(view.area().viewportPointOf({0, view.area().laneLayout().rows[0].top + 10}).y()));
  QMenu* menu = openMenu(view.area().viewport(), point);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemsOf(*menu), QStringList{"Ungroup Chunk"});
  menu->close();
}

// -- Look --

TEST_F(ChunkLanesTest, BarsSelectionAndDragLook) {
  // The click is on the source1 lane, but a chunk is selected as a whole, so the outline is looked
  // for on its source2 bar.
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, lanePoint(9, "source1"));
  QImage grab = viewport()->grab().toImage();
  const QRectF first = barRect("source1", 0);
  const QRectF selected = barRect("source2", 1);
  // Lane background beside the last bar's gap, the bodies in the lane colours, the white outline.
  const QPointF gap((barRect("source1", 0).right() + barRect("source1", 1).left()) / 2, first.top() + 10);
  EXPECT_LT(colourDistance(grab.pixel(gap.toPoint()), laneBackground()), 6) << "the 4-point gap";
  EXPECT_LT(colourDistance(grab.pixel(first.center().toPoint()), over(VornaPalette::source1(), 0.82, laneBackground())),
            6);
  EXPECT_LT(colourDistance(grab.pixel(barRect("source2", 0).center().toPoint()),
                           over(VornaPalette::source2(), 0.82, laneBackground())),
            6);
  // The first bar starts exactly at the track's start, moved left by whatever is scrolled away.
  EXPECT_EQ(first.left(), area().scale().trackStart() - area().horizontalScrollBar()->value()) << "no outer gap";
  // One point inside the top edge the probe is on the outline, not on the body; a brightness over
  // 200 tells white from the lane's colour.
  EXPECT_GT(qGray(grab.pixel(QPointF(selected.center().x(), selected.top() + 1).toPoint())), 200) << "selection";

  // Dragged 60 points: the bar follows, translucent, with the accent outline and a shadow.
  const QPoint start = lanePoint(3, "source1");
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport(), start + QPoint(60, 0));
  ASSERT_TRUE(view->chunkDragState());
  grab = viewport()->grab().toImage();
  saveGrabForReview(grab, "chunk-drag");
  // barRect() gives the resting place, so the 60 points of the drag are added by hand.
  const QRectF moved = barRect("source1", 0).translated(60, 0);
  const QRgb edge = grab.pixel(QPointF(moved.center().x(), moved.top() + 1).toPoint());
  // Compares channels instead of an exact colour, as the outline is blended with what lies under
  // it. The bar alone is blue, so green well above blue can only come from the accent.
  EXPECT_GT(qGreen(edge), qBlue(edge) + 30) << "the accent outline over the blue bar";
  const QRgb translucent = grab.pixel(QPointF(moved.center().x(), moved.top() + 10).toPoint());
  // A lower bound: the bar must differ clearly from its resting look at 0.82.
  EXPECT_GT(colourDistance(translucent, over(VornaPalette::source1(), 0.82, laneBackground())), 15) << "drawn at 0.62";
  // Four points under the bar nothing but the shadow can make the pixel darker than the bare
  // panel.
  const QRgb underShadow = grab.pixel(QPointF(moved.center().x(), moved.bottom() + 4).toPoint());
  EXPECT_LT(qGray(underShadow), qGray(VornaPalette::panelBackground().rgb())) << "the shadow below";
  // Ends the gesture, so the view is not torn down in the middle of a drag.
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, start + QPoint(60, 0));
}

// -- Audio lane --

TEST_F(ChunkLanesTest, WaveformBarsOnAThreePointPitch) {
  // Only the first segment has audio.
  std::vector<AudioRecordingAsset> assets = recordAudio();
  assets.resize(1);
  model->setAudioAssets(assets);
  // A thousand samples at full level make the bars equally high, so one row of pixels can count
  // them.
  model->waveforms().setAudioWaveformSamples({{assets[0].id, std::vector<float>(1000, 1.0f)}});
  // The track starts on a whole point (L = 0.22 W of a width divisible by 50), so bars and
  // gaps fill whole pixels.
  view->resize(1000 + (50 - viewport()->width() % 50) % 50, 600);
  QApplication::processEvents();
  ASSERT_EQ(viewport()->width() % 50, 0);
  // Its clip, the only one on the lane, is exactly 300 points wide.
  TimelineProject timeline = model->timeline();
  // Solves width = time * contentWidth / displayDuration for the time. The extra millionth keeps
  // rounding from ending just under 300 points, which could cost the last bar.
  timeline.segments[0].endTime = (300 + 1e-6) * view->displayDuration() / area().scale().contentWidth;
  // The second chunk starts where the first now ends, so no hole or overlap arises and the total
  // length stays as it was.
  timeline.segments[1].startTime = *timeline.segments[0].endTime;
  model->setTimeline(timeline);
  model->playback().setPlaybackTime(19);  // the playhead away from the clip
  ASSERT_EQ(view->inputs().audioClips.size(), 1u);

  const QImage grab = viewport()->grab().toImage();
  saveGrabForReview(grab, "waveform");
  const TimelineLaneRow& audio = row("audio");
  const QPointF origin = area().viewportPointOf({area().scale().trackStart(), audio.top});
  const int middle = int(origin.y() + audio.height / 2);
  // The expected colours are stacked as they are painted: the clip at 0.74 on the lane, then white
  // bars at 0.76 on the clip.
  const QRgb background = over(VornaPalette::warning(), 0.74, laneBackground());
  const QRgb bar = over(Qt::white, 0.76, background);
  int bars = 0;
  // 300 points at a pitch of 3 hold 100 bars. Ten more places are probed, so bars drawn past the
  // clip's end would raise the count.
  for (int k = 0; k < 110; ++k) {
    const int x = int(std::lround(origin.x())) + 3 * k;
    // Bar k begins at 3k. Its second column must be white and the column after that must be gap:
    // for bar 10 these are 31 and 32.
    if (colourDistance(grab.pixel(x + 1, middle), bar) < 8) {
      ++bars;
      // Bar 99 is the last one, with no following bar to be parted from, so gaps are checked up to
      // bar 98.
      if (k + 1 < 100) {
        EXPECT_LT(colourDistance(grab.pixel(x + 2, middle), background), 8) << "the gap after bar " << k;
      }
    }
  }
  EXPECT_EQ(bars, 100);
  // Bars stand 0.72 of the lane high, centred.
  const int half = int(audio.height * 0.72 / 2);
  EXPECT_LT(colourDistance(grab.pixel(int(origin.x()) + 31, middle - half + 2), bar), 8);
  EXPECT_GT(colourDistance(grab.pixel(int(origin.x()) + 31, middle - half - 3), bar), 20);

  // Muted: paler background and bars, the whole clip at 0.62.
  model->setIsAudioMuted(true);
  const QImage muted = viewport()->grab().toImage();
  // The two opacities multiply: 0.24 * 0.62 is about 0.15, for the background over the lane and
  // again for the white bars over that background.
  const QRgb mutedBackground = over(VornaPalette::warning(), 0.24 * 0.62, laneBackground());
  EXPECT_LT(colourDistance(muted.pixel(int(origin.x()) + 32, middle), mutedBackground), 8);
  EXPECT_LT(colourDistance(muted.pixel(int(origin.x()) + 31, middle), over(Qt::white, 0.24 * 0.62, mutedBackground)),
            8);
}

TEST_F(ChunkLanesTest, AClipWithoutSamplesShowsItsCentreLineAndARealFileItsBars) {
  const std::vector<AudioRecordingAsset> assets = recordAudio();
  ASSERT_EQ(view->inputs().audioClips.size(), 3u);
  const TimelineLaneRow& audio = row("audio");
  const QPointF top = area().viewportPointOf({0, audio.top});
  const int middle = int(std::floor(top.y() + audio.height / 2));
  // Second 10 lies inside the middle clip, 7 to 12, which belongs to assets[1].
  const int x = int(area().viewportXForTime(10));
  QImage grab = viewport()->grab().toImage();
  const QRgb background = over(VornaPalette::warning(), 0.74, laneBackground());
  // Five points above the middle there is plain background while no samples are known.
  EXPECT_LT(colourDistance(grab.pixel(x, middle - 5), background), 6);
  // The thin line may fall on either side of the rounded middle, so the brightest of three rows
  // counts.
  const int line =
      std::max({qGray(grab.pixel(x, middle - 1)), qGray(grab.pixel(x, middle)), qGray(grab.pixel(x, middle + 1))});
  EXPECT_GT(line, qGray(background) + 15) << "the centre line";

  // The model measures the second file; its bars appear.
  model->waveforms().loadAudioWaveform(assets[1], 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->waveforms().isLoadingAudioWaveform(assets[1].id); }, 20000));
  ASSERT_FALSE(model->waveforms().audioWaveformSamples().at(assets[1].id).empty());
  grab = viewport()->grab().toImage();
  int whiteColumns = 0;
  // Thirty columns cover ten pitches of 3 points. Asking for 8 white ones leaves room for uneven
  // bar heights and rounding, yet a lone centre line cannot pass, as the row is 3 points above it.
  for (int dx = -15; dx < 15; ++dx) {
    if (qGray(grab.pixel(x + dx, middle - 3)) > 200) ++whiteColumns;
  }
  EXPECT_GE(whiteColumns, 8) << "bars of a 440 Hz tone at half scale";
}

// Every segment with an audio asset has its clip, in every state of the workspace, also when
// its file was removed (a flat clip where a gap would hide that the chunk had sound).
TEST_F(ChunkLanesTest, EverySegmentWithAudioHasItsClipInEveryState) {
  std::vector<AudioRecordingAsset> assets = recordAudio();
  std::filesystem::remove(store->packageURL() / assets[1].relativePath);
  // Emptied first, so that the second call brings the assets back as new ones when the middle file
  // is already gone.
  model->setAudioAssets({});
  model->setAudioAssets(assets);
  model->playback().setPlaybackTime(19.5);  // the playhead away from the probes
  const TimelineLaneRow& audio = row("audio");
  // Five points above the middle, clear of the centre line that a clip without samples shows.
  const int probeY = int(std::floor(area().viewportPointOf({0, audio.top}).y() + audio.height / 2)) - 5;
  const QRgb clipBackground = over(VornaPalette::warning(), 0.74, laneBackground());
  // Exporting is a flag of its own beside the recording state, so that case keeps the state at
  // paused.
  const struct {
    const char* what;
    RecordingState state;
    bool exporting;
  } cases[] = {
      {"paused", RecordingState::paused, false},
      {"idle", RecordingState::idle, false},
      {"countdown", RecordingState::countdown, false},
      {"exporting", RecordingState::paused, true},
  };
  for (const auto& c : cases) {
    model->setRecordingState(c.state);
    model->exports().setIsExporting(c.exporting);
    QApplication::processEvents();
    std::vector<Uuid> clipSegments;
    for (const AudioTimelineClip& clip : view->inputs().audioClips) clipSegments.push_back(clip.segment.id);
    // Compares order as well as presence: one clip for each chunk, the one without a file
    // included.
    EXPECT_EQ(clipSegments, ids) << c.what;
    const QImage grab = viewport()->grab().toImage();
    saveGrabForReview(grab, QStringLiteral("audio-lane-") + QString::fromLatin1(c.what));
    // The middles of the three chunks: 3.5 of 0 to 7, 9.5 of 7 to 12 and 16 of 12 to 20.
    for (const double time : {3.5, 9.5, 16.0}) {
      const int x = int(std::lround(area().viewportXForTime(time)));
      EXPECT_LT(colourDistance(grab.pixel(x, probeY), clipBackground), 8) << c.what << ": a clip at " << time;
    }
  }
}

TEST_F(ChunkLanesTest, AudioClipsClickAndDragLikeChunks) {
  recordAudio();
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, lanePoint(9, "audio"));
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{ids[1]}));
  // Installed after the first click, so that click is not among the recorded calls.
  recordSelections();
  const QPoint start = lanePoint(3, "audio");
  QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport(), start + QPoint(6, 0));
  ASSERT_TRUE(view->chunkDragState());
  // Back to 2 points from the press, which turns the release into a click. The chunk is therefore
  // selected twice: once when the drag began at 6 points and once by the click.
  QTest::mouseMove(viewport(), start + QPoint(2, 0));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, start + QPoint(2, 0));
  EXPECT_FALSE(view->chunkDragState()) << "back within 5 points: a click";
  EXPECT_EQ(selectionCalls, (std::vector<std::pair<Uuid, bool>>{{ids[0], false}, {ids[0], false}}));
  EXPECT_TRUE(model->editing().undoStack().empty());
}

// -- The audio lane's label --

template <class T>
T& child(QWidget& root, const char* name) {
  // Searches the whole subtree. A missing widget throws with its name, so the test fails with a
  // readable reason instead of going on with a null pointer.
  auto* widget = root.findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr) throw std::runtime_error(name);
  return *widget;
}

// A paused, editable ten-second timeline with an audio lane.
TimelineViewInputs audioLaneInputs(bool canAdjustVolume) {
  TimelineViewInputs in;
  in.recordingState = RecordingState::paused;
  in.isEditable = true;
  in.timelineDuration = in.elapsedTime = 10;
  in.laneSet.hasAudio = true;
  in.canAdjustAudioVolume = canAdjustVolume;
  return in;
}

// Sets the percentage straight into the view and reads back the enabled buttons and the text.
// Decibels are 20 * log10(percent / 100): 200 gives 6.02, 50 gives -6.02, and 0 has no finite
// value and shows as minus infinity. The limits 0 and 200 disable the button that would go past
// them. 100.0005 must count as 100, with the reset disabled.
TEST(AudioLaneLabel, VolumeControlsFollowThePercent) {
  TimelinePlaceholderView view;
  view.resize(1000, 600);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  TimelineViewInputs in = audioLaneInputs(true);
  struct Case {
    double percent;
    bool minus, plus, reset;
    const char* text;
  };
  const Case cases[] = {
      {0, false, true, true, "-∞ dB"},     {100, true, true, false, "0 dB"},  {100.0005, true, true, false, "0 dB"},
      {200, true, false, true, "+6.0 dB"}, {50, true, true, true, "-6.0 dB"},
  };
  for (const Case& c : cases) {
    in.audioVolumePercent = c.percent;
    view.setInputs(in);
    // Looked up again for each case, as new inputs may replace the lane's widgets.
    QWidget& audio = child<QWidget>(view, "audio");
    EXPECT_NE(audio.findChild<QAbstractButton*>(QStringLiteral("mute")), nullptr) << "the mute button stays";
    EXPECT_EQ(child<QAbstractButton>(audio, "volumeDown").isEnabled(), c.minus) << c.percent;
    EXPECT_EQ(child<QAbstractButton>(audio, "volumeUp").isEnabled(), c.plus) << c.percent;
    EXPECT_EQ(child<QAbstractButton>(audio, "volumeReset").isEnabled(), c.reset) << c.percent;
    EXPECT_EQ(child<TimelineFittedLabel>(audio, "volume").text(), QString::fromUtf8(c.text)) << c.percent;
  }
  EXPECT_EQ(child<QAbstractButton>(view, "volumeDown").toolTip(), "Lower audio volume");
  EXPECT_EQ(child<QAbstractButton>(view, "volumeUp").toolTip(), "Raise audio volume");
  EXPECT_EQ(child<QAbstractButton>(view, "volumeReset").toolTip(), "Reset audio volume");

  in.canAdjustAudioVolume = false;
  view.setInputs(in);
  // A widget dropped with deleteLater() can still be found until its deferred delete is delivered,
  // so it is delivered here before the search for the removed button.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view.findChild<QAbstractButton*>(QStringLiteral("volumeUp")), nullptr);
  EXPECT_NE(view.findChild<QAbstractButton*>(QStringLiteral("mute")), nullptr);
}

// The mute toggle is there in every state, beside the volume controls while the volume can be
// changed, and the lane's name "Audio" is drawn whole beside them, down to a narrow window.
TEST(AudioLaneLabel, MuteStaysInEveryStateAndTheNameStaysWhole) {
  TimelinePlaceholderView view;
  applyVornaStyle(*qApp);
  applyDarkPalette(view);
  int toggles = 0;
  TimelineViewActions actions;
  // Counts the requests without carrying them out: the view's muted look follows the inputs alone,
  // not the click.
  actions.toggleAudioMute = [&] { ++toggles; };
  view.setActions(actions);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  struct Case {
    const char* what;
    int viewWidth;
    bool canAdjustVolume;
    bool isMuted;
  };
  const Case cases[] = {
      {"mute only", 1000, false, false},
      {"volume, not muted", 1000, true, false},
      {"volume, muted", 1000, true, true},
      {"volume in a narrow window", 760, true, false},
      {"mute only, narrow, muted", 760, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.resize(c.viewWidth, 600);
    TimelineViewInputs in = audioLaneInputs(c.canAdjustVolume);
    in.isAudioMuted = c.isMuted;
    view.setInputs(in);
    // Clears widgets left over from the previous case before the lane is searched, then lets the
    // new layout settle. Without this, old volume buttons could be found in a case that has none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    QWidget& audio = child<QWidget>(view, "audio");
    auto& mute = child<StyledButton>(audio, "mute");
    ASSERT_TRUE(mute.isVisible());
    EXPECT_EQ(mute.symbolName(), c.isMuted ? "speaker.slash.fill" : "speaker.wave.2.fill");
    EXPECT_EQ(mute.toolTip(), c.isMuted ? "Unmute audio" : "Mute audio");
    // QRect::right() is the last column inside the rectangle, so a button may reach width - 1 at
    // most.
    EXPECT_LE(mute.geometry().right(), audio.width() - 1) << "the toggle is not clipped";
    EXPECT_EQ(audio.findChild<QAbstractButton*>(QStringLiteral("volumeUp")) != nullptr, c.canAdjustVolume);

    auto* title = audio.findChild<TimelineFittedLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    // The text as drawn after fitting, which would differ from the full name if it had been
    // shortened.
    EXPECT_EQ(title->shownText(), "Audio") << "not cut";
    // Nothing of the controls overlaps the title.
    for (QAbstractButton* button : audio.findChildren<QAbstractButton*>())
      EXPECT_GE(button->geometry().left(), title->geometry().right()) << button->objectName().toStdString();

    // The counter runs on through the cases, so the click is measured against its value just
    // before.
    const int before = toggles;
    QTest::mouseClick(&mute, Qt::LeftButton);
    EXPECT_EQ(toggles, before + 1) << "the toggle works in this state";
    // Keeps the label and 40 points of the lanes beside it. The name tells the cases apart, for
    // example audio-lane-760-mute-muted.
    saveGrabForReview(
        view.grab().toImage().copy(
            QRect(QPoint(0, 0), QSize(audio.mapTo(&view, QPoint(0, 0)).x() + audio.width() + 40, view.height()))),
        QStringLiteral("audio-lane-%1-%2%3")
            .arg(c.viewWidth)
            .arg(c.canAdjustVolume ? QStringLiteral("volume") : QStringLiteral("mute"))
            .arg(c.isMuted ? QStringLiteral("-muted") : QString()));
  }
}

// The volume in decibels is shown whole beside the whole name "Audio" at the timeline's usual
// widths (703 is the timeline of a 1,280-point window): the minus, plus and reset buttons
// narrow first.
TEST(AudioLaneLabel, TheVolumeIsShownWholeBesideTheWholeName) {
  TimelinePlaceholderView view;
  applyVornaStyle(*qApp);
  applyDarkPalette(view);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  struct Case {
    double percent;
    const char* text;
  };
  const Case volumes[] = {{100, "0 dB"}, {0, "-∞ dB"}, {50, "-6.0 dB"}, {200, "+6.0 dB"}};
  // Twelve combinations: the four texts differ in length, and each has to fit at the three widths.
  for (int width : {703, 760, 1000}) {
    for (const Case& c : volumes) {
      SCOPED_TRACE(testing::Message() << width << " wide at " << c.percent << " %");
      view.resize(width, 600);
      TimelineViewInputs in = audioLaneInputs(true);
      in.audioVolumePercent = c.percent;
      view.setInputs(in);
      QApplication::processEvents();

      QWidget& audio = child<QWidget>(view, "audio");
      // Asks for the drawn text, not the stored one, so a shortened volume would fail here.
      EXPECT_EQ(child<TimelineFittedLabel>(audio, "volume").shownText().toStdString(), c.text);
      EXPECT_EQ(child<TimelineFittedLabel>(audio, "title").shownText().toStdString(), "Audio");
      EXPECT_LE(child<QWidget>(audio, "mute").geometry().right(), audio.width() - 1) << "the toggle is not clipped";
      // One picture for each width is enough; the other volumes are covered by the checks above.
      if (c.percent == 100)
        saveGrabForReview(view.grab().toImage().copy(QRect(QPoint(0, 0), QSize(audio.width() + 60, view.height()))),
                          QStringLiteral("audio-lane-volume-%1").arg(width));
    }
  }
}

TEST_F(ChunkLanesTest, PlusRaisesTheSelectionsVolumeWithOneUndoStep) {
  recordAudio();
  // The volume belongs to the selection, so a chunk with audio is selected before the buttons are
  // looked up.
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, lanePoint(9, "source1"));
  ASSERT_TRUE(model->laneEditing().canAdjustAudioVolume());
  auto* plus = view->findChild<QAbstractButton*>(QStringLiteral("volumeUp"));
  ASSERT_NE(plus, nullptr);
  saveGrabForReview(view->grab().toImage(), "audio-label");
  QTest::mouseClick(plus, Qt::LeftButton);
  // One step is 5 points of percentage: 100 becomes 105, and 20 * log10(1.05) = 0.42 is shown as
  // +0.4 dB.
  EXPECT_DOUBLE_EQ(model->laneEditing().audioVolumePercent(), 105);
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
  EXPECT_EQ(child<TimelineFittedLabel>(*view, "volume").text(), "+0.4 dB");
  QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("volumeReset")), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(model->laneEditing().audioVolumePercent(), 100);
}

// Minus clicked again and again at one spot lowers the volume at every click: the volume text
// keeps the room of its widest text, so no button moves under the pointer as it changes.
TEST_F(ChunkLanesTest, MinusClickedTenTimesAtOneSpotLowersTheVolumeTenTimes) {
  recordAudio();
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, lanePoint(9, "source1"));
  ASSERT_TRUE(model->laneEditing().canAdjustAudioVolume());
  // Both references are used through the ten clicks, so the buttons have to be kept and updated in
  // place, not rebuilt when the volume changes.
  auto& minus = child<QAbstractButton>(*view, "volumeDown");
  auto& plus = child<QAbstractButton>(*view, "volumeUp");
  // Positions are taken in the view's coordinates, so a shift of a parent in the label would show
  // up as well.
  const QPoint spot = minus.mapTo(view.get(), minus.rect().center());
  const QPoint minusAt = minus.mapTo(view.get(), QPoint(0, 0));
  const QPoint plusAt = plus.mapTo(view.get(), QPoint(0, 0));
  const std::size_t undoSteps = model->editing().undoStack().size();
  for (int click = 1; click <= 10; ++click) {
    // Clicks whatever lies under the fixed spot now, as a resting pointer would. Clicking `minus`
    // directly would hide a button that had moved away.
    QWidget* under = view->childAt(spot);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(view.get(), spot));
    QApplication::processEvents();  // the row is laid out again for the new text
    EXPECT_EQ(minus.mapTo(view.get(), QPoint(0, 0)), minusAt) << "minus moved at click " << click;
    EXPECT_EQ(plus.mapTo(view.get(), QPoint(0, 0)), plusAt) << "plus moved at click " << click;
  }
  // 100 - 10 * 5 = 50, and half the volume is -6.02 dB, shown with one decimal.
  EXPECT_DOUBLE_EQ(model->laneEditing().audioVolumePercent(), 50) << "ten steps of 5 percent";
  // Quick clicks are not merged: ten clicks can be undone one by one. The count is relative to the
  // steps present before the first click.
  EXPECT_EQ(model->editing().undoStack().size(), undoSteps + 10);
  EXPECT_EQ(child<TimelineFittedLabel>(*view, "volume").shownText(), "-6.0 dB");
  const QWidget& audio = child<QWidget>(*view, "audio");
  saveGrabForReview(view->grab().toImage().copy(QRect(QPoint(0, 0), QSize(audio.width() + 60, view->height()))),
                    QStringLiteral("audio-lane-volume-after-ten-minus"));
}

}  // namespace
}  // namespace vorna::test
