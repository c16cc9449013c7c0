/*
 * Turns a shape kind into a fixed English title; an ellipse reads "Circle", an unlisted value
 * "Shape".
 */
#include "ui/style/ShapeKindTitle.hpp"

namespace vorna {

QString shapeKindTitle(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::rectangle:
      return QStringLiteral("Rectangle");
    case ShapeKind::ellipse:
      return QStringLiteral("Circle");
    case ShapeKind::arrow:
      return QStringLiteral("Arrow");
  }
  return QStringLiteral("Shape");
}

}  // namespace vorna
