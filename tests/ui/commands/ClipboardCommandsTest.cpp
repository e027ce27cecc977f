// The clipboard and Didora Vozo commands over a stand-in clipboard manager:
// their enabled answers, what a failed copy leaves, the paste of copied
// table content as rows, columns, cells and cell contents, and the Didora
// Vozo's append, cut, empty and paste rules.
#include "ui/commands/ClipboardCommands.h"

#include <cstring>

#include "document/history/Operation.h"
#include "document/model/TableStructure.h"
#include "platform/window/Clipboard.h"
#include "tests/support/TableHelpers.h"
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
      text = std::string(source.GetPar(f.StartPos.Par)->CharText().View().substr(f.StartPos.Offset,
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
  Open(testsupport::RtfTableRows({{"a"}}, 1000) + "\\pard end");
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
  // Copied columns go in as columns; rows and cells go in every way.
  clipboardTableKind = 1;
  ClipboardChanged();
  EXPECT_TRUE(Enabled(CmdPasteAsColumns));
  for (const TCommandId id : {CmdPasteAsRows, CmdPasteCells, CmdPasteAsCellContents}) {
    for (const std::uint8_t kind : {0, 1, 2, 3}) {
      clipboardTableKind = kind;
      ClipboardChanged();
      EXPECT_TRUE(Enabled(id)) << id << " with table kind " << int(kind);
    }
  }
  // Outside a table, with a selection, or without a table copy they stay off.
  PutCaret(2, 1);
  EXPECT_FALSE(Enabled(CmdPasteAsRows));
  PutCaret(0, 0);
  clipboardTableKind = 255;
  ClipboardChanged();
  EXPECT_FALSE(Enabled(CmdPasteAsCellContents));
  clipboardTableKind = 2;
  ClipboardChanged();
  SelectRange(0, 0, 0, 1);
  EXPECT_FALSE(Enabled(CmdPasteCells));

  // A clipboard that does not open is read again at the next update.
  clipboardOpens = false;
  ClipboardChanged();
  Enabled(cmPaste);
  EXPECT_EQ(invalidated, 1);
  EXPECT_TRUE(Commands().HasFlag(0x01));
}

namespace {

// Copied table content on the clipboard, as RTF.
void PutRtfOnClipboard(const std::string& Rtf) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Rtf.size() + 1);
  std::memcpy(GlobalLock(h), Rtf.c_str(), Rtf.size() + 1);
  GlobalUnlock(h);
  SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), h);
  CloseClipboard();
}

using TCellTexts = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(TClipboardCommandsTest, CopiedTableContentIsPastedAsRowsColumnsCellsOrCellContents) {
  // The table: "t1 | t2" (paragraphs 1, 2, row end 3), "t4 | t5" (4, 5, row end 6).
  const std::string table = "x\\par" + testsupport::RtfTableRows({{"t1", "t2"}, {"t4", "t5"}}, 1000) + "\\pard end";
  struct TCase {
    TCommandId Id;
    std::uint8_t Kind;  // what the copy covered: 0 cells, 1 columns, 2 rows
    TCellTexts Copied;
    std::int32_t CaretPar;
    TCellTexts Expected;
  };
  const std::vector<TCase> cases = {
      {CmdPasteAsRows, 2, {{"a", "b"}}, 4, {{"t1", "t2"}, {"a", "b"}, {"t4", "t5"}}},
      {CmdPasteAsColumns, 1, {{"a"}, {"b"}}, 2, {{"t1", "a", "t2"}, {"t4", "b", "t5"}}},
      {CmdPasteCells, 0, {{"a", "b"}}, 2, {{"t1", "a", "b"}, {"t4", "t5"}}},
      {CmdPasteAsCellContents, 0, {{"a", "b"}}, 2, {{"t1", "a|b|t2"}, {"t4", "t5"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    Open(table);
    PutCaret(c.CaretPar, 0);
    PutRtfOnClipboard(testsupport::RtfTableDocument(c.Copied, 1000));
    clipboardTableKind = c.Kind;
    ClipboardChanged();
    ASSERT_TRUE(Enabled(c.Id));
    RunUndoable(c.Id);
    EXPECT_EQ(host.Sounds.back(), SoundPaste);
    // The cells' texts, row by row; the paragraphs of one cell joined by "|".
    TCellTexts cells(1);
    TFragment range;
    GetTableRange(*doc, 1, range);
    std::string cell;
    for (std::int32_t p = range.StartPos.Par; p <= range.EndPos.Par; ++p) {
      if (IsRowEndPar(*doc, p)) {
        if (p < range.EndPos.Par) cells.emplace_back();
        continue;
      }
      std::string text = Text(p);
      if (!text.empty() && static_cast<std::uint8_t>(text.back()) == ctCellEnd) text.pop_back();
      cell += text;
      if (!IsCellEndPar(*doc, p)) {
        cell += "|";
        continue;
      }
      cells.back().push_back(cell);
      cell.clear();
    }
    EXPECT_EQ(cells, c.Expected);
  }
}

TEST_F(TClipboardCommandsTest, AppendingToTheDidoraVozoStartsANewParagraphAndUndoesInOneStep) {
  Open("one two\\par");
  bank = LoadRtf("old\\par");
  SelectRange(0, 4, 0, 7);
  Run(CmdAppendToClippyBank);
  ASSERT_EQ(bank->GetParCount(), 2);
  EXPECT_EQ(std::string(bank->GetPar(1)->CharText().View()), "two\x02");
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
