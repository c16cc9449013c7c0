#pragma once

// The strip that shows a slot's live-preview error: an orange warning symbol, the message
// (caption, medium, secondary; at most two lines, cut at the end, shown literally) and, only
// when the slot's source has a kind, a gear button ("Open privacy settings") that reports
// `openSettings`; on orange at 0.1 stroked with orange at 0.16, corner 8.
//
// Main thread only.

#include <QWidget>

namespace vorna {

class FittedTextLabel;
class IconTileButton;

class SourcePreviewErrorView : public QWidget {
  Q_OBJECT

 public:
  explicit SourcePreviewErrorView(QWidget* parent = nullptr);

  void setState(const QString& message, bool canOpenSettings);

  FittedTextLabel* messageLabel() const { return message_; }
  IconTileButton* settingsButton() const { return settings_; }

 signals:
  void openSettings();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FittedTextLabel* message_;
  IconTileButton* settings_;
};

}  // namespace vorna
