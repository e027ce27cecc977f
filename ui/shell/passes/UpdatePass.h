#pragma once
// The interface update pass and the decisions it takes: which toolbars the
// band shows (the contextual set follows the selection), whether an
// auto-hiding band hides, whether the Control Board and the document bar
// show, and where the band, document bar and Control Board dock.
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "ui/shell/Toolbars.h"

class TDoc;

// The toolbars that follow the selection (10-27), the help bar and the
// embedded document bar.
constexpr std::uint32_t ContextualToolbars = 0x0FFFFC00u;
constexpr int EmbeddedDocBarToolbar = DocumentBarToolbar;

// What the contextual toolbars follow.
struct TContextFacts {
  bool HistoryCommands = false;  // command 4546 or 4547 is enabled
  bool Hyperlinks = false, TablesOfContents = false, Indexes = false;
  bool HeaderFooter = false;
  std::uint8_t ListKind = 0;  // 0 none, 1 bullets, 2 numbers
  bool SideBySide = false;
  bool Table = false;
  bool Pictures = false, HorizontalLines = false;
  bool Footnotes = false, Endnotes = false;
  bool SectionBreak = false;  // command 15640 is enabled
  bool Spotlight = false, PrintPreview = false;
};
// Reads the facts of a document (its field lists at the selection are collected first).
TContextFacts GatherContextFacts(TDoc& Doc);

struct TToolbarSetInput {
  bool ClassicStyle = false;
  bool Customizing = false;
  bool CustomizeContextToolbars = false;
  bool HasTarget = false;
  TContextFacts Facts;
  bool ProjectCurrent = false;
  // "DocBar" on, "DocBarAlign" 0, and ("View" 0x100 clear, or more than one
  // document open, or customization).
  bool EmbeddedDocBar = false;
  std::uint32_t SwitchedOff = 0;  // toolbars the user switched off
};
std::uint32_t ComputeToolbarSet(const TToolbarSetInput& In);

// "Toolbars" 2, or full screen that hides toolbars shown otherwise.
bool ToolbarsAutoHide();

struct TAutoHideInput {
  bool Customizing = false, ForcedShow = false;
  bool StartingUp = false, AppActive = true, WindowEnabled = true, DocTracking = false;
  std::uint8_t Align = 0;  // 0 top, 1 left, 2 right
  POINT Mouse{0, 0};
  SIZE Client{0, 0};
  SIZE Screen{0, 0};
  std::int32_t FrameWidth = 4;
  bool BandExists = false, BandVisible = false, BandIdle = true;
  RECT Band{0, 0, 0, 0};
};
bool ShouldHideToolbarsFor(const TAutoHideInput& In);
bool ShouldHideToolbars();

// The Control Board and the document bar show.
struct TBarsInput {
  bool Customizing = false, FullScreen = false, HasActiveDoc = false, PrintPreview = false;
  std::int32_t OpenDocuments = 0;
};
bool ControlBoardShown(const TBarsInput& In);
bool DocBarShown(const TBarsInput& In);

// The edge lines of the toolbars for the band's place.
std::uint8_t ToolbarEdgeLines(std::uint8_t Align, bool HidesItself);

// Docking order: the band outermost, then the document bar, then the
// Control Board; a bottom document bar above the status bar.
struct TDockInput {
  bool BandVisible = false, BandHides = false;
  std::uint8_t BandAlign = 0;  // 0 top, 1 left, 2 right
  RECT Band{0, 0, 0, 0};
  bool DocBarVisible = false;
  std::uint8_t DocBarAlign = 0;  // 1 top, 2 bottom, 3 left, 4 right
  RECT DocBar{0, 0, 0, 0};
  bool StatusVisible = false;
  RECT Status{0, 0, 0, 0};
  bool BoardVisible = false;
  std::uint8_t BoardAlign = 0;  // 4 right, else left
  RECT Board{0, 0, 0, 0};
};
struct TDockResult {
  RECT DocBar{0, 0, 0, 0};
  RECT Board{0, 0, 0, 0};
  bool BoardRight = false;
};
TDockResult ComputeDocking(const TDockInput& In);

// The update pass (UpdateUI).
void RunUpdateUI();
