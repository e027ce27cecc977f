// Which menus the document window's context menu joins, and in what order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/docwindow/DocContextMenu.h"

namespace {

TEST(DocContextMenu, JoinedMenusAndSeparators) {
  using V = std::vector<std::string>;
  struct TCase {
    std::uint16_t Flags;
    V Menus;
  };
  const TCase cases[] = {
      {0, {}},
      {cfClipboard | cfTextFormat, {"CLIPBRD", "", "TXTFMT"}},
      {cfClipboard | cfObject, {"CLIPBRD", "", "OBJ"}},
      // A hyperlink that is a field: FIELD, HLINK and TOC follow each other.
      {cfClipboard | cfTextFormat | cfField | cfHyperlink | cfToc,
       {"CLIPBRD", "", "TXTFMT", "", "FIELD", "HLINK", "TOC"}},
      {cfClipboard | cfHyperlink | cfToc, {"CLIPBRD", "", "HLINK", "TOC"}},
      {cfClipboard | cfToc, {"CLIPBRD", "", "TOC"}},
      {cfClipboard | cfTextFormat | cfNumberList | cfTable, {"CLIPBRD", "", "TXTFMT", "", "NLIST", "", "TABLE"}},
      // Every menu at once: all of them are taken, however many entries that makes.
      {0x3FFF,
       {"CLIPBRD", "", "TXTFMT", "", "OBJ", "", "HR", "", "FIELD", "HLINK", "TOC", "", "FOOTNOTE", "", "ENDNOTE", "",
        "FOOTENDNOTE", "", "BLIST", "", "NLIST", "", "TABLE", "", "INDEX"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(JoinContextMenus(c.Flags), c.Menus) << std::hex << c.Flags;
}

}  // namespace
