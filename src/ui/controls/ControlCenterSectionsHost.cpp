/*
 * Turns the workspace model into plain input structs and callbacks for the control center's
 * section widgets. Data comes in through each binding's read, which fills a fresh snapshot from
 * the model; user choices go back through the actions, which forward to the model or its owners.
 * The actions refresh no widget themselves: the signals connected in installControlCenterSections
 * schedule that. The closures capture a QPointer by value and test it on each call, since a widget
 * may outlive the model.
 */
#include "ui/controls/ControlCenterSectionsHost.hpp"

#include <QPointer>

#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/SourceCardValues.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WindowStageRules.hpp"

namespace vorna {

namespace {

using Model = RecordingWorkspaceModel;

// The pointer is taken by value so that the coroutine frame holds its own copy; a reference into
// the action's closure could dangle if that closure were destroyed during the wait. This body does
// not use the model again once it resumes.
QCoro::Task<void> refreshSourceOptionsOf(QPointer<Model> model) {
  if (model) co_await model->sources().refreshSourceOptions();
}

// Schedules a refresh of `view` on each of the `changes` signals of `object` (the model or one
// of its owners); the connections end with either object.
template <class View, class Object>
void refreshOn(View& view, Object& object, std::initializer_list<void (Object::*)()> changes) {
  // Passing `view` as the connection's context is what lets the lambda hold it by reference: Qt
  // drops the connection when the view is destroyed, so the lambda does not run on a dead widget.
  for (auto signal : changes) QObject::connect(&object, signal, &view, [&view] { view.scheduleRefresh(); });
}

}  // namespace

// Leaves windowStageUnavailable at its default. The read closure in sourceControlsBinding fills it
// in, because that needs an answer remembered between calls.
SourceControlsInputs readSourceControlsInputs(Model& model, SourceID slot) {
  SourceControlsInputs inputs;
  inputs.source = slot == SourceID::source1 ? model.source1() : model.source2();
  inputs.composition = model.compositionState();
  inputs.sourceOptions = model.sources().sourceOptions();
  inputs.sourceOptionNotes = model.sources().sourceOptionNotes();
  inputs.isRefreshingSourceOptions = model.sources().isRefreshingSourceOptions();
  const auto& errors = model.previews().sourcePreviewErrorMessages();
  if (const auto error = errors.find(slot); error != errors.end())
    inputs.previewError = QString::fromStdString(error->second);
  inputs.canOpenPermissionSettings = model.permissions().canOpenPermissionSettings(slot);
  // Both slots read the same staging status, so it goes only to the slot being controlled: with
  // source2 active, the inputs of source1 carry none.
  if (model.sources().activeControlledSource() == slot && !model.sources().windowStageStatus().empty())
    inputs.windowStageStatus = QString::fromStdString(model.sources().windowStageStatus());

  const auto& frames = model.previews().sourcePreviewFrames();
  const auto frame = frames.find(slot);
  std::optional<QImage> liveFrame;
  std::optional<double> clipRatio;
  // A live frame wins; the clip is looked up only when there is no frame or its image is null. At
  // most one of the two values is set, and with neither the ratio has only the source's kind to go
  // by.
  if (frame != frames.end() && !frame->second.image.isNull())
    liveFrame = frame->second.image;
  else if (const auto clip = model.playback().sourcePlaybackClip(slot))
    clipRatio = clip->sourceAspectRatio;
  inputs.sourceAspectRatio = cardSourceAspectRatio(liveFrame, clipRatio, inputs.source.kind);
  inputs.targetAspectRatio = cardTargetAspectRatio(inputs.composition, slot);
  return inputs;
}

namespace {

// Whether the window manager lets us move windows, as last asked. Asking is a request to the
// window system, far too slow for the refreshes that come at pointer rate during a framing
// drag; it is asked again when the slot's window or the staging status changes.
struct WindowControlReading {
  // The outer optional is empty until the first question, the inner one for a source without a
  // window ID. With a single level, a source with no window and an empty status would pass for
  // already asked, and the initial true would be returned.
  std::optional<std::pair<std::optional<std::uint32_t>, std::string>> readFor;
  bool canControl = true;

  bool current(Model& model, const SourceDefinition& source) {
    auto key = std::make_pair(source.windowID, model.sources().windowStageStatus());
    // Window 42 with an unchanged status is asked about once, and later refreshes return the
    // stored answer; a switch to window 43 makes the key differ and asks again.
    if (readFor != key) {
      canControl = model.permissions().canControlWindows();
      readFor = std::move(key);
    }
    return canControl;
  }
};

}  // namespace

SourceControlsBinding sourceControlsBinding(Model& model) {
  QPointer<Model> guard(&model);
  SourceControlsBinding binding;
  // Shared by copies of the read closure, so a copy does not start with an empty reading. Each
  // card has its own binding: with one reading for both, windows 42 and 43 would keep replacing
  // each other's key and every refresh would ask again.
  auto windowControl = std::make_shared<WindowControlReading>();
  binding.read = [guard, windowControl](SourceID slot) {
    if (!guard) return SourceControlsInputs{};
    SourceControlsInputs inputs = readSourceControlsInputs(*guard, slot);
    if (inputs.source.kind == SourceKind::windowCapture && !windowControl->current(*guard, inputs.source))
      inputs.windowStageUnavailable = QString::fromUtf8(guard->permissions().windowStageUnavailableText());
    return inputs;
  };
  SourceControlsActions& actions = binding.actions;
  actions.refreshSourceOptions = [guard] { return refreshSourceOptionsOf(guard); };
  actions.selectSource = [guard](const CaptureSourceOption& option, SourceID slot) {
    if (guard) guard->sources().selectSource(option, slot);
  };
  actions.clearSource = [guard](SourceID slot) {
    if (guard) guard->sources().clearSource(slot);
  };
  actions.toggleSourceVisible = [guard](SourceID slot) {
    if (guard) guard->direction().toggleSourceVisible(slot);
  };
  actions.openPermissionSettings = [guard](SourceID slot) {
    if (guard) guard->permissions().openPermissionSettings(slot);
  };
  actions.setSplit = [guard](SourceID slot, SplitValue value) {
    if (guard) guard->direction().setSplit(slot, value);
  };
  actions.setZoom = [guard](ZoomLevel level, SourceID slot) {
    if (guard) guard->direction().setZoom(level, slot);
  };
  actions.stageWindow = [guard](bool stage, SourceID slot) {
    if (guard) guard->sources().stageWindows(stage, slot);
  };
  actions.setFraming = [guard](const SourceFraming& framing, SourceID slot) {
    if (guard) guard->direction().setFraming(framing, slot);
  };
  actions.resetFramingPosition = [guard](SourceID slot, double x, double y) {
    if (guard) guard->direction().setFramingPosition(slot, x, y, true);
  };
  return binding;
}

AudioInputSectionBinding audioInputSectionBinding(Model& model) {
  QPointer<Model> guard(&model);
  AudioInputSectionBinding binding;
  binding.read = [guard] {
    AudioInputSectionInputs inputs;
    if (!guard) return inputs;
    inputs.selectedAudioInput = guard->selectedAudioInput();
    inputs.audioInputOptions = guard->sources().audioInputOptions();
    inputs.isRefreshingSourceOptions = guard->sources().isRefreshingSourceOptions();
    return inputs;
  };
  binding.actions.refreshSourceOptions = [guard] { return refreshSourceOptionsOf(guard); };
  binding.actions.chooseAudioInput = [guard](std::optional<AudioInputDefinition> input) {
    if (!guard) return;
    if (input && input->id.empty()) input.reset();
    // Set before the save, which would otherwise run with the previous input still selected. The
    // capture state is read at the moment of the choice, not when the binding is built.
    guard->setSelectedAudioInput(std::move(input));
    guard->autosave(guard->isCaptureActive());
  };
  return binding;
}

// The setters carry no shape ID: they go to whichever shape is selected when they are called,
// which need not be the one last read.
ShapesSectionBinding shapesSectionBinding(Model& model) {
  QPointer<Model> guard(&model);
  ShapesSectionBinding binding;
  binding.read = [guard] {
    ShapesSectionInputs inputs;
    if (!guard) return inputs;
    if (const auto shape = guard->laneEditing().selectedShape())
      inputs.selectedShape = SelectedShapeLook{shape->kind, shape->style, shape->color};
    return inputs;
  };
  binding.actions.addShape = [guard] {
    if (guard) guard->laneEditing().addShape();
  };
  binding.actions.setKind = [guard](ShapeKind kind) {
    if (guard) guard->laneEditing().setSelectedShapeKind(kind);
  };
  binding.actions.setStyle = [guard](ShapeStyle style) {
    if (guard) guard->laneEditing().setSelectedShapeStyle(style);
  };
  binding.actions.setColor = [guard](ShapeColor color) {
    if (guard) guard->laneEditing().setSelectedShapeColor(color);
  };
  return binding;
}

AspectControlsBinding aspectControlsBinding(Model& model) {
  QPointer<Model> guard(&model);
  AspectControlsBinding binding;
  binding.read = [guard] {
    AspectControlsInputs inputs;
    if (!guard) return inputs;
    inputs.isSafeZonesVisible = guard->isSafeZonesVisible();
    inputs.isTransitionPreviewVisible = guard->isTransitionPreviewVisible();
    inputs.watermark = guard->projectMetadata().watermarkSettings;
    return inputs;
  };
  // The two visibility setters do not call autosave here; saving is an action of its own, left to
  // the caller, whereas chooseAudioInput above stores and saves in one call.
  AspectControlsActions& actions = binding.actions;
  actions.setSafeZonesVisible = [guard](bool value) {
    if (guard) guard->setIsSafeZonesVisible(value);
  };
  actions.setTransitionPreviewVisible = [guard](bool value) {
    if (guard) guard->setIsTransitionPreviewVisible(value);
  };
  actions.autosave = [guard] {
    if (guard) guard->autosave(guard->isCaptureActive());
  };
  actions.setWatermarkVisible = [guard](bool value) {
    if (guard) guard->exports().setWatermarkVisible(value);
  };
  actions.chooseCustomWatermark = [guard] {
    if (guard) guard->exports().chooseCustomWatermark();
  };
  actions.resetCustomWatermark = [guard] {
    if (guard) guard->exports().resetCustomWatermark();
  };
  actions.setCustomWatermarkSize = [guard](double percent) {
    if (guard) guard->exports().setCustomWatermarkSize(percent);
  };
  actions.setWatermarkPlacement = [guard](WatermarkPlacement placement) {
    if (guard) guard->exports().setWatermarkPlacement(placement);
  };
  return binding;
}

// Each section is created without a parent and gets its owner when the view's setter adds it to a
// slot's layout. Those setters delete what the slot held before, so a second call replaces the
// sections, and the old connections end with the old widgets.
void installControlCenterSections(ControlCenterView& view, Model& model) {
  for (SourceID slot : {SourceID::source1, SourceID::source2}) {
    auto* card = new SourceControlsView(slot, sourceControlsBinding(model));
    view.setSourceCard(slot, card);
    // Both cards listen to both sources, so a change to either refreshes the pair. One refreshOn
    // call takes the signals of a single class, hence a call for each owner.
    refreshOn(*card, model,
              {&Model::source1Changed, &Model::source2Changed, &Model::compositionStateChanged, &Model::timelineChanged,
               &Model::recordingStateChanged});
    refreshOn(*card, model.sources(),
              {&WorkspaceSources::sourceOptionsChanged, &WorkspaceSources::sourceOptionNotesChanged,
               &WorkspaceSources::isRefreshingSourceOptionsChanged, &WorkspaceSources::activeControlledSourceChanged,
               &WorkspaceSources::windowStageStatusChanged});
    refreshOn(*card, model.previews(),
              {&WorkspacePreviews::sourcePreviewFramesChanged, &WorkspacePreviews::sourcePreviewErrorMessagesChanged});
    refreshOn(*card, model.playback(), {&WorkspacePlayback::playbackTimeChanged});
  }

  auto* audio = new AudioInputSectionView(audioInputSectionBinding(model));
  view.setAudioSection(audio);
  QObject::connect(audio, &AudioInputSectionView::pickerPresentedChanged, &view,
                   &ControlCenterView::setAudioInputPickerPresented);
  refreshOn(*audio, model, {&Model::selectedAudioInputChanged});
  refreshOn(*audio, model.sources(),
            {&WorkspaceSources::audioInputOptionsChanged, &WorkspaceSources::isRefreshingSourceOptionsChanged});

  auto* shapes = new ShapesSectionView(shapesSectionBinding(model));
  view.setShapesSection(shapes);
  refreshOn(*shapes, model.editing(), {&WorkspaceEditing::selectedShapeIDChanged});
  // A selected shape can change its look while its ID stays the same, so the selection signal
  // alone would not be enough.
  refreshOn(*shapes, model, {&Model::timelineChanged});

  auto* aspect = new AspectControlsView(aspectControlsBinding(model));
  view.setAspectContent(aspect);
  refreshOn(
      *aspect, model,
      {&Model::isSafeZonesVisibleChanged, &Model::isTransitionPreviewVisibleChanged, &Model::projectMetadataChanged});
}

}  // namespace vorna
