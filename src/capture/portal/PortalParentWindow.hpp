#pragma once

#include <QString>

class QWindow;

namespace vorna::portal {

// How the desktop portal names `window` as the parent of its dialogs, so that the desktop
// attaches the dialog to it: "x11:<window id in hex>" on an X server. On a Wayland session a
// window is named by a handle its surface exports through the compositor (xdg-foreign), which
// Qt 6.4 neither makes nor lends its surface for; there, and for no window, the name is empty
// and the desktop places its dialog itself.
QString portalParentWindow(QWindow* window);

// The application's window the user is working in: the top of the transient chain of the
// window with the focus, else the first visible top-level window; none without one.
QWindow* activeTopLevelWindow();

}  // namespace vorna::portal
