#pragma once

// What the source picker popover of one slot shows, 300 wide and inset 16: "Choose Source 1"
// (or 2) with the refresh button, then either the empty state ("Refreshing sources" while a
// refresh runs, else "No sources found") or the sections "Displays", "Windows" and
// "Cameras" (each only when it has options, in the catalogue's order; scrolling when the
// screen is too short for them) followed by "Clear Source". A row is marked when its option matches the slot's binding
// by capture identifier. It follows the values it is shown while open; clicks only report.
//
// Main thread only.

#include <QWidget>
#include <vector>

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

  void showState(const std::vector<CaptureSourceOption>& options, bool isRefreshing, const SourceDefinition& source);

  StyledButton* refreshButton() const { return refresh_; }
  StyledButton* clearButton() const { return clear_; }
  ContentUnavailableLabelView* emptyState() const { return empty_; }
  // The sections' scrolling list.
  PopoverScrollList* list() const { return list_; }
  // The rows and the titles of the sections shown now, in order.
  const std::vector<SourcePickerOptionRow*>& optionRows() const { return rows_; }
  QStringList sectionTitles() const;

 signals:
  void refreshRequested();
  void optionChosen(const CaptureSourceOption& option);
  void clearRequested();

 private:
  void rebuildSections(const std::vector<CaptureSourceOption>& options);

  StyledButton* refresh_;
  ContentUnavailableLabelView* empty_;
  QWidget* sections_;
  PopoverScrollList* list_;
  QWidget* footerDivider_;
  StyledButton* clear_;
  std::vector<CaptureSourceOption> shownOptions_;
  bool hasShownOptions_ = false;
  std::vector<SourcePickerOptionRow*> rows_;
  QStringList sectionTitles_;
};

}  // namespace vorna
