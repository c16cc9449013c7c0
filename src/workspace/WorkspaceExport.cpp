/*
 * Takes the form's draft through a full or chunked render and publishes the outcome as observable
 * state. The form fills the draft, start() hands copies of it to run(), and run() saves the
 * settings, awaits the rendering and passes files or failure to finish(). The object may be
 * destroyed while a coroutine is suspended, so chooseFolder() and run() check a QPointer before
 * touching members again. The Run record links the run under way to stopForClosing(), which
 * signals the stop through it and waits on its promise.
 */
#include "workspace/WorkspaceExport.hpp"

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
#include "workspace/PropertyNotification.hpp"
#include "workspace/WorkspaceErrorText.hpp"

// The export form, the export run and its result. The chunk loop is in
// WorkspaceChunkExport.cpp, the watermark settings in WorkspaceWatermark.cpp.

namespace vorna {

struct WorkspaceExport::Run {
  std::stop_source stop;
  QPromise<void> ended;  // finished when the run has reported its result
};

namespace {

// p × 100 rounded to the nearest whole number, halves away from zero.
long roundedPercent(double fraction) { return fraction > 0 ? std::lround(fraction * 100) : 0; }

}  // namespace

WorkspaceExport::WorkspaceExport(ExportWorkspace& workspace, Services services, WorkspaceExportState initial)
    : workspace_(workspace), services_(services), state_(std::move(initial)) {}

WorkspaceExport::~WorkspaceExport() = default;

void WorkspaceExport::setExportStatus(std::string value) {
  storeIfChanged(state_.exportStatus, std::move(value), [this] { emit exportStatusChanged(); });
}
// Uses the finite-checking helper because NaN differs from itself, so a plain comparison would
// take it for a change every time.
void WorkspaceExport::setExportProgress(double value) {
  storeFiniteIfChanged(state_.exportProgress, value, [this] { emit exportProgressChanged(); });
}
void WorkspaceExport::setExportedVideoURLs(FileURLs value) {
  storeIfChanged(state_.exportedVideoURLs, std::move(value), [this] { emit exportedVideoURLsChanged(); });
}
void WorkspaceExport::setIsExporting(bool value) {
  storeIfChanged(state_.isExporting, value, [this] { emit isExportingChanged(); });
}
void WorkspaceExport::setIsExportResultPresented(bool value) {
  storeIfChanged(state_.isExportResultPresented, value, [this] { emit isExportResultPresentedChanged(); });
}
void WorkspaceExport::setIsExportFormPresented(bool value) {
  storeIfChanged(state_.isExportFormPresented, value, [this] { emit isExportFormPresentedChanged(); });
}
void WorkspaceExport::setExportDraftName(std::string value) {
  storeIfChanged(state_.exportDraftName, std::move(value), [this] { emit exportDraftNameChanged(); });
}
void WorkspaceExport::setExportDraftDirectory(std::optional<std::filesystem::path> value) {
  storeIfChanged(state_.exportDraftDirectory, std::move(value), [this] { emit exportDraftDirectoryChanged(); });
}
void WorkspaceExport::setExportDraftPreset(ExportPreset value) {
  storeIfChanged(state_.exportDraftPreset, value, [this] { emit exportDraftPresetChanged(); });
}
void WorkspaceExport::setExportDraftMode(ExportMode value) {
  storeIfChanged(state_.exportDraftMode, value, [this] { emit exportDraftModeChanged(); });
}

void WorkspaceExport::presentForm() {
  if (!workspace_.canExport()) return;
  const ExportSettings& settings = workspace_.projectMetadata().exportSettings;
  setExportDraftName(sanitizedExportBaseName(settings.lastExportBaseName).value_or(defaultExportBaseName(Date::now())));
  setExportDraftPreset(settings.preset);
  setExportDraftMode(ExportMode::full);
  if (!state_.exportDraftDirectory) setExportDraftDirectory(services_.folders.moviesFolder());
  // Shown last, so a view that opens on this signal reads a draft that is already complete.
  setIsExportFormPresented(true);
}

bool WorkspaceExport::canConfirm() const { return state_.exportDraftDirectory.has_value(); }

QCoro::Task<> WorkspaceExport::chooseFolder() {
  if (state_.isExporting || !services_.choosers || isChoosingFile_) co_return;
  QPointer<WorkspaceExport> guard(this);
  isChoosingFile_ = true;
  std::optional<std::filesystem::path> folder =
      co_await services_.choosers->chooseExportFolder(state_.exportDraftDirectory);
  // Must precede the next line: the flag is a member and is gone with the owner.
  if (!guard) co_return;
  // Cleared before the result is looked at, so a cancelled chooser does not block the next one.
  isChoosingFile_ = false;
  // Exporting is checked again because a run may have started while the chooser was open.
  if (!folder || state_.isExporting) co_return;
  setExportDraftDirectory(std::move(folder));
}

QCoro::Task<> WorkspaceExport::start() {
  if (!state_.exportDraftDirectory) co_return;
  // The draft is passed by value, so edits to the form during the run do not reach it.
  co_await run(state_.exportDraftName, *state_.exportDraftDirectory, state_.exportDraftPreset, state_.exportDraftMode);
}

QCoro::Task<> WorkspaceExport::run(std::string name, std::filesystem::path directory, ExportPreset preset,
                                   ExportMode mode) {
  if (!workspace_.canExport() || !services_.projectStore) co_return;
  // A name that cannot be cleaned into a usable one falls back to the dated default instead of
  // refusing the run.
  const std::string baseName = sanitizedExportBaseName(name).value_or(defaultExportBaseName(Date::now()));
  workspace_.stopPlayback();

  // The settings are committed and saved before anything is rendered; a failed save is
  // reported by the autosave's own status and does not stop the run.
  workspace_.changeProjectMetadata(
      [&](ProjectMetadata& header) { header.exportSettings = committedExportSettings(preset, baseName); });
  setExportDraftName(baseName);
  setExportDraftPreset(preset);
  workspace_.autosave(false);
  // Both copies depend on their place: the metadata is read after the settings were committed, and
  // the state before it becomes `exporting`, or finish() would restore `exporting`.
  const ProjectMetadata metadata = workspace_.projectMetadata();
  const RecordingState savedState = workspace_.recordingState();

  setIsExportFormPresented(false);
  workspace_.setRecordingState(RecordingState::exporting);
  setIsExporting(true);
  setIsExportResultPresented(false);
  setExportProgress(0);
  setExportedVideoURLs({});
  setExportStatus("Exporting 0%");

  // Held by this coroutine as well as by `run_`, so the stop source and the promise stay valid
  // even if the owner is destroyed during the render.
  const auto run = std::make_shared<Run>();
  run->ended.start();
  run_ = run;
  QPointer<WorkspaceExport> guard(this);

  FileURLs files;
  std::exception_ptr failure;
  try {
    // The folder, and any missing parent, is made before anything is rendered into it.
    createExportFolder(directory);
    if (mode == ExportMode::full) {
      const std::filesystem::path output = uniqueExportURL(directory, baseName);
      ExportRenderRequest request = makeFullExportRequest(workspace_.exportSource(metadata, workspace_.timeline()),
                                                          services_.projectStore->paths(), output);
      // The renderer reports the file it wrote, which is another name when a file appeared
      // at `output` meanwhile.
      files.push_back(co_await renderOnWorkerThread(
          services_.renderer, std::move(request),
          whileAlive(*this, [](WorkspaceExport& owner, std::int64_t completed,
                               std::int64_t total) { owner.updateProgress(completed, total); }),
          run->stop.get_token()));
    } else {
      files = co_await exportChunks(baseName, directory, metadata, run->stop.get_token());
    }
  } catch (...) {
    // Only stored here, so success and failure leave through the same finish() call below. A throw
    // also leaves `files` empty, since it is filled only once a render has returned.
    failure = std::current_exception();
  }
  if (guard) {
    finish(mode, std::move(files), failure, savedState);
    // finish() emits signals whose handlers may act on this object; if `run_` has been replaced by
    // then, the newer run keeps its record.
    if (run_ == run) run_.reset();
  }
  // Outside the guard and last: a waiter is released even when the owner is gone, and otherwise
  // sees the result already stored.
  run->ended.finish();
}

// Turns a frame count into a fraction and a label: 1 of 8 gives 0.125, and 12.5 rounds to
// "Exporting 13%". A total below 1 counts as 0%, and a count beyond the total is held at 100%.
void WorkspaceExport::updateProgress(std::int64_t completed, std::int64_t total) {
  const double fraction = total < 1 ? 0 : std::clamp(static_cast<double>(completed) / total, 0.0, 1.0);
  setExportProgress(fraction);
  setExportStatus("Exporting " + std::to_string(total < 1 ? 0 : roundedPercent(fraction)) + "%");
}

void WorkspaceExport::finish(ExportMode mode, FileURLs files, std::exception_ptr failure, RecordingState savedState) {
  if (!failure) {
    // Built before `files` is moved away below. A full export shows the bare file name without its
    // folder; three chunk files give "Exported 3 chunks".
    const std::string status = mode == ExportMode::full && files.size() == 1
                                   ? "Exported " + files.front().filename().string()
                                   : "Exported " + std::to_string(files.size()) + " chunks";
    setExportedVideoURLs(std::move(files));
    setExportStatus(status);
    setExportProgress(1);
  } else {
    std::string status;
    try {
      // Rethrown to tell a cancellation, which gets its own text, from a real failure. In both
      // cases the progress stays where it stopped and no files are stored.
      std::rethrow_exception(failure);
    } catch (const ExportCancelledError&) {
      status = cancelledStatus;
    } catch (...) {
      status = failedPrefix + workspaceErrorText(std::current_exception());
    }
    setExportStatus(std::move(status));
  }
  // Status, files and progress are already final here, so a view opening on this signal shows the
  // finished result. The recording state comes back last, after `isExporting` has dropped.
  setIsExportResultPresented(true);
  setIsExporting(false);
  workspace_.setRecordingState(savedState);
}

void WorkspaceExport::revealResults(FileRevealer::RevealFailed failed) {
  // run() empties the list when it starts, so an earlier export's files are not revealed after a
  // failed one.
  if (state_.exportedVideoURLs.empty() || !services_.revealer) return;
  services_.revealer->revealReportingFailure(state_.exportedVideoURLs, std::move(failed));
}

QCoro::Task<> WorkspaceExport::stopForClosing() {
  // A copy of the pointer, because run() resets `run_` before it finishes the promise awaited
  // here.
  const std::shared_ptr<Run> run = run_;
  if (!run) co_return;
  // Only a request: the rendering sees it through its token, and the run still passes through
  // finish() before the wait below ends.
  run->stop.request_stop();
  co_await qCoro(run->ended.future()).waitForFinished();
}

}  // namespace vorna
