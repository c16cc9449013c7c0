/*
 * Stores encoded packets in a flat binary file and rebuilds them from it, using raw structs in the
 * machine's own byte order and layout. The writer's `write` sends a header, the payload and the
 * side data through `put`; the reader's `next` pulls the same pieces in the same order through
 * `get`. There is no index or separator, so the sizes in the headers alone tell where the next
 * packet starts. `finish` has to come before the file is read, because bytes may wait in stdio's
 * buffer until then.
 */
#include "media/PacketSpool.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "media/MediaError.hpp"
#include "media/ffmpeg/Native.hpp"

namespace vorna {

namespace {

// Each packet: this header, the payload, then each side data entry (its type and size, then its
// bytes).
struct Header {
  std::int64_t mark;
  // The three times count ticks of timeBaseNum / timeBaseDen: with 1/90000, a pts of 45000 is half
  // a second.
  std::int64_t pts;
  std::int64_t dts;
  std::int64_t duration;
  std::int32_t timeBaseNum;
  std::int32_t timeBaseDen;
  std::int32_t flags;
  std::int32_t size;
  std::int32_t sideData;
  // Fills the struct up: four 64-bit and six 32-bit fields make 56 bytes, a multiple of eight, so
  // no uninitialised padding is written.
  std::int32_t unused;
};

struct SideDataHeader {
  std::int32_t type;
  std::int32_t size;
};

// More than any packet of ours holds: a size past it means the file is not a spool.
constexpr std::int32_t kLargestPayload = 256 << 20;
constexpr std::int32_t kMostSideData = 64;

MediaError systemFailure(const std::string& what, const std::filesystem::path& path, int error) {
  const std::string reason = std::strerror(error);
  return MediaError(what + " " + path.string() + ": " + reason, reason,
                    std::error_code(error, std::generic_category()));
}

}  // namespace

PacketSpoolWriter::PacketSpoolWriter(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wbe");  // "e": a program started meanwhile does not inherit it
  if (file_ == nullptr) throw systemFailure("create", path_, errno);
}

PacketSpoolWriter::~PacketSpoolWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

// Zero bytes are skipped on an open file, so an empty payload with a null pointer does not reach
// `fwrite`.
void PacketSpoolWriter::put(const void* bytes, std::size_t size) {
  if (file_ == nullptr) throw MediaError("write " + path_.string() + ": the spool is closed");
  if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) throw systemFailure("write", path_, errno);
}

void PacketSpoolWriter::write(const EncodedPacket& packet, std::int64_t mark) {
  const AVPacket* p = packet.native().packet.get();
  const AVRational timeBase = packet.native().timeBase;
  const Header header{mark,         p->pts,   p->dts,  p->duration,        timeBase.num,
                      timeBase.den, p->flags, p->size, p->side_data_elems, 0};
  put(&header, sizeof header);
  put(p->data, static_cast<std::size_t>(p->size));
  for (int i = 0; i < p->side_data_elems; ++i) {
    const AVPacketSideData& side = p->side_data[i];
    const SideDataHeader sideHeader{static_cast<std::int32_t>(side.type), static_cast<std::int32_t>(side.size)};
    put(&sideHeader, sizeof sideHeader);
    put(side.data, side.size);
  }
}

void PacketSpoolWriter::finish() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  // Cleared before closing, so that the destructor does not close the stream again when this
  // throws, and a second `finish` returns at once.
  file_ = nullptr;
  // The close must run even after a failed flush, so both results are kept first; the flush error,
  // being the earlier, is the one reported.
  const int flushFailure = std::fflush(file) == 0 ? 0 : errno;
  const int closeFailure = std::fclose(file) == 0 ? 0 : errno;
  if (flushFailure != 0 || closeFailure != 0)
    throw systemFailure("write", path_, flushFailure != 0 ? flushFailure : closeFailure);
}

PacketSpoolReader::PacketSpoolReader(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rbe");
  if (file_ == nullptr) throw systemFailure("open", path_, errno);
}

PacketSpoolReader::~PacketSpoolReader() {
  if (file_ != nullptr) std::fclose(file_);
}

// Returns false just when `endAllowed` is set and not one byte was left, which is the end between
// two packets. A partial read throws: 20 of a header's 56 bytes, for instance.
bool PacketSpoolReader::get(void* bytes, std::size_t size, bool endAllowed) {
  if (size == 0) return true;
  const std::size_t read = std::fread(bytes, 1, size, file_);
  if (read == size) return true;
  if (std::ferror(file_)) throw systemFailure("read", path_, errno);
  if (read == 0 && endAllowed) return false;
  throw MediaError("read " + path_.string() + ": the file ends inside a packet");
}

std::optional<SpooledPacket> PacketSpoolReader::next() {
  Header header{};
  if (!get(&header, sizeof header, true)) return std::nullopt;
  // Checked before these numbers size an allocation or bound the loop below; the denominator must
  // be positive because times are divided by it.
  if (header.size < 0 || header.size > kLargestPayload || header.sideData < 0 || header.sideData > kMostSideData ||
      header.timeBaseDen <= 0)
    throw MediaError("read " + path_.string() + ": not a packet");
  auto native = std::make_unique<EncodedPacket::Native>();
  native->packet = ff::allocPacket();
  AVPacket* p = native->packet.get();
  // This also resets the packet's other fields to their defaults, so times and flags can be
  // assigned only after it.
  if (av_new_packet(p, header.size) < 0) throw MediaError("read " + path_.string() + ": out of memory");
  get(p->data, static_cast<std::size_t>(header.size), false);
  for (int i = 0; i < header.sideData; ++i) {
    SideDataHeader side{};
    get(&side, sizeof side, false);
    if (side.size < 0 || side.size > kLargestPayload) throw MediaError("read " + path_.string() + ": not a packet");
    // The new buffer belongs to the packet, so nothing here frees it.
    std::uint8_t* data =
        av_packet_new_side_data(p, static_cast<AVPacketSideDataType>(side.type), static_cast<std::size_t>(side.size));
    if (data == nullptr) throw MediaError("read " + path_.string() + ": out of memory");
    get(data, static_cast<std::size_t>(side.size), false);
  }
  p->pts = header.pts;
  p->dts = header.dts;
  p->duration = header.duration;
  p->flags = header.flags;
  native->timeBase = AVRational{header.timeBaseNum, header.timeBaseDen};
  return SpooledPacket{EncodedPacket(std::move(native)), header.mark};
}

}  // namespace vorna
