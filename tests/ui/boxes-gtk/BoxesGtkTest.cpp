// A form with a hyperlink box and a side pane resizable at its inner edge,
// shown on the GTK back end under Xvfb and driven by xdotool: a link is
// clicked, the pane's edge dragged (the width follows), and Escape pressed
// during a second drag (the width stays). Screenshots are kept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "tests/support/InProcessX.h"

namespace {

using testsupport::PumpUntil;
using testsupport::RunWhilePumping;
using testsupport::Shell;
using testsupport::ShotPath;
using testsupport::Xdotool;

std::string At(POINT P) { return std::to_string(P.x) + " " + std::to_string(P.y); }

void Shot(TForm* Form, const char* Name) {
  const std::string path = ShotPath(Name);
  PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
  EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(Form->Handle), path); }));
  std::printf("screenshot: %s\n", path.c_str());
}

constexpr int EscapeHotKey = 50;

}  // namespace

TEST(BoxesGtk, ALinkIsClickedAndAPaneResizedAtItsEdge) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  // Escape while the mouse is held: a hot key of the application window that
  // cancels the capture, as the main window does.
  FrameworkHooks().RegisterEscapeKey = [] { RegisterHotKey(App->Handle, EscapeHotKey, 0, VK_ESCAPE); };
  FrameworkHooks().UnregisterEscapeKey = [] { UnregisterHotKey(App->Handle, EscapeHotKey); };
  App->AddWindowHook(
      [](TMessage& M) {
        if (M.Msg != WM_HOTKEY || M.WParam != EscapeHotKey) return false;
        if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
        return true;
      },
      &EscapeHotKey);

  auto* form = new TForm(nullptr);
  form->SetText("Quillora boxes test");
  form->SetBounds(60, 60, 520, 320);
  form->SetClientSize(500, 300);
  form->SetColor(clBtnFace);
  auto* pane = new TPanel(form);
  pane->Align = alLeft;
  pane->SetBounds(0, 0, 150, 300);
  pane->SetText("Pane");
  pane->SetParent(form);
  pane->EdgeResize.ResizeEnabled = true;
  pane->EdgeResize.MinWidth = 80;
  pane->EdgeResize.MaxWidth = 300;
  pane->EdgeResize.ShowSize = true;
  auto* box = new THyperBox(form);
  box->Align = alClient;
  box->SetParent(form);
  box->TextColor = 0;
  box->Text = "Styles: " + MakeHyperLink(1, "Normal") + ", " + MakeHyperLink(2, "Heading 1") + "\r\x06 " +
              MakeHyperLink(3, "Body text") + "\r\x11" "\x12" "3\x12 " + MakeHyperLink(4, "Spelling");
  std::vector<int> clicked;
  box->OnLinkClick = [&](THyperBoxHLink* L, POINT, bool) { clicked.push_back(L->Id); };
  App->MainForm = form;
  form->Show();
  box->FormatText(0);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  Xdotool("search --name 'Quillora boxes test' windowfocus --sync");

  // A click on "Heading 1".
  ASSERT_GE(box->Lines.size(), 1u);
  const THyperBoxLine& line = *box->Lines[0];
  int x = THyperBox::TextIndent(), k = 0;
  for (; k < line.Length && box->Text[static_cast<std::size_t>(line.Start - 1 + k)] != 'H'; ++k) x += line.Widths[static_cast<std::size_t>(k)];
  POINT link = box->ClientToScreenPoint(POINT{x + 3, box->TopMargin + box->GetLineHeight() / 2});
  Xdotool("mousemove --sync " + At(link) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return clicked == std::vector<int>{2}; }));
  Shot(form, "quillora-boxes-link.png");

  // A drag of the pane's edge by 60 pixels: the width follows at the release.
  POINT edge = pane->ClientToScreenPoint(POINT{pane->Width - 1, 150});
  Xdotool("mousemove --sync " + At(edge) + " mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return pane->EdgeResize.Tracking; }));
  Xdotool("mousemove --sync " + At(POINT{edge.x + 60, edge.y}));
  EXPECT_TRUE(PumpUntil([&] { return pane->EdgeResize.LineX == pane->Width - 1 + 60; }));
  Shot(form, "quillora-boxes-resizing.png");
  Xdotool("mouseup 1");
  EXPECT_TRUE(PumpUntil([&] { return pane->Width == 210; })) << pane->Width;
  EXPECT_EQ(box->Left, 210) << "the box follows the pane";

  // Escape during a second drag: the width stays.
  edge = pane->ClientToScreenPoint(POINT{pane->Width - 1, 150});
  Xdotool("mousemove --sync " + At(edge) + " mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return pane->EdgeResize.Tracking; }));
  Xdotool("mousemove --sync " + At(POINT{edge.x + 40, edge.y}));
  Xdotool("key Escape");
  EXPECT_TRUE(PumpUntil([&] { return !pane->EdgeResize.Tracking; }));
  Xdotool("mouseup 1");
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(pane->Width, 210);
  EXPECT_EQ(pane->EdgeResize.SizeHint, nullptr);
  Shot(form, "quillora-boxes-gtk.png");

  App->RemoveWindowHook(&EscapeHotKey);
  FrameworkHooks().RegisterEscapeKey = nullptr;
  FrameworkHooks().UnregisterEscapeKey = nullptr;
  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
}
