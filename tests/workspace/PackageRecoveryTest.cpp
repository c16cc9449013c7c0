// What an opened project's recovery waits for and what its package may be given meanwhile, on
// its own: saves held while the answer is awaited, closing that leaves the package alone, and
// the files that only Continue deletes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "workspace/PackageRecovery.hpp"

namespace vorna {
namespace {

// The two file lists are treated differently: the unplayable one is what `continued()` hands back
// for deletion, while the unreadable one is only mentioned in the question and its file is kept.
PackageRecovery::Question interruptedSession() {
  PackageRecovery::Question question;
  question.record.projectName = "Demo";
  question.record.needsRecovery = true;
  question.recoveredUpTo = 3.2;
  question.takeFiles.unplayable = {"Assets/audio-1.m4a"};
  question.takeFiles.unreadable = {{"Assets/a-source2.mp4", "Permission denied"}};
  return question;
}

// Each row runs one object through the whole sequence: idle, reading the take, the take read with
// or without a question, then Continue.
TEST(PackageRecoveryTest, SavesAreHeldAndClosingLeavesThePackageUntilTheAnswer) {
  const struct {
    const char* what;
    std::optional<PackageRecovery::Question> question;  // what the dialog asks once the take is read
    // Each entry is the argument of one `admitSave` call made while the take is read. All of them
    // are refused at that moment and remembered as at most one held save.
    std::vector<bool> savesWhileReading;
    // Empty means no save is to be made now. Otherwise the value says whether the held save
    // carries the record, and a single request for it is enough: {false, true, false} gives true.
    std::optional<bool> madeWhenRead;  // the held save made once the take is read
  } cases[] = {
      {"no question, nothing held", std::nullopt, {}, std::nullopt},
      {"no question: the held saves are made as one, with the record", std::nullopt, {false, true, false}, true},
      {"no question: without the record when none asked for it", std::nullopt, {false, false}, false},
      {"a question: the held saves wait for the answer", interruptedSession(), {true, false}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackageRecovery recovery;
    EXPECT_TRUE(recovery.admitSave(false)) << "nothing awaited yet";
    recovery.startReadingTake();
    EXPECT_TRUE(recovery.isReadingTake());
    EXPECT_TRUE(recovery.awaitsAnswer());
    EXPECT_FALSE(recovery.closingMayWritePackage()) << "closing while the take is read";
    for (const bool needsRecovery : c.savesWhileReading) EXPECT_FALSE(recovery.admitSave(needsRecovery));

    EXPECT_EQ(recovery.restored(c.question), c.madeWhenRead);
    EXPECT_FALSE(recovery.isReadingTake());
    EXPECT_EQ(recovery.awaitsAnswer(), c.question.has_value());
    EXPECT_EQ(recovery.closingMayWritePackage(), !c.question) << "closing with the dialog up";
    // With a question open this call is refused as well, so a save is held when Continue comes.
    // The last check of the loop relies on that to show that Continue dropped it.
    EXPECT_EQ(recovery.admitSave(false), !c.question);

    // Continue: the files it deletes, once; the held save is of no use any more.
    const std::vector<std::string> deleted = recovery.continued();
    EXPECT_EQ(deleted, c.question ? c.question->takeFiles.unplayable : std::vector<std::string>{});
    EXPECT_FALSE(recovery.awaitsAnswer());
    EXPECT_TRUE(recovery.admitSave(false));
    EXPECT_TRUE(recovery.closingMayWritePackage());
    // The list is handed out once, so a repeated Continue cannot ask for the same files to be
    // deleted again.
    EXPECT_TRUE(recovery.continued().empty());
    EXPECT_EQ(recovery.restored(std::nullopt), std::nullopt) << "no held save was kept";
  }
}

TEST(PackageRecoveryTest, ContinueBeforeTheTakeIsReadAnswersNothing) {
  PackageRecovery recovery;
  recovery.startReadingTake();
  // Continue has no question to answer yet, so it must neither end the reading nor use up the
  // list, which is still returned in full after `restored` has raised the question.
  EXPECT_TRUE(recovery.continued().empty());
  EXPECT_TRUE(recovery.isReadingTake()) << "the dialog is still to come";
  EXPECT_FALSE(recovery.admitSave(true));
  EXPECT_EQ(recovery.restored(interruptedSession()), std::nullopt);
  EXPECT_EQ(recovery.continued(), std::vector<std::string>{"Assets/audio-1.m4a"});
}

TEST(PackageRecoveryTest, ADiscardForgetsWhatTheOldProjectWaitedFor) {
  for (const bool whileReading : {true, false}) {
    SCOPED_TRACE(whileReading ? "while the take is read" : "with the dialog up");
    PackageRecovery recovery;
    recovery.startReadingTake();
    // Holds a save that asks for the record, so the final check fails if `reset()` leaves it
    // behind.
    EXPECT_FALSE(recovery.admitSave(true));
    if (!whileReading) recovery.restored(interruptedSession());
    recovery.reset();
    EXPECT_FALSE(recovery.isReadingTake()) << "the reading's answers concern the old project";
    EXPECT_FALSE(recovery.awaitsAnswer());
    EXPECT_TRUE(recovery.closingMayWritePackage());
    EXPECT_TRUE(recovery.continued().empty()) << "no file of the old project is deleted";
    EXPECT_EQ(recovery.restored(std::nullopt), std::nullopt) << "no held save of the old project";
  }
}

TEST(PackageRecoveryTest, AnUnreadablePackageIsNeverWritten) {
  PackageRecovery recovery;
  recovery.packageUnreadable("The given data was not valid JSON.");
  EXPECT_EQ(recovery.packageLoadFailure(), "The given data was not valid JSON.");
  EXPECT_FALSE(recovery.admitSave(false));
  EXPECT_FALSE(recovery.closingMayWritePackage());
  EXPECT_FALSE(recovery.awaitsAnswer()) << "nothing to answer";
  // Unlike a pending answer, the load failure outlives `reset()`: saving and writing on close stay
  // barred. Saves refused for this reason are not held either, so `restored` has none to give back
  // afterwards.
  recovery.reset();
  EXPECT_FALSE(recovery.admitSave(true));
  EXPECT_FALSE(recovery.closingMayWritePackage());
  EXPECT_EQ(recovery.restored(std::nullopt), std::nullopt) << "nothing was held";
}

TEST(PackageRecoveryTest, TheQuestionIsToldAgainWithANewCount) {
  PackageRecovery recovery;
  EXPECT_EQ(recovery.questionText(1), "") << "no question";
  PackageRecovery::Question question = interruptedSession();
  question.fallbackText = "Its workspace document could not be read.";
  recovery.restored(question);
  // The count is passed in with each call and not stored with the question, so the text can be
  // built again when it changes. The 3.2 recovered seconds read as 00:03, and files appear by name
  // without their Assets folder.
  EXPECT_EQ(recovery.questionText(2),
            "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
            "continue without losing timeline work. The interrupted chunk was recovered up to 00:03. 2 raw media "
            "files were unavailable or unfinished. Playback or export may show placeholders for those segments. The "
            "file audio-1.m4a does not play and was left out; Continue deletes the file. The file a-source2.mp4 could "
            "not be read (Permission denied) and was kept. Its workspace document could not be read.");
  recovery.continued();
  EXPECT_EQ(recovery.questionText(2), "") << "answered";
}

}  // namespace
}  // namespace vorna
