// The Clip Library page on a form of its own on the GTK back end under Xvfb,
// driven by xdotool: a click on a clip in the list makes it the recent clip
// and the idle preview shows its first page; the pictures folder shows
// thumbnails. Screenshots are kept for looking at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "codecs/images/PictureClasses.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/InProcessX.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/shell/ClipLibPanel.h"
#include "ui/shell/passes/PassHooks.h"

namespace fs = std::filesystem;

namespace {

using testsupport::PumpUntil;
using testsupport::ShotPath;
using testsupport::Xdotool;

// A 4 x 4 red PNG.
const unsigned char redPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09, 0x29, 0x00, 0x00, 0x00,
    0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x47, 0x0c, 0xc4, 0x71, 0x00, 0xae,
    0x93, 0x0f, 0xf1, 0xd0, 0x5f, 0x23, 0x9e, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60,
    0x82};

// Creates the parent folders first, because an ofstream cannot open a file in a folder that does
// not exist. The stream is a temporary, so the file is closed and complete by the time the
// function returns.
void write(const fs::path& File, const std::string& Text) {
  fs::create_directories(File.parent_path());
  std::ofstream(File, std::ios::binary) << Text;
}

// The first wait has a condition that never comes true, so it just keeps messages running for its
// whole limit of 300. The second ends as soon as no paint is pending, and its result is ignored.
// Only a failure to save the picture fails the test, and saving is tried again until it succeeds
// or the wait runs out.
void shot(TForm* Form, const char* Name) {
  const std::string path = ShotPath(Name);
  PumpUntil([] { return false; }, 300);
  PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
  EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(Form->Handle), path); }));
  std::printf("screenshot: %s\n", path.c_str());
}

// Gives the two numbers in the form xdotool's mousemove takes them: POINT{40, 75} becomes "40 75".
std::string at(POINT P) { return std::to_string(P.x) + " " + std::to_string(P.y); }

}  // namespace

TEST(ClipLibGtk, AClickedClipBecomesTheRecentClipAndIsPreviewed) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  RegisterCodecPictureFormats();
  CreateServiceBitmaps();
  Options.ClipLib.Flags = 3;
  const fs::path root = testsupport::TempDir("cliplib-gtk") / "Clip Library";
  // Clips left by an earlier run would change the count of three and the row numbers the test
  // relies on below.
  fs::remove_all(root);
  write(root / "Letters" / "Greeting.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs32 Dear {\\b friend},\\par Thank you for the letter.\\par}");
  write(root / "Letters" / "A closing line that is much too long for the page.rtf", "{\\rtf1 Yours\\par}");
  write(root / "Letters" / "Notes.txt", "plain notes");
  for (const char* name : {"Red.png", "Square.png", "Stop.png"}) {
    fs::create_directories(root / "Images");
    // Written by length and not through write(), since the PNG holds zero bytes and a string made
    // from a plain char pointer would end at the first one.
    std::ofstream(root / "Images" / name, std::ios::binary).write(reinterpret_cast<const char*>(redPng), sizeof(redPng));
  }
  // The override has to be in place before the rescan, so that the scratch folder is read and not
  // the user's own library.
  GetClipLibrary().RootOverride = root.string();
  GetClipLibrary().Rescan();

  auto* form = new TForm(nullptr);
  // xdotool finds the window by this caption further down, so the two texts must stay the same.
  form->SetText("Quillora clip library test");
  form->SetBounds(60, 60, 280, 660);
  form->SetClientSize(260, 640);
  auto* panel = new TClipLibPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 260, 640);
  App->MainForm = form;
  form->Show();
  // The click below goes through the X server to the real window, so the form must be active and
  // painted before anything is aimed at it.
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  panel->BuildFolderTree();
  panel->Layout(260, 640);
  // "Letters" under the root.
  TTreeNodeEx* letters = nullptr;
  for (TTreeNodeEx* n : panel->Tree->Root->Items.at(0)->Items)
    if (n->Text == "Letters") letters = n;
  ASSERT_NE(letters, nullptr);
  // The folder is chosen from code, not by a click: the node's Data becomes the selection, the
  // tree is rebuilt and the select handler is called by hand. After that the panel must list the
  // three files of "Letters".
  panel->Tree->Selected = letters->Data;
  panel->Tree->Rebuild();
  panel->Tree->OnSelect(panel->Tree);
  ASSERT_EQ(panel->ClipPaths().size(), 3u);
  Xdotool("search --name 'Quillora clip library test' windowfocus --sync");

  // A click on "Greeting".
  const RECT item = panel->List->ItemRect(1);
  // Rows count from zero, and row 1 is "Greeting" because "A closing line..." sorts before it. The
  // point is 30 in from the row's left edge and halfway down, so a row from 20 to 40 is hit at 30.
  // It is turned into screen coordinates because mousemove works in those.
  const POINT p = panel->List->ClientToScreenPoint(POINT{item.left + 30, (item.top + item.bottom) / 2});
  Xdotool("mousemove --sync " + at(p) + " click 1");
  // The click arrives as an X event some time after xdotool has sent it, so the option is polled
  // and not read once.
  EXPECT_TRUE(PumpUntil([&] { return Options.ClipLib.RecentClip == (root / "Letters" / "Greeting.rtf").string(); }))
      << Options.ClipLib.RecentClip;
  // The idle pass draws the preview when asked.
  EXPECT_TRUE(PassState().UpdateClipLibraryPreview);
  // The test takes the idle pass's part here: it clears the request and then draws the preview
  // itself.
  PassState().UpdateClipLibraryPreview = false;
  panel->UpdatePreview();
  EXPECT_TRUE(panel->PreviewHoldsPicture());
  shot(form, "quillora-cliplib-list.png");

  // The pictures folder in thumbnail mode.
  TTreeNodeEx* images = nullptr;
  for (TTreeNodeEx* n : panel->Tree->Root->Items.at(0)->Items)
    if (n->Text == "Images") images = n;
  ASSERT_NE(images, nullptr);
  panel->Tree->Selected = images->Data;
  panel->Tree->Rebuild();
  panel->Tree->OnSelect(panel->Tree);
  // No call here asks for thumbnails; the mode must follow from selecting the "Images" folder.
  EXPECT_TRUE(panel->InThumbnailMode());
  panel->UpdatePreview();
  shot(form, "quillora-cliplib-thumbnails.png");

  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  // The library and the preview cache go only after the loop above has freed the forms, so no
  // panel is left that could still use them.
  FreeClipLibrary();
  FreeInlinePreviewCache();
  DoneControlsModule();
  PumpPendingMessages();
}
