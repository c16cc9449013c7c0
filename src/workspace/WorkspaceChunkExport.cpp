#include <QPointer>
#include <algorithm>
#include <cmath>

#include "concurrency/Promises.hpp"
#include "document/Date.hpp"
#include "export/ExportChunkPlanner.hpp"
#include "export/ExportFileNaming.hpp"
#include "export/ExportRenderTask.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportRequestBuilder.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/WorkspaceExport.hpp"

// The chunk export: one file per chunk of the timeline, rendered strictly one after another,
// each complete before the next starts. The chunk list, the chunk timelines and their total
// duration come from the timeline as the run found it (edits refuse to act while exporting);
// the asset lists and the mute switch are read again for every chunk, so a mute toggled
// during the run applies from the next chunk on. Progress runs over all chunks, weighted by
// their durations.

namespace vorna {

QCoro::Task<FileURLs> WorkspaceExport::exportChunks(std::string baseName, std::filesystem::path directory,
                                                    ProjectMetadata metadata, std::stop_token stop) {
  FileURLs files;
  const std::vector<RecordingSegmentExportUnit> units = workspace_.segmentExportUnits();
  if (units.empty()) co_return files;

  const ExportChunkPlanner planner(workspace_.timeline());
  double totalDuration = 0;
  for (const auto& unit : units) totalDuration += chunkExportDuration(unit, planner.timeline().duration);
  double completedDuration = 0;

  QPointer<WorkspaceExport> guard(this);
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (stop.stop_requested()) throw ExportCancelledError();
    const RecordingSegmentExportUnit& unit = units[i];
    if (unit.segments.empty()) continue;

    const double chunkDuration = chunkExportDuration(unit, planner.timeline().duration);
    ExportChunk chunk = planner.chunk(unit, metadata, Date::now());
    const std::filesystem::path output = uniqueExportURL(directory, exportChunkStem(baseName, static_cast<int>(i + 1)));
    ExportRenderRequest request =
        makeFullExportRequest(workspace_.exportSource(std::move(chunk.metadata), std::move(chunk.timeline)),
                              services_.projectStore->paths(), output);
    const auto progress = whileAlive(
        *this, [=, count = units.size()](WorkspaceExport& owner, std::int64_t completed, std::int64_t total) {
          owner.updateChunkProgress(completed, total, completedDuration, chunkDuration, totalDuration, i, count);
        });
    std::filesystem::path written =
        co_await renderOnWorkerThread(services_.renderer, std::move(request), progress, stop);
    if (!guard) throw AbandonedOperationError();
    files.push_back(std::move(written));
    completedDuration += chunkDuration;
  }
  co_return files;
}

void WorkspaceExport::updateChunkProgress(std::int64_t completedFrames, std::int64_t totalFrames,
                                          double completedDuration, double chunkDuration, double totalDuration,
                                          std::size_t chunkIndex, std::size_t chunkCount) {
  const double chunkFraction =
      totalFrames < 1 ? 0 : std::clamp(static_cast<double>(completedFrames) / totalFrames, 0.0, 1.0);
  const double overall =
      totalDuration > 0 ? (completedDuration + chunkFraction * chunkDuration) / totalDuration : chunkFraction;
  setExportProgress(std::clamp(overall, 0.0, 1.0));
  const double stored = state_.exportProgress;
  const long percent = stored > 0 ? std::lround(stored * 100) : 0;
  setExportStatus("Exporting chunk " + std::to_string(chunkIndex + 1) + "/" + std::to_string(chunkCount) + " " +
                  std::to_string(percent) + "%");
}

}  // namespace vorna
