#pragma once

// The painted parts of the home screen: the "Create Project" button, the empty-state panel and
// the update button of the header. The buttons, filled with the accent, show the keyboard
// focus as a white ring.

#include <QPushButton>
#include <QWidget>
#include <optional>

namespace vorna {

// A plain button 180 high on an accent gradient: the symbol and "Create Project" in black.
class CreateProjectButton : public QPushButton {
 public:
  explicit CreateProjectButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// "No Saved Projects" with its hint, shown instead of the grid while the library is empty.
class EmptyProjectsPanel : public QWidget {
 public:
  explicit EmptyProjectsPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// "Update <version>" (or "Update") on an accent panel; its tooltip and accessible name are
// "Install Vorna <version>" (or "Install Vorna update").
class UpdateButton : public QPushButton {
 public:
  explicit UpdateButton(QWidget* parent = nullptr);

  void setVersion(const std::optional<QString>& version);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vorna
