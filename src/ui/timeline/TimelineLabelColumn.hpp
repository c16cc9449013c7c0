#pragma once

// The label column beside the lanes: one row per lane of the lane set, as real widgets, each
// row named after its lane key and placed with the lanes' row heights and vertical scroll.
// A row is the lane's title (caption, medium, secondary; shrinking to 0.75 before it is cut),
// a flexible space of at least 4 points and the row's controls:
//
//   a group's lanes   the disclosure: a 16 x 16 chevron in the accent colour that expands or
//                     collapses the group, its help as tooltip
//   Audio             while the volume can be changed: minus, the volume in decibels, plus
//                     and reset, tinted with the lane colour (minus is enabled above 0
//                     percent, plus below 200, reset away from 100 by 0.001 or more); then,
//                     in every state, the mute button ("Mute audio" / "Unmute audio"). The
//                     title "Audio" and the volume keep the room to be shown whole (each
//                     shrinking to its minimum scale); in a narrow column minus, plus and
//                     reset narrow to their symbol first. The volume keeps the room of its
//                     widest text and is centred in it: a new volume moves no button.
//
// Main thread only.

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ui/timeline/TimelineLaneSet.hpp"

namespace vorna {

class StyledButton;
class TimelineFittedLabel;

// What the Audio row shows.
struct TimelineAudioLabelState {
  bool isMuted = false;
  bool canAdjustVolume = false;
  double volumePercent = 100;

  friend bool operator==(const TimelineAudioLabelState&, const TimelineAudioLabelState&) = default;
};

class TimelineLabelColumn final : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const TimelineLaneDisclosure&)> onDisclosure;
    std::function<void()> onToggleMute;
    std::function<void()> onDecreaseVolume;
    std::function<void()> onIncreaseVolume;
    std::function<void()> onResetVolume;
  };

  explicit TimelineLabelColumn(Callbacks callbacks, QWidget* parent = nullptr);

  // Rebuilds the rows that changed and places every row `verticalOffset` up.
  void setRows(const std::vector<TimelineLaneRow>& rows, const TimelineAudioLabelState& audio, double verticalOffset);

  // The mute button's look, for a state.
  static QString muteSymbol(bool isMuted);
  static QString muteHelp(bool isMuted);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // `volume`: the volume controls and the mute button; `mute`: the mute button alone.
  enum class Controls { none, disclosure, mute, volume };

  struct RowWidgets {
    Controls controls = Controls::none;
    QWidget* row = nullptr;
    TimelineFittedLabel* title = nullptr;
    StyledButton* button = nullptr;  // disclosure, or the audio row's mute
    StyledButton* minus = nullptr;
    TimelineFittedLabel* volume = nullptr;
    StyledButton* plus = nullptr;
    StyledButton* reset = nullptr;
    std::optional<TimelineLaneDisclosure> disclosure;
  };

  static Controls controlsOf(const TimelineLaneRow& lane, const TimelineAudioLabelState& audio);
  RowWidgets makeRow(const TimelineLaneRow& lane, Controls controls);
  StyledButton* makeButton(QWidget* row, const char* name, const QString& symbol, std::function<void()> action);
  void updateAudioControls(RowWidgets& widgets, const TimelineAudioLabelState& audio);

  Callbacks callbacks_;
  std::map<std::string, RowWidgets> rows_;
};

}  // namespace vorna
