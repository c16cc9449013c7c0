#include "capture/RecordingMediaSettings.hpp"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "capture/RecordingPresetChoice.hpp"

namespace vorna {

std::string containerName(AssetFileType fileType) {
  switch (fileType) {
    case AssetFileType::mpeg4:
      return "mp4";
    case AssetFileType::quickTimeMovie:
      return "mov";
    case AssetFileType::appleM4A:
      return "ipod";
  }
  return "mp4";
}

RecordingCanvas recordingCanvas(int firstFrameWidth, int firstFrameHeight) {
  RecordingCanvas canvas;
  canvas.contentWidth = std::max(2, firstFrameWidth);
  canvas.contentHeight = std::max(2, firstFrameHeight);
  canvas.width = canvas.contentWidth + canvas.contentWidth % 2;
  canvas.height = canvas.contentHeight + canvas.contentHeight % 2;
  return canvas;
}

int recordingEncoderThreads(int width, int height, unsigned hardwareThreads) {
  const int wanted = std::int64_t{width} * height > std::int64_t{1280} * 720 ? 6 : 4;
  if (hardwareThreads == 0) return wanted;
  return std::clamp(static_cast<int>(hardwareThreads), 1, wanted);
}

VideoEncoderSettings recordingVideoSettings(const RecordingCanvas& canvas, ColorMatrix matrix) {
  VideoEncoderSettings settings;
  settings.codec = "libx264";
  settings.width = canvas.width;
  settings.height = canvas.height;
  settings.pixelFormat = PixelFormat::yuv420p;
  settings.timeBase = kMicrosecondTimeBase;
  settings.nominalFrameRate = 30;
  // The size's own preset, for a take that nothing was measured for (a take measures the
  // machine on its live preview, see `RecordingPresetCalibration`). Above 2560 x 1440 veryfast
  // cannot code 30 new pictures a second on a laptop's four cores (about 13 at 3840 x 2160,
  // beside the camera): superfast codes about a fifth more of them, for somewhat larger files.
  // A take that keeps up with the screen is worth more than bits.
  useRecordingCoding(settings,
                     std::int64_t{canvas.width} * canvas.height > std::int64_t{2560} * 1440 ? "superfast" : "veryfast");
  settings.maxKeyFrameSpacing = 1.0;
  settings.colorTags = matrix;
  // The raw files are fragmented and their frames come when the source delivers them: only
  // frames in presentation order keep the length the file states at the end of its last one.
  settings.framesInOrder = true;
  settings.globalHeader = true;
  settings.threadCount = recordingEncoderThreads(canvas.width, canvas.height, std::thread::hardware_concurrency());
  // A take's file is closed once the frames the encoder still holds are coded, and a large
  // picture on a busy machine codes slowly (16 frames held at veryfast with a frame per thread
  // and its lookahead: seconds at 4K). With its threads on slices of one frame and no
  // lookahead the encoder holds one at most: each frame is out by the time the next is taken, so
  // the finish waits for the writer's queue alone.
  settings.slicedThreads = true;
  settings.lookaheadFrames = 0;
  return settings;
}

AudioEncoderSettings recordingAudioSettings() {
  AudioEncoderSettings settings;
  settings.codec = "aac";
  settings.sampleRate = 44100;
  settings.channels = 2;
  settings.bitRate = 128000;
  settings.globalHeader = true;
  return settings;
}

}  // namespace vorna
