// The lists of capturable sources and microphones, whether a bound source is unavailable,
// and the permission rows and checks: with the real Linux services of the test run, and with
// scripted permission answers for every status, text and pane.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SourcesTestSupport.hpp"
#include "TakeTestSupport.hpp"
#include "capture/StandInProgram.hpp"
#include "document/PosixFileSystem.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::runToEnd;
using test::ScriptedPermissionService;
using ID = WorkspacePermissionItem::ID;
using Status = WorkspacePermissionStatus;

class SourceOptionsTest : public test::WorkspaceModelTest {
 protected:
  test::PaintedWindows windows;
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
};

// The selected microphone runs while a take is near (TakeMicrophoneTest follows it through a
// project's phases): choosing it opens nothing; a take does, and then choosing none lets it go
// at once, choosing it again opens nothing before the next take, and a closed workspace keeps
// none running.
TEST_F(SourceOptionsTest, TheSelectedMicrophoneRunsUntilNoneIsSelected) {
  const test::PulseRealTimeTone tone;
  const AudioInputDefinition microphone{tone.source(), "Test microphone"};
  const auto streams = [&] { return test::recordingStreamsOf(tone.source()); };
  // Long enough for a stream that should not be there to show.
  const auto streamsAfterAWhile = [&] {
    test::runEventsUntil([&] { return streams() > 0; }, 800ms);
    return streams();
  };
  const auto take = [&] {
    ASSERT_TRUE(runToEnd(model->take().startRecording()));
    ASSERT_EQ(model->recordingState(), RecordingState::recording);
    ASSERT_TRUE(runToEnd(model->take().pauseRecording()));
  };
  ASSERT_EQ(streams(), 0);
  ASSERT_TRUE(windows.connected());
  const xcb_window_t window = windows.create(test::uniqueTitle("Microphone Takes"), 1250, 650, 240, 180);
  ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  const auto option = test::optionForWindow(model->sources().sourceOptions(), window);
  ASSERT_TRUE(option);
  model->sources().selectSource(*option, SourceID::source1);
  model->setIsRecordCountdownEnabled(false);

  model->setSelectedAudioInput(microphone);
  EXPECT_EQ(streamsAfterAWhile(), 0) << "chosen, no take near";
  ASSERT_NO_FATAL_FAILURE(take());
  EXPECT_EQ(streams(), 1) << "after a take";
  model->setSelectedAudioInput(std::nullopt);
  EXPECT_TRUE(test::runEventsUntil([&] { return streams() == 0; }, 10s)) << "none chosen";
  model->setSelectedAudioInput(microphone);
  EXPECT_EQ(streamsAfterAWhile(), 0) << "chosen again, no take near";
  ASSERT_NO_FATAL_FAILURE(take());
  EXPECT_EQ(streams(), 1) << "after the next take";
  ASSERT_TRUE(runToEnd(model->closeWorkspace()));
  model.reset();
  EXPECT_TRUE(test::runEventsUntil([&] { return streams() == 0; }, 10s))
      << "a closed workspace keeps no microphone running";
}

TEST_F(SourceOptionsTest, RefreshListsDisplaysWindowsCamerasAndMicrophonesOnceAtATime) {
  ASSERT_TRUE(windows.connected());
  const xcb_window_t window = windows.create(test::uniqueTitle("Listed"), 1500, 900, 200, 120);

  // A second refresh while the first runs returns at once and changes nothing.
  QSignalSpy refreshing(&model->sources(), &WorkspaceSources::isRefreshingSourceOptionsChanged);
  bool firstDone = false;
  bool secondDone = false;
  test::detail::markDone(model->sources().refreshSourceOptions(), firstDone);
  EXPECT_TRUE(model->sources().isRefreshingSourceOptions());
  test::detail::markDone(model->sources().refreshSourceOptions(), secondDone);
  EXPECT_TRUE(secondDone);
  EXPECT_FALSE(firstDone);
  EXPECT_TRUE(model->sources().sourceOptions().empty());
  ASSERT_TRUE(test::runEventsUntil([&] { return firstDone; }));
  EXPECT_FALSE(model->sources().isRefreshingSourceOptions());
  EXPECT_EQ(refreshing.count(), 2);

  const CaptureSourceOptions& options = model->sources().sourceOptions();
  ASSERT_FALSE(options.empty());
  EXPECT_EQ(options.front().kind, SourceKind::displayCapture) << "displays first";
  const auto listed = test::optionForWindow(options, window);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->displayName, test::uniqueTitle("Listed"));
  EXPECT_EQ(listed->processID, test::testWindowProcessID());
  EXPECT_EQ(options.back().kind, SourceKind::cameraCapture) << "cameras last";
  EXPECT_EQ(options.back().deviceID, test::kTestCameraID);
  EXPECT_EQ(options.back().displayName, test::kTestCameraName);
  const AudioInputOptions& microphones = model->sources().audioInputOptions();
  EXPECT_TRUE(std::any_of(microphones.begin(), microphones.end(), [](const AudioInputDefinition& input) {
    return input.id.find("vorna_test_sine") != std::string::npos;
  })) << "the sine source of the test sound server";
}

TEST_F(SourceOptionsTest, AGoneSourceIsUnavailableOnlyOnceOptionsAreLoaded) {
  SourceDefinition gone = SourceDefinition::placeholder(SourceID::source1);
  gone.kind = SourceKind::windowCapture;
  gone.windowID = 0x7ffffff0;  // no window of the test server
  gone.displayName = "Closed long ago";
  model->setSource1(gone);
  EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source1)) << "nothing is loaded yet";
  EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source2)) << "unbound";

  ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  EXPECT_TRUE(model->sources().isSourceUnavailable(SourceID::source1));
  EXPECT_EQ(model->source1(), gone) << "the binding stays";
  EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source2));

  // Two absent display ids match; an absent id never matches a present one.
  CaptureSourceOption display;
  display.kind = SourceKind::displayCapture;
  display.displayName = "Display";
  model->sources().setSourceOptions({display});
  SourceDefinition bound = SourceDefinition::placeholder(SourceID::source2);
  bound.kind = SourceKind::displayCapture;
  model->setSource2(bound);
  EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source2));
  bound.displayID = 7;
  model->setSource2(bound);
  EXPECT_TRUE(model->sources().isSourceUnavailable(SourceID::source2));

  // A failed preview marks a slot whatever the options say.
  model->sources().setSourceOptions({display});
  model->setSource2(SourceDefinition::placeholder(SourceID::source2));
  model->previews().setLivePreviewUnavailableSourceIDs({SourceID::source2});
  EXPECT_TRUE(model->sources().isSourceUnavailable(SourceID::source2));
}

class PermissionsTest : public test::WorkspaceModelTest {
 protected:
  // The scripted services replace the real ones before the model is made.
  test::ScriptedCapture replaceCapture() {
    test::ScriptedCapture made = test::makeScriptedCaptureServices();
    capture = std::move(made.services);
    return made;
  }

  void bind(SourceID slot, SourceKind kind) {
    SourceDefinition source = SourceDefinition::placeholder(slot);
    source.kind = kind;
    source.displayName = "Bound";
    if (kind == SourceKind::cameraCapture) source.deviceID = test::kTestCameraID;
    if (slot == SourceID::source1) {
      model->setSource1(source);
    } else {
      model->setSource2(source);
    }
  }

  WorkspacePermissionItem row(ID id) {
    for (const WorkspacePermissionItem& item : model->permissions().permissionItems()) {
      if (item.id == id) return item;
    }
    ADD_FAILURE() << "no row";
    return {};
  }

  // Every text `captureStatus` takes while `run` runs.
  std::vector<std::string> captureTexts(const std::function<void()>& run) {
    std::vector<std::string> texts;
    const auto connection = QObject::connect(model.get(), &RecordingWorkspaceModel::captureStatusChanged,
                                             [&] { texts.push_back(model->captureStatus()); });
    run();
    QObject::disconnect(connection);
    return texts;
  }

  PrivacySettingsPanes& panes() { return capture->privacyPanes(); }

  // The rows once the sound server has answered a fresh ask about the microphone.
  std::vector<WorkspacePermissionItem> answeredRows() {
    model->permissions().refresh();
    EXPECT_TRUE(test::runEventsUntil([&] { return !model->permissions().isRefreshing(); }));
    return model->permissions().permissionItems();
  }
  // A held answer is let go, so that the checks' thread can end.
  void TearDown() override { scripted.permissions->holdsMicrophoneAnswer = false; }

  test::ScriptedCapture scripted = replaceCapture();
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
};

TEST_F(PermissionsTest, RowsFollowTheGrantsAndWhatTheBindingsNeed) {
  // Nothing bound, nothing granted.
  scripted.permissions->screenGranted = false;
  scripted.permissions->camera = CaptureAuthorization::denied;
  scripted.permissions->microphone = CaptureAuthorization::denied;
  scripted.windows->trusted = false;
  // Missing, the rows say what is real here: nothing to open for window control or the
  // camera, and no sound settings program on this desktop.
  const std::vector<WorkspacePermissionItem> unneeded = {
      {ID::screenRecording, "Screen capture", "Needed when a display or window source is selected.", Status::optional,
       "Check"},
      {ID::accessibility, "Window control", "Your window manager does not let apps move windows.", Status::optional,
       std::nullopt},
      {ID::camera, "Camera", "No access to the camera: join the video group.", Status::optional, std::nullopt},
      {ID::microphone, "Microphone", "No access to the microphone: see the sound settings.", Status::optional,
       std::nullopt},
  };
  EXPECT_EQ(answeredRows(), unneeded);

  // A selected microphone without an id is no audio input.
  model->setSelectedAudioInput(AudioInputDefinition{"", "Nothing"});
  EXPECT_EQ(row(ID::microphone).status, Status::optional);

  // A window and a camera bound, a microphone chosen: every row is needed.
  bind(SourceID::source1, SourceKind::windowCapture);
  bind(SourceID::source2, SourceKind::cameraCapture);
  model->setSelectedAudioInput(AudioInputDefinition{"vorna_test_sine", "Sine"});
  const std::vector<WorkspacePermissionItem> needed = {
      {ID::screenRecording, "Screen capture", "Required to preview and record display or window sources.",
       Status::required, "Check"},
      {ID::accessibility, "Window control", "Your window manager does not let apps move windows.", Status::required,
       std::nullopt},
      {ID::camera, "Camera", "No access to the camera: join the video group.", Status::required, std::nullopt},
      {ID::microphone, "Microphone", "No access to the microphone: see the sound settings.", Status::required,
       std::nullopt},
  };
  EXPECT_EQ(answeredRows(), needed);

  // Granted: ready, no action, the detail as needed.
  scripted.permissions->screenGranted = true;
  scripted.permissions->camera = CaptureAuthorization::granted;
  scripted.permissions->microphone = CaptureAuthorization::granted;
  scripted.windows->trusted = true;
  for (const WorkspacePermissionItem& item : answeredRows()) {
    SCOPED_TRACE(std::string(rawValue(item.id)));
    EXPECT_EQ(item.status, Status::ready);
    EXPECT_EQ(item.actionTitle, std::nullopt);
  }
  EXPECT_EQ(row(ID::camera).detail, "Required for selected camera sources.");

  // A display needs screen capture but not window control.
  bind(SourceID::source1, SourceKind::displayCapture);
  scripted.windows->trusted = false;
  EXPECT_EQ(row(ID::accessibility).status, Status::optional);
  EXPECT_EQ(row(ID::accessibility).actionTitle, std::nullopt);
}

TEST_F(PermissionsTest, ChecksSetTheirTextsAndRequestThePaneOfARefusal) {
  struct Case {
    const char* what;
    ID id;
    std::function<void(test::ScriptedPermissionService&)> script;
    std::vector<std::string> texts;
    std::optional<PrivacyPane> pane;
  };
  const std::vector<Case> cases = {
      {"screen granted",
       ID::screenRecording,
       [](auto& p) { p.screenGranted = true; },
       {"Checking screen capture access", "Screen capture ready"},
       std::nullopt},
      {"screen granted when asked",
       ID::screenRecording,
       [](auto& p) {
         p.screenGranted = false;
         p.screenGrantedOnRequest = true;
       },
       {"Checking screen capture access", "Screen capture ready"},
       std::nullopt},
      {"screen refused",
       ID::screenRecording,
       [](auto& p) {
         p.screenGranted = false;
         p.screenGrantedOnRequest = false;
       },
       {"Checking screen capture access", "Screen capture required"},
       PrivacyPane::screenRecording},
      {"camera granted",
       ID::camera,
       [](auto& p) { p.camera = CaptureAuthorization::granted; },
       {"Checking camera access", "Camera ready"},
       std::nullopt},
      {"camera refused",
       ID::camera,
       [](auto& p) { p.camera = CaptureAuthorization::denied; },
       {"Checking camera access", "Camera required"},
       PrivacyPane::camera},
      {"microphone granted",
       ID::microphone,
       [](auto& p) { p.microphone = CaptureAuthorization::granted; },
       {"Checking microphone access", "Microphone ready"},
       std::nullopt},
      {"microphone refused",
       ID::microphone,
       [](auto& p) { p.microphone = CaptureAuthorization::denied; },
       {"Checking microphone access", "Microphone required"},
       PrivacyPane::microphone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.script(*scripted.permissions);
    const std::size_t panesBefore = c.pane ? panes().requestCount(*c.pane) : 0;
    const auto texts = captureTexts([&] { ASSERT_TRUE(runToEnd(model->permissions().check(c.id))); });
    EXPECT_EQ(texts, c.texts);
    if (c.pane) {
      EXPECT_EQ(panes().requestCount(*c.pane), panesBefore + 1);
      EXPECT_EQ(panes().lastRequested(), c.pane);
    }
  }
  EXPECT_EQ(panes().requestCount(PrivacyPane::accessibility), 0U);
}

// The microphone's row shows the sound server's last answer: a read never waits for it, and
// it is only ever asked on the permission checks' thread.
TEST_F(PermissionsTest, TheMicrophoneRowShowsTheLastAnswerAndNeverWaitsForTheSoundServer) {
  ScriptedPermissionService& service = *scripted.permissions;
  const auto microphoneRow = [&] { return row(ID::microphone).status; };
  EXPECT_EQ(model->permissions().microphoneAuthorization(), std::nullopt);
  EXPECT_EQ(microphoneRow(), Status::ready) << "before any answer nothing says otherwise";

  // Audio input that becomes enabled asks by itself.
  model->setSelectedAudioInput(AudioInputDefinition{"vorna_test_sine", "Sine"});
  EXPECT_TRUE(model->permissions().isRefreshing());
  ASSERT_TRUE(test::runEventsUntil([&] { return !model->permissions().isRefreshing(); }));
  EXPECT_EQ(model->permissions().microphoneAuthorization(), CaptureAuthorization::granted);

  // A stalled sound server: the rows keep the last answer meanwhile; a second ask during the
  // first is made once after it.
  QSignalSpy changed(&model->permissions(), &WorkspacePermissions::microphoneAuthorizationChanged);
  const int asksBefore = service.microphoneAsks;
  service.holdsMicrophoneAnswer = true;
  service.microphone = CaptureAuthorization::denied;
  model->permissions().refresh();
  model->permissions().refresh();
  model->permissions().refresh();
  EXPECT_EQ(microphoneRow(), Status::ready);
  EXPECT_TRUE(model->permissions().isRefreshing());
  service.holdsMicrophoneAnswer = false;
  ASSERT_TRUE(test::runEventsUntil([&] { return !model->permissions().isRefreshing(); }));
  EXPECT_EQ(microphoneRow(), Status::required);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(service.microphoneAsks, asksBefore + 2);

  // A check stores the answer it got; so does a start's gate.
  service.microphone = CaptureAuthorization::unreachable;
  ASSERT_TRUE(runToEnd(model->permissions().check(ID::microphone)));
  EXPECT_EQ(model->permissions().microphoneAuthorization(), CaptureAuthorization::unreachable);
  EXPECT_EQ(microphoneRow(), Status::required);
  service.microphone = CaptureAuthorization::granted;
  ASSERT_TRUE(runToEnd(model->take().ensureCapturePermissions()));
  EXPECT_EQ(model->permissions().microphoneAuthorization(), CaptureAuthorization::granted);
  EXPECT_EQ(microphoneRow(), Status::ready);
  EXPECT_EQ(service.microphoneAsksOnMainThread, 0);
}

TEST_F(PermissionsTest, AGrantedCameraRefreshesThePreviews) {
  bind(SourceID::source2, SourceKind::cameraCapture);
  ASSERT_TRUE(runToEnd(model->permissions().check(ID::camera)));
  EXPECT_EQ(model->captureStatus(), "Camera ready");
  EXPECT_EQ(model->previewManager().activeSlots(), std::set<SourceID>{SourceID::source2});
  ASSERT_TRUE(runToEnd(model->previews().stopExcept({}, false)));
}

TEST_F(PermissionsTest, AccessibilityGoesToTheWindowStageRequest) {
  scripted.windows->trusted = true;
  const auto texts = captureTexts([&] { ASSERT_TRUE(runToEnd(model->permissions().check(ID::accessibility))); });
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(model->sources().windowStageStatus(), "Window control ready");
}

// On X11 no source has settings to open: displays and windows have no permission step and a
// camera's refusal is the device node's file rights, so the gear of a preview error is not
// offered and opening asks for nothing.
TEST_F(PermissionsTest, NoSlotHasSettingsToOpen) {
  EXPECT_FALSE(model->permissions().canOpenPermissionSettings(SourceID::source1)) << "unbound";
  for (const SourceKind kind : {SourceKind::displayCapture, SourceKind::windowCapture, SourceKind::cameraCapture}) {
    bind(SourceID::source1, kind);
    EXPECT_FALSE(model->permissions().canOpenPermissionSettings(SourceID::source1));
    model->permissions().openPermissionSettings(SourceID::source1);
  }
  EXPECT_EQ(panes().lastRequested(), std::nullopt);
}

// Where the desktop has a sound settings program (a stand-in on the PATH given to the
// services), the microphone row offers "Open", and a refused microphone starts the program.
TEST_F(PermissionsTest, ARefusedMicrophoneOpensTheDesktopsSoundSettings) {
  test::StandInProgram mixer(dir / "bin", "pavucontrol");
  test::ScriptedCapture withSettings =
      test::makeScriptedCaptureServices(PrivacySettingsPanes(findSoundSettings((dir / "bin").string())));
  auto local = std::make_unique<RecordingWorkspaceModel>(
      RecordingWorkspaceModel::Services{*withSettings.services, clock, folders},
      std::make_shared<ProjectStorageManager>(dir / "Other.vorna", std::make_shared<PosixFileSystem>()));
  withSettings.permissions->microphone = CaptureAuthorization::denied;
  local->setSelectedAudioInput(AudioInputDefinition{"vorna_test_sine", "Sine"});
  ASSERT_TRUE(test::runEventsUntil([&] { return !local->permissions().isRefreshing(); }));
  const WorkspacePermissionItem microphone = local->permissions().permissionItems()[3];
  EXPECT_EQ(microphone, (WorkspacePermissionItem{ID::microphone, "Microphone", "Required for the selected audio input.",
                                                 Status::required, "Open"}));

  ASSERT_TRUE(runToEnd(local->permissions().check(ID::microphone)));
  EXPECT_EQ(local->captureStatus(), "Microphone required");
  EXPECT_EQ(mixer.awaitArguments(), std::vector<std::string>{});

  // The other rows still offer nothing to open.
  EXPECT_EQ(local->permissions().permissionItems()[2].actionTitle, std::nullopt);
  local.reset();
}

// The sound settings program was found when the services started but cannot be started now
// (removed since): the refusal says so instead of leaving the user waiting for a window.
TEST_F(PermissionsTest, SoundSettingsThatCannotBeStartedAreSaidSo) {
  std::optional<test::StandInProgram> mixer(std::in_place, dir / "bin", "pavucontrol");
  test::ScriptedCapture withSettings =
      test::makeScriptedCaptureServices(PrivacySettingsPanes(findSoundSettings((dir / "bin").string())));
  std::filesystem::remove(mixer->path());
  auto local = std::make_unique<RecordingWorkspaceModel>(
      RecordingWorkspaceModel::Services{*withSettings.services, clock, folders},
      std::make_shared<ProjectStorageManager>(dir / "Other.vorna", std::make_shared<PosixFileSystem>()));
  withSettings.permissions->microphone = CaptureAuthorization::denied;
  local->setSelectedAudioInput(AudioInputDefinition{"vorna_test_sine", "Sine"});
  ASSERT_TRUE(test::runEventsUntil([&] { return !local->permissions().isRefreshing(); }));

  ASSERT_TRUE(runToEnd(local->permissions().check(ID::microphone)));
  EXPECT_EQ(local->captureStatus(), "Microphone required; the sound settings could not be started");
  EXPECT_EQ(mixer->arguments(), std::nullopt);
  local.reset();
}

// The real Linux service of the test run: an X server, a sound server, no video nodes.
TEST_F(SourceOptionsTest, TheTestEnvironmentGrantsEveryPermission) {
  model->permissions().refresh();
  ASSERT_TRUE(test::runEventsUntil([&] { return !model->permissions().isRefreshing(); }));
  EXPECT_EQ(model->permissions().microphoneAuthorization(), CaptureAuthorization::granted);
  for (const WorkspacePermissionItem& item : model->permissions().permissionItems()) {
    SCOPED_TRACE(std::string(rawValue(item.id)));
    EXPECT_EQ(item.status, Status::ready);
  }
  ASSERT_TRUE(runToEnd(model->permissions().check(ID::screenRecording)));
  EXPECT_EQ(model->captureStatus(), "Screen capture ready");
  ASSERT_TRUE(runToEnd(model->permissions().check(ID::microphone)));
  EXPECT_EQ(model->captureStatus(), "Microphone ready");
}

}  // namespace
}  // namespace vorna
