// Which menus the document window's context menu joins, and in what order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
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

TEST(DocContextMenu, FlagsFollowWhatLiesAtTheSelection) {
  static int fields[7];
  TDoc doc{true};
  EXPECT_EQ(CollectFieldFlags(doc, ftDate), cfClipboard);  // plain text
  EXPECT_EQ(ListAndTableFlags(doc), 0);
  FieldWorkers().CollectFieldsAtSelection = [](TDoc& D, std::uint8_t) {
    for (std::size_t k = 0; k < D.FieldLists.size(); ++k) {
      D.FieldLists[k]->Clear();
      for (int i = 0; i < fields[k]; ++i) D.FieldLists[k]->Add(&fields[k]);
    }
  };
  struct TCase {
    std::array<int, 7> Counts;  // requested, hyperlinks, footnotes, endnotes, notes, TOCs, indexes
    std::uint8_t Code;          // the field under the click (255 none)
    std::uint16_t Flags;
  };
  const TCase cases[] = {
      {{1, 1, 0, 0, 0, 0, 0}, ftHyperlink, cfClipboard | cfField | cfHyperlink},
      {{1, 0, 0, 0, 0, 1, 0}, ftDate, cfClipboard | cfField | cfToc},
      // Without a field under the click the requested list says nothing.
      {{1, 1, 0, 0, 0, 0, 0}, 255, cfClipboard | cfHyperlink},
      {{0, 0, 2, 0, 2, 0, 0}, 255, cfClipboard | cfFootnote},
      {{0, 0, 0, 1, 1, 0, 0}, 255, cfClipboard | cfEndnote},
      {{0, 0, 1, 1, 2, 0, 0}, 255, cfClipboard | cfFootEndnote},
      {{1, 0, 0, 0, 0, 0, 1}, ftDate, cfClipboard | cfField | cfIndex},
  };
  for (const TCase& c : cases) {
    std::copy(c.Counts.begin(), c.Counts.end(), fields);
    EXPECT_EQ(CollectFieldFlags(doc, c.Code), c.Flags) << std::hex << c.Flags;
  }
  // A worker that cannot collect yet leaves the field menus out.
  FieldWorkers().CollectFieldsAtSelection = [](TDoc&, std::uint8_t) { throw EOperationUnavailable("not yet"); };
  EXPECT_EQ(CollectFieldFlags(doc, ftDate), cfClipboard);
  FieldWorkers().CollectFieldsAtSelection = nullptr;
}

}  // namespace
