#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <algorithm>
#include <cmath>

#include "document/Date.hpp"
#include "export/ExportFileNaming.hpp"
#include "export/ExportFolder.hpp"
#include "export/ExportRenderTask.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportRequestBuilder.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WorkspaceErrorText.hpp"

// The export form, the export run and its result. The chunk loop is in
// RecordingWorkspaceModelChunkExport.cpp.
//
// A run is one QCoro task on the main thread. Everything up to the first render happens at
// once when the run starts; the render runs on a worker thread (renderOnWorkerThread), whose
// progress comes back through its queue, in order, one queued call per frame. The run holds a
// stop source of its own: the export overlay's Cancel and closing the workspace both stop it
// (stopExportForClosing; closing also waits for the run's end).

namespace vorna {

struct RecordingWorkspaceModel::ExportRun {
  std::stop_source stop;
  QPromise<void> ended;  // finished when the run has reported its result
};

namespace {

// p × 100 rounded to the nearest whole number, halves away from zero.
long roundedPercent(double fraction) { return fraction > 0 ? std::lround(fraction * 100) : 0; }

}  // namespace

bool RecordingWorkspaceModel::canExport() const {
  return isTimelineEditable() && !state_.isPlaybackPlaying && state_.timeline.duration > 0 && !state_.rawAssets.empty();
}

void RecordingWorkspaceModel::presentExportForm() {
  if (!canExport()) return;
  setExportDraftName(sanitizedExportBaseName(state_.projectMetadata.exportSettings.lastExportBaseName)
                         .value_or(defaultExportBaseName(Date::now())));
  setExportDraftPreset(state_.projectMetadata.exportSettings.preset);
  setExportDraftMode(ExportMode::full);
  if (!state_.exportDraftDirectory) setExportDraftDirectory(services_.folders.moviesFolder());
  setIsExportFormPresented(true);
}

bool RecordingWorkspaceModel::canConfirmExport() const { return state_.exportDraftDirectory.has_value(); }

void RecordingWorkspaceModel::chooseExportFolder() {
  if (state_.isExporting || !services_.choosers) return;
  QPointer<RecordingWorkspaceModel> guard(this);
  std::optional<std::filesystem::path> folder = services_.choosers->chooseExportFolder(state_.exportDraftDirectory);
  if (!guard || !folder) return;
  setExportDraftDirectory(std::move(folder));
}

QCoro::Task<> RecordingWorkspaceModel::startExport() {
  if (!state_.exportDraftDirectory) co_return;
  co_await runExport(state_.exportDraftName, *state_.exportDraftDirectory, state_.exportDraftPreset,
                     state_.exportDraftMode);
}

WorkspaceAutosaveSnapshot RecordingWorkspaceModel::exportSource(ProjectMetadata metadata,
                                                                TimelineProject timeline) const {
  WorkspaceAutosaveSnapshot source;
  source.metadata = std::move(metadata);
  source.timeline = std::move(timeline);
  source.rawAssets = state_.rawAssets;
  source.audioAssets = state_.audioAssets;
  source.isAudioMuted = state_.isAudioMuted;
  return source;
}

QCoro::Task<> RecordingWorkspaceModel::runExport(std::string name, std::filesystem::path directory, ExportPreset preset,
                                                 ExportMode mode) {
  if (!canExport() || !projectStore_) co_return;
  const std::string baseName = sanitizedExportBaseName(name).value_or(defaultExportBaseName(Date::now()));
  stopPlayback();

  // The settings are committed and saved before anything is rendered; a failed save is
  // reported by the autosave's own status and does not stop the run.
  mutate(
      state_.projectMetadata,
      [&](ProjectMetadata& header) { header.exportSettings = committedExportSettings(preset, baseName); },
      &RecordingWorkspaceModel::projectMetadataChanged);
  setExportDraftName(baseName);
  setExportDraftPreset(preset);
  autosave(false);
  const ProjectMetadata metadata = state_.projectMetadata;
  const RecordingState savedState = state_.recordingState;

  setIsExportFormPresented(false);
  setRecordingState(RecordingState::exporting);
  setIsExporting(true);
  setIsExportResultPresented(false);
  setExportProgress(0);
  setExportedVideoURLs({});
  setExportStatus("Exporting 0%");

  const auto run = std::make_shared<ExportRun>();
  run->ended.start();
  exportRun_ = run;
  QPointer<RecordingWorkspaceModel> guard(this);

  FileURLs files;
  std::exception_ptr failure;
  try {
    // The folder, and any missing parent, is made before anything is rendered into it.
    createExportFolder(directory);
    if (mode == ExportMode::full) {
      const std::filesystem::path output = uniqueExportURL(directory, baseName);
      ExportRenderRequest request =
          makeFullExportRequest(exportSource(metadata, state_.timeline), projectStore_->paths(), output);
      // The renderer reports the file it wrote, which is another name when a file appeared
      // at `output` meanwhile.
      files.push_back(co_await renderOnWorkerThread(
          managers_.exportRenderer, std::move(request),
          whileAlive(*this, [](RecordingWorkspaceModel& model, std::int64_t completed,
                               std::int64_t total) { model.updateExportProgress(completed, total); }),
          run->stop.get_token()));
    } else {
      files = co_await exportChunks(baseName, directory, metadata, run->stop.get_token());
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (guard) {
    finishExport(mode, std::move(files), failure, savedState);
    if (exportRun_ == run) exportRun_.reset();
  }
  run->ended.finish();
}

void RecordingWorkspaceModel::updateExportProgress(std::int64_t completed, std::int64_t total) {
  const double fraction = total < 1 ? 0 : std::clamp(static_cast<double>(completed) / total, 0.0, 1.0);
  setExportProgress(fraction);
  setExportStatus("Exporting " + std::to_string(total < 1 ? 0 : roundedPercent(fraction)) + "%");
}

void RecordingWorkspaceModel::finishExport(ExportMode mode, FileURLs files, std::exception_ptr failure,
                                           RecordingState savedState) {
  if (!failure) {
    const std::string status = mode == ExportMode::full && files.size() == 1
                                   ? "Exported " + files.front().filename().string()
                                   : "Exported " + std::to_string(files.size()) + " chunks";
    setExportedVideoURLs(std::move(files));
    setExportStatus(status);
    setExportProgress(1);
  } else {
    std::string status;
    try {
      std::rethrow_exception(failure);
    } catch (const ExportCancelledError&) {
      status = exportCancelledStatus;
    } catch (...) {
      status = exportFailedPrefix + workspaceErrorText(std::current_exception());
    }
    setExportStatus(std::move(status));
  }
  setIsExportResultPresented(true);
  setIsExporting(false);
  setRecordingState(savedState);
}

void RecordingWorkspaceModel::revealExportedVideos() {
  if (state_.exportedVideoURLs.empty() || !services_.revealer) return;
  services_.revealer->reveal(state_.exportedVideoURLs);
}

QCoro::Task<> RecordingWorkspaceModel::stopExportForClosing() {
  const std::shared_ptr<ExportRun> run = exportRun_;
  if (!run) co_return;
  run->stop.request_stop();
  co_await qCoro(run->ended.future()).waitForFinished();
}

}  // namespace vorna
