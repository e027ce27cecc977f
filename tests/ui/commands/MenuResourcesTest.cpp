// The authored menus: every menu the program loads is built in and loads,
// every command a menu names is one the program knows, and the menu compiler
// stops on a bad line with its file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/ui/MenuResources.h"
#include "formats/resources/ResourceData.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/MenuBinding.h"

namespace {

// Tests the built-in menus from two sides. One side reads each listed menu through Lookup into an
// item tree, requires it to have entries and walks it with CheckIds, so that a menu naming an
// unknown command fails with its caption and id; the main menu is also checked for its bar and for
// certain tags. The other side runs the resource compiler as a child process on small menu texts
// and reads its exit status and messages. The list is kept by hand: a menu that is not added here
// is not loaded by these tests.
const char* const MenuNames[] = {
    "MAIN",         "RULER",         "VERRULER",      "VSCRLBAR",      "HSCRLBAR",        "STATBAR",
    "STATBAR_SPLCHCK", "STATBAR_WRITINGDATA", "SELINSTANCES", "CELLALIGN", "DBLDWRD",     "NOSPELLCHECKER",
    "MSPLTWRD",     "MSPLTWRD_NOSUGG", "DOCBAR",      "LNGHIST",       "INSPIC",          "INSFILE",
    "FIELD",        "TBAR",          "PASTEOPTIONS",  "TXTFMT",        "OBJ",             "HR",
    "HLINK",        "TOC",           "FOOTNOTE",      "ENDNOTE",       "FOOTENDNOTE",     "BLIST",
    "NLIST",        "TABLE",         "INDEX",         "CLIPBRD",       "NEW",             "OPEN",
    "SAVEDOCAS",    "EMAIL",         "SETTINGS",      "AUTOCORRECT",   "CLIPPYBANKCOLLECTSDATA", "SYMBOL",
    "SELECT",       "CASE",          "SPACEBEFOREAFTER", "REDUCEPICTUREQUALITY", "SECTBREAK", "INSSECTBREAK",
    "FMTPALEDIT",   "INSERTTABLEITEM", "TABLESELECT", "HELP",          "WEB",             "FAVORITES",
    "CBOARD",       "DOCMAP",        "HYPERBOX"};

// Commands that only menus name (their names in the command tables are the
// menu captions themselves).
bool IsMenuOnlyCommand(TCommandId Id) {
  // Built on the first call and kept for later ones. An id added here passes CheckIds even when
  // the command tables have no name for it.
  static const std::set<TCommandId> ids = {
      343,  345,  346,  349,  350,  810,  811,  812,  813,  814,  817,  818,  819,  820,  822,  825,  828,  831,
      840,  1400, 1401, 1427, 3004, 3005, 3006, 3370, 3381, 3382, 3383, 3384, 3486, 3605, 4900, 4910, 4915, 4920,
      4925, 4930, 5800, 5801, 5802, 5803, 6120, 6121, 6122, 6123, 6124, 6131, 6132, 6133, 12600, 12601, 12602,
      15050, 15051, 15052, 15053, 15054, 15055, 15056, 15057, 15650, 15651, 15652, 15653, 15811, 15812, 15813,
      15814, 15951, 15952, 15953, 15954, 16119, 16120, 16121, 16122, 16123, 16124, 16125, 16126, 16127, 16128,
      100090, 646};
  return ids.count(Id) != 0;
}

bool Lookup(const std::string& Name, std::string& Data) {
  // Starts null; a pointer that is still null after the call means that there is no such menu, and
  // Data is then left untouched.
  const void* bytes = nullptr;
  std::size_t size = 0;
  GetResourceData(Name, "_MENU", bytes, size);
  if (!bytes) return false;
  // The size is passed along, so the copy does not depend on a terminating zero.
  Data.assign(static_cast<const char*>(bytes), size);
  return true;
}

// Looks at the children's tags, not at Item's own, so the root may be passed in without a command;
// the recursion covers submenus at any depth.
void CheckIds(const TMenuResourceItem& Item, const std::string& Menu) {
  for (const auto& child : Item.Children) {
    const TCommandId id = child->Tag;
    // A zero tag names no command and is not checked, but the item's children still are.
    if (id != 0) {
      const bool known = !CommandTexts().Name(id).empty() || IsMenuOnlyCommand(id) || IsListMarker(id) ||
                         (id >= MenuPlaceholderFirst && id <= MenuPlaceholderLast) || id == cmSubmenuHeader ||
                         id == cmPlainSeparator;
      // An expectation, not an assertion: one run reports all the unknown ids of a menu.
      EXPECT_TRUE(known) << Menu << ": \"" << child->Caption << "\" " << id;
    }
    CheckIds(*child, Menu);
  }
}

TEST(MenuResources, EveryMenuLoadsAndNamesKnownCommands) {
  for (const char* name : MenuNames) {
    TMenuResourceItem root;
    // Stops the test at the first menu that does not load, since the checks below need its tree.
    ASSERT_TRUE(LoadMenuFromResource(root, name, Lookup)) << name;
    EXPECT_FALSE(root.Children.empty()) << name;
    CheckIds(root, name);
  }
}

TEST(MenuResources, MainMenuFollowsTheCategories) {
  TMenuResourceItem root;
  ASSERT_TRUE(LoadMenuFromResource(root, "MAIN", Lookup));
  std::string bar;
  // The bar after each caption makes the comparison cover the order, the number and the exact text
  // of the top-level items, ampersands included.
  for (const auto& item : root.Children) bar += item->Caption + "|";
  EXPECT_EQ(bar, "&File|&Edit|&View|&Insert|F&ormat|&Tools|T&able|&Window|&Help|");
  for (TCommandId marker : {1250, 1251, 1300, 1301, 90300, 90301, 6060, 6065, 6080, 6081, 6100, 6140, 3370, 16119})
    EXPECT_NE(FindMenuItemByTag(root, marker), nullptr) << marker;
  // The two spliced menus came with their items.
  EXPECT_NE(FindMenuItemByTag(root, 3383), nullptr);
  EXPECT_NE(FindMenuItemByTag(root, 16124), nullptr);
}

// The resource compiler on one bad menu: it fails and names file and line.
TEST(MenuResources, CompilerStopsOnABadLine) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // Lines are counted from 1, and comments and blank lines count too: the text that starts with "#
  // fine" has its bad line at 4. The id 99999999999 is all digits but does not fit 32 bits.
  const TCase cases[] = {
      {"&File\n  &Open\tx12\n", "BAD.menu:2: bad command id"},
      {"&File\n    &Open\t120\n", "BAD.menu:2: indented more than one level"},
      {"  &Open\t120\n", "BAD.menu:1: a submenu without an item before it"},
      {"&File\n &Open\t120\n", "BAD.menu:2: indentation is not a multiple of two blanks"},
      {"&File\n\t&Open\t120\n", "BAD.menu:2: indent with blanks, not tabs"},
      {"# fine\n\n&File\n  \t120\n", "BAD.menu:4: indent with blanks, not tabs"},
      {"&File\t99999999999\n", "BAD.menu:1: bad command id"},
      {"&File\t\n", "BAD.menu:1: no command id after the tab"},
  };
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("quillora-menus-" + std::to_string(::getpid()));
  fs::create_directories(dir / "_MENU");
  for (const TCase& c : cases) {
    const fs::path file = dir / "_MENU" / "BAD.menu";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the compiler starts. Each case overwrites the same file.
    std::ofstream(file, std::ios::binary) << c.Text;
    // Arguments are the output file, the resource folder and the menu file. The pipe carries
    // standard output only, so 2>&1 is needed to catch messages written to standard error.
    const std::string command = std::string("'") + QUILLORA_RESCOMP + "' '" + (dir / "out.cpp").string() + "' '" +
                                dir.string() + "' '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // Waits for the compiler to end; its exit status is only known here, after the output has been
    // read to its end.
    const int status = pclose(pipe);
    EXPECT_NE(status, 0) << c.Text;
    EXPECT_NE(output.find(c.Message), std::string::npos) << output;
  }
  // A good one compiles.
  std::ofstream(dir / "_MENU" / "BAD.menu", std::ios::binary) << "&File\n  &Open\t120\n  -\n  Su&b\n    &Deep\t-5\n";
  // Covers what the bad cases leave out: a separator, a nested submenu and a negative id. Only the
  // exit status counts, so the output is not captured.
  const std::string command = std::string("'") + QUILLORA_RESCOMP + "' '" + (dir / "out.cpp").string() + "' '" +
                              dir.string() + "' '" + (dir / "_MENU" / "BAD.menu").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  fs::remove_all(dir);
}

}  // namespace
