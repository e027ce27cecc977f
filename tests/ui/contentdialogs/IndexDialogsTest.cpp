// The index entry and index dialogs: the instructions they write, the checks
// of "Mark" and "Mark All", the modify mode, the options read back from an
// instruction, the columns edit with "Auto", the preview, and the commands
// that run them.
#include <string>
#include "core/graphics/ServiceBitmap.h"
#include "ui/framework/controls/ExtCtrls.h"

#include "document/layout/Layout.h"
#include "document/model/Field.h"
#include "document/model/IndexInstructions.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/ClipIndexCommands.h"
#include "ui/dialogs/ContentDialogs.h"
#include "ui/dialogs/index/Index.h"
#include "ui/dialogs/index/XE.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

// Tests the index entry and index dialogs at three depths. Two plain tests build and parse
// instruction text without a form or document. Other cases create a form, set it up from an
// instruction and call its handlers directly, reading ModalResult and host.Shown for the outcome.
// The rest run a command or its runner, which opens the dialog modally, so a TModalDriver made
// beforehand has to answer it. SetUp plugs the commands and installs the dialogs once the base
// fixture is ready, and changes to a document are judged by its fields' instructions or by
// comparing dumps.
class IndexDialogs : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    PlugClipIndexCommands(Commands());
    InstallContentDialogs();
  }
  // The instructions of the document's fields of one type, in text order.
  std::vector<std::u16string> Instructions(std::uint8_t Type) {
    // Has to come before the loop, which reads doc->Fields: fields that a command has just added
    // or an undo has taken away are to be counted as they now stand.
    doc->UpdateFieldIndex();
    std::vector<std::u16string> found;
    for (std::int32_t i = 0; i < doc->Fields->Count; ++i)
      if (doc->Fields->Get<TField>(i)->FieldType == Type) found.push_back(doc->Fields->Get<TField>(i)->Instruction);
    return found;
  }
  // Both sides of an undo or cancel comparison go through here, so the field index is refreshed
  // before each dump and a stale index cannot account for a difference.
  std::string IndexedDump() {
    doc->UpdateFieldIndex();
    return Dump();
  }
  // The form has no owner, so each test frees it when done. Setup fills the controls from
  // Instruction, and Mode decides between marking a new entry and modifying an existing one.
  TXEForm* EntryDialog(const std::u16string& Instruction, std::int32_t Mode = XEMark) {
    auto* form = CreateForm<TXEForm>(nullptr);
    form->Setup(*doc, Instruction, Mode);
    return form;
  }
};

}  // namespace

TEST(IndexInstructions, EntryTexts) {
  // A colon separates the levels of an entry, and each level needs something other than blanks.
  // Three filled levels pass; an empty level at the start, middle or end fails, and a level
  // holding just a no-break space counts as empty too.
  const struct {
    const char16_t* Text;
    bool Valid;
  } cases[] = {
      {u"mammals:bears", true},     {u"mammals:bears:brown bear", true}, {u"mammals: :bears", false},
      {u"mammals:\u00A0:bears", false}, {u":bears", false},            {u" : bears", false},
      {u"mammals:", false},         {u"mammals :  ", false},            {u"a::b", false},
  };
  // The label is the first three characters narrowed to char. The shortest text has four, and
  // those three are plain ASCII in each row, so the range stays in bounds and nothing is lost.
  for (const auto& c : cases) EXPECT_EQ(IsValidIndexEntryText(c.Text), c.Valid) << std::string(c.Text, c.Text + 3);
}

TEST(IndexInstructions, EntryInstructionsReadBack) {
  // Both the cross-reference and the bookmark are filled in, so each row below shows which of them
  // its reference type writes and which it leaves out.
  TXEOptions o;
  o.Text = u"Say \"hi\" \\ there";
  o.SeeAlso = u"See greetings";
  o.Bookmark = "Span";
  o.Bold = 1;
  o.Italic = 1;
  // The reference type picks the switch: none for the current page, \t for a cross-reference, \r
  // for a page range. Quotes and backslashes inside the text each get a backslash in front, so the
  // text may hold the characters that delimit it.
  const struct {
    TXEReference Reference;
    const char16_t* Expected;
  } cases[] = {
      {xrCurrentPage, u"XE \"Say \\\"hi\\\" \\\\ there\" \\b \\i"},
      {xrCrossReference, u"XE \"Say \\\"hi\\\" \\\\ there\" \\t \"See greetings\" \\b \\i"},
      {xrPageRange, u"XE \"Say \\\"hi\\\" \\\\ there\" \\r \"Span\" \\b \\i"},
  };
  for (const auto& c : cases) {
    std::u16string instruction;
    BuildXEInstruction(o, c.Reference, instruction);
    EXPECT_EQ(instruction, c.Expected);
    TXEOptions back;
    ParseXEInstruction(instruction, back);
    EXPECT_EQ(back.Text, o.Text);
    // A value whose switch was not written comes back empty. For the current page row both the
    // cross-reference and the bookmark are lost, although the options held them. Since back is new
    // for each row, nothing carries over from the one before.
    EXPECT_EQ(back.SeeAlso, c.Reference == xrCrossReference ? o.SeeAlso : u"");
    EXPECT_EQ(back.Bookmark, c.Reference == xrPageRange ? o.Bookmark : "");
    EXPECT_EQ(back.Bold, 1);
    EXPECT_EQ(back.Italic, 1);
  }
}

TEST(IndexInstructions, IndexInstructions) {
  // The language is fixed at 1033, which is why each expected instruction ends in the same \z
  // switch.
  const auto options = [](std::int32_t Columns, std::uint8_t RunIn, std::uint8_t Tab, std::uint8_t Leader,
                          std::uint8_t Headings) {
    TIndexOptions o;
    o.ColumnCount = Columns;
    o.RunIn = RunIn;
    o.TabPageNumbers = Tab;
    o.TabLeader = Leader;
    o.Headings = Headings;
    o.Language = 1033;
    return o;
  };
  // The leader is written one higher than TabLeader: 1 gives \y2 and 3 gives \y4. It appears just
  // together with \e, so the fourth row, without the tab, drops its leader 1. The last row is
  // run-in and writes \r instead of both, although its tab and leader are set.
  const struct {
    TIndexOptions Options;
    bool ColumnsAllowed;
    const char16_t* Expected;
  } cases[] = {
      // Indented, right-aligned, dots, two columns, no headings.
      {options(2, 0, 1, 1, 0), true, u"INDEX \\c \"2\" \\e \"\t\" \\y2 \\z \"1033\""},
      // In a table, and with "Auto": no column switch.
      {options(2, 0, 1, 1, 0), false, u"INDEX \\e \"\t\" \\y2 \\z \"1033\""},
      {options(0, 0, 1, 3, 0), true, u"INDEX \\e \"\t\" \\y4 \\z \"1033\""},
      {options(0, 0, 0, 1, 1), true, u"INDEX \\h \"A\" \\z \"1033\""},
      {options(3, 1, 1, 2, 1), true, u"INDEX \\c \"3\" \\h \"A\" \\r \\z \"1033\""},
  };
  for (const auto& c : cases) {
    std::u16string instruction;
    BuildIndexInstruction(c.Options, c.ColumnsAllowed, instruction);
    EXPECT_EQ(instruction, c.Expected);
    TIndexOptions back;
    ParseIndexInstruction(instruction, back);
    EXPECT_EQ(back.RunIn, c.Options.RunIn);
    EXPECT_EQ(back.Headings, c.Options.Headings);
    EXPECT_EQ(back.Language, 1033);
    // With columns disallowed the switch is never written, so the 2 of the second row reads back
    // as 0, the same value that "Auto" has.
    EXPECT_EQ(back.ColumnCount, c.ColumnsAllowed ? c.Options.ColumnCount : 0);
    // A run-in instruction carries neither \e nor \y, so the tab and leader that went in cannot be
    // recovered from it. The leader is likewise compared just when the tab was written.
    if (!c.Options.RunIn) {
      EXPECT_EQ(back.TabPageNumbers, c.Options.TabPageNumbers);
      if (c.Options.TabPageNumbers) { EXPECT_EQ(back.TabLeader, c.Options.TabLeader); }
    }
  }
}

TEST_F(IndexDialogs, MarkingTakesTheSelectionOrTheWordAtTheCaret) {
  // In "alpha beta gamma" offsets 6 to 16 cover the last two words exactly. The second selection
  // starts inside "beta" and ends in the next paragraph, so it gives no entry text of its own.
  const struct {
    std::int32_t StartPar, StartOffset, EndPar, EndOffset;
    const char16_t* Expected;
  } cases[] = {
      {0, 6, 0, 16, u"XE \"beta gamma\""},  // two words
      {0, 8, 1, 3, u"XE \"beta\""},         // across paragraphs: the caret's word
  };
  for (const auto& c : cases) {
    Open("alpha beta gamma\\par delta epsilon");
    Select(c.StartPar, c.StartOffset, c.EndPar, c.EndOffset);
    // Set after the selection and the same for both rows. Offset 8 lies inside "beta", so the
    // first row shows that a selection within one paragraph wins over the caret's word, and the
    // second that the word is the fallback.
    doc->Caret = TTextPos{0, 8, 0, 0};
    // The driver has to exist before the command runs, because Run returns only once the modal
    // dialog has been closed.
    TModalDriver driver([&](TForm& Form) { ClickRow(Form, dbOK); });
    const std::string before = IndexedDump();
    Run(5300);
    EXPECT_EQ(Instructions(ftIndexEntry), std::vector<std::u16string>{c.Expected});
    // A single step must bring back the earlier dump. If marking recorded its changes as several
    // steps, part of them would still be in the document here.
    doc->UndoStep(true);
    EXPECT_EQ(IndexedDump(), before) << "one undo step";
  }
}

TEST_F(IndexDialogs, MarkChecksKeepTheDialogOpen) {
  Open("alpha beta\\par {\\*\\bkmkstart Real}gamma{\\*\\bkmkend Real}");
  // Each failing row breaks one rule. The seventh is the telling one: its entry is valid and the
  // bookmark "Real" exists, so the same input passes with Mark in the last row and fails just
  // because Mark All refuses a page range. A bookmark name of one space counts as none.
  const struct {
    const char16_t* Entry;
    std::int32_t Reference;  // 1-3: the radio button
    const char16_t* CrossRef;
    const char* Bookmark;
    bool All;
    const char* Message;  // nullptr: closes
  } cases[] = {
      {u"  ", 1, u"", "", false, "The entry is empty."},
      {u"mammals: :bears", 1, u"", "", false, "Invalid entry text."},
      {u":bears", 1, u"", "", false, "Invalid entry text."},
      {u"mammals:", 1, u"", "", false, "Invalid entry text."},
      {u"mammals:bears", 2, u"", "", false, "The cross-reference is empty."},
      {u"mammals:bears", 3, u"", " ", false, "No bookmark name."},
      {u"mammals:bears", 3, u"", "Real", true,
       "This command is available only when the reference type is \"Current page\"."},
      {u"mammals:bears", 1, u"", "", false, nullptr},
      {u"mammals:bears", 1, u"", "", true, nullptr},
      {u"mammals:bears", 2, u"See bears", "", false, nullptr},
      {u"mammals:bears", 3, u"", "Real", false, nullptr},
  };
  for (const auto& c : cases) {
    // Emptied for each row, so that the size checked below counts this row's messages alone.
    host.Shown.clear();
    auto* form = EntryDialog(u"XE \"x\"");
    form->XEEdt->SetTextW(c.Entry);
    TRadioButton* buttons[] = {form->Ref1Btn, form->Ref2Btn, form->Ref3Btn};
    buttons[c.Reference - 1]->WriteChecked(true);
    form->CrossRefEdt->SetTextW(c.CrossRef);
    form->BookmarkCmbBx->SetText(c.Bookmark);
    // Zero means the dialog stays open. The form is not run modally here, so a check that fails
    // shows itself by leaving this value untouched.
    form->ModalResult = 0;
    if (c.All) {
      form->MarkAllBtn->Click();
    } else {
      form->DlgButtonClick(form->Buttons->ButtonsByKind[dbOK]);
    }
    // Message is null for the rows that close, and a std::string must not be built from a null
    // pointer.
    const std::string label = std::string(c.Message ? c.Message : "closes");
    if (c.Message) {
      EXPECT_EQ(form->ModalResult, 0) << label;
      ASSERT_EQ(host.Shown.size(), 1u) << label;
      EXPECT_EQ(host.Shown[0], c.Message);
    } else {
      // The two buttons end the dialog with different results, which lets the caller tell marking
      // one entry from marking them all.
      EXPECT_EQ(form->ModalResult, c.All ? mrAll : mrOk) << label;
      EXPECT_TRUE(host.Shown.empty()) << label;
    }
    form->Free();
  }
}

TEST_F(IndexDialogs, AMissingBookmarkMayBeUsedAfterYes) {
  Open("alpha");
  for (const TModalResult answer : {mrNo, mrYes}) {
    host.Shown.clear();
    // This is the reply the host gives to the dialog's question. No leaves ModalResult at 0 and
    // the dialog open; Yes accepts the name and ends with mrOk.
    host.Answer = answer;
    auto* form = EntryDialog(u"XE \"alpha\"");
    form->Ref3Btn->WriteChecked(true);
    form->BookmarkCmbBx->SetText("Nowhere");
    form->ModalResult = 0;
    form->DlgButtonClick(form->Buttons->ButtonsByKind[dbOK]);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_NE(host.Shown[0].find("There is no bookmark with name \"Nowhere\""), std::string::npos);
    EXPECT_EQ(form->ModalResult, answer == mrYes ? mrOk : 0);
    // After Yes the unknown name goes into the instruction as typed, although the document has no
    // such bookmark.
    if (answer == mrYes) { EXPECT_EQ(form->Instruction(), u"XE \"alpha\" \\r \"Nowhere\""); }
    form->Free();
  }
}

TEST_F(IndexDialogs, AnEntryIsShownAndModifiedWithoutMarkAll) {
  Open("alpha");
  auto* mark = EntryDialog(u"XE \"Birds:Parrot\" \\t \"See Owl\" \\b");
  EXPECT_EQ(mark->GetText(), "Mark Index Entry");
  EXPECT_TRUE(mark->MarkAllBtn->ReadVisible());
  EXPECT_EQ(mark->Buttons->ButtonsByKind[dbOK]->GetText(), "Mark");
  EXPECT_EQ(mark->XEEdt->GetTextW(), u"Birds:Parrot");
  EXPECT_TRUE(mark->Ref2Btn->ReadChecked());
  EXPECT_EQ(mark->CrossRefEdt->GetTextW(), u"See Owl");
  EXPECT_TRUE(mark->BChkBx->ReadChecked());
  EXPECT_FALSE(mark->IChkBx->ReadChecked());
  mark->Free();

  auto* modify = EntryDialog(u"XE \"Owl\" \\r \"Span\"", XEModify);
  EXPECT_EQ(modify->GetText(), "Modify Index Entry");
  EXPECT_FALSE(modify->MarkAllBtn->ReadVisible());
  EXPECT_EQ(modify->Buttons->ButtonsByKind[dbOK]->GetText(), "OK");
  EXPECT_TRUE(modify->Ref3Btn->ReadChecked());
  EXPECT_EQ(modify->BookmarkCmbBx->GetText(), "Span");
  // Without a \t switch the cross-reference edit is not empty but offers the start of a phrase.
  // The entry above, which had one, shows its own text instead.
  EXPECT_EQ(modify->CrossRefEdt->GetTextW(), u"See ");
  modify->Free();

  // Entering the cross-reference edit chooses its button.
  auto* plain = EntryDialog(u"XE \"Owl\"");
  EXPECT_TRUE(plain->Ref1Btn->ReadChecked());
  // The enter handlers are called directly, with no change of focus. Each moves the choice to the
  // button its edit belongs to, first from the current page to the cross-reference, then on to the
  // page range.
  plain->CrossRefEdtEnter(plain->CrossRefEdt);
  EXPECT_TRUE(plain->Ref2Btn->ReadChecked());
  plain->BookmarkCmbBxEnter(plain->BookmarkCmbBx);
  EXPECT_TRUE(plain->Ref3Btn->ReadChecked());
  plain->Free();
}

TEST_F(IndexDialogs, MarkAllMarksEveryOccurrenceAndCancelChangesNothing) {
  Open("owl and owl\\par another owl");
  // Offsets 0 to 3 select the first "owl", which becomes the entry text that Mark All looks for.
  Select(0, 0, 0, 3);
  {
    // The braces end this driver's life before the next one is made, so the cancelling callback is
    // not there to answer the second run.
    TModalDriver driver([](TForm& Form) { ClickRow(Form, dbCancel); });
    const std::string before = IndexedDump();
    Run(5300);
    EXPECT_EQ(IndexedDump(), before);
  }
  Select(0, 0, 0, 3);
  // The cast is to a reference, so a dialog of another type would throw instead of being clicked
  // by mistake.
  TModalDriver driver([](TForm& Form) { dynamic_cast<TXEForm&>(Form).MarkAllBtn->Click(); });
  Run(5300);
  // The first occurrence of each paragraph.
  EXPECT_EQ(Instructions(ftIndexEntry).size(), 2u);
  ASSERT_FALSE(host.Shown.empty());
  // The text holds three owls, yet the message says 2, matching the fields counted above: the
  // second owl of the first paragraph gets no entry.
  EXPECT_EQ(host.Shown.back(), "New entries added: 2");
}

TEST_F(IndexDialogs, TheIndexDialogShowsAnInstructionAndWritesItBack) {
  Open("alpha");
  const std::u16string instruction = u"INDEX \\c \"2\" \\e \"\t\" \\y2 \\z \"1033\"";
  auto* form = CreateForm<TIndexForm>(nullptr);
  form->Setup(*doc, instruction, true);
  EXPECT_TRUE(form->IndentedBtn->ReadChecked());
  EXPECT_TRUE(form->AlignNumChkBx->ReadChecked());
  EXPECT_TRUE(form->TabLeaderCmbBx->ReadEnabled());
  // The \y2 in the instruction is TabLeader 1, while the combo box shows it as item 2, so here the
  // list position runs one ahead of the stored value.
  EXPECT_EQ(form->TabLeaderCmbBx->GetItemIndex(), 2);  // ".........."
  EXPECT_EQ(form->ColUpDnEdt->ReadValue(), 2);
  EXPECT_EQ(form->Instruction(false), instruction);
  // Run-in: no alignment, no leader.
  form->RunInBtn->WriteChecked(true);
  // The change handler is called by hand with the control that changed; the enabled states and the
  // instruction below are read after it has run.
  form->ControlChange(form->RunInBtn);
  EXPECT_FALSE(form->AlignNumChkBx->ReadEnabled());
  EXPECT_FALSE(form->TabLeaderCmbBx->ReadEnabled());
  // Choosing run-in replaces \e and \y2 with \r, while the column count and the language stay as
  // they were.
  EXPECT_EQ(form->Instruction(false), u"INDEX \\c \"2\" \\r \\z \"1033\"");
  form->Free();
}

TEST_F(IndexDialogs, ColumnsInATableOrAutoGiveNoColumnSwitch) {
  Open("alpha");
  auto* table = CreateForm<TIndexForm>(nullptr);
  // False is the case of an index inside a table: the columns edit is disabled, and the \c "3"
  // that came in is left out of what is written back.
  table->Setup(*doc, u"INDEX \\c \"3\" \\z \"1033\"", false);
  EXPECT_FALSE(table->ColUpDnEdt->ReadEnabled());
  EXPECT_EQ(table->Instruction(false), u"INDEX \\z \"1033\"");
  table->Free();

  auto* form = CreateForm<TIndexForm>(nullptr);
  form->Setup(*doc, u"INDEX \\z \"1033\"", true);
  EXPECT_EQ(form->ColUpDnEdt->GetText(), "Auto");
  // The word is accepted in either case, and 0 means the same as "Auto", so none of these texts
  // puts a \c switch into the instruction.
  for (const char* text : {"auto", "AUTO", "0"}) {
    form->ColUpDnEdt->SetText(text);
    EXPECT_TRUE(form->ColUpDnEdt->IsValid()) << text;
    EXPECT_EQ(form->Instruction(false), u"INDEX \\z \"1033\"") << text;
  }
  form->Free();
}

TEST_F(IndexDialogs, ABadColumnCountIsReportedAndNotPreviewed) {
  Open("alpha");
  auto* form = CreateForm<TIndexForm>(nullptr);
  form->Setup(*doc, u"INDEX \\z \"1033\"", true);
  EXPECT_NE(form->Preview, nullptr) << "the preview is drawn on opening";
  // The sample's index is painted: the picture is not blank.
  std::int32_t dark = 0;
  for (std::int32_t i = 0; i < form->Preview->Width * form->Preview->Height; ++i)
    if ((form->Preview->Bits[i] & 0xFF) < 0x80) ++dark;
  // Counts pixels whose low byte is below 0x80. Asking for more than a thousand separates painted
  // text from an empty page without tying the test to an exact picture.
  EXPECT_GT(dark, 1000);
  // The baseline for what follows: 7 is outside the range of 0 to 4 and must leave the counter
  // alone, while the later 2 must raise it.
  const std::int32_t drawn = form->PreviewCount;
  form->ColUpDnEdt->SetText("7");
  EXPECT_EQ(form->PreviewCount, drawn);
  form->ModalResult = 0;
  // OK with the 7 still in the edit must leave ModalResult at 0 and name the allowed range.
  form->DlgButtonClick(form->Buttons->ButtonsByKind[dbOK]);
  EXPECT_EQ(form->ModalResult, 0);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(), "The number must be between 0 and 4.");
  form->ColUpDnEdt->SetText("2");
  EXPECT_GT(form->PreviewCount, drawn);
  form->Free();
}

TEST_F(IndexDialogs, TheIndexCommandBuildsTheChosenIndexAsOneStep) {
  Open("{\\field{\\*\\fldinst XE \"Owl\"}{\\fldrslt }}owl\\par end");
  // The end of the second paragraph, outside the XE field and away from any index, so the command
  // has nothing to edit and makes a new index.
  Caret(1, 3);
  TModalDriver driver([](TForm& Form) {
    auto& index = dynamic_cast<TIndexForm&>(Form);
    index.HChkBx->WriteChecked(true);
    index.ControlChange(index.HChkBx);
    ClickRow(Form, dbOK);
  });
  const std::string before = IndexedDump();
  Run(5295);
  // Just the \h switch that the driver turned on is looked for. The other switches depend on what
  // the dialog starts with, so the whole text is not compared.
  const auto indexes = Instructions(ftIndex);
  ASSERT_EQ(indexes.size(), 1u);
  EXPECT_NE(indexes[0].find(u"\\h \"A\""), std::u16string::npos);
  doc->UndoStep(true);
  EXPECT_EQ(IndexedDump(), before);
}

TEST_F(IndexDialogs, TheIndexAtTheCaretIsTheOneEdited) {
  Open("{\\field{\\*\\fldinst XE \"Owl\"}{\\fldrslt }}owl\\par {\\field{\\*\\fldinst INDEX \\\\c \"3\"}{\\fldrslt Owl}}"
       "\\par end");
  Caret(1, 1);
  // The second paragraph opens with the INDEX field, and the caret is put at offset 1 of it, so
  // the dialog has to take its three columns from that field.
  MoveCaretTo(*doc, 1, 1, PlaceCaretCollapse, 0);
  std::string columns;
  TModalDriver driver([&](TForm& Form) {
    // Copied out while the dialog is open, because the form is no longer at hand once Run has
    // returned.
    columns = dynamic_cast<TIndexForm&>(Form).ColUpDnEdt->GetText();
    ClickRow(Form, dbCancel);
  });
  ASSERT_TRUE(Enabled(5295)) << int(Reason());
  Run(5295);
  EXPECT_EQ(columns, "3") << "the dialog shows the index at the caret";
}

TEST_F(IndexDialogs, BothDialogsLookAsReviewed) {
  Open("{\\field{\\*\\fldinst XE \"Owl\"}{\\fldrslt }}owl\\par end");
  TXEForm* entry = EntryDialog(u"XE \"Owl\"");
  entry->Show();
  ExpectLooks(*entry, "index-entry-dialog.png");
  entry->Free();
  // The dialog on a plain instruction, as a document's index shows it:
  // whatever an earlier new index left remembered plays no part.
  Caret(1, 3);
  // Set inside the callback. If no dialog opened, the picture would never be compared, and this
  // flag turns that silence into a failure.
  bool looked = false;
  TModalDriver driver([&](TForm& Form) {
    ExpectLooks(Form, "index-dialog.png");
    looked = true;
    ClickRow(Form, dbCancel);
  });
  std::u16string instruction = u"INDEX";
  ASSERT_TRUE(CommandRunners().ShowIndexDialog);
  // The runner is called directly with a bare INDEX in place of going through command 5295. It
  // returns false because the driver cancels.
  EXPECT_FALSE(CommandRunners().ShowIndexDialog(*doc, instruction, true));
  EXPECT_TRUE(looked);
}
