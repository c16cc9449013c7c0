#pragma once

// The test X server's pointer driven through its XTest extension, so that Qt receives the
// events exactly as from a real mouse: moves, and wheel turns as buttons 4 (away from the
// user) and 5 (toward the user). Uses the application's own X connection.

#include <QPoint>

namespace vorna::test {

// Moves the pointer to `globalPosition` and turns the wheel `notches` times: away from the
// user for a positive count, toward the user for a negative one. Returns once the X server
// has the events; Qt still has to read them.
void turnWheelAt(QPoint globalPosition, int notches);

}  // namespace vorna::test
