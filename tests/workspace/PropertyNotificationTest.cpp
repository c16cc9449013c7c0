// How the workspace model and its owners tell their observers: each property by its own signal, once per real
// change, never for an equal value; always once for an in-place change; doubles that are not
// finite ignored.
#include <gtest/gtest.h>

#include <QImage>
#include <QVariant>
#include <cmath>
#include <limits>

#include "WorkspaceTestSupport.hpp"
#include "workspace/PropertyNotification.hpp"

namespace vorna {
namespace {

using test::PropertySignals;
using test::WorkspaceModelTest;

// NaN compares unequal even to itself, so a setter that tested nothing but "differs from the
// stored value" would take it as new on each write. That is why the double properties need a
// finiteness test as well as a comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Adds nothing to the shared model fixture; it gives these tests a suite name of their own.
class PropertyNotificationTest : public WorkspaceModelTest {};

// A value that differs from the initial one, for every property.
struct ChangeCase {
  // Must match the declared property name exactly: it is the lookup key in holderOf, the argument
  // to setProperty() and the name expected in the recorded signals.
  const char* property;
  // Wrapped with QVariant::fromValue so that it carries the property's own C++ type, which
  // setProperty() and the QVariant comparisons depend on. An empty optional wrapped this way is
  // still a typed value, not an invalid QVariant.
  QVariant value;
};

// Builds the rows for the per-property test, which writes each value and reads it back. A new
// property needs a row here, with a value unequal to what a fresh model holds, or that test stops
// at one of its assertions.
std::vector<ChangeCase> changeCases() {
  SourceDefinition camera = SourceDefinition::placeholder(SourceID::source1);
  camera.kind = SourceKind::cameraCapture;
  camera.displayName = "Camera";
  ProjectMetadata header;
  header.projectName = "Renamed";
  TimelineProject timeline = TimelineProject::empty();
  timeline.duration = 4;
  CompositionState composition;
  composition.isInverted = true;
  CaptureSourceOption option;
  option.displayName = "Display 1";
  // One random id serves several rows. It names nothing in the timeline built above, so the
  // selection setters have to store an id as given for the read-back to match.
  const Uuid id = Uuid::random();
  QImage image(4, 4, QImage::Format_ARGB32);
  // A QImage built from a size starts with uninitialised pixels, so it is filled before use.
  image.fill(Qt::red);
  // Some values look like defaults but are the changed state: three flags are written false and
  // exportDraftDirectory is written empty, so a fresh model must hold the opposite. editRangeEnd
  // gets 0.0, which differs from an empty optional, and it is stored although editRangeStart is
  // already 1.0: the setters do not put the two points in order.
  return {
      {"recordingState", QVariant::fromValue(RecordingState::paused)},
      {"elapsedTime", QVariant::fromValue(1.5)},
      {"compositionState", QVariant::fromValue(composition)},
      {"projectMetadata", QVariant::fromValue(header)},
      {"source1", QVariant::fromValue(camera)},
      {"source2", QVariant::fromValue(SourceDefinition::placeholder(SourceID::source1))},
      {"selectedAudioInput", QVariant::fromValue(std::optional<AudioInputDefinition>({"mic", "Microphone"}))},
      {"sourceOptions", QVariant::fromValue(CaptureSourceOptions{option})},
      {"sourceOptionNotes",
       QVariant::fromValue(SourceOptionNotes{{SourceKind::windowCapture, "This desktop shares displays only."}})},
      {"audioInputOptions", QVariant::fromValue(AudioInputOptions{{"mic", "Microphone"}})},
      {"isRefreshingSourceOptions", QVariant::fromValue(true)},
      {"timeline", QVariant::fromValue(timeline)},
      {"isSafeZonesVisible", QVariant::fromValue(false)},
      {"isTransitionPreviewVisible", QVariant::fromValue(false)},
      {"isRecordCountdownEnabled", QVariant::fromValue(false)},
      {"recordCountdownValue", QVariant::fromValue(std::optional<int>(3))},
      {"playbackTime", QVariant::fromValue(2.25)},
      {"isPlaybackPlaying", QVariant::fromValue(true)},
      {"selectedActionID", QVariant::fromValue(std::optional<Uuid>(id))},
      {"selectedActionBlockID", QVariant::fromValue(std::optional<std::string>("block"))},
      {"selectedShapeID", QVariant::fromValue(std::optional<Uuid>(id))},
      {"selectedSegmentID", QVariant::fromValue(std::optional<Uuid>(id))},
      {"selectedSegmentIDs", QVariant::fromValue(UuidSet{id})},
      {"editRangeStart", QVariant::fromValue(std::optional<double>(1.0))},
      {"editRangeEnd", QVariant::fromValue(std::optional<double>(0.0))},
      {"rangeEditDestinationOverlay", QVariant::fromValue(std::optional<RangeEditDestinationOverlay>(
                                          RangeEditDestinationOverlay{TimelineActionLane::layout(), {}, composition}))},
      {"rawAssets", QVariant::fromValue(RawRecordingAssets{RawRecordingAsset{}})},
      {"audioAssets", QVariant::fromValue(AudioRecordingAssets{AudioRecordingAsset{}})},
      {"audioWaveformSamples", QVariant::fromValue(AudioWaveformSamples{{id, {0.5f}}})},
      {"audioWaveformDurations", QVariant::fromValue(AudioWaveformDurations{{id, 2.0}})},
      {"isAudioMuted", QVariant::fromValue(true)},
      {"sourcePreviewFrames",
       QVariant::fromValue(SourcePreviewFrames{{SourceID::source1, {SourceID::source1, image}}})},
      {"livePreviewUnavailableSourceIDs", QVariant::fromValue(SourceIDSet{SourceID::source2})},
      {"sourcePreviewErrorMessages", QVariant::fromValue(SourceMessages{{SourceID::source2, "Gone."}})},
      {"isPreparingRecording", QVariant::fromValue(true)},
      {"activeControlledSource", QVariant::fromValue(std::optional<SourceID>(SourceID::source2))},
      {"windowStageStatus", QVariant::fromValue(std::string("Window staged"))},
      {"autosaveStatus", QVariant::fromValue(std::string("Autosaved"))},
      {"captureStatus", QVariant::fromValue(std::string("Recording"))},
      {"frameLossStatus", QVariant::fromValue(std::string("Dropped frames: Display 1 3 of 90 (3.3%)"))},
      {"exportStatus", QVariant::fromValue(std::string("Exporting 5%"))},
      {"exportProgress", QVariant::fromValue(0.05)},
      {"exportedVideoURLs", QVariant::fromValue(FileURLs{"/tmp/out.mp4"})},
      {"isExporting", QVariant::fromValue(true)},
      {"isExportResultPresented", QVariant::fromValue(true)},
      {"isExportFormPresented", QVariant::fromValue(true)},
      {"exportDraftName", QVariant::fromValue(std::string("My video"))},
      {"exportDraftDirectory", QVariant::fromValue(std::optional<std::filesystem::path>())},
      {"exportDraftPreset", QVariant::fromValue(ExportPreset::maxQuality)},
      {"exportDraftMode", QVariant::fromValue(ExportMode::chunks)},
      {"hasRecoveredAutosave", QVariant::fromValue(true)},
      {"isRecoveryDialogPresented", QVariant::fromValue(true)},
      {"recoveryDialogTitle", QVariant::fromValue(std::string("Recovered"))},
      {"recoveryDialogMessage", QVariant::fromValue(std::string("2 files are missing."))},
      {"missingRecoveredAssetCount", QVariant::fromValue(2)},
  };
}

// Works through Qt's meta-object system rather than the typed setters, so the list of properties
// comes from the classes themselves and can be checked against changeCases(). The model is not
// rebuilt between rows: each case runs on the values that earlier rows left behind, and its own
// value must still be a change at that point.
TEST_F(PropertyNotificationTest, EachPropertySignalsItsOwnRealChangesOnly) {
  const auto model = makeModel();
  const std::vector<QObject*> holders = test::propertyHolders(*model);
  // Listens to all the holders at once, so a signal sent by the wrong owner is recorded too.
  PropertySignals announced(holders);
  // The object that holds each property: the model or one of its owners, never two.
  std::map<std::string, QObject*> holderOf;
  for (QObject* holder : holders) {
    const QMetaObject* meta = holder->metaObject();
    // Starting at propertyOffset() skips inherited properties such as QObject's objectName, which
    // have no row in changeCases().
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
      // emplace() reports false when the name is already in the map, which catches two holders
      // declaring the same property.
      ASSERT_TRUE(holderOf.emplace(meta->property(i).name(), holder).second) << meta->property(i).name();
    }
  }
  const auto cases = changeCases();
  // A property declared without a row, or a row left over after a property was removed, makes the
  // counts differ and ends the test before any value is written.
  ASSERT_EQ(cases.size(), holderOf.size());

  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.property);
    // Checked first because at() below would throw on an unknown name.
    ASSERT_EQ(holderOf.count(c.property), 1u);
    QObject& holder = *holderOf.at(c.property);
    // Drops what the previous row recorded, so the counts below start from zero.
    announced.clear();
    // The value it holds, written again: nothing is told.
    ASSERT_TRUE(holder.setProperty(c.property, holder.property(c.property)));
    EXPECT_TRUE(announced.signalled().empty());

    // Another value: this property is told once, and no other.
    ASSERT_NE(holder.property(c.property), c.value);
    // setProperty() returns false for a name that is not a declared property, or for a value it
    // cannot convert, so the result is asserted along with the stored value.
    ASSERT_TRUE(holder.setProperty(c.property, c.value));
    EXPECT_EQ(holder.property(c.property), c.value);
    // Compares the whole map, so a second signal for this property or a single one for another
    // fails here.
    EXPECT_EQ(announced.signalled(), (std::map<std::string, int>{{c.property, 1}}));

    // The same value once more: nothing more.
    ASSERT_TRUE(holder.setProperty(c.property, c.value));
    // The count still includes the write above, so 1 means that the repeat added nothing.
    EXPECT_EQ(announced.count(c.property), 1);
  }
}

TEST_F(PropertyNotificationTest, AStatusTextAlreadyShownIsNotAnnounced) {
  const auto model = makeModel();
  PropertySignals announced(test::propertyHolders(*model));
  // These texts must equal what a fresh model already shows; otherwise the first write would count
  // as a change.
  model->sources().setWindowStageStatus("Stage ready");
  model->restore().setAutosaveStatus("Autosave ready");
  EXPECT_TRUE(announced.signalled().empty());

  model->sources().setWindowStageStatus("Window staged");
  model->sources().setWindowStageStatus("Window staged");
  model->sources().setWindowStageStatus("Stage ready");
  // Three writes, two changes: to "Window staged", a repeat that is ignored, then back to "Stage
  // ready". The comparison is with the current value, so returning to the starting text counts.
  EXPECT_EQ(announced.signalled(), (std::map<std::string, int>{{"windowStageStatus", 2}}));
}

TEST_F(PropertyNotificationTest, ATimelineThatDiffersOnlyInItsUpdateDateIsAnnounced) {
  const auto model = makeModel();
  PropertySignals announced(test::propertyHolders(*model));
  TimelineProject stamped = model->timeline();
  // Changes the local copy alone, by one second. The timeline's equality has to take updatedAt
  // into account, or the setter would drop this write.
  stamped.updatedAt = stamped.updatedAt.addingSeconds(1);
  model->setTimeline(stamped);
  EXPECT_EQ(announced.count("timeline"), 1);

  model->setTimeline(stamped);
  EXPECT_EQ(announced.count("timeline"), 1);
}

TEST_F(PropertyNotificationTest, EveryNewPreviewImageIsAnnouncedEvenWithTheSamePixels) {
  const auto model = makeModel();
  PropertySignals announced(test::propertyHolders(*model));
  QImage first(8, 8, QImage::Format_ARGB32);
  first.fill(Qt::blue);
  QImage second(8, 8, QImage::Format_ARGB32);
  second.fill(Qt::blue);
  // QImage's == compares contents, so this shows that pixel equality could not tell the two images
  // apart. The frame comparison has to go by which image it is.
  ASSERT_EQ(first, second) << "same pixels";

  model->previews().setSourcePreviewFrames({{SourceID::source1, {SourceID::source1, first}}});
  model->previews().setSourcePreviewFrames({{SourceID::source1, {SourceID::source1, second}}});
  EXPECT_EQ(announced.count("sourcePreviewFrames"), 2) << "a second image of the same slot";

  // A copy of the image held is the same image: nothing new to show.
  const QImage copy = second;
  // Copying a QImage shares its data until one side is modified, so this frame still refers to the
  // image already held and the count stays at 2.
  model->previews().setSourcePreviewFrames({{SourceID::source1, {SourceID::source1, copy}}});
  EXPECT_EQ(announced.count("sourcePreviewFrames"), 2);
}

TEST_F(PropertyNotificationTest, AnEqualCompositionIsNotAnnounced) {
  const auto model = makeModel();
  PropertySignals announced(test::propertyHolders(*model));
  // A separately built object that equals the initial composition by value, so the setter compares
  // contents and not object identity.
  model->setCompositionState(CompositionState::defaultState());
  EXPECT_EQ(announced.count("compositionState"), 0);

  CompositionState zoomed = CompositionState::defaultState();
  zoomed.source2Zoom = ZoomLevel::oneFifty;
  model->setCompositionState(zoomed);
  model->setCompositionState(zoomed);
  // One differing field, source2Zoom, is enough for a change; the second, identical write adds
  // nothing.
  EXPECT_EQ(announced.count("compositionState"), 1);
}

// Every double property and both In/Out points keep their value when given one that is not
// finite: the documents refuse such numbers, so one would make every later save fail.
TEST_F(PropertyNotificationTest, DoublesThatAreNotFiniteAreIgnored) {
  const auto model = makeModel();
  model->setElapsedTime(3);
  model->playback().setPlaybackTime(2);
  model->exports().setExportProgress(0.5);
  model->editing().setEditRangeStart(1.0);
  model->editing().setEditRangeEnd(2.0);
  // Created after the starting values are set, so those writes are not counted. The values are
  // nonzero, so a bad number that reset a property to zero would show in the checks below.
  PropertySignals announced(test::propertyHolders(*model));

  for (const double bad : {kNaN, kInfinity, -kInfinity}) {
    model->setElapsedTime(bad);
    model->playback().setPlaybackTime(bad);
    model->exports().setExportProgress(bad);
    model->editing().setEditRangeStart(bad);
    model->editing().setEditRangeEnd(bad);
    // The generic route must refuse the number as well. setProperty() still returns true, because
    // that result speaks of the property and its type, not of whether the setter kept the value.
    ASSERT_TRUE(model->setProperty("elapsedTime", QVariant::fromValue(bad)));
  }
  EXPECT_TRUE(announced.signalled().empty());
  // Silence alone would not prove the writes were ignored, since a value could be stored without a
  // signal; the stored values are read back too.
  EXPECT_EQ(model->elapsedTime(), 3);
  EXPECT_EQ(model->playback().playbackTime(), 2);
  EXPECT_EQ(model->exports().exportProgress(), 0.5);
  EXPECT_EQ(model->editing().editRangeStart(), 1.0);
  EXPECT_EQ(model->editing().editRangeEnd(), 2.0);

  // Clearing an In/Out point is no number at all, and is taken.
  model->editing().setEditRangeStart(std::nullopt);
  EXPECT_EQ(model->editing().editRangeStart(), std::nullopt);
  // The count covers the loop as well, so 1 means that clearing the point was announced and the
  // three refused numbers were not.
  EXPECT_EQ(announced.count("editRangeStart"), 1);
}

// The helpers behind every property, on a plain value.
TEST(PropertyNotificationHelpersTest, StoreComparesAndInPlaceAlwaysNotifies) {
  // A running total across the three helpers: 1 after the compared stores, 3 after the in-place
  // changes, 4 after the finite store.
  int notified = 0;
  const auto notify = [&] { ++notified; };

  std::string text = "a";
  // The return value tells whether the new value was stored, and notify runs in that case alone.
  EXPECT_FALSE(storeIfChanged(text, std::string("a"), notify));
  EXPECT_TRUE(storeIfChanged(text, std::string("b"), notify));
  EXPECT_EQ(text, "b");
  EXPECT_EQ(notified, 1);

  // In place: no comparison, one notification per change, also when nothing changed.
  CompositionState composition;
  mutateInPlace(
      composition, [](CompositionState& c) { c.source1Visible = false; }, notify);
  mutateInPlace(
      composition, [](CompositionState& c) { c.source1Visible = false; }, notify);
  EXPECT_FALSE(composition.source1Visible);
  // Both calls counted, 1 + 2 = 3, although the second one set a flag that was already false.
  EXPECT_EQ(notified, 3);

  double seconds = 1;
  EXPECT_FALSE(storeFiniteIfChanged(seconds, kNaN, notify));
  // Negative numbers are finite and are stored without clamping: the rule concerns NaN and the
  // infinities, not the range.
  EXPECT_TRUE(storeFiniteIfChanged(seconds, -0.5, notify));
  EXPECT_EQ(seconds, -0.5);
  EXPECT_EQ(notified, 4);
}

}  // namespace
}  // namespace vorna
