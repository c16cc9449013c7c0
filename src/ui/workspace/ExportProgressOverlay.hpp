#pragma once

// The export's overlay on the workspace screen: while the export runs, its symbol, "Exporting",
// the status text, a bar, the percentage and Cancel, whatever the progress; afterwards the
// result with Done: "Export Cancelled" under a plain grey symbol when the user cancelled it,
// else "Export Complete" (some file written) or "Export Failed" under the orange warning sign
// (none); Open Folder beside Done only when some file was written, and above them the
// written file as an item to drag into another application (`ExportedFileDragItem`). The status text wraps
// within the card, a long path included. Cancel asks the export to stop and is disabled from
// then until the run has ended (the run's result then replaces the running form).
//
// The keyboard: the focus opens on Cancel while the export runs and on Done afterwards, and
// Tab goes round the card's buttons; Space and Return press the focused one. Escape cancels a
// running export as Cancel does, and closes a result as Done does; Return on the card closes
// a result.
//
// When nothing on the desktop could open the folder for Open Folder, the card says so under
// the file, naming the folder ("No file manager could open the folder /home/me/Videos."), until
// its values change. The run's result and that failure are also said to a screen reader's
// user through the window's announcer (Announcer.hpp); its start is said with the focus the
// card takes.
//
// A plain view of the values it is given; its three actions are its only way out.

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/workspace/WorkspaceOverlay.hpp"

class QLabel;
class QProgressBar;

namespace vorna {

class ExportedFileDragItem;
class StyledButton;
class SymbolIconLabel;

// The percentage shown for `progress`: the whole part of progress x 100 and "%"; below 0 or
// not a number shows "0%", above 1 "100%".
QString exportPercentText(double progress);

struct ExportOverlayValues {
  double progress = 0;
  std::string status;
  std::vector<std::filesystem::path> exportedVideoURLs;
  bool isExporting = false;
  bool isCancelled = false;  // the run ended because the user cancelled it

  friend bool operator==(const ExportOverlayValues&, const ExportOverlayValues&) = default;
};

class ExportProgressOverlay final : public WorkspaceOverlay {
  Q_OBJECT
 public:
  static constexpr int kCardWidth = 360;

  ExportProgressOverlay(std::function<void()> onReveal, std::function<void()> onDismiss, std::function<void()> onCancel,
                        QWidget* parent);

  void setValues(const ExportOverlayValues& values);
  // Open Folder found nothing to open `folder` with.
  void showRevealFailure(const std::filesystem::path& folder);
  const ExportOverlayValues& values() const { return values_; }

  SymbolIconLabel& icon() const { return *icon_; }
  QLabel& title() const { return *title_; }
  QLabel& status() const { return *status_; }
  QProgressBar& bar() const { return *bar_; }
  QLabel& percent() const { return *percent_; }
  StyledButton& doneButton() const { return *done_; }
  StyledButton& openFolderButton() const { return *openFolder_; }
  StyledButton& cancelButton() const { return *cancel_; }
  ExportedFileDragItem& dragItem() const { return *dragItem_; }
  QLabel& revealFailure() const { return *revealFailure_; }

 protected:
  QWidget* preferredFocus() const override;

 private:
  void refresh();
  void cancel();

  std::function<void()> onReveal_;
  std::function<void()> onDismiss_;
  std::function<void()> onCancel_;
  ExportOverlayValues values_;
  SymbolIconLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* percent_ = nullptr;
  QLabel* revealFailure_ = nullptr;
  QWidget* buttons_ = nullptr;
  StyledButton* done_ = nullptr;
  StyledButton* openFolder_ = nullptr;
  StyledButton* cancel_ = nullptr;
  ExportedFileDragItem* dragItem_ = nullptr;
};

}  // namespace vorna
