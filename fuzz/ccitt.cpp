// fuzz-deps: quillora_formats
// Decodes arbitrary bytes as fax-coded rows: the first two bytes choose the
// row width and the bit order, the rest is the coded data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/images/CcittFax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t w = 1 + ((data[0] | (data[1] & 0x0F) << 8) % 3000);
  const std::int32_t fillOrder = (data[1] & 0x80) ? 2 : 1;
  const bool twoD = (data[1] & 0x40) != 0;
  data += 2;
  size -= 2;
  const auto n = static_cast<std::int64_t>(size);
  std::vector<std::uint8_t> row(static_cast<size_t>(FaxRowBytes(w))), reference(row.size(), 0xFF);
  std::int64_t pos = 0;
  for (int y = 0; y < 64 && pos < n * 8; ++y) {
    const std::int64_t before = pos;
    pos = twoD ? DecodeRow2D(row.data(), data, n, fillOrder, pos, reference.data(), w)
               : DecodeRow1D(row.data(), data, n, w, fillOrder, pos);
    if (pos <= before) break;
  }
  DecodeRowMH(row.data(), data, n, w, fillOrder);
  return 0;
}
