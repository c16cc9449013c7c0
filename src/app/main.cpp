#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/AppInfo.hpp"
#include "app/shell/CommandLine.hpp"
#include "app/shell/VornaApplication.hpp"

// The command line is read first: --help, --version and a wrong option answer without a
// display. Otherwise Vorna opens its window on the home screen.
int main(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const vorna::CommandLineRequest request = vorna::readCommandLine(arguments, vorna::BuiltInAppInfo());
  if (request.action == vorna::CommandLineRequest::Action::exit) {
    std::fputs(request.output.toLocal8Bit().constData(), stdout);
    std::fputs(request.error.toLocal8Bit().constData(), stderr);
    return request.exitCode;
  }

  const bool hasDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!hasDisplay && platform == nullptr) {
    std::fputs("Vorna needs a desktop session: no DISPLAY or WAYLAND_DISPLAY is set.\n", stderr);
    return 1;
  }
  vorna::VornaApplication::selectPlatform();

  QApplication application(argc, argv);
  const auto vorna = vorna::VornaApplication::start(application);
  // Another Vorna holds this library and has been asked to show its window, or the creator left
  // the library to Vorna on another computer.
  if (!vorna) return 0;
  return QApplication::exec();
}
