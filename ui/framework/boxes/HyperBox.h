#pragma once
// THyperBox: a box of wrapped lines written in a compact markup of control
// bytes (links, bold runs, colours, line backgrounds, indents, centring,
// expander and check boxes, shared glyphs, colour swatches, rules). Links
// react to hovering, clicking, double-clicking and dragging and may carry
// hints. The markup codes are the constants below; README.md gives the
// layout and painting rules.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/ScrollBarEx.h"

class TBitmap;
struct THintInfo;

// The markup's control bytes.
namespace hb {
constexpr char LinkStart = 1;       // start of an active link; also the end of any link
constexpr char IdsStart = 2;        // the link's decimal Id[:Id2] follow ...
constexpr char IdsEnd = 3;          // ... up to here
constexpr char Hidden = 4;          // hidden text up to the next 4 (a link's Data right after its ids)
constexpr char PassiveStart = 5;    // start of a passive link
constexpr char Expanded = 6;        // expander box with a minus sign
constexpr char Collapsed = 7;       // expander box with a plus sign
constexpr char Unchecked = 8;       // check box
constexpr char Checked = 9;
constexpr char Blank = 11;          // blank of an expander's width
constexpr char Bold = 12;           // toggle bold
constexpr char LineEnd = 13;
constexpr char TextColor = 14;      // 14 digits 14: text colour, empty = the box's TextColor
constexpr char Gray = 15;           // toggle the text colour between GrayColor and TextColor
constexpr char LineColor = 16;      // 16 digits 16: line background, empty = BackgroundColor
constexpr char Rule = 17;           // horizontal rule on a line of its own
constexpr char Glyph = 18;          // 18 digits 18: a glyph of the shared strip
constexpr char Swatch = 19;         // 19 digits 19: a colour swatch
constexpr char Indent1 = 20;        // toggle indent 1
constexpr char Indent2 = 21;        // toggle indent 2
constexpr char Centre = 22;         // toggle centring
constexpr unsigned char NoBreakSpace = 160;
}  // namespace hb

// The link markup: 1, 2, the decimal Id, 3, Text, 1. Text is put in as it
// stands (a tree's expander link is the single byte 6 or 7); names from
// documents and settings go through MarkupSafeText first.
void MakeHyperLink(std::int32_t Id, const std::string& Text, std::string& Markup);
std::string MakeHyperLink(std::int32_t Id, const std::string& Text);
// Text with its bytes 1-22 replaced by spaces, so that it cannot forge codes.
std::string MarkupSafeText(const std::string& Text);
// Every colour byte c of a 24- or 32-bit bitmap becomes c + 4 * (255 - c) / 10.
void BrightenBitmap(TBitmap& Bitmap);

struct THyperBoxState {
  bool Bold = false;
  TColor TextColor = 0;
  TColor BackColor = 0;
  bool Indent1 = false, Indent2 = false, Centred = false;
};

class THyperBox;

class THyperBoxHLink : public TObject {
 public:
  bool Passive = false;
  std::int32_t Start = 0, End = 0;  // 1-based positions of the start and end bytes
  std::int32_t Id = 0, Id2 = 0;
  std::string Data;
};

class THyperBoxLine : public TObject {
 public:
  THyperBox* Box = nullptr;
  std::int32_t Start = 0;   // 1-based position of its first byte
  std::int32_t Length = 0;  // bytes covered
  std::vector<std::int32_t> Widths;  // one per byte; 0 for codes and hidden bytes
  std::int32_t Width = 0;
  THyperBoxState StartState;
  TColor BackColor = 0;
  bool Indent1 = false, Indent2 = false, Centred = false;
};

using TLinkClickEvent = std::function<void(THyperBoxHLink* Link, POINT Point, bool DoubleClick)>;
using TLinkCursorEvent = std::function<std::int32_t(std::int32_t Id)>;
using TLinkHintEvent = std::function<void(THintInfo& HintInfo, std::int32_t Id, std::int32_t Id2)>;
using TDragMoveEvent = std::function<void(TObject* Sender, std::int32_t& Cursor)>;

class THyperBox : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit THyperBox(TComponent* AOwner);

  static constexpr UINT_PTR DragTimerId = 1;
  static constexpr UINT DragTimerMs = 200;

  bool ScrollTracking = false;
  TScrollBarEx* ScrollBar = nullptr;
  std::vector<std::unique_ptr<THyperBoxHLink>> Links;
  std::int32_t OwnTopRow = 0;
  std::int32_t TextHeight = 0;
  std::int32_t WrapWidth = 0;
  std::int32_t PressX = 0, PressY = 0;
  bool TimerOn = false;
  std::int32_t TopMargin = 0;
  std::int32_t* TopRowRef = &OwnTopRow;
  std::vector<std::unique_ptr<THyperBoxLine>> Lines;
  std::int32_t RowHeight = 0;
  TColor BackgroundColor = 0;
  TColor TextColor = 0;
  TColor LinkColor = 0x00FF0000;        // blue
  TColor ActiveLinkColor = 0x000000FF;  // red
  TColor GrayColor = 0x00A0A0A0;
  bool HighlightLinks = true;
  bool Border = true;
  std::int32_t HorzOffset = 0;
  THyperBoxHLink* HotLink = nullptr;
  bool PaintSuspended = false;
  bool InvertGlyphs = false;
  bool DragEnabled = false;
  std::int32_t VisibleRows = INT_MAX;
  TLinkClickEvent OnLinkClick;
  TLinkCursorEvent OnLinkCursor;
  TLinkHintEvent OnLinkHint;
  TNotifyEvent OnHotLinkChange;
  THyperBoxHLink* PressedLink = nullptr;
  TDragMoveEvent OnDragMove;
  TNotifyEvent OnDragEnd;
  bool Dragging = false;
  std::string Text;
  std::int32_t MaxLineWidth = 0;

  // The layout sizes: 9 (the expander box, kept odd), 13, 8 and 12 pixels at
  // 96 pixels per inch, scaled to the screen once at start-up by
  // RescaleLayoutSizes. The second indent stays 22 on every screen.
  static std::int32_t ExpanderSize();
  static std::int32_t CheckSize();
  static std::int32_t TextIndent();
  static std::int32_t Indent1Width();
  static constexpr std::int32_t Indent2Width = 22;
  static void RescaleLayoutSizes();

  void LoadSchemeColors();
  std::int32_t GetLineHeight();
  // Lays Text out for Width (0: the box's own width); TopRowVariable, when
  // given, holds the first visible line instead of OwnTopRow.
  void FormatText(std::int32_t Width, std::int32_t* TopRowVariable = nullptr);
  std::int32_t TopRow() const { return *TopRowRef; }
  THyperBoxHLink* LinkAt(std::int32_t X, std::int32_t Y);
  THyperBoxHLink* LinkAtPos(std::int32_t Pos);
  void ScrollChanged(TObject* Sender);
  // Re-reads the link under the mouse.
  void UpdateHotLink();
  // Paints the box onto DC at its client origin.
  void PaintTo(HDC DC);
  void Paint() override;
  void DestroyWindowHandle() override;

 protected:
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  struct TCharWidths {
    std::int32_t W[256] = {};
  };
  TCharWidths PlainWidths, BoldWidths;
  bool WidthsValid = false;
  HDC SurfaceDC = nullptr;
  HBITMAP SurfaceBitmap = nullptr;
  HGDIOBJ SurfaceFirst = nullptr;
  std::uint32_t* SurfaceBits = nullptr;
  std::int32_t SurfaceWidth = 0, SurfaceHeight = 0;

  void MeasureCharWidths();
  void LayOut(std::int32_t W);
  void LayOutLine(THyperBoxLine& Line, std::int32_t P, std::int32_t W);
  void RebuildLinks();
  std::int32_t LineX(const THyperBoxLine& Line) const;
  void SetHotLink(THyperBoxHLink* Link);
  void EnsureSurface(std::int32_t W, std::int32_t H);
  void FreeSurface();
  void DrawLine(const THyperBoxLine& Line, std::int32_t Y);
  void StopTimer();
  void TimerTick();
  void SetCursorIndex(std::int32_t Index);
  THyperBoxHLink* DrawnHotLink() const;
};

// Reads a decimal number of Text from position From (0-based) up to the
// byte Stop (or ':' when AllowColon): an optional '-' and digits only, in
// range Low..High. Next receives the position of the stop byte (or the end).
bool ReadMarkupNumber(const std::string& Text, std::size_t From, char Stop, bool AllowColon, std::int64_t Low,
                      std::int64_t High, std::int64_t& Value, std::size_t& Next);
