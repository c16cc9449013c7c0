// The audio, Shapes and Aspect sections as a user meets them: the real workspace model with
// the test capture services (the sine source of the test sound server), a package in a
// temporary folder and a scripted image chooser; QTest clicks through the panel; the package
// read back.
#include <gtest/gtest.h>

#include <QGraphicsEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "ControlsTestSupport.hpp"
#include "document/Json.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "ui/controls/AspectControlsView.hpp"
#include "ui/controls/AudioInputPickerContent.hpp"
#include "ui/controls/AudioInputPickerOptionRow.hpp"
#include "ui/controls/AudioInputSectionView.hpp"
#include "ui/controls/ContentUnavailableLabelView.hpp"
#include "ui/controls/ControlCenterModelHost.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/ShapeSwatchButton.hpp"
#include "ui/controls/ShapesSectionView.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SwitchToggle.hpp"
#include "workspace/SourcesTestSupport.hpp"
#include "workspace/WorkspaceFileChoosers.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;

// Hands out the images the test names, one per call.
class QueuedImageChooser final : public WorkspaceFileChoosers {
 public:
  // Answers as a cancelled dialog and leaves `calls` alone, so that the count stands for image
  // requests only.
  QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(std::optional<std::filesystem::path>) override {
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() override {
    // Counted before the queue is looked at, so a request that finds no image left still shows in
    // the count.
    ++calls;
    if (images.empty()) co_return std::nullopt;
    // Copied out before the erase, which would destroy or overwrite the element a reference
    // pointed to.
    auto next = images.front();
    images.erase(images.begin());
    co_return next;
  }
  // Used up from the front. An empty list makes the next request end as if the user had cancelled.
  std::vector<std::filesystem::path> images;
  int calls = 0;
};

// Joins a real workspace model to a shown control center. A test clicks a control, reads the model
// at once, calls settle() before it reads the panel, and reads the package files to see what was
// saved.
class SectionsOnModel : public test::WorkspaceModelTest {
 protected:
  // Declared before the model, whose initializer takes its address. Members are destroyed in
  // reverse order, so the chooser also outlives the model.
  QueuedImageChooser choosers;
  std::unique_ptr<RecordingWorkspaceModel> model = std::make_unique<RecordingWorkspaceModel>(
      RecordingWorkspaceModel::Services{*capture, clock, folders, &choosers, nullptr}, store);
  // Declared after the model so that it goes first: its binding refers to the model.
  std::unique_ptr<ControlCenterView> view;

  // The panel is bound to the model for reading and then connected to it before it is shown, so no
  // test clicks on a panel that is only half wired.
  void SetUp() override {
    test::useVornaStyle();
    view = std::make_unique<ControlCenterView>(controlCenterBinding(*model));
    connectControlCenter(*view, *model);
    view->resize(420, 1500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // A panel that becomes active after a picker opened closes the picker, as any activation
    // change closes popups: the activation is waited for first. Other tests' windows share
    // the test X server and may hold the focus for a moment, so it is asked for, not required.
    view->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(view.get(), 2000));
  }
  // Destroys the panel while the model it is bound to is still whole.
  void TearDown() override { view.reset(); }

  // Finds the one descendant of type T anywhere in the panel. At least one must exist, because the
  // first is returned whatever the count. A fatal ASSERT cannot be used here, since the function
  // returns a value.
  template <class T>
  T& only() {
    const auto found = view->findChildren<T*>();
    EXPECT_EQ(found.size(), 1);
    return *found.front();
  }
  // Lets the panel catch up with the model, because it refreshes from the event loop and not
  // inside the model's setters. Several passes are made so that events posted while one pass runs
  // are handled too.
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The package as written once every autosave handed over has ended.
  bool packageWritten() const {
    // Ending the pending saves first makes both answers firm: after forgetPackage(), true means
    // something saved since then, and false means nothing did.
    model->finishAutosaveNow();
    return std::filesystem::exists(store->paths().workspaceJSON);
  }
  // Gives a later packageWritten() its meaning. Pending saves are ended before the files are
  // removed, as one still running could write them again afterwards. A file that does not exist is
  // no error for remove().
  void forgetPackage() const {
    model->finishAutosaveNow();
    std::filesystem::remove(store->paths().workspaceJSON);
    std::filesystem::remove(store->paths().projectJSON);
  }
  // Reads the project file, which must exist: tests check packageWritten() first or know that a
  // save has been made.
  ProjectMetadata savedMetadata() const {
    model->finishAutosaveNow();
    return json::decodeDocument<ProjectMetadata>(test::readFile(store->paths().projectJSON));
  }
  // Reads the flag from the workspace file, not from the project file that savedMetadata() uses.
  bool savedSafeZones() const {
    model->finishAutosaveNow();
    return json::decodeDocument<WorkspaceAutosaveSnapshot>(test::readFile(store->paths().workspaceJSON))
        .isSafeZonesVisible;
  }
};

// Walks one microphone through three choices: picked, picked again, and cleared. The package is
// removed between them, so each save has to be proved by a new file.
TEST_F(SectionsOnModel, TheAudioPickerListsTheTestMicrophoneAndSavesEachChoice) {
  AudioInputSectionView& audio = only<AudioInputSectionView>();
  EXPECT_EQ(audio.section()->subtitleLabel()->text(), "Off");
  EXPECT_EQ(audio.inputNameLabel()->text(), "No Audio");
  EXPECT_EQ(audio.pickerButton()->symbolName(), "mic");
  EXPECT_EQ(audio.pickerButton()->toolTip(), "Choose audio input");

  // The click only starts a refresh of the source list. The picker opens when that refresh has
  // ended, and until then the button shows the circling arrows and takes no clicks.
  QTest::mouseClick(audio.pickerButton(), Qt::LeftButton);
  ASSERT_TRUE(model->sources().isRefreshingSourceOptions());
  // Refreshes the panel directly. Running the event loop here could let the source refresh end,
  // and the busy state would be gone before it is checked.
  audio.refreshNow();
  EXPECT_EQ(audio.pickerButton()->symbolName(), "arrow.triangle.2.circlepath");
  EXPECT_FALSE(audio.pickerButton()->isEnabled());
  ASSERT_TRUE(runEventsUntil([&] { return audio.pickerContent() != nullptr; }));
  EXPECT_TRUE(view->isAudioInputPickerPresented());
  settle();
  AudioInputPickerContent& picker = *audio.pickerContent();
  EXPECT_EQ(audio.pickerPopover()->width(), 300);
  EXPECT_FALSE(picker.noAudioButton()->isEnabled()) << "nothing selected";
  AudioInputPickerOptionRow* sine = nullptr;
  for (AudioInputPickerOptionRow* row : picker.optionRows()) {
    EXPECT_FALSE(row->isSelected());
    // Matched by a part of the id, since the machine running the test may offer other inputs
    // beside the sine source.
    if (row->input().id.find("vorna_test_sine") != std::string::npos) sine = row;
  }
  ASSERT_NE(sine, nullptr);
  test::saveGrabForReview(test::grabOf(*audio.pickerPopover()), "audio-picker");
  // A copy taken before the click, because the click closes the picker and the row must not be
  // relied on after that.
  const AudioInputDefinition chosen = sine->input();

  QTest::mouseClick(sine, Qt::LeftButton);
  // Read without settle(): the choice reaches the model and the picker closes within the click
  // itself. Only the labels below need the event loop.
  EXPECT_EQ(model->selectedAudioInput(), chosen);
  EXPECT_FALSE(audio.isPickerPresented());
  EXPECT_FALSE(view->isAudioInputPickerPresented());
  ASSERT_TRUE(packageWritten());
  EXPECT_EQ(savedMetadata().audioInput, chosen);
  settle();
  EXPECT_EQ(audio.section()->subtitleLabel()->text(), QString::fromStdString(chosen.displayName));
  EXPECT_EQ(audio.inputNameLabel()->text(), QString::fromStdString(chosen.displayName));

  // The same microphone again: nothing changes, yet it saves and closes.
  forgetPackage();
  // Opened directly and not through the button, so there is no source refresh to wait for and the
  // options listed earlier are still there.
  audio.setPickerPresented(true);
  settle();
  // Fetched anew, because `picker` and its rows belonged to the picker that has closed.
  AudioInputPickerContent& again = *audio.pickerContent();
  AudioInputPickerOptionRow* marked = nullptr;
  for (AudioInputPickerOptionRow* row : again.optionRows())
    if (row->isSelected()) marked = row;
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->input(), chosen);
  // Attached just before the click, so that the earlier choice is not counted. No signal together
  // with a new package shows that saving follows the click and not a change of value.
  QSignalSpy changes(model.get(), &RecordingWorkspaceModel::selectedAudioInputChanged);
  QTest::mouseClick(marked, Qt::LeftButton);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(packageWritten());
  EXPECT_FALSE(audio.isPickerPresented());

  // "No Audio" clears the choice and saves.
  forgetPackage();
  audio.setPickerPresented(true);
  settle();
  // The counterpart of the first opening: the button is enabled now only because an input is
  // selected.
  ASSERT_TRUE(audio.pickerContent()->noAudioButton()->isEnabled());
  QTest::mouseClick(audio.pickerContent()->noAudioButton(), Qt::LeftButton);
  EXPECT_FALSE(model->selectedAudioInput().has_value());
  ASSERT_TRUE(packageWritten());
  EXPECT_FALSE(savedMetadata().audioInput.has_value());
  EXPECT_FALSE(audio.isPickerPresented());
}

// An input with an empty id must count as no input in every place the panel shows or stores it:
// the labels, the row marks, the "No Audio" button and the stored choice.
TEST_F(SectionsOnModel, AnEmptyListAndAnEntryWithoutIdCountAsNoAudio) {
  AudioInputSectionView& audio = only<AudioInputSectionView>();
  // Opened on an empty list: the empty state with the sound-settings hint.
  audio.setPickerPresented(true);
  settle();
  AudioInputPickerContent& picker = *audio.pickerContent();
  ASSERT_TRUE(picker.emptyState()->isVisible());
  EXPECT_EQ(picker.emptyState()->title(), "No audio inputs found");
  EXPECT_EQ(picker.emptyState()->message(),
            "Connect a microphone or check the system sound settings, then open this picker again.");

  // A selected input without an id reads as none; choosing an entry without one stores none.
  model->setSelectedAudioInput(AudioInputDefinition{"", "Ghost"});
  // Set while the picker is open: the same content object has to replace its empty state with two
  // rows, which is why `picker` is used again without being fetched.
  model->sources().setAudioInputOptions(
      {AudioInputDefinition{"", "Ghost"}, AudioInputDefinition{"mic-1", "<i>Desk</i>"}});
  settle();
  EXPECT_EQ(audio.section()->subtitleLabel()->text(), "Off");
  EXPECT_EQ(audio.inputNameLabel()->text(), "No Audio");
  ASSERT_EQ(picker.optionRows().size(), 2u);
  EXPECT_FALSE(picker.emptyState()->isVisible());
  // The row equals the stored selection, name and all, yet it is not marked, since its id is
  // empty.
  EXPECT_FALSE(picker.optionRows()[0]->isSelected());
  EXPECT_FALSE(picker.noAudioButton()->isEnabled());
  // The name must be shown letter for letter. Read as rich text, the tags would vanish and "Desk"
  // would appear in italics.
  EXPECT_EQ(picker.optionRows()[1]->shownName(), "<i>Desk</i>");
  QTest::mouseClick(picker.optionRows()[0], Qt::LeftButton);
  EXPECT_FALSE(model->selectedAudioInput().has_value());
  EXPECT_TRUE(packageWritten());

  // Escape closes without a change.
  audio.setPickerPresented(true);
  settle();
  // Sent to the popover and not to the panel, since the open picker is a window of its own.
  QTest::keyClick(audio.pickerPopover(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(audio.isPickerPresented());
  EXPECT_FALSE(view->isAudioInputPickerPresented());
  EXPECT_FALSE(model->selectedAudioInput().has_value());

  // Chosen while a take runs: saved for recovery.
  model->setRecordingState(RecordingState::recording);
  // Comes after the change of recording state, so any save from that change is ended and removed.
  // The file read below then stems from the choice of microphone.
  forgetPackage();
  audio.setPickerPresented(true);
  settle();
  ASSERT_TRUE(audio.isEnabled());
  QTest::mouseClick(audio.pickerContent()->optionRows()[1], Qt::LeftButton);
  EXPECT_EQ(model->selectedAudioInput(), (AudioInputDefinition{"mic-1", "<i>Desk</i>"}));
  ASSERT_TRUE(packageWritten());
  // The flag is set because the snapshot was written while the recording state was `recording`.
  EXPECT_TRUE(json::decodeDocument<WorkspaceAutosaveSnapshot>(test::readFile(store->paths().workspaceJSON))
                  .recovery.needsRecovery);
}

// Follows one shape from the "plus" button through its kinds, styles and colours, checking the
// model and the marks in the panel after every click.
TEST_F(SectionsOnModel, ShapeToolsFollowTheSelectedShape) {
  ShapesSectionView& shapes = only<ShapesSectionView>();
  IconTileButton* add = shapes.section()->headerActionButton();
  ASSERT_TRUE(add->isVisible());
  EXPECT_EQ(add->toolTip(), "Add shape");
  EXPECT_FALSE(shapes.section()->subtitleLabel()->isVisible());
  EXPECT_FALSE(shapes.tools()->isVisible());

  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(model->laneEditing().selectedShape().has_value());
  settle();
  EXPECT_FALSE(add->isVisible());
  EXPECT_EQ(shapes.section()->subtitleLabel()->text(), "Rectangle");
  ASSERT_TRUE(shapes.tools()->isVisible());

  // One click and the whole state expected after it. The control is a function, so the button is
  // looked up when the step runs and not when the table is built.
  struct Step {
    const char* what;
    std::function<QAbstractButton*()> control;
    ShapeKind kind;
    ShapeStyle style;
    ShapeColor color;
    const char* subtitle;
  };
  // The steps build on one another, so their order matters. The solid white rectangle becomes an
  // ellipse, gets a border, turns cyan and is blurred; red is then refused. The arrow turns the
  // blurred style back to solid but keeps cyan, and refuses the border.
  const std::vector<Step> steps = {
      {"circle", [&] { return shapes.kindButton(ShapeKind::ellipse); }, ShapeKind::ellipse, ShapeStyle::solid,
       ShapeColor::white, "Circle"},
      {"bordered", [&] { return shapes.styleButton(ShapeStyle::bordered); }, ShapeKind::ellipse, ShapeStyle::bordered,
       ShapeColor::white, "Circle"},
      {"cyan", [&] { return shapes.swatch(ShapeColor::cyan); }, ShapeKind::ellipse, ShapeStyle::bordered,
       ShapeColor::cyan, "Circle"},
      {"blur", [&] { return shapes.styleButton(ShapeStyle::pixelated); }, ShapeKind::ellipse, ShapeStyle::pixelated,
       ShapeColor::cyan, "Circle"},
      {"a swatch of a blurred shape does nothing", [&] { return shapes.swatch(ShapeColor::red); }, ShapeKind::ellipse,
       ShapeStyle::pixelated, ShapeColor::cyan, "Circle"},
      {"an arrow takes only solid", [&] { return shapes.kindButton(ShapeKind::arrow); }, ShapeKind::arrow,
       ShapeStyle::solid, ShapeColor::cyan, "Arrow"},
      {"bordered on an arrow does nothing", [&] { return shapes.styleButton(ShapeStyle::bordered); }, ShapeKind::arrow,
       ShapeStyle::solid, ShapeColor::cyan, "Arrow"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Clicks on disabled controls are part of the table: QTest delivers the click, the control
    // ignores it, and the expected state is that of the step before.
    QTest::mouseClick(step.control(), Qt::LeftButton);
    settle();
    const auto shape = model->laneEditing().selectedShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->kind, step.kind);
    EXPECT_EQ(shape->style, step.style);
    EXPECT_EQ(shape->color, step.color);
    EXPECT_EQ(shapes.section()->subtitleLabel()->text(), step.subtitle);
    EXPECT_TRUE(shapes.kindButton(step.kind)->isSelected());
    EXPECT_TRUE(shapes.styleButton(step.style)->isSelected());
    EXPECT_TRUE(shapes.swatch(step.color)->isSelected());
    const bool isArrow = step.kind == ShapeKind::arrow;
    // An arrow can only be solid, so both other styles are locked while it is selected, and open
    // again for any other kind.
    EXPECT_EQ(shapes.styleButton(ShapeStyle::bordered)->isEnabled(), !isArrow);
    EXPECT_EQ(shapes.styleButton(ShapeStyle::pixelated)->isEnabled(), !isArrow);
    const bool isBlur = step.style == ShapeStyle::pixelated;
    EXPECT_EQ(shapes.colourGroup()->isEnabled(), !isBlur);
    // The graphics effect is what dims the colours. It is on exactly when the group is disabled,
    // so the look and the behaviour cannot drift apart.
    EXPECT_EQ(shapes.colourGroup()->graphicsEffect()->isEnabled(), isBlur);
  }
  EXPECT_EQ(shapes.swatch(ShapeColor::orange)->toolTip(), "Orange");

  // Clearing the selection brings the "plus" back.
  model->editing().setSelectedShapeID(std::nullopt);
  settle();
  EXPECT_TRUE(add->isVisible());
  EXPECT_FALSE(shapes.tools()->isVisible());
}

// Reads pixels from the rendered panel, since an enabled effect alone does not prove that the
// colours look dimmed.
TEST_F(SectionsOnModel, ABlurredShapesColoursAreDimmedOnScreen) {
  model->laneEditing().addShape();
  model->laneEditing().setSelectedShapeColor(ShapeColor::red);
  settle();
  ShapesSectionView& shapes = only<ShapesSectionView>();
  ShapeSwatchButton& red = *shapes.swatch(ShapeColor::red);
  // Takes a new grab on each call, so the same point can be compared before and after the blur.
  // The whole panel is grabbed so that the effect on the group around the swatch is included.
  auto redCentre = [&] { return test::grabOf(*view).pixel(red.mapTo(view.get(), QPoint(13, 12))); };
  const QRgb bright = redCentre();
  model->laneEditing().setSelectedShapeStyle(ShapeStyle::pixelated);
  settle();
  const QRgb dimmed = redCentre();
  test::saveGrabForReview(test::grabOf(*view), "sections-blur");
  EXPECT_GT(qRed(bright), 180);
  // A relative bound: with a bright red of 200, the dimmed one must stay below 120.
  EXPECT_LT(qRed(dimmed), qRed(bright) * 0.6);

  // The ring still marks the shape's colour: the accent on the selected swatch's edge, not on
  // another's.
  auto ringOf = [&](ShapeColor color) {
    ShapeSwatchButton& swatch = *shapes.swatch(color);
    // Samples the middle of the swatch's upper edge, three pixels down, where the selection ring
    // runs.
    return test::grabOf(*view).pixel(swatch.mapTo(view.get(), QPoint(swatch.width() / 2, 3)));
  };
  // The ring is dimmed with its group, so the accent is mixed with the background before
  // comparing. At an opacity of 0.5, for example, a channel of 200 over 40 would be expected as
  // 120. The background is read near the group's corner, beside the swatches.
  const QRgb accent =
      test::blend(VornaPalette::accent(), ShapesSectionView::kDimmedColourOpacity,
                  QColor(test::grabOf(*view).pixel(shapes.colourGroup()->mapTo(view.get(), QPoint(1, 1)))));
  EXPECT_LE(test::colourDistance(ringOf(ShapeColor::red), accent), 40);
  // The limits 40 and 60 leave a gap, so a ring colour halfway between the two cases satisfies
  // neither check.
  EXPECT_GT(test::colourDistance(ringOf(ShapeColor::black), accent), 60);
}

// Checks that a guide switch writes to the model and saves only if the value it asks for differs
// from the stored one.
TEST_F(SectionsOnModel, GuideSwitchesStoreOnlyAChangeAndSave) {
  AspectControlsView& aspect = only<AspectControlsView>();
  SwitchToggle& safeZones = *aspect.safeZonesSwitch();
  ASSERT_TRUE(model->isSafeZonesVisible());
  EXPECT_TRUE(safeZones.isChecked());
  QTest::mouseClick(&safeZones, Qt::LeftButton);
  EXPECT_FALSE(model->isSafeZonesVisible());
  ASSERT_TRUE(packageWritten());
  EXPECT_FALSE(savedSafeZones());

  // The model already holds the value the click asks for: nothing is stored or saved.
  forgetPackage();
  model->setIsSafeZonesVisible(true);
  // No events have run since the model changed, so the switch still shows "off". That is the state
  // needed here: the click asks for "on", which the model already holds.
  ASSERT_FALSE(safeZones.isChecked()) << "not refreshed yet";
  QTest::mouseClick(&safeZones, Qt::LeftButton);
  EXPECT_TRUE(model->isSafeZonesVisible());
  EXPECT_FALSE(packageWritten());
  EXPECT_TRUE(safeZones.isChecked());

  // The package is still absent at this point, so the file found afterwards comes from this switch
  // alone.
  QTest::mouseClick(aspect.destinationPreviewSwitch(), Qt::LeftButton);
  EXPECT_FALSE(model->isTransitionPreviewVisible());
  EXPECT_TRUE(packageWritten());
}

// First checks which watermark buttons are enabled for a table of stored settings, then uses the
// buttons and checks what the model stores.
TEST_F(SectionsOnModel, WatermarkToolsFollowTheirRules) {
  AspectControlsView& aspect = only<AspectControlsView>();
  auto settings = [&] { return model->projectMetadata().watermarkSettings; };
  // Writes past the controls, so the table can hold sizes such as 5 and 40 that the buttons cannot
  // reach. The other metadata is kept by starting from a copy.
  auto setStored = [&](bool visible, bool custom, double size) {
    ProjectMetadata metadata = model->projectMetadata();
    metadata.watermarkSettings.isVisible = visible;
    metadata.watermarkSettings.customImageRelativePath =
        custom ? std::optional<std::string>("Assets/Watermarks/custom-watermark.png") : std::nullopt;
    metadata.watermarkSettings.sizePercent = size;
    model->setProjectMetadata(metadata);
    settle();
  };
  struct Case {
    const char* what;
    bool visible;
    bool custom;
    double size;
    bool reset, minus, plus;
    const char* chooseHelp;
  };
  // Reset is enabled by a custom image or by a size other than 15. Minus and plus need a visible
  // watermark with a custom image, and the size read within 10 to 35: a stored 40 counts as 35, so
  // plus is off, and a stored 5 counts as 10, so minus is off.
  const std::vector<Case> cases = {
      {"no custom image, 15", true, false, 15, false, false, false, "Choose custom watermark"},
      {"no custom image, 20 kept", true, false, 20, true, false, false, "Choose custom watermark"},
      {"custom, 10", true, true, 10, true, false, true, "Replace custom watermark"},
      {"custom, 35", true, true, 35, true, true, false, "Replace custom watermark"},
      {"custom, stored 40 reads as 35", true, true, 40, true, true, false, "Replace custom watermark"},
      {"custom, stored 5 reads as 10", true, true, 5, true, false, true, "Replace custom watermark"},
      {"hidden", false, true, 20, true, false, false, "Replace custom watermark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setStored(c.visible, c.custom, c.size);
    EXPECT_EQ(aspect.resetButton()->isEnabled(), c.reset);
    EXPECT_EQ(aspect.decreaseButton()->isEnabled(), c.minus);
    EXPECT_EQ(aspect.increaseButton()->isEnabled(), c.plus);
    EXPECT_EQ(aspect.chooseButton()->toolTip(), c.chooseHelp);
    // Choosing an image and switching the watermark stay possible in every row, even for a hidden
    // one; only the placement row is locked with it.
    EXPECT_TRUE(aspect.chooseButton()->isEnabled());
    EXPECT_TRUE(aspect.watermarkSwitch()->isEnabled());
    EXPECT_EQ(aspect.watermarkSwitch()->isChecked(), c.visible);
    EXPECT_EQ(aspect.placementRow()->isEnabled(), c.visible);
    EXPECT_EQ(aspect.placementRow()->graphicsEffect()->isEnabled(), !c.visible);
  }

  // Size 12: minus asks for 7 and the model stores 10.
  setStored(true, true, 12);
  QTest::mouseClick(aspect.decreaseButton(), Qt::LeftButton);
  EXPECT_EQ(settings().sizePercent, 10);
  // The panel must read the stored 10 before its minus button can turn off.
  settle();
  EXPECT_FALSE(aspect.decreaseButton()->isEnabled());
  QTest::mouseClick(aspect.increaseButton(), Qt::LeftButton);
  // One step is 5, so 10 becomes 15.
  EXPECT_EQ(settings().sizePercent, 15);

  // Placement and visibility.
  QTest::mouseClick(aspect.placementButton(WatermarkPlacement::topRight), Qt::LeftButton);
  EXPECT_EQ(settings().placement, WatermarkPlacement::topRight);
  settle();
  EXPECT_TRUE(aspect.placementButton(WatermarkPlacement::topRight)->isSelected());
  QTest::mouseClick(aspect.watermarkSwitch(), Qt::LeftButton);
  EXPECT_FALSE(settings().isVisible);
  settle();
  EXPECT_FALSE(aspect.placementRow()->isEnabled());
  QTest::mouseClick(aspect.watermarkSwitch(), Qt::LeftButton);
  EXPECT_TRUE(settings().isVisible);
}

// Takes the button through a refused file, an accepted image and a reset, with the scripted
// chooser in place of a dialog.
TEST_F(SectionsOnModel, TheChooseButtonReachesTheImageChooser) {
  AspectControlsView& aspect = only<AspectControlsView>();
  // Not an image: the model says so and the row stays as it was.
  const auto text = dir / "notes.png";
  { std::ofstream(text) << "not an image"; }
  // The file has an image's extension but holds plain text, so a check of the name alone would
  // accept it.
  choosers.images = {text};
  QTest::mouseClick(aspect.chooseButton(), Qt::LeftButton);
  EXPECT_EQ(choosers.calls, 1);
  // Read straight after the click: the scripted chooser answers without suspending, so the whole
  // choice has run by the time the click returns.
  EXPECT_EQ(model->restore().autosaveStatus(), WorkspaceExport::watermarkImageUnavailableStatus);
  settle();
  EXPECT_EQ(aspect.chooseButton()->toolTip(), "Choose custom watermark");

  QImage logo(40, 40, QImage::Format_RGB32);
  logo.fill(Qt::red);
  const auto image = dir / "Logo.png";
  ASSERT_TRUE(logo.save(QString::fromStdString(image.string()), "PNG"));
  choosers.images = {image};
  QTest::mouseClick(aspect.chooseButton(), Qt::LeftButton);
  EXPECT_EQ(choosers.calls, 2);
  EXPECT_TRUE(model->projectMetadata().watermarkSettings.customImageRelativePath.has_value());
  settle();
  EXPECT_EQ(aspect.chooseButton()->toolTip(), "Replace custom watermark");
  // The size was never changed here, so it is the custom image that makes a reset possible.
  EXPECT_TRUE(aspect.resetButton()->isEnabled());
  QTest::mouseClick(aspect.resetButton(), Qt::LeftButton);
  EXPECT_FALSE(model->projectMetadata().watermarkSettings.customImageRelativePath.has_value());
}

// Exporting must lock the Shapes and audio sections, and an open audio picker too, while the
// Aspect section stays usable.
TEST_F(SectionsOnModel, TheGateDisablesShapesAndAudioButNotAspect) {
  // An open picker is a window of its own: it follows its section.
  // Another test's window taking the activation dismisses an open picker: a step whose picker
  // was dismissed before it could be read is tried again.
  AudioInputSectionView& audio = only<AudioInputSectionView>();
  // Opens the picker in the opposite state and then switches, so the popover has to change while
  // it is open. For `true` it opens with no export running, the export starts, and the result is
  // true if the popover is now disabled.
  const auto pickerFollows = [&](bool exporting) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      model->exports().setIsExporting(!exporting);
      settle();
      audio.setPickerPresented(true);
      settle();
      if (audio.pickerPopover() == nullptr) continue;
      model->exports().setIsExporting(exporting);
      settle();
      // Looked up again, because the picker may also have been dismissed during the last settle();
      // in that case the loop starts over.
      if (const auto* popover = audio.pickerPopover()) return popover->isEnabled() != exporting;
    }
    ADD_FAILURE() << "the picker never stayed open";
    return false;
  };
  EXPECT_TRUE(pickerFollows(true)) << "disabled with its section";
  EXPECT_TRUE(pickerFollows(false)) << "enabled again with its section";
  // Closes the picker so that the checks below concern the sections alone.
  audio.setPickerPresented(false);

  model->exports().setIsExporting(true);
  QCoreApplication::processEvents();
  settle();
  EXPECT_FALSE(only<ShapesSectionView>().isEnabled());
  EXPECT_FALSE(only<AudioInputSectionView>().isEnabled());
  EXPECT_TRUE(only<AspectControlsView>().isEnabled());
  EXPECT_TRUE(only<AspectControlsView>().watermarkSwitch()->isEnabled());
}

}  // namespace
}  // namespace vorna
