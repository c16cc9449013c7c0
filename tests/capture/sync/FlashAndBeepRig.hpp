#pragma once

#include <pulse/error.h>
#include <pulse/simple.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "XTestWindows.hpp"

namespace vorna::test {

// A window that flashes and a microphone that beeps at the same instants, for measuring how
// well a take's files keep sound and picture together.
//
// The rig loads a null sink of its own on the test daemon and plays into it from a thread of
// its own, without pause (silence between beeps), so that a source over the sink's monitor,
// the microphone to record, delivers as a real microphone does. A cue starts a beep and flashes the
// window white at the moment the beep's first sample is played out, as the sound server's
// playback latency tells; the window turns dark again after 0.3 s. Each cue records both
// instants on the media clock.
class FlashAndBeepRig {
 public:
  struct Cue {
    std::int64_t beepPlayedAt = 0;  // media clock, microseconds
    std::int64_t flashedAt = 0;
  };

  static constexpr std::uint32_t kDark = 0x101010;
  static constexpr std::uint32_t kBright = 0xffffff;
  static constexpr double kBeepSeconds = 0.2;
  static constexpr double kBeepHertz = 1000;

  FlashAndBeepRig(XTestWindows& windows, xcb_window_t window);
  ~FlashAndBeepRig();
  FlashAndBeepRig(const FlashAndBeepRig&) = delete;
  FlashAndBeepRig& operator=(const FlashAndBeepRig&) = delete;

  // The microphone to record: what the rig's sink plays.
  std::string microphone() const { return sinkName_ + "_microphone"; }
  // Stops or resumes the microphone's delivery, as a suspended device does.
  void suspendMicrophone(bool suspended);
  // Asks for one beep and flash; it happens on the rig's thread within a few milliseconds.
  void cue() { cueRequested_.store(true); }
  std::vector<Cue> cues() const;

 private:
  void play();

  XTestWindows& windows_;
  const xcb_window_t window_;
  std::string sinkName_;
  int module_ = -1;
  int microphoneModule_ = -1;
  pa_simple* playback_ = nullptr;
  std::atomic<bool> cueRequested_{false};
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;
  std::vector<Cue> cues_;  // guarded by lock_
  std::thread player_;
};

// Where a picture turns bright after being dark (the mean brightness of a frame crossing half
// scale upwards), in seconds from the file's start. A picture is a sample of the screen: the
// change happened after the last dark frame was grabbed and by the time the first bright one was.
struct BrightnessRise {
  double lastDark = 0;
  double firstBright = 0;
};
std::vector<BrightnessRise> brightnessRises(const std::filesystem::path& video);
// Instants at which sound starts after at least 0.1 s of quiet.
std::vector<double> soundOnsets(const std::filesystem::path& audio);

}  // namespace vorna::test
