#pragma once

// The name a shape's kind goes by wherever the user meets it: the Shapes section, the
// timeline's shape bars and what a screen reader reads of the canvas's shapes.

#include <QString>

#include "document/ShapeEnums.hpp"

namespace vorna {

QString shapeKindTitle(ShapeKind kind);

}  // namespace vorna
