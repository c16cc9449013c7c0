#pragma once

// What the timeline audio tests share: tone files written with the project's own audio
// writer, a null sink of the test's own on the test sound server (so tests running side by
// side never hear each other) whose monitor can be recorded, the measures of what was heard,
// and the clips that describe a timeline to the player.

#include <pulse/simple.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/PlaybackClip.hpp"

namespace vorna::test {

constexpr int kAudioRate = 44100;

// One stretch of a tone file: a sine of `frequency` Hz (0: silence) for `seconds`.
struct ToneSection {
  double frequency = 440;
  double seconds = 1;
  double amplitude = 0.4;
};

// Writes an AAC .m4a file of the sections one after the other (stereo, 44,100 Hz) with
// `AudioFileWriter`. Throws on failure.
void writeToneFile(const std::filesystem::path& path, const std::vector<ToneSection>& sections);

// A piece of a timeline's audio.
AudioPlaybackSegmentClip audioPiece(const std::filesystem::path& file, double start, double duration,
                                    double mediaStart = 0);

// Processes events until `done` holds or `timeout` passes; whether it holds.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Processes events for `duration`.
void processEventsFor(std::chrono::milliseconds duration);

// A null sink loaded on the test sound server for this test, unloaded at its end, with its
// monitor recorded on request (float stereo, 44,100 Hz).
class NullSinkMonitor {
 public:
  // Whether the sink takes back what it has mixed ahead when a sound starts (as a sound card
  // does), so that the sound is heard at once, or plays what it holds first (as many outputs
  // do, Bluetooth ones among them), so that a sound is heard up to the sink's latency later.
  enum class Rewinds { taken, refused };

  explicit NullSinkMonitor(Rewinds rewinds = Rewinds::taken);
  ~NullSinkMonitor();
  NullSinkMonitor(const NullSinkMonitor&) = delete;
  NullSinkMonitor& operator=(const NullSinkMonitor&) = delete;

  // The sink's device id (its name on the server); the constructor waits until the server lists it.
  QByteArray deviceID() const { return QByteArray::fromStdString(name_); }
  const std::string& name() const { return name_; }

  // How the monitor is recorded: in 10 ms fragments, which holds the sink's latency that low,
  // or at the server's default, which leaves the sink at the latency its players ask for.
  enum class Latency { low, serverDefault };

  // A null sink's monitor hands its sound over in bursts, up to a few seconds late: a recording
  // is measured by what it holds, never by the wall clock.
  void startRecording(Latency latency = Latency::low);
  double recordedSeconds();
  // What the monitor gave since `startRecording`, interleaved.
  std::vector<float> stopRecording();

 private:
  std::string name_;
  int module_ = -1;
  pa_simple* record_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::vector<float> samples_;  // guarded by lock_
  std::thread recorder_;
};

// Counts the players (sink inputs) that appear on one sink of the test sound server, from its
// own connection, as they appear.
class SinkInputWatch {
 public:
  explicit SinkInputWatch(const std::string& sinkName);
  ~SinkInputWatch();
  SinkInputWatch(const SinkInputWatch&) = delete;
  SinkInputWatch& operator=(const SinkInputWatch&) = delete;

  // Sink inputs created on the sink since the watch began, and those of them still there.
  int created() const;
  int existing() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Measures of a recording (interleaved stereo); times in seconds from its start; the left
// channel is measured.
double rms(const std::vector<float>& samples, double from, double to);
// The amplitude of the `frequency` Hz component over [from, to).
double toneAmplitude(const std::vector<float>& samples, double frequency, double from, double to);
// The first time at or after `from` at which the sound rises above `threshold`; -1 for none.
double firstSoundAfter(const std::vector<float>& samples, double from, double threshold = 0.02);
// The first time at or after `from` that begins `hold` seconds below `threshold`; -1 for none.
double firstSilenceAfter(const std::vector<float>& samples, double from, double threshold = 0.02, double hold = 0.02);
// The longest stretch within [from, to) that stays below `threshold`, in seconds.
double longestSilence(const std::vector<float>& samples, double from, double to, double threshold = 0.02);

// Plays the sections on the sink `sinkName` as a plain client does (`pa_simple`, the server's
// default buffering, as `paplay`), and returns when the last sample was handed over, with the
// instant just before the client connected.
std::chrono::steady_clock::time_point playPlainly(const std::string& sinkName,
                                                  const std::vector<ToneSection>& sections);

// Plays the sections on the sink `sinkName` from a plain client that asks for 10 ms of
// buffering, and returns the instant at which its first sample was heard by the server's own
// account (what the stream had read less what the sink still held, at the server's last report,
// moved on by the time since), once everything was handed over. Throws when the server does
// not play it within a few seconds.
std::chrono::steady_clock::time_point playTimed(const std::string& sinkName, const std::vector<ToneSection>& sections);

}  // namespace vorna::test
