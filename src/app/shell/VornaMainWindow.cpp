/*
 * Builds the window around a root view and a one-menu strip, then keeps its size limits and its
 * quitting in step with what that view shows. A page change runs followPage, which sets the
 * strip's veil, records the new page's minimum and hands over to fitMinimumToScreen; move, resize
 * and screen events lead there too. Quit and close share one flag: while the root view has work to
 * finish, a close is refused and turned into a quit.
 */
#include "app/shell/VornaMainWindow.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/AppInfo.hpp"
#include "app/shell/GlobalShortcutsDialog.hpp"
#include "app/shell/MainWindowPlacement.hpp"
#include "app/shell/VornaRootView.hpp"
#include "app/update/VornaUpdateManager.hpp"
#include "ui/style/AccessibleAnnouncer.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "ui/workspace/WorkspaceOverlay.hpp"

namespace vorna {

namespace {

// The workspace overlays' veil laid over the menu strip: as dark, and as deaf to the pointer.
class MenuStripVeil final : public QWidget {
 public:
  // As a child of the strip the veil shares its coordinates, and the event filter keeps it the
  // same size. It starts hidden until followPage asks for it.
  explicit MenuStripVeil(QMenuBar& strip) : QWidget(&strip) {
    setAttribute(Qt::WA_NoMousePropagation);
    strip.installEventFilter(this);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), VornaPalette::withOpacity(Qt::black, WorkspaceOverlay::kVeilOpacity));
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }
};

}  // namespace

const QString VornaMainWindow::checkForUpdatesText = QStringLiteral("Check for Updates...");
const QString VornaMainWindow::updatedByPackageManagerText = QStringLiteral("Updates Come from the Package Manager");

// The window takes ownership of `root` as its central widget, while `updateManager` and `info` are
// kept by reference and must outlive it.
VornaMainWindow::VornaMainWindow(VornaRootView* root, VornaUpdateManager& updateManager, const AppInfo& info,
                                 QWidget* parent)
    : QMainWindow(parent), root_(root), updateManager_(updateManager), info_(info) {
  setWindowTitle(QStringLiteral("Vorna"));
  setCentralWidget(root_);
  // What the screens say by themselves to a screen reader's user (Announcer.hpp).
  announcer_ = new AccessibleAnnouncer(*this);
  announcer_->setParent(this);

  appMenu_ = menuBar()->addMenu(QStringLiteral("Vorna"));
  // QMenu hides its actions' tool tips by default; without this the reason set in updateMenuState
  // would not appear as one.
  appMenu_->setToolTipsVisible(true);
  about_ = appMenu_->addAction(QStringLiteral("About Vorna"), this, &VornaMainWindow::showAbout);
  checkForUpdates_ = appMenu_->addAction(checkForUpdatesText, this, [this] { updateManager_.checkForUpdates(); });
  appMenu_->addSeparator();
  quit_ = appMenu_->addAction(QStringLiteral("Quit Vorna"), this, &VornaMainWindow::quit);
  quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // The application context keeps Ctrl+Q from depending on this window being the active one.
  quit_->setShortcutContext(Qt::ApplicationShortcut);
  connect(appMenu_, &QMenu::aboutToShow, this, &VornaMainWindow::updateMenuState);
  updateMenuState();
  menuVeil_ = new MenuStripVeil(*menuBar());

  connect(root_, &VornaRootView::pageChanged, this, &VornaMainWindow::followPage);
  // The root view showed its first page in its own constructor, before this connection existed, so
  // that page is followed by hand. The veil must exist by now, because followPage uses it.
  followPage();
  resize(1280, 800);
}

void VornaMainWindow::setGlobalShortcuts(GlobalShortcutService& service) {
  // A second call changes nothing: the menu entry stays bound to the first service.
  if (globalShortcuts_ != nullptr) return;
  globalShortcuts_ = new QAction(QStringLiteral("Global Shortcuts..."), appMenu_);
  appMenu_->insertAction(checkForUpdates_, globalShortcuts_);
  connect(globalShortcuts_, &QAction::triggered, this, [this, &service] {
    auto* dialog = new GlobalShortcutsDialog(service, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // `open` returns at once, so the dialog lives on the heap and deletes itself when closed.
    dialog->open();
  });
}

void VornaMainWindow::updateMenuState() {
  const bool updatesItself = updateManager_.hasUpdater();
  const QString reason = updatesItself ? QString()
                                       : QStringLiteral(
                                             "Vorna is updated by the package manager that installed it, "
                                             "such as the software centre or apt.");
  checkForUpdates_->setText(updatesItself ? checkForUpdatesText : updatedByPackageManagerText);
  checkForUpdates_->setToolTip(reason);
  checkForUpdates_->setStatusTip(reason);
  // Set apart from the text: a build with an updater keeps the usual wording even while a check
  // cannot be started.
  checkForUpdates_->setEnabled(updateManager_.canCheckForUpdates());
}

void VornaMainWindow::quit() {
  if (isReadyToQuit_ || !root_->hasWorkToFinishBeforeQuit()) {
    QCoreApplication::quit();
    return;
  }
  root_->finishWorkBeforeQuit([this] {
    // Set before quitting, so that a close event arriving from now on is accepted instead of
    // starting the wait again.
    isReadyToQuit_ = true;
    QCoreApplication::quit();
  });
}

void VornaMainWindow::closeEvent(QCloseEvent* event) {
  if (isReadyToQuit_ || !root_->hasWorkToFinishBeforeQuit()) {
    QMainWindow::closeEvent(event);
    return;
  }
  // The window stays until the work is finished; then the application quits, as the close
  // would have made it.
  event->ignore();
  quit();
}

void VornaMainWindow::followPage() {
  QWidget* page = root_->page();
  // A replaced page is deleted only later and could still signal; its overlay must no longer move
  // the veil. On the first call the connection is empty and this does nothing.
  QObject::disconnect(pageOverlay_);
  const auto dimMenuStrip = [this](bool dimmed) {
    menuVeil_->setGeometry(menuBar()->rect());
    menuVeil_->setVisible(dimmed);
    if (dimmed) menuVeil_->raise();
  };
  auto* workspace = qobject_cast<RecordingWorkspaceView*>(page);
  // The signal reports only later changes, so the current state is applied first; a page that is
  // no workspace clears the veil.
  dimMenuStrip(workspace != nullptr && workspace->isOverlayShown());
  if (workspace != nullptr)
    pageOverlay_ = connect(workspace, &RecordingWorkspaceView::overlayShownChanged, this, dimMenuStrip);
  if (!page) return;
  // Read once per page, because fitMinimumToScreen overwrites the page's minimum size. Reading it
  // again would take a shrunken value for the page's own, and it could not grow back on a larger
  // screen.
  if (page != sizedPage_) {
    sizedPage_ = page;
    pageMinimum_ = page->minimumSize().expandedTo(page->minimumSizeHint());
  }
  fitMinimumToScreen();
}

void VornaMainWindow::fitMinimumToScreen() {
  QWidget* page = sizedPage_;
  if (!page) return;
  // The page's own minimum, plus what the menu bar takes, within the room the screen leaves.
  const int menu = menuBar()->sizeHint().height();
  QSize minimum = pageMinimum_ + QSize(0, menu);
  if (const QScreen* shownOn = screen()) {
    const QMargins frame = frameMargins(*this);
    const QSize room = frameRoom(*shownOn) - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // With a page minimum of 1180 x 760, a menu of 24 and room for 1280 x 650, 1180 x 784 becomes
    // 1180 x 650 and the page gets 1180 x 626. The lower bound leaves the page at least one pixel
    // of height below the menu.
    minimum = minimum.boundedTo(room.expandedTo(QSize(1, menu + 1)));
  }
  page->setMinimumSize(pageMinimum_.boundedTo(minimum - QSize(0, menu)));
  // Resizing here sends events that lead back into this function; acting only on a difference lets
  // that end.
  if (minimumSize() != minimum) setMinimumSize(minimum);
  if (width() < minimum.width() || height() < minimum.height()) resize(size().expandedTo(minimum));
}

void VornaMainWindow::setVisible(bool visible) {
  QMainWindow::setVisible(visible);
  if (visible) fitMinimumToScreen();
}

bool VornaMainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  switch (event->type()) {
    // A window manager that frames the window moves or resizes it; the room follows the screen.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal:
      fitMinimumToScreen();
      break;
    default:
      break;
  }
  return handled;
}

void VornaMainWindow::bringToFront() {
  // `show` alone would leave a minimized window minimized.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void VornaMainWindow::showAbout() {
  const QString version = info_.value(AppInfoKey::shortVersion).value_or(QString());
  QMessageBox::about(this, QStringLiteral("About Vorna"),
                     QStringLiteral("Vorna %1\nRecord, direct, edit and export vertical videos.").arg(version));
}

}  // namespace vorna
