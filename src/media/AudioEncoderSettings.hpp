#pragma once

#include <cstdint>
#include <string>

namespace vorna {

// Everything an `AudioEncoder` is opened with.
struct AudioEncoderSettings {
  std::string codec = "aac";  // an FFmpeg encoder name
  int sampleRate = 44100;
  int channels = 2;
  std::int64_t bitRate = 128000;  // bits per second
  // MP4, MOV and M4A keep codec headers out of band; other containers may not.
  bool globalHeader = true;
};

}  // namespace vorna
