#pragma once
// TDocForm: the window of one visible document, an MDI child of the main
// window. It lays out its scroll bars and the document view, hands painting
// to the document's painter through the update region, makes its document
// the active one when it is activated, shows and hides the caret with the
// focus, asks whether to save when it closes, and takes keys and characters
// to the hot-key manager and the document.
//
// Only TDoc's constructor makes one (through DocServices().CreateDocForm,
// which InstallDocWindow fills); the document owns it and the window keeps a
// plain reference to its document.
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/TextPos.h"
#include "platform/gdi/GdiTypes.h"
#include "ui/docwindow/DocFormRules.h"
#include "ui/docwindow/HitTest.h"
#include "ui/docwindow/TableDrags.h"
#include "ui/framework/forms/FormBases.h"

class TDoc;
class TDocObject;
class TField;
class TLine;
class TBox;
class TCompoundFragment;
class TScrollBarEx;
class THintWindow;

// State bits of TDocForm::State.
constexpr std::uint32_t dwsRenderOnly = 0x1;
constexpr std::uint32_t dwsAutoScrollTimer = 0x2;
constexpr std::uint32_t dwsDragPending = 0x4;
constexpr std::uint32_t dwsDragCopy = 0x8;
constexpr std::uint32_t dwsOleDragOver = 0x10;
constexpr std::uint32_t dwsOleDragSource = 0x20;
constexpr std::uint32_t dwsDragMessageShown = 0x40;
constexpr std::uint32_t dwsMouseSelect = 0x80;
constexpr std::uint32_t dwsKeyExtend = 0x100;
constexpr std::uint32_t dwsRectSelect = 0x200;
constexpr std::uint32_t dwsCollapseOnRelease = 0x400;
constexpr std::uint32_t dwsObjectResize = 0x800;
constexpr std::uint32_t dwsBorderDrag = 0x1000;
constexpr std::uint32_t dwsCaretWanted = 0x2000;
constexpr std::uint32_t dwsCaretShown = 0x4000;
constexpr std::uint32_t dwsDropCaretDrawn = 0x8000;
constexpr std::uint32_t dwsScrollBarsLocked = 0x10000;
constexpr std::uint32_t dwsPageHintShown = 0x20000;
constexpr std::uint32_t dwsPanning = 0x40000;
constexpr std::uint32_t dwsMinimizedByMinimizeAll = 0x80000;
constexpr std::uint32_t dwsMiddleScroll = 0x100000;
constexpr std::uint32_t dwsHyperlinkClick = 0x200000;
constexpr std::uint32_t dwsCapsLockDown = 0x400000;
constexpr std::uint32_t dwsNumLockDown = 0x800000;
constexpr std::uint32_t dwsKeyboardContextMenu = 0x1000000;
constexpr std::uint32_t dwsEscapeConsumed = 0x2000000;
// Cleared on focus loss (drag, selection and tracking bits) and on cancel mode.
constexpr std::uint32_t dwsFocusLossMask = 0x0030189C;
constexpr std::uint32_t dwsCancelModeMask = 0x00341A9E;

// The minimum client size of a document window at 96 dots per inch.
constexpr std::int32_t DocFormMinSize = 100;

class TRuler;
struct TDocPoint;
struct IDropTarget;

class TDocForm : public TCommandForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  TDocForm(TComponent* AOwner, TDoc* ADoc);
  // Makes the window of a document (its form definition read, shown).
  static TDocForm* Create(TDoc* Doc);

  TDoc* Doc = nullptr;
  TScrollBarEx* VScrollBar = nullptr;
  TScrollBarEx* HScrollBar = nullptr;
  TRuler* Ruler = nullptr;
  TRuler* VerRuler = nullptr;
  RECT ViewRect{0, 0, 0, 0};
  std::int32_t ViewWidth = 0;
  std::int32_t ViewHeight = 0;
  std::uint32_t State = 0;
  std::int32_t GoalX = static_cast<std::int32_t>(0x80000000u);
  std::int32_t GoalOriginX = 0;
  std::int32_t GoalTableNumber = -1;
  // The caret rectangle repeated Page Up and Page Down keep on the screen (client pixels; empty = unset).
  RECT PageKeyRect{0, 0, 0, 0};
  std::int32_t LastKeyCode = 0;
  std::int32_t KeyDownCount = 0;
  // The time of the last Ctrl tap (0 none) and the taps counted.
  std::uint32_t CtrlTapTime = 0;
  std::int32_t CtrlTapCount = 0;
  bool CtrlChord = false;
  // The key of the last character that sounded, and the keystroke sounds
  // the driver played synchronously (at 5 the user is asked about them, once).
  std::int32_t LastSoundedKey = 0;
  std::int32_t SlowSoundCount = 0;
  // The first half of a surrogate pair typed character by character.
  char16_t PendingHighSurrogate = 0;
  // Mouse selection: the button-down point (client), the click count of a
  // double or triple click, the selection unit and the moves since the last click.
  POINT MouseDownPoint{0, 0};
  // A Ctrl-drag adds its range to the ranges selected before.
  bool AddingRange = false;
  // Where a press on a hyperlink went down (client); its release there follows it.
  POINT HyperlinkClickPoint{0, 0};
  std::int32_t ClickCount = 0;
  std::int32_t SelectUnit = 0;
  std::int32_t MovesSinceClick = 0;
  std::uint32_t LastDblClickTime = 0;
  std::int32_t TripleClickMoves = 0;
  TTextPos MouseDownPos{};
  TFragment UnitAnchor{};
  // The mouse position of the last word-by-word extension (Par HitNone none):
  // while the mouse stays in one word the moving end follows it by characters.
  TTextPos LastWordMovePos{static_cast<std::int32_t>(0x80000000u), 0, 0, 0};
  // The rectangle of an Alt+drag: its corners and their x within their lines.
  struct TRectSelection {
    TTextPos Anchor, Current;
    std::int32_t AnchorX = 0, CurrentX = 0;
  } RectSelection;
  // Auto-scroll: the last mouse point (client) and its time.
  POINT LastMousePoint{0, 0};
  std::uint32_t LastMouseTime = 0;
  // The buttons and keys of the last recorded move (MK_LBUTTON, MK_CONTROL).
  std::uint32_t LastMouseKeys = 0;
  // The page hint beside the dragged thumb.
  THintWindow* PageHint = nullptr;
  std::u16string PageHintTextShown;
  std::int32_t PageHintWidth = 0;
  std::uint8_t StateBeforeMinimizeAll = 0;

  bool CanUpdate() const;
  void RelayoutView();
  void ArrangeControls(const RECT& ClientRect);
  void SyncScrollBarPages();
  void SetViewArea(const RECT& ClientRect);
  void ComputeViewRect(const RECT& ClientRect, RECT& Rect) const;
  void GetViewRect(RECT& Rect) const;
  void ClientToDoc(POINT Point, POINT& DocPoint) const;
  void DocToClient(POINT DocPoint, POINT& Point) const;
  void UpdateRulers();
  void HideCaret();
  bool CaretWanted();
  bool UpdateCaretWanted();
  void ShowCaret();
  void UpdateCaret();
  void EndTransientMarks();
  // The inactive caret: while another window of the program has the focus,
  // the caret's place is drawn inverted so that it stays visible; the real
  // caret comes back with the focus.
  void ShowInactiveCaret();
  void HideInactiveCaret();
  bool InactiveCaretShown() const { return inactiveCaret; }
  void InsertAltCode(const std::string& Digits);
  // What lies under a client point (see HitTest.h); true when the point is
  // outside the passage the spotlight shows. StoryKinds: a set of 1 << story, 0 any.
  bool HitTest(std::int32_t X, std::int32_t Y, TDocHitInfo& Hit, std::uint8_t StoryKinds);
  // Places the caret at Pos without touching the selection or scrolling the caret into view.
  void PlaceCaretKeepSelection(TTextPos Pos);
  // The caret stands at the end of a line that the next line of its
  // paragraph continues (it shows there, not at the next line's start).
  bool CaretAtLineEnd() const;
  // Types one UTF-16 unit as the character handler does (surrogate halves are joined).
  void TypeUnit(char16_t Unit);
  // Brings the window to the front as the active MDI child; when it already
  // is, its activation runs again (the dispatcher calls this once the
  // document is among the open ones, so that it becomes the active one).
  void ActivateWindow();
  // The window's small icon: the desktop's icon for the document's file
  // type, drawn opaque on the toolbar background (destroyed with the window).
  HICON SmallIcon = nullptr;
  void UpdateWindowIcon();
  // The scroll bars' ranges follow the document's extent and view origin.
  void SyncScrollBarRanges();
  // The bars no longer match the document's extent and view origin.
  bool ScrollBarsStale() const;
  // The bars follow the document again, showing or hiding as the extent needs.
  void RefreshScrollBars();

  // Drag and drop with other windows and programs (DocDragDrop.cpp).
  IDropTarget* DropTarget = nullptr;
  // What a drag from outside carries and the effect it was last given.
  bool DropIsClip = false;
  std::uint32_t DropLastEffect = 0;
  void RegisterDropTarget();
  void RevokeDropTarget();
  // A drag from outside entered the window at a client point; it left
  // without a drop (the caret goes back where it was).
  void EnterOleDrag(POINT Client);
  void LeaveOleDrag();
  TTextPos CaretBeforeOleDrag{};
  // The status-bar message of a drag over the window.
  void ShowDragStatus();

  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);

  void CreateWindowHandle(const TCreateParams& Params) override;
  void DestroyWindowHandle() override;
  void PaintWindow(HDC DC) override;

 protected:
  ~TDocForm() override;
  void BeforeDestruction() override;
  void ComponentNotify(TComponent* Component, TComponentOperation Operation) override;
  void Dispatch(TMessage& Message) override;

 private:
  bool Destroying = false;
  bool ScrollBarsInit = false;
  void WMWindowPosChanging(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);
  void WMMDIActivate(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  bool inactiveCaret = false;
  RECT inactiveCaretRect{0, 0, 0, 0};
  RECT caretRect();
  void WMPaint(TMessage& Message);
  void WMCancelMode(TMessage& Message);
  // The hover hint under the mouse (the band above a page).
  void CMHintShow(TMessage& Message);
  void CNKeyDown(TMessage& Message);
  void CNChar(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMKeyUp(TMessage& Message);
  void ScrollBarChange(TObject* Sender);
  void TypeText(const std::u16string& Text);
  // Nothing is selected and the caret is within reach of the right end of
  // its line in a left-aligned or justified paragraph.
  bool NearLineEnd();
  // The keystroke sound of a typed character (Key its key code).
  void PlayKeystrokeSound(std::int32_t Key);
  // One text-input operation at the caret, then AutoCorrect; LastPass plays
  // its sound and tells proofing. False when the insertion was refused.
  bool InsertTypedText(const std::u16string& Text, bool LastPass);
  // Typing over several ranges or whole cells (MultiPlaceTyping.cpp): false
  // when the text goes in once, at the caret.
  bool TypeAtSeveralPlaces(const std::u16string& Text);

  // Editing keys (EditingKeys.cpp).
  bool NavigationKey(std::uint32_t Key, std::uint8_t Shift);
  bool PrepareSelectionForKey(std::uint32_t Key, bool Extend);
  void MoveByKey(TTextPos Target, bool Extend, std::uint32_t Key);
  void LeftRightKey(std::uint32_t Key, bool Extend, bool Ctrl);
  // Shift with an arrow on a block of whole cells grows or shrinks the block
  // by a cell or a row; false when the selection is no such block.
  bool CellBlockKey(std::uint32_t Key);
  void PageKey(std::uint32_t Key, bool Extend);
  // Page Up or Page Down while a header or footer is edited: the header or
  // footer of the page the key reaches (Hit), as the view scrolled by Scroll
  // pixels shows it; nil when that page has no header and footer.
  TField* HeaderFooterForPageKey(const TDocHitInfo& Hit, std::int32_t Scroll, std::int32_t& Page);
  void CtrlHomeEndKey(std::uint32_t Key, bool Extend);
  void KeepCaretAtSelectionEnd();
  bool ViewAtTop() const;
  bool ViewAtBottom() const;
  void EscapeChain();

  // Vertical caret movement (VerticalMoves.cpp).
  void UpDownKey(std::uint32_t Key, bool Extend, bool Ctrl);
  void KeepGoalColumn();
  std::int32_t OffsetAtGoalColumn(TLine* Line, bool Extend);
  std::int32_t LineBoxOriginX(TLine* Line);
  TLine* FindLineAbove(TLine* Line, std::uint8_t Story);
  TLine* FindLineBelow(TLine* Line, std::uint8_t Story);
  // Up from the first or Down from the last paragraph of an edited header or footer.
  void HopHeaderFooter(bool Up);
  TLine* FindNearestLine(TBox* PageBox, std::int32_t Y, bool Above, std::uint8_t Story, bool SameTable);

  // Mouse selection (MouseSelection.cpp).
  // A click on a table's selection zone: the cell, the column or the row
  // (with a triple click the table, or everything from a column or row zone).
  void SelectTableZone(const TDocHitInfo& Hit, bool Triple);
  void WMLButtonDown(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMLButtonDblClk(TMessage& Message);
  void WMRButtonUp(TMessage& Message);
  void WMRButtonDblClk(TMessage& Message);
  void WMMouseMove(TMessage& Message);
  void WMMouseWheel(TMessage& Message);
  void WMMButtonDown(TMessage& Message);
  void WMMButtonUp(TMessage& Message);
  void WMTimer(TMessage& Message);
  void ExtendSelectionTo(TTextPos Pos);
  void ExtendByUnit(const TDocHitInfo& Hit);
  void SelectRange(const TFragment& Range, const TTextPos& Anchor, std::int32_t Unit, std::uint8_t Flags = 0);
  void MouseSelectMove(POINT Client);
  // A Ctrl-click off the selection, on a table zone or in the selection bar:
  // a cell, column, row or line joins the selection (or leaves it), a new
  // range starts, or the sentence is selected. False when nothing applies.
  bool CtrlClickSelect(const TDocHitInfo& Hit, bool Triple);
  // A Ctrl-click on a table zone adds its cell, column or row to the
  // selection, or takes it away when it is all selected already.
  void CtrlClickTableZone(const TDocHitInfo& Hit, bool Triple);
  // Replaces the selection by Fragments (taken over) and shows it.
  void ReplaceSelection(TCompoundFragment* Fragments);
  // A double click on a picture or horizontal line opens its format dialog.
  void FormatClickedObject(const TDocHitInfo& Hit);
  // A double click on a header or footer area starts editing it; one on the
  // body text while a header or footer is edited ends the editing there.
  // False when the point is on neither.
  bool DoubleClickHeaderFooter(const TDocHitInfo& Hit, POINT Client);
  // A double click on a symbol field selects it and opens the symbol window on its character.
  void EditClickedSymbol(TField& Field);
  // A double click on a note reference goes to the note's text, one on a
  // note's own mark back to its reference; false when the note has no other end.
  bool JumpBetweenNoteAndReference(const TDocHitInfo& Hit);
  // The format pick tool: the character format under the point goes to the Format Palette.
  void PickFormatAt(POINT Client);

  // List labels (ListItemSelection.cpp): selects list items by a click on a
  // label at Pos. Mode 1 the clicked item, 2 the items of its level in its
  // list, 3 every item of its list; TogglePar (HitNone none) adds that item
  // to the selected ones or takes it away.
  void SelectListItems(const TTextPos& Pos, std::int32_t Mode, std::int32_t TogglePar);

  // Alt+drag (RectangleSelection.cpp).
  void StartRectangleSelection(const TDocHitInfo& Hit);
  void SelectRectangle(const TTextPos& Pos, std::int32_t X);

  // Dragging the selection and the cursor (SelectionDrag.cpp).
  bool StartDragIfOnSelection(const TDocHitInfo& Hit, std::uint32_t Keys);
  void DragMove(POINT Client);
  void DragDrop();
  // The cursor for the place under the mouse while no button is held; Keys
  // are the mouse message's (Ctrl shows a link's hand).
  void ChooseCursor(POINT Client, std::uint32_t Keys);
  std::int32_t PlaceCursor(const TDocHitInfo& Hit, std::int32_t Tool, bool Ctrl);
  // The caret form for the character format under the mouse and the mouse tool.
  std::int32_t CaretCursor(const TDocHitInfo& Hit, std::int32_t Tool);
  // The cursor of a running mouse selection over Hit; 0 keeps the one shown.
  std::int32_t SelectingCursor(const TDocHitInfo& Hit);
  // Ctrl went down or up: the cursor over the view is chosen again.
  void RefreshCursor(bool Ctrl);
  bool DragStarted = false;
  // A drag of the selection that leaves the window goes on as a drag of the layer.
  bool DragLeavesWindow(POINT Client) const;
  // The range of the selection at Pos leaves it (a single range collapses).
  void RemoveRangeAt(const TTextPos& Pos);
  void StartOleDrag();

 public:
  // Dragging a table cell's side border (TableBorderMouse.cpp): the table
  // paragraph, the border (twips) and where the press and the mark are, and
  // how far a plain drag may go. Positions are document view pixels, so the
  // drag follows the document when the view scrolls under it.
  struct TBorderDragState {
    std::int32_t Par = 0, Border = 0;
    std::int32_t StartX = 0, MarkX = 0;
    // A row's bottom border: the row's top and the press and mark (y).
    bool RowBorder = false;
    std::int32_t RowTop = 0, StartY = 0, MarkY = 0;
    // The table's move handle: the whole table moves sideways.
    bool TableMove = false;
    // The table's size handle: the table's top-left corner and the range of
    // the dragged corner, the rows' laid-out heights and the tallest a row
    // may become (twips).
    bool TableSize = false;
    POINT Corner{};
    RECT Range{};
    std::vector<TLaidOutRow> Heights;
    std::int32_t MaxRowHeight = 0;
    bool MarkShown = false;
    TBorderRange Plain;
    std::uint32_t Keys = 0;
  } BorderDrag;
  // The table paragraph and the border (twips) of the cell side at a client
  // point; false when the point is on none.
  bool FindCellBorder(const TDocHitInfo& Hit, POINT Client, std::int32_t& Par, std::int32_t& Border);
  // The paragraph and top (document view y) of the row whose bottom border is at a client point.
  bool FindRowBorder(const TDocHitInfo& Hit, POINT Client, std::int32_t& Par, std::int32_t& Top);
  // The table under the mouse shows its handles; true when the point is on its move handle.
  bool TrackCurrentTable(const TDocHitInfo& Hit, POINT Client);
  // True when the point is on the size handle of the table under the mouse.
  bool OnTableSizeHandle(POINT Client);
  // A press there starts resizing the table.
  bool StartTableSize(POINT Client);
  // Over a cell's side border the cursor shows the border can be dragged.
  bool BorderCursor(POINT Client);
  // A press on a cell's side border starts its drag; false when the point is on none.
  bool StartBorderDrag(const TDocHitInfo& Hit, POINT Client, std::uint32_t Keys);
  void BorderDragMove(POINT Client);
  // Where the dragged point may go (document view pixels); an open side
  // reaches far beyond the document.
  RECT BorderDragLimits() const;
  // Applies the drag with the keys held at release.
  void BorderDragRelease(std::uint32_t Keys);
  void EraseBorderMark();
  void InvertBorderMark();

  // Resizing a selected picture by a handle (ObjectResize.cpp): the picture,
  // its position, the handle (1-8), the grab offsets (client pixels), the
  // size limits and the frames (document view pixels).
  struct TObjectResizeState {
    TDocObject* Object = nullptr;
    TTextPos Pos{};
    std::uint8_t Handle = 0;
    std::int32_t GrabX = 0, GrabY = 0;
    std::int32_t MinW = 1, MaxW = 1, MinH = 1, MaxH = 1;
    RECT Start{}, Frame{};
    bool FrameShown = false;
  } ObjectResize;
  // A press on a handle of the selected picture starts its resize.
  bool StartObjectResize(const TDocHitInfo& Hit, POINT Client);
  // The frame the handle dragged to a client point gives.
  RECT ResizedFrame(POINT Client) const;
  void ObjectResizeMove(POINT Client);
  // Gives the picture the scale of the frame as one operation.
  void ObjectResizeRelease();
  void EraseResizeFrame();
  void InvertResizeFrame();

  // Edge markers (EdgeMarkers.cpp): the marker the mouse last found beside
  // a table, drawn while the mouse stays in its zone; a click on it adds a
  // row or a column there as one operation.
  TTableEdgeMarker EdgeMarker;
  bool EdgeMarkerShown = false;
  void ShowEdgeMarker(const TTableEdgeMarker& Marker);
  void EraseEdgeMarker();
  void InvertEdgeMarker();
  // True when the hit was on an edge marker (the insertion made or refused).
  bool InsertAtEdgeMarker(const TDocHitInfo& Hit);

  // Scrolling (Scrolling.cpp).
  // The hand tool: the press keeps the view origin, the moves drag the page.
  POINT PanScrollOrigin{0, 0};
  POINT PanStartPoint{0, 0};
  void StartPan(POINT Client);
  void PanTo(POINT Client);
  void EndPan();
  // The magnifying glass: one zoom step (Ctrl 10 %, Shift 100 %, else 25 %)
  // keeping the document point under Client in place; Client.x ==
  // ZoomAtViewCentre stands for the centre of the view.
  static constexpr LONG ZoomAtViewCentre = static_cast<LONG>(0x80000000u);
  void ZoomAtPoint(POINT Client, bool ZoomIn, std::uint32_t Keys);
  // Records the mouse for the auto-scroll timer and starts or stops it: a
  // ruler's drag scrolls past the ruler's ends, anything else outside the
  // view less 10 pixels left and right and 5 top and bottom.
  void UpdateAutoScroll(POINT Client);
  void StopAutoScroll();
  // The ruler with a drag in progress, or none.
  TRuler* DraggingRuler() const;
  POINT ToRuler(const TRuler& R, POINT Client) const;
  // A dragged table border or handle keeps the view where the drag may go.
  void ClampToDragLimits(TDocPoint& Origin) const;
  // One tick of the auto-scroll timer; false when the view could not move.
  bool AutoScrollStep();
  void ShowPageHint();
  void HidePageHint();
  void ScrollBarButtonClick(std::uint8_t Part);
  // One step of middle-button scrolling toward a client point (the main
  // window's timer calls it while the button holds); false when the view stayed.
  bool MiddleScrollStep(POINT Client);
  // Where the middle button went down (client), and its mark there.
  POINT AutoScrollOrigin{0, 0};
  bool AutoScrollMarkShown = false;
  void DrawAutoScrollMark(HDC DC = nullptr);
  void EraseAutoScrollMark();
};

// The text of the page hint for a vertical scroll position: "Page N" and the
// outline of headings in force there; Page receives the page (-1 none). With
// Width (a line's width in the hint's font), a line wider than MaxWidth less
// 6 pixels is cut to fit and ends in "...".
std::u16string PageHintText(TDoc& Doc, std::int32_t Position, std::int32_t ViewHeight, std::int32_t& Page,
                            const std::function<std::int32_t(const std::u16string&)>& Width = {},
                            std::int32_t MaxWidth = 0);
// What the view scrolls by per auto-scroll tick for an overshoot in pixels.
std::int32_t AutoScrollSpeed(std::int32_t Overshoot);

// The cascade position the main window keeps for new document windows.
TCascadeState& DocFormCascade();
// The minimum client size scaled to the screen.
std::int32_t DocFormMinimum();
// Fills the engine's window services (DocServices, ViewServices) and the
// hot-key manager's Alt-code hook with the document window's.
void InstallDocWindow();
