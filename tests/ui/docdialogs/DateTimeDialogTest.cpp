// The Date & Time dialog and its format editor: letter cases of the samples,
// the fixed regional formats, editing and restoring pictures, defaults, the
// language switch, Cancel, the legend, and command 3520 inserting a field.
#include <algorithm>
#include <string>

#include "core/settings/Options.h"
#include "core/texts/DateTimeLegend.h"
#include "core/ui/MessageBox.h"
#include "document/model/Field.h"
#include "operations/FieldResults.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/dialogs/datetime/DtTmForm.h"
#include "ui/dialogs/datetime/EditDateFmt.h"
#include "ui/dialogs/document/DocumentDialogs.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"

using namespace dlgtest;

namespace {

// Compares bytes with the range a to z, so a small letter outside ASCII, such as an accented one,
// is not noticed.
bool hasLower(const std::string& S) {
  for (const char c : S)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// Options.DateTime belongs to the whole program, so the fixture saves it, empties it for the test
// and puts it back afterwards. Forms come from Form and are freed by the test that asked for them.
// The tests mostly work on a form that is not running modally: they set a control and then call
// its handler themselves.
class DateTimeDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    // The copy has to be taken before Clear, or TearDown would put back the emptied options.
    saved.Assign(Options.DateTime);
    Options.DateTime.Clear();
    Options.DateTime.CaseFormat = 0;
    Options.DateTime.UpdDtTm = 0;
    // The test of the insert command needs both calls: one makes the command known to the command
    // table, the other registers the workers for field results.
    PlugInsertionCommands(Commands());
    RegisterFieldResultWorkers();
  }
  void TearDown() override {
    Options.DateTime.Assign(saved);
    TDialogTest::TearDown();
  }
  TDateTimeForm* Form(std::int32_t Language = 1033) {
    auto* form = CreateForm<TDateTimeForm>(nullptr);
    form->Setup(Language);
    return form;
  }
  // A row number is not a picture number: Indexes holds the picture of each row, so the row is
  // looked up there. If no row has the picture, the selection stays as it was and the click
  // handler runs all the same.
  static void Choose(TDateTimeForm& F, std::int32_t Picture) {
    for (std::size_t i = 0; i < F.Indexes.size(); ++i)
      if (F.Indexes[i] == Picture) F.FmtLstBx->WriteItemIndex(static_cast<std::int32_t>(i));
    F.FmtLstBxClick(F.FmtLstBx);
  }
  // The case constant itself serves as the row number, so the rows of the case list must stand in
  // the order of the dc constants.
  static void ChooseCase(TDateTimeForm& F, std::uint8_t Case) {
    F.CaseLstBx->WriteItemIndex(Case);
    F.CaseLstBxClick(F.CaseLstBx);
  }
  TDateTimeFormatInfo saved;
};

}  // namespace

TEST_F(DateTimeDialog, CasesOfTheSamples) {
  TDateTimeForm* form = Form();
  ASSERT_GT(form->FmtLstBx->Items->GetCount(), 3);
  // Taken before a case is chosen, so this is the text under CaseFormat 0, which SetUp put into
  // the options.
  const std::string original = form->FmtLstBx->Items->Get(3);
  ChooseCase(*form, dcUpper);
  for (std::int32_t i = 0; i < form->FmtLstBx->Items->GetCount(); ++i)
    EXPECT_FALSE(hasLower(form->FmtLstBx->Items->Get(i))) << form->FmtLstBx->Items->Get(i);
  ChooseCase(*form, dcLower);
  const std::string lower = form->FmtLstBx->Items->Get(3);
  // Chosen right after lower case on purpose. The comparison with the original text shows that the
  // samples are built anew from their pictures; had they been made from the lowercase rows, later
  // capitals would be lost.
  ChooseCase(*form, dcFirstCapital);
  const std::string first = form->FmtLstBx->Items->Get(3);
  ASSERT_FALSE(first.empty());
  // Only the first character changes against the original text.
  EXPECT_EQ(first.substr(1), original.substr(1));
  // toupper is undefined for negative values, and a plain char above 127 can be negative, hence
  // the cast to unsigned char.
  EXPECT_EQ(first[0], static_cast<char>(std::toupper(static_cast<unsigned char>(original[0]))));
  EXPECT_NE(lower, "");
  form->Free();
}

TEST_F(DateTimeDialog, RegionalFormatsAreFixedAndEditsRestore) {
  TDateTimeForm* form = Form();
  // Pictures 0 and 1 are the two regional formats. Neither can be edited, and picture 2 is the
  // first that can.
  Choose(*form, 0);
  EXPECT_FALSE(form->EditBtn->ReadEnabled());
  Choose(*form, 1);
  EXPECT_FALSE(form->EditBtn->ReadEnabled());
  EXPECT_FALSE(form->RestoreBtn->ReadEnabled());
  Choose(*form, 2);
  ASSERT_TRUE(form->EditBtn->ReadEnabled());
  const std::string builtIn = form->LangInfo().Picture(2);
  {
    // The driver must exist before EditBtnClick, because that call does not return until the
    // editor is closed. The lambda does the typing and the closing.
    TModalDriver driver([](TForm& F) {
      auto& edit = dynamic_cast<TEditDateFmtForm&>(F);
      // Text in single quotes is taken literally and yyyy becomes the year. The preview is
      // therefore compared in its first five characters only, since the digits after them depend
      // on the date shown.
      edit.FormatEdt->SetText("'Year' yyyy");
      EXPECT_EQ(edit.PreviewEdt->GetText().substr(0, 5), "Year ");
      ClickRow(F, dbOK);
    });
    form->EditBtnClick(nullptr);
  }
  EXPECT_EQ(form->LangInfo().Picture(2), "'Year' yyyy");
  EXPECT_TRUE(form->RestoreBtn->ReadEnabled());
  // Restoring asks first, so the answer has to be in place before the click.
  host.Answer = mrYes;
  form->RestoreBtnClick(nullptr);
  EXPECT_EQ(form->LangInfo().Picture(2), builtIn);
  // With the built-in picture back there is nothing left to restore, so the button goes off again.
  EXPECT_FALSE(form->RestoreBtn->ReadEnabled());
  form->Free();
}

TEST_F(DateTimeDialog, TheRegionalFormatsCarryTheirGlyph) {
  TDateTimeForm* form = Form();
  form->Show();
  // With no row selected, no highlight colour can be counted as part of a glyph.
  form->FmtLstBx->WriteItemIndex(-1);
  form->FmtLstBx->Repaint();
  // Painting is done through messages, so they are handled before the pixels are read.
  PumpPendingMessages();
  cairo_surface_t* pixels = GetWindowPixels(form->Handle);
  ASSERT_NE(pixels, nullptr);
  // Cairo requires a flush before the memory of a surface is read directly.
  cairo_surface_flush(pixels);
  const unsigned char* data = cairo_image_surface_get_data(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  // The pixels are those of the whole form, while ItemRect counts from the list's own corner. This
  // offset carries row coordinates over to the form's.
  const POINT origin = form->ScreenToClientPoint(form->FmtLstBx->ClientToScreenPoint(POINT{0, 0}));
  // The coloured pixels (not grey: the glyph is a picture, not a frame)
  // between the mark and the text of a row.
  auto glyphPixels = [&](std::int32_t Row) {
    const RECT r = form->FmtLstBx->ItemRect(Row);
    std::int32_t n = 0;
    for (std::int32_t y = r.top; y < r.bottom; ++y)
      for (std::int32_t x = 13; x < 27; ++x) {
        // The stride is in bytes and may exceed the visible width, so the row is found by bytes
        // first and the column then by 32-bit pixels. Red is in bits 16 to 23, green in 8 to 15
        // and blue in 0 to 7.
        const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + (origin.y + y) * stride)[origin.x + x];
        const int red = (v >> 16) & 0xFF, green = (v >> 8) & 0xFF, blue = v & 0xFF;
        // The distance between the strongest and weakest channel measures the colour. Grey (128,
        // 128, 128) gives 0 and is skipped; (200, 120, 120) gives 80 and counts.
        n += std::max({red, green, blue}) - std::min({red, green, blue}) > 40 ? 1 : 0;
      }
    return n;
  };
  // The first row of each sort is enough. The value -1 means none was found, and the two asserts
  // stop the test before it could be used as a row.
  std::int32_t regional = -1, other = -1;
  for (std::size_t i = 0; i < form->Indexes.size(); ++i) {
    if (form->Indexes[i] <= 1 && regional < 0) regional = static_cast<std::int32_t>(i);
    if (form->Indexes[i] > 1 && other < 0) other = static_cast<std::int32_t>(i);
  }
  ASSERT_GE(regional, 0);
  ASSERT_GE(other, 0);
  EXPECT_GT(glyphPixels(regional), 10) << "the regional-settings glyph";
  EXPECT_EQ(glyphPixels(other), 0);
  form->Free();
}

TEST_F(DateTimeDialog, AnEmptyPictureIsRefused) {
  auto* edit = CreateForm<TEditDateFmtForm>(nullptr);
  edit->Setup("dd", false, 1033);
  edit->FormatEdt->SetText("");
  EXPECT_EQ(edit->PreviewEdt->GetText(), "");
  host.Shown.clear();
  // The form is not running modally, so a click on OK shows only in ModalResult. It is set to 0
  // first, and still being 0 afterwards means the dialog refused to close.
  edit->ModalResult = 0;
  edit->Buttons->ButtonsByKind[dbOK]->Click();
  EXPECT_EQ(edit->ModalResult, 0);
  EXPECT_EQ(host.Shown, std::vector<std::string>{"Please specify a non-blank format."});
  edit->Free();
}

TEST_F(DateTimeDialog, DefaultTimeAndCancel) {
  TDateTimeForm* form = Form();
  // The test counts on the last row being a time format, which TimeSelected then confirms.
  const std::int32_t last = form->FmtLstBx->Items->GetCount() - 1;
  form->FmtLstBx->WriteItemIndex(last);
  form->FmtLstBxClick(nullptr);
  EXPECT_TRUE(form->TimeSelected);
  EXPECT_FALSE(form->DefDateFmtBtn->ReadEnabled());
  ASSERT_TRUE(form->DefTimeFmtBtn->ReadEnabled());
  form->DefTimeFmtBtnClick(nullptr);
  // The default is kept as a picture number, not as the row it was chosen from.
  EXPECT_EQ(form->LangInfo().DefTimeFmt, form->Indexes[static_cast<std::size_t>(last)]);
  ChooseCase(*form, dcTitle);
  form->Free();
  // Nothing reached the program's options.
  EXPECT_EQ(Options.DateTime.CaseFormat, 0);
  // SetUp emptied the list of languages, so an entry here could come only from the dialog.
  EXPECT_EQ(Options.DateTime.Langs.Count, 0);
}

TEST_F(DateTimeDialog, LegendRowsAndNotes) {
  const std::string all = DateTimeLegendText(false);
  const std::string times = DateTimeLegendText(true);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the text begins with this row.
  EXPECT_EQ(all.rfind("d\tDay of the month", 0), 0u);
  EXPECT_EQ(times.rfind("h\tHours with no leading zero for single-digit hours;\n\t12-hour clock (e.g. \"2\", or \"11\").\n",
                        0),
            0u);
  for (const std::string* text : {&all, &times}) {
    EXPECT_NE(text->find("Note that the elements must be in uppercase or lowercase as shown."), std::string::npos);
    EXPECT_NE(text->find("will appear in the same location and unchanged in the final date/time string."),
              std::string::npos);
  }
  EXPECT_EQ(times.find("MMMM"), std::string::npos);
}

TEST_F(DateTimeDialog, CommandInsertsAFieldWithPictureAndCase) {
  InstallDocumentDialogs();
  Open("Text");
  ASSERT_TRUE(Enabled(CmdInsertDateTime));
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TDateTimeForm&>(F);
    // The lambda captures nothing and can call Choose and ChooseCase because they are static.
    Choose(form, 2);
    ChooseCase(form, dcUpper);
    form.AutoUpdateChkBx->WriteChecked(true);
    ClickRow(F, dbOK);
  });
  const std::string before = Dump();
  Run(CmdInsertDateTime);
  // After OK the choices do reach the options, unlike in the test above, where the form is freed
  // without it.
  EXPECT_EQ(Options.DateTime.CaseFormat, dcUpper);
  EXPECT_EQ(Options.DateTime.UpdDtTm, 1);
  EXPECT_EQ(Options.DateTime.GetLangInfo(1033)->LastDateFmt, 2);
  const std::string after = Dump();
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("fields 1"), std::string::npos) << after;
  ASSERT_EQ(doc->Fields->Count, 1);
  const TField* field = doc->Fields->Get<TField>(0);
  EXPECT_EQ(field->FieldType, 31);
  // The expected text is built with DateFieldInstruction itself, so the next check looks for the
  // case switch separately and would notice if that function left it out.
  EXPECT_EQ(field->Instruction, u"DATE " + DateFieldInstruction(Options.DateTime.GetLangInfo(1033)->Picture(2), dcUpper));
  EXPECT_NE(field->Instruction.find(u"\\* Upper"), std::u16string::npos);
}
