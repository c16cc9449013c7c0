// A take whose process is killed mid-recording: a helper process records a display, a window
// and a microphone through the real workspace and recorders until it is killed with SIGKILL;
// the package it leaves, as it is or with files damaged, is then opened by a new workspace,
// whose restore keeps the take as far as its files that play hold, leaves out the files that
// do not play and removes them only once the creator continues.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "TakeTestSupport.hpp"
#include "capture/BusyCores.hpp"
#include "capture/HelperProcess.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "support/MediaProbe.hpp"
#include "workspace/RecordedVideoProbe.hpp"
#include "workspace/WorkspaceRecovery.hpp"

namespace vorna {
namespace {

using test::playedLength;
using test::runToEnd;

constexpr const char* kPackageVariable = "VORNA_INTERRUPTED_TAKE_PACKAGE";
constexpr const char* kMicrophoneVariable = "VORNA_INTERRUPTED_TAKE_MICROPHONE";
constexpr const char* kWindowOnlyVariable = "VORNA_INTERRUPTED_TAKE_WINDOW_ONLY";
constexpr const char* kRecordingMarkVariable = "VORNA_INTERRUPTED_TAKE_RECORDING_MARK";
constexpr const char* kCountdownVariable = "VORNA_INTERRUPTED_TAKE_COUNTDOWN";
constexpr const char* kPlatformMicrophonesVariable = "VORNA_INTERRUPTED_TAKE_PLATFORM_MICROPHONES";
constexpr double kFrame = 1.0 / 30;  // the recorders' frame rate

// A workspace on a package, with the real capture services of the test run (with
// `platformMicrophones`, the microphones as the application has them).
struct Workspace {
  explicit Workspace(const std::filesystem::path& package, bool platformMicrophones = false)
      : capture(test::makeTakeCapture(!platformMicrophones)),
        store(std::make_shared<ProjectStorageManager>(package, std::make_shared<PosixFileSystem>())),
        folders(package.parent_path() / "Movies"),
        model(std::make_unique<RecordingWorkspaceModel>(
            RecordingWorkspaceModel::Services{*capture.services, clock, folders}, store)) {}
  ~Workspace() {
    EXPECT_TRUE(runToEnd(model->closeWorkspace()));
    model.reset();
  }

  test::TakeCapture capture;
  test::ManualWorkspaceClock clock;
  std::shared_ptr<ProjectStorageManager> store;
  test::FixedStandardFolders folders;
  std::unique_ptr<RecordingWorkspaceModel> model;
};

// The helper process of the tests below: records a take of the first display (unless the
// environment asks for the window only), a painted window and the microphone named in the
// environment (through the platform's own microphones, kept running between takes, when it asks
// for them) into the package named there, after the countdown when the environment asks for
// it (creating the file named in the environment, if
// any, once the take records), its clock ticking in real time (and saving every
// eleventh tick), until it is killed. Skipped when run as an ordinary test.
TEST(InterruptedTakeHelper, RecordsUntilKilled) {
  const char* package = std::getenv(kPackageVariable);
  const char* microphone = std::getenv(kMicrophoneVariable);
  if (package == nullptr || microphone == nullptr) GTEST_SKIP() << "runs only as the helper of a killed-take test";
  test::PaintedWindows windows;
  ASSERT_TRUE(windows.connected());
  const xcb_window_t window = windows.create(test::uniqueTitle("Killed Take"), 1250, 80, 240, 180);
  Workspace workspace{package, std::getenv(kPlatformMicrophonesVariable) != nullptr};
  RecordingWorkspaceModel& model = *workspace.model;
  ASSERT_TRUE(runToEnd(model.sources().refreshSourceOptions()));
  const auto display = test::firstOfKind(model.sources().sourceOptions(), SourceKind::displayCapture);
  const auto painted = test::optionForWindow(model.sources().sourceOptions(), window);
  ASSERT_TRUE(display && painted);
  if (std::getenv(kWindowOnlyVariable) == nullptr) model.sources().selectSource(*display, SourceID::source1);
  model.sources().selectSource(*painted, SourceID::source2);
  model.setSelectedAudioInput(AudioInputDefinition{microphone, "Test microphone"});
  if (std::getenv(kCountdownVariable) == nullptr) {
    model.setIsRecordCountdownEnabled(false);
    ASSERT_TRUE(runToEnd(model.take().startRecording()));
  } else {
    // The countdown counts on the clock, which ticks in real time meanwhile.
    bool started = false;
    test::detail::markDone(model.take().startRecording(), started);
    for (int tick = 0; tick < 300 && !started; ++tick) {
      test::runEventLoopFor(100);
      workspace.clock.advance(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(started);
  }
  ASSERT_EQ(model.recordingState(), RecordingState::recording);
  // Told to the test, when it asks, the moment the take records.
  if (const char* mark = std::getenv(kRecordingMarkVariable)) std::ofstream{mark};
  for (int tick = 0; tick < 600; ++tick) {
    test::runEventLoopFor(100);
    workspace.clock.advance(std::chrono::milliseconds(100));
  }
}

bool playsSound(const std::filesystem::path& file) {
  try {
    const std::optional<double> seconds = MediaDemuxer(file).duration();
    return seconds && *seconds > 0.05;
  } catch (const MediaError&) {
    return false;
  }
}

// Where each fragment (a top-level "moof" box) of a fragmented MP4 file begins.
std::vector<std::uintmax_t> fragmentOffsets(const std::filesystem::path& file) {
  std::vector<std::uintmax_t> offsets;
  for (const test::Mp4Box& box : test::topLevelBoxes(file))
    if (box.type == "moof") offsets.push_back(box.offset);
  return offsets;
}

class InterruptedTakeRestoreTest : public test::TempDirTest {
 protected:
  // Runs the helper until its files have played for `seconds`, then kills it with SIGKILL.
  void recordAndKill(double seconds) {
    test::HelperProcess helper("InterruptedTakeHelper.RecordsUntilKilled",
                               {std::string(kPackageVariable) + "=" + package.string(),
                                std::string(kMicrophoneVariable) + "=" + microphone.name()});
    ASSERT_TRUE(helper.started());

    // Each of the three files holds a first whole fragment of media (a loaded machine's
    // encoders may lag behind the take).
    const auto assets = package / "Assets";
    const auto recorded = [&] {
      int files = 0;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(assets, error)) {
        const auto extension = entry.path().extension();
        if (extension == ".mp4") files += hasPlayableVideo(entry.path()) ? 1 : 0;
        if (extension == ".m4a") files += playsSound(entry.path()) ? 1 : 0;
      }
      return files == 3;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!recorded() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(recorded()) << "the helper's take wrote its three files";
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    helper.kill();
  }

  // Where a killed take's files stop playing: its window's picture and its sound.
  struct PlayedLengths {
    double picture = 0;
    double sound = 0;
    std::uintmax_t soundBytes = 0;
  };

  // Runs the helper on `killed` with `tone` as its microphone, after the countdown that warms
  // the microphone as the application's Record does, until `seconds` after its take began to
  // record, then kills it with SIGKILL and reads how far its files play.
  PlayedLengths recordWithCountdownAndKill(const std::filesystem::path& killed, const test::PulseRealTimeTone& tone,
                                           double seconds, bool platformMicrophones = false) {
    const std::filesystem::path mark = killed.parent_path() / (killed.stem().string() + ".recording");
    {
      std::vector<std::string> variables{
          std::string(kPackageVariable) + "=" + killed.string(), std::string(kMicrophoneVariable) + "=" + tone.source(),
          std::string(kWindowOnlyVariable) + "=1", std::string(kRecordingMarkVariable) + "=" + mark.string(),
          std::string(kCountdownVariable) + "=1"};
      if (platformMicrophones) variables.push_back(std::string(kPlatformMicrophonesVariable) + "=1");
      test::HelperProcess helper("InterruptedTakeHelper.RecordsUntilKilled", variables);
      EXPECT_TRUE(helper.started());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      EXPECT_TRUE(std::filesystem::exists(mark)) << "the helper's take records";
      std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
      helper.kill();
    }
    PlayedLengths played;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(killed / "Assets", error)) {
      if (entry.path().extension() == ".m4a") {
        played.sound = playedLength(entry.path());
        played.soundBytes = std::filesystem::file_size(entry.path());
      } else {
        played.picture = playedLength(entry.path());
      }
    }
    std::fprintf(stderr, "[ figures  ] killed %.1f s into the take: picture %.2f s, sound %.2f s (%ju bytes)\n",
                 seconds, played.picture, played.sound, played.soundBytes);
    return played;
  }

  test::PulseTestSource microphone;
  std::filesystem::path package = dir / "Killed.vorna";
};

// A first take of a window and a microphone (one that hands its sound on at once, as a real
// one does), killed a second and a half after its files were created: each file already holds
// its first half second and more (all but about the last second of what was recorded), and
// the restore keeps the take and, after Continue, its project.
TEST_F(InterruptedTakeRestoreTest, AFirstTakeKilledASecondAndAHalfInKeepsItsFirstHalfSecondInEveryFile) {
  const test::PulseRealTimeTone tone;
  const auto assets = package / "Assets";
  std::map<std::string, std::pair<std::uintmax_t, double>> files;  // by name: bytes, seconds that play
  {
    test::HelperProcess helper(
        "InterruptedTakeHelper.RecordsUntilKilled",
        {std::string(kPackageVariable) + "=" + package.string(), std::string(kMicrophoneVariable) + "=" + tone.source(),
         std::string(kWindowOnlyVariable) + "=1"});
    ASSERT_TRUE(helper.started());
    // A writer creates its file with its first picture or sound (a start checks each file's
    // place for room too, with a file it removes at once: seen twice, it is the writer's).
    const auto created = [&] {
      int count = 0;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(assets, error)) {
        count += entry.path().extension() == ".mp4" || entry.path().extension() == ".m4a" ? 1 : 0;
      }
      return count == 2;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (created()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (created()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(created()) << "the helper's take created its files";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    helper.kill();
  }
  for (const auto& entry : std::filesystem::directory_iterator(assets)) {
    files[entry.path().filename().string()] = {std::filesystem::file_size(entry.path()), playedLength(entry.path())};
  }
  std::string figures;
  for (const auto& [name, file] : files) {
    figures += "\n             " + name + ": " + std::to_string(file.first) + " bytes, " + std::to_string(file.second) +
               " s that play";
  }
  std::fprintf(stderr, "[ figures  ] killed 1.5 s after the take's files were created:%s\n", figures.c_str());
  ASSERT_EQ(files.size(), 2U) << "the window's and the microphone's file";
  for (const auto& [name, file] : files) EXPECT_GE(file.second, 0.5) << name;

  {
    Workspace workspace{package};
    RecordingWorkspaceModel& model = *workspace.model;
    ASSERT_TRUE(runToEnd(model.restore().restoreFinished()));
    ASSERT_EQ(model.timeline().segments.size(), 1U) << "the take is kept";
    ASSERT_TRUE(model.timeline().segments[0].endTime.has_value());
    EXPECT_GE(*model.timeline().segments[0].endTime, 0.5);
    EXPECT_EQ(model.rawAssets().size(), 1U);
    EXPECT_EQ(model.audioAssets().size(), 1U);
    model.restore().confirmRecovery();
  }
  EXPECT_TRUE(std::filesystem::exists(package / "project.json")) << "the project is kept after Continue and Home";
  for (const auto& [name, file] : files) EXPECT_TRUE(std::filesystem::exists(assets / name)) << name;
}

// A take of a window and a microphone (one that hands its sound on at once, as a real one does)
// through the workspace, after the countdown that warms the microphone as the application's
// Record does, killed two and a half seconds after it began to record: the restore keeps the
// take as long as its picture plays, and its sound, however much shorter, ends where it ends.
TEST_F(InterruptedTakeRestoreTest, AKilledTakeKeepsThePictureThatPlaysWhenItsSoundIsShorter) {
  const test::PulseRealTimeTone tone;
  const PlayedLengths played = recordWithCountdownAndKill(package, tone, 2.5);
  ASSERT_GT(played.picture, 0.5) << "the window's file holds its first fragments";

  Workspace workspace{package};
  RecordingWorkspaceModel& model = *workspace.model;
  ASSERT_TRUE(runToEnd(model.restore().restoreFinished()));
  ASSERT_EQ(model.timeline().segments.size(), 1U) << "the take is kept";
  ASSERT_TRUE(model.timeline().segments[0].endTime.has_value());
  EXPECT_NEAR(*model.timeline().segments[0].endTime, played.picture, kFrame) << "as long as its picture plays";
}

// Takes of a window and a microphone that hands its sound on every few milliseconds, as a real
// one does, through the workspace after the countdown, killed early (half a second and more
// after they began to record) and later, the early ones on a busy machine (the helper shares
// two cores with busy threads): the microphone's file holds sound as soon as the window's
// holds a picture, and on disk it trails the sound captured by little more than the window's
// file trails its picture, so the sound plays to within a quarter of a second of where the
// picture stops.
TEST_F(InterruptedTakeRestoreTest, AKilledTakesSoundOnDiskTrailsItsPictureByAQuarterOfASecondAtMost) {
  const test::PulseRealTimeTone tone;
  const struct {
    double seconds;
    bool busy;
  } kills[] = {{0.5, true}, {1.2, true}, {2.5, false}};
  for (const auto& kill : kills) {
    SCOPED_TRACE(kill.seconds);
    std::optional<test::BusyCores> busy;
    if (kill.busy) busy.emplace(2, 2);
    const PlayedLengths played = recordWithCountdownAndKill(
        dir / ("Killed" + std::to_string(static_cast<int>(kill.seconds * 10)) + ".vorna"), tone, kill.seconds,
        /*platformMicrophones=*/true);
    busy.reset();
    if (played.picture > 0) {
      EXPECT_GT(played.soundBytes, 0U) << "the microphone's file is not empty";
      EXPECT_GT(played.sound, 0) << "the microphone's file holds sound";
    }
    EXPECT_LE(played.picture - played.sound, 0.25);
  }
}

TEST_F(InterruptedTakeRestoreTest, AKilledTakeIsKeptAsFarAsItsFilesThatPlayAndLosesOnlyTheFilesThatDoNot) {
  ASSERT_NO_FATAL_FAILURE(recordAndKill(3.5));
  std::map<std::string, std::filesystem::path> takeFiles;  // by kind: display, window, microphone
  for (const auto& entry : std::filesystem::directory_iterator(package / "Assets")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".m4a") takeFiles["microphone"] = entry.path();
    if (name.find("windowCapture") != std::string::npos) takeFiles["window"] = entry.path();
    if (name.find("displayCapture") != std::string::npos) takeFiles["display"] = entry.path();
  }
  ASSERT_EQ(takeFiles.size(), 3U);
  std::map<std::string, double> played;
  for (const auto& [kind, file] : takeFiles) played[kind] = playedLength(file);

  const auto zero = [](const std::filesystem::path& file) {
    const auto size = std::filesystem::file_size(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
  };
  const auto empty = [](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary | std::ios::trunc); };
  const auto text = [](const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a movie";
  };
  // Cuts the file in the middle of its third fragment: its first two (0.8 s at least) still
  // play, and what follows is lost. (Cutting at half its size could fall inside the first
  // fragments when a loaded machine's encoder wrote little, or leave it longer than the other
  // files when it wrote much.)
  const auto halve = [](const std::filesystem::path& file) {
    const std::vector<std::uintmax_t> fragments = fragmentOffsets(file);
    ASSERT_GE(fragments.size(), 3U) << "the window's file holds three fragments at least";
    const std::uintmax_t end = fragments.size() > 3 ? fragments[3] : std::filesystem::file_size(file);
    std::filesystem::resize_file(file, fragments[2] + (end - fragments[2]) / 2);
  };
  const struct {
    const char* what;
    std::vector<std::string> damaged;  // the kinds whose file is damaged
    std::function<void(const std::filesystem::path&)> damage;
    std::vector<std::string> unplayable;  // the kinds whose file no longer plays
  } cases[] = {
      {"no file damaged", {}, zero, {}},
      {"the microphone's file is empty (killed before its first fragment)", {"microphone"}, empty, {"microphone"}},
      {"the microphone's file is zeroed", {"microphone"}, zero, {"microphone"}},
      {"the window's file is zeroed", {"window"}, zero, {"window"}},
      {"the window's file holds text", {"window"}, text, {"window"}},
      {"the window's file is cut to half", {"window"}, halve, {}},
      {"every file is zeroed", {"display", "window", "microphone"}, zero, {"display", "window", "microphone"}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path copy = dir / ("Case" + std::to_string(index++) + ".vorna");
    std::filesystem::copy(package, copy, std::filesystem::copy_options::recursive);
    const auto fileOf = [&](const std::string& kind) { return copy / "Assets" / takeFiles.at(kind).filename(); };
    for (const std::string& kind : c.damaged) c.damage(fileOf(kind));
    const auto isUnplayable = [&](const std::string& kind) {
      return std::find(c.unplayable.begin(), c.unplayable.end(), kind) != c.unplayable.end();
    };

    Workspace workspace{copy};
    RecordingWorkspaceModel& model = *workspace.model;
    ASSERT_TRUE(runToEnd(model.restore().restoreFinished()));
    const bool kept = c.unplayable.size() < takeFiles.size();
    std::vector<std::string> leftOutNames;  // in the order of the take's records: slots, then sound
    int leftOutRaw = 0;
    double shortest = 1e9;
    for (const char* kind : {"display", "window", "microphone"}) {
      if (isUnplayable(kind)) {
        leftOutNames.push_back(fileOf(kind).filename().string());
        leftOutRaw += std::string(kind) != "microphone" ? 1 : 0;
      } else if (std::find(c.damaged.begin(), c.damaged.end(), kind) == c.damaged.end() &&
                 std::string(kind) != "microphone") {
        // The sound ends where it ends: only the pictures bound the take.
        shortest = std::min(shortest, played.at(kind));
      }
    }
    EXPECT_EQ(model.restore().recoveryDialogTitle(), "Recover Interrupted Session");
    EXPECT_EQ(model.recordingState(), RecordingState::paused);
    const std::string opening = "Vorna found an interrupted autosave for " + model.projectMetadata().projectName +
                                ". It was restored as a paused/editable session so you can continue without losing "
                                "timeline work.";
    std::string names;
    for (std::size_t i = 0; i < leftOutNames.size(); ++i) {
      names += (i == 0 ? "" : i + 1 == leftOutNames.size() ? " and " : ", ") + leftOutNames[i];
    }
    const std::string leftOut =
        c.unplayable.empty() ? ""
        : c.unplayable.size() == 1
            ? " The file " + names + " does not play and was left out; Continue deletes the file."
            : " The files " + names + " do not play and were left out; Continue deletes the files.";
    if (kept) {
      ASSERT_EQ(model.timeline().segments.size(), 1U);
      const RecordingSegment& segment = model.timeline().segments[0];
      ASSERT_FALSE(segment.isOpen()) << "the take is kept as a closed chunk";
      EXPECT_EQ(segment.startTime, 0);
      EXPECT_GT(*segment.endTime, 0.5);
      if (c.damaged.empty() || !c.unplayable.empty()) {
        // The chunk ends where the shortest picture file that plays stops playing, within a frame.
        EXPECT_NEAR(*segment.endTime, shortest, kFrame);
      } else {
        EXPECT_LT(*segment.endTime, shortest - kFrame) << "as far as the shortened file plays";
      }
      EXPECT_DOUBLE_EQ(model.timeline().duration, *segment.endTime);
      EXPECT_DOUBLE_EQ(model.playback().playbackTime(), *segment.endTime);
      EXPECT_FALSE(model.timeline().actions.empty()) << "the take's opening layout stays";
      EXPECT_EQ(model.rawAssets().size(), 2U - leftOutRaw);
      EXPECT_EQ(model.audioAssets().size(), isUnplayable("microphone") ? 0U : 1U);
      EXPECT_EQ(model.restore().missingRecoveredAssetCount(), leftOutRaw);
      const std::string missing = leftOutRaw == 0 ? ""
                                                  : " 1 raw media file was unavailable or unfinished. Playback or "
                                                    "export may show placeholders for those segments.";
      EXPECT_EQ(model.restore().recoveryDialogMessage(), opening + " The interrupted chunk was recovered up to " +
                                                             minutesAndSecondsText(*segment.endTime) + "." + missing +
                                                             leftOut);
    } else {
      EXPECT_TRUE(model.timeline().segments.empty());
      EXPECT_EQ(model.timeline().duration, 0);
      EXPECT_TRUE(model.rawAssets().empty());
      EXPECT_TRUE(model.audioAssets().empty());
      EXPECT_EQ(model.restore().missingRecoveredAssetCount(), 2);
      EXPECT_EQ(model.restore().recoveryDialogMessage(),
                opening + " 2 raw media files were unfinished and the interrupted chunk was discarded." + leftOut);
    }
    // Nothing is deleted before the creator answers; Continue deletes the files that do not play.
    for (const auto& [kind, file] : takeFiles) EXPECT_TRUE(std::filesystem::exists(fileOf(kind))) << kind;
    model.restore().confirmRecovery();
    for (const auto& [kind, file] : takeFiles) {
      EXPECT_EQ(std::filesystem::exists(fileOf(kind)), !isUnplayable(kind)) << kind << " after Continue";
    }
  }
}

}  // namespace
}  // namespace vorna
