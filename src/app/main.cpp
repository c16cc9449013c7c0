#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/MainWindow.hpp"

int main(int argc, char* argv[]) {
  const bool hasDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!hasDisplay && platform == nullptr) {
    std::fputs("Vorna needs a desktop session: no DISPLAY or WAYLAND_DISPLAY is set.\n", stderr);
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vorna"));
  QApplication::setOrganizationName(QStringLiteral("Vorna"));

  vorna::MainWindow window;
  window.show();
  return QApplication::exec();
}
