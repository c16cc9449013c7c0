#pragma once

// The card that frames one section of the control center: a header row (the title with its
// symbol; at the trailing end the header action, else the subtitle, else nothing) above the
// section's content, inset 16, on white at 0.055 stroked with white at 0.06, corner 8.
//
// The trailing item is the first that applies: an action button (22 by 22, accent symbol on
// white at 0.08, corner 6; help text the action's, or the title) when both a symbol and an
// action are given; otherwise the subtitle (caption, semibold, accent, one line); otherwise
// nothing. With `fillsAvailableHeight` the card takes all the height offered, its content
// kept at the top.
//
// Main thread only.

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace vorna {

class IconTileButton;
class SymbolIconLabel;

struct ControlSectionHeader {
  QString title;
  std::optional<QString> subtitle;
  QString systemImage;
  bool fillsAvailableHeight = false;
  std::optional<QString> headerActionSystemImage;
  std::optional<QString> headerActionHelp;
  std::function<void()> headerAction;
};

class ControlSectionView : public QWidget {
  Q_OBJECT

 public:
  // The card takes `content` (may be null) as its child.
  ControlSectionView(ControlSectionHeader header, QWidget* content, QWidget* parent = nullptr);

  const ControlSectionHeader& header() const { return header_; }
  QWidget* content() const { return content_; }

  // Change what the header shows; each applies the trailing-item rule again.
  void setSubtitle(std::optional<QString> subtitle);
  void setHeaderAction(std::optional<QString> systemImage, std::optional<QString> help, std::function<void()> action);

  // What the trailing end shows now, for tests: the action button, the subtitle label, or
  // neither (both null or hidden).
  IconTileButton* headerActionButton() const { return actionButton_; }
  QLabel* subtitleLabel() const { return subtitleLabel_; }
  QLabel* titleLabel() const { return titleLabel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshTrailingItem();

  ControlSectionHeader header_;
  QWidget* content_;
  QLabel* titleLabel_;
  SymbolIconLabel* titleIcon_;
  QLabel* subtitleLabel_;
  IconTileButton* actionButton_;
};

}  // namespace vorna
