#pragma once

// The application's one window: the root view as its whole content, and the "Vorna" menu
// (Linux's stand-in for the application menu) with "About Vorna", "Check for Updates..."
// (enabled from `canCheckForUpdates` each time the menu opens) and "Quit Vorna" (Ctrl+Q). A
// build without an update check (a distribution's package) is updated by the package manager
// that installed it: there the item says so in its text, greyed, so that the reason is read
// where the command would be, by a screen reader too (a menu item gives it only its text).
// The window's minimum size is that of the page shown, within the room the screen leaves the
// window (`frameRoom`, less the frame): on a screen too small for the page's own minimum (a
// 1,280 x 720 screen under a panel and a title bar) the page lays out in less than it asks
// for, rather than the window reaching off the screen. While the workspace shows an overlay
// (the export's progress and result, the recovery dialog) the menu strip is dimmed under the
// same veil and takes no clicks; Ctrl+Q still quits. Closing the window quits. Quit and close
// both let the root view finish an export or a take under way first (`finishWorkBeforeQuit`);
// until it has, the close is refused and the application keeps running. Main thread only.

#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QSize>

class QAction;
class QMenu;

namespace vorna {

class AccessibleAnnouncer;
class AppInfo;
class GlobalShortcutService;
class VornaRootView;
class VornaUpdateManager;

class VornaMainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  VornaMainWindow(VornaRootView* root, VornaUpdateManager& updateManager, const AppInfo& info,
                  QWidget* parent = nullptr);

  // Adds "Global Shortcuts..." to the menu, which opens the dialog of `service`'s keys; the
  // service outlives the window.
  void setGlobalShortcuts(GlobalShortcutService& service);
  QAction* globalShortcutsAction() const { return globalShortcuts_; }

  // Shows the window in front: from a later start of the application.
  void bringToFront();

  VornaRootView& rootView() const { return *root_; }
  QMenu* appMenu() const { return appMenu_; }
  QAction* aboutAction() const { return about_; }
  QAction* checkForUpdatesAction() const { return checkForUpdates_; }
  static const QString checkForUpdatesText;
  // The item's text where the package manager updates Vorna.
  static const QString updatedByPackageManagerText;
  QAction* quitAction() const { return quit_; }

  // Makes the update action's enabled state current; the menu does this each time it opens.
  void updateMenuState();

  // The veil over the menu strip, shown while the page shows an overlay.
  QWidget& menuStripVeil() const { return *menuVeil_; }

  // "Quit Vorna": quits the application once the root view has finished its work.
  void quit();

  // Shows or hides the window; once shown, its minimum size takes the frame's margins, which
  // Qt knows from then on, into account.
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void followPage();
  // Sets the window's and the page's minimum sizes for the screen the window is on (see above).
  void fitMinimumToScreen();
  void showAbout();

  VornaRootView* root_;
  VornaUpdateManager& updateManager_;
  const AppInfo& info_;
  QMenu* appMenu_ = nullptr;
  QAction* about_ = nullptr;
  QAction* checkForUpdates_ = nullptr;
  QAction* quit_ = nullptr;
  QAction* globalShortcuts_ = nullptr;
  QWidget* menuVeil_ = nullptr;
  AccessibleAnnouncer* announcer_ = nullptr;
  QMetaObject::Connection pageOverlay_;
  QPointer<QWidget> sizedPage_;  // the page whose own minimum is `pageMinimum_`
  QSize pageMinimum_;
  bool isReadyToQuit_ = false;  // the work is finished: quit and close go ahead
};

}  // namespace vorna
