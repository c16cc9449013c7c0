#pragma once

// Where the keyboard focus goes when a screen replaces another (the home screen, a project's
// workspace): the screen names its first control, and the window places the focus there once
// the screen is shown, so that Tab starts from it and a screen reader says where the user is.
// A control that cannot take the focus yet (disabled while its options load) takes it once it
// can, unless the focus has gone into the screen meanwhile. Main thread only.

class QWidget;

namespace vorna {

// `control` (inside `screen`) is the screen's first control from now on.
void setScreenFocus(QWidget& screen, QWidget& control);
QWidget* screenFocus(const QWidget& screen);

// Puts the focus on `screen`'s first control, now or as soon as it can take it.
void focusScreen(QWidget& screen);

}  // namespace vorna
