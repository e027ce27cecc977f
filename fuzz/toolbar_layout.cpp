// fuzz-deps: quillora_shell
// Reads arbitrary bytes as a stored toolbar layout, then asks the layout
// queries that read what was stored and writes the layout back.
#include <cstddef>
#include <cstdint>

#include "ui/shell/Toolbars.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ToolbarScreen() = {1280, 17, 96};
  for (std::uint8_t style : {0, 1}) {
    TToolbarSettings s(style);
    s.LoadFromBytes(data, size);
    for (int i = 0; i < ToolbarCount; ++i) {
      s.GetToolbarWidth(i);
      s.GetSideToolbarRows(i);
      for (const TToolbarComboInfo& c : ToolbarComboBoxes) s.GetComboBoxWidth(i, c.Id);
    }
    s.GetSideBandWidth();
    s.Customized = true;
    const std::vector<std::uint8_t> again = s.SaveToBytes();
    TToolbarSettings back(style);
    back.LoadFromBytes(again.data(), again.size());
  }
  return 0;
}
