#pragma once

// Moving a progress bar as a value view should: QProgressBar::setValue paints and flushes the
// bar at once, on its own, and only once the value has moved by a whole chunk of the style
// (Fusion's 9 pixels: 3 % of a 280-pixel bar); between those it shows an older value. That lone
// flush is also all that tells the desktop the bar changed, and Qt's Wayland platform does not
// always pass it on: while a frame callback of the window is overdue it keeps only the last
// flush, and only that flush's changed area, for the compositor, so the bar's change is lost
// when the texts set beside it are flushed next, and the texts keep up while the bar stays.
//
// `setProgressBarValue` sets the value without that paint and marks the bar for the window's
// next update instead, at every change of value: the bar is painted at its exact value and
// reaches the desktop with everything else that changed. Main thread only.

class QProgressBar;

namespace vorna {

void setProgressBarValue(QProgressBar& bar, int value);

}  // namespace vorna
