#pragma once

// What the source picker popover of one slot shows, 300 wide and inset 16: "Choose Source 1"
// (or 2) with the refresh button, then either the empty state ("Refreshing sources" while a
// refresh runs, else "No sources found") or the sections "Displays", "Windows" and
// "Cameras" (each only when it has options or a note, in the catalogue's order; scrolling when
// the screen is too short for them) followed by "Clear Source". A section's note (why this
// desktop offers nothing of its kind, "This desktop shares displays only.") follows its rows as
// a line of secondary text, which cannot be chosen. A row is marked when its option matches the slot's binding
// by capture identifier. It follows the values it is shown while open; clicks only report.
//
// Main thread only.

#include <QLabel>
#include <QWidget>
#include <vector>

#include "capture/ScreenSourceChooser.hpp"
#include "document/CaptureSourceOption.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna {

class ContentUnavailableLabelView;
class PopoverScrollList;
class SourcePickerOptionRow;
class StyledButton;

class SourcePickerContent : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;

  explicit SourcePickerContent(SourceID slot, QWidget* parent = nullptr);

  void showState(const std::vector<CaptureSourceOption>& options, bool isRefreshing, const SourceDefinition& source,
                 const std::vector<ScreenSourceNote>& notes = {});

  StyledButton* refreshButton() const { return refresh_; }
  StyledButton* clearButton() const { return clear_; }
  ContentUnavailableLabelView* emptyState() const { return empty_; }
  // The sections' scrolling list.
  PopoverScrollList* list() const { return list_; }
  // The rows, the titles of the sections and the notes shown now, in order.
  const std::vector<SourcePickerOptionRow*>& optionRows() const { return rows_; }
  QStringList sectionTitles() const;
  const std::vector<QLabel*>& noteLabels() const { return notes_; }

 signals:
  void refreshRequested();
  void optionChosen(const CaptureSourceOption& option);
  void clearRequested();

 private:
  void rebuildSections(const std::vector<CaptureSourceOption>& options, const std::vector<ScreenSourceNote>& notes);

  StyledButton* refresh_;
  ContentUnavailableLabelView* empty_;
  QWidget* sections_;
  PopoverScrollList* list_;
  QWidget* footerDivider_;
  StyledButton* clear_;
  std::vector<CaptureSourceOption> shownOptions_;
  std::vector<ScreenSourceNote> shownNotes_;
  bool hasShownOptions_ = false;
  std::vector<SourcePickerOptionRow*> rows_;
  std::vector<QLabel*> notes_;
  QStringList sectionTitles_;
};

}  // namespace vorna
