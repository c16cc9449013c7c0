/*
 * Finds an installed sound settings program by walking a PATH value, and starts it when the
 * microphone's pane is requested. The lookup happens before construction and its result is kept,
 * so a program installed later goes unnoticed by that object. A request is recorded first, then
 * checked, then handed to the starter.
 */
#include "capture/PrivacySettingsPanes.hpp"

#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vorna {

namespace {

struct KnownProgram {
  const char* name;
  std::vector<std::string> arguments;
};

// The first folder of `searchPath` that holds an executable file called `name`.
std::optional<std::string> findOnPath(std::string_view searchPath, std::string_view name) {
  std::size_t start = 0;
  // With "/a:/b" (size 5), start goes 0, 3, 6: the last folder has no ':' after it, so its end is
  // clamped to the size and the next start ends the loop.
  while (start <= searchPath.size()) {
    const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
    const std::string_view folder = searchPath.substr(start, end - start);
    if (!folder.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / name;
      std::error_code error;
      // X_OK also holds for folders that can be searched, hence the regular file test; its error
      // overload makes a missing folder a mismatch instead of an exception.
      if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
        return std::filesystem::absolute(candidate, error).string();
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<SettingsProgram> findSoundSettings(std::string_view searchPath) {
  const KnownProgram known[] = {
      {"gnome-control-center", {"sound"}},
      {"systemsettings", {"kcm_pulseaudio"}},
      {"pavucontrol", {}},
  };
  // Table order outranks PATH order: a systemsettings in the last folder wins over a pavucontrol
  // in the first.
  for (const KnownProgram& each : known) {
    if (auto path = findOnPath(searchPath, each.name)) return SettingsProgram{std::move(*path), each.arguments};
  }
  return std::nullopt;
}

bool startDetachedProgram(const SettingsProgram& program) {
  QStringList arguments;
  for (const std::string& argument : program.arguments) arguments << QString::fromStdString(argument);
  return QProcess::startDetached(QString::fromStdString(program.program), arguments);
}

PrivacySettingsPanes::PrivacySettingsPanes(std::optional<SettingsProgram> soundSettings, Starter start)
    : soundSettings_(std::move(soundSettings)), start_(std::move(start)) {}

PrivacySettingsPanes PrivacySettingsPanes::forDesktop() {
  const char* path = std::getenv("PATH");
  return PrivacySettingsPanes(findSoundSettings(path ? path : ""));
}

bool PrivacySettingsPanes::canOpen(PrivacyPane pane) const {
  return pane == PrivacyPane::microphone && soundSettings_.has_value() && start_ != nullptr;
}

bool PrivacySettingsPanes::open(PrivacyPane pane) {
  last_ = pane;
  // The enumerator's value is the index, so a new pane needs a larger `counts_`.
  ++counts_[static_cast<std::size_t>(pane)];
  if (!canOpen(pane)) return false;
  return start_(*soundSettings_);
}

}  // namespace vorna
