#pragma once

// The workspace's export: the form's draft, the run, its results, the chunk export and the
// project's watermark settings. It keeps its state (WorkspaceExportState) and its run; the
// rest of the workspace reaches them only through its operations, and it reaches the rest
// through `ExportWorkspace`.
//
// Observation: each field of WorkspaceExportState is a Qt property of the same name, with a
// getter, a setter and a change signal, under the model's rules (PropertyNotification.hpp): a
// setter stores and signals only when the value differs, and ignores a progress that is not
// finite. The views bind to these properties here, through the model's `exports()`.
//
// A run is one QCoro task on the main thread. Everything up to the first render happens at
// once when the run starts; the render runs on a worker thread (renderOnWorkerThread), whose
// progress comes back through its queue, in order, one queued call per frame. The run holds a
// stop source of its own: the export overlay's Cancel and closing the workspace both stop it
// (stopForClosing; closing also waits for the run's end).
//
// Threads and lifetime: main thread only. Tasks hold the owner through a QPointer and do
// nothing once it is gone; the owner must not be released while a run is under way (its
// renderer works on a thread of its own).

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "document/ProjectMetadata.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/RecordingState.hpp"
#include "document/TimelineProject.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "export/ExportRenderer.hpp"
#include "timeline/SegmentExportUnits.hpp"
#include "workspace/FileRevealer.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceFileChoosers.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

// What the export reads and changes of the rest of the workspace. Main thread only.
class ExportWorkspace {
 public:
  // Whether an export may start (the timeline editable, nothing playing, something recorded).
  virtual bool canExport() const = 0;
  virtual void stopPlayback() = 0;
  virtual const ProjectMetadata& projectMetadata() const = 0;
  // Changes the project header in place; signalled always, once.
  virtual void changeProjectMetadata(const std::function<void(ProjectMetadata&)>& change) = 0;
  // Saves the project (`needsRecovery`: with the recovery flag of a running take).
  virtual void autosave(bool needsRecovery) = 0;
  virtual bool isCaptureActive() const = 0;
  virtual const std::string& autosaveStatus() const = 0;
  virtual void setAutosaveStatus(std::string status) = 0;
  virtual RecordingState recordingState() const = 0;
  virtual void setRecordingState(RecordingState state) = 0;
  virtual const TimelineProject& timeline() const = 0;
  virtual std::vector<RecordingSegmentExportUnit> segmentExportUnits() const = 0;
  // What a render request is built from: `timeline` and `metadata` with the current asset
  // lists and mute switch.
  virtual WorkspaceAutosaveSnapshot exportSource(ProjectMetadata metadata, TimelineProject timeline) const = 0;

 protected:
  ~ExportWorkspace() = default;
};

class WorkspaceExport final : public QObject {
  Q_OBJECT

  Q_PROPERTY(std::string exportStatus READ exportStatus WRITE setExportStatus NOTIFY exportStatusChanged)
  Q_PROPERTY(double exportProgress READ exportProgress WRITE setExportProgress NOTIFY exportProgressChanged)
  Q_PROPERTY(
      FileURLs exportedVideoURLs READ exportedVideoURLs WRITE setExportedVideoURLs NOTIFY exportedVideoURLsChanged)
  Q_PROPERTY(bool isExporting READ isExporting WRITE setIsExporting NOTIFY isExportingChanged)
  Q_PROPERTY(bool isExportResultPresented READ isExportResultPresented WRITE setIsExportResultPresented NOTIFY
                 isExportResultPresentedChanged)
  Q_PROPERTY(bool isExportFormPresented READ isExportFormPresented WRITE setIsExportFormPresented NOTIFY
                 isExportFormPresentedChanged)
  Q_PROPERTY(std::string exportDraftName READ exportDraftName WRITE setExportDraftName NOTIFY exportDraftNameChanged)
  Q_PROPERTY(std::optional<std::filesystem::path> exportDraftDirectory READ exportDraftDirectory WRITE
                 setExportDraftDirectory NOTIFY exportDraftDirectoryChanged)
  Q_PROPERTY(
      ExportPreset exportDraftPreset READ exportDraftPreset WRITE setExportDraftPreset NOTIFY exportDraftPresetChanged)
  Q_PROPERTY(ExportMode exportDraftMode READ exportDraftMode WRITE setExportDraftMode NOTIFY exportDraftModeChanged)

 public:
  // "Export ready" and the other texts of `exportStatus` that a run sets.
  static constexpr const char* cancelledStatus = "Export cancelled";
  static constexpr const char* failedPrefix = "Export failed: ";
  static constexpr const char* watermarkImageUnavailableStatus = "Watermark image unavailable";
  static constexpr const char* watermarkImportFailedStatus = "Watermark import failed";
  static constexpr const char* watermarkResetCleanupFailedStatus = "Watermark reset cleanup failed";

  // What the export is lent; each must outlive it. `projectStore` may be null (nothing is
  // exported then, and the watermark has no package to keep its image in); the choosers and
  // the revealer may be null (the choosers choose nothing and nothing is revealed).
  struct Services {
    StandardFolders& folders;
    const ExportRenderer& renderer;
    ProjectStorageManager* projectStore = nullptr;
    WorkspaceFileChoosers* choosers = nullptr;
    FileRevealer* revealer = nullptr;
  };

  WorkspaceExport(ExportWorkspace& workspace, Services services, WorkspaceExportState initial);
  ~WorkspaceExport() override;

  // -- Observable state --
  const std::string& exportStatus() const { return state_.exportStatus; }
  double exportProgress() const { return state_.exportProgress; }
  const FileURLs& exportedVideoURLs() const { return state_.exportedVideoURLs; }
  bool isExporting() const { return state_.isExporting; }
  bool isExportResultPresented() const { return state_.isExportResultPresented; }
  bool isExportFormPresented() const { return state_.isExportFormPresented; }
  const std::string& exportDraftName() const { return state_.exportDraftName; }
  const std::optional<std::filesystem::path>& exportDraftDirectory() const { return state_.exportDraftDirectory; }
  ExportPreset exportDraftPreset() const { return state_.exportDraftPreset; }
  ExportMode exportDraftMode() const { return state_.exportDraftMode; }

  void setExportStatus(std::string value);
  void setExportProgress(double value);
  void setExportedVideoURLs(FileURLs value);
  void setIsExporting(bool value);
  void setIsExportResultPresented(bool value);
  void setIsExportFormPresented(bool value);
  void setExportDraftName(std::string value);
  void setExportDraftDirectory(std::optional<std::filesystem::path> value);
  void setExportDraftPreset(ExportPreset value);
  void setExportDraftMode(ExportMode value);

  // -- The form and the run --

  // Opens the form (unless the workspace cannot export): the draft name from the project's
  // last export name (cleaned) or today's default, whatever was typed before dropped; the
  // project's preset; full mode; the movies folder unless a folder was chosen before.
  void presentForm();
  // The form's Export button: a destination folder is set.
  bool canConfirm() const;
  // Shows the folder chooser and takes the chosen folder as the destination once the user has
  // chosen it; nothing while exporting, when the user cancels, or while a chooser of this
  // workspace is open already (`isChoosingFile`). The workspace goes on meanwhile; a folder
  // chosen while an export started is not taken. The returned task may be dropped.
  QCoro::Task<> chooseFolder();
  // A chooser of `chooseFolder` or `chooseCustomWatermark` is open.
  bool isChoosingFile() const { return isChoosingFile_; }
  // Runs an export of the form's draft; nothing without a destination folder. The run
  // commits and saves the export settings, puts the workspace into `exporting`, renders on a
  // worker thread (one file, or one per chunk), reports progress in `exportStatus` and
  // `exportProgress`, and ends with the result in `exportStatus`, `exportedVideoURLs` and
  // `isExportResultPresented`, the recording state it found restored. The returned task may
  // be dropped: the run goes on. A run refused at the start changes nothing.
  QCoro::Task<> start();
  // Shows the exported files in the file manager: one file selected, or the folder of the
  // first of several. Nothing when there are none. `failed` hears of the folder when nothing
  // could show it (FileRevealer.hpp).
  void revealResults(FileRevealer::RevealFailed failed = {});
  // The export's part of closing the workspace: asks a running export to stop and completes
  // once that run has ended ("Export cancelled", the state restored, the renderer's temporary
  // files removed). Completes at once when no export runs.
  QCoro::Task<> stopForClosing();

  // -- Watermark settings (WorkspaceWatermark.cpp) --

  // The custom watermark image's file: the stored path resolved inside the package, when a
  // regular file exists there; none otherwise (the product's mark is drawn instead).
  std::optional<std::filesystem::path> customWatermarkURL() const;
  // Each changes one field of `projectMetadata.watermarkSettings` and saves; a value equal to
  // the current one changes and saves nothing. The size is held within 10...35 percent; a
  // size that is not finite is ignored.
  void setWatermarkVisible(bool isVisible);
  void setWatermarkPlacement(WatermarkPlacement placement);
  void setCustomWatermarkSize(double percent);
  // Shows the image chooser; a chosen regular file that reads as an image is copied into the
  // package (replacing the previous custom image) and becomes the watermark. Otherwise
  // `autosaveStatus` says "Watermark image unavailable" (not a readable image) or "Watermark
  // import failed" (the copy failed), and settings and stored image stay as they were. Nothing
  // while a chooser of this workspace is open already. The returned task may be dropped.
  QCoro::Task<> chooseCustomWatermark();
  // Back to the product's mark at size 15: the package's watermark images are deleted and the
  // settings saved. Nothing at all when no custom image is set and the size is already 15.
  void resetCustomWatermark();

 signals:
  void exportStatusChanged();
  void exportProgressChanged();
  void exportedVideoURLsChanged();
  void isExportingChanged();
  void isExportResultPresentedChanged();
  void isExportFormPresentedChanged();
  void exportDraftNameChanged();
  void exportDraftDirectoryChanged();
  void exportDraftPresetChanged();
  void exportDraftModeChanged();

 private:
  // The run under way: how to stop it and what completes when it has ended.
  struct Run;
  QCoro::Task<> run(std::string name, std::filesystem::path directory, ExportPreset preset, ExportMode mode);
  void updateProgress(std::int64_t completed, std::int64_t total);
  // Renders one file per chunk into `directory` (WorkspaceChunkExport.cpp); the files in
  // chunk order.
  QCoro::Task<FileURLs> exportChunks(std::string baseName, std::filesystem::path directory, ProjectMetadata metadata,
                                     std::stop_token stop);
  void updateChunkProgress(std::int64_t completedFrames, std::int64_t totalFrames, double completedDuration,
                           double chunkDuration, double totalDuration, std::size_t chunkIndex, std::size_t chunkCount);
  // The result of a run: `files` on success, else its failure; then back to `savedState`.
  void finish(ExportMode mode, FileURLs files, std::exception_ptr failure, RecordingState savedState);
  // Changes the watermark settings in place and saves, with a running take's recovery flag.
  void changeWatermark(const std::function<void(WatermarkSettings&)>& change);

  ExportWorkspace& workspace_;
  Services services_;
  WorkspaceExportState state_;
  std::shared_ptr<Run> run_;  // the export under way; null between runs
  bool isChoosingFile_ = false;
};

}  // namespace vorna
