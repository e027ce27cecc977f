/*
 * Checks the binary menu format by building byte strings by hand, loading them into trees of
 * TMenuResourceItem and comparing a text dump of the tree. An item is a length byte, the caption
 * and a four-byte identifier, and two mark bytes open and close the submenu of the item before
 * them. Loading also replaces two special commands with menus fetched by name through a lookup,
 * for which a map stands in here. The last two tests feed pseudo-random input from fixed seeds, so
 * a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/Exceptions.h"
#include "core/ui/MenuResources.h"

namespace {

// The caption may have at most 253 bytes, because the length values 0xFE and 0xFF are taken by the
// submenu marks.
std::string item(const std::string& caption, std::int32_t id) {
  std::string out(1, static_cast<char>(caption.size()));
  out += caption;
  // The identifier goes out lowest byte first. As unsigned, -5 is 0xFFFFFFFB and gives the bytes
  // FB FF FF FF.
  auto u = static_cast<std::uint32_t>(id);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
  return out;
}
const std::string subOpen(1, '\xFE');
const std::string subClose(1, '\xFF');

// "caption=tag" lines, children indented by two spaces a level.
void dump(const TMenuResourceItem& parent, std::string& out, int depth = 0) {
  for (const auto& c : parent.Children) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + c->Caption + "=" + std::to_string(c->Tag) + "\n";
    dump(*c, out, depth + 1);
  }
}
std::string dump(const TMenuResourceItem& root) {
  std::string out;
  dump(root, out);
  return out;
}

struct Resources {
  std::map<std::string, std::string> data;
  // The returned function refers to this object, which must therefore outlive it. For an unknown
  // name it returns false and leaves bytes as they were.
  TMenuResourceLookup lookup() {
    return [this](const std::string& name, std::string& bytes) {
      auto it = data.find(name);
      if (it == data.end()) return false;
      bytes = it->second;
      return true;
    };
  }
};

}  // namespace

TEST(MenuResources, BuildAndReadRoundTrip) {
  TMenuResourceItem root;
  TMenuResourceItem* file = root.Add("&File", 0);
  file->Add("&New", 100);
  file->Add("-", 0);
  TMenuResourceItem* recent = file->Add("Recent &Files", 0);
  recent->Add("?", 2001);
  recent->Add("?", -5);  // identifiers are signed
  file->Add("E&xit", 0x7FFFFFFF);
  root.Add("&Help", 0)->Add(std::string(253, 'x'), 9000);
  root.Add("", 42);  // an empty caption is an item too

  std::string bytes = BuildMenuResource(root);
  // 1 length byte, 5 caption bytes, 4 identifier bytes and the opening mark.
  EXPECT_EQ(bytes.substr(0, 1 + 5 + 4 + 1), item("&File", 0) + subOpen);

  TMenuResourceItem back;
  // False because no command was replaced by a spliced menu; the same call returns true in the
  // splicing tests below.
  EXPECT_FALSE(LoadMenuItems(back, bytes, nullptr));
  EXPECT_EQ(dump(back), dump(root));
  EXPECT_EQ(BuildMenuResource(back), bytes);
  EXPECT_EQ(ParseMenuItems(back, "", nullptr), 0u);
}

TEST(MenuResources, ParseReportsBytesUpToTheClosingMark) {
  TMenuResourceItem root;
  std::string data = item("A", 1) + subOpen + item("B", 2) + subClose + item("C", 3) + subClose + item("D", 4);
  // A one-letter item takes 1 + 1 + 4 = 6 bytes. The result, 20, is the position of the unmatched
  // closing mark, which is not counted, and D behind it is not read.
  EXPECT_EQ(ParseMenuItems(root, data, nullptr), 6u + 1 + 6 + 1 + 6);
  EXPECT_EQ(dump(root), "A=1\n  B=2\nC=3\n");
}

TEST(MenuResources, PasteOptionsAndCellAlignAreAlwaysTheSplicedMenus) {
  Resources res;
  res.data["PASTEOPTIONS"] = item("Keep &Formatting", 3371) + item("Keep &Text Only", 3372);
  res.data["CELLALIGN"] = item("Top Left", 16120);
  res.data["MAIN"] = item("&Edit", 0) + subOpen + item("Whatever", 3370) + subOpen + item("Own", 1) + subClose +
                     item("Cells", 16119) + subClose;
  TMenuResourceItem root;
  ASSERT_TRUE(LoadMenuFromResource(root, "MAIN", res.lookup()));
  // Both special items take a fixed caption instead of "Whatever" and "Cells", and their children
  // come from the named resources, whether or not they had a submenu before.
  EXPECT_EQ(dump(root),
            "&Edit=0\n"
            "  Pa&ste Options=3370\n"
            "    Keep &Formatting=3371\n"
            "    Keep &Text Only=3372\n"
            "  Cell Alignment=16119\n"
            "    Top Left=16120\n");
  // The resource's own submenu of the paste-options item was dropped.
  TMenuResourceItem again;
  std::string main = res.data["MAIN"];
  EXPECT_TRUE(LoadMenuItems(again, main, res.lookup()));
  // A missing resource is reported by the result, while damaged bytes throw.
  EXPECT_FALSE(LoadMenuFromResource(again, "NOSUCHMENU", res.lookup()));

  // A spliced item inside the dropped submenu of another goes with it.
  TMenuResourceItem nested;
  std::string data = item("Paste", 3370) + subOpen + item("Cells", 16119) + subOpen + item("x", 1) + subClose +
                     subClose;
  EXPECT_TRUE(LoadMenuItems(nested, data, res.lookup()));
  EXPECT_EQ(dump(nested),
            "Pa&ste Options=3370\n"
            "  Keep &Formatting=3371\n"
            "  Keep &Text Only=3372\n");
}

TEST(MenuResources, DamagedResourcesAreRefused) {
  Resources res;
  res.data["PASTEOPTIONS"] = item("Again", 3370);  // splices itself
  // The first row promises 5 caption bytes and has 3; the second keeps only 2 of the 4 identifier
  // bytes. The last one is well formed, but its spliced menu contains the same command again, so
  // loading needs a limit.
  const std::string cases[] = {
      std::string(1, '\x05') + "abc",              // caption cut short
      item("A", 1).substr(0, 4),                    // identifier cut short
      subOpen + item("A", 1) + subClose,                  // submenu without an item
      item("A", 1) + subOpen + subOpen,                   // second "submenu" without an item
      item("Paste", 3370),                          // endless splicing
  };
  for (const std::string& data : cases) {
    TMenuResourceItem root;
    EXPECT_THROW(LoadMenuItems(root, data, res.lookup()), EFormatError) << testing::PrintToString(data);
  }
  std::string deep;
  // Opens MenuMaxDepth + 2 levels, each under an item of its own, so that the depth is at fault
  // and not a submenu without an item.
  for (int i = 0; i <= MenuMaxDepth + 1; ++i) deep += item("L", i) + subOpen;
  TMenuResourceItem root;
  EXPECT_THROW(LoadMenuItems(root, deep, nullptr), EFormatError);

  TMenuResourceItem tooLong;
  // A length of 254 would be written as 0xFE and read back as the opening mark.
  tooLong.Add(std::string(254, 'x'), 1);
  EXPECT_THROW(BuildMenuResource(tooLong), EFormatError);
}

TEST(MenuResources, FindByTagSearchesFromTheLastChildDepthFirst) {
  TMenuResourceItem root;
  TMenuResourceItem* a = root.Add("a", 7);
  TMenuResourceItem* b = root.Add("b", 0);
  // b1 is used again after b2 has been added, so the pointers Add returns must stay valid when the
  // list of children grows.
  TMenuResourceItem* b1 = b->Add("b1", 7);
  b->Add("b2", 8);
  // Both a and b1 carry tag 7; the branch of b comes last and is searched first.
  EXPECT_EQ(FindMenuItemByTag(root, 7), b1);
  EXPECT_EQ(FindMenuItemByTag(root, 8)->Caption, "b2");
  b1->Tag = 1;
  EXPECT_EQ(FindMenuItemByTag(root, 7), a);
  EXPECT_EQ(FindMenuItemByTag(root, 99), nullptr);
}

// Damaged bytes of any kind give a tree or EFormatError, never a crash; what
// was read writes back to bytes that read the same.
TEST(MenuResources, ArbitraryBytesAreReadSafely) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    // The multiplication wraps modulo 2^32, and the top byte is taken because the low bits of such
    // a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string data(next() % 48, '\0');
    for (char& c : data) {
      // Mostly small lengths and the two marks, so that some inputs are valid.
      std::uint32_t r = next();
      c = static_cast<char>(r < 40 ? 0xFE : r < 80 ? 0xFF : r < 160 ? r % 4 : r);
    }
    TMenuResourceItem root;
    try {
      ParseMenuItems(root, data, nullptr);
    } catch (const EFormatError&) {
      // Only this refusal is accepted; another exception would fail the test.
      continue;
    }
    ++parsed;
    TMenuResourceItem again;
    // Trees are compared, not bytes, as parsing may stop at a closing mark with data left over.
    ParseMenuItems(again, BuildMenuResource(root), nullptr);
    EXPECT_EQ(dump(again), dump(root));
  }
  // Makes sure the comparison above really ran, and not just the refusals.
  EXPECT_GT(parsed, 100);
}

// Menus of random shape with the spliced commands anywhere: the spliced items
// end up with exactly the spliced menus.
TEST(MenuResources, SplicedCommandsAnywhere) {
  Resources res;
  res.data["PASTEOPTIONS"] = item("P1", 3371) + item("P2", 3372);
  res.data["CELLALIGN"] = item("C1", 16120);
  std::uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  const std::int32_t ids[] = {0, 1, PasteOptionsCommand, CellAlignCommand};
  for (int round = 0; round < 500; ++round) {
    std::string data;
    int depth = 0;
    bool haveItem = false;
    for (int i = 0; i < 20; ++i) {
      std::uint32_t r = next() % 6;
      // An item is forced at the start and after an opening mark, so that no submenu opens without
      // an item before it. Menus still open after 20 steps stay unclosed.
      if (r < 3 || !haveItem) {
        data += item("i", ids[next() % 4]);
        haveItem = true;
      } else if (r < 5 && depth < 5) {
        data += subOpen;
        ++depth;
        haveItem = false;
      } else if (depth > 0) {
        data += subClose;
        --depth;
      }
    }
    TMenuResourceItem root;
    try {
      LoadMenuItems(root, data, res.lookup());
    } catch (const EFormatError&) {
      continue;
    }
    // A named std::function, because the check has to call itself for the children.
    std::function<void(TMenuResourceItem&)> check = [&](TMenuResourceItem& parent) {
      for (auto& c : parent.Children) {
        if (c->Tag == PasteOptionsCommand) {
          // ASSERT leaves only this call of the lambda, which is enough to keep the index below
          // from running past the list.
          ASSERT_EQ(c->Children.size(), 2u);
          EXPECT_EQ(c->Children[0]->Tag, 3371);
        } else if (c->Tag == CellAlignCommand) {
          ASSERT_EQ(c->Children.size(), 1u);
          EXPECT_EQ(c->Children[0]->Tag, 16120);
        }
        check(*c);
      }
    };
    check(root);
  }
}
