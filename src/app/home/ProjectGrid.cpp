/*
 * Places cards by arithmetic on the grid's width and moves a pool of them to the rows that need
 * one. `setProjects`, showing and resizing all end in `relayout`, which first retires cards and
 * then fills the gaps. Between calls a built card is either in `shown_`, under its project's id,
 * or hidden in `spare_`. Scrolling does not resize the grid, so whatever scrolls it has to call
 * `relayout`.
 */
#include "app/home/ProjectGrid.hpp"

#include <algorithm>

#include "app/home/ProjectCard.hpp"

namespace vorna {

namespace {
constexpr int kMinimumCell = 190;
constexpr int kMaximumCell = 240;
constexpr int kSpacing = 24;
}  // namespace

ProjectGrid::ProjectGrid(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// One spacing is added to the width because the last column has none after it: 900 gives 924 / 214
// = 4 columns, and 404 is the least width for 2.
int ProjectGrid::columnCount(int width) { return std::max(1, (width + kSpacing) / (kMinimumCell + kSpacing)); }

int ProjectGrid::cellWidth(int width) {
  const int columns = columnCount(width);
  // At 900 wide, (900 - 72) / 4 = 207. The upper bound matters with few columns: 400 wide holds
  // one column, cut to 240. The lower bound keeps a very narrow grid from getting a zero or
  // negative cell.
  return std::clamp((width - kSpacing * (columns - 1)) / columns, 1, kMaximumCell);
}

int ProjectGrid::heightForWidth(int width) const {
  if (projects_.empty()) {
    // Without this, zero rows would subtract a spacing and give a negative height.
    return 0;
  }
  const int columns = columnCount(width);
  // Rounds up: 9 projects in 4 columns take 12 / 4 = 3 rows.
  const int rows = static_cast<int>((projects_.size() + columns - 1) / columns);
  return rows * ProjectCard::heightForCardWidth(cellWidth(width)) + (rows - 1) * kSpacing;
}

void ProjectGrid::setProjects(const std::vector<SavedProjectSummary>& projects,
                              const std::set<std::string>& selection) {
  projects_ = projects;
  selection_ = selection;
  updateGeometry();
  setMinimumHeight(heightForWidth(width()));
  // Called directly because new projects may leave the size unchanged, and then no resize event
  // comes.
  relayout();
}

ProjectCard* ProjectGrid::cardFor(const std::string& id) const {
  const auto found = shown_.find(id);
  return found == shown_.end() ? nullptr : found->second;
}

int ProjectGrid::builtCardCount() const { return static_cast<int>(shown_.size() + spare_.size()); }

ProjectCard* ProjectGrid::takeCard() {
  if (!spare_.empty()) {
    ProjectCard* card = spare_.back();
    spare_.pop_back();
    return card;
  }
  auto* card = new ProjectCard(this);
  // The callbacks read the card's project when they fire, so they follow its reuse.
  card->onOpen = [this, card] {
    if (onOpen) onOpen(card->project().id);
  };
  card->onToggleSelection = [this, card] {
    if (onToggleSelection) onToggleSelection(card->project().id);
  };
  card->onRename = [this, card](const QString& name) {
    if (onRename) onRename(card->project().id, name);
  };
  card->onShowInFileManager = [this, card] {
    if (onShowInFileManager) onShowInFileManager(card->project().id);
  };
  return card;
}

void ProjectGrid::relayout() {
  const int columns = columnCount(width());
  const int cell = cellWidth(width());
  const int cardHeight = ProjectCard::heightForCardWidth(cell);
  const int rowPitch = cardHeight + kSpacing;

  // The rows in or near the visible part; none while the grid is not on screen.
  QRect visible = visibleRegion().boundingRect();
  int firstRow = 0;
  // A last row of -1 makes `end` 0 below, so every shown card is retired.
  int lastRow = -1;
  if (!visible.isEmpty() && !projects_.empty()) {
    // With 600 visible from 1000 and cards 200 high, the pitch is 224 and the margin 600, which
    // selects rows 1 to 9.
    const int margin = std::max(visible.height(), cardHeight);
    firstRow = std::max(0, (visible.top() - margin) / rowPitch);
    lastRow = (visible.bottom() + margin) / rowPitch;
  }
  const size_t first = static_cast<size_t>(firstRow) * columns;
  const size_t end = std::min(projects_.size(), static_cast<size_t>(lastRow + 1) * columns);

  std::set<std::string> wanted;
  for (size_t index = first; index < end; ++index) {
    wanted.insert(projects_[index].id);
  }
  // Retiring comes before filling so that `takeCard` can reuse these cards instead of building
  // more.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (!wanted.contains(it->first)) {
      it->second->hide();
      spare_.push_back(it->second);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (size_t index = first; index < end; ++index) {
    const SavedProjectSummary& project = projects_[index];
    // Ids must be unique: two projects with one id would share a single card, left at the later
    // position.
    ProjectCard*& card = shown_[project.id];
    if (!card) {
      card = takeCard();
    }
    const int row = static_cast<int>(index) / columns;
    const int column = static_cast<int>(index) % columns;
    card->setGeometry(column * (cell + kSpacing), row * rowPitch, cell, cardHeight);
    card->setProject(project, selection_.contains(project.id), !selection_.empty());
    card->show();
  }
}

void ProjectGrid::showEvent(QShowEvent*) { relayout(); }

void ProjectGrid::resizeEvent(QResizeEvent*) {
  setMinimumHeight(heightForWidth(width()));
  relayout();
}

}  // namespace vorna
