// The clipboard and Didora Vozo commands over a stand-in clipboard manager:
// their enabled answers, what a failed copy leaves, and the Didora Vozo's
// append, cut, empty and paste rules.
#include "ui/commands/ClipboardCommands.h"

#include "document/history/Operation.h"
#include "tests/ui/commands/EditCommandTestSupport.h"
#include "ui/commands/TypingCommands.h"

using namespace cmdtest;

namespace {

std::unique_ptr<TDoc> LoadRtf(const std::string& Body) {
  const std::string text = Rtf(Body);
  auto d = std::make_unique<TDoc>(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = text.data();
  o.Size = static_cast<std::int32_t>(text.size());
  EXPECT_TRUE(LoadDocument(*d, o));
  SetSelection(*d, 0, 0, 0, 0, 0);
  return d;
}

class TClipboardCommandsTest : public TEditCommandTest {
 protected:
  void SetUp() override {
    TEditCommandTest::SetUp();
    savedHooks = ClipboardCommandHooks();
    PlugClipboardCommands(Commands());
    PlugTypingCommands(Commands());
    auto& h = ClipboardCommandHooks();
    h = TClipboardCommandHooks();
    h.CopySelection = [this](TDoc&) {
      ++copies;
      return copyWorks;
    };
    h.ReadClipboard = [this](bool& can, std::uint8_t& kind) {
      can = clipboardHasData;
      kind = clipboardTableKind;
      return clipboardOpens;
    };
    h.InvalidateUI = [this] { ++invalidated; };
    h.ClippyBank = [this](bool load) {
      if (!bank && load) bank = LoadRtf("");
      return bank.get();
    };
    h.AppendSelection = [this](TDoc& source) {
      // Types the selected text at the end of the bank.
      std::string text;
      const TFragment& f = *source.Selection->GetItem(0);
      text = std::string(source.GetPar(f.StartPos.Par)->CharText.View().substr(f.StartPos.Offset,
                                                                                f.EndPos.Offset - f.StartPos.Offset));
      TMemory m;
      for (char c : text) m.AppendByte(static_cast<std::uint8_t>(c));
      std::uint16_t flags = 0;
      bank->PerformOperation(okInputText, {&m, &flags});
      return appendWorks;
    };
    h.ClearClippyBank = [this] { bank = LoadRtf(""); };
    Commands().SetFlags(0x01, true);
  }
  void TearDown() override {
    ClipboardCommandHooks() = savedHooks;
    bank.reset();
    TEditCommandTest::TearDown();
  }
  // The clipboard changed: the next paste test reads it again.
  void ClipboardChanged() { Commands().SetFlags(0x01, true); }

  std::unique_ptr<TDoc> bank;
  bool copyWorks = true, appendWorks = true, clipboardHasData = true, clipboardOpens = true;
  std::uint8_t clipboardTableKind = 255;
  int copies = 0, invalidated = 0;

 private:
  TClipboardCommandHooks savedHooks;
};

}  // namespace

TEST_F(TClipboardCommandsTest, CopyAndCutNeedASelectionAndTheClipboard) {
  Open("one two");
  EXPECT_FALSE(Enabled(cmCopy));
  EXPECT_EQ(Reason(), ReasonNothingSelected);
  SelectRange(0, 0, 0, 3);
  EXPECT_TRUE(Enabled(cmCopy));
  Run(cmCopy);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(host.Sounds, (std::vector<int>{SoundCopy}));

  RunUndoable(cmCut);
  EXPECT_EQ(Text(0), " two");
  EXPECT_EQ(host.Sounds.back(), SoundCut);

  ClipboardCommandHooks().CopySelection = nullptr;
  SelectRange(0, 0, 0, 3);
  EXPECT_FALSE(Enabled(cmCut));
  EXPECT_EQ(Reason(), NotAvailableReason);
}

TEST_F(TClipboardCommandsTest, AFailedCopyShowsItsErrorAndCutKeepsTheSelection) {
  copyWorks = false;
  Open("one two");
  SelectRange(0, 0, 0, 3);
  const std::string before = Dump();
  Run(cmCut);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(HasSelection(*doc));
  EXPECT_EQ(host.Shown, (std::vector<std::string>{CopyErrorMessage}));
  EXPECT_EQ(Commands().StateFlags() & cmfCopyingSelection, 0u);
}

TEST_F(TClipboardCommandsTest, PasteFollowsWhatTheClipboardHolds) {
  Open("\\trowd\\cellx1000\\intbl a\\cell\\row\\pard end");
  PutCaret(0, 0);
  clipboardHasData = false;
  EXPECT_FALSE(Enabled(cmPaste));
  EXPECT_EQ(Reason(), ReasonClipboardEmpty);
  // The answer is kept until the clipboard changes.
  clipboardHasData = true;
  EXPECT_FALSE(Enabled(cmPaste));
  ClipboardChanged();
  EXPECT_TRUE(Enabled(cmPaste));
  EXPECT_TRUE(Enabled(CmdPasteAsEnvironment));
  EXPECT_TRUE(Enabled(CmdPasteVariants));

  // Copied rows are no columns.
  clipboardTableKind = 2;
  ClipboardChanged();
  EXPECT_FALSE(Enabled(CmdPasteAsColumns));
  EXPECT_EQ(Reason(), ReasonClipboardEmpty);
  // Not in this version yet: placing table content by rows or columns.
  clipboardTableKind = 1;
  ClipboardChanged();
  EXPECT_FALSE(Enabled(CmdPasteAsColumns));
  EXPECT_EQ(Reason(), NotAvailableReason);

  // A clipboard that does not open is read again at the next update.
  clipboardOpens = false;
  ClipboardChanged();
  Enabled(cmPaste);
  EXPECT_EQ(invalidated, 1);
  EXPECT_TRUE(Commands().HasFlag(0x01));
}

TEST_F(TClipboardCommandsTest, AppendingToTheDidoraVozoStartsANewParagraphAndUndoesInOneStep) {
  Open("one two\\par");
  bank = LoadRtf("old\\par");
  SelectRange(0, 4, 0, 7);
  Run(CmdAppendToClippyBank);
  ASSERT_EQ(bank->GetParCount(), 2);
  EXPECT_EQ(std::string(bank->GetPar(1)->CharText.View()), "two\x02");
  EXPECT_EQ(host.Sounds, (std::vector<int>{SoundAppendToClippyBank}));
  EXPECT_EQ(Commands().GetTargetDoc(), doc.get());
  bank->UndoStep(true);
  EXPECT_EQ(bank->GetParCount(), 1);

  // Cut to it: the text goes once it arrived, not when the append failed.
  RunUndoable(CmdCutToClippyBank);
  EXPECT_EQ(Text(0), "one ");
  appendWorks = false;
  SelectRange(0, 0, 0, 3);
  Run(CmdCutToClippyBank);
  EXPECT_EQ(Text(0), "one ");
}

TEST_F(TClipboardCommandsTest, TheDidoraVozoRules) {
  // Emptying it needs no document, only a Didora Vozo with content.
  EXPECT_FALSE(Enabled(CmdEmptyClippyBank));
  EXPECT_EQ(Reason(), ReasonClippyBankEmpty);
  bank = LoadRtf("kept");
  EXPECT_TRUE(Enabled(CmdEmptyClippyBank));
  EXPECT_FALSE(Enabled(CmdPasteFromClippyBank));
  EXPECT_EQ(Reason(), ReasonNoDocument);
  Run(CmdEmptyClippyBank);
  EXPECT_EQ(bank->GetPar(0)->GetLength(), 0);
  EXPECT_EQ(host.Sounds, (std::vector<int>{SoundClearClippyBank}));

  // In the Didora Vozo itself, deleting its whole text empties it quietly.
  Open("all of it");
  doc->IsClippyBank = 1;
  EXPECT_FALSE(Enabled(CmdAppendToClippyBank));
  EXPECT_EQ(Reason(), ReasonTargetIsClippyBank);
  bank = LoadRtf("all of it");
  SelectRange(0, 0, 0, 9);
  DeleteSelectionCommand(Commands(), *doc);
  EXPECT_EQ(bank->GetPar(0)->GetLength(), 0);
  EXPECT_EQ(host.Sounds.size(), 1u);
}

TEST_F(TClipboardCommandsTest, CollectingSwitchesAndShowsItsChecks) {
  bool on = false;
  ClipboardCommandHooks().CollectsClipboard = [&] { return on; };
  ClipboardCommandHooks().SetCollectsClipboard = [&](bool v) { on = v; };
  EXPECT_TRUE(Enabled(CmdClippyBankCollects));
  Run(CmdClippyBankCollects);
  EXPECT_TRUE(on);
  EXPECT_EQ(Commands().GetCheckState(CmdClippyBankCollects), csChecked);
  const std::int32_t flags = Options.Edit.Flags;
  Run(CmdClippyBankPlainText);
  EXPECT_NE(Options.Edit.Flags & 0x200, flags & 0x200);
  // While it collects, a copy makes no sound of its own.
  Open("abc");
  SelectRange(0, 0, 0, 2);
  Run(cmCopy);
  EXPECT_TRUE(host.Sounds.empty());
}
