#pragma once

// Vorna as one object: everything the process needs, built in one place that `main` and the
// end-to-end tests share. `start` runs before the event loop:
//
// 1. the app-wide look: Fusion with the dark palette (highlight = accent), the body font,
//    the window icon; numbers are formatted the same in every locale (LC_NUMERIC "C");
//    libsodium is set up;
// 2. the one instance per library: the lock in the library root is taken before anything
//    else touches the library. A later start hands over to the running one (which raises its
//    window) and `start` returns null: the caller exits 0. When Vorna on another computer
//    holds the lock, the creator chooses between using the library here and leaving it to
//    that computer (`start` returns null then too). When no lock can be written the
//    application runs without a library ("The project library is unavailable.");
// 3. the hidden temporary files that a killed Vorna left are removed: the documents' in the
//    library's packages, the renders' in the Videos folder (StaleTemporaryFiles.hpp);
// 4. the update manager, the capture services, the desktop services, and the one window
//    showing the root view (home screen first), placed where it was left
//    (`MainWindowPlacement`); with VORNA_REPORT_SCREEN_PAINTS set, the first paint of each
//    screen is printed (`ScreenPaintReport`);
// 5. once the first screen is painted, FFmpeg's libraries are loaded on a thread of their
//    own (`ff::loadLibraries`): the program starts without them.
//
// `selectPlatform` comes before the QApplication and picks Qt's platform for the session the
// desktop runs: on a Wayland session Qt's Wayland platform, which follows the desktop's scaling
// and input and needs no X server, with xcb (XWayland) only where Wayland cannot be reached;
// on X11 xcb. A platform the user chose (QT_QPA_PLATFORM, or -platform, which Qt reads over the
// variable) stands. What only X11 allows (window staging) is off on a Wayland session
// whichever platform draws the window.
//
// SIGTERM, SIGHUP and SIGINT quit as the window's Quit does (`TerminationSignals`). Nothing
// else runs on quit: an interrupted take is recovered from its autosave. Main thread only.

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/VornaRootView.hpp"
#include "app/update/UpdateChecker.hpp"
#include "capture/CaptureServices.hpp"

class QApplication;

namespace vorna {

class AppInfo;
class FileRevealer;
struct LibraryLockHolder;
class StatusItemHost;
class VornaMainWindow;

// What a start may be given instead of the desktop's own pieces (tests give their own).
struct VornaStartOptions {
  // Build-time information; null: this build's own.
  const AppInfo* info = nullptr;
  UpdateCheckerOptions checkerOptions;
  // The status area; null: the desktop's system tray.
  StatusItemHost* statusItems = nullptr;
  // The file manager that shows exported and listed files; null: the desktop's, through
  // `org.freedesktop.FileManager1` on the session bus.
  FileRevealer* revealer = nullptr;
  // How a project closes; empty: the model's own close.
  VornaRootView::CloseProject closeProject;
  std::chrono::milliseconds handOverTimeout{3000};
  // The capture pieces; empty: this desktop's (`CaptureServices::linuxPlatform`). The store
  // screenshots' session gives a camera of its own.
  std::function<CaptureServices::Platform()> capturePlatform;
  // Whether to use here the library that Vorna on another computer holds (see SingleInstance);
  // empty: the creator is asked (LibraryInUseDialog).
  std::function<bool(const LibraryLockHolder&)> useLibraryOfAnotherComputer;
};

class VornaApplication {
 public:
  using Options = VornaStartOptions;

  // Sets QT_QPA_PLATFORM for this process's session (see above) unless the user set one:
  // "wayland;xcb" on a Wayland session, "xcb" otherwise.
  static void selectPlatform();

  // Null when another process of this library took over (see above).
  static std::unique_ptr<VornaApplication> start(QApplication& application, Options options);
  static std::unique_ptr<VornaApplication> start(QApplication& application) { return start(application, {}); }
  ~VornaApplication();

  VornaMainWindow& window() const;
  VornaRootView& rootView() const;
  // The library root, when there is a library.
  std::optional<std::filesystem::path> libraryRoot() const;

  struct Parts;

 private:
  explicit VornaApplication(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace vorna
