#pragma once

// The grid of project cards: as many columns of 190 to 240 points as the width allows, 24
// apart, rows 24 apart, cells leading-aligned. Cards exist only for the rows in or near the
// visible part of the grid (one viewport above and below) and are reused for other projects
// as the grid scrolls; `relayout` runs on scrolling and resizing.
//
// Main thread only.

#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/SavedProjectSummary.hpp"

namespace vorna {

class ProjectCard;

class ProjectGrid : public QWidget {
  Q_OBJECT

 public:
  explicit ProjectGrid(QWidget* parent = nullptr);

  std::function<void(const std::string&)> onOpen;
  std::function<void(const std::string&)> onToggleSelection;
  std::function<void(const std::string&, const QString&)> onRename;
  std::function<void(const std::string&)> onShowInFileManager;

  void setProjects(const std::vector<SavedProjectSummary>& projects, const std::set<std::string>& selection);

  // The columns and the height of the grid at `width`.
  static int columnCount(int width);
  static int cellWidth(int width);
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

  // The card that shows `id` now, if it is built.
  ProjectCard* cardFor(const std::string& id) const;
  int builtCardCount() const;

  void relayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  ProjectCard* takeCard();

  std::vector<SavedProjectSummary> projects_;
  std::set<std::string> selection_;
  std::map<std::string, ProjectCard*> shown_;
  std::vector<ProjectCard*> spare_;
};

}  // namespace vorna
