#pragma once

// What the recovery of an opened project still waits for, and what its package may be given
// meanwhile: the rules by which the workspace's saves, its close and the recovery dialog's
// answers go together. Main thread only; a value of the restore owner (WorkspaceRestore.hpp),
// which applies the restore itself.
//
//   settled ── startReadingTake ──> readingTake ── restored(question) ──> awaitingAnswer
//      ^                                 │                                     │
//      └──── restored(no question) ──────┘                                     │
//      └──── continued() (Continue) ───────────────────────────────────────────┘
//      └──── reset() (Discard, a new project) ── from any stage
//
// While the answer is awaited (the interrupted take's files are being read, or the recovery
// dialog asks about an interrupted session) the package on disk stays as the interrupted
// session left it: its recovery record asks for recovery and its records name the take's
// files as they were recorded, so that whoever opens it next restores the take the same way
// and asks again. Nothing writes it then: a save asked for is held (with the recovery record
// when any that was held asked for it), and closing neither saves nor deletes the package.
// Continue ends the wait: the caller saves, and deletes the take's files that the dialog said
// Continue deletes. Discard deletes the package.
//
// A package whose documents could not be read is never written, nor deleted as empty, by this
// workspace: they may still hold the project.

#include <QFuture>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/ProjectRecoveryMetadata.hpp"
#include "workspace/InterruptedTake.hpp"

namespace vorna {

class PackageRecovery {
 public:
  // What the recovery dialog asks about an interrupted session, kept so that its message can
  // be told again with another count of missing files (`recoveryDialogMessage`).
  struct Question {
    ProjectRecoveryMetadata record;
    // The timeline time where the kept take ends; none: the take was discarded.
    std::optional<double> recoveredUpTo;
    // The interrupted take's files that were left out or kept.
    PlayableTake takeFiles;
    // Said after the message: which fallback document the package was opened from, and why.
    std::string fallbackText;
  };

  // The package's documents could not be read, for `why` (the error's text). For good.
  void packageUnreadable(std::string why);
  const std::optional<std::string>& packageLoadFailure() const { return loadFailure_; }

  // The interrupted take's files are being read (marked before the restore's task starts:
  // its first steps run at once).
  void startReadingTake() { stage_ = Stage::readingTake; }
  // Keeps the future that finishes once the restore's task has ended, whichever way.
  void keepTakeReading(QFuture<void> reading) { reading_ = std::move(reading); }
  bool isReadingTake() const { return stage_ == Stage::readingTake; }
  // The latest reading's future; not valid when no reading was started.
  const QFuture<void>& takeReading() const { return reading_; }

  // The restore is applied and the dialog raised, or not: with a `question` the answer is
  // awaited from now on. Returns the held save, to be made now: none while the answer is
  // awaited, or when no save was held.
  std::optional<bool> restored(std::optional<Question> question);
  // Whether the answer is still awaited: the take is being read, or the dialog asks.
  bool awaitsAnswer() const { return stage_ != Stage::settled; }
  // The dialog's message for `missingAssetCount` unavailable raw files; empty unless the
  // dialog asks.
  std::string questionText(int missingAssetCount) const;

  // Whether a save asked for now may write the package: not while the answer is awaited (the
  // save is then held), never for an unreadable package (nothing is held).
  bool admitSave(bool needsRecovery);
  // Whether closing may write the package (its last save, or the deletion of an empty one).
  bool closingMayWritePackage() const { return !loadFailure_ && !awaitsAnswer(); }

  // Continue: the answer is given. Returns the take's files that were read and hold no
  // playable media, for the caller to delete; a held save is dropped (the caller saves).
  // Nothing while the take is being read: no dialog asks yet.
  std::vector<std::string> continued();
  // Discard, or a new project: nothing awaited, held or to delete any more (a reading still
  // under way concerns the old project). An unreadable package stays unreadable.
  void reset();

 private:
  enum class Stage { settled, readingTake, awaitingAnswer };

  Stage stage_ = Stage::settled;
  std::optional<std::string> loadFailure_;
  QFuture<void> reading_;
  std::optional<bool> heldSave_;  // the recovery flag of the held save; none: none held
  std::optional<Question> question_;
};

}  // namespace vorna
