#pragma once
// The program started headless with its main window on the screen, as the
// tests that click, type and drag into document windows want it: documents
// opened into restored windows of a given place and size, the message loop
// run until it is idle, and the points of the text as the window surface
// sees them (where pointer input is posted).
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/ProgramLoop.h"
#include "tests/support/TextPoints.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/docwindow/DocForm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

class WindowedShellTest : public ShellTest {
 protected:
  // Starts the program with Args and puts its main window at (0, 0),
  // 1000 x 700 pixels; false when it did not start.
  bool StartWindowed(const std::vector<std::string>& Args = {"-dss", "-n"}) {
    if (!Start(Args)) return false;
    Headless = HeadlessBackend();
    GetMainForm()->SetBounds(0, 0, 1000, 700);
    Pump();
    return true;
  }

  // Opens File into a restored window at Bounds of the MDI client and makes
  // it active; nullptr when the file did not open.
  TDoc* OpenInWindow(const std::string& File, RECT Bounds) {
    if (!GetDocDispatcher()->OpenDocument(File, dfDetect, 0)) return nullptr;
    TDoc* d = GetActiveDoc();
    ShowWindow(d->Form->Handle, SW_RESTORE);
    d->Form->SetBounds(Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top);
    d->Form->RelayoutView();
    Run();
    return d;
  }

  // Handles the messages waiting.
  void Run() { testsupport::HandleWaitingMessages(); }

  // The surface point Dx pixels right of the boundary before character
  // Offset of Par, half a line down; the caret is left where it was.
  POINT At(TDoc* D, std::int32_t Par, std::int32_t Offset, int Dx = 0) {
    const POINT client = testsupport::TextClientPoint(*D, Par, Offset);
    const POINT screen = D->Form->ClientToScreenPoint(POINT{client.x + Dx, client.y});
    RECT frame;
    GetWindowRect(GetMainForm()->Handle, &frame);
    return POINT{screen.x - frame.left, screen.y - frame.top};
  }

  // The main window's surface, where input is posted.
  std::uintptr_t Surface() { return SurfaceOfWindow(GetMainForm()->Handle); }

  THeadlessBackend* Headless = nullptr;
};
