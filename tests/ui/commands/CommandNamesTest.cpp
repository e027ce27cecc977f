/*
 * Checks the texts that the command system shows: names with an optional key or category, tips
 * with their hint, help number and state, texts of commands with a parameter, and category lists.
 * The fixture builds a fresh command manager, hot-key manager and text object for each test, but
 * the hooks are one shared table, so they are reset before and after. A test that needs a document
 * points the fixture at a local one, which the ActiveDoc hook then hands out. The last test walks
 * whole tables and resources instead of single cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "formats/resources/ResourceData.h"
#include "core/containers/StringList.h"
#include "document/model/Selection.h"
#include "tests/document/TextDocFixture.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"

namespace {

struct TNamesTest : ::testing::Test {
  // The order of these members matters: the hot-key manager is built on the command manager and
  // the texts on both, and members are constructed in the order of declaration.
  TCommandManager commands;
  THotKeyManager keys{commands};
  TCommandTexts texts{commands, keys};
  TDoc* active = nullptr;

  void SetUp() override {
    CommandHooks() = TCommandHooks{};
    CommandHooks().ActiveDoc = [this] { return active; };
  }
  // The ActiveDoc hook captures this fixture, so it must not outlive it; the empty table drops it.
  void TearDown() override { CommandHooks() = TCommandHooks{}; }
};

TEST_F(TNamesTest, Names) {
  // The three flags add the hot key, add the category, and give an empty string instead of
  // "Unknown command" for an id without a name.
  EXPECT_EQ(texts.GetCommandName(4537, false, false, false), texts.GetCommandName(4531, false, false, false));
  EXPECT_EQ(texts.GetCommandName(12120, true, false, false), "Bold (Ctrl+B)");
  EXPECT_EQ(texts.GetCommandName(5074, false, true, false), "Note options (Category: Footnote)");
  EXPECT_EQ(texts.GetCommandName(703, false, true, false), "Magnifying Glass (Category: View)");
  EXPECT_EQ(texts.GetCommandName(4620, false, true, false),
            "Update entire Table of Contents (Category: Table of Contents)");
  EXPECT_EQ(texts.GetCommandName(3280, true, false, false), "Delete current line (Ctrl+K, Y)");
  EXPECT_EQ(texts.GetCommandName(49999, false, false, false), "Unknown command");
  EXPECT_EQ(texts.GetCommandName(49999, false, false, true), "");
  EXPECT_EQ(texts.GetCommandName(4226, false, false, false), "Next find");
  EXPECT_EQ(texts.GetHotKeyText(212200), texts.GetHotKeyText(12080));
}

TEST_F(TNamesTest, TipsCarryHintHelpAndState) {
  TDoc doc(true);
  active = &doc;
  TCommandHandler enabled;
  commands.Plug(180, enabled);
  // Starts at a value no help page has here, so 204000 can only have been written by the call.
  std::int32_t help = -1;
  const std::string tip = texts.GetCommandTip(180, help);
  EXPECT_EQ(help, 204000);
  // The help number comes back through the out parameter and must not be left in the visible text.
  EXPECT_EQ(tip.find("#204000"), std::string::npos);
  EXPECT_EQ(tip.rfind("^b^CCtrl+S^d^p^p", std::string::npos) != std::string::npos, true);
  EXPECT_TRUE(tip.ends_with("^p^pPress ^bF1^d for more details.")) << tip;

  // A disabled command says why, except while the toolbars are customised.
  commands.Unplug(180, 180);
  EXPECT_NE(texts.GetCommandTip(180, help).find("^p^pThis command is currently unavailable because it is not available in this version yet."),
            std::string::npos);
  commands.ToolbarCustomizationMode = true;
  EXPECT_EQ(texts.GetCommandTip(180, help).find("unavailable"), std::string::npos);
}

TEST_F(TNamesTest, FontSizeHintUsesTheDecimalSeparator) {
  std::int32_t help = 0;
  const std::string tip = texts.GetCommandTip(212200, help);
  EXPECT_NE(tip.find("such as 8.5 or 12"), std::string::npos) << tip;
  EXPECT_EQ(help, 225000);
}

TEST_F(TNamesTest, MixedUnderlineNote) {
  TTextDoc t;
  t.Add("");
  TPar* p = t.doc.GetPar(0);  // "ab" underlined, "cd" dotted
  p->Content.Clear();
  // The records are appended straight to the content: underline value 1 before "ab", 4 before
  // "cd".
  AppendContentRecord(p->Content, 6, 1);
  p->Content.AppendString("ab");
  AppendContentRecord(p->Content, 6, 4);
  p->Content.AppendString("cd");
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  // The content was written by hand, so the character text derived from it has to be rebuilt
  // before it is used.
  p->RebuildCharText();
  active = &t.doc;
  // Offsets 0 to 4 cover both "ab" and "cd", so the selection holds two different underline
  // values.
  SetSelection(t.doc, 0, 0, 0, 4, 0);
  // A handler with no functions set leaves the command enabled, so the tip speaks of the selection
  // and gives no reason for being unavailable.
  commands.Plug(12163, TCommandHandler{});
  std::int32_t help = 0;
  const std::string tip = texts.GetCommandTip(12163, help);
  EXPECT_TRUE(tip.ends_with("^p^pWould be applied to the current selection.^p^pThe selected text contains fragments "
                            "with different underline formatting.^p^pPress ^bF1^d for more details."))
      << tip;
}

TEST_F(TNamesTest, ParamTexts) {
  // The size is passed in half points: 21 / 2 gives 10.5 pt.
  EXPECT_EQ(TCommandTexts::GetParamCommandText(phSize, {"", 21}), "Font size (10.5 pt)");
  // The same automatic colour reads "(None)" for a highlight and "Auto" for a font; the inner
  // brackets belong to the value, hence the doubled ones.
  EXPECT_EQ(TCommandTexts::GetParamCommandText(phHighlight, {"", ParamColorAuto}), "Highlight color ((None))");
  EXPECT_EQ(TCommandTexts::GetParamCommandText(phFontColor, {"", ParamColorAuto}), "Font color (Auto)");
  EXPECT_EQ(TCommandTexts::GetParamCommandText(phFont, {"Liberation Serif", 0}), "Font (Liberation Serif)");
}

TEST_F(TNamesTest, CategoryListsNameEachCommandOnce) {
  // The argument is a bit mask of categories; bits 2 and 3 together give 12.
  const auto list = texts.ListCategoryCommands(1u << 2 | 1u << 3);  // Font, Paragraph: both hold 3510 and 3511
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& e) { return e.second == 3510; }), 1);
  EXPECT_EQ(list.front(), (std::pair<std::string, TCommandId>{"Font", 212100}));
}

// The authored tables: every command a category, a key or the Format Brush
// names has a name; help contexts are help pages; bold marks pair.
TEST_F(TNamesTest, DataChecks) {
  // A set, because the same id can come from several tables and is then checked once.
  std::set<TCommandId> ids(FormatBrushCommands.begin(), FormatBrushCommands.end());
  for (const auto& c : CommandCategories) ids.insert(c.Ids.begin(), c.Ids.end());
  for (TCommandId id : keys.DefaultIds)
    if (id) ids.insert(id);
  for (TCommandId id : ids) EXPECT_NE(texts.Name(id), "") << id;

  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("COMMANDEXTHINTS", "COMMANDHINTS", data, size);
  ASSERT_NE(data, nullptr);
  TStringList hints;
  LoadIndexedStrings(data, size, hints);
  // From here data and size describe the help index, which the loop below searches for each hint's
  // page.
  GetResourceData("HELPINDEX", "HELPINDEX", data, size);
  ASSERT_NE(data, nullptr);
  for (std::int32_t i = 0; i < hints.GetCount(); ++i) {
    const std::string text = hints.Get(i);
    // The object slot of each string holds the command id itself as an integer, not a pointer to
    // anything.
    const auto id = static_cast<TCommandId>(reinterpret_cast<std::intptr_t>(hints.GetObject(i)));
    EXPECT_NE(texts.Name(id), "") << id;
    std::size_t opened = 0, closed = 0;
    for (std::size_t p = 0; (p = text.find("^b", p)) != std::string::npos; ++p) ++opened;
    for (std::size_t p = 0; (p = text.find("^d", p)) != std::string::npos; ++p) ++closed;
    EXPECT_EQ(opened, closed) << id;
    // The digits after the last '#' are the help page: "#204000" gives 204000. A hint without '#'
    // names no page and skips this check.
    if (const auto hash = text.rfind('#'); hash != std::string::npos) {
      std::string page;
      LookupIndexedString(data, size, std::stoi(text.substr(hash + 1)), page);
      EXPECT_NE(page, "") << id;
    }
  }
}

}  // namespace
