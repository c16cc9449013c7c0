#pragma once

// The strip above the preview canvas: the product's logo, which closes the project when the
// screen was given a way home, and at the trailing end the capture alert (shown only while a
// take's interruption or failed start is the latest capture news), the frame loss alert (shown
// only while the take's screens lose frames, and after a take one of whose screens fell
// short; the same orange capsule) and the autosave and recording badges.
// It paints from the values it is given and calls nothing but `onReturnHome`.
//
// The logo is the "vorna-logo" image (VornaLogo.hpp), 50 points high at its own aspect ratio. With a way home
// it is a flat button whose whole rectangle is clickable (transparent corners too), tooltip
// "Home"; without one it is only a picture: no tooltip, and clicks pass through to the
// header, which ignores them. Its accessible name is "Vorna" either way. Main thread only.

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <string>

#include "document/RecordingState.hpp"

namespace vorna {

class AutosaveStatusBadge;
class CaptureAlertBadge;
class RecordingStatusBadge;

class WorkspaceLogoButton final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kHeight = 50;

  explicit WorkspaceLogoButton(QWidget* parent = nullptr);

  // A clickable logo with its tooltip, or a plain picture.
  void setClickable(bool clickable);
  bool isClickable() const { return clickable_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The whole rectangle is the hit area, whatever the image's alpha.
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }

 private:
  bool clickable_ = false;
};

struct WorkspaceHeaderValues {
  RecordingState state = RecordingState::idle;
  bool isTakeStarting = false;
  std::string autosaveStatus;
  bool hasRecoveredAutosave = false;
  std::string captureAlert;  // see captureAlertText; empty: no alert
  std::string frameLoss;     // see frameLossStatus; empty: no alert

  friend bool operator==(const WorkspaceHeaderValues&, const WorkspaceHeaderValues&) = default;
};

class WorkspaceHeaderView final : public QWidget {
  Q_OBJECT
 public:
  // `onReturnHome` empty: the logo is not a button.
  explicit WorkspaceHeaderView(std::function<void()> onReturnHome, QWidget* parent = nullptr);

  void setValues(const WorkspaceHeaderValues& values);
  const WorkspaceHeaderValues& values() const { return values_; }

  WorkspaceLogoButton& logo() const { return *logo_; }
  CaptureAlertBadge& captureAlertBadge() const { return *alert_; }
  CaptureAlertBadge& frameLossBadge() const { return *frameLoss_; }
  AutosaveStatusBadge& autosaveBadge() const { return *autosave_; }
  RecordingStatusBadge& recordingBadge() const { return *recording_; }

 private:
  std::function<void()> onReturnHome_;
  WorkspaceHeaderValues values_;
  WorkspaceLogoButton* logo_ = nullptr;
  CaptureAlertBadge* alert_ = nullptr;
  CaptureAlertBadge* frameLoss_ = nullptr;
  AutosaveStatusBadge* autosave_ = nullptr;
  RecordingStatusBadge* recording_ = nullptr;
};

}  // namespace vorna
