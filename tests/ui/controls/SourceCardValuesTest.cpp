/*
 * Checks the pure functions that turn a composition into what a source card shows: its split
 * share, the field a chosen share is written to, and the aspect ratios of its picture and of its
 * slot. Each test builds plain values and compares results directly, with no widgets or event
 * loop. The split test runs in steps on one composition, so its later checks depend on the earlier
 * writes.
 */
#include <gtest/gtest.h>

#include "document/LayoutInstructions.hpp"
#include "ui/controls/SourceCardValues.hpp"

namespace vorna {
namespace {

TEST(SourceCardValues, AnInvertedCardShowsAndWritesItsOwnShare) {
  CompositionState composition;
  composition.isInverted = true;
  composition.setPercent(SplitValue::seventyFive, SourceID::source2);  // source 1 on the lower 25
  ASSERT_EQ(composition.source1Percent, SplitValue::twentyFive);
  EXPECT_EQ(cardSplit(composition, SourceID::source1), SplitValue::seventyFive);
  EXPECT_EQ(cardSplit(composition, SourceID::source2), SplitValue::twentyFive);

  // Choosing 75 on the Source 1 card writes the field that card shows.
  composition.setPercent(SplitValue::seventyFive, splitTarget(composition, SourceID::source1));
  // Had the write gone to source 1's own field, the two percents would be swapped here, since
  // setting one slot's share also sets the other's.
  EXPECT_EQ(composition.source2Percent, SplitValue::seventyFive);
  EXPECT_EQ(composition.source1Percent, SplitValue::twentyFive);
  EXPECT_EQ(cardSplit(composition, SourceID::source1), SplitValue::seventyFive);

  // Only the flag changes; the stored percents stay, so the Source 1 card now reads
  // source1Percent, 25.
  composition.isInverted = false;
  EXPECT_EQ(splitTarget(composition, SourceID::source1), SourceID::source1);
  EXPECT_EQ(cardSplit(composition, SourceID::source1), composition.source1Percent);
}

TEST(SourceCardValues, SourceAspectRatioByLiveFrameThenClipThenKind) {
  struct Case {
    const char* what;
    // A present but null QImage is 0 x 0 and has no ratio, so it must fall through like nullopt.
    std::optional<QImage> frame;
    std::optional<double> clip;
    std::optional<SourceKind> kind;
    double ratio;
  };
  // In the first two rows the lower-ranked inputs imply another ratio, so a wrong precedence
  // fails: the frame gives 16/9 against 4/3, the clip 2.0 against the camera's 4/3.
  const std::vector<Case> cases = {
      {"live frame first", QImage(1920, 1080, QImage::Format_RGB32), 4.0 / 3, SourceKind::cameraCapture, 1920.0 / 1080},
      {"then the clip", std::nullopt, 2.0, SourceKind::cameraCapture, 2.0},
      {"camera", std::nullopt, std::nullopt, SourceKind::cameraCapture, 4.0 / 3},
      {"display", std::nullopt, std::nullopt, SourceKind::displayCapture, 16.0 / 9},
      {"window", std::nullopt, std::nullopt, SourceKind::windowCapture, 16.0 / 9},
      {"unbound", std::nullopt, std::nullopt, std::nullopt, 1.0},
      {"an empty frame is no frame", QImage(), std::nullopt, SourceKind::displayCapture, 16.0 / 9},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(cardSourceAspectRatio(c.frame, c.clip, c.kind), c.ratio) << c.what;
}

TEST(SourceCardValues, TargetAspectRatioIsTheSlotsFrameOnTheCanvas) {
  CompositionState stacked;
  // The default split is 75/25 of a 1080 x 1920 canvas: heights of 1440 and 480.
  EXPECT_DOUBLE_EQ(cardTargetAspectRatio(stacked, SourceID::source1), 1080.0 / 1440);
  EXPECT_DOUBLE_EQ(cardTargetAspectRatio(stacked, SourceID::source2), 1080.0 / 480);

  CompositionState popup;
  popup.popup = PopupState{};
  const LayoutInstructions layout(popup, Size{1080, 1920});
  // The expected ratio comes from the layout itself, computed on the same canvas size, not from
  // fixed numbers.
  for (const LayoutRenderInstruction& instruction : layout.sources) {
    if (instruction.sourceID != SourceID::source2) continue;
    EXPECT_DOUBLE_EQ(cardTargetAspectRatio(popup, SourceID::source2),
                     instruction.frame.size.width / instruction.frame.size.height);
  }

  CompositionState allToOne;
  allToOne.setPercent(SplitValue::hundred, SourceID::source1);
  // Source 1 takes the full height, leaving source 2 none; a plain 1080.0 / 0 would be infinite.
  const double ratio = cardTargetAspectRatio(allToOne, SourceID::source2);
  EXPECT_TRUE(std::isfinite(ratio)) << "a zero-height frame counts as 1 high";
}

}  // namespace
}  // namespace vorna
