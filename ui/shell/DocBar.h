#pragma once
// TDocBar: the bar of open documents on the main window, one TDocBarButton
// per document in the dispatcher's order, with the file type's small icon and
// the document's name. A click activates a document, a double click saves it,
// Ctrl and Shift clicks select several, dragging a button reorders the
// documents or, dropped far away, closes one; the button under the mouse
// shows a close button. The bar docks at any edge of the main window: rows of
// buttons at the top or bottom (their number set by the strip along its
// inner edge), and at the sides either columns of turned buttons or a list.
// Or it sits inside the toolbar band's "Document Bar" toolbar, sending the
// documents that do not fit to a partner bar in that toolbar's pop-up, which
// ends with "More..." when even that is full.
// Its geometry is DocBarLayout; InstallDocBar connects it to the main window
// and the update pass.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/BarInstallers.h"
#include "ui/shell/DocBarLayout.h"

class TDoc;
class TDocBar;
struct IDropTarget;

class TDocBarButton : public TCommandBarButton {
  QUILLORA_COMPONENT_CLASS()

 public:
  TDocBarButton(TComponent* AOwner, TDocBar* Bar, TDoc* Doc);

  POINT PressPoint{};
  bool Dragging = false;
  TDocBar* Bar = nullptr;
  // The icon: the file type's (owned by the bar's cache) or, for the
  // clipboard history, a glyph of the toolbar image strip.
  HICON Icon = nullptr;
  TCommandId GlyphId = 0;
  std::string DocName;
  std::string FileName;
  // The name as shown, cut to the button's width.
  std::string Caption;
  TDoc* Doc = nullptr;

  // Cuts the name to Width (when Force or the width differs from the one fitted last).
  void FitCaption(std::int32_t Width, bool Force);
  void RefreshIcon();
  void Paint() override;

 protected:
  void DrawFace(TRaster& Face, TShadeParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  std::int32_t fittedWidth_ = -1;
  // Whether the button's document is still open and modified.
  bool docModified() const;
  void drawFace(TCanvas& Canvas, std::int32_t Length, std::int32_t Thickness);
};

// Where a dragged button would land.
struct TDocBarHit {
  TDocBar* Bar = nullptr;    // the bar the button under the point lies in
  std::int32_t Button = -1;  // the button under the point, -1 outside
  std::int32_t DocIndex = 0;  // the place in the dispatcher's order before which it goes
  POINT Mark{0, 0};           // the insertion mark's position in the bar
  bool Far = false;           // more than 10 pixels outside the bar
};

class TDocBar : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDocBar(TComponent* AOwner);

  // File extension (lower case) to its small icon; destroyed with the bar.
  std::map<std::string, HICON> IconCache;
  std::int32_t ActiveIndex = -1;
  std::vector<TDocBarButton*> Buttons;
  std::int32_t FirstVisible = 0;
  std::int32_t PerRow = 1;
  std::int32_t EmptyRows = 0;
  TCommandBarButton* ScrollBack = nullptr;
  TCommandBarButton* ScrollForward = nullptr;
  TCommandBarButton* CloseButton = nullptr;
  TDocBarButton* HoveredButton = nullptr;
  // Embedded: this bar sits in the toolbar's pop-up; the other bar of the
  // pair; the button that lists every document (made on demand, pop-up only).
  bool IsOverflowBar = false;
  TDocBar* Partner = nullptr;
  TDocBarButton* MoreButton = nullptr;
  TDocBarMetrics Metrics;
  // The last layout, and the drag's insertion mark (shown while Marking).
  TDocBarLayout Layout;
  bool Marking = false;
  TDocBarHit Mark;
  std::int32_t MarkLength = 0;

  // The bar's form from "DocBarAlign" and the vertical-buttons flag.
  TDocBarForm Form() const;
  bool Rotated() const { return Form() == TDocBarForm::Rotated; }
  // Frees every button and makes one per open document; places the bar.
  void Rebuild();
  void SetActive(TDoc* Doc, bool KeepVisible);
  // Lays the buttons out; bit 0 of Flags scrolls the active one into view.
  void Arrange(std::int32_t Flags);
  TDocBarButton* FindButton(const TDoc* Doc) const;
  void RemoveButton(std::int32_t Index);
  // The idle pass: the mouse left the hovered button.
  void HoverCheck();
  void ScrollClick(TObject* Sender);
  // The button under the mouse shows the close button.
  void HoverButton(TDocBarButton* Button);
  // Where a button dragged to (X, Y) in the bar's coordinates would go;
  // embedded, the partner is searched too.
  TDocBarHit FindDropPosition(std::int32_t X, std::int32_t Y, bool SearchPartner = true) const;
  // The end of a click on a document's button (Shift and Ctrl select).
  void ButtonClicked(TDocBarButton* Button, TShiftState Shift);
  // A button dragged from its place and released at Hit.
  void ButtonDropped(TDocBarButton* Button, const TDocBarHit& Hit);
  // The drag's insertion mark, shown or hidden.
  void ShowMark(const TDocBarHit* Hit, std::int32_t Length);
  // The rows of a top or bottom bar through the strip along its inner edge.
  bool ResizingRows = false;
  // Items dragged in from anywhere: held over a document's button for a
  // second, that document comes to the front.
  IDropTarget* DropTarget = nullptr;
  TDoc* HoverDropDoc = nullptr;
  // The document button under a screen point (nil: none).
  TDocBarButton* ButtonAtScreen(POINT Screen);
  void Paint() override;

 protected:
  ~TDocBar() override;
  void CreateWindowHandle(const TCreateParams& Params) override;
  void DestroyWindowHandle() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  std::int32_t rowsBeforeResize_ = 1;
  void freeButtons();
  void addButtons(TDocBar& Into, std::int32_t From, std::int32_t To);
  void rebuildEmbedded();
  void arrangeEmbedded();
  bool inResizeStrip(std::int32_t Y) const;
  void placeCloseButton();
  void paintDocked(TCanvas& Canvas);
  void sideResized(std::int32_t& NewWidth);
  // Unregisters the drop target and lets go of it (the window is going).
  void revokeDropTarget();
};

// The deferred actions a button posts to its bar, so that no button is freed
// in its own handler (activate, save, close).
constexpr UINT WM_DOCBAR_ACTION = WM_APP + 0x142;
enum TDocBarAction : WPARAM { dbaActivate = 1, dbaSave = 2, dbaClose = 3, dbaCommand = 4, dbaRebuild = 5 };

// The main window's document bar (nil before the main window made it).
TDocBar* GetDocBar();

// Shown once for anything but files dropped on a document button.
extern const char* const DocBarDropMessage;

