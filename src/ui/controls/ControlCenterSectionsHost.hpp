#pragma once

// Binds the control center's source cards, audio, shapes and Aspect sections to the
// workspace model: their inputs read from the model's properties, their actions mapped to
// its operations, and a refresh of each scheduled on the change signals of what it shows.
//
// The sections hold the model weakly: once it is gone they read default inputs and their
// actions do nothing. Main thread only.

#include "ui/controls/AspectControlsView.hpp"
#include "ui/controls/AudioInputSectionView.hpp"
#include "ui/controls/ShapesSectionView.hpp"
#include "ui/controls/SourceControlsView.hpp"

namespace vorna {

class ControlCenterView;
class RecordingWorkspaceModel;

SourceControlsInputs readSourceControlsInputs(RecordingWorkspaceModel& model, SourceID slot);
SourceControlsBinding sourceControlsBinding(RecordingWorkspaceModel& model);
// A microphone choice stores the input (none for an empty id) and saves at once, with
// recovery while capture is active.
AudioInputSectionBinding audioInputSectionBinding(RecordingWorkspaceModel& model);
ShapesSectionBinding shapesSectionBinding(RecordingWorkspaceModel& model);
AspectControlsBinding aspectControlsBinding(RecordingWorkspaceModel& model);

// Fills the panel's section slots with the sections bound to `model`.
void installControlCenterSections(ControlCenterView& view, RecordingWorkspaceModel& model);

}  // namespace vorna
