/*
 * Checks the bytes of an enhanced metafile once and keeps a copy of them on the heap behind the
 * handle. SetEnhMetaFileBits is the gate: ValidEmf walks the header and the record chain, and only
 * then is an object made. The getters read the stored bytes back without walking them again, so
 * code that fills Bits another way must keep the same rules. The caller owns each handle and ends
 * it with DeleteEnhMetaFile.
 */
#include "platform/gdi/Metafile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiInternal.h"

namespace {

DWORD U32At(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

bool ValidEmf(const BYTE* data, std::size_t size) {
  if (!data || size < sizeof(ENHMETAHEADER)) return false;
  ENHMETAHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE) return false;
  if (h.nSize < sizeof h || h.nSize % 4 != 0 || h.nBytes > size || h.nSize > h.nBytes || h.nBytes % 4 != 0)
    return false;
  if (h.nDescription) {
    // Summed in 64 bits, since a large offset plus twice the character count could wrap a DWORD
    // and pass.
    const std::uint64_t end = static_cast<std::uint64_t>(h.offDescription) + 2ull * h.nDescription;
    if (h.offDescription < sizeof h || end > h.nSize) return false;
  }
  std::size_t pos = h.nSize;
  bool sawEof = false;
  while (pos < h.nBytes) {
    if (sawEof || h.nBytes - pos < 8) return false;
    const DWORD type = U32At(data + pos), len = U32At(data + pos + 4);
    if (len < 8 || len % 4 != 0 || len > h.nBytes - pos) return false;
    if (type == EMR_HEADER) return false;
    if (type == EMR_EOF) sawEof = true;
    pos += len;
  }
  return sawEof;
}

}  // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (!ValidEmf(data, size)) return nullptr;
  auto* m = new GdiEnhMetaFile();
  // Offset 48 is nBytes in the header, so data after the declared total is dropped.
  m->Bits.assign(data, data + U32At(data + 48));
  return m;
}

UINT GetEnhMetaFileBits(HENHMETAFILE m, UINT size, BYTE* buffer) {
  if (!m) return 0;
  const UINT n = static_cast<UINT>(m->Bits.size());
  if (!buffer) return n;
  if (size < n) return 0;
  std::memcpy(buffer, m->Bits.data(), n);
  return n;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE m, UINT size, ENHMETAHEADER* header) {
  if (!m) return 0;
  if (!header) return sizeof(ENHMETAHEADER);
  const UINT n = std::min<UINT>(size, sizeof(ENHMETAHEADER));
  std::memcpy(header, m->Bits.data(), n);
  return n;
}

HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE m, const char* fileName) {
  if (!m || fileName) return nullptr;
  return new GdiEnhMetaFile(*m);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE m) {
  if (!m) return FALSE;
  delete m;
  return TRUE;
}
