#pragma once

#include <QWidget>

namespace vorna {

// The placeholder preview of a project card: a gradient panel with the project symbol and, in
// the top-leading corner, the state badge ("Recovery" or "Missing media"). It takes no mouse
// input, so clicks reach the card. While the card has the keyboard focus, a white ring goes
// round the panel's inner edge.
class ProjectCardPreview : public QWidget {
 public:
  explicit ProjectCardPreview(QWidget* parent = nullptr);

  void setBadgeText(const QString& text);
  const QString& badgeText() const { return badgeText_; }
  void setShowsFocus(bool shows);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString badgeText_;
  bool showsFocus_ = false;
};

}  // namespace vorna
