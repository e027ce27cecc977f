/*
 * Hands out heap blocks whose handle is the address of a TBlock header, with the caller's bytes
 * right behind it. The functions that take a handle pass it through Block first, which turns a
 * null handle or one without the mark into nullptr.
 */
#include "platform/window/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {
// Each block is a header followed by the bytes; the handle is the header.
struct TBlock {
  std::size_t Size;
  int Locks;
  unsigned Magic;
};
constexpr unsigned magic = 0x47424C4Bu;
constexpr std::size_t maxBlock = std::size_t{1} << 31;

TBlock* Block(HGLOBAL Mem) {
  auto* b = static_cast<TBlock*>(Mem);
  return (b && b->Magic == magic) ? b : nullptr;
}
}  // namespace

HGLOBAL GlobalAlloc(UINT Flags, std::size_t Bytes) {
  if (Bytes > maxBlock) return nullptr;
  // A request for 0 bytes still reserves one behind the header, while Size keeps the 0 that was
  // asked for.
  auto* b = static_cast<TBlock*>(std::malloc(sizeof(TBlock) + (Bytes ? Bytes : 1)));
  if (!b) return nullptr;
  b->Size = Bytes;
  b->Locks = 0;
  b->Magic = magic;
  if (Flags & GMEM_ZEROINIT) std::memset(b + 1, 0, Bytes);
  return b;
}

HGLOBAL GlobalReAlloc(HGLOBAL Mem, std::size_t Bytes, UINT Flags) {
  TBlock* b = Block(Mem);
  if (!b || Bytes > maxBlock) return nullptr;
  std::size_t old = b->Size;
  auto* n = static_cast<TBlock*>(std::realloc(b, sizeof(TBlock) + (Bytes ? Bytes : 1)));
  if (!n) return nullptr;
  n->Size = Bytes;
  // Growing from 10 to 16 bytes clears bytes 10 to 15; the first 10 keep their contents.
  if ((Flags & GMEM_ZEROINIT) && Bytes > old) std::memset(reinterpret_cast<char*>(n + 1) + old, 0, Bytes - old);
  return n;
}

void* GlobalLock(HGLOBAL Mem) {
  TBlock* b = Block(Mem);
  if (!b) return nullptr;
  ++b->Locks;
  return b + 1;
}

BOOL GlobalUnlock(HGLOBAL Mem) {
  TBlock* b = Block(Mem);
  if (!b || b->Locks == 0) return FALSE;
  // TRUE means locks remain: a count of 2 answers TRUE, and the next call FALSE with the count at
  // 0.
  return --b->Locks > 0;
}

std::size_t GlobalSize(HGLOBAL Mem) {
  TBlock* b = Block(Mem);
  return b ? b->Size : 0;
}

HGLOBAL GlobalFree(HGLOBAL Mem) {
  TBlock* b = Block(Mem);
  if (!b) return Mem;
  b->Magic = 0;
  std::free(b);
  return nullptr;
}
