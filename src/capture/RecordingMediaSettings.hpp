#pragma once

#include <string>

#include "media/AudioEncoderSettings.hpp"
#include "media/VideoEncoderSettings.hpp"

namespace vorna {

// The container of a recorded file.
enum class AssetFileType {
  mpeg4,           // ".mp4": screen and window slots
  quickTimeMovie,  // ".mov": camera slots
  appleM4A,        // ".m4a": the microphone
};

// libavformat's muxer for a file type.
std::string containerName(AssetFileType fileType);

// The picture of a recorded video file, fixed by its first frame: the content takes the first
// frame's size (at least 2 x 2); the encoded picture adds one black column or row where the
// content is odd, because 4:2:0 needs even sizes.
struct RecordingCanvas {
  int contentWidth = 2;
  int contentHeight = 2;
  int width = 2;   // encoded, even
  int height = 2;  // encoded, even

  friend bool operator==(const RecordingCanvas&, const RecordingCanvas&) = default;
};

RecordingCanvas recordingCanvas(int firstFrameWidth, int firstFrameHeight);

// x264's threads for a raw recording of `width` x `height`: 6 above 1280 x 720, else 4, never
// more than the machine's `hardwareThreads` (0: unknown, no cap). x264's own choice (1.5 per
// core, 12 on 8 cores) keeps a picture and its analysis per thread: two takes' encoders held
// some 220 MB more that way and spent more time waking threads, while 6 and 4 threads encode
// 1080p and 720p at more than twice real time.
int recordingEncoderThreads(int width, int height, unsigned hardwareThreads);

// Raw recordings: H.264 (the recording coding "veryfast", or "superfast" above 2560 x 1440: see
// `recordingCodings`; a screen's take codes with the one measured for it), 4:2:0, timestamps in microseconds,
// frames coded in presentation order (the file's stated length is where its last frame ends),
// a key frame at least every second (each starts a fragment of the file, and scrubbing and
// export seeks stay cheap), tagged with the colour
// matrix of the pixels: BT.709 for screens, BT.601 for camera pictures that arrive as YUV.
// Encoder threads: `recordingEncoderThreads`, each on slices of every frame, and no lookahead,
// so that the encoder holds back one frame at most.
VideoEncoderSettings recordingVideoSettings(const RecordingCanvas& canvas, ColorMatrix matrix = ColorMatrix::bt709);

// The microphone: AAC, 2 channels, 44,100 Hz, 128,000 bit/s.
AudioEncoderSettings recordingAudioSettings();

}  // namespace vorna
