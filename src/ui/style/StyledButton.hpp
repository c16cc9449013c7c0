#pragma once

// The interface's push button, painted by us so that it looks the same on every screen and
// in every grab: an optional symbol followed by an optional title, on one of four looks.
//
//   bordered            a translucent white bezel (white at 0.10; 0.14 hovered, 0.20 pressed)
//                       under white content; with a tint the bezel is the tint at 0.24 and the
//                       content the tint
//   borderedProminent   a bezel filled with the tint (the accent unless tinted) under white
//                       content
//   plain               no bezel; content white, or the tint
//
// An explicit foreground colour replaces the look's content colour (black on a yellow
// prominent button). A disabled button is drawn whole at opacity 0.4. Keyboard focus draws
// an accent ring (white on a prominent button, whose fill is the accent). The title is elided
// at the end when the button is narrower than its hint.
//
// It is a real QAbstractButton: Space and Enter click it when focused, `clicked` is its
// action, and its title is its accessible name. An icon-only button takes its help text
// (`setHelp`) as tooltip and accessible name. The symbol's name is readable as the
// `symbolName` property (kSymbolNameProperty).
//
// Main thread only.

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace vorna {

enum class ButtonLook { bordered, borderedProminent, plain };

// Small buttons sit in dense rows (the timeline's zoom buttons); regular is the default.
enum class ControlSize { small, regular };

class StyledButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbol)

 public:
  explicit StyledButton(ButtonLook look = ButtonLook::bordered, QWidget* parent = nullptr);
  StyledButton(const QString& title, const QString& symbolName, ButtonLook look = ButtonLook::bordered,
               QWidget* parent = nullptr);

  ButtonLook look() const { return look_; }
  void setLook(ButtonLook look);
  ControlSize controlSize() const { return controlSize_; }
  void setControlSize(ControlSize size);

  // The title is the QAbstractButton text; an empty title shows the symbol alone.
  QString title() const { return text(); }
  void setTitle(const QString& title);
  QString symbolName() const { return symbolName_; }
  void setSymbol(const QString& symbolName);

  // The tint of the bezel and content (see the looks above); none: the look's own colours.
  std::optional<QColor> tint() const { return tint_; }
  void setTint(std::optional<QColor> tint);
  // The content colour, over the look's and the tint's.
  void setForeground(std::optional<QColor> color);
  // The colour the symbol and title are drawn in now.
  QColor contentColor() const;

  // The symbol's side in points; by default 1.15 of the font's pixel size.
  void setSymbolSide(std::optional<double> side);
  // A fixed size for the content (symbol and title), centred in the bezel: an icon in a
  // 16 by 16 frame. None: the content's own size.
  void setContentFrame(std::optional<QSizeF> frame);

  // Tooltip; for a button without a title also its accessible name.
  void setHelp(const QString& help);
  // Where the content sits in a button wider than it: centred (the default), or at the
  // leading edge after the padding (Qt::AlignLeft), as in a full-width list action.
  void setContentAlignment(Qt::Alignment alignment);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  double symbolSide() const;
  QSizeF contentSize() const;
  double horizontalPadding() const;
  double bezelHeight() const;
  QColor bezelColor() const;
  void refreshAccessibleName();

  ButtonLook look_;
  ControlSize controlSize_ = ControlSize::regular;
  QString symbolName_;
  QString help_;
  std::optional<QColor> tint_;
  std::optional<QColor> foreground_;
  std::optional<double> symbolSide_;
  std::optional<QSizeF> contentFrame_;
  Qt::Alignment contentAlignment_ = Qt::AlignHCenter;
  bool isHovered_ = false;
};

}  // namespace vorna
