#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "media/EncodedPacket.hpp"

namespace vorna {

// The packets of one stream held in a file of their own until a later step muxes them: on disk
// meanwhile, not in a muxer's index (which keeps some 60 bytes per packet in memory until its
// file is finished). Read back in the order written, each as it was: payload, timing, time
// base, key flag and side data, with the mark the writer gave it (a number of the caller's:
// e.g. the packet of another stream that it goes before). The file is for this process alone
// (no version of its own, never kept).

struct SpooledPacket {
  EncodedPacket packet;
  std::int64_t mark = 0;
};

class PacketSpoolWriter {
 public:
  // Creates (or truncates) the file at `path`. Throws MediaError with the system's reason.
  explicit PacketSpoolWriter(const std::filesystem::path& path);
  ~PacketSpoolWriter();
  PacketSpoolWriter(const PacketSpoolWriter&) = delete;
  PacketSpoolWriter& operator=(const PacketSpoolWriter&) = delete;

  // Throws MediaError with the system's reason (a full disk).
  void write(const EncodedPacket& packet, std::int64_t mark = 0);
  // Writes what is buffered and closes the file. Throws MediaError as `write` does.
  void finish();

 private:
  void put(const void* bytes, std::size_t size);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

class PacketSpoolReader {
 public:
  // Throws MediaError when the file cannot be opened.
  explicit PacketSpoolReader(const std::filesystem::path& path);
  ~PacketSpoolReader();
  PacketSpoolReader(const PacketSpoolReader&) = delete;
  PacketSpoolReader& operator=(const PacketSpoolReader&) = delete;

  // The next packet; none at the end of the file. Throws MediaError when the file ends inside
  // a packet or holds what no writer wrote.
  std::optional<SpooledPacket> next();

 private:
  bool get(void* bytes, std::size_t size, bool endAllowed);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

}  // namespace vorna
