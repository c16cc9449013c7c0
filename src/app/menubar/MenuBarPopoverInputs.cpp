#include "app/menubar/MenuBarPopoverInputs.hpp"

#include "app/menubar/MenuBarStatusIcon.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

MenuBarChip sourceChip(SourceID slot, const SourceDefinition& source, bool isUnavailable) {
  const QString slotName = slot == SourceID::source2 ? QStringLiteral("Source 2") : QStringLiteral("Source 1");
  MenuBarChip chip;
  chip.isUnset = !isUnavailable && !source.kind.has_value();
  if (isUnavailable) {
    chip.symbol = QStringLiteral("exclamationmark.triangle.fill");
    chip.color = VornaPalette::recording();
    chip.text = slotName + QStringLiteral(" unavailable");
    return chip;
  }
  chip.color = slot == SourceID::source2 ? VornaPalette::source2() : VornaPalette::source1();
  if (!source.kind) {
    chip.symbol = QStringLiteral("questionmark.video");
    chip.text = slotName + QStringLiteral(": Not selected");
    return chip;
  }
  switch (*source.kind) {
    case SourceKind::displayCapture:
      chip.symbol = QStringLiteral("display.fill");
      break;
    case SourceKind::windowCapture:
      chip.symbol = QStringLiteral("rectangle.on.rectangle.fill");
      break;
    case SourceKind::cameraCapture:
      chip.symbol = QStringLiteral("video.fill");
      break;
  }
  chip.text = slotName + QStringLiteral(": ") + QString::fromStdString(source.displayName);
  return chip;
}

MenuBarChip audioChip(const std::optional<AudioInputDefinition>& input) {
  MenuBarChip chip;
  chip.color = VornaPalette::warning();
  chip.isUnset = !input.has_value();
  chip.symbol = input ? QStringLiteral("waveform.circle.fill") : QStringLiteral("waveform.circle");
  chip.text =
      QStringLiteral("Audio: ") + (input ? QString::fromStdString(input->displayName) : QStringLiteral("Not selected"));
  return chip;
}

QString popoverStateLabel(RecordingState state, bool isPlaybackPlaying, bool isTakeStarting) {
  if (isTakeStarting) return QStringLiteral("Starting…");
  if (state == RecordingState::playback && isPlaybackPlaying) return QStringLiteral("Playing");
  return statusStateLabel(state);
}

QColor popoverStateColor(RecordingState state) {
  switch (state) {
    case RecordingState::countdown:
      return VornaPalette::warning();
    case RecordingState::recording:
      return VornaPalette::recording();
    case RecordingState::paused:
      return VornaPalette::systemYellow();
    case RecordingState::exporting:
    case RecordingState::recovery:
      return VornaPalette::withOpacity(Qt::white, 0.55);
    case RecordingState::idle:
    case RecordingState::playback:
      return VornaPalette::accent();
  }
  return VornaPalette::accent();
}

}  // namespace vorna
