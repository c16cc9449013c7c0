#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/shell/VornaApplication.hpp"

// Command-line arguments are not read: Vorna opens its window on the home screen.
int main(int argc, char* argv[]) {
  const bool hasDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!hasDisplay && platform == nullptr) {
    std::fputs("Vorna needs a desktop session: no DISPLAY or WAYLAND_DISPLAY is set.\n", stderr);
    return 1;
  }
  vorna::VornaApplication::selectPlatform();

  QApplication application(argc, argv);
  const auto vorna = vorna::VornaApplication::start(application);
  // Another Vorna holds this library and has been asked to show its window.
  if (!vorna) return 0;
  return QApplication::exec();
}
