// The command line: read before the application object exists, so that --help and --version
// answer on a machine without a display, and a wrong option ends the start with status 2
// before any window opens. The real program is run without a display for each case.

#include <gtest/gtest.h>

#include <QProcess>

#include "FakeAppInfo.hpp"
#include "app/shell/CommandLine.hpp"
#include "support/BuildPaths.hpp"
#include "support/TempDir.hpp"

namespace vorna::test {
namespace {

struct Case {
  const char* what;
  QStringList arguments;  // after the program's name
  int exitCode;           // -1: the application starts
  const char* output;     // a line standard output holds; "": nothing is printed there
  const char* error;      // a line standard error holds; "": nothing is printed there
};

const Case cases[] = {
    {"no arguments", {}, -1, "", ""},
    {"--help", {"--help"}, 0, "Usage: vorna [OPTION]...", ""},
    {"-h", {"-h"}, 0, "  -v, --version  output version information and exit", ""},
    {"--version", {"--version"}, 0, "Vorna 1.4 (27)", ""},
    {"-v", {"-v"}, 0, "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.", ""},
    {"help before version", {"--version", "--help"}, 0, "Usage: vorna [OPTION]...", ""},
    {"an unknown option", {"--bogus"}, 2, "", "vorna: Unknown option 'bogus'."},
    {"an unknown option after a known one", {"--help", "--bogus"}, 2, "", "Try 'vorna --help' for more information."},
    {"a word", {"project.vorna"}, 2, "", "vorna: Unexpected argument 'project.vorna'."},
    {"an option that wants a value", {"--help=yes"}, 2, "", "vorna: Unexpected value after '--help'."},
    {"Qt's platform option", {"-platform", "offscreen"}, -1, "", ""},
    {"Qt's style option with its value joined", {"-style=fusion"}, -1, "", ""},
    {"Qt's right-to-left option", {"-reverse"}, -1, "", ""},
    {"Qt's platform option without its value", {"-platform"}, 2, "", "vorna: Missing value after '-platform'."},
};

TEST(CommandLine, ReadsHelpVersionQtsOptionsAndRefusesTheRest) {
  const FakeAppInfo info({{AppInfoKey::shortVersion, QStringLiteral("1.4")},
                          {AppInfoKey::buildNumber, QStringLiteral("27")},
                          {AppInfoKey::supportEmail, QStringLiteral("help@example.org")}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandLineRequest request =
        readCommandLine(QStringList{QStringLiteral("/usr/bin/vorna")} + c.arguments, info);
    if (c.exitCode < 0) {
      EXPECT_EQ(request.action, CommandLineRequest::Action::run);
      EXPECT_TRUE(request.output.isEmpty() && request.error.isEmpty());
      continue;
    }
    EXPECT_EQ(request.action, CommandLineRequest::Action::exit);
    EXPECT_EQ(request.exitCode, c.exitCode);
    for (const auto& [printed, expected] : {std::pair{request.output, c.output}, {request.error, c.error}}) {
      if (*expected == '\0') {
        EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
      } else {
        EXPECT_TRUE(printed.split(QLatin1Char('\n')).contains(QString::fromUtf8(expected))) << printed.toStdString();
      }
    }
  }
  const QString help = readCommandLine({QStringLiteral("vorna"), QStringLiteral("--help")}, info).output;
  EXPECT_TRUE(help.contains(QStringLiteral("Report bugs to: help@example.org"))) << help.toStdString();
  // Qt's options are let through, not offered.
  EXPECT_FALSE(help.contains(QStringLiteral("\n  -platform")));
  EXPECT_FALSE(help.contains(QStringLiteral("--platform")));
}

// The program as a packager's smoke test runs it: no display, no Qt platform. (The cases that
// answer, one of each kind: a start of the sanitizer build's program takes seconds.)
TEST(CommandLine, TheProgramAnswersWithoutADisplay) {
  TempDir folder;
  for (const Case& c : cases) {
    const QString what = QString::fromLatin1(c.what);
    if (what != QStringLiteral("--help") && what != QStringLiteral("an unknown option") &&
        what != QStringLiteral("a word"))
      continue;
    SCOPED_TRACE(c.what);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(variable));
    // Nothing of a library is made when the program only answers.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((folder.path() / "data").string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder.path() / "config").string()));
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(vornaExecutable()), c.arguments);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode);
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(output.isEmpty(), *c.output == '\0') << output.toStdString();
    EXPECT_EQ(error.isEmpty(), *c.error == '\0') << error.toStdString();
    if (*c.error != '\0') {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config"));
  }
  QProcess version;
  version.start(QString::fromStdString(vornaExecutable()), {QStringLiteral("--version")});
  ASSERT_TRUE(version.waitForFinished(30000));
  const std::optional<QString> built = infoPlistValue(BuiltInAppInfo(), AppInfoKey::shortVersion);
  ASSERT_TRUE(built);
  EXPECT_TRUE(version.readAllStandardOutput().startsWith(("Vorna " + *built + "\n").toUtf8()));
}

}  // namespace
}  // namespace vorna::test
