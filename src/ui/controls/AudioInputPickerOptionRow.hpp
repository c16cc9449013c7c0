#pragma once

// One microphone in the audio input picker: "mic" (accent when selected, else secondary),
// its name (caption, semibold, one line, cut at the end, shown literally) and a check mark
// when selected; on the accent at 0.1 stroked at 0.28 when selected, else white at 0.045
// stroked at 0.04; corner 8, padding 8. A click only reports.
//
// Main thread only.

#include <QAbstractButton>

#include "document/AudioInputDefinition.hpp"

namespace vorna {

class AudioInputPickerOptionRow : public QAbstractButton {
  Q_OBJECT

 public:
  AudioInputPickerOptionRow(AudioInputDefinition input, bool isSelected, QWidget* parent = nullptr);

  const AudioInputDefinition& input() const { return input_; }
  bool isSelected() const { return isChecked(); }
  void setSelected(bool selected) { setChecked(selected); }
  // The name as drawn at the current width, for tests.
  QString shownName() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  QRectF textRect() const;

  AudioInputDefinition input_;
};

}  // namespace vorna
