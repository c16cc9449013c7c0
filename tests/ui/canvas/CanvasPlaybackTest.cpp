// The canvas playing recorded media as a user sees it: real recordings decoded into the real
// canvas under Xvfb, read back from grabs: the frame shown at each time, the slot's outline,
// the fitted backdrop, the picture's own ratio, and agreement with the export's frames.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>

#include "CanvasTestSupport.hpp"
#include "PlaybackTestSupport.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "export/ExportFileSourceReader.hpp"
#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePlanner.hpp"
#include "support/TempDir.hpp"
#include "ui/canvas/PreviewCanvasPainter.hpp"

namespace vorna {
namespace {

using test::colourDistance;
using test::luminance;
using test::segment;

constexpr Size kCanvas{360, 640};

CompositionState stacked(SplitValue top, SourceFraming f1, SourceFraming f2) {
  CompositionState c;
  c.setPercent(top, SourceID::source1);
  c.source1Framing = f1;
  c.source2Framing = f2;
  return c;
}

CompositionState popup(PopupShape shape) {
  CompositionState c;
  c.popup = PopupState{SourceID::source1, SourceID::source2, PopupPosition::bottomRight, PopupSize::large, shape};
  c.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  c.source2Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  return c;
}

SourcePlaybackClip playbackClip(SourceID slot, std::vector<SourcePlaybackSegmentClip> segments, double time) {
  SourcePlaybackClip clip;
  clip.sourceID = slot;
  clip.segments = std::move(segments);
  clip.timelineTime = time;
  return clip;
}

QRectF toQ(const Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

class CanvasPlaybackTest : public test::TempDirTest {
 protected:
  CanvasPlaybackTest() {
    a_ = test::indexVideo(dir / "a.mp4", 2);
    b_ = test::indexVideo(dir / "b.mp4", 1, 1000);
    canvas_.view.setPlaybackClock(clock_);
  }

  // Shows the timeline at `t`, paused, and waits until every playing slot shows it.
  void show(const CompositionState& composition, std::optional<SourcePlaybackClip> clip1,
            std::optional<SourcePlaybackClip> clip2 = std::nullopt) {
    PreviewCanvasInputs inputs = test::plainInputs(composition);
    inputs.source1PlaybackClip = std::move(clip1);
    inputs.source2PlaybackClip = std::move(clip2);
    canvas_.view.setInputs(std::move(inputs));
    for (SourceID slot : {SourceID::source1, SourceID::source2}) {
      const SourcePlaybackPlayer* player = canvas_.view.playbackPlayer(slot);
      if (player != nullptr) {
        ASSERT_TRUE(test::waitUntil([&] { return player->isSettled(); }));
      }
    }
  }

  LayoutRenderInstruction instruction(SourceID slot) {
    for (const LayoutRenderInstruction& i : canvas_.view.displayedLayout().sources)
      if (i.sourceID == slot) return i;
    ADD_FAILURE() << "no instruction";
    return {};
  }

  // The index shown in a slot's picture placed at `aspect`; -1 when there is none.
  static int indexIn(const QImage& grab, const LayoutRenderInstruction& i, double aspect) {
    const Rect slot = i.frame.standardized();
    const SourceFramingGeometry g = SourceFramingGeometry::compute(slot, aspect, i.framing, i.zoomScale);
    const QRect picture = toQ(g.contentRect).toRect().intersected(toQ(slot).toRect());
    return test::indexShown(grab.copy(picture));
  }

  std::filesystem::path a_;
  std::filesystem::path b_;
  std::shared_ptr<test::ManualPlaybackClock> clock_ = std::make_shared<test::ManualPlaybackClock>();
  test::ShownCanvas canvas_{{360, 640}};
};

TEST_F(CanvasPlaybackTest, PausedTheSlotShowsTheFrameOfEachTime) {
  const CompositionState composition = stacked(SplitValue::fifty, {SourceFitMode::fit, SourceAnchor::center, {}},
                                               {SourceFitMode::fit, SourceAnchor::center, {}});
  const std::vector<SourcePlaybackSegmentClip> segments = {segment(a_, 0, 1, 0.5), segment(dir / "gone.mp4", 1, 1),
                                                           segment(b_, 3, 2)};
  struct Case {
    const char* what;
    double t;
    int index;
  };
  const Case cases[] = {
      {"an offset segment", 0.5, 30},
      {"a missing file among three", 1.5, -1},
      {"between segments", 2.5, -1},
      {"a later segment", 3.2, 1006},
      {"longer than its file: the last frame held", 4.6, 1029},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show(composition, playbackClip(SourceID::source1, segments, c.t));
    const QImage grab = canvas_.grabCanvas();
    if (c.index >= 0) {
      EXPECT_EQ(indexIn(grab, instruction(SourceID::source1), 16.0 / 9.0), c.index);
    } else {
      const Rect slot = instruction(SourceID::source1).frame.standardized();
      EXPECT_LE(colourDistance(grab.pixel(QPoint(slot.midX(), slot.midY())), VornaPalette::canvasBackground().rgb()), 6)
          << "no picture: the canvas background";
    }
  }
}

TEST_F(CanvasPlaybackTest, TheSlotsOutlineMasksThePicture) {
  // The base slot has media that does not cover the time, so only the popup's picture shows.
  const auto clips = [&](double t) {
    return std::pair{playbackClip(SourceID::source1, {segment(a_, 10, 1)}, t),
                     playbackClip(SourceID::source2, {segment(a_, 0, 2)}, t)};
  };
  for (PopupShape shape : {PopupShape::circle, PopupShape::roundedRectangle}) {
    SCOPED_TRACE(shape == PopupShape::circle ? "circle" : "rounded");
    auto [clip1, clip2] = clips(1.0);
    show(popup(shape), clip1, clip2);
    const QImage grab = canvas_.grabCanvas();
    test::saveGrabForReview(grab, shape == PopupShape::circle ? "canvas-playback-circle" : "canvas-playback-rounded");
    const QRectF slot = toQ(instruction(SourceID::source2).frame.standardized());
    const QPointF c = slot.center();
    const double r = std::min(slot.width(), slot.height()) / 2;
    const auto at = [&](QPointF p) { return luminance(grab.pixel(p.toPoint())); };
    // Below the index strip, left and right of the centre: the picture's mid-grey.
    EXPECT_GT(at({c.x() - 0.8 * r, c.y() + 0.3 * r}), 90);
    EXPECT_GT(at({c.x() + 0.8 * r, c.y() + 0.3 * r}), 90);
    // The slot's corner lies outside both outlines: nothing drawn there.
    EXPECT_LT(at({slot.right() - 2, slot.bottom() - 2}), 40);
    if (shape == PopupShape::circle) {
      const QPointF diagonal(0.7071, 0.7071);
      EXPECT_GT(at(c + diagonal * (r - 3)), 90) << "just inside the circle";
      EXPECT_LT(at(c + diagonal * (r + 3)), 40) << "just outside it";
    }
  }

  // A plain rectangle: the picture reaches exactly to the slot's edges (the slot below has
  // media that does not cover the time).
  show(stacked(SplitValue::fifty, {SourceFitMode::fill, SourceAnchor::center, {}},
               {SourceFitMode::fill, SourceAnchor::center, {}}),
       playbackClip(SourceID::source1, {segment(a_, 0, 2)}, 1.0),
       playbackClip(SourceID::source2, {segment(a_, 10, 1)}, 1.0));
  const QImage grab = canvas_.grabCanvas();
  const Rect slot = instruction(SourceID::source1).frame.standardized();
  EXPECT_GT(luminance(grab.pixel(2, static_cast<int>(slot.maxY()) - 2)), 90) << "inside the bottom-left corner";
  EXPECT_LT(luminance(grab.pixel(2, static_cast<int>(slot.maxY()) + 2)), 40) << "below it: the other, empty slot";
}

TEST_F(CanvasPlaybackTest, FitModeLaysTheBackdropAndThePictureKeepsItsOwnRatio) {
  // A 4:3 recording whose clip carries no ratio, fitted into a 360 x 320 slot: drawn
  // 360 x 270 from y = 25, over the blurred backdrop.
  const auto square = test::indexVideo(dir / "c.mp4", 1, 0, 160, 120);
  const CompositionState composition = stacked(SplitValue::fifty, {SourceFitMode::fit, SourceAnchor::center, {}},
                                               {SourceFitMode::fill, SourceAnchor::center, {}});
  show(composition, playbackClip(SourceID::source1, {segment(square, 0, 1)}, 0.5));
  const QImage grab = canvas_.grabCanvas();
  test::saveGrabForReview(grab, "canvas-playback-fit");
  EXPECT_EQ(indexIn(grab, instruction(SourceID::source1), 4.0 / 3.0), 15);
  const double picture = luminance(grab.pixel(180, 290));
  const double backdrop = luminance(grab.pixel(180, 305));
  const double background = luminance(VornaPalette::canvasBackground().rgb());
  EXPECT_GT(picture, 100) << "the picture ends at y = 295, as its own ratio places it";
  EXPECT_LT(backdrop, picture - 20) << "the dimmed backdrop below it";
  EXPECT_GT(backdrop, background + 15) << "the backdrop is drawn";

  // The framing drag moves by the same ratio: a 4:3 picture fitted has no overflow.
  const SourceBlockValues values = sourceBlockValues(canvas_.view.inputs(), instruction(SourceID::source1), 640,
                                                     {canvas_.view.playbackPlayer(SourceID::source1)->picture()});
  EXPECT_DOUBLE_EQ(sourceBlockAspectRatio(values), 4.0 / 3.0);
}

TEST_F(CanvasPlaybackTest, PausedFramesAgreeWithTheExport) {
  const std::vector<SourcePlaybackSegmentClip> segments1 = {segment(a_, 0, 1, 0.5), segment(b_, 1, 1)};
  const std::vector<SourcePlaybackSegmentClip> segments2 = {segment(b_, 0, 2, 0.2)};
  const CompositionState composition = stacked(SplitValue::seventyFive, {SourceFitMode::fit, SourceAnchor::center, {}},
                                               {SourceFitMode::fill, SourceAnchor::center, {0.5, 0}});
  const auto exportClips = [](const std::vector<SourcePlaybackSegmentClip>& segments) {
    std::vector<ExportSourceClip> clips;
    for (const auto& s : segments) clips.push_back({s.url, s.startTime, s.duration, s.mediaStartTime, std::nullopt});
    return clips;
  };
  ExportFileSourceReader reader1(exportClips(segments1));
  ExportFileSourceReader reader2(exportClips(segments2));
  WatermarkSettings noWatermark;
  noWatermark.isVisible = false;
  const ExportFrameDrawer drawer(kCanvas, {}, 0, noWatermark, QImage());
  const LayoutInstructions layout(composition, kCanvas);

  for (double t : {0.3, 0.8, 1.4}) {
    SCOPED_TRACE(t);
    show(composition, playbackClip(SourceID::source1, segments1, t), playbackClip(SourceID::source2, segments2, t));
    const QImage preview = canvas_.grabCanvas();

    ExportFrameContent content;
    content.time = t;
    content.lowerLayer = layout.sources;
    for (const LayoutRenderInstruction& i : layout.sources) {
      ExportFileSourceReader& reader = i.sourceID == SourceID::source1 ? reader1 : reader2;
      auto picture = reader.frame(t, [&](double aspect) { return exportDrawnPixelSize(i, aspect, kCanvas); });
      if (picture) content.pictures.emplace(i.sourceID, std::move(*picture));
    }
    QImage exported(360, 640, QImage::Format_ARGB32_Premultiplied);
    drawer.draw(exported, content);
    exported = exported.convertToFormat(QImage::Format_RGB32);

    for (const LayoutRenderInstruction& i : layout.sources) {
      EXPECT_EQ(indexIn(preview, i, 16.0 / 9.0), indexIn(exported, i, 16.0 / 9.0));
      EXPECT_GE(indexIn(preview, i, 16.0 / 9.0), 0);
    }
    int probes = 0;
    int agreeing = 0;
    for (int y = 4; y < 640; y += 9) {
      for (int x = 4; x < 360; x += 9) {
        ++probes;
        if (colourDistance(preview.pixel(x, y), exported.pixel(x, y)) <= 12) ++agreeing;
      }
    }
    EXPECT_GE(agreeing, probes * 97 / 100) << agreeing << " of " << probes;
  }
}

// While a slot's media opens or a seek decodes, the slot keeps the picture it showed: when
// recorded media takes the place of the live picture (the end of a take), the live picture
// stays until the media's first picture is ready; a seek keeps the frame shown until the new
// one is ready. Grabbed before the event loop runs, so no answer can have arrived.
TEST_F(CanvasPlaybackTest, TheSlotKeepsItsLastPictureUntilTheNewOneIsReady) {
  const CompositionState composition = stacked(SplitValue::fifty, {SourceFitMode::fit, SourceAnchor::center, {}},
                                               {SourceFitMode::fit, SourceAnchor::center, {}});
  PreviewCanvasInputs live = test::plainInputs(composition);
  live.source1.kind = SourceKind::displayCapture;
  QImage red(320, 180, QImage::Format_RGB32);
  red.fill(QColor(220, 30, 30));
  live.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, red};
  canvas_.view.setInputs(live);
  const auto centre = [&] {
    const Rect slot = instruction(SourceID::source1).frame.standardized();
    return QPoint(slot.midX(), slot.midY());
  };
  ASSERT_LE(colourDistance(canvas_.grabCanvas().pixel(centre()), qRgb(220, 30, 30)), 12) << "the live picture";

  PreviewCanvasInputs recorded = live;
  recorded.source1PlaybackClip = playbackClip(SourceID::source1, {segment(a_, 0, 2)}, 0.5);
  canvas_.view.setInputs(recorded);
  ASSERT_NE(canvas_.view.playbackPlayer(SourceID::source1), nullptr);
  EXPECT_LE(colourDistance(canvas_.grabCanvas().pixel(centre()), qRgb(220, 30, 30)), 12)
      << "the live picture stays while the media opens";
  const SourcePlaybackPlayer* player = canvas_.view.playbackPlayer(SourceID::source1);
  ASSERT_TRUE(test::waitUntil([&] { return player->isSettled(); }));
  EXPECT_EQ(indexIn(canvas_.grabCanvas(), instruction(SourceID::source1), 16.0 / 9.0), 15);

  recorded.source1PlaybackClip->timelineTime = 1.5;
  canvas_.view.setInputs(recorded);
  EXPECT_EQ(indexIn(canvas_.grabCanvas(), instruction(SourceID::source1), 16.0 / 9.0), 15)
      << "the frame shown stays while the seek decodes";
  ASSERT_TRUE(test::waitUntil([&] { return player->isSettled(); }));
  EXPECT_EQ(indexIn(canvas_.grabCanvas(), instruction(SourceID::source1), 16.0 / 9.0), 45);
}

TEST_F(CanvasPlaybackTest, WithdrawingTheClipStopsThePlayer) {
  const CompositionState composition = stacked(SplitValue::fifty, {SourceFitMode::fit, SourceAnchor::center, {}},
                                               {SourceFitMode::fit, SourceAnchor::center, {}});
  show(composition, playbackClip(SourceID::source1, {segment(a_, 0, 2)}, 0.5));
  ASSERT_NE(canvas_.view.playbackPlayer(SourceID::source1), nullptr);
  show(composition, std::nullopt);
  EXPECT_EQ(canvas_.view.playbackPlayer(SourceID::source1), nullptr);
  const QImage grab = canvas_.grabCanvas();
  const Rect slot = instruction(SourceID::source1).frame.standardized();
  EXPECT_GT(colourDistance(grab.pixel(QPoint(slot.midX(), slot.midY())), qRgb(128, 128, 128)), 20)
      << "the placeholder is back";
}

// A take withdraws both slots' clips, and after it each slot plays again on the threads the
// players before left (their order swapped): each slot shows its own media at the new time.
TEST_F(CanvasPlaybackTest, AfterATakeEachSlotShowsItsOwnMediaAgain) {
  const CompositionState composition = stacked(SplitValue::fifty, {SourceFitMode::fit, SourceAnchor::center, {}},
                                               {SourceFitMode::fit, SourceAnchor::center, {}});
  show(composition, playbackClip(SourceID::source1, {segment(a_, 0, 2)}, 0.5),
       playbackClip(SourceID::source2, {segment(b_, 0, 2)}, 0.5));
  const QImage before = canvas_.grabCanvas();
  ASSERT_EQ(indexIn(before, instruction(SourceID::source1), 16.0 / 9.0), 15);
  ASSERT_EQ(indexIn(before, instruction(SourceID::source2), 16.0 / 9.0), 1015);

  show(composition, std::nullopt, std::nullopt);  // recording
  const auto take = test::indexVideo(dir / "take.mp4", 1, 2000);
  show(composition, playbackClip(SourceID::source1, {segment(a_, 0, 2), segment(take, 2, 1)}, 2.5),
       playbackClip(SourceID::source2, {segment(b_, 0, 2), segment(a_, 2, 1)}, 2.2));
  const QImage after = canvas_.grabCanvas();
  test::saveGrabForReview(after, "canvas-playback-after-take");
  EXPECT_EQ(indexIn(after, instruction(SourceID::source1), 16.0 / 9.0), 2015);
  EXPECT_EQ(indexIn(after, instruction(SourceID::source2), 16.0 / 9.0), 6);
}

// A take lands with the cursor at the timeline's end, where no slot plays: the canvas opens
// each slot's new list ahead, and the first seek into the take decodes on from the take's
// first picture instead of opening the files and starting their decoders then.
TEST_F(CanvasPlaybackTest, AfterATakeTheFirstSeekFindsEachSlotsListOpen) {
  const CompositionState composition = stacked(SplitValue::fifty, {SourceFitMode::fit, SourceAnchor::center, {}},
                                               {SourceFitMode::fit, SourceAnchor::center, {}});
  show(composition, playbackClip(SourceID::source1, {segment(a_, 0, 2)}, 0.5),
       playbackClip(SourceID::source2, {segment(b_, 0, 1)}, 0.5));
  show(composition, std::nullopt, std::nullopt);  // recording
  const auto take1 = test::indexVideo(dir / "take1.mp4", 1, 2000);
  const auto take2 = test::indexVideo(dir / "take2.mp4", 1, 3000);
  const std::vector<SourcePlaybackSegmentClip> list1 = {segment(a_, 0, 2), segment(take1, 2, 1)};
  const std::vector<SourcePlaybackSegmentClip> list2 = {segment(b_, 0, 1), segment(take2, 2, 1)};

  PreviewCanvasInputs landed = test::plainInputs(composition);
  landed.source1PiecesAhead = list1;
  landed.source2PiecesAhead = list2;
  canvas_.view.setInputs(landed);
  ASSERT_TRUE(test::waitUntil([&] { return canvas_.view.playbackListsReadyAhead() == 2; }));
  canvas_.view.setInputs(landed);  // any later change at the end leaves them as they are
  EXPECT_EQ(canvas_.view.playbackListsReadyAhead(), 2u);

  show(composition, playbackClip(SourceID::source1, list1, 2.5), playbackClip(SourceID::source2, list2, 2.3));
  const QImage grab = canvas_.grabCanvas();
  EXPECT_EQ(indexIn(grab, instruction(SourceID::source1), 16.0 / 9.0), 2015);
  EXPECT_EQ(indexIn(grab, instruction(SourceID::source2), 16.0 / 9.0), 3009);
  for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
    EXPECT_EQ(canvas_.view.playbackPlayer(slot)->worker().decoderStarts(), 0)
        << "decoding went on from the take's first picture";
    EXPECT_EQ(canvas_.view.playbackPlayer(slot)->worker().listsOpened(), 1);
  }
}

}  // namespace
}  // namespace vorna
