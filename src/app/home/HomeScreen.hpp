#pragma once

// The screen shown while no project is open: the header (logo, tagline, update button, legal
// and support menu), "Create Project", and the saved projects as cards, newest change first.
// The user creates, opens, renames, reveals, selects and deletes projects here. Every change of
// the library goes through `ProjectLibraryStore`; the screen writes no file itself. Opening or
// creating a project hands a `ProjectStorageManager` to `onOpenProject`, after which the screen
// expects to be replaced.
//
// Failures show in one alert "Vorna" with the error's text (`workspaceErrorText`); without a
// library every library action shows "The project library is unavailable.". Each time the
// screen is shown it lists the projects again (moving the old single autosave into the
// library first).
//
// The listing reads every package and may take long (large or damaged documents, a slow
// disk): it runs on a thread of its own, so the screen is painted and answers at once, and its
// rows come back to the main thread when it is done. While it runs, neither the project list
// nor the empty state shows. Every other operation is synchronous on the main thread and
// stops the listing first, without waiting for the read under way: a stopped listing ends by
// itself at its next file operation, and from the stop on it deletes nothing, moves nothing
// and its rows never show (see ListingStop.hpp). Its thread goes to `stoppedListings`, which
// joins it off the main thread; so does the thread of a listing under way when the screen
// goes, and the screen's end never waits for a read either. Where the operation changed the
// library, it lists again.
// A project that does not open (`SavedProjectSummary::opens`) is not opened or renamed: the
// alert says why.
//
// Main thread only. `libraryStore` may be null (the library folder could not be found); the
// store, `updateManager`, `info` and `revealer` must outlive the screen. `stoppedListings` may
// outlive it, and is shared by the screens that replace one another.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/legal/VornaLegalDocument.hpp"
#include "concurrency/MainThreadQueue.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/SavedProjectSummary.hpp"

class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;

namespace vorna {

class AppInfo;
class FileRevealer;
class ProjectGrid;
class ProjectLibraryStore;
class StoppedThreads;
class VornaLegalDocumentSheet;
class VornaUpdateManager;

class HomeScreen : public QWidget {
  Q_OBJECT

 public:
  using OpenProject = std::function<void(ProjectStorageManager)>;

  static constexpr int kMinimumWidth = 980;
  static constexpr int kMinimumHeight = 680;
  static constexpr int kLogoHeight = 88;
  static const QString libraryUnavailableMessage;

  HomeScreen(std::shared_ptr<ProjectLibraryStore> libraryStore, VornaUpdateManager& updateManager, const AppInfo& info,
             FileRevealer& revealer, std::shared_ptr<StoppedThreads> stoppedListings, OpenProject onOpenProject,
             QWidget* parent = nullptr);
  ~HomeScreen() override;

  // Starts listing the projects (see above); returns at once.
  void loadProjects();
  // Whether a listing runs; its rows are not in `projects()` yet.
  bool isListing() const { return listing_ != nullptr; }
  void createProject();
  void openProject(const std::string& id);
  // A project handed over for opening turned out not to open (`problem` says why): says so,
  // as for a project listed as not opening, and lists the projects again.
  void reportOpenFailure(const QString& problem);
  void toggleSelection(const std::string& id);
  void selectAll();
  void clearSelection();
  void deleteSelectedProjects();
  QString deleteConfirmationMessage() const;
  void renameProject(const std::string& id, const QString& newName);
  void showInFileManager(const std::string& id);

  const std::vector<SavedProjectSummary>& projects() const { return projects_; }
  const std::set<std::string>& selectedProjectIDs() const { return selectedProjectIDs_; }
  bool isSelecting() const { return !selectedProjectIDs_.empty(); }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  std::optional<VornaLegalDocument> selectedLegalDocument() const { return selectedLegalDocument_; }

  // For tests: what a user sees and clicks.
  QPushButton* createButton() const { return createButton_; }
  QPushButton* updateButton() const { return updateButton_; }
  QWidget* legalSupportMenu() const { return legalMenu_; }
  QWidget* logo() const { return logo_; }
  QLabel* countPill() const { return countPill_; }
  QWidget* selectionToolbar() const { return toolbar_; }
  QPushButton* selectAllButton() const { return selectAllButton_; }
  QPushButton* clearButton() const { return clearButton_; }
  QPushButton* allButton() const { return allButton_; }
  QPushButton* deleteButton() const { return deleteButton_; }
  QWidget* emptyStatePanel() const { return emptyPanel_; }
  ProjectGrid* grid() const { return grid_; }
  QScrollArea* scrollArea() const { return scrollArea_; }
  QMessageBox* errorAlert() const { return errorAlert_; }
  QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }
  VornaLegalDocumentSheet* legalSheet() const { return legalSheet_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* makeHeader(const AppInfo& info);
  QWidget* makeProjectsHeader();
  bool requireLibrary();
  void reportCurrentFailure();
  void setErrorMessage(const QString& message);
  void presentDeleteConfirmation();
  void presentLegalDocument(VornaLegalDocument document);
  void updateUpdateButton();
  void refreshProjects();
  void refreshSelection();
  // Stops a listing under way and drops its rows; returns at once (see above).
  void stopListing();
  // Main thread: takes the rows or the failure of the listing that has just ended.
  void finishListing(std::vector<SavedProjectSummary> listed, std::exception_ptr failure);
  // The listed project with this id, if any.
  const SavedProjectSummary* listedProject(const std::string& id) const;

  std::shared_ptr<ProjectLibraryStore> libraryStore_;
  VornaUpdateManager& updateManager_;
  const AppInfo& info_;
  FileRevealer& revealer_;
  std::shared_ptr<StoppedThreads> stoppedListings_;
  OpenProject onOpenProject_;

  std::vector<SavedProjectSummary> projects_;
  std::set<std::string> selectedProjectIDs_;
  std::optional<QString> errorMessage_;
  std::optional<VornaLegalDocument> selectedLegalDocument_;

  QPushButton* updateButton_ = nullptr;
  QWidget* legalMenu_ = nullptr;
  QWidget* logo_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QLabel* countPill_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QPushButton* selectAllButton_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QPushButton* allButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QPushButton* createButton_ = nullptr;
  QWidget* emptyPanel_ = nullptr;
  ProjectGrid* grid_ = nullptr;
  QMessageBox* errorAlert_ = nullptr;
  QMessageBox* deleteConfirmation_ = nullptr;
  VornaLegalDocumentSheet* legalSheet_ = nullptr;

  MainThreadQueue listingResults_;
  std::uint64_t listingGeneration_ = 0;  // the listing whose rows are awaited
  // The listing under way, if any; when stopped (at the latest when the screen goes), its
  // thread goes to `stoppedListings_`.
  struct Listing;
  std::unique_ptr<Listing> listing_;
};

}  // namespace vorna
