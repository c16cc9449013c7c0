#pragma once

#include <QPalette>

class QWidget;

namespace vorna {

// The dark palette of the application's own windows: panels on the dark panel background,
// light text, the green accent for selection and the default button.
QPalette darkAppearancePalette();

// Gives a top-level window the dark palette, whatever the rest of the application uses.
void applyDarkAppearance(QWidget& window);

}  // namespace vorna
