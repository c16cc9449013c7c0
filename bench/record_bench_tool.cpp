// vorna-record-bench: records one take of the display, the lavfi test camera and the test
// microphone into a folder, as the application records it, and prints what the recorders
// counted. A harness for comparing the recording's cost with FFmpeg's command line (run it
// under /usr/bin/time), not a user feature; it decodes nothing, so the process's CPU time is
// the take's.
//
//   vorna-record-bench FOLDER [--seconds N] [--full-size-pictures] [--cold-start]
//   vorna-record-bench --codings
//
// The take starts as the workspace starts it, after a three-second countdown with the live
// previews running and the microphone held; --cold-start starts it with nothing running before.
// "take:" gives the take's own wall and CPU time, the countdown left out.
// The live pictures are drawn as the canvas of a 720 pixel high window draws them; the capture
// side is told that size, unless --full-size-pictures is given (then the pictures come at full
// capture size and are scaled down on the main thread, as before the canvas told its sizes).
// FOLDER must not exist yet; the take's files are screen.mp4, camera.mov and audio.m4a in it.
// Needs an X display (DISPLAY) and a PulseAudio server with the source "vorna_test_sine"
// (scripts/with-test-services provides both).
// --codings prints the codings a take's screen may be coded with, fewest bytes first, a line
// each: "coding NAME preset PRESET crf CRF qcomp QCOMP x264 OPTIONS" (OPTIONS "-" for none),
// for the bench to code the same frames with FFmpeg's libx264.

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "RecordingTake.hpp"
#include "capture/RecordingPresetChoice.hpp"

namespace {

int usage() {
  std::cerr << "usage: vorna-record-bench FOLDER [--seconds N] [--full-size-pictures] [--cold-start]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication application(argc, argv);
  if (argc < 2) return usage();
  if (std::string_view(argv[1]) == "--codings") {
    for (const vorna::RecordingCoding& coding : vorna::recordingCodings()) {
      std::printf("coding %s preset %s crf %g qcomp %g x264 %s\n", coding.name.c_str(), coding.preset.c_str(),
                  coding.crf, coding.qcompress, coding.x264Options.empty() ? "-" : coding.x264Options.c_str());
    }
    return 0;
  }
  const std::filesystem::path folder = argv[1];
  int seconds = 20;
  bool tellDrawnSizes = true;
  vorna::bench::StartAs startAs = vorna::bench::StartAs::afterCountdown;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      try {
        seconds = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        return usage();
      }
      if (seconds < 1) return usage();
    } else if (argument == "--full-size-pictures") {
      tellDrawnSizes = false;
    } else if (argument == "--cold-start") {
      startAs = vorna::bench::StartAs::cold;
    } else {
      return usage();
    }
  }
  std::error_code error;
  if (!std::filesystem::create_directories(folder, error)) {
    std::cerr << "vorna-record-bench: " << folder.string() << " exists already or cannot be created\n";
    return 1;
  }

  try {
    const vorna::bench::RecordingTakeFiles files{folder / "screen.mp4", folder / "camera.mov", folder / "audio.m4a"};
    const vorna::bench::RecordingTakeResult take = vorna::bench::recordTake(files, seconds, tellDrawnSizes, startAs);
    std::printf("recorded %.2f s\n", take.recordedSeconds);
    std::printf("take: wall %.2f s, cpu %.2f s\n", take.takeWallSeconds, take.takeCpuSeconds);
    std::printf("countdown: wall %.2f s, cpu %.2f s\n", take.countdownWallSeconds, take.countdownCpuSeconds);
    std::printf("screen preset: %s (%s)\n", take.screenWriter.encoderPreset.c_str(),
                take.presetMeasurement ? "measured in the countdown" : "the size's own: nothing measured");
    if (const vorna::RecordingCoding* coding = vorna::recordingCoding(take.screenWriter.encoderPreset)) {
      std::printf("screen coding: x264 %s, crf %g, qcomp %g%s%s\n", coding->preset.c_str(), coding->crf,
                  coding->qcompress, coding->x264Options.empty() ? "" : ", ", coding->x264Options.c_str());
    }
    if (take.presetMeasurement) {
      for (const vorna::PresetSpeed& speed : take.presetMeasurement->measured) {
        std::printf("screen preset measured: %s %.1f ms a picture, %.0f bytes a picture\n", speed.preset.c_str(),
                    speed.secondsPerFrame * 1000, speed.bytesPerFrame);
      }
    }
    std::printf("screen: %lld frames encoded, %lld captures skipped, %lld refused by the writer\n",
                static_cast<long long>(take.screenWriter.encodedFrames),
                static_cast<long long>(take.screenCapturesSkipped),
                static_cast<long long>(take.screenWriter.droppedFrames));
    const vorna::RecordedFrameCounts& frames = take.screenFrames;
    std::printf(
        "screen intervals: %lld due, %lld new pictures, %lld repeats, %lld merged, %lld unchanged, "
        "%lld captures skipped, %lld refused, %lld late\n",
        static_cast<long long>(frames.intervalsDue), static_cast<long long>(frames.newPictures),
        static_cast<long long>(frames.repeats), static_cast<long long>(frames.merged),
        static_cast<long long>(frames.unchanged), static_cast<long long>(frames.capturesSkipped),
        static_cast<long long>(frames.refused), static_cast<long long>(frames.late));
    std::printf("screen finish after the stop: %.3f s, %lld queued pictures left out to finish in time\n",
                take.screenFinishSeconds, static_cast<long long>(take.screenWriter.droppedAtFinish));
    std::printf("camera: %lld frames received, %lld encoded, %lld refused by the writer\n",
                static_cast<long long>(take.cameraFramesReceived),
                static_cast<long long>(take.cameraWriter.encodedFrames),
                static_cast<long long>(take.cameraWriter.droppedFrames));
    std::printf("interruptions: %s\n", take.interruptions.empty() ? "none" : "");
    for (const std::string& interruption : take.interruptions) std::printf("  %s\n", interruption.c_str());
    std::printf("live pictures: %lld screen, %lld camera, largest %lld pixels\n",
                static_cast<long long>(take.livePicturesScreen), static_cast<long long>(take.livePicturesCamera),
                static_cast<long long>(take.largestLivePicturePixels));
  } catch (const std::exception& failure) {
    std::cerr << "vorna-record-bench: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
