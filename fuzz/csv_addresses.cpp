// fuzz-deps: quillora_printing
// Reads arbitrary bytes as a CSV file of addresses: the first bytes choose
// the list separator and a drag, the rest is the file. Every layout the
// import can reach (the initial one, all fields checked, a field dragged)
// gives each row an address text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "printing/CsvAddresses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const char16_t separator = static_cast<char16_t>(data[0]);
  const std::size_t dragged = data[1];
  const std::int32_t row = data[2] % 8, count = data[3] % 8;
  const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  TCsvTable table;
  std::int32_t openLine = 0;
  if (ReadCsvTable(DecodeCsvText(bytes), separator, table, openLine) != TCsvReadResult::Ok) return 0;
  std::u16string remembered;
  for (std::size_t i = 0; i < table.FieldNames.size() && i < 3; ++i) remembered += table.FieldNames[i] + u"\r\n";
  TCsvLayout layouts[3] = {InitialCsvLayout(table, remembered, "012"), CheckedCsvLayout(table.FieldNames), {}};
  layouts[2] = layouts[1];
  if (!layouts[2].Selection.empty()) DropCsvField(layouts[2], dragged % layouts[2].Selection.size(), row, count);
  for (const TCsvLayout& layout : layouts) {
    if (layout.Template.size() != layout.Selection.size()) std::abort();
    for (std::size_t i = 0; i < layout.Template.size(); ++i)
      if (layout.Template[i] < '0' || layout.Template[i] > '5' ||
          (i > 0 && layout.Template[i] < layout.Template[i - 1]))
        std::abort();
    if (!layout.Template.empty() && layout.Template[0] != '0') std::abort();
    for (const TEnvAddress& e : CsvAddresses(table, layout))
      if (e.Name.empty()) std::abort();
  }
  return 0;
}
