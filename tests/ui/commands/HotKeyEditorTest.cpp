// The Hot Keys dialog's changes: refusals, reassigning after the question,
// one key per parameter, restoring and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "platform/keyboard/VirtualKeys.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeyEditor.h"

namespace {

// GoogleTest builds this fixture anew for each test, so key edits don't carry over. The message
// box host is shared by the process, though, so the previous one is put back in TearDown;
// otherwise it would keep pointing at a destroyed host. commands must stay declared before keys,
// which is constructed from it.
struct THotKeyEditorTest : ::testing::Test {
  TCommandManager commands;
  THotKeyManager keys{commands};
  testsupport::TRecordingHost host{mrYes};
  TMessageBoxHost* previous = nullptr;
  void SetUp() override { previous = SetMessageBoxHost(&host); }
  void TearDown() override { SetMessageBoxHost(previous); }
  // A command target carries -1 as its parameter kind and an empty value; the parameter targets
  // below carry command 0 instead.
  static THotKeyTarget Command(TCommandId Id) { return THotKeyTarget{Id, -1, ""}; }
};

constexpr THotKeyCode KeyF1 = MakeHotKey(0, VK_F1);
constexpr THotKeyCode KeyCtrlB = MakeHotKey(hkCtrl, 'B');

TEST_F(THotKeyEditorTest, RefusedKeys) {
  THotKeyEditor editor(keys);
  // A two-stroke key for the command that works everywhere.
  EXPECT_FALSE(editor.Assign(Command(845), MakeHotKey(hkCtrl, 'K', 'A')));
  // An assertion, because the lines below index Shown[0].
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("cannot be associated with"), std::string::npos);
  // The first three entries of the default table are the two-stroke prefixes, and the refusal has
  // to spell out each of them.
  for (THotKeyCode prefix : {keys.DefaultKeys[0], keys.DefaultKeys[1], keys.DefaultKeys[2]})
    EXPECT_NE(host.Shown[0].find(THotKeyManager::HotKeyToText(prefix)), std::string::npos);
  // A reserved key.
  EXPECT_FALSE(editor.Assign(Command(12120), MakeHotKey(hkShift, VK_F10)));
  // The host keeps the earlier refusal too, so the newest text is at the back.
  EXPECT_NE(host.Shown.back().find("is reserved"), std::string::npos);
  EXPECT_EQ(keys.GetCommandHotKeys(12120), keys.GetDefaultHotKeys(12120));
}

TEST_F(THotKeyEditorTest, ReassignAfterTheQuestionAndRestoreTakesItBack) {
  // F1 must start out taken, or the editor would have no conflict to ask about.
  ASSERT_EQ(keys.CommandOfHotKey(KeyF1), 100000);
  THotKeyEditor editor(keys);
  host.Answer = mrNo;
  EXPECT_FALSE(editor.Assign(Command(12120), KeyF1));
  EXPECT_EQ(keys.CommandOfHotKey(KeyF1), 100000);

  host.Answer = mrYes;
  EXPECT_TRUE(editor.Assign(Command(12120), KeyF1));
  EXPECT_NE(host.Shown.back().find("is already assigned to"), std::string::npos);
  // F1 was the only key of 100000, so losing it leaves an empty list and not the default.
  EXPECT_TRUE(keys.GetCommandHotKeys(100000).empty());
  EXPECT_EQ(keys.CommandOfHotKey(KeyF1), 12120);

  // Restoring one command also takes its default key away from whichever command holds it now, so
  // F1 never has two owners.
  editor.RestoreOriginal(Command(100000));
  EXPECT_EQ(keys.CommandOfHotKey(KeyF1), 100000);
  const auto bold = keys.GetCommandHotKeys(12120);
  EXPECT_EQ(std::count(bold.begin(), bold.end(), KeyF1), 0);
}

TEST_F(THotKeyEditorTest, AParameterKeepsOneKey) {
  THotKeyEditor editor(keys);
  const THotKeyTarget size10{0, phSize, "20"};
  EXPECT_TRUE(editor.Assign(size10, MakeHotKey(hkCtrl | hkAlt, '1')));
  // The second key replaces the first without a refusal, whereas a command can hold several keys.
  EXPECT_TRUE(editor.Assign(size10, MakeHotKey(hkCtrl | hkAlt, '2')));
  EXPECT_EQ(editor.CurrentKeys(size10), (std::vector<THotKeyCode>{MakeHotKey(hkCtrl | hkAlt, '2')}));
  // The manager's own list is checked as well, since a stale entry there would still be saved.
  EXPECT_EQ(keys.ParamHotKeys[phSize].size(), 1u);
  // A key a parameter has goes to a command only after the question.
  EXPECT_TRUE(editor.Assign(Command(12120), MakeHotKey(hkCtrl | hkAlt, '2')));
  EXPECT_TRUE(editor.CurrentKeys(size10).empty());
}

TEST_F(THotKeyEditorTest, CancelUndoesEverythingAlsoTakenSymbolKeys) {
  const THotKeyCode symbolKey = MakeHotKey(hkCtrl | hkAlt, 'Q');
  // A symbol line is font, character code and key number, separated by tabs, all as text.
  keys.SymbolHotKeys = {"Symbol\t169\t" + std::to_string(symbolKey)};
  // The editor is built after the symbol key is in place, so that key belongs to the state Cancel
  // must bring back.
  THotKeyEditor editor(keys);
  editor.Remove(Command(12120), KeyCtrlB);
  // The empty test comes first, which keeps [0] from reading an empty vector.
  EXPECT_TRUE(keys.GetCommandHotKeys(12120).empty() || keys.GetCommandHotKeys(12120)[0] != KeyCtrlB);
  EXPECT_TRUE(editor.Assign(Command(12140), symbolKey));
  EXPECT_TRUE(keys.SymbolHotKeys.empty());
  editor.Cancel();
  EXPECT_EQ(keys.GetCommandHotKeys(12120), keys.GetDefaultHotKeys(12120));
  EXPECT_EQ(keys.SymbolHotKeys.size(), 1u);
  EXPECT_NE(keys.CommandOfHotKey(symbolKey), 12140);
}

TEST_F(THotKeyEditorTest, RestoreAllKeepsSymbolKeys) {
  keys.SymbolHotKeys = {"Symbol\t169\t" + std::to_string(MakeHotKey(hkCtrl | hkAlt, 'Q'))};
  THotKeyEditor editor(keys);
  EXPECT_TRUE(editor.Assign(Command(12120), MakeHotKey(hkCtrl | hkAlt, 'J')));
  EXPECT_TRUE(editor.Assign(THotKeyTarget{0, phFont, "Arial"}, MakeHotKey(hkCtrl | hkAlt, 'W')));
  host.Answer = mrNo;
  EXPECT_FALSE(editor.RestoreAll());
  // Answering No must leave the keys as they were, here the one for Arial.
  EXPECT_EQ(keys.ParamHotKeys[phFont].size(), 1u);
  host.Answer = mrYes;
  EXPECT_TRUE(editor.RestoreAll());
  EXPECT_EQ(keys.GetCommandHotKeys(12120), keys.GetDefaultHotKeys(12120));
  EXPECT_TRUE(keys.ParamHotKeys[phFont].empty());
  // Restoring the defaults covers commands and parameters, but a symbol key has no default to
  // return to and stays.
  EXPECT_EQ(keys.SymbolHotKeys.size(), 1u);
}

TEST_F(THotKeyEditorTest, AssignedListMarksWhatIsNotTheDefault) {
  const THotKeyCode extra = MakeHotKey(hkCtrl | hkAlt, 'J');
  keys.AddCommandHotKey(12120, extra);
  keys.AddParamHotKey(phFont, "Arial", MakeHotKey(hkCtrl | hkAlt, 'W'));
  keys.SymbolHotKeys = {"Symbol\t169\t" + std::to_string(MakeHotKey(hkCtrl | hkAlt, 'Q'))};
  // Format Palette keys are passed in by the caller; the other three kinds come from the manager.
  const auto lines = ListAssignedHotKeys(keys, {{"Heading", MakeHotKey(hkCtrl | hkAlt, 'H')}});
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(),
                             [](const auto& A, const auto& B) { return A.Text < B.Text; }));
  // rfind with position 0 matches only at the start of a line. The tab ending Start matters:
  // without it "Ctrl+B" would also match a line for "Ctrl+BkSp". The pointer returned refers into
  // lines, so lines must not change while it is used.
  auto find = [&](const std::string& Start) -> const TAssignedHotKey* {
    for (const auto& l : lines)
      if (l.Text.rfind(Start, 0) == 0) return &l;
    return nullptr;
  };
  const std::string bold = CommandTexts().GetCommandName(12120, false, false, true);
  const auto* added = find(THotKeyManager::HotKeyToText(extra) + "\t");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Text, THotKeyManager::HotKeyToText(extra) + "\t" + bold);
  EXPECT_TRUE(added->Marked);
  const auto* own = find(THotKeyManager::HotKeyToText(KeyCtrlB) + "\t");
  ASSERT_NE(own, nullptr);
  // Ctrl+B is the command's default key and stays unmarked, although the same command also has an
  // added key that is marked.
  EXPECT_FALSE(own->Marked);
  const auto* symbol = find(THotKeyManager::HotKeyToText(MakeHotKey(hkCtrl | hkAlt, 'Q')) + "\t");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->Text.substr(symbol->Text.find('\t') + 1), "'Symbol' symbol #169");
  EXPECT_TRUE(symbol->Marked);
  const auto* palette = find(THotKeyManager::HotKeyToText(MakeHotKey(hkCtrl | hkAlt, 'H')) + "\t");
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->Text.substr(palette->Text.find('\t') + 1), "Format Palette item (Heading)");
  // A command in two categories gives its lines once.
  int count = 0;
  // Each comparison adds 0 or 1, so a repeated line would make the count 2.
  for (const auto& l : lines) count += l.Text == own->Text;
  EXPECT_EQ(count, 1);
}

}  // namespace
