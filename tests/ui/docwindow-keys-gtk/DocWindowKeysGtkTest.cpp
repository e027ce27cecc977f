// A document window on the GTK back end under Xvfb, driven by xdotool: a
// click places the caret, a drag, a double click and Shift+End select what
// the headless scripts select, a dead acute then "e" committed by GTK's
// input method inserts "é", and U+1F600 typed is one insertion that one
// Undo takes back whole; a click selects a picture and its corner handle
// dragged doubles its size; a double click on the header edits it and one
// on the body ends the editing. Screenshots are kept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/pictures/Raster.h"
#include "core/ui/Scaling.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/model/Par.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/images/Png.h"
#include "operations/Editing.h"
#include "operations/PictureFormat.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/UndoCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/forms/App.h"

namespace {

bool PumpUntil(const std::function<bool()>& Done, int Ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    while (App->ProcessMessage()) {
    }
    if (Done()) return true;
    CurrentBackend().WaitForEvents(20);
  }
  while (App->ProcessMessage()) {
  }
  return Done();
}

std::string Shell(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Runs xdotool in another thread while this one keeps answering the X server.
void Xdotool(const std::string& Args) {
  auto result = std::async(std::launch::async, [Args] { return Shell("xdotool " + Args); });
  PumpUntil([&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 15000);
  result.get();
  PumpUntil([] { return false; }, 250);
}

class DocWindowKeysGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGtkBackend();
    ASSERT_STREQ(CurrentBackend().Name(), "gtk");
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    FileServices().Quiet = true;
    CreateServiceBitmaps();
    InstallDocWindow();
    DocFormHooks().OpenDocuments = [this] { return std::vector<TDoc*>{Doc}; };
    DocFormHooks().ActiveDoc = [this] { return Doc; };
    Frame = new TForm(nullptr);
    Frame->WriteFormStyle(fsMDIForm);
    Frame->SetText("Quillora keys test");
    Frame->SetBounds(40, 40, 900, 650);
    App->MainForm = Frame;
    Frame->Show();
  }

  // Opens a document of this RTF body in the frame and gives it the keyboard.
  void Open(const std::string& Body) {
    static int n = 0;
    const auto file = testsupport::TempDir("docwindow-keys-gtk") / ("doc" + std::to_string(++n) + ".rtf");
    std::ofstream(file) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n" << Body << "}\n";
    Doc = new TDoc(false);
    TDocOpeningOptions o;
    o.FileName = file.string();
    ASSERT_TRUE(LoadDocument(*Doc, o));
    Doc->Form->ActivateWindow();
    Doc->Form->RelayoutView();
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Frame->Handle && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
    Xdotool("search --name 'Quillora keys test' windowfocus --sync");
    Doc->Form->SetFocus();
    PumpUntil([] { return false; }, 200);
  }

  void TearDown() override {
    if (Doc) {
      TDocForm* f = Doc->Form;
      Doc->Form = nullptr;
      if (f) {
        f->Doc = nullptr;
        f->Free();
      }
      delete Doc;
    }
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
    DocFormHooks() = TDocFormHooks{};
    DocServices() = TDocServices{};
    CommandHooks().ActiveDoc = nullptr;
    PumpPendingMessages();
  }

  // The screen point of the boundary before a character, halfway down its line.
  POINT ScreenOf(std::int32_t Par, std::int32_t Offset) {
    const TTextPos keep = Doc->Caret;
    MoveCaretTo(*Doc, Par, Offset, 0, 0);
    const TDocLayout& s = GetDocLayout(*Doc);
    POINT p;
    Doc->Form->DocToClient(POINT{s.CaretX + s.CaretXOffset, s.CaretY + s.CaretHeight / 2}, p);
    MoveCaretTo(*Doc, keep.Par, keep.Offset, 0, keep.Line);
    return Doc->Form->ClientToScreenPoint(p);
  }
  static std::string At(POINT P) { return std::to_string(P.x) + " " + std::to_string(P.y); }

  std::string Sel() {
    if (Doc->Selection->IsEmpty()) return "";
    TFragment b;
    Doc->Selection->GetBounds(b);
    return std::to_string(b.StartPos.Par) + ":" + std::to_string(b.StartPos.Offset) + "-" +
           std::to_string(b.EndPos.Par) + ":" + std::to_string(b.EndPos.Offset);
  }
  std::string Pos() { return std::to_string(Doc->Caret.Par) + ":" + std::to_string(Doc->Caret.Offset); }
  std::u16string Text(std::int32_t Par) {
    std::u16string w = Doc->GetPar(Par)->GetWideText();
    while (!w.empty() && w.back() < 32) w.pop_back();
    return w;
  }

  void Screenshot(const char* Name) {
    const char* dir = std::getenv("QUILLORA_SCREENSHOT_DIR");
    const auto shot = (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / Name).string();
    PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
    EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(Frame->Handle), shot); }));
    std::printf("screenshot: %s\n", shot.c_str());
  }

  TForm* Frame = nullptr;
  TDoc* Doc = nullptr;
};

TEST_F(DocWindowKeysGtk, MouseKeysAndInputMethod) {
  Open("\\pard\\f0\\fs24 Alpha beta gamma\\par\n\\pard\\f0\\fs24 Second line here\\par\n");
  // A click places the caret.
  Xdotool("mousemove --sync " + At(ScreenOf(1, 3)) + " click 1");
  EXPECT_EQ(Pos(), "1:3");
  EXPECT_EQ(Sel(), "");
  // A drag from one paragraph into the other takes whole words (automatic word selection is on).
  Xdotool("mousemove --sync " + At(ScreenOf(0, 2)) + " mousedown 1");
  Xdotool("mousemove --sync " + At(ScreenOf(1, 3)) + " mouseup 1");
  EXPECT_EQ(Sel(), "0:0-1:6");
  // A double click on "beta" selects the word.
  Xdotool("mousemove --sync " + At(ScreenOf(0, 8)) + " click --repeat 2 --delay 60 1");
  EXPECT_EQ(Sel().substr(0, 6), "0:6-0:");
  // Home, then Shift+End: to the end of the line.
  Xdotool("key Home shift+End");
  EXPECT_EQ(Sel(), "0:0-0:16");

  // A dead acute and "e", composed by GTK's input method.
  Xdotool("key End");
  Shell("setxkbmap -layout us -variant intl");
  PumpUntil([] { return false; }, 500);
  Xdotool("key --delay 80 dead_acute e");
  EXPECT_TRUE(PumpUntil([&] { return Text(0) == u"Alpha beta gamma\u00E9"; })) << WideToUtf8(Text(0));
  Shell("setxkbmap -layout us");
  PumpUntil([] { return false; }, 300);

  // U+1F600: one insertion, taken back whole by one Undo.
  const std::int32_t before = Doc->HistoryIndex;
  const std::u16string was = Text(0);
  Xdotool("type --delay 80 '\xF0\x9F\x98\x80'");
  EXPECT_TRUE(PumpUntil([&] { return Text(0) == was + u"\U0001F600"; })) << WideToUtf8(Text(0));
  EXPECT_EQ(Doc->HistoryIndex, before + 1);
  PlugUndoCommands(CommandManager());
  CommandHooks().ActiveDoc = [this] { return Doc; };
  const std::int32_t typedBefore = Doc->HistoryIndex;
  CommandManager().Execute(CmdUndo);
  EXPECT_EQ(Doc->HistoryIndex, typedBefore - 1);
  EXPECT_EQ(Text(0).find(u"\U0001F600"), std::u16string::npos);
  EXPECT_EQ(Text(0).find(char16_t(0xD83D)), std::u16string::npos);

  Screenshot("quillora-docwindow-keys-gtk.png");
}

TEST_F(DocWindowKeysGtk, APictureIsSelectedByAClickAndResizedByItsHandle) {
  RegisterPictureFormatWorkers();
  // A blue 40 x 40 picture between "ab" and "cd".
  TRaster r;
  r.Reset(40, 40, 24, 1 << 24);
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 40; ++x) {
      r.Row(y)[3 * x] = 200;
      r.Row(y)[3 * x + 1] = 90;
      r.Row(y)[3 * x + 2] = 40;
    }
  std::string hex;
  for (char c : WritePng(r)) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[static_cast<std::uint8_t>(c) >> 4];
    hex += digits[static_cast<std::uint8_t>(c) & 15];
  }
  Open("\\pard\\f0\\fs24 ab{\\pict\\pngblip\\picw40\\pich40 " + hex + "}cd\\par\n");
  // The picture's frame on the screen, from the hit test at its middle.
  const POINT before = ScreenOf(0, 2), after = ScreenOf(0, 3);
  const POINT middle = Doc->Form->ScreenToClientPoint(POINT{(before.x + after.x) / 2, before.y});
  TDocHitInfo hit;
  Doc->Form->HitTest(middle.x, middle.y, hit, 0);
  ASSERT_TRUE(hit.OnObject);
  POINT bottomRight;
  Doc->Form->DocToClient(POINT{hit.ObjectRect.right, hit.ObjectRect.bottom}, bottomRight);
  bottomRight = Doc->Form->ClientToScreenPoint(bottomRight);
  Xdotool("mousemove --sync " + At(Doc->Form->ClientToScreenPoint(middle)) + " click 1");
  EXPECT_EQ(Sel(), "0:2-0:3");
  PumpUntil([] { return false; }, 700);  // no double click
  // The bottom-right handle, 40 pixels further right and down: twice the size.
  Xdotool("mousemove --sync " + At(POINT{bottomRight.x - 2, bottomRight.y - 2}) + " mousedown 1");
  Xdotool("mousemove --sync " + At(POINT{bottomRight.x + 18, bottomRight.y + 18}));
  Xdotool("mousemove --sync " + At(POINT{bottomRight.x + 38, bottomRight.y + 38}) + " mouseup 1");
  std::int32_t sx = 0, sy = 0;
  GetObjectAt(*Doc, TTextPos{0, 2, 0, 0})->GetScale(sx, sy);
  EXPECT_EQ(sx, 200);
  EXPECT_EQ(sy, 200);
  EXPECT_EQ(Sel(), "0:2-0:3");
  Screenshot("quillora-picture-resize-gtk.png");
}

TEST_F(DocWindowKeysGtk, ADoubleClickOnTheHeaderEditsItAndOneOnTheBodyEndsTheEditing) {
  Open("{\\header \\pard\\f0\\fs24 Running head\\par}\\pard\\f0\\fs24 Body text\\par\n");
  PaginateIfNeeded(*Doc);
  TPage* page = Doc->Pages->Get<TPage>(0);
  ASSERT_NE(page->HeaderBox, nullptr);
  std::int32_t x = 0, y = 0;
  page->HeaderBox->GetAbsolutePos(page->HeaderBox->PixelBounds.Width() / 3, page->HeaderBox->PixelBounds.Height() / 2,
                                  x, y);
  POINT header;
  Doc->Form->DocToClient(POINT{x, y}, header);
  Xdotool("mousemove --sync " + At(Doc->Form->ClientToScreenPoint(header)) + " click --repeat 2 --delay 60 1");
  EXPECT_TRUE(PumpUntil([&] { return Doc->EditedHeaderFooter != nullptr; }));
  EXPECT_EQ(Doc->GetStoryOfPar(Doc->Caret.Par), StoryHeadersFooters);
  Screenshot("quillora-header-double-click-gtk.png");
  PumpUntil([] { return false; }, 700);  // no triple click
  Xdotool("mousemove --sync " + At(ScreenOf(0, 4)) + " click --repeat 2 --delay 60 1");
  EXPECT_TRUE(PumpUntil([&] { return Doc->EditedHeaderFooter == nullptr; }));
  EXPECT_EQ(Pos(), "0:4");
}

}  // namespace
