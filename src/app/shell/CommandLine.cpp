/*
 * Turns the arguments into a request either to run the application or to print a text and exit.
 * The parser is told of the program's two options and of Qt's, so that what it does not know is an
 * error, and the checks then run in a fixed order: errors, stray words, help, version. Nothing is
 * printed here and the process is not ended; the caller acts on the returned request.
 */
#include "app/shell/CommandLine.hpp"

#include <QCommandLineParser>

#include "app/AppInfo.hpp"

namespace vorna {

namespace {

// The options QGuiApplication and QApplication read and remove from the arguments themselves.
struct QtOption {
  const char* name;
  // Whether the next word belongs to the option. In `-style fusion` the word `fusion` is the value
  // of `style`; with false here it would count as a stray argument and be refused.
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"display", true},
    {"geometry", true},        {"name", true},
    {"title", true},           {"style", true},
    {"stylesheet", true},      {"session", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

// A short version of 1.2 with build number 34 gives "Vorna 1.2 (34)"; without a build number the
// brackets are left out.
QString versionText(const AppInfo& info) {
  QString version = infoPlistValue(info, AppInfoKey::shortVersion).value_or(QStringLiteral("(unknown version)"));
  if (const std::optional<QString> build = infoPlistValue(info, AppInfoKey::buildNumber))
    version += QStringLiteral(" (%1)").arg(*build);
  return QStringLiteral(
             "Vorna %1\n"
             "Copyright (C) 2026 The Vorna developers\n"
             "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
             "This is free software: you are free to change and redistribute it.\n"
             "There is NO WARRANTY, to the extent permitted by law.\n")
      .arg(version);
}

QString helpText(const AppInfo& info) {
  QString text = QStringLiteral(
      "Usage: vorna [OPTION]...\n"
      "Record, direct live, edit and export vertical (9:16) videos.\n"
      "\n"
      "Started without options, Vorna opens its window on the home screen. When Vorna already\n"
      "runs for the same project library, its window is brought to the front instead.\n"
      "\n"
      "Options:\n"
      "  -h, --help     display this help and exit\n"
      "  -v, --version  output version information and exit\n"
      "\n"
      "Qt's own options, such as -platform NAME and -style NAME, are passed on to Qt.\n");
  // The line about reporting bugs appears only when the app info holds an address.
  if (const std::optional<QString> address = infoPlistValue(info, AppInfoKey::supportEmail))
    text += QStringLiteral("\nReport bugs to: %1\n").arg(*address);
  return text;
}

CommandLineRequest refused(const QString& why) {
  return {.action = CommandLineRequest::Action::exit,
          .exitCode = 2,
          .output = {},
          .error = QStringLiteral("vorna: %1\nTry 'vorna --help' for more information.\n").arg(why)};
}

}  // namespace

// Errors are looked for before help and version, so `--help --bogus` and `--help extra` are
// refused with status 2, while `--version --help` prints the help.
CommandLineRequest readCommandLine(const QStringList& arguments, const AppInfo& info) {
  QCommandLineParser parser;
  // Qt's options have one dash and long names ("-platform"), so one-dash words are read as
  // long options; -h and -v have their one-letter names.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Since one-dash words are read whole, `-vh` is the unknown option "vh" and not the two options
  // together.
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  parser.addOption(help);
  parser.addOption(version);
  for (const QtOption& option : kQtOptions) {
    QCommandLineOption qt(QString::fromLatin1(option.name));
    // A value name is what makes the parser expect a value, so an option of this kind given last
    // without one is an error.
    if (option.takesValue) qt.setValueName(QStringLiteral("value"));
    qt.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(qt);
  }
  // `parse` only reports a failure, where `process` would print a message and end the program
  // itself.
  if (!parser.parse(arguments)) return refused(parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return refused(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
  if (parser.isSet(help))
    return {.action = CommandLineRequest::Action::exit, .exitCode = 0, .output = helpText(info), .error = {}};
  if (parser.isSet(version))
    return {.action = CommandLineRequest::Action::exit, .exitCode = 0, .output = versionText(info), .error = {}};
  // The defaults of the request mean run, with status 0 and no output.
  return {};
}

}  // namespace vorna
