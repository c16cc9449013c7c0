#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/RecordingMediaSettings.hpp"
#include "capture/RecordingPresetChoice.hpp"
#include "media/PixelRect.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// Codes `picture` (YUV 4:2:0 of `base`'s size) with each of `presets` (recording codings, see
// `recordingCodings`, or else x264 presets; fewest bytes first) in turn from the fastest, on
// the calling thread, with `base`'s other settings, and stops after the first one but the
// fastest whose time per picture is over `budgetSeconds` (a slower one would be over it too),
// or when `stop` is requested. A slow machine measures two, cheaply, and a measurement cut
// short still names those that held. Each codes one key frame, untimed, then `framesPerPreset` pictures that
// scroll `picture` up by a few rows each (so that they code as moving content does, not as a
// still one), timed, and its bytes counted. Throws MediaError when an encoder cannot be opened.
std::vector<PresetSpeed> measureRecordingPresets(const VideoFrame& picture, const VideoEncoderSettings& base,
                                                 std::span<const std::string> presets, int framesPerPreset,
                                                 double budgetSeconds, std::stop_token stop = {});

// The coding a take codes its screen with (an x264 preset with its quality and tools, see
// `recordingCodings`; called its preset here), chosen from what this machine measured at the
// picture's size shortly before, by speed and by bytes (`chooseRecordingPreset`): a live
// preview offers its pictures, and the first one of a size that has no recent measurement is
// coded with each candidate on a thread of the calibration's own (`measureRecordingPresets`),
// while the preview runs on. The writer of a take asks for its canvas's preset when it opens
// its file; without a measurement of that size it keeps the size's own
// (`recordingVideoSettings`). A measurement still running then is stopped (the take needs the
// cores); what it measured up to its last whole preset stands.
//
// The preset stays for the whole take, even when its writer falls behind: libavcodec's x264
// encoder takes new rate-control, aspect and field settings within a stream but no analysis
// settings (its `x264_t` is out of reach), and a faster preset from ultrafast's side changes
// the entropy coding and profile that the file's one sample description states. A writer that
// falls behind leaves pictures out instead (see `SampleBufferAssetWriter`).
//
// A measurement is made again when the last one of its size is older than `remeasureAfter`
// (the machine's load changes); until then, and when a newer one is stopped, the last result
// stands.
//
// Threads: `offer` from a stream's thread, `presetFor` from a writer's, `waitForMeasurement`
// from any; each takes `lock_`, which guards the results and the measuring thread's handle.
// The measuring thread is stopped and joined by the destructor.
class RecordingPresetCalibration {
 public:
  struct Options {
    int framesPerPreset = 4;
    double framesPerSecond = 30;
    double budgetSeconds = recordingEncodeBudgetSeconds(30);
    std::chrono::steady_clock::duration remeasureAfter = std::chrono::minutes(2);
    // How long `presetFor` waits for a measurement it stopped to end its picture.
    std::chrono::milliseconds stopWait{300};
  };
  struct Result {
    RecordingCanvas canvas;
    std::vector<PresetSpeed> measured;  // fastest first, up to the first over the budget
    std::string preset;                 // chosen
  };

  RecordingPresetCalibration();
  explicit RecordingPresetCalibration(Options options);
  ~RecordingPresetCalibration();
  RecordingPresetCalibration(const RecordingPresetCalibration&) = delete;
  RecordingPresetCalibration& operator=(const RecordingPresetCalibration&) = delete;

  // A screen's picture (BGRA), of which `content` is shown (none: all of it). Copied, and a
  // measurement started, only when its size needs one and none is running; otherwise returns
  // at once.
  void offer(const VideoFrame& picture, std::optional<PixelRect> content = std::nullopt);

  // The preset measured for a file of `canvas`'s size, if any. Stops a running measurement (the
  // measuring thread is asked to stop under `lock_`, as `offer` starts it) and waits up to
  // `stopWait` for it to end, so that its presets measured so far count.
  std::optional<std::string> presetFor(const RecordingCanvas& canvas);

  // The result of the measurement that ended last, of any size.
  std::optional<Result> latest() const;

  // The last result for `canvas`'s size, after any running measurement has ended (or `timeout`).
  std::optional<Result> waitForMeasurement(const RecordingCanvas& canvas, std::chrono::milliseconds timeout);

 private:
  struct Size {
    int width;
    int height;
    auto operator<=>(const Size&) const = default;
  };
  struct Measured {
    Result result;
    std::chrono::steady_clock::time_point at;
  };
  void measure(std::stop_token stop, VideoFrame picture, RecordingCanvas canvas);

  const Options options_;
  mutable std::mutex lock_;
  std::condition_variable ended_;
  std::map<Size, Measured> results_;  // guarded by lock_
  bool measuring_ = false;            // guarded by lock_
  std::optional<Size> latest_;        // guarded by lock_
  // Declared last: stopped and joined before the state it writes goes away.
  std::jthread measurer_;  // started and asked to stop under lock_
};

}  // namespace vorna
