#pragma once

#include <QMainWindow>

namespace vorna {

// The application's one window. It shows the home screen or the open project's workspace.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace vorna
