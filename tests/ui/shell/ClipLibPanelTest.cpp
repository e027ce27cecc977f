// The Clip Library page on a bare form: the folder tree, the list in its two
// modes, the empty folder, the preview panel's place, the long-name hint, the
// preview of pictures and documents, and when a press and move drag a clip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "codecs/images/PictureClasses.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/RedPng.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/shell/ClipLibPanel.h"

namespace fs = std::filesystem;

namespace {

// Puts a real clip library page on a shown form under the headless backend and runs it over a
// small library written to a temporary folder. Tests choose a folder through the tree's OnSelect
// handler, move the list with WriteItemIndex followed by SelectionChanged, and read the outcome
// from the panel, from Options.ClipLib and from hooks that record calls. The options, the hooks,
// the clip library and the registered page are shared by the whole process, so SetUp and TearDown
// bring them to a known state around each test. One test without the fixture checks the arithmetic
// that places the preview.
class ClipLibPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    InitControlsModule();
    RegisterCodecPictureFormats();
  CreateServiceBitmaps();
    Saved = Options.ClipLib;
    // Bit 0 is the thumbnails setting, so each test starts with thumbnails on; clicking the box
    // off clears it.
    Options.ClipLib.Flags = 3;
    // Bit 0 of the edit flags allows drag and drop, which the drag test needs at its start and
    // later clears.
    Options.Edit.Flags |= 0x1;
    Root = testsupport::TempDir("cliplibpanel") / "Clip Library";
    // Clears what an earlier test left behind, since the tests count folders and clips exactly.
    fs::remove_all(Root);
    Write(Root / "Letters" / "Greeting.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Hello there\\par}");
    Write(Root / "Letters" / "A rather long name for a closing paragraph.rtf", "{\\rtf1 Bye\\par}");
    fs::create_directories(Root / "Empty");
    WritePng(Root / "Images" / "Red.png");
    // Listed as a picture because of its extension, but its content cannot be decoded. It sorts
    // after Red.png, so it is item 1 of "Images".
    Write(Root / "Images" / "Torn.png", "not a picture");
    WritePng(Root / "Symbols" / "Dot.png");
    // The library is shared, so the old one goes first; the override has to be in place before
    // Rescan, or the scan would read another root.
    FreeClipLibrary();
    GetClipLibrary().RootOverride = Root.string();
    GetClipLibrary().Rescan();
    Form = new TForm(nullptr);
    Form->SetBounds(50, 50, 300, 700);
    Form->SetClientSize(260, 640);
    // The form owns the page, so freeing the form in TearDown frees the page too.
    Panel = new TClipLibPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(0, 0, 260, 640);
    Form->Show();
    PumpPendingMessages();
    Panel->BuildFolderTree();
    Panel->Layout(260, 640);
  }
  // The hooks go first because they hold lambdas that refer to local variables of the test, which
  // are gone by now. The form goes before the library, since the page's selected folder is an
  // object of that library.
  void TearDown() override {
    ClipLibPanelHooks() = TClipLibPanelHooks{};
    Form->Free();
    PumpPendingMessages();
    EXPECT_EQ(ClipLibPage(), nullptr) << "a freed page stays registered";
    FreeClipLibrary();
    FreeInlinePreviewCache();
    DoneControlsModule();
    Options.ClipLib = Saved;
  }
  void Write(const fs::path& File, const std::string& Text) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << Text;
  }
  void WritePng(const fs::path& File) {
    fs::create_directories(File.parent_path());
    // sizeof gives the length of the data only while RedPng is an array; through a pointer it
    // would give the pointer's size.
    std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(RedPng), sizeof(RedPng));
  }
  // Selects the tree node of a top folder by its name.
  void SelectFolder(const std::string& Name) {
    // Tree->Root is only the container of the tree: its single child stands for the library, and
    // the top folders are the children of that.
    TTreeNodeEx* root = Panel->Tree->Root->Items.at(0);
    for (TTreeNodeEx* n : root->Items)
      if (n->Text == Name) {
        Panel->Tree->Selected = n->Data;
        // Calling the handler here makes the page take up the folder and refill its list before
        // SelectFolder returns, so tests can read the list at once.
        if (Panel->Tree->OnSelect) Panel->Tree->OnSelect(Panel->Tree);
        return;
      }
    // Reached only when no top folder has the name. FAIL leaves this helper, not the calling test,
    // which goes on with the folder selected before.
    FAIL() << Name;
  }
  TClipLibraryOptions Saved;
  fs::path Root;
  TForm* Form = nullptr;
  TClipLibPanel* Panel = nullptr;
};

}  // namespace

TEST_F(ClipLibPanelTest, TheTreeShowsTheLibraryWithOnlyTheRootExpanded) {
  // While it lives the page is the one the clip commands and the pop-up find.
  EXPECT_EQ(ClipLibPage(), Panel);
  ASSERT_EQ(Panel->Tree->Root->Count(), 1);
  TTreeNodeEx* root = Panel->Tree->Root->Items[0];
  EXPECT_FALSE(root->Collapsed);
  ASSERT_EQ(root->Count(), 4);  // Empty, Images, Letters, Symbols
  // A folder without subfolders passes whatever its Collapsed flag says, as it has nothing to
  // expand.
  for (TTreeNodeEx* n : root->Items) EXPECT_TRUE(n->Collapsed || n->Items.empty()) << n->Text;
  EXPECT_EQ(Panel->GetSelectedFolder(), GetClipLibrary().Root());
}

TEST_F(ClipLibPanelTest, AFolderOfDocumentsListsNamesAndTheSelectionIsTheRecentClip) {
  SelectFolder("Letters");
  ASSERT_EQ(Panel->ClipPaths().size(), 2u);
  EXPECT_FALSE(Panel->InThumbnailMode());
  EXPECT_FALSE(Panel->ThumbnailsBox->Visible) << "only pictures and symbols have thumbnails";
  // The list shows the file name without its extension, while ClipPaths holds the full path at the
  // same index.
  EXPECT_EQ(Panel->List->Items->Get(0), "A rather long name for a closing paragraph");
  EXPECT_EQ(Panel->List->ReadItemIndex(), 0) << "the first clip is selected";
  EXPECT_EQ(Options.ClipLib.RecentClip, Panel->ClipPaths()[0]);
  EXPECT_EQ(Panel->List->ReadItemHeight(), ScaleUI(17));

  Panel->List->WriteItemIndex(1);
  // SelectionChanged is the step that records the recent clip, so it follows the new index.
  Panel->SelectionChanged();
  EXPECT_EQ(Options.ClipLib.RecentClip, (Root / "Letters" / "Greeting.rtf").string());
}

TEST_F(ClipLibPanelTest, PicturesAndSymbolsShowThumbnailsInColumns) {
  // An item is a row for the name plus the thumbnail, less a fixed overlap. With a 40-pixel
  // thumbnail and unscaled text that is 17 + 40 - 15 = 42 for pictures and 17 + 40 - 23 = 34 for
  // symbols.
  struct Case {
    const char* Folder;
    std::int32_t Column, ItemHeight;
    bool Preview;
  } cases[] = {
      {"Images", 50, ScaleUI(17) + ClipThumbnailSize() - 15, true},
      {"Symbols", 35, ScaleUI(17) + ClipThumbnailSize() - 23, false},
  };
  for (const Case& c : cases) {
    SelectFolder(c.Folder);
    EXPECT_TRUE(Panel->InThumbnailMode()) << c.Folder;
    EXPECT_TRUE(Panel->ThumbnailsBox->Visible) << c.Folder;
    EXPECT_EQ(Panel->CurrentLayout().ColumnWidth, ScaleUI(c.Column)) << c.Folder;
    EXPECT_EQ(Panel->List->ReadItemHeight(), c.ItemHeight) << c.Folder;
    EXPECT_EQ(Panel->PreviewPanel->Visible, c.Preview) << c.Folder;
  }
  // Thumbnails off: a plain list, and the setting remembers it.
  Panel->ThumbnailsBox->WriteChecked(false);
  // "Symbols" is still selected from the last case, so this also shows that the preview panel,
  // hidden beside symbol thumbnails, comes back without them.
  Panel->ThumbnailsBox->OnClick(Panel->ThumbnailsBox);
  EXPECT_FALSE(Panel->InThumbnailMode());
  EXPECT_EQ(Options.ClipLib.Flags & 1, 0);
  EXPECT_TRUE(Panel->PreviewPanel->Visible) << "symbols without thumbnails have a preview";
}

TEST_F(ClipLibPanelTest, AnEmptyFolderShowsOneGreyedItemAndNoClip) {
  SelectFolder("Empty");
  EXPECT_TRUE(Panel->ClipPaths().empty());
  // The list has one row but ClipPaths none, so a row number is no valid index into the paths
  // here. The disabled list keeps that row from being chosen.
  ASSERT_EQ(Panel->List->Items->GetCount(), 1);
  EXPECT_EQ(Panel->List->Items->Get(0), "(No clips in this folder)");
  EXPECT_FALSE(Panel->List->Enabled);
  EXPECT_EQ(Options.ClipLib.RecentClip, "");
  EXPECT_FALSE(Panel->PreviewPanel->Visible);
}

TEST_F(ClipLibPanelTest, ALowPageHasNoPreviewPanel) {
  SelectFolder("Letters");
  EXPECT_TRUE(Panel->PreviewPanel->Visible);
  Panel->Layout(260, 300);
  EXPECT_FALSE(Panel->PreviewPanel->Visible);
  // Room runs short on a low page, and the list's height must not turn negative.
  EXPECT_GE(Panel->List->Height, 0);
}

TEST_F(ClipLibPanelTest, ALongNameIsAHintOnlyWhenItDoesNotFit) {
  SelectFolder("Letters");
  // Row 0 is the long name and row 1 "Greeting". The rectangles are read after the folder fills
  // the list, and the points lie 5 pixels inside each row at half its height.
  const RECT first = Panel->List->ItemRect(0), second = Panel->List->ItemRect(1);
  const POINT onLong{first.left + 5, (first.top + first.bottom) / 2};
  const POINT onShort{second.left + 5, (second.top + second.bottom) / 2};
  EXPECT_EQ(Panel->ListHintAt(onLong), "A rather long name for a closing paragraph");
  EXPECT_EQ(Panel->ListHintAt(onShort), "");
}

TEST_F(ClipLibPanelTest, ThePreviewDrawsPicturesAndDocumentsAndNoneWithoutAClip) {
  SelectFolder("Images");
  Panel->ThumbnailsBox->WriteChecked(false);
  Panel->ThumbnailsBox->OnClick(Panel->ThumbnailsBox);
  Panel->UpdatePreview();
  EXPECT_TRUE(Panel->PreviewHoldsPicture());
  EXPECT_EQ(Panel->ShownClip(), (Root / "Images" / "Red.png").string());
  TBitmap& p = Panel->PreviewPicture();
  // The 4 x 4 picture at its own size in the middle.
  const std::int32_t cx = p.GetWidth() / 2, cy = p.GetHeight() / 2;
  // GetPixel returns blue, green and red from high byte to low, so 0x0000FF is pure red.
  EXPECT_EQ(::GetPixel(p.GetCanvas()->DeviceContext(), cx, cy) & 0xFFFFFF, 0x0000FFu);
  // A picture 4 pixels wide around cx reaches at most 2 pixels to the right, so cx + 4 must show
  // the background.
  EXPECT_NE(::GetPixel(p.GetCanvas()->DeviceContext(), cx + 4, cy) & 0xFFFFFF, 0x0000FFu);

  SelectFolder("Letters");
  Panel->List->WriteItemIndex(1);
  Panel->SelectionChanged();
  Panel->UpdatePreview();
  ASSERT_TRUE(Panel->PreviewHoldsPicture());
  // The text of the clip, cropped: dark letters on a light ground, starting near the top.
  TBitmap& doc = Panel->PreviewPicture();
  int dark = 0, light = 0, firstDarkRow = -1;
  for (std::int32_t y = 0; y < doc.GetHeight(); ++y)
    for (std::int32_t x = 0; x < doc.GetWidth(); ++x) {
      // The low byte is the red channel, which is enough to tell dark letters from a light ground.
      const bool isDark = (::GetPixel(doc.GetCanvas()->DeviceContext(), x, y) & 0xFF) < 0x80;
      (isDark ? dark : light) += 1;
      // Rows are read from the top, so the first hit is the topmost inked row; -1 remains if
      // nothing was drawn.
      if (isDark && firstDarkRow < 0) firstDarkRow = y;
    }
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 4 * dark);
  EXPECT_GE(firstDarkRow, 0);
  EXPECT_LT(firstDarkRow, 8) << "the page's margin is cropped";

  // A picture that cannot be read shows "(None)".
  SelectFolder("Images");
  Panel->List->WriteItemIndex(1);
  Panel->SelectionChanged();
  Panel->UpdatePreview();
  // ShownClip names the torn file, which proves that the preview moved on from the letter and did
  // not merely keep an old state.
  EXPECT_EQ(Panel->ShownClip(), (Root / "Images" / "Torn.png").string());
  EXPECT_FALSE(Panel->PreviewHoldsPicture());
}

TEST_F(ClipLibPanelTest, ThePreviewButtonHandsTheClipToThePreviewWindow) {
  struct TShown {
    std::int32_t Width, Height;
    bool Sizeable;
  };
  std::vector<TShown> shown;
  // Records the size of the picture and the window kind, so no window opens. The lambda refers to
  // the local list, and TearDown removes it.
  ClipLibPanelHooks().ShowImagePreview = [&](TBitmap& Picture, bool Sizeable) {
    shown.push_back({Picture.GetWidth(), Picture.GetHeight(), Sizeable});
  };
  struct TCase {
    const char* Folder;
    std::int32_t Item;
    bool Shown;
    bool Sizeable;  // a picture's window keeps the picture's shape
  } cases[] = {
      {"Images", 0, true, true},    // Red.png
      {"Letters", 1, true, false},  // Greeting.rtf, its first page
      {"Images", 1, false, false},  // Torn.png cannot be read
  };
  for (const TCase& c : cases) {
    SelectFolder(c.Folder);
    Panel->ThumbnailsBox->WriteChecked(false);
    Panel->ThumbnailsBox->OnClick(Panel->ThumbnailsBox);
    Panel->List->WriteItemIndex(c.Item);
    Panel->SelectionChanged();
    Panel->UpdatePreview();
    // Emptied just before the click, so that only calls made by the click are counted.
    shown.clear();
    Panel->PreviewClick();
    // Has to stop the test on a wrong count, as the lines below read shown[0].
    ASSERT_EQ(shown.size(), c.Shown ? 1u : 0u) << c.Folder << " " << c.Item;
    if (!c.Shown) continue;
    EXPECT_EQ(shown[0].Sizeable, c.Sizeable) << c.Folder;
    EXPECT_GT(shown[0].Width, 0) << c.Folder;
    EXPECT_GT(shown[0].Height, 0) << c.Folder;
  }
  // With the preview panel off the button still shows the clip.
  SelectFolder("Images");
  Panel->List->WriteItemIndex(0);
  Panel->SelectionChanged();
  Panel->ShowPreviewBox->WriteChecked(false);
  shown.clear();
  Panel->PreviewClick();
  EXPECT_EQ(shown.size(), 1u);
  // The click must show the clip without switching the preview panel back on.
  EXPECT_FALSE(Panel->ShowPreviewBox->ReadChecked());
}

// Each case is placed in an area of 200 x 100. At 120 dpi, 30 x 120 / 96 = 37.5 is cut to 37, and
// the left edge is (200 - 37) / 2 = 81. A wide picture gets 198 pixels, one less on either side.
TEST(ClipLibPreview, PicturesAreShownUnscaledAt96DpiAndGrowWithTheScreen) {
  struct Case {
    std::int32_t W, H, Ppi;
    RECT Expected;
  } cases[] = {
      {30, 30, 96, {85, 35, 115, 65}},     // fits: its own size, centred
      {30, 30, 120, {81, 31, 118, 68}},    // 37 x 37 on a 120-dpi screen
      {400, 100, 96, {1, 25, 199, 75}},    // too wide: halved to 198 x 50
      {1000, 2, 96, {1, 49, 199, 51}},     // never thinner than 2 pixels
  };
  for (const Case& c : cases) {
    const RECT r = PlaceClipPreviewPicture(c.W, c.H, 200, 100, c.Ppi);
    EXPECT_EQ(r.left, c.Expected.left) << c.W << "x" << c.H << "@" << c.Ppi;
    EXPECT_EQ(r.top, c.Expected.top) << c.W << "x" << c.H << "@" << c.Ppi;
    EXPECT_EQ(r.right, c.Expected.right) << c.W << "x" << c.H << "@" << c.Ppi;
    EXPECT_EQ(r.bottom, c.Expected.bottom) << c.W << "x" << c.H << "@" << c.Ppi;
  }
  // A document's content: centred when its page margins match, else at the nearer side.
  EXPECT_EQ(PlaceClipPreviewContent(RECT{100, 0, 300, 50}, 400, 300), 50);
  // The result is where the content starts in a view 300 wide: (300 - 200) / 2 = 50. Margins of
  // 100 and 102 still count as matching.
  EXPECT_EQ(PlaceClipPreviewContent(RECT{100, 0, 300, 50}, 402, 300), 50);
  EXPECT_EQ(PlaceClipPreviewContent(RECT{20, 0, 120, 50}, 400, 300), 0);
  // The left margin is 280 and the right one 400 - 380 = 20, so the content goes to the right
  // edge: 300 - 100 = 200.
  EXPECT_EQ(PlaceClipPreviewContent(RECT{280, 0, 380, 50}, 400, 300), 200);
  // Content wider than the view starts at 0, where centring would give (300 - 400) / 2 = -50.
  EXPECT_EQ(PlaceClipPreviewContent(RECT{0, 0, 400, 50}, 400, 300), 0);
}

TEST_F(ClipLibPanelTest, APressThenAMoveWithinFivePixelsDragsTheSelectedClip) {
  SelectFolder("Letters");
  std::vector<std::string> dragged;
  ClipLibPanelHooks().DragClip = [&](const std::string& Path) { dragged.push_back(Path); };
  const RECT r = Panel->List->ItemRect(1);
  const int x = r.left + 10, y = (r.top + r.bottom) / 2;
  // The mouse handlers are called directly below, so the row is selected by hand first.
  Panel->List->WriteItemIndex(1);
  Panel->SelectionChanged();

  // Already further than 5 pixels at the first move: no drag.
  Panel->List->OnMouseDown(Panel->List, mbLeft, ssLeft, x, y);
  Panel->List->OnMouseMove(Panel->List, ssLeft, x + 8, y);
  EXPECT_TRUE(dragged.empty());

  // A fresh press sets a new starting point; from there 3 and 2 pixels are within the limit.
  Panel->List->OnMouseDown(Panel->List, mbLeft, ssLeft, x, y);
  Panel->List->OnMouseMove(Panel->List, ssLeft, x + 3, y + 2);
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0], (Root / "Letters" / "Greeting.rtf").string());

  // With the drag-and-drop option off nothing is dragged.
  Options.Edit.Flags &= ~0x1;
  Panel->List->OnMouseDown(Panel->List, mbLeft, ssLeft, x, y);
  Panel->List->OnMouseMove(Panel->List, ssLeft, x + 1, y);
  // Still the one drag from before.
  EXPECT_EQ(dragged.size(), 1u);
  // TearDown restores only Options.ClipLib, so the test sets this bit again itself.
  Options.Edit.Flags |= 0x1;
}
