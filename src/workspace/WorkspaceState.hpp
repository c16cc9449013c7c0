#pragma once

// The observable state of an open workspace as plain values: every property the model
// announces, with the value a new model starts with, in parts by their keeper. The model and
// each owner keep their part and read and write it only through their property accessors.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capture/LiveSourcePreviewFrame.hpp"
#include "capture/ScreenSourceChooser.hpp"
#include "document/AudioInputDefinition.hpp"
#include "document/AudioRecordingAsset.hpp"
#include "document/CaptureSourceOption.hpp"
#include "document/CompositionState.hpp"
#include "document/Date.hpp"
#include "document/ExportSettings.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/RecordingState.hpp"
#include "document/SourceDefinition.hpp"
#include "document/SourceID.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "timeline/RangeEditDestinationOverlay.hpp"

namespace vorna {

// Property types spelled once, so the model's declarations stay readable.
using CaptureSourceOptions = std::vector<CaptureSourceOption>;
using SourceOptionNotes = std::vector<ScreenSourceNote>;
using AudioInputOptions = std::vector<AudioInputDefinition>;
using UuidSet = std::set<Uuid>;
using RawRecordingAssets = std::vector<RawRecordingAsset>;
using AudioRecordingAssets = std::vector<AudioRecordingAsset>;
using AudioWaveformSamples = std::map<Uuid, std::vector<float>>;  // by audio asset id
using AudioWaveformDurations = std::map<Uuid, double>;            // by audio asset id, seconds
using SourcePreviewFrames = std::map<SourceID, LiveSourcePreviewFrame>;
using SourceIDSet = std::set<SourceID>;
using SourceMessages = std::map<SourceID, std::string>;
using FileURLs = std::vector<std::filesystem::path>;

inline constexpr const char* kUntitledProjectName = "Untitled Vorna Project";
inline constexpr const char* kStageReadyStatus = "Stage ready";
inline constexpr const char* kAutosaveReadyStatus = "Autosave ready";
inline constexpr const char* kCaptureReadyStatus = "Capture ready";
inline constexpr const char* kExportReadyStatus = "Export ready";
inline constexpr const char* kRecoverProjectTitle = "Recover Project";

// The export form, run and results: what the export owner keeps (WorkspaceExport.hpp).
struct WorkspaceExportState {
  std::string exportStatus = kExportReadyStatus;
  double exportProgress = 0;
  FileURLs exportedVideoURLs;
  bool isExporting = false;
  bool isExportResultPresented = false;
  bool isExportFormPresented = false;
  std::string exportDraftName;
  std::optional<std::filesystem::path> exportDraftDirectory;
  ExportPreset exportDraftPreset = ExportSettings::defaultState().preset;
  ExportMode exportDraftMode = ExportMode::full;

  // The draft named after `now`'s day and aimed at `moviesFolder`.
  static WorkspaceExportState initial(Date now, std::optional<std::filesystem::path> moviesFolder);
};

// The cursor and the play switch: what the playback owner keeps (WorkspacePlayback.hpp).
struct WorkspacePlaybackState {
  double playbackTime = 0;  // seconds: the cursor when paused or in playback
  bool isPlaybackPlaying = false;
};

// The autosave status and the recovery dialog: what the restore owner keeps
// (WorkspaceRestore.hpp).
struct WorkspaceRestoreState {
  std::string autosaveStatus = kAutosaveReadyStatus;
  bool hasRecoveredAutosave = false;
  bool isRecoveryDialogPresented = false;
  std::string recoveryDialogTitle = kRecoverProjectTitle;
  std::string recoveryDialogMessage;
  int missingRecoveredAssetCount = 0;
};

// The selections, the In and Out points and the range-edit ghost: what the editing owner
// keeps (WorkspaceEditing.hpp).
struct WorkspaceEditingState {
  std::optional<Uuid> selectedActionID;
  std::optional<std::string> selectedActionBlockID;
  std::optional<Uuid> selectedShapeID;
  std::optional<Uuid> selectedSegmentID;
  UuidSet selectedSegmentIDs;
  std::optional<double> editRangeStart;  // the In point, seconds
  std::optional<double> editRangeEnd;    // the Out point, seconds
  std::optional<RangeEditDestinationOverlay> rangeEditDestinationOverlay;
};

// The slots' live pictures, unavailable marks and error texts: what the preview owner keeps
// (WorkspacePreviews.hpp).
struct WorkspacePreviewsState {
  SourcePreviewFrames sourcePreviewFrames;
  SourceIDSet livePreviewUnavailableSourceIDs;
  SourceMessages sourcePreviewErrorMessages;
};

// The measured waveforms of the audio assets: what the waveform owner keeps
// (WorkspaceWaveforms.hpp).
struct WorkspaceWaveformsState {
  AudioWaveformSamples audioWaveformSamples;
  AudioWaveformDurations audioWaveformDurations;
};

// The lists a slot can be bound to, the controlled slot and the window-stage status: what the
// sources owner keeps (WorkspaceSources.hpp).
struct WorkspaceSourcesState {
  CaptureSourceOptions sourceOptions;
  // Why a kind of screen source has no entry on this desktop (ScreenSourceChooser.hpp).
  SourceOptionNotes sourceOptionNotes;
  AudioInputOptions audioInputOptions;
  bool isRefreshingSourceOptions = false;
  std::optional<SourceID> activeControlledSource;
  std::string windowStageStatus = kStageReadyStatus;
};

// What the model keeps itself: every property that no owner of its own keeps yet. In
// declaration order; the comment names what writes or explains each group.
struct WorkspaceModelState {
  // The recording clock and the live composition.
  RecordingState recordingState = RecordingState::idle;
  double elapsedTime = 0;  // seconds
  CompositionState compositionState = CompositionState::defaultState();
  ProjectMetadata projectMetadata;

  // Sources and audio input.
  SourceDefinition source1 = SourceDefinition::placeholder(SourceID::source1);
  SourceDefinition source2 = SourceDefinition::placeholder(SourceID::source2);
  std::optional<AudioInputDefinition> selectedAudioInput;

  // The timeline and the view switches.
  TimelineProject timeline = TimelineProject::empty();
  bool isSafeZonesVisible = true;
  bool isTransitionPreviewVisible = true;
  bool isRecordCountdownEnabled = true;
  std::optional<int> recordCountdownValue;

  // Recorded media.
  RawRecordingAssets rawAssets;
  AudioRecordingAssets audioAssets;
  bool isAudioMuted = false;

  // The start being prepared.
  bool isPreparingRecording = false;

  // Status texts.
  std::string captureStatus = kCaptureReadyStatus;
  std::string frameLossStatus;

  // Every field at its initial value, the project header new and created at `now`. The
  // timeline is the process-wide empty timeline.
  static WorkspaceModelState initial(Date now);
};

// The whole observable state as one value: the model's part and each owner's part.
struct WorkspaceState : WorkspaceModelState,
                        WorkspaceExportState,
                        WorkspacePlaybackState,
                        WorkspaceRestoreState,
                        WorkspaceEditingState,
                        WorkspacePreviewsState,
                        WorkspaceWaveformsState,
                        WorkspaceSourcesState {
  // The state of a newly opened workspace: every field at its initial value, the project
  // header new and created at `now`, the export draft named after `now`'s day and aimed at
  // `moviesFolder`.
  static WorkspaceState initial(Date now, std::optional<std::filesystem::path> moviesFolder);
};

// A new project header: a new id, created and updated at `now`, "Untitled Vorna Project", the
// default export settings and watermark, both slots unbound, no microphone, the default
// composition.
ProjectMetadata newProjectMetadata(Date now);

}  // namespace vorna
