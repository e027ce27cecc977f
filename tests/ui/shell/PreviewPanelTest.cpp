// The file dialogs' preview: when a file is read again, what the modes show,
// the picture fitting, and the preview inside the Open dialog. With
// QUILLORA_PREVIEW_PNG set to a folder the painted previews are written
// there to be looked at.
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "files/SaveCommands.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/commands/EditCommands.h"
#include "files/DocFormats.h"
#include "files/SaveDriver.h"
#include "files/LoadDriver.h"
#include "files/Encryption.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/FileCommands.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/DocPreviewer.h"
#include "ui/shell/PreviewPanel.h"
#include "ui/shell/PreviewWindows.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/forms/ScrollingWinControl.h"
#include "core/graphics/Bitmap.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/window/WindowExtras.h"

namespace fs = std::filesystem;

namespace {

// The surface, the size given to ShowFile and the one-screen steps of the scroll test all use this
// pair, so the layout and the pixels compared always have the same size.
constexpr int PanelWidth = 300, PanelHeight = 400;

// The share of pixels that are not the most common colour: how much is drawn.
double inkShare(cairo_surface_t* S) {
  // Drawing still pending in cairo must reach the memory before the bytes are read directly.
  cairo_surface_flush(S);
  const int w = cairo_image_surface_get_width(S), h = cairo_image_surface_get_height(S);
  const int stride = cairo_image_surface_get_stride(S);
  const unsigned char* data = cairo_image_surface_get_data(S);
  // Rows lie stride bytes apart, which may be more than w * 4, so the row offset must come from
  // the stride; a pixel is four bytes because the surface is ARGB32.
  const auto at = [&](int x, int y) { return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4); };
  // The bottom right pixel serves as the background, so the share is meaningful only for drawings
  // that leave that corner empty.
  const std::uint32_t background = at(w - 1, h - 1);
  int ink = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink += at(x, y) != background;
  return static_cast<double>(ink) / (w * h);
}

// Starts the shell for each test and gives it one surface to paint on. The tests go through
// show(), which chooses the file, paints and reports in one step; whatever was painted before is
// lost unless the test copied it.
class PreviewPanelTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Start({"-dss", "-n"}));
    Pump();
    Pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PanelWidth, PanelHeight);
    Sample = (testsupport::SharedDir() / "corpus/rtf/phprtflite/footnotes.rtf").string();
  }
  void TearDown() override {
    // The surface goes before the shell is torn down. If SetUp stopped at its assertion, Pixels is
    // still nullptr, which cairo_surface_destroy accepts.
    cairo_surface_destroy(Pixels);
    ShellTest::TearDown();
  }
  // Passes the file and the panel size to the panel, then paints at once, so loading and drawing
  // are both done when it returns. The result is Paint's own; whether the file could be shown is
  // read from Panel.Valid.
  bool show(TFilePreviewPanel& Panel, const std::string& File, const char* DumpName) {
    Panel.ShowFile(File, PanelWidth, PanelHeight);
    const bool painted = Panel.Paint(Pixels);
    // The picture is written whether or not Paint succeeded, and a DumpName used twice keeps only
    // the last painting.
    if (const char* dir = std::getenv("QUILLORA_PREVIEW_PNG"))
      cairo_surface_write_to_png(Pixels, (fs::path(dir) / DumpName).c_str());
    return painted;
  }
  cairo_surface_t* Pixels = nullptr;
  // A file of the shared corpus, which may be absent: tests that read it start with
  // SKIP_WITHOUT_CORPUS.
  std::string Sample;
};

// Both sides are divided by the larger of W / AreaW and H / AreaH. For 400x100 in 200x200 the
// ratios are 2 and 0.5, so it becomes 200x50; for 100x800 the height decides with 4, giving
// 25x200. 1000x1 is divided by 5, which would leave no height, so the least side of 2 applies. A
// picture that already fits is not enlarged.
TEST(PictureFitting, SmallPicturesKeepTheirSizeLargeOnesShrinkByTheLargerRatio) {
  struct TCase {
    int W, H, AreaW, AreaH, FitW, FitH;
    bool Scaled;
  } cases[] = {
      {100, 50, 200, 200, 100, 50, false},
      {400, 100, 200, 200, 200, 50, true},
      {100, 800, 200, 200, 25, 200, true},
      {1000, 1, 200, 200, 200, 2, true},  // never thinner than 2 pixels
  };
  for (const TCase& c : cases) {
    const TFittedSize s = FitPictureToArea(c.W, c.H, c.AreaW, c.AreaH);
    EXPECT_EQ(s.Width, c.FitW) << c.W << "x" << c.H;
    EXPECT_EQ(s.Height, c.FitH) << c.W << "x" << c.H;
    EXPECT_EQ(s.Scaled, c.Scaled) << c.W << "x" << c.H;
  }
}

// Six lines are there in any case. A LastModified later than Created adds the seventh, and a name
// adds the eighth; equal dates count as unmodified.
TEST(PropertyPreview, ModificationLinesOnlyForAChangedDocument) {
  TDocProps props;
  props.Title = u"Plan";
  props.Created = 46000.5;
  auto lines = PropertyLines(props);
  // The size is asserted, not just expected, because the lines are indexed next.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], (std::pair<std::string, std::string>{"Title:", "Plan"}));
  EXPECT_EQ(lines[3], (std::pair<std::string, std::string>{"Keywords:", ""})) << "shown as (None)";
  EXPECT_FALSE(lines[5].second.empty());
  props.LastModified = props.Created;
  EXPECT_EQ(PropertyLines(props).size(), 6u) << "never modified";
  props.LastModified = 46001.25;
  EXPECT_EQ(PropertyLines(props).size(), 7u) << "modified, by nobody named";
  props.LastModifiedBy = u"Ann";
  lines = PropertyLines(props);
  // Both extra lines follow the six fixed ones, so the earlier indexes stay the same.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6].first, "Last modified on:");
  EXPECT_EQ(lines[7], (std::pair<std::string, std::string>{"Last modified by:", "Ann"}));
}

// Loads counts the readings. It must stand still for the same path and mode and grow by one when
// the mode changes; after that come names that cannot be previewed.
TEST_F(PreviewPanelTest, AFileIsReadAgainOnlyWhenItOrTheModeChanged) {
  SKIP_WITHOUT_CORPUS(Sample);
  const fs::path dir = testsupport::TempDir("preview-reload");
  const std::string file = (dir / "a.rtf").string();
  // The test deletes its file later, so it works on a copy and leaves the corpus alone.
  fs::copy_file(Sample, file);
  // The panel keeps a pointer to this variable, so it is declared first and outlives the panel.
  std::uint8_t mode = pmReadable;
  TFilePreviewPanel panel;
  panel.ModeSetting = &mode;
  show(panel, file, "readable.png");
  EXPECT_EQ(panel.Loads, 1);
  EXPECT_TRUE(panel.Valid);
  show(panel, file, "readable.png");
  EXPECT_EQ(panel.Loads, 1) << "the same file is not read twice";
  panel.SetMode(pmPageLayout);
  EXPECT_EQ(mode, pmPageLayout) << "the mode is written to the setting in effect";
  show(panel, file, "pages.png");
  EXPECT_EQ(panel.Loads, 2);
  fs::remove(file);
  show(panel, file, "deleted.png");
  EXPECT_FALSE(panel.Valid) << "a deleted file shows (None)";
  // A wildcard, a folder and an empty name, as a file dialog may hand over while nothing definite
  // is chosen.
  for (const std::string& name : {(dir / "*.rtf").string(), dir.string(), std::string()}) {
    show(panel, name, "none.png");
    EXPECT_FALSE(panel.Valid) << name;
  }
  // Written past SetMode on purpose: the panel must read the mode through its pointer when it
  // paints.
  mode = pmNone;
  EXPECT_FALSE(panel.Paint(Pixels)) << "mode 0 shows no preview";
}

TEST_F(PreviewPanelTest, EachModeDrawsTheDocument) {
  SKIP_WITHOUT_CORPUS(Sample);
  for (std::uint8_t m : {pmReadable, pmPageLayout, pmProperties}) {
    std::uint8_t mode = m;
    // A new panel each round, so no document loaded for one mode is carried into the next.
    TFilePreviewPanel panel;
    panel.ModeSetting = &mode;
    const std::string name = "mode" + std::to_string(m) + ".png";
    ASSERT_TRUE(show(panel, Sample, name.c_str()));
    EXPECT_TRUE(panel.Valid);
    // Of the 300 x 400 = 120000 pixels, more than 600 must differ from the background.
    EXPECT_GT(inkShare(Pixels), 0.005) << "mode " << int(m) << " drew something";
  }
}

// The goal width of 11520 twips is 8 inches, or 768 pixels at 96 an inch, so the picture must
// shrink to roughly 39 percent to fit 300 pixels. Its one-pixel bitmap does not matter; the goal
// size sets how large it is shown.
TEST_F(PreviewPanelTest, TheReadablePreviewFitsWidePicturesToThePanel) {
  // A picture 8 inches wide in a panel of 300 pixels.
  const fs::path dir = testsupport::TempDir("preview-wide-picture");
  const std::string file = (dir / "wide.rtf").string();
  static const char png[] =
      "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763f8cfc0000003010100"
      "18dd8db00000000049454e44ae426082";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the panel reads it.
  std::ofstream(file) << "{\\rtf1\\ansi Before{\\pict\\pngblip\\picw1\\pich1\\picwgoal11520\\pichgoal1440 " << png
                      << "}After\\par}";
  std::uint8_t mode = pmReadable;
  TFilePreviewPanel panel;
  panel.ModeSetting = &mode;
  show(panel, file, "wide-picture.png");
  ASSERT_TRUE(panel.Valid);
  TDoc& doc = *panel.PreviewDoc();
  // Without this check the Get(0) further down could reach for an object that is not there.
  ASSERT_GT(doc.Objects->Count, 0);
  std::int32_t margin = 0, width = 0;
  GetDraftMetrics(doc, margin, width);
  // Draft widths are in twips, so the panel width is converted first: 300 pixels at 96 an inch are
  // 4500 twips.
  EXPECT_LE(width, doc.Pixels96ToTwips(PanelWidth)) << "the text is no wider than the panel";
  std::int32_t sx = 0, sy = 0;
  doc.Objects->Get<TDocObject>(0)->GetScale(sx, sy);
  // The scale is in percent; below 100 means the picture was shrunk, and equal values mean it was
  // not distorted.
  EXPECT_LT(sx, 100);
  EXPECT_EQ(sx, sy) << "in proportion";
}

// Drives the real Open dialog through the scripted chooser of the headless backend, then looks at
// what the dialog requested and which previews were painted.
TEST_F(PreviewPanelTest, TheOpenDialogPreviewsTheSelectedFile) {
  SKIP_WITHOUT_CORPUS(Sample);
  auto& backend = *HeadlessBackend();
  backend.FileChooserScript = {[&](THeadlessBackend::TScriptedChooser& c) {
    c.ChangeFolder(fs::path(Sample).parent_path().string());
    // The name is given without its folder, so the script has to enter the folder first.
    c.Select({fs::path(Sample).filename().string()});
  }};
  TOpenChoice choice;
  // The script only selects and never accepts, so the dialog ends without a choice.
  EXPECT_FALSE(RunOpenDocumentDialog(choice));
  auto* chooser = backend.LastFileChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->Request.Preview);
  ASSERT_EQ(chooser->PreviewsPainted.size(), 1u);
  EXPECT_EQ(chooser->PreviewsPainted[0], Sample);
  EXPECT_EQ(chooser->Request.PreviewChoices.size(), 4u);
  EXPECT_EQ(chooser->Request.PreviewButtonLabel, u"Preview");
}

// First the panel alone: the position is held between 0 and the extent less one panel height. Then
// the same document in the Open dialog, where the chooser's scroll bar has to follow the same
// limits.
TEST_F(PreviewPanelTest, ThePreviewScrollsThroughTheDocument) {
  // Eighty numbered lines: several screens of the panel.
  const std::string longer = (testsupport::TempDir("preview-scroll") / "long.rtf").string();
  {
    // The inner block closes the stream, so all eighty lines are on disk before the first preview.
    std::ofstream out(longer);
    out << "{\\rtf1\\ansi ";
    for (int i = 1; i <= 80; ++i) out << "Line " << i << "\\par ";
    out << "}";
  }
  std::uint8_t mode = pmReadable;  // one tall page
  TFilePreviewPanel panel;
  panel.ModeSetting = &mode;
  ASSERT_TRUE(show(panel, longer, "scroll-top.png"));
  const std::int32_t extent = panel.ScrollExtent();
  ASSERT_GT(extent, PanelHeight) << "more than one screen";
  // A copy of the pixels, since the next show() paints over the same surface.
  const std::string top(reinterpret_cast<const char*>(cairo_image_surface_get_data(Pixels)),
                        static_cast<std::size_t>(cairo_image_surface_get_stride(Pixels)) * PanelHeight);
  panel.ScrollTo(extent);
  EXPECT_EQ(panel.ScrollPosition, extent - PanelHeight) << "never beyond the end";
  // Showing the same file again in the same mode must keep the scroll position, or this painting
  // would equal the first.
  ASSERT_TRUE(show(panel, longer, "scroll-end.png"));
  const std::string end(reinterpret_cast<const char*>(cairo_image_surface_get_data(Pixels)), top.size());
  EXPECT_NE(top, end) << "another part of the document is shown";
  panel.ScrollTo(-5);
  EXPECT_EQ(panel.ScrollPosition, 0);
  mode = pmProperties;
  // Makes the panel drop what it has loaded, so that the next show() starts afresh in the new
  // mode.
  panel.ForgetFile();
  ASSERT_TRUE(show(panel, longer, "scroll-properties.png"));
  EXPECT_EQ(panel.ScrollExtent(), 0) << "the properties do not scroll";

  // In the Open dialog the bar beside the preview gets the range, and moving
  // it paints the preview again.
  Options.Internal.OpenDlgPreview = pmReadable;
  auto& backend = *HeadlessBackend();
  int maxShown = 0, pageShown = 0;
  std::size_t paintedBefore = 0;
  // The steps run in order: the first selects the file, the second reads the range that selection
  // produced and then moves the bar. They write to locals by reference, which therefore have to
  // live until the dialog returns.
  backend.FileChooserScript = {[&](THeadlessBackend::TScriptedChooser& c) {
                                 c.ChangeFolder(fs::path(longer).parent_path().string());
                                 c.Select({fs::path(longer).filename().string()});
                               },
                               [&](THeadlessBackend::TScriptedChooser& c) {
                                 maxShown = c.PreviewScrollMax;
                                 pageShown = c.PreviewScrollPage;
                                 paintedBefore = c.PreviewsPainted.size();
                                 // Asks for the full maximum, which is beyond the last position;
                                 // the bar is expected to stop one page earlier, at maxShown -
                                 // pageShown.
                                 c.ScrollPreview(c.PreviewScrollMax);
                               }};
  TOpenChoice choice;
  RunOpenDocumentDialog(choice);
  auto* chooser = backend.LastFileChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->Request.PreviewScrollBar);
  EXPECT_GT(maxShown, pageShown);
  EXPECT_EQ(pageShown, chooser->Request.PreviewHeight);
  EXPECT_EQ(chooser->PreviewsPainted.size(), paintedBefore + 1) << "painted again";
  EXPECT_EQ(chooser->PreviewScrollPosition, maxShown - pageShown);
}

// The first step paints the file in the readable mode, the second switches to the properties,
// hence two paintings. The option must hold the new mode even though the dialog is not accepted.
TEST_F(PreviewPanelTest, PickingAnotherWayOfPreviewKeepsItAndShowsTheFileAgain) {
  SKIP_WITHOUT_CORPUS(Sample);
  Options.Internal.OpenDlgPreview = pmReadable;
  auto& backend = *HeadlessBackend();
  backend.FileChooserScript = {[&](THeadlessBackend::TScriptedChooser& c) {
                                 c.ChangeFolder(fs::path(Sample).parent_path().string());
                                 c.Select({fs::path(Sample).filename().string()});
                               },
                               [](THeadlessBackend::TScriptedChooser& c) { c.PickPreviewChoice(pmProperties); }};
  TOpenChoice choice;
  RunOpenDocumentDialog(choice);
  auto* chooser = backend.LastFileChooser();
  ASSERT_NE(chooser, nullptr);
  // The request keeps the mode the dialog opened with; the later pick shows only in the option.
  EXPECT_EQ(chooser->Request.PreviewChoice, pmReadable);
  EXPECT_EQ(chooser->PreviewsPainted.size(), 2u) << "painted again in the new way";
  EXPECT_EQ(Options.Internal.OpenDlgPreview, pmProperties);
}

TEST_F(PreviewPanelTest, TheLargeDocumentPreviewScrollsByKeysAndItsBars) {
  const fs::path large = testsupport::SharedDir() / "corpus/rtf/phprtflite/lists.rtf";
  SKIP_WITHOUT_CORPUS(large);
  // Holds the document the form works on, so it has to outlive the form, which is freed at the end
  // of the test.
  TDocPreviewer loaded;
  ASSERT_TRUE(loaded.Load(large.string()));
  TDoc& doc = *loaded.Doc();
  doc.SetFlag(mfHidden, false);
  doc.SetFlag(mfRenderingPreview, true);
  auto* form = new TDocPreviewForm(nullptr, doc);
  form->SetBounds(0, 0, 500, 300);
  // Comes after SetBounds, because the scroll limits depend on the size of the view.
  form->ArrangeForView();
  ASSERT_GT(form->MaxScrollY(), 0) << "a page is taller than the window";
  form->HandleKey(VK_END);
  EXPECT_EQ(form->ScrollY, form->MaxScrollY());
  form->HandleKey(VK_HOME);
  EXPECT_EQ(form->ScrollY, 0);
  form->HandleKey(VK_NEXT);
  // Page Down moves nine tenths of the view, leaving a strip of the old text in sight: a view of
  // 280 would move 252. A short document stops at its end instead.
  EXPECT_EQ(form->ScrollY, std::min(form->MaxScrollY(), form->ViewHeight() * 9 / 10));
  // After the line up, less than a full page is left above, so Page Up would overshoot and has to
  // be held at 0.
  form->HandleKey(VK_UP);
  form->HandleKey(VK_PRIOR);
  EXPECT_EQ(form->ScrollY, 0) << "never above the top";

  // The bars sit beside and below the view and move with it.
  EXPECT_EQ(form->VertBar->Left, form->ViewWidth());
  EXPECT_EQ(form->HorzBar->Top, form->ViewHeight());
  EXPECT_EQ(form->VertBar->Max, form->MaxScrollY());
  EXPECT_EQ(form->VertBar->PageSize, form->ViewHeight());
  form->HandleKey(VK_END);
  EXPECT_EQ(form->VertBar->Position, form->MaxScrollY());
  // Moving a bar scrolls the pages.
  form->VertBar->WritePosition(form->MaxScrollY() / 2);
  EXPECT_EQ(form->ScrollY, form->MaxScrollY() / 2);
  // The form scrolls by moving the document's own view origin, so the two must agree.
  EXPECT_EQ(doc.ViewOrigin.Y, form->ScrollY);
  // The horizontal bar is tried only when the page is wider than the view.
  if (form->MaxScrollX() > 0) {
    form->HorzBar->WritePosition(form->MaxScrollX());
    EXPECT_EQ(form->ScrollX, form->MaxScrollX());
  }
  form->HandleKey(VK_ESCAPE);
  // 2 is the usual result of a cancelled dialog.
  EXPECT_EQ(form->ModalResult, 2);
  form->Free();
}

// The 3000 pixel picture has to come down to about 32 percent to fit 974; the other two fit and
// are not reduced.
TEST_F(PreviewPanelTest, AWidePictureOpensBelowFullSize) {
  struct TCase {
    int Width, Height, AvailableW, AvailableH;
    bool Reduced;
  } cases[] = {{3000, 600, 974, 700, true}, {300, 200, 974, 700, false}, {100, 50, 974, 700, false}};
  for (const TCase& c : cases) {
    // Declared before the form so that it is still there when the form is freed.
    TBitmap bitmap;
    bitmap.SetSize(c.Width, c.Height);
    auto* form = new TImagePreviewForm(nullptr, bitmap);
    form->FitInto(c.AvailableW, c.AvailableH);
    EXPECT_EQ(form->Zoom() < 100, c.Reduced) << c.Width;
    // The window has a least client width of 120, which wins should the space offered be narrower.
    EXPECT_LE(form->GetClientWidth(), std::max(c.AvailableW, 120));
    EXPECT_EQ(form->GetText(), "Preview (zoom: " + std::to_string(form->Zoom()) + "%)");
    form->Free();
  }
}

// The picture is 2:1, and the changed side sets the other: 600 wide gives 300 high, 100 high gives
// 200 wide. A width of 60 is raised to 120 first, and the height of 60 follows from that.
TEST_F(PreviewPanelTest, ThePictureWindowKeepsThePicturesProportionsWhenResized) {
  TBitmap bitmap;
  bitmap.SetSize(400, 200);
  auto* form = new TImagePreviewForm(nullptr, bitmap);
  form->FitInto(1000, 800);
  ASSERT_EQ(form->GetClientWidth(), 400);
  // One side dragged at a time; the other follows.
  struct TCase {
    const char* Name;
    bool Width;  // the side changed
    int Value;
    int ExpectWidth, ExpectHeight;
  } cases[] = {
      {"wider", true, 600, 600, 300},
      {"lower", false, 100, 200, 100},
      {"narrower than the least width", true, 60, 120, 60},
  };
  // One form goes through all the rows, so each starts at the size the row before left.
  for (const TCase& c : cases) {
    if (c.Width) form->WriteClientWidth(c.Value);
    else form->WriteClientHeight(c.Value);
    EXPECT_EQ(form->GetClientWidth(), c.ExpectWidth) << c.Name;
    EXPECT_EQ(form->GetClientHeight(), c.ExpectHeight) << c.Name;
    EXPECT_EQ(form->GetText(), "Preview (zoom: " + std::to_string(form->Zoom()) + "%)") << c.Name;
  }
  form->Free();
}

// Counts the password prompts. The preview asks once and its password is kept for opening the same
// file, unless something makes the dispatcher forget the previewed file in between.
TEST_F(PreviewPanelTest, AnEncryptedFileOpenedAfterItsPreviewAsksNoPasswordAgain) {
  // An encrypted file, its key made cheaply for the test.
  const fs::path dir = testsupport::TempDir("preview-password");
  const std::string file = (dir / "secret.cod").string();
  const std::string plain = (dir / "secret.rtf").string();
  std::ofstream(plain) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 {\\b Secret} letter\\par "
                          "A second paragraph of the letter.\\par}";
  {
    TDoc doc(true);
    TDocOpeningOptions o;
    o.FileName = plain;
    o.Format = dfRtf;
    ASSERT_TRUE(LoadDocument(doc, o));
    TEncryptionManager& m = GetEncryptionManager();
    doc.ConcealedPassword = m.ConcealString(u"open sesame");
    TDerivedKey key;
    ASSERT_TRUE(DerivePasswordKey(u"open sesame", key, 1, 8192));
    // The key is kept under the same concealed password the document carries, and before saving,
    // so that it is at hand when the file is written. It is moved away here and not used again.
    m.KeepKey(doc.ConcealedPassword, std::move(key));
    TDocSavingOptions s;
    s.Format = dfEncrypted;
    s.Range = MainTextRange(doc);
    // The document was loaded from the plain file; the new name turns the save to the encrypted
    // one.
    doc.FileName = file;
    ASSERT_EQ(SaveDocument(doc, s), 0);
  }
  static int asked = 0;
  // The counter is static so that the hook can use it without a capture; it therefore outlives the
  // test and needs setting back.
  asked = 0;
  const auto savedAsk = EncryptionHooks().AskOpeningPassword;
  EncryptionHooks().AskOpeningPassword = [](std::u16string& Password) {
    ++asked;
    Password = u"open sesame";
    return true;
  };
  const std::uint8_t savedReuse = Options.LoadSave.ReuseEncPass;
  // With this option at 0 the counts below show the effect of the previewed file alone.
  Options.LoadSave.ReuseEncPass = 0;
  TDocDispatcher* docs = GetDocDispatcher();
  std::uint8_t mode = pmReadable;
  struct TCase {
    const char* What;
    bool InsertBetween;  // Insert File runs between the preview and the opening
    int Asked;
  } cases[] = {{"opened right after its preview", false, 1}, {"after Insert File", true, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    asked = 0;
    {
      // The panel is gone before the document is opened, so the password must have been kept
      // outside it.
      TFilePreviewPanel panel;
      panel.ModeSetting = &mode;
      show(panel, file, "secret.png");
      ASSERT_TRUE(panel.Valid);
      // The full preview reads the file again with the same password.
      ASSERT_NE(panel.LoadFullPreview(), nullptr);
    }
    EXPECT_EQ(asked, 1) << "the preview asks, once";
    if (c.InsertBetween) EditCommandHooks().ForgetPreviewedFile();
    ASSERT_TRUE(docs->OpenDocument(file, dfDetect, 0));
    // The count includes the preview's own prompt: 1 + 0 when opened directly, 1 + 1 after Insert
    // File.
    EXPECT_EQ(asked, c.Asked);
    TDoc* opened = GetActiveDoc();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Format, dfEncrypted);
    EXPECT_TRUE(docs->PreviewedFile().empty()) << "taken once";
    // Closed so that the second row opens the file anew and does not meet the first row's
    // document.
    docs->CloseDocument(opened, true);
  }
  // The hooks and options are shared by the whole program, so later tests need the former values
  // back.
  EncryptionHooks().AskOpeningPassword = savedAsk;
  Options.LoadSave.ReuseEncPass = savedReuse;
}

// Posts the window rectangles a desktop would report during a drag and checks that the form
// corrects them to 2:1, keeping the edges that were not dragged in place.
TEST_F(PreviewPanelTest, WhileItsFrameIsDraggedThePictureWindowKeepsItsProportions) {
  TBitmap bitmap;
  bitmap.SetSize(400, 200);
  auto* form = new TImagePreviewForm(nullptr, bitmap);
  form->FitInto(1000, 800);
  form->SetBounds(100, 100, form->Width, form->Height);
  form->Show();
  Pump();
  // What the frame adds to the client on each axis, measured once the window is shown, so that
  // client sizes can be compared with window rectangles.
  const std::int32_t extraX = form->Width - form->GetClientWidth(), extraY = form->Height - form->GetClientHeight();
  auto& backend = static_cast<THeadlessBackend&>(CurrentBackend());
  // What the desktop reports of a frame dragged by an edge, one step each.
  struct TCase {
    const char* What;
    // Each row starts from the size before it. For the corner, 300x150 is pulled to 400x170; the
    // ratios are 1.33 and 1.13, the larger one wins, and the result is 400x200. In the last row
    // 400 - 350 = 50 is raised to 120.
    int DLeft, DTop, DRight, DBottom;  // the edges' moves
    int ClientW, ClientH;              // the client afterwards
    bool LeftStays, TopStays;
  } cases[] = {
      {"the right edge", 0, 0, 200, 0, 600, 300, true, true},
      {"the bottom edge", 0, 0, 0, -100, 400, 200, true, true},
      {"the left edge", 100, 0, 0, 0, 300, 150, false, true},
      {"the top-left corner, the larger ratio", -100, -20, 0, 0, 400, 200, false, false},
      {"the right edge below the least width", 0, 0, -350, 0, 120, 60, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    RECT before{};
    GetWindowRect(form->Handle, &before);
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::Configure;
    e.Surface = SurfaceOfWindow(form->Handle);
    e.Rect = RECT{before.left + c.DLeft, before.top + c.DTop, before.right + c.DRight, before.bottom + c.DBottom};
    backend.PostEvent(e);
    // The posted event only takes effect when the queue is run, so the rectangle is read after
    // this.
    Pump();
    RECT after{};
    GetWindowRect(form->Handle, &after);
    EXPECT_EQ(after.right - after.left, c.ClientW + extraX);
    EXPECT_EQ(after.bottom - after.top, c.ClientH + extraY);
    EXPECT_EQ(form->GetClientWidth(), c.ClientW);
    EXPECT_EQ(form->GetClientHeight(), c.ClientH);
    // The opposite edges stay.
    if (c.LeftStays) EXPECT_EQ(after.left, before.left);
    else EXPECT_EQ(after.right, before.right);
    // When the top edge was dragged, the height correction has to move the top, not the bottom.
    if (c.TopStays) EXPECT_EQ(after.top, before.top);
    else EXPECT_EQ(after.bottom, before.bottom);
  }
  form->Free();
}

// The last argument turns the frame off: the picture then stays at its natural size, and a scroll
// box takes the place of resizing.
TEST_F(PreviewPanelTest, WithoutAFrameThePictureKeepsItsSizeInAScrollBox) {
  TBitmap bitmap;
  bitmap.SetSize(900, 1600);
  auto* form = new TImagePreviewForm(nullptr, bitmap, false);
  form->SetBounds(0, 0, 600, 400);
  ASSERT_NE(form->Scroller, nullptr);
  // The form is not shown here, so the handle and the scroll ranges have to be made by hand, in
  // this order, before the range is read.
  form->Scroller->GetHandle();
  form->Scroller->UpdateScrollBars();
  EXPECT_EQ(form->BorderStyle, bsNone);
  EXPECT_EQ(form->Image->Width, 900) << "natural size";
  EXPECT_EQ(form->Image->Height, 1600);
  TControlScrollBar& v = *form->Scroller->VertScrollBar;
  ASSERT_GT(v.ScrollRange, 0) << "taller than the window";
  form->HandleKey(VK_DOWN);
  EXPECT_EQ(v.Position, v.Increment);
  form->HandleKey(VK_END);
  EXPECT_EQ(v.Position, v.ScrollRange);
  form->HandleKey(VK_PRIOR);
  // In this window one Page Up goes from the end to the top, and Page Down back to the end, unlike
  // the nine-tenths steps of the document preview.
  EXPECT_EQ(v.Position, 0);
  form->HandleKey(VK_NEXT);
  EXPECT_EQ(v.Position, v.ScrollRange);
  form->HandleKey(VK_HOME);
  EXPECT_EQ(v.Position, 0);
  form->HandleKey(VK_ESCAPE);
  EXPECT_EQ(form->ModalResult, 2);
  form->Free();
}

}  // namespace
