#include "FlashAndBeepRig.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "RecordingTestSupport.hpp"
#include "media/MediaClock.hpp"
#include "support/MediaProbe.hpp"

namespace vorna::test {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kChunkFrames = kRate / 100;  // 10 ms

const pa_sample_spec kSpec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};

}  // namespace

FlashAndBeepRig::FlashAndBeepRig(XTestWindows& windows, xcb_window_t window) : windows_(windows), window_(window) {
  static std::atomic<int> counter{0};
  sinkName_ = "vorna_beep_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  module_ = std::stoi(pactl("load-module module-null-sink sink_name=" + sinkName_ + " rate=44100 channels=2"));
  // The microphone is a source of its own over the sink's monitor: a monitor cannot be
  // suspended alone, and suspending the sink would replay what it had already played.
  microphoneModule_ =
      std::stoi(pactl("load-module module-remap-source master=" + sinkName_ + ".monitor source_name=" + microphone()));

  // The buffer is long enough that a busy machine does not let the stream run dry (which
  // would move every later sample); the latency the server reports says when a sample written
  // now is heard.
  const pa_buffer_attr buffer{
      .maxlength = static_cast<std::uint32_t>(-1),
      .tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(150'000, &kSpec)),
      .prebuf = static_cast<std::uint32_t>(-1),
      .minreq = static_cast<std::uint32_t>(-1),
      .fragsize = static_cast<std::uint32_t>(-1),
  };
  int error = 0;
  playback_ = pa_simple_new(nullptr, "vorna-tests", PA_STREAM_PLAYBACK, sinkName_.c_str(), "beeps", &kSpec, nullptr,
                            &buffer, &error);
  if (playback_ == nullptr) {
    pactl("unload-module " + std::to_string(microphoneModule_));
    pactl("unload-module " + std::to_string(module_));
    throw std::runtime_error(std::string("beep playback could not start: ") + pa_strerror(error));
  }
  windows_.repaint(window_, kDark);
  player_ = std::thread([this] { play(); });
  // A remapped source carries its master's sound only once it has run through a suspension
  // with a stream playing into the sink; do that before any take starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  suspendMicrophone(true);
  suspendMicrophone(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

FlashAndBeepRig::~FlashAndBeepRig() {
  stopping_.store(true);
  player_.join();
  pa_simple_free(playback_);
  pactl("unload-module " + std::to_string(microphoneModule_));
  pactl("unload-module " + std::to_string(module_));
}

void FlashAndBeepRig::suspendMicrophone(bool suspended) {
  pactl("suspend-source " + microphone() + (suspended ? " 1" : " 0"));
}

std::vector<FlashAndBeepRig::Cue> FlashAndBeepRig::cues() const {
  std::lock_guard guard(lock_);
  return cues_;
}

void FlashAndBeepRig::play() {
  std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * kChannels);
  std::int64_t beepFramesLeft = 0;
  std::int64_t beepPhase = 0;
  std::int64_t flashDueAt = -1;  // the pending flash: when the beep is heard
  std::int64_t darkDueAt = -1;
  Cue current;
  while (!stopping_.load()) {
    if (beepFramesLeft == 0 && flashDueAt < 0 && cueRequested_.exchange(false)) {
      int error = 0;
      const pa_usec_t latency = pa_simple_get_latency(playback_, &error);
      current.beepPlayedAt = MediaClock::nowMicroseconds() + static_cast<std::int64_t>(latency);
      flashDueAt = current.beepPlayedAt;
      beepFramesLeft = static_cast<std::int64_t>(kBeepSeconds * kRate);
      beepPhase = 0;
    }
    for (int i = 0; i < kChunkFrames; ++i) {
      float value = 0;
      if (beepFramesLeft > 0) {
        value = 0.5F * static_cast<float>(
                           std::sin(2 * std::numbers::pi * kBeepHertz * static_cast<double>(beepPhase++) / kRate));
        --beepFramesLeft;
      }
      for (int c = 0; c < kChannels; ++c) chunk[static_cast<std::size_t>(i) * kChannels + c] = value;
    }
    int error = 0;
    if (pa_simple_write(playback_, chunk.data(), chunk.size() * sizeof(float), &error) < 0) return;

    const std::int64_t now = MediaClock::nowMicroseconds();
    if (flashDueAt >= 0 && now >= flashDueAt) {
      windows_.repaint(window_, kBright);
      current.flashedAt = MediaClock::nowMicroseconds();
      flashDueAt = -1;
      darkDueAt = current.flashedAt + 300'000;
      std::lock_guard guard(lock_);
      cues_.push_back(current);
    }
    if (darkDueAt >= 0 && now >= darkDueAt) {
      windows_.repaint(window_, kDark);
      darkDueAt = -1;
    }
  }
}

std::vector<BrightnessRise> brightnessRises(const std::filesystem::path& video) {
  std::vector<BrightnessRise> rises;
  bool bright = false;
  double previous = 0;
  for (const DecodedFrame& frame : decodeVideoFrames(video)) {
    double sum = 0;
    for (const std::uint8_t y : frame.luma) sum += y;
    const bool nowBright = !frame.luma.empty() && sum / static_cast<double>(frame.luma.size()) > 128;
    if (nowBright && !bright) rises.push_back({previous, frame.time});
    bright = nowBright;
    previous = frame.time;
  }
  return rises;
}

std::vector<double> soundOnsets(const std::filesystem::path& audio) {
  const DecodedAudio decoded = decodeAudio(audio);
  std::vector<double> onsets;
  const auto quietNeeded = static_cast<std::size_t>(0.1 * decoded.sampleRate);
  const auto confirmWithin = static_cast<std::size_t>(0.005 * decoded.sampleRate);
  std::size_t quietFor = quietNeeded;
  for (std::size_t i = 0; i < decoded.mono.size(); ++i) {
    if (std::abs(decoded.mono[i]) < 0.05F) {
      ++quietFor;
      continue;
    }
    // The first audible sample after a long quiet starts a sound when a clear level follows.
    if (quietFor >= quietNeeded) {
      const std::size_t end = std::min(decoded.mono.size(), i + confirmWithin);
      for (std::size_t j = i; j < end; ++j) {
        if (std::abs(decoded.mono[j]) > 0.1F) {
          onsets.push_back(static_cast<double>(i) / decoded.sampleRate);
          break;
        }
      }
    }
    quietFor = 0;
  }
  return onsets;
}

}  // namespace vorna::test
