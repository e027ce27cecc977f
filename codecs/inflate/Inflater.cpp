// The zlib inflater behind TInflater: input and output go to zlib in parts
// of at most a gigabyte, since zlib counts them in 32 bits.
#include "codecs/inflate/Inflater.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Compressed bytes wait in two places: the caller's buffer, tracked by input and inputLeft, and
// the part already handed to zlib in next_in and avail_in. SetInput replaces both; Step refills
// the second from the first and loops until the room is full, the input runs out, the stream ends
// or zlib fails.
constexpr std::size_t zlibPart = std::size_t{1} << 30;

}  // namespace

struct TInflater::TStream {
  z_stream z{};
  bool ready = false;
};

TInflater::TInflater(TWrapping Wrapping) : stream(std::make_unique<TStream>()) {
  // Negative window bits tell zlib to expect no header or checksum.
  stream->ready = (Wrapping == TWrapping::Raw ? inflateInit2(&stream->z, -MAX_WBITS) : inflateInit(&stream->z)) == Z_OK;
}

TInflater::~TInflater() {
  if (stream->ready) inflateEnd(&stream->z);
}

bool TInflater::Ready() const { return stream->ready; }

void TInflater::SetInput(const void* Data, std::size_t Size) {
  input = static_cast<const std::uint8_t*>(Data);
  inputLeft = Size;
  // Drops the unread rest of the old part but keeps the inflate state, so a stream can continue
  // across buffers.
  stream->z.next_in = nullptr;
  stream->z.avail_in = 0;
}

std::size_t TInflater::InputLeft() const { return inputLeft + stream->z.avail_in; }

std::uint64_t TInflater::TotalOut() const { return stream->z.total_out; }

TInflateStep TInflater::Step(void* Out, std::size_t Room, std::size_t& Produced) {
  Produced = 0;
  if (!stream->ready) return TInflateStep::Damaged;
  z_stream& z = stream->z;
  auto* out = static_cast<Bytef*>(Out);
  for (;;) {
    if (z.avail_in == 0 && inputLeft > 0) {
      const std::size_t part = std::min(inputLeft, zlibPart);
      z.next_in = const_cast<Bytef*>(input);
      z.avail_in = static_cast<uInt>(part);
      input += part;
      inputLeft -= part;
    }
    // With 2.5 GiB of Room, successive calls offer at most 1, 1 and 0.5 GiB.
    const std::size_t room = std::min(Room - Produced, zlibPart);
    z.next_out = out + Produced;
    z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&z, Z_NO_FLUSH);
    Produced += room - z.avail_out;
    switch (rc) {
      case Z_OK:
        // Only a part's end stopped zlib: go on with the next part.
        if ((z.avail_out == 0 && Produced < Room) || (z.avail_in == 0 && inputLeft > 0 && z.avail_out > 0)) continue;
        return TInflateStep::Going;
      case Z_STREAM_END:
        return TInflateStep::Ended;
      case Z_BUF_ERROR:
        // Z_BUF_ERROR is not fatal: zlib could not progress, and may go on given more input or
        // room.
        if (z.avail_in == 0 && inputLeft > 0 && Produced < Room) continue;
        return Produced > 0 ? TInflateStep::Going : TInflateStep::Stalled;
      default:
        return TInflateStep::Damaged;
    }
  }
}
