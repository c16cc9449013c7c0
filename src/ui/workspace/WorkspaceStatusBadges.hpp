#pragma once

// The two capsules at the trailing end of the workspace header: the autosave status (its
// text verbatim, orange with a recovery symbol while a recovered project awaits an answer)
// and the recording state (a coloured dot and the state's name). Painted views of the values
// they are given; a change of value repaints, an equal one does nothing.

#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>

#include "document/RecordingState.hpp"

class QTimer;

namespace vorna {

// The secondary label colour of the workspace screen: white at 0.55.
QColor workspaceSecondaryTextColor();

// "Idle", "Countdown", "Recording", ...: the state's name with a capital first letter; while
// the take is starting (after the countdown, until it records), "Starting…".
QString recordingStatusLabel(RecordingState state, bool isTakeStarting = false);
// Grey (secondary) while idle, counting down, starting or in recovery, red while recording,
// orange while paused, the accent in playback, purple while exporting.
QColor recordingStatusDotColor(RecordingState state);

class AutosaveStatusBadge final : public QWidget {
  Q_OBJECT
 public:
  explicit AutosaveStatusBadge(QWidget* parent = nullptr);

  void setValues(const QString& status, bool hasRecoveredAutosave);
  QString status() const { return status_; }
  bool hasRecoveredAutosave() const { return recovered_; }
  // "checkmark.icloud", or "arrow.clockwise.icloud" while recovered.
  QString symbolName() const;
  QColor contentColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString status_;
  bool recovered_ = false;
};

// Why the last take stopped by itself or could not start, in orange with a warning symbol;
// hidden while the text is empty. At most `kMaximumWidth` wide: a longer text is cut short
// with an ellipsis and shown whole in the tooltip.
class CaptureAlertBadge final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaximumWidth = 420;
  // Figures that run on rename the badge for assistive technology once a pause at most.
  static constexpr std::chrono::milliseconds kRenamingPause{2000};

  explicit CaptureAlertBadge(QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void followText();

  QString text_;
  QTimer* renaming_ = nullptr;  // the pause after a name change; the latest text follows it
};

class RecordingStatusBadge final : public QWidget {
  Q_OBJECT
 public:
  explicit RecordingStatusBadge(QWidget* parent = nullptr);

  // The state, and whether the take is starting (a start shows in whatever state it began).
  void setState(RecordingState state, bool isTakeStarting = false);
  RecordingState state() const { return state_; }
  bool isTakeStarting() const { return isTakeStarting_; }
  QString label() const { return recordingStatusLabel(state_, isTakeStarting_); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RecordingState state_ = RecordingState::idle;
  bool isTakeStarting_ = false;
};

}  // namespace vorna
