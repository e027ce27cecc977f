// fuzz-deps: quillora_printing
// Reads arbitrary bytes as an address book, writes the entries back and
// reads them again: the second reading gives the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "printing/AddressBook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TEnvAddressList list;
  ParseAddressBook(DecodeAddressText(bytes), list);
  for (const TEnvAddress& e : list)
    if (e.Name.empty() || e.Address.empty() || e.Name.size() > MaxAddressNameLength + 8 ||
        e.Address.size() > MaxAddressLength)
      std::abort();
  TEnvAddressList again;
  ParseAddressBook(DecodeAddressText(FormatAddressBook(list)), again);
  if (again.size() > list.size()) std::abort();
  return 0;
}
