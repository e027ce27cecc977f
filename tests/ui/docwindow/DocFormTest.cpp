// The document window on the headless back end, inside an MDI frame made by
// the test: placement, minimum size, activation, the close question, typing,
// Alt codes and the painted page against the render tool's picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/graphics/ServiceBitmap.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/paint/DocPaint.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/docwindow/AnsweringHost.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/UndoCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/framework/forms/App.h"

namespace {

// What the symbol insertion was asked.
struct TSymbolCall {
  std::int32_t Code = 0;
  std::string Font;
  std::uint8_t Mode = 0;
};
std::vector<TSymbolCall> symbolCalls;

void recordSymbol(TDoc&, TOperationArgs& Args) {
  TSymbolCall c;
  c.Code = Args.Int(0);
  c.Font = *static_cast<const std::string*>(Args.Arg(1));
  c.Mode = Args.Byte(2);
  symbolCalls.push_back(c);
}

class DocWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    Headless = HeadlessBackend();
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    FileServices().Quiet = true;
    CreateServiceBitmaps();
    answering::Install();
    InstallDocWindow();
    auto& hooks = DocFormHooks();
    hooks = TDocFormHooks{};
    hooks.OpenDocuments = [this] { return Docs; };
    hooks.SetActiveDoc = [this](TDoc* d) { Active = d; };
    hooks.ActiveDoc = [this] { return Active; };
    hooks.CloseDocument = [this](TDoc* d, bool) {
      Docs.erase(std::remove(Docs.begin(), Docs.end(), d), Docs.end());
      TDocForm* f = d->Form;
      d->Form = nullptr;
      f->Doc = nullptr;
      delete d;
      f->PostRelease();
      ++Closed;
    };
    DocFormCascade() = {};
    Frame = new TForm(nullptr);
    Frame->WriteFormStyle(fsMDIForm);
    Frame->SetBounds(0, 0, 1000, 800);
    App->MainForm = Frame;
    Frame->Show();
    Pump();
  }

  void TearDown() override {
    for (TDoc* d : Docs) {
      TDocForm* f = d->Form;
      d->Form = nullptr;
      if (f) {
        f->Doc = nullptr;
        f->Free();
      }
      delete d;
    }
    Docs.clear();
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
    answering::Uninstall();
    DocFormHooks() = TDocFormHooks{};
    DocServices() = TDocServices{};
    SetOperationWorker(okInsertSymbol, nullptr);
    symbolCalls.clear();
  }

  int Pump() { return PumpPendingMessages(); }

  // A new document with a window, loaded from a fixture when given.
  TDoc* Open(const std::string& Fixture = "") {
    auto* d = new TDoc(false);
    Docs.push_back(d);
    if (!Fixture.empty()) {
      // A copy of its own: the document holds its file, which other tests open too.
      const auto copy = testsupport::TempDir("docwindow") / (std::to_string(Docs.size()) + "-" + Fixture);
      std::filesystem::copy_file(testsupport::SourceDir() / "tests/fixtures/docwindow" / Fixture, copy,
                                 std::filesystem::copy_options::overwrite_existing);
      TDocOpeningOptions o;
      o.FileName = copy.string();
      EXPECT_TRUE(LoadDocument(*d, o));
      d->SetModified(false);
    }
    // As the dispatcher does once the document is among the open ones.
    d->Form->ActivateWindow();
    Pump();
    d->Form->RelayoutView();
    Pump();
    return d;
  }

  std::string Text(TDoc* d, std::int32_t Par = 0) {
    const std::u16string w = d->GetPar(Par)->GetWideText();
    std::string t;
    for (char16_t c : w)
      if (c >= 32) t += static_cast<char>(c);
    return t;
  }

  THeadlessBackend* Headless = nullptr;
  TForm* Frame = nullptr;
  std::vector<TDoc*> Docs;
  TDoc* Active = nullptr;
  int Closed = 0;
};

TEST_F(DocWindowTest, WindowsCascadeFromTheCornerAndRestartNearTheEdges) {
  const int step = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSIZE);
  RECT client;
  GetClientRect(Frame->ClientWindow, &client);
  std::vector<POINT> places;
  for (int i = 0; i < 3; ++i) {
    TDoc* d = Open();
    WINDOWPLACEMENT p{};
    p.length = sizeof(p);
    GetWindowPlacement(d->Form->Handle, &p);
    places.push_back({p.rcNormalPosition.left, p.rcNormalPosition.top});
    EXPECT_EQ(p.rcNormalPosition.right, client.right - 12);
    EXPECT_EQ(p.rcNormalPosition.bottom, client.bottom - 12);
  }
  EXPECT_EQ(places[0].x, 6);
  EXPECT_EQ(places[0].y, 6);
  EXPECT_EQ(places[1].x, 6 + step);
  EXPECT_EQ(places[2].y, 6 + 2 * step);
  // Near the bottom edge the next window starts again at the corner.
  DocFormCascade().Y = client.bottom - 2 * DocFormMinimum() - step + 1;
  TDoc* d = Open();
  WINDOWPLACEMENT p{};
  p.length = sizeof(p);
  GetWindowPlacement(d->Form->Handle, &p);
  EXPECT_EQ(p.rcNormalPosition.left, 6);
  EXPECT_EQ(p.rcNormalPosition.top, 6);
}

TEST_F(DocWindowTest, ASmallerSizeGrowsToTheMinimum) {
  TDoc* d = Open("letter.rtf");
  TDocForm* f = d->Form;
  f->SetBounds(f->Left, f->Top, 80, 60);
  Pump();
  RECT r;
  GetWindowRect(f->Handle, &r);
  EXPECT_EQ(r.right - r.left, DocFormMinimum());
  EXPECT_EQ(r.bottom - r.top, DocFormMinimum());
  // The view lies inside the client area, beside the bars.
  EXPECT_LE(f->ViewRect.right, f->GetClientRect().right);
  EXPECT_GT(f->ViewWidth, 0);
}

TEST_F(DocWindowTest, ActivationMakesTheActiveDocument) {
  TDoc* a = Open();
  TDoc* b = Open();
  EXPECT_EQ(Active, b);
  SendMessageW(Frame->ClientWindow, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a->Form->Handle), 0);
  Pump();
  EXPECT_EQ(Active, a);
  EXPECT_EQ(GetFocus(), a->Form->Handle) << GetActiveWindow() << " frame " << Frame->Handle;
}

TEST_F(DocWindowTest, TheWindowIconIsTheFileTypeIconOpaqueOnTheToolbarBackground) {
  DocFormHooks().IconBackground = [] { return RGB(10, 200, 30); };
  TDoc* saved = Open("letter.rtf");
  TDoc* unsaved = Open();
  const std::filesystem::path folder = testsupport::TempDir("docwindow-icons");
  unsaved->FileName = (folder / "Plan.odt").string();
  for (TDoc* d : {saved, unsaved}) {
    d->Form->UpdateWindowIcon();
    HICON icon = d->Form->SmallIcon;
    ASSERT_TRUE(icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(d->Form->Handle, WM_GETICON, ICON_SMALL, 0)), icon);
    // Drawn over blue, the icon covers it everywhere: the desktop's
    // picture on the toolbar colour (the headless page leaves its left
    // columns clear).
    const int n = GetSystemMetrics(SM_CXSMICON);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), n, -n, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, n, n};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    DrawIconEx(dc, 0, 0, icon, n, n, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(dc, 0, n / 2), RGB(10, 200, 30));
    EXPECT_EQ(GetPixel(dc, n / 2, n / 2), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
    // Asked again, the window takes a new icon and frees the old one.
    d->Form->UpdateWindowIcon();
    EXPECT_NE(d->Form->SmallIcon, nullptr);
    EXPECT_FALSE(DestroyIcon(icon));
  }
  // Nothing was written to learn the type of a file that is not there.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(DocWindowTest, ClosingAsksOnlyWhenModifiedAndFollowsTheAnswer) {
  // Unchanged: closes without a question.
  TDoc* plain = Open("letter.rtf");
  plain->Form->Close();
  Pump();
  EXPECT_TRUE(answering::Texts().empty());
  EXPECT_EQ(Closed, 1);

  TDoc* d = Open("letter.rtf");
  SendMessageW(d->Form->Handle, cnChar, 'x', 0);
  ASSERT_TRUE(d->Modified);
  // Cancel keeps the window and the document.
  answering::SetAnswer(answering::TAnswer::Cancel);
  d->Form->Close();
  Pump();
  ASSERT_EQ(answering::Texts().size(), 1u);
  EXPECT_NE(answering::Texts()[0].find("has been modified. Save changes?"), std::string::npos);
  EXPECT_EQ(Closed, 1);
  // Yes without a save command: nothing saved, the window stays.
  answering::SetAnswer(answering::TAnswer::Yes);
  d->Form->Close();
  Pump();
  EXPECT_EQ(Closed, 1);
  // No closes without saving.
  answering::SetAnswer(answering::TAnswer::No);
  d->Form->Close();
  Pump();
  EXPECT_EQ(Closed, 2);
  EXPECT_EQ(answering::Texts().size(), 3u);
}

TEST_F(DocWindowTest, CharactersAreTypedAndHotKeysRunCommands) {
  TDoc* d = Open("letter.rtf");
  d->Form->SetFocus();
  Pump();
  const std::string before = Text(d);
  SendMessageW(d->Form->Handle, cnChar, 'Q', 0);
  SendMessageW(d->Form->Handle, cnChar, 'Z', 0);
  EXPECT_EQ(Text(d), "QZ" + before);
  // A control character is not typed.
  SendMessageW(d->Form->Handle, cnChar, 7, 0);
  EXPECT_EQ(Text(d), "QZ" + before);
  // A character whose key-down ran a hot key is dropped.
  HotKeyManager().KeyFlags |= 1;
  SendMessageW(d->Form->Handle, cnChar, 'W', 0);
  EXPECT_EQ(Text(d), "QZ" + before);
  EXPECT_EQ(HotKeyManager().KeyFlags & 1, 0);

  // Undo takes the typing back, Redo brings it again; at either end the command is disabled.
  PlugUndoCommands(CommandManager());
  CommandHooks().ActiveDoc = [this] { return Active; };
  ASSERT_EQ(Active, d);
  EXPECT_FALSE(CommandManager().IsEnabled(CmdRedo));
  int undos = 0;
  while (CommandManager().IsEnabled(CmdUndo) && undos < 5) {
    CommandManager().Execute(CmdUndo);
    ++undos;
  }
  // The typed letters undo in one step.
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(Text(d), before);
  while (CommandManager().IsEnabled(CmdRedo)) CommandManager().Execute(CmdRedo);
  EXPECT_EQ(Text(d), "QZ" + before);
  CommandHooks().ActiveDoc = nullptr;
}

TEST_F(DocWindowTest, AltCodesInsertSymbolsWithTheirMode) {
  SetOperationWorker(okInsertSymbol, recordSymbol);
  TDoc* d = Open("letter.rtf");
  DocFormHooks().FindFontForChar = [](TDoc*, char32_t) { return std::string("DejaVu Sans"); };
  struct Case {
    const char* Digits;
    std::int32_t Code;
    bool FontFound;
  };
  const Case cases[] = {{"65", 'A', true}, {"0169", 169, false}, {"X20AC", 0x20AC, true}, {"3", 0x2665, true}};
  for (const Case& c : cases) d->Form->InsertAltCode(c.Digits);
  for (const char* nothing : {"0", "65534", "XD800", ""}) d->Form->InsertAltCode(nothing);
  ASSERT_EQ(symbolCalls.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(symbolCalls[i].Code, cases[i].Code) << cases[i].Digits;
    if (cases[i].FontFound) EXPECT_EQ(symbolCalls[i].Font, "DejaVu Sans");
    else EXPECT_NE(symbolCalls[i].Font, "DejaVu Sans");
  }
  // No font has the character: the user is told, nothing is inserted.
  DocFormHooks().FindFontForChar = [](TDoc*, char32_t) { return std::string(); };
  d->Form->InsertAltCode("08364");
  EXPECT_EQ(symbolCalls.size(), 4u);
  ASSERT_EQ(answering::Texts().size(), 1u);
  EXPECT_EQ(answering::Texts()[0], "Sorry but no font on your system has a character with code 08364.");
}

// The window's picture of page 1 equals the render tool's picture of the
// same page at the same zoom, outside the caret.
TEST_F(DocWindowTest, PageOneLooksAsTheRenderToolDrawsIt) {
  TDoc* d = Open("letter.rtf");
  TDocForm* f = d->Form;
  PaginateIfNeeded(*d);
  RedrawWindow(f->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  ASSERT_EQ(d->Zoom, 100);

  // The reference: a windowless document drawn by the render path.
  const auto create = DocServices().CreateDocForm;
  DocServices().CreateDocForm = nullptr;
  TDoc reference(false);
  DocServices().CreateDocForm = create;
  TDocOpeningOptions o;
  o.FileName = (testsupport::SourceDir() / "tests/fixtures/docwindow/letter.rtf").string();
  // Other tests may hold the file: read it from a copy then.
  reference.NoCopyQuestion = 1;
  ASSERT_TRUE(LoadDocument(reference, o));
  PaginateIfNeeded(reference);
  TServiceBitmap picture;
  ASSERT_TRUE(RenderPage(reference, 0, 100, picture));

  // Where page 1 lies in the window's client area.
  TPageRect page;
  GetPageRect(*d, 0, page);
  const int left = page.Left - d->ViewOrigin.X + f->ViewRect.left;
  const int top = page.Top - d->ViewOrigin.Y + f->ViewRect.top;
  ASSERT_EQ(page.Right - page.Left, picture.Width);
  ASSERT_EQ(page.Bottom - page.Top, picture.Height);
  const TDocLayout& s = GetDocLayout(*d);
  const RECT caret{s.TextAreaX + s.CaretX - d->ViewOrigin.X - 1, s.TextAreaY + s.CaretY - d->ViewOrigin.Y - 1,
                   s.TextAreaX + s.CaretX - d->ViewOrigin.X + s.CaretWidth + 1,
                   s.TextAreaY + s.CaretY - d->ViewOrigin.Y + s.CaretHeight + 1};

  cairo_surface_t* pixels = GetWindowPixels(Frame->Handle);
  ASSERT_NE(pixels, nullptr);
  cairo_surface_flush(pixels);
  const auto* data = cairo_image_surface_get_data(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  RECT frameRect;
  GetWindowRect(Frame->Handle, &frameRect);
  const POINT origin = f->ClientToScreenPoint(POINT{0, 0});
  int compared = 0, differing = 0, inked = 0, shifted = 0;
  int dx0 = 1 << 30, dy0 = 1 << 30, dx1 = -1, dy1 = -1;
  for (int y = 0; y < picture.Height; ++y) {
    const int cy = top + y;
    if (cy < f->ViewRect.top || cy >= f->ViewRect.top + f->ViewHeight) continue;
    for (int x = 0; x < picture.Width; ++x) {
      const int cx = left + x;
      if (cx < f->ViewRect.left || cx >= f->ViewRect.left + f->ViewWidth) continue;
      if (cx >= caret.left && cx < caret.right && cy >= caret.top && cy < caret.bottom) continue;
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          data + static_cast<std::ptrdiff_t>(origin.y + cy - frameRect.top) * stride);
      const std::uint32_t shown = row[origin.x + cx - frameRect.left] & 0xFFFFFF;
      const std::uint32_t drawn = picture.Bits[y * picture.Width + x] & 0xFFFFFF;
      ++compared;
      // Dotted guide lines may start their dots two pixels apart (the
      // pattern follows the window, not the page): a pixel also matches
      // when the render drew its colour within two pixels on the same row.
      bool near = false;
      for (int k = -2; k <= 2 && !near; ++k)
        if (x + k >= 0 && x + k < picture.Width && (picture.Bits[y * picture.Width + x + k] & 0xFFFFFF) == shown)
          near = true;
      if (shown != drawn) ++shifted;
      if (!near) {
        ++differing;
        dx0 = std::min(dx0, cx);
        dy0 = std::min(dy0, cy);
        dx1 = std::max(dx1, cx);
        dy1 = std::max(dy1, cy);
      }
      if (drawn != 0xFFFFFF) ++inked;
    }
  }
  // The visible part holds the text of the page. Tolerance: no pixel differs
  // beyond the dot phase of dotted lines, and those are under 0.1%.
  EXPECT_GT(compared, 100000);
  EXPECT_GT(inked, 1000);
  EXPECT_LT(shifted, compared / 1000);
  EXPECT_EQ(differing, 0) << "of " << compared << " in " << dx0 << "," << dy0 << " - " << dx1 << "," << dy1
                          << " (caret " << caret.left << "," << caret.top << " - " << caret.right << "," << caret.bottom
                          << ")";
}

TEST_F(DocWindowTest, ScrollBarsFollowTheDocument) {
  TDoc* d = Open("letter.rtf");
  TDocForm* f = d->Form;
  // A letter page is taller than the window: the vertical bar shows and scrolls the view.
  ASSERT_GT(d->Extent.Y, f->ViewHeight);
  EXPECT_TRUE(f->VScrollBar->Visible);
  f->VScrollBar->SetPosition(100);
  Pump();
  EXPECT_EQ(d->ViewOrigin.Y, 100);
}

}  // namespace
