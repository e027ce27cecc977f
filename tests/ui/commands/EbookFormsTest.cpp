// The Save As eBook and Save As Web Page dialogs on the headless back end:
// what they show from the metadata and the options, the checks that keep
// them open, the settings they change, the cover list and the cover they
// give the document, the previews, and how both dialogs look.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/images/PictureClasses.h"
#include "formats/web/Epub.h"
#include "formats/web/HtmlWriter.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/EbookCommands.h"
#include "ui/commands/EbookForms.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/WebPageForm.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/shell/ColorPalette.h"

namespace fs = std::filesystem;

namespace {

// A PNG file of W by H pixels in one colour.
std::string writePng(const fs::path& File, int W, int H, double R, double G, double B) {
  // R, G and B run from 0 to 1. The surface has no alpha, so the paint covers every pixel. The
  // drawing context is released before the file is written, and the surface lives until after
  // that. The path is returned so that calls can be nested.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, R, G, B);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, File.string().c_str());
  cairo_surface_destroy(s);
  return File.string();
}

// Gives two lowercase digits per byte, high half first, as an RTF \pict group expects: the byte
// 0x89 that opens a PNG becomes "89". The loop reads unsigned chars, because a negative char would
// index outside the digit table.
std::string hexOf(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Opens the real forms on the headless back end with a fixed set of options. Message boxes go to
// Host, whose Shown list is how the tests see a refusal. The Saved members are filled by their
// initialisers, before SetUp changes the globals, and TearDown writes them back.
class EbookForms : public ::testing::Test {
 protected:
  testsupport::TRecordingHost Host;
  TMessageBoxHost* Previous = nullptr;
  TLoadSaveOptions SavedLoadSave = Options.LoadSave;
  TSaveAsWebOptions SavedWeb = Options.SaveAsWeb;
  std::vector<std::uint32_t> SavedPalette = Options.Colors.Palette;
  TEbookFormHooks SavedEbookHooks = EbookFormHooks();
  TWebPageFormHooks SavedWebHooks = WebPageFormHooks();
  fs::path Dir = testsupport::TempDir("ebookforms");
  std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(true);

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    // The design text height fixes the scale, so that sizes and golden pictures do not depend on
    // what an earlier test left behind.
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    InstallEbookForms();
    InstallWebPageForm();
    RegisterColorPalComboBox();
    // The palette is the automatic colour marker followed by the default colours. The marker gets
    // no button of its own in the colour box, so button 0 there is the first default colour.
    Options.Colors.Palette.assign(1, AutoColorMarker);
    Options.Colors.Palette.insert(Options.Colors.Palette.end(), DefaultColorPalette.begin(), DefaultColorPalette.end());
    RegisterDocumentFormats();
    RegisterCodecPictureFormats();
    Previous = SetMessageBoxHost(&Host);
    // Clears all three flags and then sets one: margins off, note references not enclosed,
    // continuous numbering on. The first test expects the check boxes in exactly this state.
    Options.LoadSave.Flags = static_cast<std::uint16_t>(
        (Options.LoadSave.Flags & ~(lsEbookPageMargins | lsEbookContinuousNotes | lsEbookEncloseNoteRefs)) |
        lsEbookContinuousNotes);
    // With mode 1 the button for the embedding exceptions is hidden; mode 2 shows it.
    Options.LoadSave.EbookFntSave = 1;
    Options.LoadSave.EbookMargUnit = 2;
    Options.LoadSave.EbookMargT = "0.5";
    Options.LoadSave.EbookMargL = "0.5";
    Options.LoadSave.EbookMargR = "0.5";
    Options.LoadSave.EbookMargB = "0.5";
    Options.LoadSave.EbookFntEmbedEx.clear();
    Options.SaveAsWeb = TSaveAsWebOptions{};
  }
  // A failed ASSERT leaves a test before it frees its form, so the forms still open are freed
  // here, and this has to happen before the controls module is shut down. The loop relies on Free
  // taking the form out of App->Forms.
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    SetMessageBoxHost(Previous);
    DoneControlsModule();
    Options.LoadSave = SavedLoadSave;
    Options.SaveAsWeb = SavedWeb;
    Options.Colors.Palette = SavedPalette;
    EbookFormHooks() = SavedEbookHooks;
    WebPageFormHooks() = SavedWebHooks;
  }

  // An ASSERT in a helper leaves only the helper: after a failed load the test is marked as failed
  // but runs on, and the document has no file name. The name is set after the load because the
  // tests compare it.
  void load(const std::string& Rtf) {
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = Rtf.data();
    o.Size = static_cast<std::int32_t>(Rtf.size());
    ASSERT_TRUE(LoadDocument(*Doc, o));
    Doc->FileName = (Dir / "Book.rtf").string();
  }
  // A document whose second paragraph is a picture large enough for a cover.
  void loadWithPicture() {
    // The picture has 40 by 60 pixels, but its goal size is in twips, 1440 to the inch: 4500 by
    // 6000 is about 3.1 by 4.2 inches. The paragraphs are numbered from 0, so the picture is in
    // paragraph 1 and the last one is 2.
    const std::string png = writePng(Dir / "big.png", 40, 60, 0.8, 0.2, 0.2);
    load("{\\rtf1\\ansi\\pard Opening words.\\par\\pard {\\pict\\pngblip\\picw40\\pich60\\picwgoal4500\\pichgoal6000 " +
         hexOf(png) + "}\\par\\pard Closing words.\\par}");
  }
  // The caller frees the form. Asking for the handle here comes before Init, so every test fills
  // its form in the same state.
  template <class T>
  static T* make() {
    T* form = CreateForm<T>(nullptr);
    form->GetHandle();
    return form;
  }
  // Returns 1 when OK was accepted, 2 for Cancel and 0 when the form refused to close. The result
  // is reset first, or an earlier success would hide a refusal.
  static int click(TStdDlgForm* Form, std::uint8_t Kind) {
    Form->ModalResult = 0;
    Form->Buttons->ButtonsByKind[Kind]->Click();
    return Form->ModalResult;
  }
  // Sets only the fields behind edits 0, 1, 4 and 9, with a fixed date, so that neither the checks
  // nor the golden picture change from day to day.
  static TSaveDocAsEbook_Options meta() {
    TSaveDocAsEbook_Options m;
    m.Title = u"A Title";
    m.Author = u"Pat Writer";
    m.Publisher = u"House";
    m.Date = u"2026-12-15";
    return m;
  }
};

}  // namespace

TEST_F(EbookForms, TheBookDialogShowsTheMetadataAndTheSettings) {
  load("{\\rtf1\\ansi\\pard Text\\par}");
  auto* form = make<TEbookForm>();
  form->Init(*Doc, meta());
  EXPECT_EQ(form->GetText(), "Save As eBook");
  EXPECT_EQ(form->Buttons->ButtonsByKind[dbOK]->GetText(), "Save");
  EXPECT_EQ(form->Edits[0]->GetTextW(), u"A Title");
  EXPECT_EQ(form->Edits[1]->GetTextW(), u"Pat Writer");
  EXPECT_EQ(form->Edits[4]->GetTextW(), u"House");
  EXPECT_EQ(form->Edits[9]->GetTextW(), u"2026-12-15");
  EXPECT_EQ(form->Edits[5]->Hint, "A unique identifier for the book, such as an ISBN");
  EXPECT_FALSE(form->MargChkBx->ReadChecked());
  EXPECT_FALSE(form->MargSetupBtn->ReadEnabled());
  EXPECT_TRUE(form->NoteContNumChkBx->ReadChecked());
  EXPECT_FALSE(form->EncloseNoteRefChkBx->ReadChecked());
  EXPECT_EQ(form->FntCmbBx->GetItemIndex(), 1);
  EXPECT_FALSE(form->EmbedExBtn->Visible);
  // A document without a large picture: "(None)" and "Load from file" only, "(None)" chosen.
  ASSERT_EQ(form->Covers.size(), 2u);
  EXPECT_EQ(form->Covers[0].Kind, TCoverEntry::None);
  EXPECT_EQ(form->Covers[1].Kind, TCoverEntry::Load);
  EXPECT_EQ(form->CoverCmbBx->GetItemIndex(), 0);
  EXPECT_EQ(form->CoverCmbBx->ReadItemHeight(), ScaleUI(66) - 4);

  // The settings change in the options at once.
  form->MargChkBx->WriteChecked(true);
  EXPECT_TRUE(form->MargSetupBtn->ReadEnabled());
  EXPECT_TRUE(Options.LoadSave.Flags & lsEbookPageMargins);
  form->EncloseNoteRefChkBx->WriteChecked(true);
  EXPECT_TRUE(Options.LoadSave.Flags & lsEbookEncloseNoteRefs);
  form->FntCmbBx->SetItemIndex(2);
  // The check boxes above reach the options through WriteChecked alone; for this list the test
  // sets the index and then calls the click handler itself.
  form->FntCmbBxClick(form->FntCmbBx);
  EXPECT_EQ(Options.LoadSave.EbookFntSave, 2);
  EXPECT_TRUE(form->EmbedExBtn->Visible);

  // The edits come back as the metadata.
  form->Edits[2]->SetTextW(u"Fiction \U0001F600");
  TSaveDocAsEbook_Options out;
  form->GetOptions(out);
  EXPECT_EQ(out.Title, u"A Title");
  // The emoji lies outside the 16-bit range and takes two UTF-16 units, so this also checks that
  // the edit does not split or drop a surrogate pair.
  EXPECT_EQ(out.Subject, u"Fiction \U0001F600");
  form->Free();
}

TEST_F(EbookForms, TheBookDialogStaysOpenOnAMissingTitleABadDateOrAVanishedCoverFile) {
  load("{\\rtf1\\ansi\\pard Text\\par}");
  auto* form = make<TEbookForm>();
  form->Init(*Doc, meta());
  // A null Message means that no box may appear. Month 13 and a two-digit year are refused, while
  // 2012-02-31 passes: the day is not checked against the length of its month. An empty date is
  // accepted, an empty title is not.
  struct TCase {
    std::u16string Title, Date;
    bool Ok;
    const char* Message;
  } cases[] = {
      {u"", u"2012", false, "Please specify book title."},
      {u"T", u"2012-13", false, "Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD."},
      {u"T", u"12-07-31", false, "Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD."},
      {u"T", u"2012", true, nullptr},
      {u"T", u"2012-07", true, nullptr},
      {u"T", u"2012-02-31", true, nullptr},
      {u"T", u"", true, nullptr},
  };
  for (const TCase& c : cases) {
    // The narrowing copy is enough for the trace, as the dates hold only ASCII digits and hyphens.
    SCOPED_TRACE(std::string(c.Date.begin(), c.Date.end()));
    Host.Shown.clear();
    form->Edits[0]->SetTextW(c.Title);
    form->Edits[9]->SetTextW(c.Date);
    // One form serves all the cases, which works because a refusal or an OK only sets ModalResult
    // and does not destroy the form.
    EXPECT_EQ(click(form, dbOK), c.Ok ? 1 : 0);
    if (c.Message) EXPECT_EQ(Host.Shown, std::vector<std::string>{c.Message});
    else EXPECT_TRUE(Host.Shown.empty());
  }
  // A cover file removed after it was chosen.
  const std::string cover = writePng(Dir / "gone.png", 30, 30, 0.1, 0.5, 0.1);
  // The last case left the title "T" and an empty date, both accepted, so the missing cover file
  // is the only thing that can stop the next click.
  ASSERT_TRUE(form->AddCoverFile(cover));
  fs::remove(cover);
  Host.Shown.clear();
  EXPECT_EQ(click(form, dbOK), 0);
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"Cannot open file \"" + cover + "\"."});
  // Cancel gets through with the cover file still missing, so the checks belong to OK alone.
  EXPECT_EQ(click(form, dbCancel), 2);
  form->Free();
}

TEST_F(EbookForms, CoversComeFromTheDocumentAndAFileEntryIsReplacedNotAdded) {
  loadWithPicture();
  auto* form = make<TEbookForm>();
  form->Init(*Doc, meta());
  // The picture is a candidate but not in the first paragraph: the book has no cover yet.
  ASSERT_EQ(form->Covers.size(), 3u);
  EXPECT_EQ(form->Covers[1].Kind, TCoverEntry::Picture);
  EXPECT_EQ(form->Covers[1].Cover.Par, 1);
  // CurrentCover is an index into Covers, and 0 is the "(None)" entry. Being large enough to be
  // offered does not make a picture the cover.
  EXPECT_EQ(form->CurrentCover, 0);

  std::vector<std::string> asked;
  const std::string first = writePng(Dir / "c1.png", 30, 40, 0.1, 0.1, 0.7);
  const std::string second = writePng(Dir / "c2.png", 50, 20, 0.1, 0.6, 0.1);
  std::string answer = first;
  // Name works in both directions: it arrives with the file chosen so far and leaves with the new
  // choice. Answering through a captured variable lets one hook serve both rounds.
  EbookFormHooks().RunOpenPictureDialog = [&](std::string& Name) {
    asked.push_back(Name);
    Name = answer;
    return true;
  };
  // The load entry stays last when a file entry is added, so its index is taken from the current
  // size: 2 in the first round, 3 in the second.
  auto loadFromFile = [&] {
    form->CoverCmbBx->SetItemIndex(static_cast<std::int32_t>(form->Covers.size()) - 1);
    form->CoverCmbBxChange(form->CoverCmbBx);
  };
  loadFromFile();
  answer = second;
  loadFromFile();
  ASSERT_EQ(form->Covers.size(), 4u);  // (None), the picture, one file entry, Load
  EXPECT_EQ(form->Covers[2].Kind, TCoverEntry::File);
  EXPECT_EQ(form->Covers[2].Cover.FileName, second);
  EXPECT_EQ(form->CoverCmbBx->GetItemIndex(), 2);
  EXPECT_EQ(form->CoverCmbBx->Items->GetCount(), 4);
  // The first round starts from an empty name and the second from the first file, so the dialog is
  // offered the present choice each time.
  EXPECT_EQ(asked, (std::vector<std::string>{"", first}));
  // Nothing entered the document.
  EXPECT_EQ(Doc->GetStoryLastPar(StoryMain), 2);
  form->Free();
}

TEST_F(EbookForms, TheChosenCoverBecomesTheBooksAsOneUndoableChange) {
  loadWithPicture();
  const std::int32_t parsBefore = Doc->GetStoryLastPar(StoryMain);

  // The document's picture: a bookmark over it makes it the cover, a header
  // being edited is left first.
  TObject header;
  // A plain object is enough, because the hook below only counts the call and clears the pointer.
  Doc->EditedHeaderFooter = &header;
  int left = 0;
  ObjectCommandHooks().LeaveHeaderFooterEditing = [&](TDoc& D) {
    ++left;
    D.EditedHeaderFooter = nullptr;
  };
  auto* form = make<TEbookForm>();
  form->Init(*Doc, meta());
  form->CoverCmbBx->SetItemIndex(1);
  EXPECT_TRUE(form->ApplyCover());
  form->Free();
  // The fixture does not save these hooks, and the lambda refers to local variables of this test,
  // so it has to be removed here.
  ObjectCommandHooks().LeaveHeaderFooterEditing = nullptr;
  EXPECT_EQ(left, 1);
  std::int32_t par = -1;
  // FindBookCover returns the picture and writes its paragraph into par. The bookmark was laid
  // over the picture where it stands, so par is still 1.
  EXPECT_NE(FindBookCover(*Doc, par), nullptr);
  EXPECT_EQ(par, 1);
  const auto covers = FindAvailableCovers(*Doc);
  ASSERT_EQ(covers.size(), 1u);
  EXPECT_TRUE(covers[0].Current);

  // The next dialog starts on it; "(None)" leaves an empty bookmark and no cover.
  form = make<TEbookForm>();
  form->Init(*Doc, meta());
  // The cover is recognised from the document alone, as this is a new form: entry 1 is the picture
  // again.
  EXPECT_EQ(form->CoverCmbBx->GetItemIndex(), 1);
  EXPECT_FALSE(form->ApplyCover());  // unchanged: nothing to do
  form->CoverCmbBx->SetItemIndex(0);
  EXPECT_TRUE(form->ApplyCover());
  form->Free();
  EXPECT_EQ(FindBookCover(*Doc, par), nullptr);
  // Choosing "(None)" keeps the bookmark but finds no cover through it, so the search has to cope
  // with a bookmark that holds no picture.
  ASSERT_NE(FindBookmark(*Doc, u"_ebook_cover"), nullptr);
  form = make<TEbookForm>();
  form->Init(*Doc, meta());
  EXPECT_EQ(form->CoverCmbBx->GetItemIndex(), 0);

  // A file: a centred first paragraph in the Normal style holding the fitted picture.
  const std::string file = writePng(Dir / "front.png", 60, 80, 0.2, 0.2, 0.8);
  ASSERT_TRUE(form->AddCoverFile(file));
  EXPECT_TRUE(form->ApplyCover());
  form->Free();
  // Unlike the bookmark changes, a file adds a paragraph. It goes in at 0 and moves the document's
  // own paragraphs down by one.
  EXPECT_EQ(Doc->GetStoryLastPar(StoryMain), parsBefore + 1);
  EXPECT_EQ(Doc->GetPar(0)->ParFormat().Alignment, 1);
  EXPECT_EQ(Doc->GetPar(0)->ParFormat().StyleIndex, 0);
  TDocObject* cover = FindBookCover(*Doc, par);
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(par, 0);
  EXPECT_TRUE(cover->Params->ZoomToFitPage);

  // Each change is one undo step.
  Doc->UndoStep(true);
  EXPECT_EQ(Doc->GetStoryLastPar(StoryMain), parsBefore);
  EXPECT_EQ(FindBookCover(*Doc, par), nullptr);
  // The steps come back in reverse: the first undo removed the file's paragraph and returned to
  // the empty bookmark, this one returns the bookmark over the picture, and the next removes the
  // bookmark altogether.
  Doc->UndoStep(true);
  EXPECT_NE(FindBookCover(*Doc, par), nullptr);
  Doc->UndoStep(true);
  EXPECT_EQ(FindBookmark(*Doc, u"_ebook_cover"), nullptr);
}

TEST_F(EbookForms, ThePreviewWritesATemporaryBookAndLeavesTheDocumentAsItWas) {
  loadWithPicture();
  std::vector<std::string> opened;
  bool reader = false;
  // Captured by reference, so setting reader to true later changes the answer without installing
  // the hook again.
  EbookFormHooks().HasReader = [&] { return reader; };
  EbookFormHooks().OpenInReader = [&](const std::string& File) {
    opened.push_back(File);
    // The file has to be complete when the reader is started: file_size throws if it does not
    // exist, and an empty book counts as a failed start.
    return fs::file_size(File) > 0;
  };
  auto* form = make<TEbookForm>();
  form->Init(*Doc, meta());
  form->CoverCmbBx->SetItemIndex(1);
  const char* sorry =
      "Sorry, but Quillora cannot detect an EPUB reader in your system, or there are problems with running it.";
  form->PreviewBtnClick(nullptr);
  EXPECT_EQ(Host.Shown, std::vector<std::string>{sorry});
  EXPECT_TRUE(opened.empty());

  reader = true;
  Host.Shown.clear();
  form->PreviewBtnClick(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]).extension(), ".epub");
  EXPECT_TRUE(Host.Shown.empty());
  // The cover chosen for the preview was taken back, with no redo left.
  EXPECT_EQ(FindBookmark(*Doc, u"_ebook_cover"), nullptr);
  // Building the preview applies the chosen cover for a moment. Taking it back has to drop the
  // redo step too, or Redo would bring in a cover the user never confirmed. No undo step may
  // remain either.
  EXPECT_FALSE(Doc->CanRedo());
  EXPECT_FALSE(Doc->CanUndo());
  form->Free();
}

TEST_F(EbookForms, MarginsAreCheckedInOrderAndStoredWithADot) {
  auto* form = make<TEbookPgMargForm>();
  form->Fill();
  EXPECT_EQ(form->UnitCmbBx->GetItemIndex(), 2);
  EXPECT_EQ(form->UnitCmbBx->Items->GetCount(), 6);
  // A decimal comma is accepted and comes out as a dot: "1,5" is stored as "1.5".
  form->TopEdt->SetText("1,5");
  form->LeftEdt->SetText("abc");
  form->RightEdt->SetText("-1");
  EXPECT_EQ(click(form, dbOK), 0);
  // Two margins are wrong but only one message appears, so checking stops at the first bad field.
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"The specified number is invalid."});
  form->LeftEdt->SetText("2");
  EXPECT_EQ(click(form, dbOK), 0);  // the right margin is still negative
  // Zero is allowed; only a negative or unreadable number is refused.
  form->RightEdt->SetText("0");
  EXPECT_EQ(click(form, dbOK), 1);
  // The unit is stored as the index in its list. Moving it from 2 to 4 here leaves the numbers as
  // typed.
  form->UnitCmbBx->SetItemIndex(4);
  form->Store();
  EXPECT_EQ(Options.LoadSave.EbookMargT, "1.5");
  EXPECT_EQ(Options.LoadSave.EbookMargL, "2");
  EXPECT_EQ(Options.LoadSave.EbookMargR, "0");
  EXPECT_EQ(Options.LoadSave.EbookMargUnit, 4);
  form->Free();
}

TEST_F(EbookForms, TheExceptionListJoinsTheFontsAndTheStoredNames) {
  // The names are given out of order on purpose, as the form is expected to sort the joined list.
  EbookFormHooks().FontNames = [] { return std::vector<std::string>{"Verdana", "Arial", "Courier New"}; };
  // Two bars separate the names. "Courier New" is both installed and stored and must be listed
  // once; "Gone Font" is only stored and must still be shown, ticked.
  Options.LoadSave.EbookFntEmbedEx = "Courier New||Gone Font";
  auto* form = make<TEbookEmbedForm>();
  form->Fill();
  std::vector<std::string> names;
  std::vector<bool> ticked;
  for (std::int32_t i = 0; i < form->LstBx->Items->GetCount(); ++i) {
    names.push_back(form->LstBx->Items->Get(i));
    ticked.push_back(form->LstBx->GetChecked(i) != 0);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Arial", "Courier New", "Gone Font", "Verdana"}));
  EXPECT_EQ(ticked, (std::vector<bool>{false, true, true, false}));
  // Row 2 is "Gone Font" and row 3 is "Verdana". Only ticked names are stored, so the first leaves
  // the string and the second enters it after "Courier New".
  form->LstBx->SetChecked(2, 0);
  form->LstBx->SetChecked(3, 1);
  form->Store();
  EXPECT_EQ(Options.LoadSave.EbookFntEmbedEx, "Courier New||Verdana");
  form->Free();
}

TEST(EbookReader, FoundThroughTheDesktopsAssociations) {
  const fs::path root = testsupport::TempDir("ebookreader");
  const fs::path config = root / "config", data = root / "data", apps = data / "applications";
  fs::create_directories(config);
  fs::create_directories(apps);
  // The values are copied into strings because a later setenv may invalidate what getenv returned.
  // An empty string also stands for an unset variable, which the restore loop then unsets.
  const std::string saved[4] = {std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "",
                                std::getenv("XDG_CONFIG_DIRS") ? std::getenv("XDG_CONFIG_DIRS") : "",
                                std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "",
                                std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : ""};
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // These two lists point at a folder that is never created, so the desktop files installed on the
  // machine cannot influence the answer.
  setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before the next line searches for it.
  std::ofstream(apps / "viewer.desktop") << "[Desktop Entry]\nName=Viewer\nMimeType=image/png;application/pdf;\n";
  EXPECT_FALSE(HasEbookReader());
  std::ofstream(apps / "reader.desktop") << "[Desktop Entry]\nName=Reader\nMimeType=application/epub+zip;\n";
  EXPECT_TRUE(HasEbookReader());
  // With this file gone, only the entry in mimeapps.list can produce a match.
  fs::remove(apps / "reader.desktop");
  std::ofstream(config / "mimeapps.list") << "[Default Applications]\napplication/epub+zip=books.desktop\n";
  // No books.desktop exists in the applications folder, so the default association is enough by
  // itself. The answer changed three times in one process, which means that it is not remembered
  // between calls.
  EXPECT_TRUE(HasEbookReader());
  const char* names[4] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
  for (int i = 0; i < 4; ++i)
    if (saved[i].empty()) unsetenv(names[i]);
    else setenv(names[i], saved[i].c_str(), 1);
}

TEST_F(EbookForms, TheWebPageDialogFillsFromTheDocumentAndTheOptions) {
  load("{\\rtf1\\ansi\\pard\\par\\pard My first page. More text.\\par}");
  Options.SaveAsWeb.KWrds = "alpha, beta";
  Options.SaveAsWeb.Author = "Pat";
  Options.SaveAsWeb.SepFldr = 0;
  auto* form = make<TSaveAsWebForm>();
  const std::string page = (Dir / "Book.htm").string();
  form->Init(*Doc, page);
  EXPECT_EQ(form->GetText(), "Save As Web Page");
  EXPECT_EQ(form->HTMLFileNameEdt->GetText(), page);
  // The first paragraph is empty and is skipped; the title is the first sentence of the next one,
  // without its full stop.
  EXPECT_EQ(form->TitleEdt->GetTextW(), u"My first page");
  EXPECT_EQ(form->KeywordsEdt->GetTextW(), u"alpha, beta");
  EXPECT_EQ(form->AuthorEdt->GetTextW(), u"Pat");
  EXPECT_FALSE(form->SepFldrChkBx->ReadChecked());
  EXPECT_EQ(form->SelectedColor(), NoBackgroundColor);
  EXPECT_EQ(form->PictEdit->GetText(), "(None)");
  EXPECT_FALSE(form->ClearPictBtn->ReadEnabled());

  // Choices go to the options at once.
  form->SepFldrChkBx->WriteChecked(true);
  EXPECT_EQ(Options.SaveAsWeb.SepFldr, 1);
  auto* box = dynamic_cast<TColorPalComboBox*>(form->BkColorCmbBx);
  ASSERT_NE(box, nullptr);
  box->DropDown();
  ASSERT_GT(box->Pal->ColorButtons.size(), 2u);
  // Clicking goes through the palette's own handler, so this covers the whole path from the button
  // to the option.
  box->Pal->ColorClick(box->Pal->ColorButtons[2]);
  EXPECT_EQ(Options.SaveAsWeb.BkClr, form->SelectedColor());
  EXPECT_NE(Options.SaveAsWeb.BkClr, NoBackgroundColor);
  const std::string picture = writePng(Dir / "tile.png", 16, 16, 0.9, 0.9, 0.5);
  WebPageFormHooks().RunOpenPictureDialog = [&](std::string& Name) {
    EXPECT_EQ(Name, "");
    Name = picture;
    return true;
  };
  form->BrowsePictBtnClick(nullptr);
  EXPECT_EQ(Options.SaveAsWeb.BkImg, picture);
  EXPECT_EQ(form->PictEdit->GetText(), picture);
  EXPECT_TRUE(form->ClearPictBtn->ReadEnabled());

  // Keywords and author are remembered; the title goes only to the page.
  form->KeywordsEdt->SetTextW(u"gamma");
  form->TitleEdt->SetTextW(u"Other \"title\"");
  form->SaveBtnClick(nullptr);
  EXPECT_EQ(form->ModalResult, 1);
  EXPECT_EQ(Options.SaveAsWeb.KWrds, "gamma");
  // The title is kept with its quotes unescaped, as plain text for the head of the page that will
  // be written.
  EXPECT_EQ(WebPage().Title, u"Other \"title\"");

  // A background picture that vanished keeps the dialog open.
  fs::remove(picture);
  // The successful save left 1 here, which would hide the refusal expected next.
  form->ModalResult = 0;
  form->SaveBtnClick(nullptr);
  EXPECT_EQ(form->ModalResult, 0);
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"Cannot open file \"" + picture + "\"."});
  form->ClearPictBtnClick(nullptr);
  EXPECT_TRUE(Options.SaveAsWeb.BkImg.empty());
  EXPECT_EQ(form->PictEdit->GetText(), "(None)");
  form->Free();
}

// The colour box is the palette combo box: "(None)" above the palette's
// colours, "More Colors..." and "Customize...". "(None)" writes no page
// colour, a palette colour writes it.
TEST_F(EbookForms, TheWebPageColourBoxIsThePaletteWithNone) {
  load("{\\rtf1\\ansi\\pard Coloured page.\\par}");
  auto* form = make<TSaveAsWebForm>();
  form->Init(*Doc, (Dir / "Colour.htm").string());
  auto* box = dynamic_cast<TColorPalComboBox*>(form->BkColorCmbBx);
  ASSERT_NE(box, nullptr);
  TColorPal& pal = *box->Pal;
  EXPECT_EQ(pal.ShowSpecial1, 1);
  EXPECT_EQ(pal.ShowSpecial2, 0);
  EXPECT_EQ(pal.SpecialItems[0].Caption, "(None)");
  EXPECT_EQ(pal.SpecialItems[0].Color, 0x80000000u);
  EXPECT_EQ(pal.SpecialItems[0].SwatchColor, static_cast<std::uint32_t>(clWindow));
  box->DropDown();
  EXPECT_TRUE(box->PopupForm->Visible);
  // The list has one entry more than this, the automatic colour marker at its front, which takes
  // no button.
  ASSERT_EQ(pal.ColorButtons.size(), DefaultColorPalette.size());
  EXPECT_TRUE(pal.SpecialItems[0].Button->Down);
  EXPECT_EQ(pal.MoreColorsButton->GetText(), "More Colors...");

  // Writes the page again on each call, over the same file, so every check below sees the options
  // of that moment.
  auto written = [&]() {
    const std::string file = (Dir / "Colour.htm").string();
    EXPECT_TRUE(form->WritePage(file));
    return testsupport::ReadFile(file);
  };
  // A palette colour (dark green, 0, 100, 0).
  TSpeedButton* green = pal.ColorButtons[8];
  // A button carries its colour in Tag. 0x64 is 100, and as red and blue are both 0 this value
  // reads the same in either byte order.
  ASSERT_EQ(static_cast<std::uint32_t>(green->Tag), 0x006400u);
  pal.ColorClick(green);
  EXPECT_FALSE(box->PopupForm->Visible);
  EXPECT_EQ(Options.SaveAsWeb.BkClr, 0x006400);
  EXPECT_EQ(form->SelectedColor(), 0x006400);
  EXPECT_NE(written().find("<body bgcolor=#006400"), std::string::npos);
  // "(None)".
  box->DropDown();
  pal.ColorClick(pal.SpecialItems[0].Button);
  EXPECT_EQ(Options.SaveAsWeb.BkClr, NoBackgroundColor);
  // The attribute has to be missing altogether, not written with some neutral colour.
  EXPECT_EQ(written().find("bgcolor"), std::string::npos);
  // A colour the palette lacks shows as the custom cell when the box drops down.
  Options.SaveAsWeb.BkClr = 0x123456;
  // The option was changed behind the form's back, so the form has to be told to show it.
  form->ShowBackground();
  EXPECT_EQ(form->SelectedColor(), 0x123456);
  box->DropDown();
  EXPECT_TRUE(pal.Layout.Custom);
  box->PopupForm->Hide();
  form->Free();
}

// Cancelling the dialog puts the page colour chosen in it back.
TEST_F(EbookForms, CancellingTheWebPageDialogRestoresTheColour) {
  load("{\\rtf1\\ansi\\pard Cancelled page.\\par}");
  Options.SaveAsWeb.BkClr = 0x80C0F0;
  // The fixture saves the form hooks but not these command hooks, so the test puts them back
  // itself.
  const TWebPageCommandHooks saved = WebPageCommandHooks();
  bool written = false;
  std::int32_t chosen = 0;
  WebPageCommandHooks().RunSaveDialog = [](std::string&) { return true; };
  // The real dialog runs here; only the file dialog before it and the writer after it are
  // replaced.
  WebPageCommandHooks().RunWebPageForm = RunWebPageForm;
  WebPageCommandHooks().WritePage = [&](TDoc&, const std::string&) {
    written = true;
    return true;
  };
  // SaveAsWebPageCommand does not return until its dialog is closed, so the dialog has to be
  // operated from inside the message loop. The handler looks for the page form among the open ones
  // and waits until it is visible.
  App->OnIdle = [&]() {
    for (TForm* f : App->Forms)
      if (auto* page = dynamic_cast<TSaveAsWebForm*>(f); page && page->Visible) {
        App->OnIdle = nullptr;
        auto* box = dynamic_cast<TColorPalComboBox*>(page->BkColorCmbBx);
        box->DropDown();
        box->Pal->ColorClick(box->Pal->ColorButtons[0]);
        chosen = Options.SaveAsWeb.BkClr;
        // A result of 2 ends the dialog as Cancel does.
        page->ModalResult = 2;
        return;
      }
  };
  SaveAsWebPageCommand(*Doc);
  // Clears the handler even if the dialog never appeared, since it refers to local variables of
  // this test.
  App->OnIdle = nullptr;
  WebPageCommandHooks() = saved;
  EXPECT_EQ(chosen, 0);  // black, the palette's first colour
  EXPECT_EQ(Options.SaveAsWeb.BkClr, 0x80C0F0);
  EXPECT_FALSE(written);
}

TEST_F(EbookForms, TheBrowserPreviewWritesThePageIntoAFreshFolder) {
  load("{\\rtf1\\ansi\\pard Preview me.\\par}");
  std::vector<std::string> opened;
  WebPageFormHooks().OpenInBrowser = [&](const std::string& File) { opened.push_back(File); };
  auto* form = make<TSaveAsWebForm>();
  form->Init(*Doc, (Dir / "Shown.htm").string());
  form->PagePreviewBtnClick(nullptr);
  // The second preview is what shows the clean-up: it makes its own folder and deletes the one
  // from the first.
  form->PagePreviewBtnClick(nullptr);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(fs::path(opened[1]).filename(), "Shown.htm");
  EXPECT_FALSE(fs::exists(opened[0])) << "the previous preview's folder is deleted";
  std::ifstream in(opened[1]);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("Preview me."), std::string::npos);
  // The title comes from the text of the document, cut before the full stop.
  EXPECT_NE(html.find("<title>Preview me</title>"), std::string::npos) << html.substr(0, 400);
  // The head was this page's: the next page has none.
  EXPECT_TRUE(WebPage().Title.empty());
  // A preview must leave no file at the destination named in the form, and must not rename the
  // document after the page.
  EXPECT_FALSE(fs::exists(Dir / "Shown.htm"));
  EXPECT_EQ(Doc->FileName, (Dir / "Book.rtf").string());
  form->Free();
  // The last preview folder is kept for the browser, so the test removes it through the static
  // member that remembers it.
  fs::remove_all(TSaveAsWebForm::PreviewFolder);
}

// How the two dialogs look: the book's with its metadata and the fonts
// list, the page's with a coloured background preview.
TEST_F(EbookForms, BothDialogsLookGolden) {
  load("{\\rtf1\\ansi\\pard Golden page.\\par}");
  auto* book = make<TEbookForm>();
  book->Init(*Doc, meta());
  book->Show();
  // The messages are pumped after Show and again after Repaint, so that pending layout and
  // painting are finished before the pixels are read.
  PumpPendingMessages();
  book->Repaint();
  PumpPendingMessages();
  cairo_surface_t* pixels = GetWindowPixels(book->Handle);
  ASSERT_NE(pixels, nullptr);
  golden::Expect(pixels, "ebook-dialog.png");
  book->Free();

  Options.SaveAsWeb.BkClr = 0x80C0F0;
  Options.SaveAsWeb.KWrds = "gold";
  auto* page = make<TSaveAsWebForm>();
  // A fixed path rather than one under Dir: the form shows this name in an edit, and a temporary
  // folder would change the picture from run to run.
  page->Init(*Doc, "/pages/Golden.htm");
  page->Show();
  PumpPendingMessages();
  page->Repaint();
  PumpPendingMessages();
  pixels = GetWindowPixels(page->Handle);
  ASSERT_NE(pixels, nullptr);
  golden::Expect(pixels, "webpage-dialog.png");
  page->Free();
}
