#pragma once

// The control center's "Shapes" section. Without a selected shape the card shows only its
// header with the "plus" action ("Add shape"); with one, the kind's title as subtitle and
// the kind row (Rectangle, Circle, Arrow), then the style group (Solid, Bordered, Blur;
// an arrow takes only Solid) beside the colour group ("Color" and five swatches; disabled and
// drawn at 0.42 while the style is Blur). Every control reports to its action; the section
// keeps no state of its own and is refreshed by its host.
//
// Main thread only.

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "document/ShapeEnums.hpp"
#include "ui/controls/NextTurnRefresh.hpp"

class QGraphicsOpacityEffect;

namespace vorna {

class ControlSectionView;
class PopupOptionButton;
class ShapeSwatchButton;

// What the section shows of the selected shape.
struct SelectedShapeLook {
  ShapeKind kind = ShapeKind::rectangle;
  ShapeStyle style = ShapeStyle::solid;
  ShapeColor color = ShapeColor::white;

  friend bool operator==(const SelectedShapeLook&, const SelectedShapeLook&) = default;
};

struct ShapesSectionInputs {
  std::optional<SelectedShapeLook> selectedShape;

  friend bool operator==(const ShapesSectionInputs&, const ShapesSectionInputs&) = default;
};

struct ShapesSectionActions {
  std::function<void()> addShape;
  std::function<void(ShapeKind)> setKind;
  std::function<void(ShapeStyle)> setStyle;
  std::function<void(ShapeColor)> setColor;
};

struct ShapesSectionBinding {
  std::function<ShapesSectionInputs()> read;
  ShapesSectionActions actions;
};

class ShapesSectionView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kDimmedColourOpacity = 0.42;
  static constexpr std::array<ShapeKind, 3> kKinds = {ShapeKind::rectangle, ShapeKind::ellipse, ShapeKind::arrow};
  static constexpr std::array<ShapeStyle, 3> kStyles = {ShapeStyle::solid, ShapeStyle::bordered, ShapeStyle::pixelated};
  static constexpr std::array<ShapeColor, 5> kColors = {ShapeColor::white, ShapeColor::black, ShapeColor::red,
                                                        ShapeColor::orange, ShapeColor::cyan};

  explicit ShapesSectionView(ShapesSectionBinding binding, QWidget* parent = nullptr);

  void refreshNow();
  void scheduleRefresh();

  static QString kindTitle(ShapeKind kind);

  ControlSectionView* section() const { return section_; }
  QWidget* tools() const { return tools_; }
  PopupOptionButton* kindButton(ShapeKind kind) const;
  PopupOptionButton* styleButton(ShapeStyle style) const;
  ShapeSwatchButton* swatch(ShapeColor color) const;
  QWidget* colourGroup() const { return colourGroup_; }

 private:
  ShapesSectionInputs readInputs() const;

  ShapesSectionBinding binding_;
  NextTurnRefresh nextTurnRefresh_{*this, [this] { refreshNow(); }};
  std::optional<ShapesSectionInputs> shown_;
  ControlSectionView* section_ = nullptr;
  QWidget* tools_ = nullptr;
  std::array<PopupOptionButton*, 3> kinds_{};
  std::array<PopupOptionButton*, 3> styles_{};
  std::array<ShapeSwatchButton*, 5> swatches_{};
  QWidget* colourGroup_ = nullptr;
  QGraphicsOpacityEffect* colourDimming_ = nullptr;
};

}  // namespace vorna
