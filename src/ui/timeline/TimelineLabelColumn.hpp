#pragma once

// The label column beside the lanes: one row per lane of the lane set, as real widgets (the
// title, a group's disclosure button, the Audio row's mute button), each row named after its
// lane key and placed with the lanes' row heights and vertical scroll. Main thread only.

#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "ui/timeline/TimelineLaneSet.hpp"

class QLabel;
class QToolButton;

namespace vorna {

class TimelineLabelColumn final : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const TimelineLaneDisclosure&)> onDisclosure;
    std::function<void()> onToggleMute;
  };

  explicit TimelineLabelColumn(Callbacks callbacks, QWidget* parent = nullptr);

  // Rebuilds the rows that changed and places every row `verticalOffset` up.
  void setRows(const std::vector<TimelineLaneRow>& rows, bool isAudioMuted, double verticalOffset);

  // The mute button's look, for a state.
  static QString muteSymbol(bool isMuted);
  static QString muteHelp(bool isMuted);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct RowWidgets {
    QWidget* row = nullptr;
    QLabel* title = nullptr;
    QToolButton* button = nullptr;  // disclosure or mute
    std::optional<TimelineLaneDisclosure> disclosure;
  };

  RowWidgets makeRow(const TimelineLaneRow& lane);

  Callbacks callbacks_;
  std::map<std::string, RowWidgets> rows_;
};

}  // namespace vorna
