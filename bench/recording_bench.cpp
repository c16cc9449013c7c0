// links: vorna_capture vorna_media
//
// One take as the application records it: the whole 1920 x 1080 display of the X server
// (Xvfb under `make bench`) and a 1280 x 720 lavfi camera, both at 30 frames per second, with
// the test microphone, for 20 s, started as the workspace starts it, after its three-second
// countdown with both live previews running. The round's time is the take's own, from the
// recorders' start until the last file is closed; the process's CPU time over the take
// (`take_cpu_s`, and as a share of one core) leaves the countdown out, whose own is reported
// beside it (`countdown_cpu_s`), as an FFmpeg command line that records has no countdown. Also
// the time the screen writer's thread spent converting and encoding, and per
// stream the frames written and the frames lost: the screen stream's captures skipped because
// every pooled buffer was held, the screen writer's refusals (queue full), and the camera
// frames offered to its writer that did not reach the file (frames the camera delivered
// before the writer was registered or after it was taken out are received, not offered). A screen stream that falls
// behind its 1/30 s ticks (a slow grab) writes fewer frames than are due without skipping any.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>

#include "RecordingTake.hpp"
#include "media/LiveVideoInput.hpp"
#include "media/MediaClock.hpp"

namespace {

using namespace vorna;

constexpr int kSeconds = 20;

// Decoded frames of a written video file.
std::int64_t framesInFile(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return 0;
  LiveVideoInput input({.format = "mov", .url = file.string(), .options = {}});
  std::int64_t count = 0;
  while (true) {
    const LiveVideoRead read = input.read();
    if (read.status == LiveVideoRead::Status::frame) ++count;
    if (read.status == LiveVideoRead::Status::ended || read.status == LiveVideoRead::Status::failed) return count;
  }
}

void BM_TakeWithDisplayCameraAndMicrophone(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "recording_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);

  const auto folder = std::filesystem::temp_directory_path() /
                      ("vorna-recording-bench-" + std::to_string(MediaClock::nowMicroseconds()));
  std::filesystem::create_directories(folder);

  int run = 0;
  for (auto _ : state) {
    const std::string suffix = std::to_string(run++);
    const bench::RecordingTakeFiles files{folder / ("screen-" + suffix + ".mp4"),
                                          folder / ("camera-" + suffix + ".mov"),
                                          folder / ("audio-" + suffix + ".m4a")};
    bench::RecordingTakeResult take;
    try {
      take = bench::recordTake(files, kSeconds, /*tellDrawnSizes=*/true);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }

    state.SetIterationTime(take.takeWallSeconds);
    state.counters["take_cpu_s"] = take.takeCpuSeconds;
    state.counters["take_cpu_share_of_one_core"] =
        take.takeWallSeconds > 0 ? take.takeCpuSeconds / take.takeWallSeconds : 0.0;
    state.counters["countdown_cpu_s"] = take.countdownCpuSeconds;
    state.counters["countdown_cpu_share_of_one_core"] =
        take.countdownWallSeconds > 0 ? take.countdownCpuSeconds / take.countdownWallSeconds : 0.0;
    state.counters["frames_due_at_30_fps"] = take.recordedSeconds * 30.0;
    state.counters["screen_frames_written"] = static_cast<double>(framesInFile(files.screen));
    state.counters["screen_captures_skipped"] = static_cast<double>(take.screenCapturesSkipped);
    state.counters["screen_writer_dropped"] = static_cast<double>(take.screenWriter.droppedFrames);
    // Every interval of the screen's file, as the take records it: new + repeats are the
    // frames written, + merged the intervals due.
    state.counters["screen_intervals_due"] = static_cast<double>(take.screenFrames.intervalsDue);
    state.counters["screen_new_pictures"] = static_cast<double>(take.screenFrames.newPictures);
    state.counters["screen_repeats"] = static_cast<double>(take.screenFrames.repeats);
    state.counters["screen_merged"] = static_cast<double>(take.screenFrames.merged);
    state.counters["screen_late_ticks"] = static_cast<double>(take.screenFrames.late);
    state.counters["screen_finish_after_stop_s"] = take.screenFinishSeconds;
    state.counters["screen_encode_ms_per_frame"] =
        take.screenWriter.encodedFrames > 0 ? static_cast<double>(take.screenWriter.encodeMicroseconds) / 1000.0 /
                                                  static_cast<double>(take.screenWriter.encodedFrames)
                                            : 0.0;
    // Frames offered to the camera's writer and not in its file: refused (queue full, stamps
    // out of order) or accepted and lost on the way.
    const std::int64_t cameraWritten = framesInFile(files.camera);
    const std::int64_t cameraOffered = take.cameraWriter.acceptedFrames + take.cameraWriter.droppedFrames;
    state.counters["camera_frames_received"] = static_cast<double>(take.cameraFramesReceived);
    state.counters["camera_frames_offered"] = static_cast<double>(cameraOffered);
    state.counters["camera_frames_written"] = static_cast<double>(cameraWritten);
    state.counters["camera_frames_lost"] =
        static_cast<double>(std::max<std::int64_t>(0, cameraOffered - cameraWritten));
    state.counters["audio_file_kilobytes"] = std::filesystem::exists(files.audio)
                                                 ? static_cast<double>(std::filesystem::file_size(files.audio)) / 1024.0
                                                 : 0.0;
    state.counters["live_pictures_screen"] = static_cast<double>(take.livePicturesScreen);
    state.counters["live_pictures_camera"] = static_cast<double>(take.livePicturesCamera);
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_TakeWithDisplayCameraAndMicrophone)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace
