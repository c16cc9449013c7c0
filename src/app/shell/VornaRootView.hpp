#pragma once

// The content of the application's window: the home screen while no project is open, else
// the open project's workspace screen with the bridge that mirrors it in the status area.
// Owns the open project's model and the menu-bar controller; is lent the library (absent when
// it is unavailable), the update manager and the desktop services.
//
// Opening (`openProject`, the home screen's hand-over): the model is made with the real
// services for the package and the workspace replaces the home screen; a package whose
// documents could not be read is not opened (the home screen stays and says why, and the
// model made for it is closed without touching the package). Returning home
// (`returnHome`, the workspace's Home): the root is marked closing at once, so further Home
// presses do nothing; the workspace is disabled and the popover closed with its buttons until
// the close has finished; then the bridge detaches, the model is dropped and a fresh home
// screen lists the projects. Pages are replaced, never stacked; `pageChanged` follows each
// replacement so the window can take the page's minimum size.
//
// Start-up: the first time the root view is shown it runs the silent update check once.
//
// The home screens' stopped listings (each may still be inside a long read) are joined by one
// owner that outlives the screens, off the main thread; when the root view and its screens
// have gone, it waits for them at most kListingExitBound.
//
// Quitting (`finishWorkBeforeQuit`, the window's Quit and close, a logout's signal): an export
// under way is cancelled and waited for, so that its render thread never outlives the model
// and its hidden file is removed by the renderer as it stops; a take under way is ended as a
// Pause ends it and the project saved (`WorkspaceTake::endForQuit`), so that the next open
// finds a paused take, not an interrupted one. The workspace and the popover's buttons are
// disabled meanwhile. Then the given quit runs. The wait is bounded (kQuitWaitBound): a render
// that does not stop within it keeps the model for the rest of the process, and the quit goes
// on. Nothing else closes the project on quit.
//
// Main thread only.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "document/ProjectStorageManager.hpp"

namespace vorna {

class AppInfo;
class FileRevealer;
class HomeScreen;
class ProjectLibraryStore;
class RecordingWorkspaceModel;
class StatusItemHost;
class StoppedThreads;
class VornaMenuBarController;
class VornaMenuBarProjectBridge;
class VornaUpdateManager;

class VornaRootView final : public QWidget {
  Q_OBJECT

 public:
  // Makes the model of an opened package.
  using MakeModel = std::function<std::shared_ptr<RecordingWorkspaceModel>(ProjectStorageManager)>;
  // Closes a project before its model is dropped.
  using CloseProject = std::function<QCoro::Task<>(RecordingWorkspaceModel&)>;
  // The page of an open project; `onReturnHome` is what its Home button calls.
  using MakeWorkspacePage = std::function<QWidget*(RecordingWorkspaceModel&, std::function<void()> onReturnHome)>;

  struct Dependencies {
    VornaUpdateManager& updateManager;
    const AppInfo& info;
    FileRevealer& revealer;
    StatusItemHost& statusItems;
    std::shared_ptr<ProjectLibraryStore> libraryStore;  // null: the library is unavailable
    MakeModel makeModel;
    CloseProject closeProject;
    MakeWorkspacePage makeWorkspacePage;
  };

  explicit VornaRootView(Dependencies dependencies, QWidget* parent = nullptr);
  ~VornaRootView() override;

  static constexpr std::chrono::seconds kQuitWaitBound{10};
  static constexpr std::chrono::seconds kListingExitBound{2};

  void openProject(ProjectStorageManager storage);
  // The returned task may be dropped: the close goes on.
  QCoro::Task<> returnHome();

  // Whether quitting has to wait: an export or a take is under way.
  bool hasWorkToFinishBeforeQuit() const;
  // Stops that work and then calls `quit`, at once when there is none. Called again while a
  // stop is under way, it does nothing.
  void finishWorkBeforeQuit(std::function<void()> quit);

  QWidget* page() const { return page_; }
  HomeScreen* homeScreen() const;
  RecordingWorkspaceModel* model() const { return model_.get(); }
  VornaMenuBarController& menuBarController() const { return *menuBarController_; }
  bool isClosing() const { return isClosing_; }
  // Whether a quit is finishing the work under way: nothing new may start.
  bool isFinishingForQuit() const { return isFinishingForQuit_; }

 signals:
  void pageChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showHome();
  void setPage(QWidget* page);

  Dependencies dependencies_;
  // Shared with the home screens, which may go after the root view (a replaced one goes on
  // the next turn).
  std::shared_ptr<StoppedThreads> stoppedListings_;
  std::unique_ptr<VornaMenuBarController> menuBarController_;
  std::shared_ptr<RecordingWorkspaceModel> model_;
  std::unique_ptr<VornaMenuBarProjectBridge> bridge_;
  QWidget* page_ = nullptr;
  bool isClosing_ = false;
  bool hasRunStartupTasks_ = false;
  bool isFinishingForQuit_ = false;
};

}  // namespace vorna
