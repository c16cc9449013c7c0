/*
 * Shows the saved projects and carries out the user's actions on them through the library store. A
 * background thread reads the list and posts its rows to the main thread, where finishListing
 * takes them in; the rows and the selection are touched on the main thread alone. Creating,
 * opening, renaming and deleting stop a running listing before they use the store, and rows of a
 * stopped listing are recognised by their generation number and dropped. refreshProjects and
 * refreshSelection then bring the widgets in line with the state.
 */
#include "app/home/HomeScreen.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

#include "app/home/HomePanels.hpp"
#include "app/home/ProjectCard.hpp"
#include "app/home/ProjectGrid.hpp"
#include "app/legal/VornaLegalDocumentSheet.hpp"
#include "app/legal/VornaLegalSupportMenu.hpp"
#include "app/update/VornaUpdateManager.hpp"
#include "concurrency/StoppedThreads.hpp"
#include "document/ListingStop.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "ui/style/InWindowSheet.hpp"
#include "ui/style/ScreenFocus.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaLogo.hpp"
#include "ui/style/VornaPalette.hpp"
#include "workspace/FileRevealer.hpp"
#include "workspace/WorkspaceErrorText.hpp"

namespace vorna {

const QString HomeScreen::libraryUnavailableMessage = QStringLiteral("The project library is unavailable.");

namespace {

QPushButton* makeToolbarButton(const QString& title, const QString& symbol, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFont(textFont(TextStyle::caption, TextWeight::semibold));
  setButtonSymbol(*button, symbol, Qt::white, 12);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Shared by the text of the page that is less prominent than white.
QColor secondaryText() { return VornaPalette::withOpacity(Qt::white, 0.55); }

}  // namespace

// The store may be null; the screen then still opens, and requireLibrary reports it on use. The
// update manager and the app information are held by reference and must outlive the screen.
// stoppedListings is shared because it takes over threads that may still run when the screen is
// destroyed.
HomeScreen::HomeScreen(std::shared_ptr<ProjectLibraryStore> libraryStore, VornaUpdateManager& updateManager,
                       const AppInfo& info, FileRevealer& revealer, std::shared_ptr<StoppedThreads> stoppedListings,
                       OpenProject onOpenProject, QWidget* parent)
    : QWidget(parent),
      libraryStore_(std::move(libraryStore)),
      updateManager_(updateManager),
      info_(info),
      revealer_(revealer),
      stoppedListings_(std::move(stoppedListings)),
      onOpenProject_(std::move(onOpenProject)) {
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // Every part of the page, the scroll area included, stands on the window background.
  QPalette palette = darkFusionPalette();
  palette.setColor(QPalette::Window, VornaPalette::windowBackground());
  setPalette(palette);
  // paintEvent fills the whole area itself, so an automatic fill would only paint the same pixels
  // twice.
  setAutoFillBackground(false);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(32);
  page->addWidget(makeHeader(info));

  scrollArea_ = new QScrollArea(this);
  scrollArea_->setFrameShape(QFrame::NoFrame);
  // A click on a card or its buttons must not take the focus from a name being edited (that
  // would commit it); the area scrolls with the wheel and its scroll bar.
  scrollArea_->setFocusPolicy(Qt::NoFocus);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A scroll bar only when the projects do not all fit.
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Viewport and content stay unfilled, so the background painted by the screen shows through
  // them.
  scrollArea_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scrollArea_);
  content->setAutoFillBackground(false);
  content->setMinimumWidth(520);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(32, 0, 32, 32);
  stack->setSpacing(16);
  stack->addWidget(makeProjectsHeader());
  createButton_ = new CreateProjectButton(content);
  stack->addWidget(createButton_);
  emptyPanel_ = new EmptyProjectsPanel(content);
  stack->addWidget(emptyPanel_);
  grid_ = new ProjectGrid(content);
  stack->addWidget(grid_);
  stack->addStretch(1);
  scrollArea_->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turns it on; the screen paints the background
  page->addWidget(scrollArea_, 1);

  connect(createButton_, &QPushButton::clicked, this, &HomeScreen::createProject);
  // The screen opens on Create Project.
  setScreenFocus(*this, *createButton_);
  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, grid_, &ProjectGrid::relayout);
  // The grid reports only ids; what a click means is decided here. openProject, for example,
  // toggles the selection instead while projects are being selected.
  grid_->onOpen = [this](const std::string& id) { openProject(id); };
  grid_->onToggleSelection = [this](const std::string& id) { toggleSelection(id); };
  grid_->onRename = [this](const std::string& id, const QString& name) { renameProject(id, name); };
  grid_->onShowInFileManager = [this](const std::string& id) { showInFileManager(id); };

  // Either signal may come first, so both lead to the same method, which reads both values again.
  connect(&updateManager_, &VornaUpdateManager::isUpdateAvailableChanged, this, &HomeScreen::updateUpdateButton);
  connect(&updateManager_, &VornaUpdateManager::availableVersionChanged, this, &HomeScreen::updateUpdateButton);
  updateUpdateButton();
  // This touches the pill, the toolbar, the panel and the grid, so it must follow their creation.
  // The reading of the library itself waits for showEvent.
  refreshProjects();
}

// A listing's thread with its stop. The thread holds by itself everything it uses (the store,
// the stop, the queue's handle), so that it may end after the screen has gone.
struct HomeScreen::Listing {
  // Shared with the thread, which may still look at it after this Listing has been destroyed.
  std::shared_ptr<ListingStop> stop = std::make_shared<ListingStop>();
  std::thread thread;
};

// Does not wait for the thread: a slow disk would otherwise hold up the closing of the screen.
HomeScreen::~HomeScreen() { stopListing(); }

QWidget* HomeScreen::makeHeader(const AppInfo& info) {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(32, 32, 32, 0);

  auto* brand = new QVBoxLayout;
  brand->setSpacing(4);
  auto* logo = new VornaLogoView(kLogoHeight, header);
  logo->setObjectName(QStringLiteral("logo"));
  logo_ = logo;
  auto* tagline = new QLabel(QStringLiteral("Live-directed creator studio"), header);
  tagline->setFont(systemFont(12, TextWeight::medium));
  QPalette taglinePalette = tagline->palette();
  taglinePalette.setColor(QPalette::WindowText, secondaryText());
  tagline->setPalette(taglinePalette);
  brand->addWidget(logo);
  brand->addWidget(tagline);
  row->addLayout(brand);
  row->addStretch(1);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(12);
  updateButton_ = new UpdateButton(header);
  connect(updateButton_, &QPushButton::clicked, &updateManager_, &VornaUpdateManager::checkForUpdates);
  auto* menu = new VornaLegalSupportMenu(info, header);
  menu->setFont(textFont(TextStyle::caption, TextWeight::semibold));
  connect(menu, &VornaLegalSupportMenu::legalDocumentRequested, this, &HomeScreen::presentLegalDocument);
  legalMenu_ = menu;
  controls->addWidget(updateButton_);
  controls->addWidget(menu);
  row->addLayout(controls);
  return header;
}

QWidget* HomeScreen::makeProjectsHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  auto* title = new QLabel(QStringLiteral("Projects"), header);
  title->setFont(systemFont(17, TextWeight::bold));
  row->addWidget(title);
  countPill_ = new QLabel(header);
  countPill_->setFont(textFont(TextStyle::caption, TextWeight::bold));
  // An alpha of 140 out of 255 is about 0.55, the same as secondaryText; the pill's ground of 18
  // is about 0.07.
  countPill_->setStyleSheet(
      QStringLiteral("QLabel { color: rgba(255, 255, 255, 140); background: rgba(255, 255, 255, 18);"
                     " border-radius: 8px; padding: 2px 8px; }"));
  row->addWidget(countPill_);
  row->addStretch(1);

  toolbar_ = new QWidget(header);
  auto* tools = new QHBoxLayout(toolbar_);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(8);
  selectAllButton_ = makeToolbarButton(QStringLiteral("Select All"), QStringLiteral("checkmark.circle"), toolbar_);
  clearButton_ = makeToolbarButton(QStringLiteral("Clear"), QStringLiteral("xmark.circle"), toolbar_);
  // "All" does the same as "Select All". refreshSelection shows one or the other: this one stands
  // beside Clear and Delete while selecting.
  allButton_ = makeToolbarButton(QStringLiteral("All"), QStringLiteral("checklist"), toolbar_);
  deleteButton_ = makeToolbarButton(QStringLiteral("Delete"), QStringLiteral("trash"), toolbar_);
  // makeToolbarButton made the symbol white. Symbol and text take their colours from different
  // places, so each is turned red separately.
  setButtonSymbol(*deleteButton_, QStringLiteral("trash"), VornaPalette::systemRed(), 12);
  QPalette destructive = deleteButton_->palette();
  destructive.setColor(QPalette::ButtonText, VornaPalette::systemRed());
  deleteButton_->setPalette(destructive);
  for (QPushButton* button : {selectAllButton_, clearButton_, allButton_, deleteButton_}) {
    tools->addWidget(button);
  }
  connect(selectAllButton_, &QPushButton::clicked, this, &HomeScreen::selectAll);
  connect(clearButton_, &QPushButton::clicked, this, &HomeScreen::clearSelection);
  connect(allButton_, &QPushButton::clicked, this, &HomeScreen::selectAll);
  connect(deleteButton_, &QPushButton::clicked, this, &HomeScreen::presentDeleteConfirmation);
  row->addWidget(toolbar_);
  return header;
}

void HomeScreen::updateUpdateButton() {
  // The cast relies on makeHeader having put an UpdateButton here.
  auto* button = static_cast<UpdateButton*>(updateButton_);
  button->setVersion(updateManager_.availableVersion());
  button->setVisible(updateManager_.isUpdateAvailable());
}

void HomeScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored, and do not reload. A show made by the program does, so the list is read afresh when
  // the user returns to this screen.
  if (!event->spontaneous()) {
    // The delay of 0 lets the show event finish first, so an error alert from loadProjects opens
    // over a screen that is already shown. The call is dropped if the screen is destroyed before
    // it runs.
    QTimer::singleShot(0, this, &HomeScreen::loadProjects);
  }
}

void HomeScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), VornaPalette::windowBackground());
}

// Methods that use the store call this first and return on false; the user has then already been
// told why.
bool HomeScreen::requireLibrary() {
  if (!libraryStore_) {
    setErrorMessage(libraryUnavailableMessage);
    return false;
  }
  return true;
}

// Call this only inside a catch block, since it takes the exception from std::current_exception.
void HomeScreen::reportCurrentFailure() {
  setErrorMessage(QString::fromStdString(workspaceErrorText(std::current_exception())));
}

void HomeScreen::setErrorMessage(const QString& message) {
  // An empty message is replaced by the general text, so the alert never opens blank.
  errorMessage_ = message.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : message;
  // One alert serves all failures: if a second one comes while it is open, its text replaces the
  // first instead of stacking another alert on top.
  if (!errorAlert_) {
    errorAlert_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Vorna"), QString(), QMessageBox::NoButton, this);
    errorAlert_->setPalette(darkFusionPalette());
    QPushButton* ok = errorAlert_->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    errorAlert_->setDefaultButton(ok);
    errorAlert_->setEscapeButton(ok);
    errorAlert_->setWindowModality(Qt::WindowModal);
    // The alert is still emitting its signal here, so it is deleted later, not at once. Clearing
    // the pointer makes the next failure build a new one.
    connect(errorAlert_, &QMessageBox::finished, this, [this] {
      errorMessage_.reset();
      errorAlert_->deleteLater();
      errorAlert_ = nullptr;
    });
  }
  errorAlert_->setText(*errorMessage_);
  errorAlert_->open();
}

// Returns at once; the rows arrive later through finishListing. Until then the previous rows stay
// on show.
void HomeScreen::loadProjects() {
  if (!requireLibrary()) {
    return;
  }
  stopListing();
  // The thread reads through the store alone, and hands its rows to the queue, which drops
  // them if the screen has gone. Rows of a listing that a newer one replaced are dropped too.
  const std::uint64_t generation = ++listingGeneration_;
  auto listing = std::make_unique<Listing>();
  // The lambda copies the shared pointers of the store and the stop, so neither depends on the
  // screen's members while the thread runs.
  listing->thread =
      std::thread([store = libraryStore_, results = listingResults_.handle(), generation, this, stop = listing->stop] {
        // An exception that left the thread function would end the program. It is carried to the
        // main thread as an exception_ptr instead. If the migration throws, the listing is not
        // attempted.
        std::vector<SavedProjectSummary> listed;
        std::exception_ptr failure;
        try {
          store->migrateLegacyAutosave(*stop);
          listed = store->listProjects(*stop);
        } catch (...) {
          failure = std::current_exception();
        }
        // `this` is used only on the main thread, by the queue, which drops the call once the
        // screen has gone.
        if (!stop->stopRequested()) {
          // The stop may be requested just after the check above, or while the call waits in the
          // queue. The comparison of generations on the main thread settles both cases.
          results.post([this, generation, listed = std::move(listed), failure]() mutable {
            if (generation == listingGeneration_) finishListing(std::move(listed), failure);
          });
        }
      });
  // The posted call needs the main thread, which is still busy here, so finishListing cannot run
  // before listing_ is set.
  listing_ = std::move(listing);
  refreshProjects();
}

// Can be called with no listing running. It never waits for the thread; the store may still be
// finishing a read when this returns.
void HomeScreen::stopListing() {
  // Raised even when no new listing follows, so rows already posted are dropped. With generation 4
  // running, a reload raises it to 5 here and to 6 in loadProjects, and the rows of 4 no longer
  // match.
  ++listingGeneration_;
  if (!listing_) return;
  listing_->stop->requestStop();
  // Destroying a std::thread that is still joinable ends the program, so the thread must be moved
  // out before the Listing is reset.
  stoppedListings_->adopt(std::move(listing_->thread));
  listing_.reset();
}

void HomeScreen::finishListing(std::vector<SavedProjectSummary> listed, std::exception_ptr failure) {
  // Its thread has posted this as its last step: it ends at once, off the main thread.
  if (listing_) stoppedListings_->adopt(std::move(listing_->thread));
  listing_.reset();
  // After a failure the earlier rows and the selection stay as they were; only the alert is new.
  if (failure) {
    setErrorMessage(QString::fromStdString(workspaceErrorText(failure)));
    refreshProjects();
    return;
  }
  projects_ = std::move(listed);
  // The selection keeps only ids that are still listed: with a and b selected and b and c listed,
  // b remains. Otherwise a later delete would name projects the user no longer sees.
  std::set<std::string> kept;
  for (const SavedProjectSummary& project : projects_) {
    if (selectedProjectIDs_.contains(project.id)) {
      kept.insert(project.id);
    }
  }
  selectedProjectIDs_ = std::move(kept);
  refreshProjects();
}

// Null for an id that is not listed. The pointer leads into projects_ and is valid only until the
// next listing replaces the rows.
const SavedProjectSummary* HomeScreen::listedProject(const std::string& id) const {
  for (const SavedProjectSummary& project : projects_) {
    if (project.id == id) {
      return &project;
    }
  }
  return nullptr;
}

void HomeScreen::createProject() {
  if (!requireLibrary()) {
    return;
  }
  // A listing must not judge the new package while it is written, nor any package once the
  // workspace has it.
  stopListing();
  // The optional lets the try block cover the store call alone, so an exception from
  // onOpenProject_ is not reported as a failure to create the project.
  std::optional<ProjectStorageManager> storage;
  try {
    storage.emplace(libraryStore_->createProject(ProjectLibraryStore::defaultProjectName(Date::now())));
  } catch (...) {
    reportCurrentFailure();
    return;
  }
  if (onOpenProject_) {
    onOpenProject_(std::move(*storage));
  }
}

void HomeScreen::openProject(const std::string& id) {
  // Comes before the check of the store, as selecting does not need it.
  if (isSelecting()) {
    toggleSelection(id);
    return;
  }
  if (!requireLibrary()) {
    return;
  }
  // Only a row known not to open is refused here. An id without a row goes on to the store, whose
  // exception is then reported.
  if (const SavedProjectSummary* project = listedProject(id); project && !project->opens) {
    setErrorMessage(QStringLiteral("This project cannot be opened. ") + QString::fromStdString(project->problem));
    return;
  }
  stopListing();
  std::optional<ProjectStorageManager> storage;
  try {
    storage.emplace(libraryStore_->storageManager(id));
  } catch (...) {
    reportCurrentFailure();
    return;
  }
  if (onOpenProject_) {
    onOpenProject_(std::move(*storage));
  }
}

// For a failure found after the project was handed over. openProject has stopped the listing by
// then, so the list is read again.
void HomeScreen::reportOpenFailure(const QString& problem) {
  setErrorMessage(QStringLiteral("This project cannot be opened. ") + problem);
  loadProjects();
}

void HomeScreen::toggleSelection(const std::string& id) {
  // erase returns the number of ids removed: 1 means it was selected and now is not, 0 means it
  // has to be added.
  if (!selectedProjectIDs_.erase(id)) {
    selectedProjectIDs_.insert(id);
  }
  refreshSelection();
}

void HomeScreen::selectAll() {
  selectedProjectIDs_.clear();
  for (const SavedProjectSummary& project : projects_) {
    selectedProjectIDs_.insert(project.id);
  }
  refreshSelection();
}

void HomeScreen::clearSelection() {
  selectedProjectIDs_.clear();
  refreshSelection();
}

// One project gets its own sentence; three give "3 selected projects and all of their raw media
// will be deleted."
QString HomeScreen::deleteConfirmationMessage() const {
  if (selectedProjectIDs_.size() == 1) {
    return QStringLiteral("The selected project and all of its raw media will be deleted.");
  }
  return QString::number(selectedProjectIDs_.size()) +
         QStringLiteral(" selected projects and all of their raw media will be deleted.");
}

void HomeScreen::presentDeleteConfirmation() {
  // A second request while the question is open changes nothing.
  if (deleteConfirmation_) {
    return;
  }
  deleteConfirmation_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Delete Projects"),
                                        deleteConfirmationMessage(), QMessageBox::NoButton, this);
  deleteConfirmation_->setPalette(darkFusionPalette());
  QPushButton* cancel = deleteConfirmation_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* remove = deleteConfirmation_->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
  QPalette destructive = remove->palette();
  destructive.setColor(QPalette::ButtonText, VornaPalette::systemRed());
  remove->setPalette(destructive);
  // Return answers the default button: it must never be the destructive one.
  remove->setAutoDefault(false);
  deleteConfirmation_->setDefaultButton(cancel);
  deleteConfirmation_->setEscapeButton(cancel);
  deleteConfirmation_->setWindowModality(Qt::WindowModal);
  connect(deleteConfirmation_, &QMessageBox::finished, this, [this, remove] {
    // Escape and closing the window count as Cancel, the escape button, so only a press of Delete
    // confirms.
    const bool confirmed = deleteConfirmation_->clickedButton() == remove;
    deleteConfirmation_->deleteLater();
    // Cleared before the deletion, which may open an alert and starts a new listing, so the
    // question counts as closed by then.
    deleteConfirmation_ = nullptr;
    if (confirmed) {
      deleteSelectedProjects();
    }
  });
  deleteConfirmation_->open();
}

void HomeScreen::deleteSelectedProjects() {
  if (!requireLibrary()) {
    return;
  }
  stopListing();
  try {
    libraryStore_->deleteProjects(std::vector<std::string>(selectedProjectIDs_.begin(), selectedProjectIDs_.end()));
  } catch (...) {
    // The selection is kept after a failure. The new listing removes the ids of projects that are
    // gone, and those still there remain selected for another try.
    reportCurrentFailure();
    loadProjects();
    return;
  }
  // Cleared before the reload, which redraws the old rows at once; they would otherwise appear
  // selected until the new ones arrive.
  selectedProjectIDs_.clear();
  loadProjects();
}

void HomeScreen::renameProject(const std::string& id, const QString& newName) {
  if (!requireLibrary()) {
    return;
  }
  if (const SavedProjectSummary* project = listedProject(id); project && !project->opens) {
    setErrorMessage(QStringLiteral("This project cannot be renamed. ") + QString::fromStdString(project->problem));
    return;
  }
  // A listing that read the old name before the change must not deliver it afterwards.
  stopListing();
  try {
    libraryStore_->renameProject(id, newName.toStdString());
  } catch (...) {
    reportCurrentFailure();
  }
  // Runs after a failure too, so the card goes back to the name that is stored.
  loadProjects();
}

void HomeScreen::showInFileManager(const std::string& id) {
  if (!requireLibrary()) {
    return;
  }
  // The listing may go on, as nothing is written here. Failures to find the package and to reveal
  // it are both reported.
  try {
    revealer_.reveal({libraryStore_->storageManager(id).packageURL()});
  } catch (...) {
    reportCurrentFailure();
  }
}

void HomeScreen::presentLegalDocument(VornaLegalDocument document) {
  selectedLegalDocument_ = document;
  if (legalSheet_) {
    // Without this, a late finished signal of the replaced sheet would run the handler below and
    // clear the pointer to the new sheet.
    legalSheet_->disconnect(this);
    legalSheet_->deleteLater();
  }
  legalSheet_ = new VornaLegalDocumentSheet(document, info_, this);
  applyDarkPalette(*legalSheet_);
  connect(legalSheet_, &QDialog::finished, this, [this] {
    selectedLegalDocument_.reset();
    legalSheet_->deleteLater();
    legalSheet_ = nullptr;
  });
  InWindowSheet::open(*legalSheet_, *this);
}

// Call this when the rows or the state of the listing change; for a change of the selection alone,
// refreshSelection is enough.
void HomeScreen::refreshProjects() {
  const bool empty = projects_.empty();
  // The rows of the last listing stay while the next one runs; before the first, neither the
  // list nor the empty state shows.
  const bool known = !isListing() || !empty;
  countPill_->setVisible(!empty);
  countPill_->setText(QString::number(projects_.size()));
  toolbar_->setVisible(!empty);
  // Shown only when there are no rows and no listing runs, so a library still being read is not
  // called empty.
  emptyPanel_->setVisible(empty && known);
  grid_->setVisible(!empty);
  refreshSelection();
}

void HomeScreen::refreshSelection() {
  const bool selecting = isSelecting();
  selectAllButton_->setVisible(!selecting);
  clearButton_->setVisible(selecting);
  allButton_->setVisible(selecting);
  deleteButton_->setVisible(selecting);
  // The grid gets rows and selection together on every call, so its cards never show a selection
  // that belongs to other rows.
  grid_->setProjects(projects_, selectedProjectIDs_);
}

}  // namespace vorna
