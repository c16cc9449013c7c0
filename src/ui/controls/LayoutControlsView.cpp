/*
 * Builds the popup switch and its option groups once, then keeps them in step with the
 * composition. Clicks run one way, from a button through a lambda to an entry of actions_, and do
 * not touch the option selection here. State comes back through setComposition, which sets the
 * switch, shows or hides the groups and asks each option's predicate whether it matches the popup.
 * addOption ties each button to both its action and its predicate.
 */
#include "ui/controls/LayoutControlsView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/LabeledValueButton.hpp"
#include "ui/controls/PopupControlGroup.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

namespace {

// Calling an empty std::function throws, so an action that was not set is skipped and the click
// has no effect.
template <class Function, class... Args>
void call(const Function& function, Args&&... args) {
  if (function) function(std::forward<Args>(args)...);
}

}  // namespace

LayoutControlsView::LayoutControlsView(const ControlCenterActions& actions, QWidget* parent)
    : QWidget(parent), actions_(actions) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  popupSwitch_ = new LabeledValueButton(QStringLiteral("Popup"), QStringLiteral("rectangle.inset.filled"), this);
  popupSwitch_->setValue(QStringLiteral("Off"));
  // A switch, checked while the layout has a popup as its value says: a check box to assistive
  // technology, whatever interface was made before it became checkable.
  popupSwitch_->setCheckable(true);
  setAccessibleRole(*popupSwitch_, QAccessible::CheckBox);
  popupSwitch_->setAccessibleName(QStringLiteral("Popup"));
  // The lambda reads actions_ at click time, so an action assigned after construction is still
  // found. Being checkable, the switch flips its check before clicked arrives, while its value
  // text waits for setComposition, which sets both.
  connect(popupSwitch_, &QAbstractButton::clicked, this, [this] { call(actions_.togglePopup); });
  column->addWidget(popupSwitch_);

  groups_ = new QWidget(this);
  // The font is set on the container so that child widgets without a font of their own can inherit
  // it.
  groups_->setFont(textFont(TextStyle::subheadline));
  auto* stack = new QVBoxLayout(groups_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);

  auto* primary = new PopupControlGroup(QStringLiteral("Primary"), groups_);
  // Both lambdas capture the source by value, since the loop variable is gone by the time they
  // run.
  for (SourceID source : {SourceID::source1, SourceID::source2}) {
    const bool first = source == SourceID::source1;
    addOption(
        *primary, first ? QStringLiteral("Source 1") : QStringLiteral("Source 2"),
        first ? QStringLiteral("1.circle") : QStringLiteral("2.circle"),
        [source](const PopupState& p) { return p.primarySource == source; },
        [this, source] { call(actions_.setPopupPrimarySource, source); });
  }
  stack->addWidget(primary);

  auto* position = new PopupControlGroup(QStringLiteral("Position"), groups_);
  // Each row holds the value, the button's title and its symbol name. The order here is the order
  // of the buttons, and the titles are what option() searches by.
  const std::pair<PopupPosition, std::pair<const char*, const char*>> positions[] = {
      {PopupPosition::topLeft, {"TL", "arrow.up.left"}},
      {PopupPosition::topRight, {"TR", "arrow.up.right"}},
      {PopupPosition::center, {"C", "plus"}},
      {PopupPosition::bottomLeft, {"BL", "arrow.down.left"}},
      {PopupPosition::bottomRight, {"BR", "arrow.down.right"}},
  };
  for (const auto& [value, look] : positions) {
    addOption(
        *position, QString::fromLatin1(look.first), QString::fromLatin1(look.second),
        [value](const PopupState& p) { return p.position == value; },
        [this, value] { call(actions_.setPopupPosition, value); });
  }
  stack->addWidget(position);

  auto* sizeAndShape = new QHBoxLayout;
  sizeAndShape->setSpacing(8);
  auto* size = new PopupControlGroup(QStringLiteral("Size"), groups_);
  const std::pair<PopupSize, const char*> sizes[] = {
      {PopupSize::small, "S"}, {PopupSize::medium, "M"}, {PopupSize::large, "L"}};
  for (const auto& [value, title] : sizes) {
    // The size options have no symbol, so an empty name is passed.
    addOption(
        *size, QString::fromLatin1(title), {}, [value](const PopupState& p) { return p.size == value; },
        [this, value] { call(actions_.setPopupSize, value); });
  }
  auto* shape = new PopupControlGroup(QStringLiteral("Shape"), groups_);
  const std::pair<PopupShape, std::pair<const char*, const char*>> shapes[] = {
      {PopupShape::roundedRectangle, {"Rounded", "rectangle"}}, {PopupShape::circle, {"Circle", "circle"}}};
  for (const auto& [value, look] : shapes) {
    addOption(
        *shape, QString::fromLatin1(look.first), QString::fromLatin1(look.second),
        [value](const PopupState& p) { return p.shape == value; },
        [this, value] { call(actions_.setPopupShape, value); });
  }
  // Equal stretch factors share the spare width evenly between the two groups.
  sizeAndShape->addWidget(size, 1);
  sizeAndShape->addWidget(shape, 1);
  stack->addLayout(sizeAndShape);

  column->addWidget(groups_);
  // Hidden until setComposition first brings a popup, which agrees with the switch's initial
  // "Off".
  groups_->hide();
}

// Registers the button in two lists: options_ for lookup and order, selection_ for the predicate
// that setComposition runs. A button added to a group by another route would be neither found nor
// updated. The action is connected with this view as context, so it cannot run after the view is
// gone.
PopupOptionButton* LayoutControlsView::addOption(PopupControlGroup& group, const QString& title, const QString& symbol,
                                                 std::function<bool(const PopupState&)> isSelected,
                                                 std::function<void()> action) {
  auto* button = new PopupOptionButton(title, symbol);
  group.addOption(button);
  connect(button, &QAbstractButton::clicked, this, std::move(action));
  options_.push_back(button);
  selection_.push_back({button, std::move(isSelected)});
  return button;
}

// May be called with any composition, repeatedly. The switch is set each time, which also corrects
// a check that a click flipped without the composition changing.
void LayoutControlsView::setComposition(const CompositionState& composition) {
  const bool hasPopup = composition.popup.has_value();
  popupSwitch_->setValue(hasPopup ? QStringLiteral("On") : QStringLiteral("Off"));
  popupSwitch_->setChecked(hasPopup);
  // Hidden with a popup, or shown without one, is a mismatch and toggles the groups; otherwise
  // nothing is done. isHidden is the groups' own flag, whereas isVisible would also be false
  // whenever a parent is hidden.
  if (groups_->isHidden() == hasPopup) groups_->setVisible(hasPopup);
  // The predicates need a popup, and dereferencing the empty optional would be undefined. The
  // hidden buttons keep their last selection until a popup returns.
  if (!hasPopup) return;
  for (const Option& option : selection_) option.button->setSelected(option.isSelected(*composition.popup));
}

// Compares the whole text, case included, and returns the first match in the order shown, so
// titles have to stay unique across the groups.
PopupOptionButton* LayoutControlsView::option(const QString& title) const {
  for (PopupOptionButton* button : options_)
    if (button->text() == title) return button;
  return nullptr;
}

}  // namespace vorna
