/*
 * Keeps a window's announcer as an untyped pointer in a dynamic property of its top-level widget.
 * Lookup starts at that widget and climbs from window to parent window until one has an announcer,
 * and a text goes to the first found.
 */
#include "ui/style/Announcer.hpp"

#include <QVariant>
#include <QWidget>

namespace vorna {

namespace {

const char* const kAnnouncerProperty = "vornaAnnouncer";

}  // namespace

void setWindowAnnouncer(QWidget& window, Announcer* announcer) {
  // Registering null stores a null pointer, which lookup treats like no property and climbs on.
  window.window()->setProperty(kAnnouncerProperty, QVariant::fromValue(static_cast<void*>(announcer)));
}

Announcer* windowAnnouncer(const QWidget& widget) {
  for (const QWidget* window = widget.window(); window != nullptr;) {
    if (void* announcer = window->property(kAnnouncerProperty).value<void*>())
      return static_cast<Announcer*>(announcer);
    // A popup's or a dialog's window: the window it opened from.
    const QWidget* parent = window->parentWidget();
    window = parent != nullptr ? parent->window() : nullptr;
  }
  return nullptr;
}

void announce(const QWidget& widget, const QString& text) {
  if (text.isEmpty()) return;
  if (Announcer* announcer = windowAnnouncer(widget)) announcer->announce(text);
}

}  // namespace vorna
