#pragma once

// The real program started as a user starts it: with the environment of the session the test
// runs in, less what the test's own main set for itself (its Qt platform), with its settings
// and library in a folder of the test's own and its first paints reported on its standard
// output (ScreenPaintReport). Which Qt platform it runs on is read from the platform plugin the
// process has mapped.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <functional>

#include "support/BuildPaths.hpp"

namespace vorna::test {

class StartedProgram {
 public:
  // Starts the program built beside the tests with `arguments`; `adjust` may change its environment first.
  StartedProgram(const std::filesystem::path& folder, const QStringList& arguments = {},
                 const std::function<void(QProcessEnvironment&)>& adjust = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((folder / "data").string()));
    environment.insert(QStringLiteral("VORNA_REPORT_SCREEN_PAINTS"), QStringLiteral("1"));
    if (adjust) adjust(environment);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setReadChannel(QProcess::StandardOutput);
    process_.start(QString::fromStdString(vornaExecutable()), arguments);
    static_cast<void>(process_.waitForStarted(10000));
  }
  ~StartedProgram() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished();
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Whether the program reported its home screen's first paint within `milliseconds`.
  bool reachesHome(int milliseconds) {
    return QTest::qWaitFor(
               [&] {
                 output_ += process_.readAllStandardOutput();
                 return output_.contains("vorna: home painted") || process_.state() == QProcess::NotRunning;
               },
               milliseconds) &&
           output_.contains("vorna: home painted");
  }

  // Whether the process has mapped a Qt platform plugin whose file name starts with `prefix`
  // ("libqwayland", "libqxcb", "libqoffscreen").
  bool mapsPlatform(const char* prefix) const {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process_.processId()));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains(QByteArray("/platforms/") + prefix);
  }

  // What it wrote on standard error so far, and how it ended when it has.
  QString whatItSaid() {
    QString said = QString::fromLocal8Bit(process_.readAllStandardError());
    if (process_.state() == QProcess::NotRunning)
      said += QStringLiteral("\nended with %1")
                  .arg(process_.exitStatus() == QProcess::CrashExit ? -1 : process_.exitCode());
    return said;
  }

  QProcess& process() { return process_; }

 private:
  QProcess process_;
  QByteArray output_;
};

}  // namespace vorna::test
