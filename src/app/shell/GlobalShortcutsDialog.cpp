/*
 * Lets the user set one key combination for each action and puts every edit into effect at once,
 * with no separate step to confirm. Edits and the restore button lead to `applyKeys`, which saves
 * the whole list and binds it in the service. The service's `statesChanged` signal leads to
 * `showStates`, which writes the problems beside the fields and enables or disables them. The rows
 * are matched to the actions by index, so both must keep the same order.
 */
#include "app/shell/GlobalShortcutsDialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/GlobalShortcuts.hpp"

namespace vorna {

namespace {

// This order is also that of `rows_`, and `restoreDefaults` expects the default shortcuts in it
// too.
constexpr GlobalShortcutAction kActions[] = {GlobalShortcutAction::record, GlobalShortcutAction::pause};

// The first combination of `keys`: a global shortcut is one combination.
QKeySequence firstCombination(const QKeySequence& keys) {
  // Ctrl+K, Ctrl+R becomes Ctrl+K; an empty sequence stays empty, because it has no element 0 to
  // read.
  return keys.isEmpty() ? QKeySequence() : QKeySequence(keys[0]);
}

}  // namespace

GlobalShortcutsDialog::GlobalShortcutsDialog(GlobalShortcutService& service, QWidget* parent)
    : QDialog(parent), service_(service) {
  setWindowTitle(QStringLiteral("Global Shortcuts"));
  setMinimumWidth(440);
  auto* layout = new QVBoxLayout(this);
  reach_ = new QLabel(service_.reach(), this);
  reach_->setWordWrap(true);
  layout->addWidget(reach_);
  rule_ = new QLabel(globalShortcutRuleText(), this);
  rule_->setWordWrap(true);
  layout->addWidget(rule_);

  auto* form = new QFormLayout();
  const std::vector<GlobalShortcut> saved = savedGlobalShortcuts();
  for (GlobalShortcutAction action : kActions) {
    Row row;
    row.keys = new QKeySequenceEdit(this);
    row.keys->setAccessibleName(globalShortcutActionName(action));
    row.keys->setClearButtonEnabled(true);
    // An action without a saved shortcut keeps an empty field; if one were saved twice, the last
    // would win.
    for (const GlobalShortcut& shortcut : saved) {
      if (shortcut.action == action) row.keys->setKeySequence(shortcut.keys);
    }
    row.problem = new QLabel(this);
    row.problem->setWordWrap(true);
    row.problem->hide();
    auto* cell = new QVBoxLayout();
    cell->addWidget(row.keys);
    cell->addWidget(row.problem);
    form->addRow(globalShortcutActionName(action), cell);
    // Connected after the saved keys are filled in, so that opening the dialog does not save and
    // bind them again.
    connect(row.keys, &QKeySequenceEdit::editingFinished, this, &GlobalShortcutsDialog::applyKeys);
    // The clear button ends no editing: a cleared field lets its keys go at once.
    connect(row.keys, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& keys) {
      if (keys.isEmpty()) applyKeys();
    });
    rows_.push_back(row);
  }
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(this);
  restore_ = buttons->addButton(QStringLiteral("Restore Defaults"), QDialogButtonBox::ResetRole);
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  connect(restore_, &QPushButton::clicked, this, &GlobalShortcutsDialog::restoreDefaults);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);

  const bool offered = service_.isOffered();
  for (const Row& row : rows_) row.keys->setEnabled(offered);
  restore_->setEnabled(offered);
  connect(&service_, &GlobalShortcutService::statesChanged, this, &GlobalShortcutsDialog::showStates);
  showStates();
}

// Runs once at construction and again on each change of the service's states, so the text and the
// enabled fields follow a service that becomes available, or stops being so, while the dialog is
// open.
void GlobalShortcutsDialog::showStates() {
  reach_->setText(service_.reach());
  const bool offered = service_.isOffered();
  rule_->setVisible(offered);
  for (const Row& row : rows_) row.keys->setEnabled(offered);
  restore_->setEnabled(offered);
  const std::vector<GlobalShortcutState> states = service_.states();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    QString problem;
    for (const GlobalShortcutState& state : states) {
      // While shortcuts are not offered the problem stays empty, which hides the row's label
      // below.
      if (state.action == kActions[i] && offered) problem = state.problem;
    }
    rows_[i].problem->setText(problem);
    rows_[i].problem->setVisible(!problem.isEmpty());
  }
  // A problem of two lines makes the dialog taller: wrapped text does not grow a window by
  // itself.
  layout()->activate();
  if (layout()->hasHeightForWidth()) {
    const int needed = layout()->totalHeightForWidth(width());
    // The dialog only grows: at a width of 440, a needed height of 260 turns 230 into 260, but
    // leaves 300 as it is.
    if (needed > height()) resize(width(), needed);
  }
}

// Reads all rows even if one changed, because saving and binding take the complete list. An empty
// field goes in as an action with empty keys.
void GlobalShortcutsDialog::applyKeys() {
  std::vector<GlobalShortcut> shortcuts;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const QKeySequence keys = firstCombination(rows_[i].keys->keySequence());
    // Writes the shortened keys back so that the field shows what is bound. They cannot be empty
    // here, so the handler for cleared fields does not call this method again.
    if (keys != rows_[i].keys->keySequence()) rows_[i].keys->setKeySequence(keys);
    shortcuts.push_back(GlobalShortcut{kActions[i], keys});
  }
  saveGlobalShortcuts(shortcuts);
  service_.bind(shortcuts);
}

void GlobalShortcutsDialog::restoreDefaults() {
  const std::vector<GlobalShortcut> defaults = defaultGlobalShortcuts();
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].keys->setKeySequence(defaults[i].keys);
  // Setting keys from code does not end an edit, so the defaults have to be applied explicitly,
  // once all the fields hold them.
  applyKeys();
}

}  // namespace vorna
