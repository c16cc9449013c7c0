#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "media/EncodedPacket.hpp"
#include "media/Muxer.hpp"
#include "media/PacketSpool.hpp"
#include "media/Scaler.hpp"
#include "media/VideoEncoder.hpp"
#include "media/VideoEncoderSettings.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

class ExportSoundFeed;

// The H.264 MP4 writer of one render: takes the drawn frames, converts BGRA ones to YUV 4:2:0
// with BT.709 coefficients and encodes them into the file at `path` (replacing any file
// there). Given a sound that holds audio, it is taken beside the pictures as the encoder hands
// out their packets (the sound that starts before half a second past each video packet,
// ExportSoundFeed::takeBeside; the rest after the last one) and spooled into `soundSpool`
// (PacketSpool), each packet marked with the index of the video packet it goes before: the
// last step muxes it from there as the two lie side by side. So the render's file holds the
// pictures alone, and its muxer's index in memory only theirs. Not thread-safe: one thread appends. Destroying an
// unfinished writer leaves an incomplete file; the renderer removes it.
class ExportVideoWriter {
 public:
  // `sound`, when given, must outlive the writer. Throws MediaError when the encoder refuses
  // the settings or the file cannot be created, and what the sound throws.
  ExportVideoWriter(const std::filesystem::path& path, const VideoEncoderSettings& settings,
                    ExportSoundFeed* sound = nullptr, const std::filesystem::path& soundSpool = {});

  // The conversion of drawn BGRA frames to the encoder's layout. A frame converted with a
  // scaler of these settings on another thread is encoded exactly as `append` would have
  // converted it.
  static ScalerSettings conversionSettings(const VideoEncoderSettings& settings);

  // `frame` is BGRA of the encoder's size, or already converted to the encoder's layout and
  // size (then it is encoded as it is); `pts` in the encoder's time base, increasing.
  // Throws MediaError, and what the sound throws.
  void append(const VideoFrame& frame, std::int64_t pts);
  // Drains the encoder, spools the rest of the sound and completes both files. Throws
  // MediaError, and what the sound throws.
  void finish();
  // Whether the sound is spooled (a sound with audio was given).
  bool spoolsSound() const { return spool_ != nullptr; }

 private:
  void write(std::vector<EncodedPacket> packets);

  Scaler scaler_;
  std::unique_ptr<VideoEncoder> encoder_;
  std::unique_ptr<Muxer> muxer_;
  int videoStream_ = 0;
  ExportSoundFeed* sound_ = nullptr;  // null when there is no sound
  std::unique_ptr<PacketSpoolWriter> spool_;
  std::int64_t videoPackets_ = 0;  // written so far
};

}  // namespace vorna
