#pragma once

// A small shell script that stands in for a desktop program (a settings program) in a folder
// the test puts on a PATH: started, it writes the arguments it was given, one per line, into
// a record file, which appears whole once the program has run.

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vorna::test {

class StandInProgram {
 public:
  // The record file goes into `recordFolder` (the program's folder when none), whose name
  // must hold no single quote.
  StandInProgram(const std::filesystem::path& folder, const std::string& name,
                 std::optional<std::filesystem::path> recordFolder = std::nullopt)
      : path_(folder / name), record_(recordFolder.value_or(folder) / (name + ".arguments")) {
    std::filesystem::create_directories(folder);
    std::ofstream script(path_);
    script << "#!/bin/sh\n"
           << "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" << record_.string() << ".part'\n"
           << "mv '" << record_.string() << ".part' '" << record_.string() << "'\n";
    script.close();
    ::chmod(path_.c_str(), 0755);
  }

  const std::filesystem::path& path() const { return path_; }

  // The arguments of the run, once it has happened (waiting up to 10 s while the event loop
  // runs); nothing when the program did not run.
  std::optional<std::vector<std::string>> awaitArguments() const {
    QDeadlineTimer deadline(10000);
    while (!std::filesystem::exists(record_) && !deadline.hasExpired()) {
      if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
      QThread::msleep(10);
    }
    return arguments();
  }
  // The arguments of the run so far, without waiting.
  std::optional<std::vector<std::string>> arguments() const {
    std::ifstream in(record_);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path record_;
};

}  // namespace vorna::test
