/*
 * Holds the recovery stage, the question to ask and at most one held save. A save goes through
 * `admitSave`, which holds it while an answer is awaited; `restored` hands it back when there is
 * nothing to ask, while `continued` and `reset` drop it.
 */
#include "workspace/PackageRecovery.hpp"

#include <utility>

#include "workspace/WorkspaceRecovery.hpp"

namespace vorna {

void PackageRecovery::packageUnreadable(std::string why) { loadFailure_ = std::move(why); }

std::optional<bool> PackageRecovery::restored(std::optional<Question> question) {
  question_ = std::move(question);
  if (question_) {
    stage_ = Stage::awaitingAnswer;
    return std::nullopt;
  }
  stage_ = Stage::settled;
  // The exchange empties the held save, so it is handed out once.
  return std::exchange(heldSave_, std::nullopt);
}

std::string PackageRecovery::questionText(int missingAssetCount) const {
  if (stage_ != Stage::awaitingAnswer || !question_) return {};
  std::string text =
      recoveryDialogMessage(question_->record, missingAssetCount, question_->recoveredUpTo, question_->takeFiles);
  if (!question_->fallbackText.empty()) text += " " + question_->fallbackText;
  return text;
}

bool PackageRecovery::admitSave(bool needsRecovery) {
  if (loadFailure_) return false;
  if (!awaitsAnswer()) return true;
  // Several held saves merge into one: after false and then true, the held flag is true and stays
  // so.
  heldSave_ = heldSave_.value_or(false) || needsRecovery;
  return false;
}

std::vector<std::string> PackageRecovery::continued() {
  // No dialog asks before the take is read: the answer is still to come.
  if (stage_ == Stage::readingTake) return {};
  // The list is moved out before the question is cleared below.
  std::vector<std::string> files = question_ ? std::move(question_->takeFiles.unplayable) : std::vector<std::string>{};
  question_.reset();
  heldSave_.reset();
  stage_ = Stage::settled;
  return files;
}

void PackageRecovery::reset() {
  stage_ = Stage::settled;
  heldSave_.reset();
  question_.reset();
}

}  // namespace vorna
