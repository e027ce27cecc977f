#pragma once
// A document window on the headless back end with a document written by the
// test, and real key, text and pointer input posted through the back end.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/Scaling.h"
#include "core/graphics/ServiceBitmap.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextPoints.h"
#include "tests/ui/docwindow/AnsweringHost.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/forms/App.h"

class EditingWindowTest : public ::testing::Test {
 public:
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
    hooks.OpenDocuments = [this] { return std::vector<TDoc*>{DocPtr}; };
    hooks.SetActiveDoc = [this](TDoc* d) { Active = d; };
    hooks.ActiveDoc = [this] { return Active; };
    DocFormCascade() = {};
    Frame = new TForm(nullptr);
    Frame->WriteFormStyle(fsMDIForm);
    Frame->SetBounds(0, 0, 900, 700);
    App->MainForm = Frame;
    Frame->Show();
    PumpPendingMessages();
  }

  // The open document goes with its window.
  void CloseDoc() {
    if (!DocPtr) return;
    TDocForm* f = DocPtr->Form;
    DocPtr->Form = nullptr;
    if (f) {
      f->Doc = nullptr;
      f->Free();
    }
    delete DocPtr;
    DocPtr = nullptr;
  }

  void TearDown() override {
    CloseDoc();
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
    answering::Uninstall();
    DocFormHooks() = TDocFormHooks{};
    DocServices() = TDocServices{};
    CommandHooks().ActiveDoc = nullptr;
  }

  // A document with these paragraphs (RTF body text, one line each) in a focused window.
  TDoc* OpenText(const std::vector<std::string>& Pars, const std::string& Head = "") {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}" + Head + "\n";
    for (const std::string& p : Pars) {
      // A paragraph may start with a page break or a style of its own.
      std::string body = p;
      std::string lead;
      while (body.rfind("\\page", 0) == 0 || body.rfind("\\s", 0) == 0) {
        const std::size_t sp = body.find(' ');
        lead += body.substr(0, sp) + " ";
        body = sp == std::string::npos ? "" : body.substr(sp + 1);
      }
      rtf += "\\pard" + lead + "\\f0\\fs24 " + body + "\\par\n";
    }
    rtf += "}\n";
    return OpenRtf(rtf);
  }

  // A document read from this RTF text in a focused window.
  TDoc* OpenRtf(const std::string& rtf) {
    static int n = 0;
    const auto file = testsupport::TempDir("docwindow-keys") / ("doc" + std::to_string(++n) + ".rtf");
    std::ofstream(file) << rtf;
    CloseDoc();  // a test that opens a second document is done with the first
    DocPtr = new TDoc(false);
    TDocOpeningOptions o;
    o.FileName = file.string();
    EXPECT_TRUE(LoadDocument(*DocPtr, o));
    DocPtr->SetModified(false);
    DocPtr->Form->ActivateWindow();
    PumpPendingMessages();
    DocPtr->Form->RelayoutView();
    DocPtr->Form->SetFocus();
    PumpPendingMessages();
    return DocPtr;
  }

  std::uintptr_t Surface() { return SurfaceOfWindow(Frame->Handle); }

  // Presses and releases a key with modifiers held around it.
  void Key(std::uint32_t Keysym, std::uint32_t Mods = 0) {
    const auto s = Surface();
    if (Mods & MOD_CONTROL_DOWN) Headless->PostKey(s, XKB_KEY_Control_L, true, Mods & ~MOD_SHIFT_DOWN);
    if (Mods & MOD_SHIFT_DOWN) Headless->PostKey(s, XKB_KEY_Shift_L, true, Mods);
    Headless->PostKey(s, Keysym, true, Mods);
    Headless->PostKey(s, Keysym, false, Mods);
    if (Mods & MOD_SHIFT_DOWN) Headless->PostKey(s, XKB_KEY_Shift_L, false, Mods & ~MOD_SHIFT_DOWN);
    if (Mods & MOD_CONTROL_DOWN) Headless->PostKey(s, XKB_KEY_Control_L, false, 0);
    Run();
  }

  // Runs the program's message loop (key messages become CN_ notifications) until nothing is pending.
  void Run() {
    while (App->ProcessMessage()) {
    }
    PumpPendingMessages();
  }

  // The client point of the boundary before character Offset of Par, halfway down its line.
  POINT PointOf(std::int32_t Par, std::int32_t Offset) { return testsupport::TextClientPoint(*DocPtr, Par, Offset); }

  // Pointer input at a client point of the document window.
  void Mouse(POINT Client, TPointerButton Button, bool Down, std::uint32_t Mods = 0) {
    const POINT screen = DocPtr->Form->ClientToScreenPoint(Client);
    RECT frame;
    GetWindowRect(Frame->Handle, &frame);
    Headless->PostMouse(Surface(), screen.x - frame.left, screen.y - frame.top, Button, Down, Mods);
    Run();
  }
  void Click(POINT Client, std::uint32_t Mods = 0) {
    Mouse(Client, TPointerButton::Left, true, Mods);
    Mouse(Client, TPointerButton::Left, false, Mods);
  }
  void MoveTo(POINT Client, bool Held = false) { Mouse(Client, TPointerButton::None, false, 0); (void)Held; }

  // Places the caret with the document's own operation.
  void Caret(std::int32_t Par, std::int32_t Offset) {
    MoveCaretTo(*DocPtr, Par, Offset, 0, 0);
    PumpPendingMessages();
  }

  std::string Text(std::int32_t Par) {
    const std::u16string w = DocPtr->GetPar(Par)->GetWideText();
    std::string t;
    for (char16_t c : w)
      if (c >= 32 && c < 128) t += static_cast<char>(c);
    return t;
  }

  // The selection's bounds as "p:o-p:o", "" when empty.
  std::string Sel() {
    if (DocPtr->Selection->IsEmpty()) return "";
    TFragment b;
    DocPtr->Selection->GetBounds(b);
    return std::to_string(b.StartPos.Par) + ":" + std::to_string(b.StartPos.Offset) + "-" +
           std::to_string(b.EndPos.Par) + ":" + std::to_string(b.EndPos.Offset);
  }
  std::string Pos() { return std::to_string(DocPtr->Caret.Par) + ":" + std::to_string(DocPtr->Caret.Offset); }

  THeadlessBackend* Headless = nullptr;
  TForm* Frame = nullptr;
  TDoc* DocPtr = nullptr;
  TDoc* Active = nullptr;
};
