// The controller of the timeline's audio playback on the real player: what it asks of the
// player for each clip, how builds are started, retried, cancelled and installed, and what an
// output that cannot start leaves. The sound goes to a null sink of the test's own.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "ManualWorkspaceClock.hpp"
#include "TimelineAudioTestSupport.hpp"
#include "support/TempDir.hpp"
#include "ui/timeline/PulsePlaybackStream.hpp"
#include "ui/timeline/TimelineAudioPlaybackView.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::audioPiece;
using test::waitUntil;

// The fixture runs each test on one view, fed with clips by hand. Builds wait on the manual clock,
// so retries happen when a test advances it, while the player and its sound run in real time.
// Checks on the sound therefore poll with waitUntil, and checks on retries step the clock.
class TimelineAudioPlaybackViewTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::writeToneFile(dir / "low.m4a", {{.frequency = 440, .seconds = 20}});
    test::writeToneFile(dir / "high.m4a", {{.frequency = 880, .seconds = 2}});
    view = std::make_unique<TimelineAudioPlaybackView>(clock, TimelineAudioOutput::Settings{sink.deviceID()});
    long20 = {audioPiece(dir / "low.m4a", 0, 20)};
  }
  void TearDown() override {
    // The view goes here rather than with the fixture, so that the events that follow are
    // processed with it already destroyed. After a test that has reset the view itself this does
    // nothing.
    view.reset();
    test::processEventsFor(50ms);  // lets a cancelled build's task end
  }

  // An empty list of pieces stands for long20, so this helper cannot make a clip without any
  // piece. Clips made with the default share the ids of long20, and to the view only the time
  // differs between them.
  AudioPlaybackClip clipAt(double time, std::vector<AudioPlaybackSegmentClip> pieces = {}) {
    AudioPlaybackClip clip;
    clip.segments = pieces.empty() ? long20 : std::move(pieces);
    clip.timelineTime = time;
    return clip;
  }

  // Drives the build in flight to its end on the manual clock.
  void finishBuild() {
    // Each pass waits until the build has either ended or gone to sleep on a timer, then moves the
    // clock by one retry delay. Sixty passes are more than the fifty attempts a build gets, so the
    // loop runs out only if a build hangs. A failed ASSERT leaves this helper alone; the calling
    // test goes on.
    for (int i = 0; i < 60 && view->isBuilding(); ++i) {
      ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0 || !view->isBuilding(); }));
      if (view->isBuilding()) clock.advance(TimelineAudioPlaybackView::kRetryDelay);
    }
    ASSERT_FALSE(view->isBuilding());
  }

  // Installs the one piece of low.m4a, paused at 0.
  void installPaused(AudioPlaybackClip clip) {
    view->update(clip, false);
    finishBuild();
    // The count covers the view's whole life, so this helper fits only the first clip a view is
    // given.
    ASSERT_EQ(view->installCount(), 1);
  }

  std::vector<AudioPlaybackSegmentClip> long20;  // low.m4a over [0, 20)
  // The sink and the clock are declared before the view. Members are destroyed in reverse order,
  // so a view that is still there at the end can cancel its timers on a clock that exists.
  test::NullSinkMonitor sink;
  test::ManualWorkspaceClock clock;
  std::unique_ptr<TimelineAudioPlaybackView> view;
};

TEST_F(TimelineAudioPlaybackViewTest, PausedScrubbingSeeksExactly) {
  installPaused(clipAt(0));
  EXPECT_EQ(view->player().currentTime(), 0);
  // The middle value is 3 s plus one frame, 1 / 44100 s, so it also shows that a step of a single
  // frame is neither skipped nor rounded away.
  for (const double t : {12.5, 3.000022675736961, 0.0}) {
    const int seeks = view->player().seekCount();
    view->update(clipAt(t), false);
    EXPECT_EQ(view->player().seekCount(), seeks + 1);
    EXPECT_FALSE(view->player().isPlaying());
    // The expected time is the nearest whole frame, compared without tolerance: 12.5 s is frame
    // 551250 and 3.000022675736961 s is frame 132301.
    EXPECT_EQ(view->player().currentTime(), std::round(t * 44100) / 44100);
    test::processEventsFor(30ms);
    EXPECT_EQ(view->player().currentTime(), std::round(t * 44100) / 44100) << "paused, the time stands";
  }
  EXPECT_FALSE(view->player().isSoundRunning()) << "nothing plays while paused";
  // Each position stands for only about 30 ms, and no file may be opened in that time. The next
  // test lets one position stand for longer and expects the opposite.
  EXPECT_EQ(view->player().decoderOpenCount(), 0);
}

TEST_F(TimelineAudioPlaybackViewTest, APausedPositionThatStandsGetsThePlayReady) {
  installPaused(clipAt(3));
  ASSERT_TRUE(waitUntil([&] { return view->player().soundStartCount() == 1; })) << "the output opens while paused";
  ASSERT_TRUE(waitUntil([&] { return view->player().decoderOpenCount() >= 1; })) << "and the sound from 3 s is mixed";
  test::processEventsFor(50ms);
  EXPECT_FALSE(view->player().isSoundRunning()) << "nothing plays while paused";
  EXPECT_EQ(view->player().currentTime(), 3) << "mixing ahead leaves the time standing";

  // Taken after the mixing ahead has opened its files, so that a file opened again by the play
  // would show as a higher count.
  const int opens = view->player().decoderOpenCount();
  view->update(clipAt(3), true);
  ASSERT_TRUE(waitUntil([&] { return view->player().isSoundRunning(); }));
  EXPECT_EQ(view->player().soundStartCount(), 1) << "the play uncorks the output made ready";
  EXPECT_EQ(view->player().decoderOpenCount(), opens) << "with the pieces already open";
  ASSERT_TRUE(waitUntil([&] { return view->player().currentTime() > 3.1; }));

  // A pause ends the playback's output; the next one is made ready where it stands.
  view->update(clipAt(4), false);
  ASSERT_TRUE(waitUntil([&] { return view->player().soundStartCount() == 2; }));
  EXPECT_FALSE(view->player().isSoundRunning());
  EXPECT_EQ(view->player().currentTime(), 4);
}

TEST_F(TimelineAudioPlaybackViewTest, APlayToldLateStartsWhereThePictureIs) {
  installPaused(clipAt(3));
  ASSERT_TRUE(waitUntil([&] { return view->player().soundStartCount() == 1; }));
  // The playback clock set off from 3 s, and 0.3 s passed on it before the view heard of it.
  AudioPlaybackClip playing = clipAt(3);
  // The clip still says 3 s, but its start lies 0.3 s back on the clock once that is advanced. The
  // view has to add the two, 3 + 0.3 = 3.3 s. The upper bound of 3.5 s leaves 0.2 s for the real
  // time that passes until the player is read.
  playing.playbackStartedAt = clock.now();
  clock.advance(300ms);
  view->update(playing, true);
  ASSERT_TRUE(waitUntil([&] { return view->player().isSoundRunning(); }));
  EXPECT_GE(view->player().currentTime(), 3.3) << "the sound starts where the picture is";
  EXPECT_LT(view->player().currentTime(), 3.5);

  // One set off longer ago than the drift limit is left to the drift seek.
  view->update(clipAt(8), false);
  ASSERT_TRUE(waitUntil([&] { return view->player().soundStartCount() == 2; }));
  playing = clipAt(8);
  playing.playbackStartedAt = clock.now();
  // Were these 2 s added, the player would stand near 10 s. A time below 8.3 s shows that it
  // started from the clip's own 8 s.
  clock.advance(2s);
  view->update(playing, true);
  ASSERT_TRUE(waitUntil([&] { return view->player().isSoundRunning(); }));
  EXPECT_LT(view->player().currentTime(), 8.3);
}

TEST_F(TimelineAudioPlaybackViewTest, PlayingDriftsOnlyPastTheThresholdSeek) {
  installPaused(clipAt(1));
  view->update(clipAt(1), true);
  EXPECT_TRUE(view->player().isPlaying());
  ASSERT_TRUE(waitUntil([&] { return view->player().currentTime() > 1.3; }));
  EXPECT_TRUE(view->player().isSoundRunning());

  int seeks = view->player().seekCount();
  // The player runs on between this read and the view's own comparison, so the distance the view
  // sees is slightly under 0.3 s. Together with the 0.5 s step below, this places the drift limit
  // between the two values.
  view->update(clipAt(view->player().currentTime() + 0.3), true);
  EXPECT_EQ(view->player().seekCount(), seeks) << "0.3 s apart: the player runs on";
  EXPECT_TRUE(view->player().isPlaying());

  const double target = view->player().currentTime() + 0.5;
  view->update(clipAt(target), true);
  EXPECT_EQ(view->player().seekCount(), seeks + 1) << "0.5 s apart: a seek";
  // One frame of tolerance covers the rounding to whole frames and nearly nothing else, so the
  // time has to stand at the target right after the seek, before any sound has moved it.
  EXPECT_NEAR(view->player().currentTime(), target, 1.0 / 44100);
  EXPECT_TRUE(view->player().isPlaying()) << "and play";
  ASSERT_TRUE(waitUntil([&] { return view->player().currentTime() > target + 0.1; }));
  EXPECT_LT(view->player().currentTime(), target + 1.0);

  seeks = view->player().seekCount();
  view->update(clipAt(view->player().currentTime() - 0.5), true);
  EXPECT_EQ(view->player().seekCount(), seeks + 1) << "behind counts as well";
}

TEST_F(TimelineAudioPlaybackViewTest, PlayingMutedStaysPausedUntilADriftSeek) {
  AudioPlaybackClip clip = clipAt(2);
  clip.isMuted = true;
  installPaused(clip);
  EXPECT_TRUE(view->player().isMuted());
  // The time is the one the player already stands at, so there is no drift here and the mute alone
  // decides.
  view->update(clip, true);
  EXPECT_FALSE(view->player().isPlaying()) << "muted: paused rather than played";
  // One second away from the standing 2 s is past the drift limit. The seek that follows starts
  // the player although it is muted.
  clip.timelineTime = 3;
  view->update(clip, true);
  EXPECT_TRUE(view->player().isPlaying()) << "a drift seek still starts it";
  EXPECT_TRUE(view->player().isMuted());
  EXPECT_TRUE(waitUntil([&] { return view->player().currentTime() > 3.1; }));
}

TEST_F(TimelineAudioPlaybackViewTest, AVolumeChangeWhilePausedReplacesTheGainOnly) {
  installPaused(clipAt(4));
  view->update(clipAt(4), true);
  // Playing first makes sure that the piece's file has been opened once, so the count below has
  // something to compare with.
  ASSERT_TRUE(waitUntil([&] { return view->player().decoderOpenCount() == 1; }));
  view->update(clipAt(5), false);
  const int opens = view->player().decoderOpenCount();
  const int checks = view->fileCheckCount();
  const int seeks = view->player().seekCount();

  AudioPlaybackClip louder = clipAt(5);
  // The pieces are those of long20 as before and only the volume block is new, so the installed
  // item can stay and the one build made by installPaused remains the only one.
  louder.volumeBlocks = {{Uuid::random(), Uuid::random(), 0, 10, 150}};
  view->update(louder, false);
  // Leaves time for a build or a reopened file to show in the counts, since either would come
  // later than the update itself.
  test::processEventsFor(100ms);
  EXPECT_EQ(view->buildCount(), 1);
  EXPECT_EQ(view->fileCheckCount(), checks);
  EXPECT_EQ(view->player().decoderOpenCount(), opens) << "no file reopened";
  EXPECT_EQ(view->player().seekCount(), seeks + 1) << "paused: seeked to the time, as on every clip change";
  EXPECT_EQ(view->loadedSegments(), louder.segments);
}

TEST_F(TimelineAudioPlaybackViewTest, ASegmentChangeDuringPlaybackInstallsAtItsCapturedTime) {
  installPaused(clipAt(0));
  view->update(clipAt(0), true);
  ASSERT_TRUE(waitUntil([&] { return view->player().currentTime() > 0.2; }));

  // One more piece whose file is not there yet: the build has to wait for it.
  const std::vector pieces = {long20[0], audioPiece(dir / "late.m4a", 20, 2)};
  // The changed list of pieces starts the second build, and 1.25 s is the time captured for it.
  view->update(clipAt(1.25, pieces), true);
  EXPECT_FALSE(view->player().isPlaying()) << "the old item pauses";
  EXPECT_TRUE(view->isBuilding());
  EXPECT_EQ(view->buildCount(), 2);
  // A pending timer means that the first attempt has found late.m4a missing and the build now
  // sleeps until the clock moves.
  ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));

  // Playback ticks and scrubs during the build leave it alone.
  for (const double t : {1.28, 1.32, 1.35, 7.0}) {
    // The pieces are the very ones being built, so these updates differ only in their time. Even
    // the jump to 7 s neither starts another build nor resumes the old item.
    view->update(clipAt(t, pieces), true);
    EXPECT_FALSE(view->player().isPlaying());
  }
  EXPECT_EQ(view->buildCount(), 2);

  // Written while the build sleeps, so the attempt made before it misses the file and the next one
  // finds it complete. These are the two checks counted below.
  test::writeToneFile(dir / "late.m4a", {{.frequency = 880, .seconds = 2}});
  // Installing seeks once, to the captured time, which accounts for the single seek expected after
  // the build.
  const int seeks = view->player().seekCount();
  finishBuild();
  EXPECT_EQ(view->installCount(), 2);
  EXPECT_EQ(view->loadedSegments(), pieces);
  EXPECT_EQ(view->fileCheckCount(dir / "late.m4a"), 2);
  EXPECT_EQ(view->player().seekCount(), seeks + 1);
  EXPECT_TRUE(view->player().isPlaying()) << "playback was on and not muted when the build began";
  // The last update asked for 7 s, but the build keeps the time it began with. The tolerance of
  // 0.2 s covers what the player has played since it was installed.
  EXPECT_NEAR(view->player().currentTime(), 1.25, 0.2) << "installed at the captured time";
  // The next tick finds the player far from the model's 7.1 s and seeks.
  view->update(clipAt(7.1, pieces), true);
  EXPECT_EQ(view->player().seekCount(), seeks + 2);
}

TEST_F(TimelineAudioPlaybackViewTest, OfTwoQuickSegmentChangesOnlyTheSecondInstalls) {
  const std::vector first = {audioPiece(dir / "low.m4a", 0, 5)};
  const std::vector second = {audioPiece(dir / "high.m4a", 0, 2)};
  // Both files exist, so neither build needs the clock, and no events are processed between the
  // two updates.
  view->update(clipAt(0, first), false);
  view->update(clipAt(0, second), false);
  EXPECT_EQ(view->buildCount(), 2);
  ASSERT_TRUE(waitUntil([&] { return !view->isBuilding(); }));
  // Gives the replaced build time to install after all before the installs are counted.
  test::processEventsFor(100ms);
  EXPECT_EQ(view->installCount(), 1);
  EXPECT_EQ(view->loadedSegments(), second);
}

TEST_F(TimelineAudioPlaybackViewTest, AMissingFileIsTriedFiftyTimesThenTheRestInstalls) {
  // The file lasts 0.5 s, but its piece starts 0.9 s into it. The file is there and yet has
  // nothing to play, which the build must tell apart from a missing file.
  test::writeToneFile(dir / "short.m4a", {{.frequency = 440, .seconds = 0.5}});
  const std::vector pieces = {audioPiece(dir / "low.m4a", 0, 2), audioPiece(dir / "high.m4a", 2, 2),
                              audioPiece(dir / "short.m4a", 4, 1, 0.9), audioPiece(dir / "missing.m4a", 5, 1)};
  view->update(clipAt(0, pieces), false);
  // The loop ends one short of the limit, because 49 waits separate 50 attempts. The last advance
  // sets off the fiftieth attempt, which ends the build without another timer.
  for (int attempt = 1; attempt < TimelineAudioPlaybackView::kMaximumAttempts; ++attempt) {
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
    EXPECT_EQ(view->buildAttemptCount(), attempt);
    EXPECT_EQ(view->installCount(), 0) << "nothing installs while a file is tried again";
    clock.advance(TimelineAudioPlaybackView::kRetryDelay);
  }
  ASSERT_TRUE(waitUntil([&] { return !view->isBuilding(); }));
  EXPECT_EQ(view->installCount(), 1) << "what was built installs";
  EXPECT_EQ(view->fileCheckCount(dir / "missing.m4a"), 50);
  EXPECT_EQ(view->fileCheckCount(dir / "short.m4a"), 1) << "a piece with nothing to play is not retried";
  EXPECT_EQ(view->fileCheckCount(dir / "low.m4a"), 1);
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_TRUE(view->player().hasItem());

  // A later segment change starts afresh.
  std::vector<AudioPlaybackSegmentClip> again = pieces;
  // The last piece is the one with the missing file. Without it the new build finishes with no
  // wait, and the count for missing.m4a has to stay at 50.
  again.pop_back();
  view->update(clipAt(0, again), false);
  ASSERT_TRUE(waitUntil([&] { return !view->isBuilding(); }));
  EXPECT_EQ(view->installCount(), 2);
  EXPECT_EQ(view->fileCheckCount(dir / "missing.m4a"), 50);
}

TEST_F(TimelineAudioPlaybackViewTest, StoppingCancelsTheBuildAtOnce) {
  view->update(clipAt(0, {audioPiece(dir / "missing.m4a", 0, 1)}), true);
  ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
  view->stopPlayback();
  EXPECT_FALSE(view->isBuilding());
  EXPECT_EQ(clock.pendingTimers(), 0u) << "no wait is left";
  test::processEventsFor(50ms);
  EXPECT_EQ(view->fileCheckCount(), 1) << "a cancelled build makes no further attempt";
  EXPECT_EQ(view->installCount(), 0);
  EXPECT_FALSE(view->player().isPlaying());

  // Going away in the middle of a build is as safe.
  view->update(clipAt(0, {audioPiece(dir / "missing.m4a", 0, 2)}), true);
  ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
  view.reset();
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(TimelineAudioPlaybackViewTest, TheRealTimerRetriesUntilTheFileAppears) {
  SteadyWorkspaceClock steady;
  TimelineAudioPlaybackView real(steady, TimelineAudioOutput::Settings{sink.deviceID()});
  const auto started = std::chrono::steady_clock::now();
  real.update(clipAt(0, {audioPiece(dir / "appearing.m4a", 0, 1)}), false);
  ASSERT_TRUE(waitUntil([&] { return real.buildAttemptCount() >= 2; }));
  // The bound sits 10 ms under the delay of 0.2 s to allow for an early timer. The span also
  // includes the first attempt, which can only lengthen it.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 190ms) << "0.2 s between attempts";
  test::writeToneFile(dir / "appearing.m4a", {{.frequency = 880, .seconds = 1}});
  ASSERT_TRUE(waitUntil([&] { return real.installCount() == 1; }, 5s));
  // Ten checks at 0.2 s apart span about 1.8 s. Retries that did not wait for the timer would soon
  // go past that.
  EXPECT_LE(real.fileCheckCount(), 10);
  EXPECT_TRUE(real.player().hasItem());
}

TEST_F(TimelineAudioPlaybackViewTest, AnOutputThatCannotStartLeavesPlaybackSilentAndWorking) {
  TimelineAudioPlaybackView deaf(clock, TimelineAudioOutput::Settings{"no-such-output"});
  deaf.update(clipAt(2), false);
  // The file exists, so the build ends without a retry and the manual clock need not move.
  ASSERT_TRUE(waitUntil([&] { return !deaf.isBuilding(); }));
  deaf.update(clipAt(2), true);
  EXPECT_TRUE(deaf.player().isPlaying());
  ASSERT_TRUE(waitUntil([&] { return deaf.player().currentTime() > 2.2; }));
  EXPECT_EQ(deaf.player().soundStartCount(), 0);
  EXPECT_FALSE(deaf.player().isSoundRunning());
  const int seeks = deaf.player().seekCount();
  deaf.update(clipAt(deaf.player().currentTime() + 0.1), true);
  EXPECT_EQ(deaf.player().seekCount(), seeks) << "the time runs on: no drift";
  deaf.update(clipAt(9), false);
  EXPECT_EQ(deaf.player().currentTime(), 9);
}

// A sound server that takes the connection and never answers: a socket that listens and is
// never read. The player's wait for it would otherwise run to the stream's timeout.
class SilentSoundServer {
 public:
  explicit SilentSoundServer(const std::filesystem::path& path) : path_(path) {
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and one byte of the field is held back, so the copied path ends in a
    // null. A path too long for the field would be cut, so the directory has to have a short name.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket's file. The system completes connections into the queue of a
    // listening socket, so a client gets connected although accept is never called. A failure at
    // any step only leaves listening_ false, which the test has to check.
    listening_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(socket_, 16) == 0;
  }
  ~SilentSoundServer() {
    if (socket_ >= 0) ::close(socket_);
    // Closing a Unix socket leaves its file in place, so it is removed separately.
    std::filesystem::remove(path_);
  }
  // A copy would close the same descriptor a second time.
  SilentSoundServer(const SilentSoundServer&) = delete;
  SilentSoundServer& operator=(const SilentSoundServer&) = delete;

  bool listening() const { return listening_; }
  std::string address() const { return "unix:" + path_.string(); }

 private:
  std::filesystem::path path_;
  int socket_ = -1;
  bool listening_ = false;
};

TEST(TimelineAudioOutputTeardown, AnOutputWaitingForASilentServerGoesAtOnce) {
  const test::TempDir dir;
  // Declared after the directory, so the socket is closed and its file removed before the
  // directory goes.
  const SilentSoundServer server(dir / "silent.socket");
  ASSERT_TRUE(server.listening());
  auto output =
      std::make_unique<TimelineAudioOutput>(TimelineAudioOutput::Settings{.deviceID = {}, .server = server.address()});
  // An empty composition is enough, since the test is about the connection and no sound is
  // expected.
  output->replaceItem(std::make_shared<const TimelineAudioComposition>(), {});
  output->play();
  // The worker is now waiting for the server's answer, up to the stream's timeout.
  std::this_thread::sleep_for(300ms);
  // Only the destruction is timed; the 300 ms given to the worker above are left out.
  const auto closing = std::chrono::steady_clock::now();
  output.reset();
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - closing).count();
  std::fprintf(stderr, "[ figures  ] the sound output went in %.3f s with a silent server\n", took);
  EXPECT_LT(took, 1.0) << "the server's timeout is " << PulsePlaybackStream::kTimeout.count() << " ms";
}

}  // namespace
}  // namespace vorna
