// A workspace on a Wayland session: picking "Choose a Display…" or "Choose a Window…" binds the
// slot to what the user chooses in the desktop's dialog; closing the dialog binds nothing and
// shows screen capture as refused; a refusal or failure says why; a slot holds one session of
// the desktop's, closed when it is no longer needed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>

#include "PortalTestSession.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/portal/PortalScreenSources.hpp"
#include "workspace/WorkspaceTestSupport.hpp"

namespace vorna {
namespace {

std::unique_ptr<CaptureServices> waylandServices(const portal::PortalSourceBounds& bounds = {}) {
  qputenv("XDG_SESSION_TYPE", "wayland");
  auto services = std::make_unique<CaptureServices>(CaptureServices::linuxPlatform(bounds));
  qunsetenv("XDG_SESSION_TYPE");
  return services;
}

class PortalWorkspaceTest : public test::TempDirTest {
 protected:
  // Choices kept by earlier tests (per slot, in this process's private settings) are
  // forgotten, so that the desktop asks.
  void SetUp() override {
    test::TempDirTest::SetUp();
    QSettings().clear();
  }

  test::TestScreenCastDesktop desktop;
  std::unique_ptr<CaptureServices> capture = waylandServices();
  test::ManualWorkspaceClock clock;
  test::FixedStandardFolders folders{dir / "Movies"};
  std::shared_ptr<ProjectStorageManager> store =
      std::make_shared<ProjectStorageManager>(dir / "Project.vorna", std::make_shared<PosixFileSystem>());
  std::unique_ptr<RecordingWorkspaceModel> model =
      std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders}, store);

  WorkspacePermissionItem screenRow() {
    const std::vector<WorkspacePermissionItem> rows = model->permissions().permissionItems();
    const auto screen = std::find_if(rows.begin(), rows.end(), [](const WorkspacePermissionItem& row) {
      return row.id == WorkspacePermissionItem::ID::screenRecording;
    });
    return screen == rows.end() ? WorkspacePermissionItem{} : *screen;
  }

  const SourceDefinition& bound(SourceID slot) {
    return slot == SourceID::source1 ? model->source1() : model->source2();
  }

  // Picks `name` for `slot` and waits until the slot is bound to a source of `kind` that it
  // was not bound to before.
  void choose(const std::string& name, SourceID slot, SourceKind kind) {
    const SourceDefinition before = bound(slot);
    model->sources().selectSource(entry(name), slot);
    ASSERT_TRUE(test::runEventsUntil([&] { return bound(slot).kind == kind && bound(slot) != before; }))
        << name << " was not bound";
  }

  // The listing's own entry for the display or window shared under `id` (not the desktop's
  // dialog), as the other slot's picker offers it.
  CaptureSourceOption listedEntry(SourceKind kind, std::uint32_t id) {
    test::await(model->sources().refreshSourceOptions());
    const CaptureSourceOptions& options = model->sources().sourceOptions();
    const auto found = std::find_if(options.begin(), options.end(), [&](const CaptureSourceOption& option) {
      return option.kind == kind && (kind == SourceKind::windowCapture ? option.windowID : option.displayID) == id;
    });
    EXPECT_NE(found, options.end()) << "source " << id << " is not listed";
    return found == options.end() ? CaptureSourceOption{} : *found;
  }

  // How many new pictures the slot's preview showed since `pictures` was last reset.
  void countPictures() {
    QObject::connect(&model->previews(), &WorkspacePreviews::sourcePreviewFramesChanged, model.get(), [this] {
      for (const auto& [slot, frame] : model->previews().sourcePreviewFrames()) {
        if (frame.image.cacheKey() == lastPicture[slot]) continue;
        lastPicture[slot] = frame.image.cacheKey();
        ++pictures[slot];
      }
    });
  }
  std::map<SourceID, qint64> lastPicture;
  std::map<SourceID, int> pictures;

  // Where the settings keep the token of the project's `slot`, for `kind` ("display", "window";
  // none: of no kind, as an earlier version kept it).
  QString tokenKey(SourceID slot, const char* kind) {
    const std::string key =
        model->projectMetadata().id.toString() + (slot == SourceID::source1 ? "/source1" : "/source2");
    return QStringLiteral("ScreenSharingRestoreTokens/") + QString::fromLatin1(QByteArray::fromStdString(key).toHex()) +
           (kind != nullptr ? QLatin1Char('-') + QString::fromLatin1(kind) : QString());
  }

  CaptureSourceOption entry(const std::string& name) {
    const CaptureSourceOptions& options = model->sources().sourceOptions();
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const CaptureSourceOption& option) { return option.displayName == name; });
    EXPECT_NE(found, options.end()) << name;
    return found == options.end() ? CaptureSourceOption{} : *found;
  }
};

TEST_F(PortalWorkspaceTest, PickingAChooserEntryBindsTheSlotToTheSourceChosenInTheDesktopsDialog) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->sources().refreshSourceOptions());

  struct Case {
    const char* entry;
    SourceID slot;
    SourceKind kind;
    const char* name;
  };
  const Case cases[] = {
      // The test desktop names its display's stream and not its window's: the window is numbered.
      {"Choose a Display…", SourceID::source1, SourceKind::displayCapture, "Built-in Display"},
      {"Choose a Window…", SourceID::source2, SourceKind::windowCapture, "Window 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    model->sources().selectSource(entry(c.entry), c.slot);
    const auto bound = [&] { return c.slot == SourceID::source1 ? model->source1() : model->source2(); };
    ASSERT_TRUE(test::runEventsUntil([&] { return bound().kind == c.kind; }));
    EXPECT_EQ(bound().displayName, c.name);
    EXPECT_TRUE(c.kind == SourceKind::displayCapture ? bound().displayID.has_value() : bound().windowID.has_value());
    EXPECT_FALSE(model->sources().isSourceUnavailable(c.slot));
  }
}

TEST_F(PortalWorkspaceTest, ClosingTheDesktopsDialogBindsNothingAndRefusesScreenCapture) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->sources().refreshSourceOptions());
  desktop.answerDialogWith(QStringLiteral("cancel"));
  const uint dialogs = desktop.dialogCount();
  model->sources().selectSource(entry("Choose a Window…"), SourceID::source2);
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.dialogCount() == dialogs + 1; }));
  test::runEventLoopFor(200);
  EXPECT_FALSE(model->source2().kind.has_value());
  EXPECT_FALSE(capture->permissionService().screenCaptureAccessGranted());
  // The control center's screen capture row reads as refused, with its check offered.
  const std::vector<WorkspacePermissionItem> rows = model->permissions().permissionItems();
  const auto screen = std::find_if(rows.begin(), rows.end(), [](const WorkspacePermissionItem& row) {
    return row.id == WorkspacePermissionItem::ID::screenRecording;
  });
  ASSERT_NE(screen, rows.end());
  EXPECT_NE(screen->status, WorkspacePermissionStatus::ready);
  EXPECT_EQ(screen->title, "Screen capture");
  EXPECT_EQ(screen->detail, "Needed when a display or window source is selected.");
  EXPECT_EQ(screen->actionTitle, std::optional<std::string>("Check"));
}

TEST_F(PortalWorkspaceTest, ARefusalOrFailureOfTheDesktopIsSaidOnTheCardAndThePermissionRow) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->sources().refreshSourceOptions());
  struct Case {
    const char* what;
    const char* answer;
    const char* text;
  };
  // xdg-desktop-portal ends the request itself (response 2) when its backend's call fails.
  const Case cases[] = {
      {"the desktop refuses", "refuse", "The desktop refused to share the screen."},
      {"the desktop's call fails", "fail", "The desktop refused to share the screen."},
      {"the desktop shares no stream", "no-stream", "The desktop shared no screen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.answerDialogWith(QString::fromLatin1(c.answer));
    model->sources().selectSource(entry("Choose a Display…"), SourceID::source1);
    ASSERT_TRUE(test::runEventsUntil(
        [&] { return model->previews().sourcePreviewErrorMessages().contains(SourceID::source1); }));
    EXPECT_EQ(model->previews().sourcePreviewErrorMessages().at(SourceID::source1), c.text);
    EXPECT_FALSE(model->source1().kind.has_value());
    const WorkspacePermissionItem row = screenRow();
    EXPECT_EQ(row.detail, c.text);
    EXPECT_NE(row.status, WorkspacePermissionStatus::ready);
    EXPECT_EQ(row.actionTitle, std::optional<std::string>("Check"));
    // The row's check asks again: the text goes until the desktop says otherwise.
    test::await(model->permissions().check(WorkspacePermissionItem::ID::screenRecording));
    EXPECT_EQ(screenRow().status, WorkspacePermissionStatus::ready);
    model->sources().clearSource(SourceID::source1);
  }
  // A choice that succeeds clears what the last one said.
  desktop.answerDialogWith(QStringLiteral("refuse"));
  model->sources().selectSource(entry("Choose a Window…"), SourceID::source2);
  ASSERT_TRUE(test::runEventsUntil([&] { return model->permissions().screenChoiceFailure().has_value(); }));
  desktop.answerDialogWith(QStringLiteral("choose"));
  choose("Choose a Window…", SourceID::source2, SourceKind::windowCapture);
  EXPECT_FALSE(model->previews().sourcePreviewErrorMessages().contains(SourceID::source2));
  EXPECT_EQ(screenRow().status, WorkspacePermissionStatus::ready);
}

// Five choices for one slot leave one session and one stream at the desktop; clearing the
// slot and closing the project close theirs, so the desktop's sharing indicator goes off.
TEST_F(PortalWorkspaceTest, ASlotHoldsOneSessionOfTheDesktopsClosedWhenTheSlotOrProjectGoes) {
  ASSERT_TRUE(desktop.reachable());
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
  test::await(model->sources().refreshSourceOptions());
  for (int choice = 0; choice < 5; ++choice) choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 1 && desktop.producerStreams() == 1; }))
      << desktop.openSessions() << " sessions, " << desktop.producerStreams() << " streams";
  choose("Choose a Window…", SourceID::source2, SourceKind::windowCapture);
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 2; }));

  model->sources().clearSource(SourceID::source1);
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 1 && desktop.producerStreams() == 1; }));
  EXPECT_EQ(model->source2().kind, SourceKind::windowCapture);

  test::await(model->closeWorkspace());
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0 && desktop.producerStreams() == 0; }));

  // A project dropped without its close ends its sharing too.
  model = std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders}, store);
  test::await(model->sources().refreshSourceOptions());
  choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
  model.reset();
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
}

// A display chosen for slot 1 is listed for slot 2 as any display is. Bound to it, slot 2 uses
// the same sharing, which lives on, with slot 2's picture, when slot 1 is cleared or chooses
// again, and ends when neither slot uses it.
TEST_F(PortalWorkspaceTest, ASourceBothSlotsUseLivesUntilNeitherUsesIt) {
  ASSERT_TRUE(desktop.reachable());
  countPictures();
  struct Case {
    const char* what;
    std::function<void()> slot1Moves;
    uint sessionsAfter;  // open at the desktop once slot 1 moved
  };
  const Case cases[] = {
      {"slot 1 is cleared", [&] { model->sources().clearSource(SourceID::source1); }, 1},
      {"slot 1 chooses again", [&] { choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
    test::await(model->sources().refreshSourceOptions());
    choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
    ASSERT_TRUE(model->source1().displayID);
    model->sources().selectSource(listedEntry(SourceKind::displayCapture, *model->source1().displayID),
                                  SourceID::source2);
    ASSERT_EQ(model->source2().displayID, model->source1().displayID);
    ASSERT_TRUE(test::runEventsUntil([&] { return pictures[SourceID::source2] >= 2; }));
    EXPECT_EQ(desktop.openSessions(), 1U);

    c.slot1Moves();
    pictures[SourceID::source2] = 0;
    EXPECT_TRUE(test::runEventsUntil([&] { return pictures[SourceID::source2] >= 5; }))
        << pictures[SourceID::source2] << " pictures; " << desktop.openSessions() << " sessions open";
    EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source2));
    EXPECT_FALSE(model->previews().sourcePreviewErrorMessages().contains(SourceID::source2));
    EXPECT_EQ(desktop.openSessions(), c.sessionsAfter);

    // Neither slot uses it any longer: its session closes.
    model->sources().clearSource(SourceID::source2);
    EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == c.sessionsAfter - 1; }))
        << desktop.openSessions() << " sessions open";
    model->sources().clearSource(SourceID::source1);
  }
}

// A slot bound to a listed source lets go of the one it chose in the desktop's dialog before:
// its session closes at once, not with the project.
TEST_F(PortalWorkspaceTest, BindingASlotToAListedSourceEndsTheSharingItChoseBefore) {
  ASSERT_TRUE(desktop.reachable());
  countPictures();
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
  test::await(model->sources().refreshSourceOptions());
  choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
  choose("Choose a Window…", SourceID::source2, SourceKind::windowCapture);
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 2; }));

  const CaptureSourceOption display = listedEntry(SourceKind::displayCapture, *model->source1().displayID);
  model->sources().selectSource(display, SourceID::source2);
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 1 && desktop.producerStreams() == 1; }))
      << desktop.openSessions() << " sessions, " << desktop.producerStreams() << " streams";
  pictures.clear();
  EXPECT_TRUE(
      test::runEventsUntil([&] { return pictures[SourceID::source1] >= 3 && pictures[SourceID::source2] >= 3; }));
  EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source1));
  EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source2));

  // Bound again to what it uses: nothing changes.
  model->sources().selectSource(display, SourceID::source2);
  test::runEventLoopFor(200);
  EXPECT_EQ(desktop.openSessions(), 1U);
}

// A choice made for a slot that was cleared while the desktop asked is dropped, and leaves the
// slot's kept token as it was: the project's next opening restores what the user last kept.
TEST_F(PortalWorkspaceTest, AChoiceDroppedWhileTheDesktopAsksLeavesTheKeptToken) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->sources().refreshSourceOptions());
  const QString key = tokenKey(SourceID::source1, "display");
  struct Case {
    const char* what;
    bool tokenKept;
  };
  for (const Case& c : {Case{"no token kept", false}, Case{"a token kept", true}}) {
    SCOPED_TRACE(c.what);
    QSettings().remove(key);
    if (c.tokenKept) {
      choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
      model->sources().clearSource(SourceID::source1);
    }
    ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
    const QVariant kept = QSettings().value(key);
    ASSERT_EQ(kept.isValid(), c.tokenKept);

    const uint closes = desktop.sessionCloses();
    model->sources().selectSource(entry("Choose a Display…"), SourceID::source1);
    model->sources().clearSource(SourceID::source1);
    // The desktop answered, and the session of the dropped choice closed.
    ASSERT_TRUE(test::runEventsUntil([&] { return desktop.sessionCloses() == closes + 1; }));
    test::runEventLoopFor(100);
    EXPECT_EQ(QSettings().value(key).toString().toStdString(), kept.toString().toStdString());
    EXPECT_FALSE(model->source1().kind.has_value());
    EXPECT_EQ(desktop.openSessions(), 0U);
  }
}

// "Choose a Display…" and "Choose a Window…" ask every time, whatever the slot chose before and
// whatever token is kept: a creator can always pick another display or window.
TEST_F(PortalWorkspaceTest, ChoosingAsksEveryTimeWhateverTokenIsKept) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->sources().refreshSourceOptions());
  const uint dialogs = desktop.dialogCount();
  int asked = 0;
  for (const char* entryName : {"Choose a Window…", "Choose a Display…", "Choose a Window…", "Choose a Display…"}) {
    SCOPED_TRACE(entryName);
    const SourceKind kind =
        std::string_view(entryName) == "Choose a Window…" ? SourceKind::windowCapture : SourceKind::displayCapture;
    choose(entryName, SourceID::source1, kind);
    EXPECT_EQ(desktop.dialogCount(), dialogs + ++asked);
  }
  // Also after Clear Source.
  model->sources().clearSource(SourceID::source1);
  choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
  EXPECT_EQ(desktop.dialogCount(), dialogs + ++asked);
  EXPECT_TRUE(QSettings().contains(tokenKey(SourceID::source1, "display")));
  EXPECT_TRUE(QSettings().contains(tokenKey(SourceID::source1, "window")));
}

// When a project opens, the displays and windows its slots were bound to (the desktop's
// choices, kept per project and slot) are shared again without the dialog and listed for the
// slots, which stay unbound until the creator binds them; another project restores nothing of
// them. Tokens an earlier version kept for a slot of every project are forgotten.
TEST_F(PortalWorkspaceTest, AProjectsOwnSourcesAreSharedAgainWithoutTheDialogWhenItOpens) {
  ASSERT_TRUE(desktop.reachable());
  // An earlier version's token for slot 1 of every project.
  const QString unscoped = QStringLiteral("ScreenSharingRestoreTokens/") +
                           QString::fromLatin1(QByteArray("source1").toHex()) + QStringLiteral("-display");
  QSettings().setValue(unscoped, QStringLiteral("0b5e2a8c-1f3d-4c6e-9a7b-2d4f6e8a0c1e"));
  test::await(model->sources().refreshSourceOptions());
  choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
  choose("Choose a Window…", SourceID::source2, SourceKind::windowCapture);
  test::await(model->autosaveFinished());
  model.reset();
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));

  // The application again: its sources read the tokens from the settings.
  capture = waylandServices();
  EXPECT_FALSE(QSettings().contains(unscoped));
  const uint dialogs = desktop.dialogCount();
  model = std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders}, store);
  countPictures();
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 2; }))
      << desktop.openSessions() << " sessions open";
  EXPECT_EQ(desktop.dialogCount(), dialogs);
  EXPECT_FALSE(model->source1().kind.has_value());
  EXPECT_FALSE(model->source2().kind.has_value());
  const CaptureSourceCatalog catalog = capture->makeSourceCatalog();
  ASSERT_TRUE(test::runEventsUntil([&] {
    const std::optional<ShareableContent> content = catalog.shareableContent();
    return content && content->displays.size() == 1 && content->windows.size() == 1;
  }));
  ASSERT_TRUE(test::runEventsUntil([&] { return !model->sources().isRefreshingSourceOptions(); }));
  test::await(model->sources().refreshSourceOptions());
  const CaptureSourceOptions& listed = model->sources().sourceOptions();
  const auto shared = [&](SourceKind kind) {
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const CaptureSourceOption& option) {
      return option.kind == kind && (option.displayID || option.windowID);
    });
    return found == listed.end() ? CaptureSourceOption{} : *found;
  };
  const CaptureSourceOption display = shared(SourceKind::displayCapture);
  const CaptureSourceOption window = shared(SourceKind::windowCapture);
  ASSERT_TRUE(display.displayID && window.windowID);
  EXPECT_EQ(window.displayName, "Window 1");
  model->sources().selectSource(display, SourceID::source1);
  model->sources().selectSource(window, SourceID::source2);
  EXPECT_TRUE(
      test::runEventsUntil([&] { return pictures[SourceID::source1] >= 2 && pictures[SourceID::source2] >= 2; }));
  EXPECT_EQ(desktop.dialogCount(), dialogs);
  EXPECT_EQ(desktop.openSessions(), 2U);

  // Another project has nothing of them: nothing is shared when it opens.
  test::await(model->autosaveFinished());
  model.reset();
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
  auto other = std::make_unique<RecordingWorkspaceModel>(
      RecordingWorkspaceModel::Services{*capture, clock, folders},
      std::make_shared<ProjectStorageManager>(dir / "Other.vorna", std::make_shared<PosixFileSystem>()));
  test::runEventLoopFor(300);
  EXPECT_EQ(desktop.openSessions(), 0U);
  EXPECT_EQ(desktop.dialogCount(), dialogs);
}

// Each window the desktop names not is numbered, so that the slots' pickers tell them apart:
// the lowest number no other shared window has.
TEST_F(PortalWorkspaceTest, WindowsTheDesktopNamesNotAreNumbered) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->sources().refreshSourceOptions());
  choose("Choose a Window…", SourceID::source1, SourceKind::windowCapture);
  choose("Choose a Window…", SourceID::source2, SourceKind::windowCapture);
  EXPECT_EQ(model->source1().displayName, "Window 1");
  EXPECT_EQ(model->source2().displayName, "Window 2");
  test::await(model->sources().refreshSourceOptions());
  EXPECT_EQ(entry("Window 1").windowID, model->source1().windowID);
  EXPECT_EQ(entry("Window 2").windowID, model->source2().windowID);
  // Slot 1's window is let go: its number is free for the next.
  model->sources().clearSource(SourceID::source1);
  choose("Choose a Window…", SourceID::source1, SourceKind::windowCapture);
  EXPECT_EQ(model->source1().displayName, "Window 1");
}

// A huge token in the settings file (written by hand, or by a broken earlier run) neither
// silences the pickers nor stays: the desktop asks, and the token it gives replaces it.
TEST_F(PortalWorkspaceTest, AHugeRestoreTokenFallsBackToTheDialogAndIsReplaced) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->sources().refreshSourceOptions());
  // The slot's token under its key of either form: one per slot, and one per slot and kind.
  const QStringList keys{tokenKey(SourceID::source1, nullptr), tokenKey(SourceID::source1, "display")};
  // 64 MB silenced the pickers; the bound is a length, so larger ones (150 MB) go the same way.
  for (const int megabytes : {64}) {
    SCOPED_TRACE(megabytes);
    {
      // Written into the file as it would be by hand: the test's own settings calls would
      // take longer than the choice.
      const QString path = QSettings().fileName();
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      const QByteArray huge(megabytes * 1024 * 1024, '7');
      file.write("[ScreenSharingRestoreTokens]\n");
      for (const QString& key : keys) {
        file.write(key.section(QLatin1Char('/'), 1).toLatin1() + '=' + huge + '\n');
      }
    }
    const uint dialogs = desktop.dialogCount();
    choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
    EXPECT_EQ(desktop.dialogCount(), dialogs + 1);
    const QSettings settings;
    const QString kept = settings.value(keys.back()).toString();
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_LE(kept.size(), 1024);
    EXPECT_FALSE(settings.contains(keys.front()));
    model->sources().clearSource(SourceID::source1);
  }
}

// A desktop that agrees on a stream and never sends a picture: the slot is bound, then says so
// in its words. A display (KDE's virtual output) reads as unavailable and is shared no longer. A
// window (GNOME's, behind other windows) is waited for: its slot says how to bring its picture,
// stays available and shared.
TEST_F(PortalWorkspaceTest, ASourceThatSendsNoPictureSaysSoOnItsSlot) {
  ASSERT_TRUE(desktop.reachable());
  desktop.sendFrames(QStringLiteral("silent"));
  const auto quick =
      waylandServices(portal::PortalSourceBounds{std::chrono::milliseconds(300), std::chrono::milliseconds(600)});
  struct Case {
    const char* entry;
    SourceKind kind;
    const char* text;
    bool givenUp;
  };
  const Case cases[] = {
      {"Choose a Display…", SourceKind::displayCapture, "The desktop sent no picture of the display.", true},
      {"Choose a Window…", SourceKind::windowCapture,
       "The desktop sent no picture of the window. Bring the window to the front.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
    auto workspace =
        std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*quick, clock, folders}, store);
    test::await(workspace->sources().refreshSourceOptions());
    const CaptureSourceOptions& options = workspace->sources().sourceOptions();
    const auto chooser = std::find_if(options.begin(), options.end(),
                                      [&](const CaptureSourceOption& option) { return option.displayName == c.entry; });
    ASSERT_NE(chooser, options.end());
    workspace->sources().selectSource(*chooser, SourceID::source1);
    ASSERT_TRUE(test::runEventsUntil(
        [&] { return workspace->previews().sourcePreviewErrorMessages().contains(SourceID::source1); }));
    EXPECT_EQ(workspace->previews().sourcePreviewErrorMessages().at(SourceID::source1), c.text);
    EXPECT_EQ(workspace->source1().kind, c.kind);
    EXPECT_EQ(workspace->sources().isSourceUnavailable(SourceID::source1), c.givenUp);
    if (c.givenUp) {
      // Given up on, the source is shared no longer: the desktop sees its session closed at
      // once, with the slot still bound to it.
      EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }))
          << desktop.openSessions() << " sessions open";
    } else {
      test::runEventLoopFor(600);
      EXPECT_EQ(desktop.openSessions(), 1U);
      // The window in front: its picture shows, and the text goes.
      desktop.sendPictures();
      EXPECT_TRUE(test::runEventsUntil([&] {
        return workspace->previews().sourcePreviewFrames().contains(SourceID::source1) &&
               !workspace->previews().sourcePreviewErrorMessages().contains(SourceID::source1);
      }));
    }
    EXPECT_EQ(workspace->source1().kind, c.kind);
    workspace.reset();
  }
}

// Slot 2 bound to the display slot 1 shows: over a still screen the desktop sends its picture
// once, to the stream that started first, and slot 2's stream joins it later; it starts with
// slot 1's picture, and says nothing of a missing picture past the bound. A steady screen,
// which sends to both, is the control.
TEST_F(PortalWorkspaceTest, ASecondSlotOnADisplayTheFirstShowsGetsItsPictureOverAStillScreen) {
  ASSERT_TRUE(desktop.reachable());
  constexpr std::chrono::milliseconds kPictureBound{600};
  model.reset();
  capture = waylandServices(portal::PortalSourceBounds{std::chrono::milliseconds(2000), kPictureBound});
  model = std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders}, store);
  countPictures();
  for (const char* mode : {"still", "steady"}) {
    SCOPED_TRACE(mode);
    desktop.sendFrames(QString::fromLatin1(mode));
    ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
    test::await(model->sources().refreshSourceOptions());
    pictures.clear();
    choose("Choose a Display…", SourceID::source1, SourceKind::displayCapture);
    ASSERT_TRUE(test::runEventsUntil([&] { return pictures[SourceID::source1] >= 1; }));
    model->sources().selectSource(listedEntry(SourceKind::displayCapture, *model->source1().displayID),
                                  SourceID::source2);
    EXPECT_TRUE(test::runEventsUntil([&] {
      return pictures[SourceID::source2] >= 1 ||
             model->previews().sourcePreviewErrorMessages().contains(SourceID::source2);
    }));
    EXPECT_GE(pictures[SourceID::source2], 1);
    // Past the bound, neither slot says anything.
    test::runEventLoopFor(static_cast<int>(kPictureBound.count()) + 400);
    EXPECT_FALSE(model->previews().sourcePreviewErrorMessages().contains(SourceID::source2))
        << model->previews().sourcePreviewErrorMessages().at(SourceID::source2);
    EXPECT_FALSE(model->previews().sourcePreviewErrorMessages().contains(SourceID::source1));
    EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source2));
    model->sources().clearSource(SourceID::source2);
    model->sources().clearSource(SourceID::source1);
  }
}

// No grant could make window control ready on Wayland: a window chosen in the desktop's dialog
// does not make it required, and its row says why it is not there.
TEST_F(PortalWorkspaceTest, WindowControlSaysThatWaylandMovesNoOtherAppsWindowsAndIsNeverRequired) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->sources().refreshSourceOptions());
  for (const bool windowChosen : {false, true}) {
    SCOPED_TRACE(windowChosen ? "a window chosen" : "nothing chosen");
    if (windowChosen) choose("Choose a Window…", SourceID::source1, SourceKind::windowCapture);
    const std::vector<WorkspacePermissionItem> rows = model->permissions().permissionItems();
    const auto control = std::find_if(rows.begin(), rows.end(), [](const WorkspacePermissionItem& row) {
      return row.id == WorkspacePermissionItem::ID::accessibility;
    });
    ASSERT_NE(control, rows.end());
    EXPECT_EQ(control->detail, "Wayland does not let apps move other apps' windows.");
    EXPECT_EQ(control->status, WorkspacePermissionStatus::optional);
    EXPECT_FALSE(control->actionTitle.has_value());
    // Nothing is required: the permission badge stays calm.
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const WorkspacePermissionItem& row) {
      return row.status == WorkspacePermissionStatus::required;
    }));
  }
  EXPECT_STREQ(model->permissions().windowStageUnavailableText(), "Not available on Wayland");
  EXPECT_FALSE(model->permissions().canControlWindows());
}

}  // namespace
}  // namespace vorna
