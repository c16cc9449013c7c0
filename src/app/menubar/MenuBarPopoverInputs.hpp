#pragma once

// Everything the menu-bar popover shows, as one value its host reads from the open project,
// and the two things it can ask for. The popover keeps nothing between openings.

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "document/AudioInputDefinition.hpp"
#include "document/RecordingState.hpp"
#include "document/SourceDefinition.hpp"
#include "ui/canvas/PreviewCanvasInputs.hpp"

namespace vorna {

struct MenuBarPopoverInputs {
  RecordingState recordingState = RecordingState::idle;
  bool isPlaybackPlaying = false;
  SourceDefinition source1 = SourceDefinition::placeholder(SourceID::source1);
  SourceDefinition source2 = SourceDefinition::placeholder(SourceID::source2);
  bool isSource1Unavailable = false;
  bool isSource2Unavailable = false;
  std::optional<AudioInputDefinition> selectedAudioInput;
  bool canStartRecording = false;
  // A take is running and no export is: Pause can act.
  bool isRecording = false;
  // The take is starting (after the countdown): Pause can act, and ends it once it records.
  bool isTakeStarting = false;
  QString elapsedTimeText = QStringLiteral("00:00");
  // The live composition: see `menuBarCanvasInputs`.
  PreviewCanvasInputs canvas;
};

struct MenuBarPopoverActions {
  std::function<void()> startRecording;
  std::function<void()> pauseRecording;
};

// One chip of the chip row: what it draws and says.
struct MenuBarChip {
  QString symbol;
  QColor color;
  QString text;          // its tooltip and accessible name
  bool isUnset = false;  // nothing chosen: drawn faint and monochrome
};

// The chip of a source slot: unavailable, else not selected, else the chosen source by kind.
MenuBarChip sourceChip(SourceID slot, const SourceDefinition& source, bool isUnavailable);
// The chip of the microphone.
MenuBarChip audioChip(const std::optional<AudioInputDefinition>& input);

// The state label of the popover: as the tooltip's, but "Playing" in playback while playing,
// and "Starting…" while the take is starting.
QString popoverStateLabel(RecordingState state, bool isPlaybackPlaying, bool isTakeStarting = false);
// The colour of the state dot beside it.
QColor popoverStateColor(RecordingState state);

}  // namespace vorna
