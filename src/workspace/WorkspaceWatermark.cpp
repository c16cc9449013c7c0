#include <QImageReader>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "workspace/WorkspaceAutosave.hpp"
#include "workspace/WorkspaceExport.hpp"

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

void WorkspaceExport::changeWatermark(const std::function<void(WatermarkSettings&)>& change) {
  workspace_.changeProjectMetadata([&](ProjectMetadata& header) { change(header.watermarkSettings); });
  workspace_.autosave(workspace_.isCaptureActive());
}

std::optional<std::filesystem::path> WorkspaceExport::customWatermarkURL() const {
  const auto& relativePath = workspace_.projectMetadata().watermarkSettings.customImageRelativePath;
  if (!relativePath || !services_.projectStore) return std::nullopt;
  std::optional<std::filesystem::path> url = services_.projectStore->paths().resolve(*relativePath);
  std::error_code error;
  if (!url || !std::filesystem::is_regular_file(*url, error)) return std::nullopt;
  return url;
}

void WorkspaceExport::setWatermarkVisible(bool isVisible) {
  if (workspace_.projectMetadata().watermarkSettings.isVisible == isVisible) return;
  changeWatermark([&](WatermarkSettings& settings) { settings.isVisible = isVisible; });
}

void WorkspaceExport::setWatermarkPlacement(WatermarkPlacement placement) {
  if (workspace_.projectMetadata().watermarkSettings.placement == placement) return;
  changeWatermark([&](WatermarkSettings& settings) { settings.placement = placement; });
}

void WorkspaceExport::setCustomWatermarkSize(double percent) {
  if (!std::isfinite(percent)) return;
  const double size = std::clamp(percent, kMinimumWatermarkSizePercent, kMaximumWatermarkSizePercent);
  if (workspace_.projectMetadata().watermarkSettings.sizePercent == size) return;
  changeWatermark([&](WatermarkSettings& settings) { settings.sizePercent = size; });
}

QCoro::Task<> WorkspaceExport::chooseCustomWatermark() {
  if (!services_.projectStore || !services_.choosers || isChoosingFile_) co_return;
  QPointer<WorkspaceExport> guard(this);
  isChoosingFile_ = true;
  const std::optional<std::filesystem::path> chosen = co_await services_.choosers->chooseWatermarkImage();
  if (!guard) co_return;
  isChoosingFile_ = false;
  if (!chosen) co_return;
  if (!isReadableImage(*chosen)) {
    workspace_.setAutosaveStatus(watermarkImageUnavailableStatus);
    co_return;
  }
  std::string relativePath;
  try {
    // The copy comes first and the old image goes after it, so a failed import keeps it.
    relativePath = services_.projectStore->importCustomWatermark(*chosen);
  } catch (...) {
    workspace_.setAutosaveStatus(watermarkImportFailedStatus);
    co_return;
  }
  changeWatermark([&](WatermarkSettings& settings) { settings.customImageRelativePath = relativePath; });
}

void WorkspaceExport::resetCustomWatermark() {
  const WatermarkSettings& settings = workspace_.projectMetadata().watermarkSettings;
  if (!settings.customImageRelativePath && settings.sizePercent == kDefaultWatermarkSizePercent) return;
  bool cleanupFailed = false;
  if (services_.projectStore) {
    try {
      services_.projectStore->removeCustomWatermarks();
    } catch (...) {
      cleanupFailed = true;
    }
  }
  changeWatermark([](WatermarkSettings& changed) {
    changed.customImageRelativePath.reset();
    changed.sizePercent = kDefaultWatermarkSizePercent;
  });
  // Said after the save, whose "Autosaved" would hide it; a failed save says more.
  if (cleanupFailed && !workspace_.autosaveStatus().starts_with(kAutosaveFailedStatus))
    workspace_.setAutosaveStatus(watermarkResetCleanupFailedStatus);
}

}  // namespace vorna
