// A form of edits shown on the GTK back end under Xvfb: xdotool types text
// with a non-Latin character, selects with Shift+arrows and a double click
// and copies with Ctrl+C for xclip to read; what xclip puts on the
// clipboard is pasted with Ctrl+V; GTK's own input method commits U+0416
// (Ctrl+Shift+U, 416, Space) into a TEditW. A screenshot is kept.
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/controls/Controls.h"
#include "platform/nls/CodePages.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "tests/support/InProcessX.h"

namespace {

class TEditsDemo : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TForm::TForm;
};

const TClassInfo& TEditsDemo::StaticClass() {
  static const TClassInfo info{"TEditsDemo", &TForm::StaticClass(), nullptr, {}};
  return info;
}

const char* const definition = R"(# Three edits: one line, and the wide twins of the edit and the memo.
TEditsDemo {
  Caption = "Quillora edits test"
  ClientWidth = 320
  ClientHeight = 200
  Color = clBtnFace
  TEdit Plain {
    Left = 10
    Top = 10
    Width = 300
  }
  TEditW Wide {
    Left = 10
    Top = 45
    Width = 300
  }
  TMemoW Notes {
    Left = 10
    Top = 80
    Width = 300
    Height = 110
    ScrollBars = ssVertical
  }
}
)";

using testsupport::PumpUntil;
using testsupport::RunWhilePumping;
using testsupport::Shell;
using testsupport::ShotPath;
using testsupport::Xdotool;

std::pair<int, int> Sel(HWND Edit) {
  DWORD s = 0, e = 0;
  SendMessageW(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return {static_cast<int>(s), static_cast<int>(e)};
}

// The screen point of a character of an edit, half a line down.
POINT ScreenOfChar(HWND Edit, int Pos) {
  LRESULT r = SendMessageW(Edit, EM_POSFROMCHAR, static_cast<WPARAM>(Pos), 0);
  POINT p{static_cast<short>(LOWORD(r)) + 2, static_cast<short>(HIWORD(r)) + 6};
  ClientToScreen(Edit, &p);
  return p;
}

}  // namespace

TEST(EditsGtk, TypingSelectingClipboardAndInputMethod) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  SetFormDefinitionLookup([](const std::string& Name, std::string& Text) {
    if (Name != "TEditsDemo") return false;
    Text = definition;
    return true;
  });
  auto* form = CreateForm<TEditsDemo>(nullptr);
  form->SetBounds(60, 60, form->Width, form->Height);
  App->MainForm = form;
  form->Show();
  auto* plain = form->FindComponentAs<TEdit>("Plain");
  auto* wide = form->FindComponentAs<TEditW>("Wide");
  auto* notes = form->FindComponentAs<TMemoW>("Notes");
  ASSERT_TRUE(plain && wide && notes);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  Xdotool("search --name 'Quillora edits test' windowfocus --sync");

  // Typing, with a character outside the ANSI code page, into the wide edit.
  // A second layout holds it, so that xdotool needs no key mapped anew for
  // it (a mapping changed just before the key races with the key).
  Shell("setxkbmap -layout us,ru");
  PumpUntil([] { return false; }, 500);
  wide->SetFocus();
  Xdotool("type --delay 40 'Hello \xD0\x96uk'");
  ASSERT_TRUE(PumpUntil([&] { return wide->GetTextW() == u"Hello \u0416uk"; })) << WideToUtf8(wide->GetTextW());

  // Shift+Left three times selects the last word; Ctrl+C puts it where
  // xclip reads it.
  Xdotool("key shift+Left shift+Left shift+Left");
  EXPECT_EQ(Sel(wide->Handle), (std::pair{6, 9}));
  Xdotool("key ctrl+c");
  EXPECT_EQ(RunWhilePumping("xclip -selection clipboard -o -t UTF8_STRING"), "\xD0\x96uk");

  // A double click selects the word under the pointer.
  POINT p = ScreenOfChar(wide->Handle, 2);
  Xdotool("mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click --repeat 2 --delay 60 1");
  EXPECT_EQ(Sel(wide->Handle), (std::pair{0, 5}));

  // What xclip puts on the clipboard is pasted with Ctrl+V.
  Shell("printf 'from xclip \\316\\251' | xclip -selection clipboard -t UTF8_STRING -i >/dev/null 2>&1");
  ASSERT_TRUE(PumpUntil([&] { return GetClipboardOwner() == nullptr; }));
  notes->SetFocus();
  Xdotool("key ctrl+v");
  EXPECT_TRUE(PumpUntil([&] { return notes->GetTextW() == u"from xclip \u03A9"; })) << WideToUtf8(notes->GetTextW());
  plain->SetFocus();
  Xdotool("type --delay 40 'plain'");
  EXPECT_TRUE(PumpUntil([&] { return plain->GetText() == "plain"; })) << plain->GetText();

  // GTK's input method: Ctrl+Shift+U, the code, Space commits the character.
  wide->SetFocus();
  SendMessageW(wide->Handle, EM_SETSEL, 9, 9);
  Xdotool("key --delay 60 ctrl+shift+u 4 1 6 space");
  EXPECT_TRUE(PumpUntil([&] { return wide->GetTextW() == u"Hello \u0416uk\u0416"; })) << WideToUtf8(wide->GetTextW());

  // The screenshot that is kept, once the display shows what was painted.
  const char* dir = std::getenv("QUILLORA_SCREENSHOT_DIR");
  auto shot = (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
               "quillora-edits-gtk.png")
                  .string();
  PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
  EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(form->Handle), shot); }));
  std::printf("screenshot: %s\n", shot.c_str());

  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
}
