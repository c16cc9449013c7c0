#include "app/shell/VornaApplication.hpp"

#include <sodium.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>
#include <clocale>
#include <cstdio>
#include <thread>

#include "app/AppInfo.hpp"
#include "app/menubar/TrayStatusItem.hpp"
#include "app/shell/AppResources.hpp"
#include "app/shell/MainWindowPlacement.hpp"
#include "app/shell/ScreenPaintReport.hpp"
#include "app/shell/SettingsFileGuard.hpp"
#include "app/shell/SingleInstance.hpp"
#include "app/shell/TerminationSignals.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "app/update/UpdateDialogs.hpp"
#include "app/update/VornaUpdateManager.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/DesktopSession.hpp"
#include "capture/GlobalShortcuts.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "document/StaleTemporaryFiles.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "media/ThreadName.hpp"
#include "media/ffmpeg/FFmpegLoading.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"
#include "ui/workspace/DBusNotifier.hpp"
#include "ui/workspace/DBusSessionInhibitor.hpp"
#include "ui/workspace/ExportFormSheet.hpp"  // RecordingWorkspaceView holds a QPointer to it
#include "ui/workspace/FileDialogChoosers.hpp"
#include "ui/workspace/PortalFileChoosers.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "ui/workspace/WaylandSessionInhibitor.hpp"
#include "ui/workspace/WorkspaceNotices.hpp"
#include "vorna/ApplicationId.hpp"
#include "workspace/GlobalShortcutCommands.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {

// Declared in the order they are made; each may use those above it, and they go in reverse.
struct VornaApplication::Parts {
  BuiltInAppInfo builtInInfo;
  const AppInfo* info = nullptr;
  QSettings settings;
  UpdateDialogs updateDialogs;
  std::unique_ptr<VornaUpdateManager> updateManager;
  std::shared_ptr<FileSystem> files = std::make_shared<PosixFileSystem>();
  std::unique_ptr<SingleInstance> instance;
  std::shared_ptr<ProjectLibraryStore> libraryStore;
  std::unique_ptr<CaptureServices> capture;
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  std::unique_ptr<DBusFileRevealer> desktopRevealer;
  FileRevealer* revealer = nullptr;  // the desktop's or the one the start was given
  std::unique_ptr<WorkspaceFileChoosers> choosers;
  // The session kept awake through the desktop's services and, on Wayland, the compositor.
  DBusSessionInhibitor desktopInhibitor;
  WaylandSessionInhibitor compositorInhibitor;
  SessionInhibitorGroup inhibitor{{&desktopInhibitor, &compositorInhibitor}};
  TrayStatusItemHost tray;
  std::unique_ptr<VornaMainWindow> window;
  std::unique_ptr<DBusNotifier> notifier;  // raises the window
  // Record and Pause while another application is in front, for the open workspace.
  std::unique_ptr<GlobalShortcutService> globalShortcuts;
  // SIGTERM and its kind quit as the window's Quit does; after the window has gone they are
  // passed over until the rest of the application has gone too.
  std::unique_ptr<TerminationSignals> endSignals;
  MainWindowPlacement* placement = nullptr;  // the window's child
  // Loads FFmpeg's libraries once the first screen is on show (see below); waited for on quit.
  std::jthread mediaLibraries;
};

namespace {

// The model's own close: it stops takes, playback, previews and exports, then saves the
// project, or deletes its package when nothing was recorded.
QCoro::Task<> closeWithModel(RecordingWorkspaceModel& model) { co_await model.closeWorkspace(); }

// The library and its lock: the lock first, so nothing lists or changes a library that
// another process holds. Null store: no library (none can be found, or no lock can be
// written there).
enum class LibraryAccess { available, unavailable, heldElsewhere };

LibraryAccess openLibrary(VornaApplication::Parts& parts, std::chrono::milliseconds handOverTimeout) {
  std::shared_ptr<ProjectLibraryStore> store;
  try {
    store = std::make_shared<ProjectLibraryStore>(parts.files, std::nullopt);
  } catch (const std::exception&) {
    return LibraryAccess::unavailable;
  }
  auto instance = std::make_unique<SingleInstance>(store->libraryRootURL());
  switch (instance->acquire(handOverTimeout)) {
    case SingleInstance::Outcome::acquired:
      parts.instance = std::move(instance);
      parts.libraryStore = std::move(store);
      return LibraryAccess::available;
    case SingleInstance::Outcome::handedOver:
      return LibraryAccess::heldElsewhere;
    case SingleInstance::Outcome::unavailable:
      std::fprintf(stderr, "Vorna: the project library is unavailable. %s\n", instance->problem().c_str());
      break;
  }
  return LibraryAccess::unavailable;
}

}  // namespace

void VornaApplication::selectPlatform() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  // Qt tries the platforms of the list in turn and takes the first that connects.
  const bool wayland = currentDesktopSessionType() == DesktopSessionType::wayland;
  qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb" : "xcb");
}

std::unique_ptr<VornaApplication> VornaApplication::start(QApplication& application, Options options) {
  // The names keep the settings where every earlier Vorna wrote them ($XDG_CONFIG_HOME/Vorna/
  // Vorna.conf); the desktop finds the window's entry and icon through the application's id.
  QApplication::setApplicationName(QStringLiteral("Vorna"));
  QApplication::setOrganizationName(QStringLiteral("Vorna"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
  // Qt takes the user's locale for everything; numbers in files and texts do not follow it.
  std::setlocale(LC_NUMERIC, "C");
  if (sodium_init() < 0) std::fputs("Vorna: libsodium could not be set up; updates cannot be checked.\n", stderr);

  // Before the parts make the first QSettings, which reads the whole file at once.
  keepSettingsReadable();
  auto parts = std::make_unique<Parts>();
  parts->info = options.info ? options.info : &parts->builtInInfo;

  const LibraryAccess access = openLibrary(*parts, options.handOverTimeout);
  if (access == LibraryAccess::heldElsewhere) {
    std::fputs("Vorna is already running for this library; its window was asked to come to the front.\n", stderr);
    return nullptr;
  }

  // Hidden files that writes of a killed Vorna left (a document's save in a package, an
  // export's render in the export folder): this process holds the library, and opens nothing
  // before they are gone.
  if (parts->libraryStore) {
    removeStaleDocumentTemporaries(parts->libraryStore->projectsDirectoryURL(),
                                   parts->libraryStore->legacyAutosavePackageURL());
  }
  if (const std::optional<std::filesystem::path> movies = parts->folders.moviesFolder())
    removeStaleExportTemporaries(*movies);

  applyVornaStyle(application);
  ensureAppResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/vorna/vorna.svg")));
  parts->updateManager =
      std::make_unique<VornaUpdateManager>(*parts->info, parts->settings, parts->updateDialogs, options.checkerOptions);
  parts->capture = std::make_unique<CaptureServices>(CaptureServices::linuxPlatform());
  if (options.revealer) {
    parts->revealer = options.revealer;
  } else {
    parts->desktopRevealer = std::make_unique<DBusFileRevealer>();
    parts->revealer = parts->desktopRevealer.get();
  }

  Parts& p = *parts;
  StatusItemHost& statusItems = options.statusItems ? *options.statusItems : p.tray;
  VornaRootView::CloseProject close = options.closeProject ? std::move(options.closeProject) : &closeWithModel;
  auto* root = new VornaRootView({
      .updateManager = *p.updateManager,
      .info = *p.info,
      .revealer = *p.revealer,
      .statusItems = statusItems,
      .libraryStore = p.libraryStore,
      .makeModel =
          [&p](ProjectStorageManager storage) {
            RecordingWorkspaceModel::Services services{.capture = *p.capture,
                                                       .clock = p.clock,
                                                       .folders = p.folders,
                                                       .choosers = p.choosers.get(),
                                                       .revealer = p.revealer,
                                                       .inhibitor = &p.inhibitor};
            return std::make_shared<RecordingWorkspaceModel>(
                services, std::make_shared<ProjectStorageManager>(std::move(storage)));
          },
      .closeProject = std::move(close),
      .makeWorkspacePage = [&p](RecordingWorkspaceModel& model, std::function<void()> onReturnHome) -> QWidget* {
        auto* page = new RecordingWorkspaceView(model, std::move(onReturnHome));
        if (p.notifier) new WorkspaceNotices(model, *page, *p.notifier);
        return page;
      },
  });
  p.window = std::make_unique<VornaMainWindow>(root, *p.updateManager, *p.info);
  // The desktop's own dialogs through its portal; Qt's where no portal runs.
  p.notifier = std::make_unique<DBusNotifier>(*p.revealer, [window = QPointer<VornaMainWindow>(p.window.get())] {
    if (window) window->bringToFront();
  });
  p.choosers = std::make_unique<PortalFileChoosers>(std::make_unique<FileDialogChoosers>(p.window.get()));
  p.globalShortcuts = makeDesktopGlobalShortcutService();
  QObject::connect(p.globalShortcuts.get(), &GlobalShortcutService::activated, root,
                   [root](GlobalShortcutAction action) {
                     if (RecordingWorkspaceModel* model = root->model()) performGlobalShortcut(*model, action);
                   });
  p.globalShortcuts->bind(savedGlobalShortcuts(p.settings));
  p.window->setGlobalShortcuts(*p.globalShortcuts);
  p.endSignals = std::make_unique<TerminationSignals>([window = QPointer<VornaMainWindow>(p.window.get())] {
    if (window) window->quit();
  });
  // FFmpeg's libraries are not loaded with the program but on first use: loading them took
  // longer than the rest of the start. They are loaded on a thread of their own once the
  // first screen is painted, so that neither the start nor a project opened afterwards
  // waits for them.
  auto* paints = new ScreenPaintReport(*root);
  QObject::connect(
      paints, &ScreenPaintReport::screenPainted, paints,
      [&p] {
        if (p.mediaLibraries.joinable()) return;
        p.mediaLibraries = std::jthread([] {
          nameCurrentThread("media-load");
          ff::loadLibraries();
        });
      },
      Qt::SingleShotConnection);
  if (ScreenPaintReport::isRequested()) paints->printReports();
  if (p.instance) {
    QObject::connect(p.instance.get(), &SingleInstance::raiseRequested, p.window.get(),
                     [window = p.window.get()] { window->bringToFront(); });
  }
  // The window opens where it was left (on the whole screen the first time) and remembers it.
  p.placement = new MainWindowPlacement(*p.window, p.settings);
  p.placement->restoreAndShow();
  p.compositorInhibitor.setWindow(p.window->windowHandle());
  return std::unique_ptr<VornaApplication>(new VornaApplication(std::move(parts)));
}

VornaApplication::VornaApplication(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

VornaApplication::~VornaApplication() {
  // The window's last place is written while the window is whole; then the window (and with
  // it an open project's model) goes before the services it uses.
  if (parts_->placement) parts_->placement->saveNow();
  parts_->window.reset();
}

VornaMainWindow& VornaApplication::window() const { return *parts_->window; }
VornaRootView& VornaApplication::rootView() const { return parts_->window->rootView(); }

std::optional<std::filesystem::path> VornaApplication::libraryRoot() const {
  if (!parts_->libraryStore) return std::nullopt;
  return parts_->libraryStore->libraryRootURL();
}

}  // namespace vorna
