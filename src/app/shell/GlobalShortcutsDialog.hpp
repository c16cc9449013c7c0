#pragma once

// "Global Shortcuts": the keys that start and end a take while another app is in front, shown
// and changed from the "Vorna" menu. One row per action (Record, Pause) with its keys in a key
// field, and under it what the desktop made of them when it refused them ("Another app
// already uses Ctrl+Alt+Shift+P."); above the rows, in plain words, where the keys work and
// which keys may be global (with Ctrl, Alt or Super, or a function key), or that this desktop
// offers no global shortcuts (the fields are then disabled). A changed key
// is kept in the settings and bound at once; "Restore Defaults" puts the defaults back. The
// dialog reads the service's states and follows their changes. Main thread.

#include <QDialog>
#include <vector>

class QKeySequenceEdit;
class QLabel;
class QPushButton;

namespace vorna {

class GlobalShortcutService;

class GlobalShortcutsDialog final : public QDialog {
  Q_OBJECT

 public:
  GlobalShortcutsDialog(GlobalShortcutService& service, QWidget* parent = nullptr);

  QKeySequenceEdit& recordKeys() const { return *rows_[0].keys; }
  QKeySequenceEdit& pauseKeys() const { return *rows_[1].keys; }
  QLabel& recordProblem() const { return *rows_[0].problem; }
  QLabel& pauseProblem() const { return *rows_[1].problem; }
  QLabel& reachText() const { return *reach_; }
  QLabel& ruleText() const { return *rule_; }
  QPushButton& restoreDefaultsButton() const { return *restore_; }

 private:
  struct Row {
    QKeySequenceEdit* keys = nullptr;
    QLabel* problem = nullptr;
  };

  void showStates();
  void applyKeys();
  void restoreDefaults();

  GlobalShortcutService& service_;
  std::vector<Row> rows_;
  QLabel* reach_ = nullptr;
  QLabel* rule_ = nullptr;
  QPushButton* restore_ = nullptr;
};

}  // namespace vorna
