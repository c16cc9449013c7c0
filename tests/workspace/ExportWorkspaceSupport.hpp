#pragma once

// The export tests' bench: a workspace paused on a small recorded package (one real video
// file per segment), with scripted file choosers and a file revealer that records what it
// was asked to show.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EditingTestSupport.hpp"
#include "support/MediaFixtures.hpp"
#include "workspace/FileRevealer.hpp"
#include "workspace/SessionInhibitor.hpp"
#include "workspace/WorkspaceFileChoosers.hpp"

namespace vorna::test {

// Answers each chooser with the next path the test queued (none: the user cancelled) and
// records how often each was opened.
class ScriptedFileChoosers final : public WorkspaceFileChoosers {
 public:
  QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(
      std::optional<std::filesystem::path> startFolder) override {
    exportFolderStarts.push_back(startFolder);
    co_return next(exportFolders);
  }
  QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() override {
    ++watermarkImageCalls;
    co_return next(watermarkImages);
  }

  std::vector<std::optional<std::filesystem::path>> exportFolders;
  std::vector<std::optional<std::filesystem::path>> watermarkImages;
  // The folder each export folder chooser was to start in, in order.
  std::vector<std::optional<std::filesystem::path>> exportFolderStarts;
  int watermarkImageCalls = 0;

 private:
  static std::optional<std::filesystem::path> next(std::vector<std::optional<std::filesystem::path>>& queue) {
    if (queue.empty()) return std::nullopt;
    auto answer = queue.front();
    queue.erase(queue.begin());
    return answer;
  }
};

class RecordingFileRevealer final : public FileRevealer {
 public:
  void reveal(const std::vector<std::filesystem::path>& files) override { revealed.push_back(files); }
  std::vector<std::vector<std::filesystem::path>> revealed;
};

class ExportModelTest : public EditingModelTest {
 protected:
  static constexpr int kFps = 30;

  std::unique_ptr<RecordingWorkspaceModel> makeExportModel() {
    return watched(std::make_unique<RecordingWorkspaceModel>(
        RecordingWorkspaceModel::Services{*capture, clock, folders, modelChoosers, modelRevealer, modelInhibitor},
        store));
  }

  // A workspace paused on `timeline` with a raw video of each segment's length in the
  // package (the picture: the frame index strip), as after a take.
  std::unique_ptr<RecordingWorkspaceModel> recordedModel(TimelineProject timeline) {
    auto model = makeExportModel();
    std::filesystem::create_directories(paths().assetsDirectory);
    RawRecordingAssets assets;
    for (const RecordingSegment& segment : timeline.segments) {
      RawRecordingAsset asset;
      asset.id = Uuid::random();
      asset.segmentID = segment.id;
      asset.relativePath = "Assets/screen-" + segment.id.toString() + ".mp4";
      asset.duration = segment.effectiveEnd(timeline.duration) - segment.startTime;
      VideoSpec video;
      video.width = 90;
      video.height = 160;
      video.seconds = *asset.duration + 0.1;
      writeTestVideo(paths().packageURL / asset.relativePath, video);
      assets.push_back(asset);
    }
    const double duration = timeline.duration;
    model->setTimeline(std::move(timeline));
    model->setRawAssets(std::move(assets));
    model->setRecordingState(RecordingState::paused);
    model->setElapsedTime(duration);
    model->playback().setPlaybackTime(duration);
    model->exports().setExportDraftDirectory(out);
    // Only source 1 is bound: it fills the canvas.
    CompositionState whole = CompositionState::defaultState();
    whole.setPercent(SplitValue::hundred, SourceID::source1);
    ProjectMetadata header = model->projectMetadata();
    header.compositionState = whole;
    header.watermarkSettings.isVisible = false;
    model->setProjectMetadata(header);
    model->setCompositionState(whole);
    std::filesystem::create_directories(out);
    return model;
  }

  // Every entry of the export folder, by name.
  std::vector<std::string> outputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScriptedFileChoosers choosers;
  // What the models made here choose files with; a test may lend the real ones.
  WorkspaceFileChoosers* modelChoosers = &choosers;
  RecordingFileRevealer revealer;
  // What the models made here reveal through; a test may lend another one.
  FileRevealer* modelRevealer = &revealer;
  // What the models made here keep the session awake with; none unless a test lends one.
  SessionInhibitor* modelInhibitor = nullptr;
  std::filesystem::path out = dir / "Exports";
};

}  // namespace vorna::test
