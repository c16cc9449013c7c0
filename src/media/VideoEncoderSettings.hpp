#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "media/MediaRational.hpp"
#include "media/PixelFormat.hpp"

namespace vorna {

// Everything a `VideoEncoder` is opened with. Callers fill in their own profile: capture's raw
// recordings and export's deliverables use different presets, rate control and tags.
struct VideoEncoderSettings {
  std::string codec = "libx264";  // an FFmpeg encoder name
  int width = 0;                  // must be even for 4:2:0
  int height = 0;
  PixelFormat pixelFormat = PixelFormat::yuv420p;
  // The time base of the presentation times handed to `encode`, and of the packets out.
  MediaRational timeBase = kMicrosecondTimeBase;
  // Expected frames per second: a rate-control hint, the key-frame interval in frames and the
  // duration given to a packet the encoder leaves without one (so the last frame has a length).
  double nominalFrameRate = 30;

  std::string preset;                          // x264 preset ("veryfast"); empty keeps the default
  std::string profile;                         // "high", "main", ...; empty keeps the default
  std::optional<double> crf;                   // constant quality (x264 takes fractions)
  std::optional<std::int64_t> averageBitRate;  // bits per second
  // Longest time between two key frames, in seconds; 0 leaves it to the encoder.
  double maxKeyFrameSpacing = 0;
  // Largest number of frames from one key frame to the next (the encoder's GOP length); set
  // when a deliverable fixes it in frames. When both are set, this one bounds the encoder
  // and `maxKeyFrameSpacing` still forces key frames by time.
  std::optional<int> keyFrameInterval;
  // Colour matrix the frames were converted with; written into the stream when set.
  std::optional<ColorMatrix> colorTags;
  // Codes every frame in presentation order (no B-frames): each packet's decoding time is its
  // presentation time. A fragmented file states its length from the decoding times of its
  // samples, and with reordered frames that length is off by however much the encoder's delay
  // at the start (measured over the first frames' times, long when they come irregularly)
  // differs from its delay at the end.
  bool framesInOrder = false;
  // MP4, MOV and M4A keep codec headers out of band; other containers may not.
  bool globalHeader = true;
  int threadCount = 0;  // 0: the encoder decides
  // The threads share out the rows of each frame (x264's sliced threads) instead of coding
  // several frames at once: the encoder holds no frames back for its threads, so what a flush
  // still has to code is its lookahead alone, and a thread that a busy machine holds up does not
  // hold the others up frame after frame. Off: the encoder's own way.
  bool slicedThreads = false;
  // Frames x264 reads ahead to plan its rate control (its `rc-lookahead`): each one is held
  // back from the output until the frames after it came, and coded only at the flush. 0 holds
  // none (and plans without them: a few per cent more bits at the same quality). Empty keeps
  // the preset's.
  std::optional<int> lookaheadFrames;
  // How much a picture's quantiser follows its complexity under constant quality (x264's
  // qcomp): 0 spends alike on every picture, 1 quantises every picture alike. Empty: the
  // encoder's (0.6 for x264).
  std::optional<double> qcompress;
  // x264's own settings over its preset's, as its option string takes them ("cabac=1:aq-mode=1"),
  // whole numbers only (the string is read in the process's locale). Empty: the preset's. An
  // encoder that takes no such string refuses to open.
  std::string x264Options;
};

}  // namespace vorna
