// vorna-portal-record-bench: records one take of a display shared through the desktop's screen
// cast portal into a folder, as the application records a display on a Wayland session, and
// prints what the recorder counted. A harness for comparing the take's cost with GStreamer's
// command line on the same PipeWire stream (run it under /usr/bin/time), not a user feature.
//
//   vorna-portal-record-bench FOLDER [--seconds N]   the take, into FOLDER/screen.mp4
//   vorna-portal-record-bench --share N              shares a display for N seconds and prints
//                                                    "node ID", the PipeWire node that shows it
//
// Needs a session bus with a screen cast portal and PipeWire: scripts/with-portal-session
// provides both (its test desktop answers the dialog). FOLDER must not exist yet. The live
// pictures are made at the size the canvas of a 720 pixel high window draws the upper slot at
// (405 x 228), as the application's are, and counted.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "RecordingTake.hpp"
#include "capture/CapturePermissions.hpp"
#include "capture/ScreenSourceAssetRecorder.hpp"
#include "capture/portal/PortalScreenSources.hpp"

namespace {

using namespace vorna;

struct GrantedScreenAccess : CapturePermissionService {
  CaptureAuthorization cameraAuthorization() override { return CaptureAuthorization::granted; }
  CaptureAuthorization microphoneAuthorization() override { return CaptureAuthorization::granted; }
  bool screenCaptureAccessGranted() override { return true; }
  bool requestScreenCaptureAccess() override { return true; }
};

int usage() {
  std::cerr << "usage: vorna-portal-record-bench FOLDER [--seconds N] | --share N\n";
  return 2;
}

using bench::runUntil;

void await(QFuture<void> future) {
  runUntil([&] { return future.isFinished(); });
  future.waitForFinished();  // rethrows what the future failed with
}

void runFor(int seconds) {
  QElapsedTimer clock;
  clock.start();
  runUntil([&] { return clock.elapsed() >= std::int64_t{seconds} * 1000; });
}

portal::PortalChoice shareDisplay(portal::PortalScreenSources& sources) {
  portal::PortalChoice choice = QCoro::waitFor(sources.choose(portal::PortalSourceKind::display, "bench-display"));
  if (choice.outcome != portal::PortalOutcome::granted || !choice.display) {
    throw std::runtime_error("no display was shared: " + choice.failure.toStdString());
  }
  return choice;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication application(argc, argv);
  if (argc < 2 || (std::string_view(argv[1]) == "--share" && argc != 3)) return usage();
  try {
    portal::PortalScreenSources sources(QDBusConnection::sessionBus());
    if (std::string_view(argv[1]) == "--share") {
      const int seconds = std::stoi(argv[2]);
      shareDisplay(sources);
      const std::optional<std::uint32_t> node = sources.nodeOf(sources.currentContent()->displays.front().displayID);
      std::printf("node %u\n", node.value_or(0));
      std::fflush(stdout);
      runFor(seconds);
      return 0;
    }

    const std::filesystem::path folder = argv[1];
    int seconds = 20;
    for (int i = 2; i < argc; ++i) {
      if (std::string_view(argv[i]) == "--seconds" && i + 1 < argc) {
        seconds = std::stoi(argv[++i]);
      } else {
        return usage();
      }
    }
    if (seconds < 1) return usage();
    std::error_code error;
    if (!std::filesystem::create_directories(folder, error)) {
      std::cerr << "vorna-portal-record-bench: " << folder.string() << " exists already or cannot be created\n";
      return 1;
    }

    const portal::PortalChoice choice = shareDisplay(sources);
    GrantedScreenAccess service;
    PrivacySettingsPanes panes;
    CapturePermissions permissions(service, panes);
    SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
    display.kind = SourceKind::displayCapture;
    display.displayName = "Display";
    display.displayID = choice.display->displayID;
    std::int64_t pictures = 0;
    ScreenSourceAssetRecorder screen(display, folder / "screen.mp4",
                                     {permissions, sources, sources, std::make_shared<LivePictureSizes>()},
                                     [&](SourceID, const QImage&) { ++pictures; }, {});
    await(screen.start());
    QElapsedTimer clock;
    clock.start();
    runFor(seconds);
    await(screen.finish());
    const VideoWriterStatistics written = screen.writerStatistics();
    std::printf("recorded %.2f s\n", static_cast<double>(clock.elapsed()) / 1000.0);
    std::printf("screen: %lld frames encoded, %lld captures skipped, %lld refused by the writer, %lld live pictures\n",
                static_cast<long long>(written.encodedFrames), static_cast<long long>(screen.capturedFramesDropped()),
                static_cast<long long>(written.droppedFrames), static_cast<long long>(pictures));
  } catch (const std::exception& failure) {
    std::cerr << "vorna-portal-record-bench: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
