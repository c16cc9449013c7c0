#include <gtest/gtest.h>

#include <QTest>
#include <fstream>

#include "ExportWorkspaceSupport.hpp"
#include "support/MediaProbe.hpp"

namespace vorna::test {
namespace {

constexpr int kRenderTimeoutMs = 180'000;

class ChunkExportTest : public ExportModelTest {
 protected:
  // The chunk example at a sixteenth of its size: S1 (0-0.25 s) alone, S2 (0.25-0.375 s)
  // and S3 (0.375-0.625 s) grouped, S4 (0.625-0.75 s): chunks of 8, 12 and 4 frames.
  std::unique_ptr<RecordingWorkspaceModel> exampleModel() {
    TimelineProject timeline = timelineOf({0.25, 0.125, 0.25, 0.125});
    timeline.segmentGroups = {{Uuid::random(), {timeline.segments[1].id, timeline.segments[2].id}}};
    auto model = recordedModel(std::move(timeline));
    model->exports().setExportDraftName("B");
    model->exports().setExportDraftMode(ExportMode::chunks);
    QObject::connect(&model->exports(), &WorkspaceExport::exportStatusChanged, &context,
                     [this, m = model.get()] { statuses.push_back(m->exports().exportStatus()); });
    return model;
  }

  QObject context;
  std::vector<std::string> statuses;
};

TEST_F(ChunkExportTest, EveryChunkBecomesAFileOfItsOwnLength) {
  auto model = exampleModel();
  std::ofstream(out / "B_chunk01.mp4") << "earlier";
  auto task = model->exports().start();
  QTRY_VERIFY_WITH_TIMEOUT(!model->exports().isExporting(), kRenderTimeoutMs);
  QCoro::waitFor(std::move(task));

  const FileURLs expected = {out / "B_chunk01_01.mp4", out / "B_chunk02.mp4", out / "B_chunk03.mp4"};
  EXPECT_EQ(model->exports().exportedVideoURLs(), expected);
  EXPECT_EQ(model->exports().exportStatus(), "Exported 3 chunks");
  EXPECT_EQ(model->exports().exportProgress(), 1);
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  const std::vector<std::int64_t> frames = {8, 12, 4};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    const MediaInfo info = probeMedia(expected[i]);
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->frameCount, frames[i]);
    EXPECT_EQ(info.video->width, 1080);
  }
  EXPECT_EQ(readFile(out / "B_chunk01.mp4"), "earlier");

  // Progress runs over all chunks by duration: the second chunk's first third is half of all.
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Exporting chunk 2/3 50%"), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Exporting chunk 1/3 33%"), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Exporting chunk 3/3 100%"), statuses.end());

  // Several files: the file manager gets them all and shows the folder of the first.
  model->exports().revealResults();
  ASSERT_EQ(revealer.revealed.size(), 1u);
  EXPECT_EQ(revealer.revealed[0], expected);
}

// 1.6 - 1.2 is 0.40000000000000013 in doubles: the second chunk is still twelve frames at
// 30 fps, like every 0.4 s chunk.
TEST_F(ChunkExportTest, AChunkFromOnePointTwoToOnePointSixIsTwelveFrames) {
  TimelineProject timeline = timelineOf({1.2, 0.4});
  ASSERT_EQ(timeline.segments[1].startTime, 1.2);
  ASSERT_EQ(timeline.segments[1].endTime, 1.6);
  auto model = recordedModel(std::move(timeline));
  model->exports().setExportDraftName("B");
  model->exports().setExportDraftMode(ExportMode::chunks);
  auto task = model->exports().start();
  QTRY_VERIFY_WITH_TIMEOUT(!model->exports().isExporting(), kRenderTimeoutMs);
  QCoro::waitFor(std::move(task));

  ASSERT_EQ(model->exports().exportStatus(), "Exported 2 chunks");
  const std::vector<std::int64_t> frames = {36, 12};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const MediaInfo info = probeMedia(model->exports().exportedVideoURLs().at(i));
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->frameCount, frames[i]) << model->exports().exportedVideoURLs()[i];
  }
}

TEST_F(ChunkExportTest, StoppingBeforeTheThirdChunkKeepsTheFirstTwoAndListsNone) {
  // A long third chunk, so that the stop reaches it while it renders.
  auto model = recordedModel(timelineOf({0.125, 0.125, 2.0}));
  model->exports().setExportDraftName("B");
  model->exports().setExportDraftMode(ExportMode::chunks);
  model->exports().start();
  QTRY_VERIFY_WITH_TIMEOUT(
      model->exports().exportStatus().rfind("Exporting chunk 3/3", 0) == 0 || !model->exports().isExporting(),
      kRenderTimeoutMs);
  QCoro::waitFor(model->exports().stopForClosing());

  EXPECT_EQ(model->exports().exportStatus(), "Export cancelled");
  EXPECT_TRUE(model->exports().exportedVideoURLs().empty());
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_EQ(outputNames(), (std::vector<std::string>{"B_chunk01.mp4", "B_chunk02.mp4"}));
}

}  // namespace
}  // namespace vorna::test
