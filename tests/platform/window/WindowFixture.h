#pragma once
// A fresh headless back end per test, a recording window class and helpers
// to pump the loop.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowDC.h"
#include "platform/window/WindowExtras.h"

struct TLogEntry {
  std::string Window;
  UINT Msg;
  WPARAM W;
  LPARAM L;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates a window of the recording class ("Rec" or "RecDbl" with
  // CS_DBLCLKS) and gives it a name for the log.
  HWND Make(const std::string& Name, DWORD Style, int X, int Y, int W, int H, HWND Parent = nullptr,
            DWORD ExStyle = 0, const WCHAR* Class = u"Rec", int Id = 0);
  // Messages logged for one window (or all with an empty name), optionally
  // only those in the list.
  std::vector<UINT> Messages(const std::string& Name = "", const std::vector<UINT>& Only = {}) const;
  std::vector<std::string> Sequence(const std::vector<UINT>& Only) const;
  void ClearLog();
  int Pump() { return PumpPendingMessages(); }
  // The pixel at (x, y) of a top-level window as 0xRRGGBB.
  std::uint32_t Pixel(HWND Top, int X, int Y);
  THeadlessBackend& Backend() { return *Headless; }
  TSurfaceId SurfaceOf(HWND Top) { return SurfaceOfWindow(Top); }

  THeadlessBackend* Headless = nullptr;
};

// What the recording window procedure does beyond logging, per window.
struct TBehaviour {
  COLORREF PaintColor = 0xFFFFFFFF;  // fill the paint rectangle when set
  LRESULT (*Extra)(HWND, UINT, WPARAM, LPARAM, bool& Handled) = nullptr;
};
extern std::map<HWND, TBehaviour> gBehaviour;
extern std::vector<TLogEntry> gLog;
extern std::map<HWND, std::string> gNames;
