// The list dialog with its preview, level-text editor and picture size
// dialog: the preview's rows and sizes, the level-text rules, the editor's
// keys, the dialog's tabs and level types, and the List commands through it
// with their one-step undo.
#include <gtest/gtest.h>

#include <memory>

#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "core/utils/Locale.h"
#include "document/model/DocObjects.h"
#include "operations/ListNumbering.h"
#include "operations/ListOperations.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/ParagraphCommands.h"
#include "ui/dialogs/lists/BulPicSize.h"
#include "ui/dialogs/lists/LevelTextEdit.h"
#include "ui/dialogs/lists/ListDialogs.h"
#include "ui/dialogs/lists/ListForm.h"
#include "ui/dialogs/lists/ListGallery.h"
#include "ui/dialogs/lists/ListPreviewDrawing.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/ListPreview.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/framework/widgets/Menus.h"

using namespace dlgtest;
using namespace std::literals;

namespace {

TAutoList* galleryList(std::int32_t Id) {
  TDoc& g = ListGalleryDoc();
  for (std::int32_t i = 0; i < g.Lists->Count; ++i)
    if (g.Lists->Get<TAutoList>(i)->ListId == Id) return g.Lists->Get<TAutoList>(i);
  return nullptr;
}

class ListDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedInternal = Options.Internal;
    GetClipLibrary().RootOverride = "/nonexistent-quillora-clips";
    FreeListGallery();
    LoadListGalleryFrom("");
    PlugParagraphCommands(Commands());
    InstallListDialogs();
    savedFramework = FrameworkHooks();
    // Letters and Roman numerals in the "Start at" box, as the program's active document writes them.
    FrameworkHooks().FormatListNumber = [this](std::int32_t Value, std::int32_t Style, std::string& Text) {
      std::u16string wide;
      if (doc) ListNumberToText(*doc, nullptr, Value, wide, Style);
      if (wide.empty()) return false;
      WideToUtf8(wide, Text);
      return true;
    };
  }
  void TearDown() override {
    FrameworkHooks() = savedFramework;
    FreeListGallery();
    FreeClipLibrary();
    Options.Internal = savedInternal;
    TDialogTest::TearDown();
  }
  TListForm* OpenForm(TAutoList* List, std::int32_t Level, std::int32_t Flags = ldShowGallery) {
    auto* form = CreateForm<TListForm>(nullptr);
    form->Setup(List, Level, *doc, Flags, nullptr, "List");
    return form;
  }
  TInternalOptions savedInternal;
  TFrameworkHooks savedFramework;
};

TEST(ListPreviewRows, TheHighlightedLevelIsCentredWhenPossible) {
  // Lines 10 pixels high: 94 pixels hold four rows.
  const struct {
    std::int32_t Highlight, First;
  } cases[] = {{3, 1}, {8, 5}, {0, 0}, {NoPreviewLevel, 0}};
  for (const auto& c : cases) {
    const TListPreviewRows r = LayoutListPreviewRows(94, 10, AutoPreviewRows, false, c.Highlight);
    EXPECT_EQ(r.Count, 4);
    EXPECT_FALSE(r.Tight);
    EXPECT_EQ(r.First, c.First) << c.Highlight;
  }
  // A one-level list always starts at its first row.
  EXPECT_EQ(LayoutListPreviewRows(94, 10, AutoPreviewRows, true, 6).First, 0);
  // Too low for two rows: the highlighted level comes first.
  const TListPreviewRows tight = LayoutListPreviewRows(30, 10, AutoPreviewRows, false, 6);
  EXPECT_TRUE(tight.Tight);
  EXPECT_EQ(tight.Count, 2);
  EXPECT_EQ(tight.First, 6);
}

TEST_F(ListDialog, ThePreviewReportsWhatItCouldNotShow) {
  Open("text");
  TBitmap target;
  target.SetSize(300, 300);
  TListPreviewMetrics m;
  // An outline list in a tight box.
  DrawListPreview(galleryList(65551), 4, ListGalleryDoc(), *target.GetCanvas(), RECT{0, 0, 120, 30}, AutoPreviewRows,
                  0, nullptr, &m, 0xFFFFFF);
  EXPECT_EQ(m.Overflow, 1);
  EXPECT_GT(m.Height, 30);
  // A simple list in a roomy box shows all of it.
  DrawListPreview(galleryList(65543), NoPreviewLevel, ListGalleryDoc(), *target.GetCanvas(), RECT{0, 0, 200, 200},
                  AutoPreviewRows, 0, nullptr, &m, 0xFFFFFF);
  EXPECT_EQ(m.Overflow, 0);
  EXPECT_EQ(m.ScrollY, 0);
}

// Whether any pixel of the canvas's W x H has exactly Color (0x00BBGGRR).
bool HasColor(TCanvas& Canvas, std::int32_t W, std::int32_t H, std::uint32_t Color) {
  for (std::int32_t y = 0; y < H; ++y)
    for (std::int32_t x = 0; x < W; ++x)
      if ((static_cast<std::uint32_t>(Canvas.ReadPixel(x, y)) & 0xFFFFFF) == Color) return true;
  return false;
}

TEST_F(ListDialog, LabelsTakeTheSelectionsOrAStylesFormatAndAutomaticTextTheSchemesColour) {
  Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
       "{\\stylesheet{\\s0 Normal;}{\\s1\\cf2 Green;}}\\cf1 red text\\par}");
  SetActiveDoc(doc.get());
  constexpr std::uint32_t red = 0x0000FF, green = 0x008000, blue = 0xFF0000;
  TBitmap target;
  target.SetSize(200, 120);
  TCanvas& c = *target.GetCanvas();
  auto draw = [&](TAutoList* List, const TGenerateListPreviewOptions* O) {
    DrawListPreview(List, NoPreviewLevel, *doc, c, RECT{0, 0, 200, 120}, AutoPreviewRows, 0, O, nullptr, 0xFFFFFF);
  };
  // A new list for the selection: its labels in the selected text's format.
  TGenerateListPreviewOptions forSelection;
  draw(galleryList(65543), &forSelection);
  EXPECT_TRUE(HasColor(c, 200, 120, red));
  // A style of the active document named for the level gives its format.
  TGenerateListPreviewOptions withStyle;
  withStyle.StyleNames.emplace_back("Green", 0);
  draw(galleryList(65543), &withStyle);
  EXPECT_TRUE(HasColor(c, 200, 120, green));
  EXPECT_FALSE(HasColor(c, 200, 120, red));
  // Automatic labels and "(No list)" in the scheme's automatic text colour.
  TColorManager* colors = GetColorManager();
  ASSERT_TRUE(colors && colors->ActivePalette);
  TPaletteColor& autoText = colors->ActivePalette->Entries[scAutoText];
  const std::int32_t kept = autoText.Color;
  autoText.SetColor(blue);
  draw(nullptr, nullptr);
  EXPECT_TRUE(HasColor(c, 200, 120, blue));
  Open("plain");
  draw(galleryList(65543), nullptr);
  EXPECT_TRUE(HasColor(c, 200, 120, blue));
  autoText.SetColor(kept);
  SetActiveDoc(nullptr);
}

TEST_F(ListDialog, LabelsCountUpInSimpleListsAndFollowLegalNumbering) {
  Open("text");
  TDoc& g = ListGalleryDoc();
  EXPECT_EQ(ListPreviewLabel(g, *galleryList(65543), 0, false), u"1.");
  EXPECT_EQ(ListPreviewLabel(g, *galleryList(65543), 4, false), u"5.");
  EXPECT_EQ(ListPreviewLabel(g, *galleryList(65546), 1, false), u"B.");
  EXPECT_EQ(ListPreviewLabel(g, *galleryList(65547), 2, true), u"C)");
  // Level 2 of the articles list: legal numbering shows the upper-roman
  // level in arabic numbers and keeps its own leading zero.
  EXPECT_EQ(ListPreviewLabel(g, *galleryList(65553), 0, false), u"Article I.");
  EXPECT_EQ(ListPreviewLabel(g, *galleryList(65553), 1, false), u"Section 1.01");
}

TEST_F(ListDialog, APictureBulletIsShrunkToItsBox) {
  Open("text");
  TDocObject picture(nullptr);
  picture.Params->Width = 300 * 15;
  picture.Params->Height = 300 * 15;
  // A label of 100 points: 85 % of its 133 pixels is more than 60.
  SIZE s = PictureBulletPreviewSize(*doc, picture, 200, 120, 170, false);
  EXPECT_EQ(s.cx, 60);
  EXPECT_EQ(s.cy, 60);
  // Alone in a box it fills at most 90 percent of it.
  s = PictureBulletPreviewSize(*doc, picture, 200, 69, 69, true);
  EXPECT_EQ(s.cx, 62);
  EXPECT_EQ(s.cy, 62);
  // A small label keeps the picture at the label's height.
  s = PictureBulletPreviewSize(*doc, picture, 24, 120, 170, false);
  EXPECT_EQ(s.cx, s.cy);
  EXPECT_EQ(s.cy, 13);
}

TEST(LevelTextRules, StylesAndTextsKeepTheOwnNumber) {
  const struct {
    std::u16string_view Text;
    std::int32_t Level, Style;
    std::u16string_view Expected;
  } cases[] = {
      {u"."sv, 0, 0, u"\x0000."sv},          // a lone full stop: the number goes before it
      {u"\x0000."sv, 0, 255, u"."sv},        // "(None)" takes the number out
      {u"(\x0000)"sv, 0, 255, u"()"sv},      //
      {u"a"sv, 0, 0, u"a\x0000"sv},          // after a letter
      {u"x)"sv, 0, 0, u"x)\x0000"sv},        // a separator after a letter: appended
      {u"\x0000."sv, 0, 4, u"\x0000."sv},    // the number is there already
      {u"\x0000.\x0001"sv, 1, 0, u"\x0000.\x0001"sv},
      {u"\x0000."sv, 1, 0, u"\x0000.\x0001"sv},  // a number before the full stop: appended
  };
  for (const auto& c : cases) {
    TListLevel l;
    l.LevelText = std::u16string(c.Text);
    SetLevelNumberStyle(l, c.Level, c.Style);
    EXPECT_EQ(l.LevelText, std::u16string(c.Expected)) << "style " << c.Style;
    EXPECT_EQ(l.NumberStyle, c.Style);
  }
  TListLevel l;
  l.NumberStyle = nsLowerLetter;
  SetLevelText(l, 0, u"no number");
  EXPECT_EQ(l.NumberStyle, nsNoNumber);
  l.NumberStyle = nsFirstBullet;
  SetLevelText(l, 0, u"*");
  EXPECT_EQ(l.NumberStyle, nsFirstBullet);
}

TEST(LevelTextPieces, EditsAtTheEdgesAndLimits) {
  TLevelTextPieces p;
  EXPECT_FALSE(p.Backspace());
  EXPECT_FALSE(p.Delete());
  EXPECT_FALSE(p.Home());
  // A pasted line break ends the paste.
  EXPECT_TRUE(p.Paste(u"ab\r\ncd"));
  EXPECT_EQ(p.Text(), u"ab");
  // A character beyond U+FFFF is one piece of two units.
  EXPECT_TRUE(p.Insert(u"\U0001F600"));
  EXPECT_EQ(p.Count(), 3);
  EXPECT_TRUE(p.Backspace());
  EXPECT_EQ(p.Text(), u"ab");
  p.Load(u"x\U0001F600\x0001.", 1);
  EXPECT_EQ(p.Count(), 4);
  EXPECT_EQ(p.Caret, 2);  // before the own token
  // The limit counts units: a pair does not fit into the last unit.
  p.Load(std::u16string(254, u'a'), 0);
  p.End();
  EXPECT_FALSE(p.Insert(u"\U0001F600"));
  EXPECT_TRUE(p.Insert(u"b"));
  EXPECT_FALSE(p.Insert(u"c"));
  EXPECT_FALSE(p.Paste(u"d"));
  // A token already there moves to the caret instead of being doubled.
  p.Load(u"\x0000.\x0001"sv, 1);
  p.End();
  p.PutToken(0);
  EXPECT_EQ(p.Text(), u".\x0001\x0000"s);
  EXPECT_EQ(p.Caret, 3);
}

TEST_F(ListDialog, TheEditorBeepsWhereItCannotEditAndTypesWideCharacters) {
  Open("text");
  auto* form = CreateForm<TForm>(nullptr);
  auto* edit = new TLevelTextEdit(form);
  edit->SetParent(form);
  int changes = 0;
  edit->OnTextChange = [&] { ++changes; };
  EXPECT_FALSE(edit->HandleKey(VK_BACK, 0));
  EXPECT_TRUE(edit->HandleKey(VK_HOME, 0));
  edit->TypeUnit(u'\x0416');  // Cyrillic Zhe
  edit->TypeUnit(0xD83D);
  edit->TypeUnit(0xDE00);
  EXPECT_EQ(edit->Text.Text(), u"\x0416\U0001F600");
  EXPECT_EQ(edit->Text.Count(), 2);
  EXPECT_EQ(changes, 2);
  // A lone low half is no character.
  edit->TypeUnit(0xDE00);
  EXPECT_EQ(edit->Text.Count(), 2);
  form->Free();
}

TEST_F(ListDialog, EachTabKeepsItsOwnEdits) {
  Open("text");
  TAutoList bullets;
  bullets.AssignLevels(*galleryList(65538));
  auto* form = OpenForm(&bullets, 0);
  ASSERT_EQ(form->CurrentKind(), lkBulleted);
  EXPECT_EQ(form->TabCtrl1->GetTabIndex(), 0);
  form->EditedLevel()->StartAt = 7;  // an edit the bulleted tab keeps
  form->SelectKind(lkNumbered);
  EXPECT_TRUE(ListLevelsEqual(*form->CurrentList, *DefaultGalleryList(lkNumbered), 0));
  EXPECT_TRUE(form->NumLvlPanel->ReadVisible());
  form->SelectKind(lkBulleted);
  EXPECT_EQ(form->EditedLevel()->StartAt, 7);
  EXPECT_EQ(form->EditedLevel()->LevelText, galleryList(65538)->LevelDefs[0].LevelText);
  form->Free();
}

TEST_F(ListDialog, FontPreviewsTheLevelsLabelAndThePreviewOffersItsFullSize) {
  Open("text");
  RegisterColorPalComboBox();
  TAutoList outline;
  outline.AssignLevels(*galleryList(65550));
  auto* form = OpenForm(&outline, 2);
  std::u16string sample;
  {
    TModalDriver driver([&](TForm& Dialog) {
      if (auto* font = dynamic_cast<TFontFormatForm*>(&Dialog)) sample = font->SampleText;
      ClickRow(Dialog, dbCancel);
    });
    form->FindComponentAs<TButton>("NumFntBtn")->Click();
  }
  EXPECT_EQ(sample, ListPreviewLabel(*doc, *form->CurrentList, 2, false));
  EXPECT_FALSE(sample.empty());
  EXPECT_TRUE(FontPreviewSampleText.empty());

  // The outline shows fewer than its nine rows: the preview box answers for
  // the full-size preview, and paints it.
  form->Show();
  form->PreviewPntBx->Repaint();
  PumpPendingMessages();
  ASSERT_FALSE(form->PreviewMetrics.empty());
  ASSERT_EQ(form->PreviewMetrics[0].Overflow, 1);
  const POINT inside = form->PreviewPntBx->ClientToScreenPoint(POINT{10, 10});
  TListPreviewHost host;
  TListPreviewItem item;
  ASSERT_TRUE(FindListPreviewItem(inside, host, item));
  EXPECT_EQ(host.Control, form->PreviewPntBx);
  EXPECT_EQ(item.Button.x, form->PreviewPntBx->ClientToScreenPoint(POINT{form->PreviewPntBx->Width - 32, 0}).x);
  EXPECT_GE(item.Extent.cy, form->PreviewMetrics[0].Height);
  auto* window = CreateForm<TForm>(nullptr);
  window->SetBounds(0, 0, item.Extent.cx, item.Extent.cy);
  window->Show();
  ASSERT_TRUE(host.Paint);
  host.Paint(*window, item);
  window->Free();
  form->Free();
  // Closed, the dialog answers no more.
  EXPECT_FALSE(FindListPreviewItem(inside, host, item));
}

TEST_F(ListDialog, AnOutlineLevelSwitchedToBulletsAndBackIsUnchanged) {
  Open("text");
  TAutoList outline;
  outline.AssignLevels(*galleryList(65550));
  auto* form = OpenForm(&outline, 2);
  const TListLevel before = *form->EditedLevel();
  form->SwitchLevelType(true);
  EXPECT_TRUE(IsBulletNumberStyle(form->EditedLevel()->NumberStyle));
  EXPECT_TRUE(form->BulLvlPanel->ReadVisible());
  form->SwitchLevelType(false);
  const TListLevel& after = *form->EditedLevel();
  EXPECT_EQ(after.LevelText, before.LevelText);
  EXPECT_EQ(after.NumberStyle, before.NumberStyle);
  EXPECT_EQ(after.LevelParFormat.LeftIndent, before.LevelParFormat.LeftIndent);
  form->Free();
}

TEST_F(ListDialog, NumberStylesAndLevelNumbersEditTheText) {
  Open("text");
  TAutoList outline;
  outline.AssignLevels(*galleryList(65551));  // level 2: "{1}.{2}."
  auto* form = OpenForm(&outline, 1);
  // "(None)" and back to "1, 2, 3, ..." around the trailing full stop.
  form->NumStyleCmbBx->SetItemIndex(0);
  form->ControlChange(form->NumStyleCmbBx);
  EXPECT_EQ(form->EditedLevel()->LevelText, u"\x0000.."s);
  EXPECT_FALSE(form->StartAtUpDnEdt->ReadEnabled());
  form->NumStyleCmbBx->SetItemIndex(1);
  form->ControlChange(form->NumStyleCmbBx);
  EXPECT_EQ(form->EditedLevel()->LevelText, u"\x0000.\x0001."s);
  // "Level 1" inserted at the end moves the number that is there.
  form->LevelTextEditor->Text.End();
  form->InsertLevelNumber(0);
  EXPECT_EQ(form->EditedLevel()->LevelText, u".\x0001.\x0000"s);
  // Typing away the own number makes the level "(None)".
  form->LevelTextEditor->Text.Load(u"x", 1);
  form->LevelTextChanged();
  EXPECT_EQ(form->EditedLevel()->NumberStyle, nsNoNumber);
  EXPECT_EQ(form->NumStyleCmbBx->GetItemIndex(), 0);
  // A start of 0 in roman numerals becomes 1.
  form->EditedLevel()->NumberStyle = nsUpperRoman;
  form->EditedLevel()->StartAt = 0;
  form->Refresh();
  EXPECT_EQ(form->EditedLevel()->StartAt, 1);
  form->Free();
}

TEST_F(ListDialog, GalleryCommandsFollowTheHighlightedItem) {
  Open("text");
  TAutoList numbers;
  numbers.AssignLevels(*galleryList(65544));
  auto* form = OpenForm(&numbers, 0, ldShowGallery | ldNoListItem);
  ASSERT_EQ(form->GalleryItems.size(), 8u);  // "no list" and the numbered group
  form->LstBx->WriteItemIndex(1);            // the default numbered entry
  EXPECT_TRUE(form->GalleryCommandEnabled(9501));
  EXPECT_FALSE(form->GalleryCommandEnabled(9507));
  EXPECT_FALSE(form->GalleryCommandEnabled(9505));
  EXPECT_FALSE(form->GalleryCommandEnabled(9508));
  // Deleting the default is refused with its message.
  host.Answer = mrYes;
  form->RunGalleryCommand(9504);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(),
            "The selected list cannot be deleted because it is the default simple numbered list in the List Gallery.");
  EXPECT_EQ(ListGalleryGroup(lkNumbered).size(), 7u);
  // Loading an entry; the item of the list being edited cannot be loaded again.
  form->RunGalleryCommand(9501);
  EXPECT_TRUE(ListLevelsEqual(*form->CurrentList, *galleryList(65543), 0));
  EXPECT_FALSE(form->GalleryCommandEnabled(9501));
  // Deleting another entry changes the gallery: Cancel reads "Close", Restore is offered.
  form->LstBx->WriteItemIndex(3);
  form->RunGalleryCommand(9504);
  EXPECT_EQ(ListGalleryGroup(lkNumbered).size(), 6u);
  EXPECT_EQ(form->Buttons->ButtonsByKind[dbCancel]->GetText(), "Close");
  EXPECT_TRUE(form->GalleryCommandEnabled(9508));
  // The "no list" item.
  form->LstBx->WriteItemIndex(0);
  form->RunGalleryCommand(9501);
  EXPECT_EQ(form->CurrentList, nullptr);
  EXPECT_TRUE(form->NoListPanel->ReadVisible());
  form->Free();
}

TEST_F(ListDialog, TheListCommandAppliesTheDialogsListInOneStep) {
  Open("one\\par two\\par three");
  Select(0, 0, 1, 2);
  ASSERT_TRUE(Enabled(9315));
  TModalDriver driver([this](TForm& Form) {
    auto& form = dynamic_cast<TListForm&>(Form);
    EXPECT_EQ(form.CurrentList, nullptr);  // no list yet
    const auto it = std::find_if(form.GalleryItems.begin(), form.GalleryItems.end(),
                                 [](TAutoList* L) { return L && L->ListId == 65546; });
    ASSERT_NE(it, form.GalleryItems.end());
    form.LstBx->WriteItemIndex(static_cast<std::int32_t>(it - form.GalleryItems.begin()));
    form.RunGalleryCommand(9501);
    ClickRow(Form, dbOK);
    if (form.ModalResult == 0) {
      ADD_FAILURE() << "OK refused: " << (host.Shown.empty() ? std::string() : host.Shown.back());
      ClickRow(Form, dbCancel);
    }
  });
  RunUndoable(9315);
  const TParFormat& f = doc->GetPar(1)->ParFormat();
  ASSERT_NE(f.List, 0);
  const auto* list = doc->Refs.GetAs<TAutoList>(f.List);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->LevelDefs[0].NumberStyle, nsUpperLetter);
  EXPECT_EQ(doc->GetPar(2)->ParFormat().List, 0);
}

TEST_F(ListDialog, OkOnAMixedSelectionLeavesItAsItWas) {
  Open("{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}{\\levelnumbers "
       "\\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
       "\\pard\\ls1 one\\par\\pard two");
  Select(0, 0, 1, 2);
  bool mixed = false;
  TModalDriver driver([&](TForm& Form) {
    auto& form = dynamic_cast<TListForm&>(Form);
    mixed = IsMixedList(form.CurrentList) && form.NoListLbls[1]->ReadVisible();
    ClickRow(Form, dbOK);
  });
  const std::string before = Dump();
  Run(9315);
  EXPECT_TRUE(mixed);
  EXPECT_EQ(Dump(), before);
}

TEST_F(ListDialog, TheGalleryCommandsApplyTheDefaultEntries) {
  Open("one\\par two");
  ASSERT_TRUE(Enabled(9321));
  RunUndoable(9321);
  const auto* list = doc->Refs.GetAs<TAutoList>(doc->GetPar(0)->ParFormat().List);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(ListLevelsEqual(*list, *DefaultGalleryList(lkNumbered), 0));
}

TEST_F(ListDialog, TheToolbarGalleryAppliesTheChosenEntry) {
  Open("one\\par two");
  auto* root = new TMenuItem(nullptr);
  ToolbarDropDownSources().FillListGallery(lkNumbered, root);
  ASSERT_EQ(root->GetCount(), 7);
  EXPECT_EQ(root->GetItem(4)->Break, mbBreak);
  TMenuItem* third = root->GetItem(2);
  third->OnClick(third);
  EXPECT_EQ(Options.Internal.DefNumList, 2);
  const auto* list = doc->Refs.GetAs<TAutoList>(doc->GetPar(0)->ParFormat().List);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(ListLevelsEqual(*list, *galleryList(65545), 0));
  root->Free();
}

TEST_F(ListDialog, ThePictureSizePresetIsTheNaturalSize) {
  Open("text");
  TDocObject picture(nullptr);
  picture.Params->Width = 3000;
  picture.Params->Height = 3000;  // 200 pixels
  EXPECT_EQ(NaturalBulletPictureSize(*doc, picture), 177);
}

}  // namespace

// A style's list dialog offers the lists of the document's other styles on
// its "Style-controlled" page and starts there when the style's own list is one.
TEST_F(ListDialog, AStylesListDialogOffersTheListsOfOtherStyles) {
  Open("{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}{\\levelnumbers "
       "\\'01;}}\\listid1}{\\list\\listsimple{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers "
       ";}}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}{\\listoverride"
       "\\listid2\\listoverridecount0\\ls2}}{\\stylesheet{\\s0 Normal;}{\\s1\\ls1 Steps;}{\\s2\\ls2 Points;}}"
       "\\pard\\s1\\ls1 one\\par\\pard\\s2\\ls2 two");
  std::int32_t steps = -1;
  for (std::int32_t i = 0; i < doc->Styles->Count(); ++i)
    if (doc->Styles->GetStyle(i)->Name == "Steps") steps = i;
  ASSERT_GE(steps, 0);
  TAutoList* points = doc->GetPar(1)->GetList();
  ASSERT_NE(points, nullptr);
  std::vector<TAutoList*> offered;
  std::int32_t tabs = 0;
  TModalDriver driver([&](TForm& Form) {
    auto& form = dynamic_cast<TListForm&>(Form);
    offered = form.StyleControlledLists;
    tabs = form.TabCtrl2->Tabs->GetCount();
    ClickRow(Form, dbCancel);
  });
  const std::string before = Dump();
  EditStyleListFormat(*doc, steps);
  EXPECT_EQ(offered, std::vector<TAutoList*>{points});
  EXPECT_EQ(tabs, 2);
  EXPECT_EQ(Dump(), before);
}

namespace {

TEST_F(ListDialog, TheThreeKindsLookAsReviewed) {
  Open("text");
  TAutoList bullets;
  bullets.AssignLevels(*galleryList(65538));
  auto* form = OpenForm(&bullets, 0);
  form->Show();
  const struct {
    std::int32_t Kind;
    const char* Image;
  } cases[] = {{lkBulleted, "list-dialog-bulleted.png"},
               {lkNumbered, "list-dialog-numbered.png"},
               {lkOutline, "list-dialog-outline.png"}};
  for (const auto& c : cases) {
    form->SelectKind(c.Kind);
    ExpectLooks(*form, c.Image);
  }
  form->Free();
}

}  // namespace
