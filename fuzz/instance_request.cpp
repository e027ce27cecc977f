// fuzz-deps: quillora_platform
// Reads arbitrary bytes as a request that another instance sent over the
// instance socket; a name that is accepted travels as a global atom the way
// the running instance hands it to its main window and must come back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/nls/CodePages.h"
#include "platform/window/SingleInstance.h"
#include "platform/window/WinUser.h"

ATOM GlobalAddLongAtomW(const std::u16string& Name);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  auto read = [&](void* Out, std::size_t N) {
    if (size - pos < N) return false;
    std::memcpy(Out, data + pos, N);
    pos += N;
    return true;
  };
  std::optional<TInstanceRequest> request = ReadInstanceRequest(read);
  if (!request || request->FileName.empty()) return 0;
  if (request->FileName.size() > MaxInstanceNameBytes) std::abort();
  const std::u16string wide = Utf8ToWide(request->FileName);
  const ATOM atom = GlobalAddLongAtomW(wide);
  if (!atom) return 0;
  WCHAR buffer[1024];
  const UINT n = GlobalGetAtomNameW(atom, buffer, 1024);
  GlobalDeleteAtom(atom);
  if (std::u16string(buffer, n) != wide) std::abort();
  return 0;
}
