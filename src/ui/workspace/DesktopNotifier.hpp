#pragma once

// Telling the user of something that ended while they were in another window: a notification
// of the desktop, with the application's name and icon. `DBusNotifier` is the real one.
//
// Contract: called on the main thread; returns at once, the desktop is asked asynchronously.
// A notice with files offers "Show in Folder", which reveals them in the file manager; every
// notice raises the application's window when the user clicks it. Where no notification
// service runs, nothing shows and nothing is reported.

#include <QString>
#include <filesystem>
#include <vector>

namespace vorna {

struct DesktopNotice {
  QString title;
  QString body;
  std::vector<std::filesystem::path> files;  // revealed by "Show in Folder"; none: no such action

  friend bool operator==(const DesktopNotice&, const DesktopNotice&) = default;
};

class DesktopNotifier {
 public:
  static constexpr const char* kShowInFolder = "Show in Folder";

  virtual ~DesktopNotifier() = default;

  virtual void notify(const DesktopNotice& notice) = 0;
};

}  // namespace vorna
