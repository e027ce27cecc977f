// The Footnote & Endnote dialog and Convert Notes: the kind switch, the start
// number in the number format, the three modes, the "Apply changes to"
// choice, custom marks, and commands 5050 and 5074 with their undo.
#include <string>

#include "core/text/Languages.h"
#include "document/layout/Layout.h"
#include "document/model/ApplyToChoices.h"
#include "document/model/Section.h"
#include "operations/Notes.h"
#include "operations/SectionOperations.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/dialogs/document/ConvertNotes.h"
#include "ui/dialogs/document/DocumentDialogs.h"
#include "ui/dialogs/document/Footnotes.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"

using namespace dlgtest;

namespace {

// One footnote and no endnote, which is what decides the choices of Convert Notes below.
const char* const WithFootnote = "One{\\chftn{\\footnote \\chftn A note}} two\\par three";

// Two ways of testing are used here. Most tests build the form directly from a TNoteDialogData and
// read its Data back; those for commands 5050 and 5074 run the command, drive the modal dialog and
// then look at the document.
class FootnoteDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    RegisterSectionWorkers();
    RegisterNoteWorkers();
    PlugNavigationCommands(Commands());
  }
  // The form is set up on the fixture's document, so Open must come first. The caller frees the
  // form.
  TFootnoteFrm* Form(const TNoteDialogData& Data, bool OptionsMode = false, bool SectionMode = false) {
    auto* form = CreateForm<TFootnoteFrm>(nullptr);
    form->Setup(doc.get(), Data, OptionsMode, SectionMode);
    return form;
  }
  static std::vector<std::string> Items(TComboBox* Box) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < Box->Items->GetCount(); ++i) out.push_back(Box->Items->Get(i));
    return out;
  }
  void CaretTo(std::int32_t Par, std::int32_t Offset) {
    Caret(Par, Offset);
    MoveCaretTo(*doc, Par, Offset, PlaceCaretCollapse, 0);
  }
};

}  // namespace

TEST_F(FootnoteDialog, TheKindSwitchShowsTheOtherKindsSettings) {
  Open("Text");
  TNoteDialogData data;
  // The two kinds differ in every setting, so a value taken from the wrong one shows up at once: 3
  // against 5, arabic against symbols, each page against each section.
  data.Footnotes = TNoteSettings{npBottomOfPage, nnArabic, 3, nrEachPage};
  data.Endnotes = TNoteSettings{npEndOfDocument, nnSymbols, 5, nrEachSection};
  TFootnoteFrm* form = Form(data);
  EXPECT_EQ(form->StartAtUpDnEdt->GetText(), "3");
  EXPECT_EQ(Items(form->NumberingCmbBx).size(), 3u);
  // Footnotes can restart on each page, which is the third item. Endnotes have no such item, so
  // their "Restart each section" is found at index 1 of two.
  EXPECT_EQ(form->NumberingCmbBx->GetItemIndex(), 2);
  EXPECT_TRUE(form->FootLocatCmbBx->ReadEnabled());
  EXPECT_FALSE(form->EndLocatCmbBx->ReadEnabled());
  form->EndRadBtn->WriteChecked(true);
  // The handler is called by hand after the button is set, and the checks that follow rely on its
  // having refilled the controls.
  form->ControlChange(form->EndRadBtn);
  EXPECT_EQ(form->Data.Note.Story, 2);
  // Format 9 starting at 5: the first symbol twice.
  EXPECT_EQ(form->StartAtUpDnEdt->GetText(), "**");
  EXPECT_EQ(form->NumFmtCmbBx->Items->Get(form->NumFmtCmbBx->GetItemIndex()).substr(0, 3), "*, ");
  EXPECT_EQ(Items(form->NumberingCmbBx), (std::vector<std::string>{"Continuous", "Restart each section"}));
  EXPECT_EQ(form->NumberingCmbBx->GetItemIndex(), 1);
  EXPECT_EQ(form->EndLocatCmbBx->GetItemIndex(), 1);
  EXPECT_FALSE(form->FootLocatCmbBx->ReadEnabled());
  // Edits go to the kind shown.
  form->NumFmtCmbBx->SetItemIndex(0);
  form->ControlChange(form->NumFmtCmbBx);
  EXPECT_EQ(form->Data.Endnotes.NumberingStyle, nnArabic);
  // The start number is held as a number and merely shown in the chosen format, so the same 5 that
  // read "**" now reads "5".
  EXPECT_EQ(form->StartAtUpDnEdt->GetText(), "5");
  EXPECT_EQ(form->Data.Footnotes.NumberingStyle, nnArabic);
  // The footnotes keep their 3 although the edit box has shown other values since.
  EXPECT_EQ(form->Data.Footnotes.StartNumber, 3);
  form->Free();
}

TEST_F(FootnoteDialog, ModesShowTheirButtons) {
  Open("Text");
  struct Case {
    bool OptionsMode, SectionMode;
    bool Insert, Mark, ApplyRow, Convert;
    const char* ApplyCaption;
  };
  // Options mode takes away inserting and the custom mark but still applies to a choice of
  // sections. Section mode also drops that choice and Convert, and its button says OK instead of
  // Apply.
  const Case cases[] = {
      {false, false, true, true, true, true, "&Apply"},
      {true, false, false, false, true, true, "&Apply"},
      {false, true, false, false, false, false, "OK"},
  };
  for (const Case& c : cases) {
    TFootnoteFrm* form = Form(TNoteDialogData{}, c.OptionsMode, c.SectionMode);
    EXPECT_EQ(form->InsBtn->ReadVisible(), c.Insert) << c.OptionsMode << c.SectionMode;
    EXPECT_EQ(form->CustomMarkEdtW->ReadVisible(), c.Mark);
    EXPECT_EQ(form->ApplyCmbBx->ReadVisible(), c.ApplyRow);
    EXPECT_EQ(form->ConvertBtn->ReadVisible(), c.Convert);
    EXPECT_EQ(form->ApplyBtn->GetText(), c.ApplyCaption);
    // The start number's arrows move up with it when rows above close up.
    EXPECT_EQ(form->StartAtUpDnEdt->UpDown->Top, form->StartAtUpDnEdt->Top);
    form->Free();
  }
}

TEST_F(FootnoteDialog, ApplyChangesToNeverProposesSelectedText) {
  // One section: "Selected sections" is not offered, the whole document is.
  Open("Some text\\par more");
  // Selects "Some". A selection is the case in which selected text could be proposed, so without
  // it the first check would prove little.
  Select(0, 0, 0, 4);
  TFootnoteFrm* form = Form(TNoteDialogData{});
  EXPECT_NE(form->ApplyTo(), atSelectedText);
  EXPECT_NE(form->ApplyTo(), atThisPointForward);
  form->Free();
}

TEST_F(FootnoteDialog, ConvertIsOfferedByTheNotesTheDocumentHas) {
  Open("Text");
  TFootnoteFrm* form = Form(TNoteDialogData{});
  EXPECT_FALSE(form->ConvertBtn->ReadEnabled());
  // The form was set up on the present document, so it is freed before Open loads another one.
  form->Free();
  Open(WithFootnote);
  form = Form(TNoteDialogData{});
  EXPECT_TRUE(form->ConvertBtn->ReadEnabled());
  form->Free();
  auto* convert = CreateForm<TConvertNotesForm>(nullptr);
  convert->Setup(*doc);
  EXPECT_TRUE(convert->FootToEndRadBtn->ReadEnabled());
  // There are no endnotes to turn into footnotes, and nothing to swap with either. The one
  // possible direction is already checked.
  EXPECT_FALSE(convert->EndToFootRadBtn->ReadEnabled());
  EXPECT_FALSE(convert->SwapRadBtn->ReadEnabled());
  EXPECT_TRUE(convert->FootToEndRadBtn->ReadChecked());
  convert->Free();
  TList notes;
  CollectNotesToConvert(*doc, 0, notes);
  EXPECT_EQ(notes.Count, 1);
}

TEST_F(FootnoteDialog, ATypedMarkDropsTheSymbolFont) {
  Open("Text");
  TFootnoteFrm* form = Form(TNoteDialogData{});
  // Puts the form into the state of a mark picked from a symbol font. It has to come before
  // SetText, whose change is what clears the flag.
  form->SymbolMark = true;
  form->CustomMarkEdtW->Font->WriteName("Symbol");
  form->CustomMarkEdtW->SetText("#");
  EXPECT_FALSE(form->SymbolMark);
  form->StoreMark();
  EXPECT_EQ(form->Data.Note.CustomMark, u"#");
  // The edit box was given the font Symbol above, yet no symbol font is stored, because StoreMark
  // finds the flag cleared.
  EXPECT_EQ(form->Data.Note.SymbolFont, "");
  form->Free();
}

TEST_F(FootnoteDialog, FontShowsTheStartNumberAndASymbolMarkKeepsItsLanguage) {
  Open("Text");
  RegisterColorPalComboBox();
  TNoteDialogData data;
  data.Footnotes = TNoteSettings{npBottomOfPage, nnArabic, 7, nrContinuous};
  TFootnoteFrm* form = Form(data);
  // Declared outside the block so that it outlives the driver whose lambda fills it.
  std::u16string sample;
  {
    TModalDriver driver([&](TForm& Dialog) {
      // If another dialog came up instead, it would be cancelled too, but the sample would stay
      // empty and the check below would fail.
      if (auto* font = dynamic_cast<TFontFormatForm*>(&Dialog)) sample = font->SampleText;
      ClickRow(Dialog, dbCancel);
    });
    form->FntBtn->Click();
  }
  EXPECT_EQ(sample, u"7");
  EXPECT_TRUE(FontPreviewSampleText.empty()) << "the sample ends with the dialog";
  // A symbol mark carries the language its font's character set comes from.
  form->SymbolMark = true;
  form->StoreMark();
  EXPECT_EQ(form->Data.Note.Language, UserDefaultLanguage());
  // Needed beside the comparison above, which would also hold if both languages were 0.
  EXPECT_NE(form->Data.Note.Language, 0);
  form->Free();
}

TEST_F(FootnoteDialog, InsertAfterNewSettingsUndoesAsOneStep) {
  InstallDocumentDialogs();
  Open("One two\\par three");
  // Right after the word "One", so the note goes into the middle of the paragraph.
  CaretTo(0, 3);
  ASSERT_TRUE(Enabled(5050));
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TFootnoteFrm&>(F);
    // The kind is chosen explicitly, so the test does not depend on which one the dialog opens
    // with.
    form.FootRadBtn->WriteChecked(true);
    form.ControlChange(form.FootRadBtn);
    form.NumFmtCmbBx->SetItemIndex(5);  // symbols
    form.ControlChange(form.NumFmtCmbBx);
    form.BtnClick(form.InsBtn);
  });
  const std::string before = Dump();
  Run(5050);
  EXPECT_EQ(doc->StoryParCounts[StoryFootnotes], 1);
  EXPECT_EQ(doc->Sections->Get<TSection>(0)->FootnoteSettings.NumberingStyle, nnSymbols);
  doc->UndoStep(true);
  // The new number format and the inserted note must both be gone after a single undo. With two
  // steps the document would still carry the changed settings.
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(doc->Sections->Get<TSection>(0)->FootnoteSettings.NumberingStyle, nnArabic);
}

TEST_F(FootnoteDialog, NoteOptionsApplyWithoutInserting) {
  InstallDocumentDialogs();
  Open("One two");
  ASSERT_TRUE(Enabled(5074));
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TFootnoteFrm&>(F);
    EXPECT_FALSE(form.InsBtn->ReadVisible());
    form.EndRadBtn->WriteChecked(true);
    form.ControlChange(form.EndRadBtn);
    // Typed in the number format rather than in digits: "iv" is read as 4, the start number found
    // in the section afterwards.
    form.StartAtUpDnEdt->SetText("iv");
    form.BtnClick(form.ApplyBtn);
  });
  Run(5074);
  // Apply changes the settings alone, so the endnote story still has no paragraph.
  EXPECT_EQ(doc->StoryParCounts[StoryEndnotes], 0);
  EXPECT_EQ(doc->Sections->Get<TSection>(0)->EndnoteSettings.StartNumber, 4);
  doc->UndoStep(true);
  EXPECT_EQ(doc->Sections->Get<TSection>(0)->EndnoteSettings.StartNumber, 1);
}

TEST_F(FootnoteDialog, TheThreeModesLookAsReviewed) {
  // A document with a footnote, so that Convert is enabled wherever the picture shows it.
  Open(WithFootnote);
  const struct {
    bool OptionsMode, SectionMode;
    const char* Image;
  } cases[] = {{false, false, "notes-dialog-insert.png"},
               {true, false, "notes-dialog-options.png"},
               {false, true, "notes-dialog-section.png"}};
  for (const auto& c : cases) {
    TFootnoteFrm* form = Form(TNoteDialogData{}, c.OptionsMode, c.SectionMode);
    form->Show();
    ExpectLooks(*form, c.Image);
    form->Free();
  }
}
