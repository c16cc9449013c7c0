/*
 * Builds the starting values of a workspace from a time and a movies folder that the caller passes
 * in. The same `now` reaches the project header and the export draft, so the header's dates and
 * the draft's name agree.
 */
#include "workspace/WorkspaceState.hpp"

#include "export/ExportFileNaming.hpp"

namespace vorna {

ProjectMetadata newProjectMetadata(Date now) {
  ProjectMetadata header;
  // Random, so two headers made with the same `now` still differ.
  header.id = Uuid::random();
  header.createdAt = now;
  header.updatedAt = now;
  header.projectName = kUntitledProjectName;
  header.exportSettings = ExportSettings::defaultState();
  header.watermarkSettings = WatermarkSettings::defaultState();
  header.source1 = SourceDefinition::placeholder(SourceID::source1);
  header.source2 = SourceDefinition::placeholder(SourceID::source2);
  header.audioInput = std::nullopt;
  header.compositionState = CompositionState::defaultState();
  return header;
}

WorkspaceExportState WorkspaceExportState::initial(Date now, std::optional<std::filesystem::path> moviesFolder) {
  WorkspaceExportState state;
  state.exportDraftName = defaultExportBaseName(now);
  // Stays empty when the caller passes no folder.
  state.exportDraftDirectory = std::move(moviesFolder);
  return state;
}

WorkspaceModelState WorkspaceModelState::initial(Date now) {
  WorkspaceModelState state;
  state.projectMetadata = newProjectMetadata(now);
  return state;
}

WorkspaceState WorkspaceState::initial(Date now, std::optional<std::filesystem::path> moviesFolder) {
  // Aggregate initialisation: entries follow the order of the bases in the struct, and a base
  // appended there but omitted here silently gets its defaults.
  return WorkspaceState{WorkspaceModelState::initial(now), WorkspaceExportState::initial(now, std::move(moviesFolder)),
                        WorkspacePlaybackState{},          WorkspaceRestoreState{},
                        WorkspaceEditingState{},           WorkspacePreviewsState{},
                        WorkspaceWaveformsState{},         WorkspaceSourcesState{}};
}

}  // namespace vorna
