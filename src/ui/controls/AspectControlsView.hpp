#pragma once

// The content of the control center's "Aspect" section: the guide switches ("Safe zone
// guides", "Destination preview"), a divider at 0.5, then the watermark row ("Show Vorna
// watermark" and the four image tools: choose or replace, reset, smaller, larger) and the
// placement row (TL, TC, TR, BL, BC, BR; disabled and drawn at 0.48 while the watermark is
// hidden).
//
// A guide switch stores only a changed value and then saves; a click that meets the value
// the workspace already holds stores and saves nothing. The watermark switch is always
// usable. Each click checks its enable rule against the inputs read at the click. The view
// keeps no state of its own and is refreshed by its host.
//
// Main thread only.

#include <QWidget>
#include <array>
#include <functional>

#include "document/WatermarkSettings.hpp"
#include "ui/controls/NextTurnRefresh.hpp"

class QGraphicsOpacityEffect;

namespace vorna {

class IconTileButton;
class PopupOptionButton;
class SwitchToggle;

struct AspectControlsInputs {
  bool isSafeZonesVisible = false;
  bool isTransitionPreviewVisible = false;
  WatermarkSettings watermark;

  friend bool operator==(const AspectControlsInputs&, const AspectControlsInputs&) = default;
};

struct AspectControlsActions {
  std::function<void(bool)> setSafeZonesVisible;
  std::function<void(bool)> setTransitionPreviewVisible;
  // Saves the workspace, with recovery while capture is active.
  std::function<void()> autosave;
  std::function<void(bool)> setWatermarkVisible;
  std::function<void()> chooseCustomWatermark;
  std::function<void()> resetCustomWatermark;
  std::function<void(double)> setCustomWatermarkSize;
  std::function<void(WatermarkPlacement)> setWatermarkPlacement;
};

struct AspectControlsBinding {
  std::function<AspectControlsInputs()> read;
  AspectControlsActions actions;
};

class AspectControlsView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kHiddenPlacementOpacity = 0.48;
  static constexpr std::array<WatermarkPlacement, 6> kPlacements = {
      WatermarkPlacement::topLeft,    WatermarkPlacement::topCenter,    WatermarkPlacement::topRight,
      WatermarkPlacement::bottomLeft, WatermarkPlacement::bottomCenter, WatermarkPlacement::bottomRight};

  explicit AspectControlsView(AspectControlsBinding binding, QWidget* parent = nullptr);

  void refreshNow();
  void scheduleRefresh();

  SwitchToggle* safeZonesSwitch() const { return safeZones_; }
  SwitchToggle* destinationPreviewSwitch() const { return destinationPreview_; }
  SwitchToggle* watermarkSwitch() const { return watermark_; }
  IconTileButton* chooseButton() const { return choose_; }
  IconTileButton* resetButton() const { return reset_; }
  IconTileButton* decreaseButton() const { return decrease_; }
  IconTileButton* increaseButton() const { return increase_; }
  QWidget* placementRow() const { return placementRow_; }
  PopupOptionButton* placementButton(WatermarkPlacement placement) const;

 private:
  AspectControlsInputs readInputs() const;
  void guideClicked(bool value, bool AspectControlsInputs::*stored, const std::function<void(bool)>& store);

  AspectControlsBinding binding_;
  NextTurnRefresh nextTurnRefresh_{*this, [this] { refreshNow(); }};
  SwitchToggle* safeZones_ = nullptr;
  SwitchToggle* destinationPreview_ = nullptr;
  SwitchToggle* watermark_ = nullptr;
  IconTileButton* choose_ = nullptr;
  IconTileButton* reset_ = nullptr;
  IconTileButton* decrease_ = nullptr;
  IconTileButton* increase_ = nullptr;
  QWidget* placementRow_ = nullptr;
  QGraphicsOpacityEffect* placementDimming_ = nullptr;
  std::array<PopupOptionButton*, 6> placements_{};
};

}  // namespace vorna
