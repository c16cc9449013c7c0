/*
 * Builds one fixed dark palette from six base colours and puts it on a single window, leaving the
 * application's palette alone.
 */
#include "app/DarkAppearance.hpp"

#include <QWidget>

namespace vorna {

QPalette darkAppearancePalette() {
  const QColor windowBackground = QColor::fromRgbF(0.035f, 0.039f, 0.045f);
  const QColor panelBackground = QColor::fromRgbF(0.075f, 0.082f, 0.095f);
  const QColor raised = QColor::fromRgbF(0.13f, 0.14f, 0.16f);
  const QColor accent(48, 209, 88);
  const QColor text(235, 235, 240);
  const QColor secondaryText(150, 152, 160);

  QPalette palette;
  // The lighter panel colour fills windows, and the darker window background goes to Base, the
  // ground of text fields and lists, so that these look sunken.
  palette.setColor(QPalette::Window, panelBackground);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, windowBackground);
  palette.setColor(QPalette::AlternateBase, panelBackground);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::PlaceholderText, secondaryText);
  palette.setColor(QPalette::Button, raised);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::white);
  palette.setColor(QPalette::Highlight, accent);
  palette.setColor(QPalette::HighlightedText, Qt::black);
  palette.setColor(QPalette::Link, accent);
  palette.setColor(QPalette::ToolTipBase, raised);
  palette.setColor(QPalette::ToolTipText, text);
  // The bevel shades are derived from the raised colour, so they follow when it changes.
  palette.setColor(QPalette::Light, raised.lighter(140));
  palette.setColor(QPalette::Midlight, raised.lighter(120));
  palette.setColor(QPalette::Mid, raised.darker(120));
  palette.setColor(QPalette::Dark, windowBackground);
  palette.setColor(QPalette::Shadow, Qt::black);
  // Setting a role without a group writes it for every group, so the disabled colours must come
  // after the lines above. darker(130) divides the brightness by 1.3: 160 becomes about 123.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, secondaryText.darker(130));
  }
  return palette;
}

void applyDarkAppearance(QWidget& window) {
  window.setPalette(darkAppearancePalette());
  window.setAutoFillBackground(true);
}

}  // namespace vorna
