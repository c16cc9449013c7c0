#include "app/shell/VornaRootView.hpp"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "app/home/HomeScreen.hpp"
#include "app/menubar/VornaMenuBarController.hpp"
#include "app/menubar/VornaMenuBarProjectBridge.hpp"
#include "app/update/VornaUpdateManager.hpp"
#include "concurrency/StoppedThreads.hpp"
#include "ui/style/ScreenFocus.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

namespace {

// Runs `quit` once, by whichever comes first: the end of the work or the bound.
using QuitOnce = std::shared_ptr<std::function<void()>>;

void runOnce(const QuitOnce& quit) {
  if (std::function<void()> call = std::exchange(*quit, nullptr)) call();
}

QCoro::Task<> finishWorkThenQuit(std::shared_ptr<RecordingWorkspaceModel> model, QuitOnce quit) {
  co_await model->exports().stopForClosing();
  co_await model->take().endForQuit();
  runOnce(quit);
}

}  // namespace

VornaRootView::VornaRootView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent),
      dependencies_(std::move(dependencies)),
      stoppedListings_(std::make_shared<StoppedThreads>(kListingExitBound)),
      menuBarController_(std::make_unique<VornaMenuBarController>(dependencies_.statusItems)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  showHome();
}

VornaRootView::~VornaRootView() {
  // The bridge detaches before the model goes. Quitting has ended a take and saved
  // (`finishWorkBeforeQuit`); nothing else closes the project on quit.
  bridge_.reset();
  delete page_;
  page_ = nullptr;
  model_.reset();
}

bool VornaRootView::hasWorkToFinishBeforeQuit() const {
  return model_ && (model_->exports().isExporting() || model_->take().isTakeUnderWay());
}

void VornaRootView::finishWorkBeforeQuit(std::function<void()> quit) {
  if (isFinishingForQuit_) return;
  if (!hasWorkToFinishBeforeQuit()) {
    quit();
    return;
  }
  isFinishingForQuit_ = true;
  if (page_) page_->setEnabled(false);
  menuBarController_->setClosing(true);
  const auto once = std::make_shared<std::function<void()>>(std::move(quit));
  QTimer::singleShot(kQuitWaitBound, this, [weak = std::weak_ptr(model_), once] {
    if (!*once) return;
    // The render has not stopped: its thread still uses the model, which therefore stays
    // until the process ends.
    if (std::shared_ptr<RecordingWorkspaceModel> model = weak.lock())
      static_cast<void>(new std::shared_ptr<RecordingWorkspaceModel>(std::move(model)));
    runOnce(once);
  });
  static_cast<void>(finishWorkThenQuit(model_, once));
}

HomeScreen* VornaRootView::homeScreen() const { return qobject_cast<HomeScreen*>(page_); }

void VornaRootView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (hasRunStartupTasks_) return;
  hasRunStartupTasks_ = true;
  QTimer::singleShot(0, this, [this] { dependencies_.updateManager.checkSilentlyOnce(); });
}

void VornaRootView::setPage(QWidget* page) {
  QWidget* old = page_;
  page_ = page;
  layout()->addWidget(page_);
  if (old) {
    layout()->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  page_->show();
  // The new screen's first control takes the focus, once the screen's click is over.
  QTimer::singleShot(0, page_, [page = QPointer<QWidget>(page_)] {
    if (page) focusScreen(*page);
  });
  emit pageChanged();
}

void VornaRootView::showHome() {
  QPointer<VornaRootView> self(this);
  setPage(new HomeScreen(dependencies_.libraryStore, dependencies_.updateManager, dependencies_.info,
                         dependencies_.revealer, stoppedListings_, [self](ProjectStorageManager storage) {
                           // The screen is replaced from here: finish its click first.
                           QTimer::singleShot(0, self, [self, storage = std::move(storage)]() mutable {
                             if (self) self->openProject(std::move(storage));
                           });
                         }));
}

namespace {

// Closes a model that was made for a package but never shown; the task may be dropped.
QCoro::Task<> closeUnopenedModel(VornaRootView::CloseProject close, std::shared_ptr<RecordingWorkspaceModel> model) {
  co_await close(*model);
}

}  // namespace

void VornaRootView::openProject(ProjectStorageManager storage) {
  if (model_) return;
  std::shared_ptr<RecordingWorkspaceModel> model = dependencies_.makeModel(std::move(storage));
  // A package that broke after the home screen listed it is not opened: the home screen stays
  // and says why, and the package is left as it is.
  if (const std::optional<std::string>& failure = model->restore().packageLoadFailure()) {
    if (HomeScreen* home = homeScreen()) home->reportOpenFailure(QString::fromStdString(*failure));
    static_cast<void>(closeUnopenedModel(dependencies_.closeProject, std::move(model)));
    return;
  }
  model_ = std::move(model);
  QPointer<VornaRootView> self(this);
  setPage(dependencies_.makeWorkspacePage(*model_, [self] {
    if (self) static_cast<void>(self->returnHome());
  }));
  bridge_ = std::make_unique<VornaMenuBarProjectBridge>(*model_, *menuBarController_);
}

QCoro::Task<> VornaRootView::returnHome() {
  if (!model_ || isClosing_) co_return;
  isClosing_ = true;
  if (page_) page_->setEnabled(false);
  menuBarController_->setClosing(true);
  // The task holds the model: it lives until the close has finished, whatever happens here.
  std::shared_ptr<RecordingWorkspaceModel> model = model_;
  QPointer<VornaRootView> self(this);
  co_await dependencies_.closeProject(*model);
  if (!self) co_return;
  bridge_.reset();
  // The workspace page goes on the next turn (this may run inside its click): the model
  // stays until the page has gone.
  connect(page_, &QObject::destroyed, [model] { static_cast<void>(model); });
  model_.reset();
  isClosing_ = false;
  showHome();
}

}  // namespace vorna
