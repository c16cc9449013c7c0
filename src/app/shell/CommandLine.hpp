#pragma once

// What the command line asks of a start. It is read before the application object exists, so
// that --help and --version answer on a machine without a display (a packager's smoke test, a
// man page made from the help) and a mistyped option ends the start before any window opens.
//
// Vorna takes no arguments of its own beyond -h/--help and -v/--version. Qt's own options
// (-platform NAME, -style NAME, -reverse and the others QApplication reads) are let through
// for the application object to take. Anything else is refused with exit status 2, as a
// command that was given a wrong option.

#include <QString>
#include <QStringList>

namespace vorna {

class AppInfo;

struct CommandLineRequest {
  enum class Action {
    run,   // start the application
    exit,  // print `output` and `error`, and end with `exitCode`
  };
  Action action = Action::run;
  int exitCode = 0;
  QString output;  // for standard output
  QString error;   // for standard error
};

// `arguments` as main receives them, the program's name first. `info` gives the version and
// the support address.
CommandLineRequest readCommandLine(const QStringList& arguments, const AppInfo& info);

}  // namespace vorna
