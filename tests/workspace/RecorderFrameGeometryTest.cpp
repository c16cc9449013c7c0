// Pictures that recorders deliver during a take: shown like live pictures, and the first of
// each slot gives the aspect ratio of the raw file being recorded.
#include <gtest/gtest.h>

#include "SourcesTestSupport.hpp"

namespace vorna {
namespace {

// Hands pictures directly to the model's handleRecorderFrame and reads back the raw assets, the
// preview frames and the announced property names. Both tests first call startTake, which puts the
// timeline, the assets and the recording state into the model by hand. They then address the
// assets by the order given there, so reordering that list changes what the indices mean.
class RecorderFrameGeometryTest : public test::WorkspaceModelTest {
 protected:
  // A take whose open segment has a file per slot, behind a closed segment with its own.
  void startTake() {
    TimelineProject timeline = TimelineProject::empty();
    timeline.duration = 4;
    // The closed segment runs from 0 to 2; the open one starts at 2 and has no end, which is what
    // marks it as open.
    timeline.segments = {RecordingSegment{closed, std::nullopt, 0, 2, 0},
                         RecordingSegment{open, std::nullopt, 2, std::nullopt, 0}};
    model->setTimeline(timeline);
    // source1 has three files, with the open segment's between the other two: a match by slot
    // alone, taking the first or the last, would pick a wrong one.
    model->setRawAssets({asset(SourceID::source1, closed), asset(SourceID::source2, open),
                         asset(SourceID::source1, open), asset(SourceID::source1, std::nullopt)});
    model->setRecordingState(RecordingState::recording);
  }

  static RawRecordingAsset asset(SourceID slot, std::optional<Uuid> segment) {
    RawRecordingAsset made;
    made.id = Uuid::random();
    made.sourceID = slot;
    made.segmentID = segment;
    made.relativePath = "Assets/file.mp4";
    return made;
  }

  const Uuid closed = Uuid::random();
  const Uuid open = Uuid::random();
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
};

TEST_F(RecorderFrameGeometryTest, TheFirstPictureOfASlotGivesItsOpenFileTheRatio) {
  startTake();
  // Created after startTake, so the setup's own announcements are not counted.
  test::PropertySignals announced(test::propertyHolders(*model));
  QImage wide(1920, 1080, QImage::Format_RGB32);
  model->handleRecorderFrame(SourceID::source1, wide);

  const RawRecordingAssets& assets = model->rawAssets();
  // Compared exactly: width over height must be divided as doubles, about 1.778 here, where whole
  // numbers would give 1.
  EXPECT_EQ(assets[2].sourceAspectRatio, 1920.0 / 1080.0) << "the slot's file of the open segment";
  EXPECT_EQ(assets[0].sourceAspectRatio, std::nullopt) << "a closed segment's file is left alone";
  EXPECT_EQ(assets[1].sourceAspectRatio, std::nullopt) << "the other slot";
  EXPECT_EQ(assets[3].sourceAspectRatio, std::nullopt);
  // Equal cache keys mean the preview shares the delivered image's data rather than holding a
  // converted copy.
  EXPECT_EQ(model->previews().sourcePreviewFrames().at(SourceID::source1).image.cacheKey(), wide.cacheKey());
  EXPECT_EQ(announced.count("rawAssets"), 1);
  EXPECT_EQ(announced.count("sourcePreviewFrames"), 1);
  EXPECT_EQ(announced.count("livePreviewUnavailableSourceIDs"), 1) << "announced though nothing changed";
  EXPECT_EQ(announced.count("sourcePreviewErrorMessages"), 1);
  EXPECT_EQ(announced.count("projectMetadata"), 0) << "nothing is saved";

  // A second picture of the slot changes no ratio.
  announced.clear();
  // A square picture would turn the ratio into 1, so an overwrite would show.
  model->handleRecorderFrame(SourceID::source1, QImage(100, 100, QImage::Format_RGB32));
  EXPECT_EQ(model->rawAssets()[2].sourceAspectRatio, 1920.0 / 1080.0);
  EXPECT_EQ(announced.count("rawAssets"), 0);
  model->handleRecorderFrame(SourceID::source2, QImage(720, 1280, QImage::Format_RGB32));
  EXPECT_EQ(model->rawAssets()[1].sourceAspectRatio, 720.0 / 1280.0);
}

TEST_F(RecorderFrameGeometryTest, OutsideATakeNoRatioIsSet) {
  startTake();
  // The segment stays open, so only the state can hold the ratio back.
  model->setRecordingState(RecordingState::paused);
  model->handleRecorderFrame(SourceID::source1, QImage(1920, 1080, QImage::Format_RGB32));
  EXPECT_EQ(model->rawAssets()[2].sourceAspectRatio, std::nullopt);
  EXPECT_EQ(model->previews().sourcePreviewFrames().count(SourceID::source1), 1U);
}

}  // namespace
}  // namespace vorna
