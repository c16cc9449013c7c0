#pragma once

// The sheet that lists the timeline's keyboard shortcuts: a close button, the keyboard
// symbol with the title "Timeline Shortcuts" and the subtitle "Available in playback mode",
// then the rows side by side in columns of ten, each row a key cap and its description.
// The sheet is 980 points wide; columns are 300 points wide where they fit and share the
// width evenly where they do not.
//
// The close button and Escape reject the dialog; its presenter (the timeline view, which
// opens it as a sheet inside its window) learns of it through `QDialog::finished`.
// Main thread only.

#include <QDialog>
#include <QString>
#include <vector>

class QToolButton;

namespace vorna {

struct TimelineShortcutRow {
  QString keys;
  QString action;

  friend bool operator==(const TimelineShortcutRow&, const TimelineShortcutRow&) = default;
};

// The 30 rows the sheet shows, in their order, with Linux key names ("Ctrl + Z").
const std::vector<TimelineShortcutRow>& timelineShortcuts();

// The rows cut in order into consecutive columns of `perColumn`; the last holds the rest; no
// rows give no columns.
std::vector<std::vector<TimelineShortcutRow>> shortcutColumns(const std::vector<TimelineShortcutRow>& rows,
                                                              std::size_t perColumn = 10);

class TimelineShortcutsSheet final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 980;
  static constexpr int kPadding = 24;
  static constexpr int kColumnWidth = 300;
  static constexpr int kColumnSpacing = 24;

  explicit TimelineShortcutsSheet(std::vector<TimelineShortcutRow> shortcuts = timelineShortcuts(),
                                  QWidget* parent = nullptr);

  const std::vector<TimelineShortcutRow>& shortcuts() const { return shortcuts_; }
  int columnCount() const { return columnCount_; }
  QToolButton* closeButton() const { return closeButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* makeHeader();
  QWidget* makeColumns();

  std::vector<TimelineShortcutRow> shortcuts_;
  int columnCount_ = 0;
  QToolButton* closeButton_ = nullptr;
};

}  // namespace vorna
