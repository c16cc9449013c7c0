#pragma once

// One saved project in the home screen's grid: a placeholder preview with the state badge and
// the rename and select buttons, the name (edited in place), and the last change, the length
// (or, for a project whose values are damaged, what is wrong) and the reveal button. The card decides nothing about the
// library: every action goes back through the callbacks, and the new name shows once the home screen passes the
// reloaded summary.
//
// Renaming: `beginRename` shows the field with the saved name and gives it focus one turn of
// the event loop later; Return, the check button and the field losing focus each commit, and
// only the first of them does anything (`isEditingName` guards). There is no cancel.
//
// The keyboard: the card takes the focus by Tab, and then its rename, select and reveal
// buttons do, each pressed by Space or Return. On the card Return, Enter and Space open the
// project, F2 renames it, and the Menu key or Shift+F10 opens its context menu (select, rename,
// reveal). The card shows the focus as a white ring inside its preview, each button as an
// accent ring; to assistive technology the card is a button named by the project.
//
// The grid reuses a card for another project as it scrolls; `setProject` with another id drops
// an edit in progress. Main thread only.

#include <QWidget>
#include <functional>
#include <string>

#include "document/SavedProjectSummary.hpp"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace vorna {

class ProjectCardPreview;

class ProjectCard : public QWidget {
  Q_OBJECT

 public:
  explicit ProjectCard(QWidget* parent = nullptr);

  std::function<void()> onOpen;
  std::function<void()> onToggleSelection;
  std::function<void(const QString&)> onRename;
  std::function<void()> onShowInFileManager;

  void setProject(const SavedProjectSummary& project, bool isSelected, bool showsSelection);
  const SavedProjectSummary& project() const { return project_; }
  bool isSelected() const { return isSelected_; }

  void beginRename();
  void commitRename();
  bool isEditingName() const { return isEditingName_; }
  const QString& draftName() const { return draftName_; }

  // The card's height at `width`.
  static int heightForCardWidth(int width);

  // For tests: the parts a user clicks, and the context menu while it is open.
  QToolButton* renameButton() const { return renameButton_; }
  QToolButton* selectButton() const { return selectButton_; }
  QToolButton* revealButton() const { return revealButton_; }
  QLineEdit* nameField() const { return nameField_; }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* infoLabel() const { return infoLabel_; }
  QMenu* contextMenu() const { return contextMenu_; }
  QString badgeText() const;
  double controlsOpacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void showEditing(bool editing);

  SavedProjectSummary project_;
  bool hasProject_ = false;
  bool isSelected_ = false;
  bool showsSelection_ = false;
  QString draftName_;
  bool isEditingName_ = false;

  ProjectCardPreview* preview_;
  QWidget* controls_;
  QToolButton* renameButton_;
  QToolButton* selectButton_;
  QLabel* nameLabel_;
  QLineEdit* nameField_;
  QWidget* nameFieldFrame_;
  QLabel* infoLabel_;
  QToolButton* revealButton_;
  QMenu* contextMenu_ = nullptr;
};

}  // namespace vorna
