#pragma once

#include <QSize>
#include <chrono>

class QScreen;

namespace vorna::portal {

// How many units of `screen`'s geometry make one unit of its windows' geometry: more than 1
// where a Wayland compositor lays its outputs out in pixels while Qt scales the windows by the
// output's scale (mutter at an integer scale without scaled framebuffers: Qt then tells a
// 2,560 x 1,440 screen at device pixel ratio 2 on which a maximised window is 1,280 wide). It is
// the output's scale where the screen's size is its current mode in pixels and the scale is
// above 1; 1 anywhere else (other platforms, a compositor with logical layout, an output that
// does not answer within `wait`). The compositor is asked on a connection of its own; the
// answer is kept for the screen's name, geometry and device pixel ratio. Main thread only.
int screenUnitsPerWindowUnit(const QScreen& screen, std::chrono::milliseconds wait = std::chrono::milliseconds(500));

// `screen`'s size in its windows' units (see `screenUnitsPerWindowUnit`).
QSize screenSizeInWindowUnits(const QScreen& screen);

}  // namespace vorna::portal
