#pragma once

// What the audio input picker popover shows, 300 wide and inset 16: "Choose Audio", then
// either the empty state ("Refreshing audio inputs" while a refresh runs, else "No audio
// inputs found") or "Microphones" with one row per input in the catalogue's order (marked
// when its non-empty id is the selected input's; scrolling when the screen is too short for
// them), then "No Audio", usable while an input is selected. It follows the values it is shown while open; clicks only
// report.
//
// Main thread only.

#include <QWidget>
#include <optional>
#include <vector>

#include "document/AudioInputDefinition.hpp"

namespace vorna {

class AudioInputPickerOptionRow;
class ContentUnavailableLabelView;
class PopoverScrollList;
class StyledButton;

class AudioInputPickerContent : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;
  static constexpr const char* kEmptyMessage =
      "Connect a microphone or check the system sound settings, then open this picker again.";

  explicit AudioInputPickerContent(QWidget* parent = nullptr);

  void showState(const std::vector<AudioInputDefinition>& options, bool isRefreshing,
                 const std::optional<AudioInputDefinition>& selected);

  StyledButton* noAudioButton() const { return noAudio_; }
  ContentUnavailableLabelView* emptyState() const { return empty_; }
  const std::vector<AudioInputPickerOptionRow*>& optionRows() const { return rows_; }
  // The microphones' scrolling list.
  PopoverScrollList* list() const { return scrollList_; }

 signals:
  void inputChosen(const AudioInputDefinition& input);
  void noAudioChosen();

 private:
  void rebuildRows(const std::vector<AudioInputDefinition>& options);

  ContentUnavailableLabelView* empty_;
  QWidget* list_;
  PopoverScrollList* scrollList_;
  StyledButton* noAudio_;
  std::optional<std::vector<AudioInputDefinition>> shownOptions_;
  std::vector<AudioInputPickerOptionRow*> rows_;
};

}  // namespace vorna
