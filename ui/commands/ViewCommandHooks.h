#pragma once
// What the view and window commands ask of the shell above them: the main
// window (its bars, its deferred refresh flags, full screen), the document
// windows of its MDI client (their states, placements and marks), the
// dispatcher's open documents and its side-by-side pair. The shell fills the
// record at start-up; an empty member does nothing (or answers "no").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

class TDoc;

// The side-by-side state the dispatcher keeps: the pair (empty when viewing
// is off) and what each window and document had before the arrangement.
struct TSideBySideState {
  TDoc* First = nullptr;
  TDoc* Second = nullptr;
  bool Arranged = false;
  std::uint8_t States[2] = {0, 0};  // 0 normal, 1 minimized, 2 maximized
  RECT Rects[2] = {};
  std::int32_t Zooms[2] = {100, 100};
  std::uint8_t ZoomKinds[2] = {0, 0};
};

// The "Internal" option flags of side-by-side viewing.
constexpr std::int32_t InternalSyncScrolling = 0x1000;
constexpr std::int32_t InternalTileHorizontally = 0x80000;

struct TViewCommandHooks {
  // ---- The main window.
  // The interface brought up to date at once, or at the next idle pass.
  std::function<void()> UpdateUI;
  std::function<void()> InvalidateUI;
  // The deferred flags: re-lay out the client area; build the toolbars again;
  // build the document bar again.
  std::function<void()> RequestRelayout;
  std::function<void()> RequestToolbarRebuild;
  std::function<void()> RequestDocBarRebuild;
  // The toolbar band: shown; repaint it; close every toolbar's overflow pop-up.
  std::function<bool()> BandVisible;
  std::function<void()> RepaintBand;
  std::function<void()> CloseToolbarOverflows;
  // Re-lays out the band, the Control Board and the rulers after a toolbar change.
  std::function<void()> ApplyToolbarLayout;
  // Drops down the zoom box of a visible toolbar; false when none shows one.
  std::function<bool()> DropDownZoomBox;
  // Full screen: on; the main window's part of switching it (its placement
  // saved and the window shown maximized without a border, or its border and
  // placement given back).
  std::function<bool()> FullScreen;
  std::function<void(bool On)> SetMainWindowFullScreen;
  // The main window repainted and activated.
  std::function<void()> RepaintMainWindow;
  std::function<void()> ActivateApplication;
  // The current mouse tool (commands 700-706).
  std::function<std::int32_t()> MouseTool;
  std::function<void(std::int32_t Event)> PlaySoundEvent;

  // ---- Documents and their windows.
  // The open documents in the dispatcher's order.
  std::function<std::vector<TDoc*>()> OpenDocuments;
  // The documents of the MDI client's children, first to last.
  std::function<std::vector<TDoc*>()> DocumentWindows;
  // A document's window: state (0 normal, 1 minimized, 2 maximized), its
  // placement, activation, focus.
  std::function<std::uint8_t(TDoc*)> WindowState;
  std::function<void(TDoc*, std::uint8_t State)> SetWindowState;
  std::function<bool(TDoc*, WINDOWPLACEMENT&)> GetPlacement;
  std::function<void(TDoc*, const WINDOWPLACEMENT&)> SetPlacement;
  std::function<void(TDoc*)> ActivateDocument;
  std::function<void(TDoc*)> FocusDocument;
  // The "minimized by Minimize all" mark of a window and the state it had before.
  std::function<bool(TDoc*, std::uint8_t& StateBefore)> MinimizeAllMark;
  std::function<void(TDoc*, bool Marked, std::uint8_t StateBefore)> SetMinimizeAllMark;
  // The window re-lays out its view; the document is repainted; every open
  // document is laid out again at its zoom.
  std::function<void(TDoc*)> RelayoutView;
  std::function<void(TDoc*)> RepaintDocument;
  std::function<void()> RelayoutAll;
  // The width of the widest page of the document at its zoom, and its view
  // width, in pixels (the horizontal scroll bar's test).
  std::function<std::int32_t(TDoc*)> WidestPage;
  std::function<std::int32_t(TDoc*)> ViewWidth;
  // The dispatcher's relayout-suspended flag.
  std::function<void(bool On)> SuspendRelayout;
  // The MDI client: cascade, tile (MDITILE_HORIZONTAL or MDITILE_VERTICAL).
  std::function<void()> Cascade;
  std::function<void(WPARAM How)> Tile;

  // ---- The Didora Vozo's window.
  std::function<bool()> ClippyBankShown;
  std::function<void()> ShowClippyBank;
  std::function<void()> CloseClippyBank;

  // ---- Side by side (the dispatcher's pair; nil without a dispatcher).
  std::function<TSideBySideState*()> SideBySide;
  // Starts or re-arranges viewing of the two documents; nil and nil end it.
  std::function<void(TDoc* Doc, TDoc* Other)> SetSideBySide;
  // Asks the idle pass to arrange side-by-side viewing of the two again.
  std::function<void(TDoc* First, TDoc* Second)> RequestSideBySide;
};
TViewCommandHooks& ViewCommandHooks();
