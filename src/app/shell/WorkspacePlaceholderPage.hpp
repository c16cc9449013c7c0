#pragma once

// A plain page for an open project: its name, the recording state and the Home button
// (tooltip "Home"). Shown where the full workspace screen is not part of the build.
// Main thread only.

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace vorna {

class RecordingWorkspaceModel;

class WorkspacePlaceholderPage final : public QWidget {
  Q_OBJECT

 public:
  WorkspacePlaceholderPage(RecordingWorkspaceModel& model, std::function<void()> onReturnHome,
                           QWidget* parent = nullptr);

  QPushButton* homeButton() const { return home_; }

 private:
  void refresh();

  RecordingWorkspaceModel& model_;
  QPushButton* home_ = nullptr;
  QLabel* title_ = nullptr;
};

}  // namespace vorna
