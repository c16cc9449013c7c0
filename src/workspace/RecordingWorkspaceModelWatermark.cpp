#include <QImageReader>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WorkspaceAutosave.hpp"

// The watermark settings of the project: every change goes through `projectMetadata` and is
// saved at once, with the recovery flag of a take that is running. The custom image is a
// copy inside the package (Assets/Watermarks), made and removed by the project store.

namespace vorna {

namespace {

// Whether `file` is a regular file that decodes as an image. Anything else (a folder, a FIFO
// or a device, which a read could block on) is refused before it is opened. The reader
// keeps Qt's allocation limit, so an image too large to decode is refused as well.
bool isReadableImage(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  QImageReader reader(QString::fromStdString(file.string()));
  return !reader.read().isNull();
}

}  // namespace

std::optional<std::filesystem::path> RecordingWorkspaceModel::customWatermarkURL() const {
  const auto& relativePath = state_.projectMetadata.watermarkSettings.customImageRelativePath;
  if (!relativePath || !projectStore_) return std::nullopt;
  std::optional<std::filesystem::path> url = projectStore_->paths().resolve(*relativePath);
  std::error_code error;
  if (!url || !std::filesystem::is_regular_file(*url, error)) return std::nullopt;
  return url;
}

void RecordingWorkspaceModel::setWatermarkVisible(bool isVisible) {
  if (state_.projectMetadata.watermarkSettings.isVisible == isVisible) return;
  mutate(
      state_.projectMetadata, [&](ProjectMetadata& header) { header.watermarkSettings.isVisible = isVisible; },
      &RecordingWorkspaceModel::projectMetadataChanged);
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::setWatermarkPlacement(WatermarkPlacement placement) {
  if (state_.projectMetadata.watermarkSettings.placement == placement) return;
  mutate(
      state_.projectMetadata, [&](ProjectMetadata& header) { header.watermarkSettings.placement = placement; },
      &RecordingWorkspaceModel::projectMetadataChanged);
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::setCustomWatermarkSize(double percent) {
  if (!std::isfinite(percent)) return;
  const double size = std::clamp(percent, kMinimumWatermarkSizePercent, kMaximumWatermarkSizePercent);
  if (state_.projectMetadata.watermarkSettings.sizePercent == size) return;
  mutate(
      state_.projectMetadata, [&](ProjectMetadata& header) { header.watermarkSettings.sizePercent = size; },
      &RecordingWorkspaceModel::projectMetadataChanged);
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::chooseCustomWatermark() {
  if (!projectStore_ || !services_.choosers) return;
  QPointer<RecordingWorkspaceModel> guard(this);
  const std::optional<std::filesystem::path> chosen = services_.choosers->chooseWatermarkImage();
  if (!guard || !chosen) return;
  if (!isReadableImage(*chosen)) {
    setAutosaveStatus(watermarkImageUnavailableStatus);
    return;
  }
  std::string relativePath;
  try {
    // The copy comes first and the old image goes after it, so a failed import keeps it.
    relativePath = projectStore_->importCustomWatermark(*chosen);
  } catch (...) {
    setAutosaveStatus(watermarkImportFailedStatus);
    return;
  }
  mutate(
      state_.projectMetadata,
      [&](ProjectMetadata& header) { header.watermarkSettings.customImageRelativePath = relativePath; },
      &RecordingWorkspaceModel::projectMetadataChanged);
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::resetCustomWatermark() {
  const WatermarkSettings& settings = state_.projectMetadata.watermarkSettings;
  if (!settings.customImageRelativePath && settings.sizePercent == kDefaultWatermarkSizePercent) return;
  bool cleanupFailed = false;
  if (projectStore_) {
    try {
      projectStore_->removeCustomWatermarks();
    } catch (...) {
      cleanupFailed = true;
    }
  }
  mutate(
      state_.projectMetadata,
      [](ProjectMetadata& header) {
        header.watermarkSettings.customImageRelativePath.reset();
        header.watermarkSettings.sizePercent = kDefaultWatermarkSizePercent;
      },
      &RecordingWorkspaceModel::projectMetadataChanged);
  autosave(isCaptureActive());
  // Said after the save, whose "Autosaved" would hide it; a failed save says more.
  if (cleanupFailed && !state_.autosaveStatus.starts_with(kAutosaveFailedStatus))
    setAutosaveStatus(watermarkResetCleanupFailedStatus);
}

}  // namespace vorna
