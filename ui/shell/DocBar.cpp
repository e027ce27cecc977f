// The document bar control, its buttons, and its connection to the main
// window and the update pass.
#include "ui/shell/DocBar.h"

#include "ui/shell/HighlightFrame.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "document/model/Doc.h"
#include "platform/nls/CodePages.h"
#include "platform/shell/FileIcons.h"
#include "platform/window/DragDrop.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainMenus.h"
#include "ui/shell/ShellMessages.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

// Keeps one button for each open document the bar has room for, and turns clicks, drags and
// hovering on those buttons into document commands. The update pass compares the open documents
// and view options with what the buttons were built from, then rebuilds, re-arranges or merely
// repaints. A button reports to its bar, which posts WM_DOCBAR_ACTION to itself, so a command that
// may free the button runs after its mouse handler has returned. Document order lives in the
// dispatcher and the bar's form in the view options; the buttons follow both. InstallDocBar has to
// run before the main window creates its bars.
TDocBar* docBar = nullptr;

constexpr std::uint16_t vfExtensions = 0x80, vfSorted = 0x400, vfVertical = 0x800;
constexpr TCommandId cmSaveDocument = 180, cmCloseActiveDocument = 140, cmHideDocBar = 6100;
constexpr TCommandId cmActivateDocument = 90100;
constexpr TCommandId ClipboardOffGlyph = FirstExtraToolbarImage + 22, ClipboardOnGlyph = FirstExtraToolbarImage + 23;
constexpr std::int32_t crSizeNS = 3, crDragRemove = 40;
constexpr TColor ModifiedColor = static_cast<TColor>(RGB(255, 0, 0));

std::int32_t scaled(std::int32_t V) { return ScaleByScreenDpi(V); }

TViewOptions& view() { return Options.View; }
bool sorted() { return (view().Flags & vfSorted) != 0; }
// A stored row count outside the range is pulled in rather than rejected: 0 counts as 1 and 9 as
// 5. Thickness and layout are computed from this value, so read it instead of DocBarRows itself.
std::int32_t rows() { return std::clamp<std::int32_t>(view().DocBarRows, 1, 5); }


// The result is the key of the icon cache, so "A.TXT" and "b.txt" share one entry. Just the
// letters A to Z are folded; other characters stay as they are, and a name without an extension
// gives an empty key.
std::string lowerExtension(const std::string& FileName) {
  std::string e = std::filesystem::path(FileName).extension().string();
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

// What is shown of a document's name: its file name part, without the
// extension unless extensions are shown.
std::string shownName(const std::string& FileName) {
  // With extensions hidden, "report.txt" becomes "report" and "notes.tar.gz" becomes "notes.tar",
  // because stem() drops the last extension alone.
  const std::filesystem::path p(FileName);
  return ((view().Flags & vfExtensions) ? p.filename() : p.stem()).string();
}

// The right and bottom edges are outside, so a point on the border between two touching buttons
// belongs to one of them, not both.
bool inRect(const RECT& R, POINT P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }

RECT boundsOf(const TControl* C) { return RECT{C->Left, C->Top, C->Left + C->Width, C->Top + C->Height}; }

void setCursor(std::int32_t Index) {
  if (App) ::SetCursor(App->GetCursorHandle(Index));
}

// XOR with white inverts a pixel, and doing it twice brings the old colour back. Rectangles of one
// mark must therefore not overlap, or the shared pixels would vanish from it. An empty or reversed
// range draws nothing.
void invertRect(TCanvas& C, std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) {
  for (std::int32_t y = T; y < B; ++y)
    for (std::int32_t x = L; x < R; ++x) {
      const COLORREF p = ResolveColorToRGB(C.ReadPixel(x, y));
      C.WritePixel(x, y, static_cast<TColor>(p ^ 0xFFFFFF));
    }
}

// The drag-and-drop option of the editing options.
constexpr std::int32_t dragDropOption = 0x1;
// Set on the main window's handle rather than the bar's, so the tick arrives there and comes back
// through the DocBarDragActivate hook.
constexpr std::uintptr_t DragActivateTimer = 13;
constexpr UINT DragActivateMs = 1000;
constexpr CLIPFORMAT FileListFormat = 15;

// A Windows timer repeats until killed, so this is also what makes the activation happen once.
// Calling it with no timer running does no harm, which lets leave, drop, button change and
// teardown call it without checking.
void stopDragActivation() {
  if (TMainForm* m = GetMainForm(); m && m->Handle) KillTimer(m->Handle, DragActivateTimer);
}

// The drop target of the bar: items held over a button activate its
// document; nothing is dropped on it.
class TDocBarDropTarget final : public IDropTarget {
 public:
  explicit TDocBarDropTarget(TDocBar* ABar) : Bar(ABar) {}
  // OLE may hold references to the target after the bar has let it go. With Bar cleared, late
  // calls find no button and touch no freed bar.
  void Forget() { Bar = nullptr; }

  HRESULT QueryInterface(REFIID Iid, void** Object) override {
    if (!Object) return E_POINTER;
    if (Iid == IID_IUnknown || Iid == IID_IDropTarget) {
      *Object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++Refs; }
  // The count is copied first because no member may be read after the object has deleted itself.
  // The private destructor leaves this as the way to destroy a target.
  ULONG Release() override {
    const ULONG r = --Refs;
    if (!r) delete this;
    return r;
  }

  HRESULT DragEnter(IDataObject*, DWORD Keys, POINTL Pt, DWORD* Effect) override {
    if (!Effect) return E_POINTER;
    // The effects the source permits are kept for the DragOver calls that follow, where effect()
    // checks against them.
    Allowed = *Effect;
    // The item may rest where it came in.
    hover(Pt);
    *Effect = effect(Keys);
    return S_OK;
  }
  HRESULT DragOver(DWORD Keys, POINTL Pt, DWORD* Effect) override {
    // Off the buttons the cursor shows that nothing can be done; over a button it shows the effect
    // the keys ask for, although Drop itself takes nothing.
    if (!Effect) return E_POINTER;
    *Effect = hover(Pt) ? effect(Keys) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragLeave() override {
    stopDragActivation();
    if (Bar) Bar->HoverDropDoc = nullptr;
    return S_OK;
  }
  HRESULT Drop(IDataObject* Data, DWORD, POINTL, DWORD* Effect) override {
    stopDragActivation();
    if (Bar) Bar->HoverDropDoc = nullptr;
    // Reporting no effect tells the source that nothing was taken, so a move does not make it
    // remove its original.
    if (Effect) *Effect = DROPEFFECT_NONE;
    // Only a list of files is welcome here, and even that is not taken:
    // anything else gets the hint how to reach a document instead.
    FORMATETC files{FileListFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The main window shows it on its next idle pass, once the drop has ended.
    if (Bar && Data && Data->QueryGetData(&files) != S_OK) ShellQueueInformation(DocBarDropMessage);
    return S_OK;
  }

 private:
  ~TDocBarDropTarget() = default;
  // The document whose button is under Pt (nil: none); a new one that is
  // not active is brought to the front after a second there.
  TDoc* hover(POINTL Pt) {
    TDocBarButton* b = Bar ? Bar->ButtonAtScreen(POINT{Pt.x, Pt.y}) : nullptr;
    TDoc* doc = b ? b->Doc : nullptr;
    // The second is counted from the moment the document under the pointer changes. Small moves
    // within one button leave the timer running; passing to a neighbour after 600 ms starts a new
    // full second, and passing to a gap stops it.
    if (Bar && doc != Bar->HoverDropDoc) {
      stopDragActivation();
      Bar->HoverDropDoc = doc;
      if (doc && doc != GetActiveDoc())
        if (TMainForm* m = GetMainForm(); m && m->Handle) SetTimer(m->Handle, DragActivateTimer, DragActivateMs, nullptr);
    }
    return doc;
  }
  DWORD effect(DWORD Keys) const {
    if (!(Options.Edit.Flags & dragDropOption) || !(Allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE)))
      return DROPEFFECT_NONE;
    // With copy and move both allowed, no keys give a move, Ctrl gives a copy, and Ctrl with Shift
    // gives a move again. A source that allows copying alone gets a copy whatever the keys.
    const bool ctrlAlone = (Keys & MK_CONTROL) && !(Keys & MK_SHIFT);
    return (Allowed & DROPEFFECT_MOVE) && !ctrlAlone ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  }
  TDocBar* Bar;
  ULONG Refs = 1;
  DWORD Allowed = 0;
};

}  // namespace

const char* const DocBarDropMessage =
    "Sorry, but you cannot drop an item onto a document button.\r\rBut if you drag the item over a document "
    "button without releasing the mouse button for about a second, the corresponding document window will be "
    "activated and you can then drag the item into the document window.";

TDocBar* GetDocBar() { return docBar; }

// ---- TDocBarButton ---------------------------------------------------------------

const TClassInfo& TDocBarButton::StaticClass() {
  static const TClassInfo info{"TDocBarButton", &TCommandBarButton::StaticClass(), nullptr, {}};
  return info;
}

TDocBarButton::TDocBarButton(TComponent* AOwner, TDocBar* ABar, TDoc* ADoc)
    : TCommandBarButton(AOwner), Bar(ABar), Doc(ADoc) {
  // A new button stays hidden until Arrange has given it a place, so it never shows at its initial
  // bounds.
  Visible = false;
  Width = ABar->Metrics.NormalWidth;
  if (Doc) {
    // These are copies taken at construction. The update pass compares FileName with the
    // document's current name and rebuilds the bar when they differ, which is how a rename reaches
    // the caption and hint. A button without a document, such as "More...", leaves them empty.
    FileName = Doc->FileName;
    DocName = shownName(FileName);
    Hint = FileName;
  }
  PopupMenu = ABar->PopupMenu;
  RefreshIcon();
}

void TDocBarButton::RefreshIcon() {
  Icon = nullptr;
  GlyphId = 0;
  if (!Doc) return;
  // This document gets a toolbar glyph instead of a file icon. The glyph depends on
  // ClippyBankCollects(), which is also part of TBarSource, so a change there rebuilds the buttons
  // and picks the other glyph.
  if (Doc == ClippyBankDocument(false)) {
    GlyphId = ClippyBankCollects() ? ClipboardOnGlyph : ClipboardOffGlyph;
    Invalidate();
    return;
  }
  // The file type's icon by its name alone: no file is read or made.
  const std::string ext = lowerExtension(FileName);
  // The icon is looked up once per extension and bar. The cache owns the handles and the
  // destructor frees them; buttons merely borrow, so a button must not destroy its Icon.
  auto at = Bar->IconCache.find(ext);
  if (at == Bar->IconCache.end()) {
    SHFILEINFOW info{};
    const std::u16string name = Utf8ToWide(FileName.empty() ? std::string("document") + ext : FileName);
    HICON icon = nullptr;
    if (SHGetFileInfoW(reinterpret_cast<const WCHAR*>(name.c_str()), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
      icon = info.hIcon;
    // A failed lookup is stored too, as a null icon. The shell is then not asked again for that
    // extension, and the button is drawn with its name alone.
    at = Bar->IconCache.emplace(ext, icon).first;
  }
  Icon = at->second;
  Invalidate();
}

// Shortens DocName to the given length by measuring candidate texts with the button's own canvas.
// The last length is remembered so that repeated layouts cost nothing; Force is needed when
// DocName may have changed while the length has not. Without a canvas each text measures 0.
void TDocBarButton::FitCaption(std::int32_t AWidth, bool Force) {
  if (!Force && AWidth == fittedWidth_) return;
  fittedWidth_ = AWidth;
  TCanvas* c = Canvas.get();
  Caption = FitDocBarCaption(
      DocName, AWidth,
      [c](const std::string& Text) { return c ? c->TextWidthW(Utf8ToWide(Text)) : 0; }, Bar->Metrics);
}

bool TDocBarButton::docModified() const {
  // A button may paint after its document closed, before the bar is rebuilt:
  // the document is read only while it is open.
  const TDocDispatcher* d = GetDocDispatcher();
  // The tests must keep this order: the dispatcher has to confirm the pointer before Modified is
  // read through it.
  return Doc && d && d->IndexOf(Doc) >= 0 && Doc->Modified;
}

// The icon and the name on Canvas, unturned: Length along the text, Thickness across.
void TDocBarButton::drawFace(TCanvas& C, std::int32_t Length, std::int32_t Thickness) {
  const std::int32_t icon = scaled(16);
  // The icon is centred across the button and the same gap is used before it and after it. With a
  // thickness of 22 and an icon of 16 the gap is 3, so the text starts at 2 * 3 + 16 = 22.
  const std::int32_t inset = (Thickness - icon) / 2;
  if (GlyphId) {
    TBitmap glyph;
    DrawCommandGlyph(GlyphId, glyph);
    C.DrawStretched(RECT{inset, inset, inset + icon, inset + icon}, &glyph);
  } else if (Icon) {
    DrawIconEx(C.DeviceContext(), inset, inset, Icon, icon, icon, 0, nullptr, DI_NORMAL);
  }
  C.Font->Assign(Bar->Font.get());
  C.Font->WriteColor(docModified() ? ModifiedColor : static_cast<TColor>(clBlack));
  C.Brush->WriteStyle(bsClear);
  const std::u16string text = Utf8ToWide(Caption);
  // The height comes from a fixed sample instead of the caption, so names with and without
  // descenders sit on the same line across the buttons.
  const std::int32_t textHeight = C.MeasureTextHeight("Ag");
  // A button without a document has no icon, and its text is centred along the length instead.
  const std::int32_t x = Doc ? 2 * inset + icon : (Length - C.TextWidthW(text)) / 2;
  C.TextOutW(x, (Thickness - textHeight) / 2, text);
}

void TDocBarButton::DrawFace(TRaster& Face, TShadeParams& Params) {
  const TDocDispatcher* d = GetDocDispatcher();
  Params.DocSelected =
      Doc && d && std::find(d->SelectedDocs.begin(), d->SelectedDocs.end(), Doc) != d->SelectedDocs.end();
  Params.DocModified = docModified();
  // The icon and the name, drawn upright on a white scratch picture and
  // copied onto the face: turned a quarter clockwise in the rotated form.
  const bool turned = Bar->Rotated();
  // In the rotated form the text runs down the button, so the face's height becomes the length of
  // the scratch picture and its width the thickness.
  const std::int32_t length = turned ? Face.Height : Face.Width, thickness = turned ? Face.Width : Face.Height;
  TBitmap scratch;
  scratch.SetPixelFormat(pf24bit);
  scratch.SetSize(length, thickness);
  TCanvas& s = *scratch.GetCanvas();
  s.Brush->WriteStyle(bsSolid);
  s.Brush->WriteColor(static_cast<TColor>(clWhite));
  s.FillRect(RECT{0, 0, length, thickness});
  drawFace(s, length, thickness);
  for (std::int32_t v = 0; v < thickness; ++v)
    for (std::int32_t u = 0; u < length; ++u) {
      const COLORREF c = ResolveColorToRGB(s.ReadPixel(u, v));
      // Pure white counts as transparent, letting the shaded face show through. Softened edge
      // pixels are not quite white and are copied as they are.
      if (c == RGB(255, 255, 255)) continue;
      // A quarter turn clockwise: the distance along the text becomes the row, and the top of the
      // text faces right. On a face 22 wide, scratch pixel (30, 3) lands at x = 22 - 1 - 3 = 18, y
      // = 30.
      const std::int32_t x = turned ? Face.Width - 1 - v : u, y = turned ? u : v;
      std::uint8_t* p = Face.Row(y) + 4 * x;
      // The face holds four bytes per pixel in the order blue, green, red; the fourth is left
      // alone.
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
}

void TDocBarButton::Paint() {
  POINT mouse{};
  GetCursorPos(&mouse);
  // The cursor is read afresh, so a Hot flag left over after the pointer has gone does not light
  // the button.
  const POINT local = ScreenToClientPoint(mouse);
  const bool over = local.x >= 0 && local.y >= 0 && local.x < Width && local.y < Height;
  TBitmap bitmap;
  // Being the bar's HoveredButton also counts as hot. That keeps the button lit while the pointer
  // is on the close button lying over it. The pressed look needs the mouse capture as well, so
  // losing the capture takes it away.
  bitmap.AssignRaster(Render((Hot && over) || Bar->HoveredButton == this, Pressed && GetMouseCapture()));
  Canvas->Draw(0, 0, &bitmap);
  if (PersonalizeHighlight() & hlDocumentBar) DrawHighlightFrame(*Bar, ClientToScreenPoint(POINT{0, 0}), *Canvas);
}

void TDocBarButton::Dispatch(TMessage& M) {
  if (M.Msg == cmMouseEnter) {
    TCommandBarButton::Dispatch(M);
    // Just the entry is passed to the bar. Leaving is found by HoverCheck, because moving onto the
    // close button leaves this control while the pointer is still within its rectangle.
    Bar->HoverButton(this);
    return;
  }
  TCommandBarButton::Dispatch(M);
}

void TDocBarButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbRight && Dragging) {
    // A right press cancels the drag.
    Dragging = false;
    Pressed = false;
    Bar->ShowMark(nullptr, 0);
    if (Bar->Partner) Bar->Partner->ShowMark(nullptr, 0);
    SetMouseCapture(false);
    setCursor(crArrow);
    return;
  }
  // The handler of TGraphicControl is called directly, passing over TCommandBarButton's, as
  // pressing, dragging and clicking are all carried out in this class.
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // While toolbars are customized a press only chooses the bar's toolbar.
  if (CommandBarHooks().CustomizationMode && CommandBarHooks().CustomizationMode()) {
    ChooseToolbarForCustomization(DocumentBarToolbar);
    return;
  }
  if (Bar->CloseButton) Bar->CloseButton->Hide();
  // Clearing Pressed makes the release that follows a double click do nothing, so it is not taken
  // for another click. The save is posted and carried out by the bar's Dispatch.
  if (Shift & ssDouble) {
    Pressed = false;
    if (Doc) PostMessageW(Bar->Handle, WM_DOCBAR_ACTION, dbaSave, reinterpret_cast<LPARAM>(Doc));
    return;
  }
  PressPoint = POINT{X, Y};
  Pressed = true;
  Invalidate();
}

void TDocBarButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!Pressed || !Doc) return;
  if (!Dragging) {
    // A drag begins once either axis has moved by 5 pixels. From a press at (10, 8), a move to
    // (14, 11) is still a click, while (15, 8) starts a drag. Once begun it stays a drag, even
    // back at the starting point.
    if (std::abs(X - PressPoint.x) < 5 && std::abs(Y - PressPoint.y) < 5) return;
    Dragging = true;
  }
  // The mouse position is relative to the button, so its own Left and Top are added to get a point
  // in the bar.
  const TDocBarHit hit = Bar->FindDropPosition(Left + X, Top + Y);
  const TDocDispatcher* d = GetDocDispatcher();
  const std::int32_t own = d ? d->IndexOf(Doc) : -1;
  // A negative target means a drop here would not move the document, so neither a mark nor the
  // drag cursor is shown. ButtonDropped asks the same function, which keeps the preview and the
  // outcome in agreement.
  const bool marked = hit.Button >= 0 && DocBarMoveTarget(own, hit.DocIndex, sorted()) >= 0;
  // One mark at most, in the bar of the pair the point lies in.
  for (TDocBar* b : {Bar, Bar->Partner})
    if (b && (!marked || b != hit.Bar)) b->ShowMark(nullptr, 0);
  if (hit.Button < 0) {
    // Far outside the bar a drop closes the document, and the cursor says so; close to the bar, or
    // in it between buttons, a drop does nothing.
    setCursor(hit.Far ? crDragRemove : crNoDrop);
  } else if (!marked) {
    setCursor(crNoDrop);
  } else {
    const TDocBarForm form = Bar->Form();
    // The mark lies across the run of buttons: as long as a button is high where they stand side
    // by side, as long as it is wide where they run down the bar.
    hit.Bar->ShowMark(&hit, form == TDocBarForm::Horizontal || form == TDocBarForm::Embedded ? Height : Width);
    setCursor(crDrag);
  }
}

void TDocBarButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !Pressed) return;
  // Pressed goes first because the update pass puts off a rebuild while a button is pressed.
  // Cleared here, it lets the changes caused by the drop or click be picked up.
  Pressed = false;
  Invalidate();
  if (Dragging) {
    Dragging = false;
    Bar->ShowMark(nullptr, 0);
    if (Bar->Partner) Bar->Partner->ShowMark(nullptr, 0);
    setCursor(crArrow);
    // The position is worked out again from the release point instead of using the mark last
    // shown. InvalidateUI follows because a rebuild may have been waiting for this button to be
    // let go.
    Bar->ButtonDropped(this, Bar->FindDropPosition(Left + X, Top + Y));
    if (TMainForm* m = GetMainForm()) m->InvalidateUI();
    return;
  }
  // Releasing outside the button abandons the click.
  if (X >= 0 && Y >= 0 && X < Width && Y < Height) Bar->ButtonClicked(this, Shift);
}

// ---- The close button ------------------------------------------------------------

namespace {

// A small button: its glyph, a cell of the toolbar strip, is scaled down to it.
class TDocBarCloseButton : public TCommandBarButton {
 public:
  using TCommandBarButton::TCommandBarButton;
  TCommandId GlyphId = FirstExtraToolbarImage;
  void Paint() override {
    POINT mouse{};
    GetCursorPos(&mouse);
    const POINT local = ScreenToClientPoint(mouse);
    const bool over = local.x >= 0 && local.y >= 0 && local.x < Width && local.y < Height;
    ImageIndex = 0;
    TRaster face = Render(Hot && over, Pressed && GetMouseCapture());
    const TRaster& strip = ToolbarStrip();
    const std::int32_t g = ToolbarMetrics().Glyph, cell = GetCommandImageIndex(GlyphId);
    // Without a cell inside the strip the plain face is painted. The width test covers the cell's
    // last column, so the reads below stay within a row.
    if (cell > 0 && strip.Width >= (cell + 1) * g && strip.Height >= g)
      for (std::int32_t y = 0; y < face.Height; ++y)
        for (std::int32_t x = 0; x < face.Width; ++x) {
          // Nearest-pixel scaling: with cells of 24 and a face 12 wide, face column 5 reads cell
          // column 5 * 24 / 12 = 10. The strip has three bytes per pixel against the face's four,
          // hence the two different factors.
          const std::uint8_t* p = strip.Row(y * g / face.Height) + 3 * (cell * g + x * g / face.Width);
          if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;  // the cell's background
          std::memcpy(face.Row(y) + 4 * x, p, 3);
        }
    TBitmap bitmap;
    bitmap.AssignRaster(face);
    Canvas->Draw(0, 0, &bitmap);
  }
};

}  // namespace

// ---- TDocBar ---------------------------------------------------------------------

const TClassInfo& TDocBar::StaticClass() {
  static const TClassInfo info{"TDocBar", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TDocBar::TDocBar(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags = static_cast<std::uint16_t>(StyleFlags | sfOpaque);
  Metrics = DocBarMetrics();
  Visible = false;
  Align = alBottom;
  Width = Metrics.NormalWidth;
  Tag = cmHideDocBar;
  PopupMenu = GetMainPopupMenu("DOCBAR");
  const auto scrollButton = [this](std::int32_t Direction) {
    auto* b = new TCommandBarButton(this);
    b->Flat = false;
    b->Visible = false;
    // The Tag carries the direction, -1 or 1, from here to ScrollClick, so both buttons share one
    // handler.
    b->Tag = Direction;
    b->PopupMenu = PopupMenu;
    b->OnClick = [this](TObject* Sender) { ScrollClick(Sender); };
    b->SetParent(this);
    return b;
  };
  ScrollBack = scrollButton(-1);
  ScrollForward = scrollButton(1);
  CloseButton = new TDocBarCloseButton(this);
  CloseButton->Hint = "Close";
  CloseButton->Flat = false;
  CloseButton->Visible = false;
  CloseButton->SetBounds(0, 0, scaled(12), scaled(12));
  CloseButton->OnClick = [this](TObject*) {
    CloseButton->Hide();
    // The close button keeps no document of its own; it belongs to whichever button is hovered.
    // That button is taken into a local before HoveredButton is cleared, and the closing itself is
    // posted because it may free the bar's buttons.
    TDocBarButton* b = HoveredButton;
    HoveredButton = nullptr;
    if (!b || !b->Doc) return;
    if (b->Doc != GetActiveDoc()) b->Hide();
    PostMessageW(Handle, WM_DOCBAR_ACTION, dbaClose, reinterpret_cast<LPARAM>(b->Doc));
  };
  CloseButton->SetParent(this);
  // Left and right bars are resized at their inner edge.
  EdgeResize.MinWidth = Metrics.MinSize;
  // The upper limit is a third of the screen, 640 on one 1920 wide, but never below the lower
  // limit, which keeps the range valid for the clamp in Rebuild.
  EdgeResize.MaxWidth = std::max(Metrics.MinSize, GetSystemMetrics(SM_CXSCREEN) / 3);
  EdgeResize.OnResized = [this](TObject*, std::int32_t& NewWidth) { sideResized(NewWidth); };
}

TDocBar::~TDocBar() {
  if (docBar == this) docBar = nullptr;
  // The two bars of a pair point at each other and can be destroyed in either order, so the one
  // that goes first clears the other's pointer.
  if (Partner && Partner->Partner == this) Partner->Partner = nullptr;
  for (auto& [ext, icon] : IconCache)
    if (icon) DestroyIcon(icon);
}

void TDocBar::CreateWindowHandle(const TCreateParams& Params) {
  TCustomControl::CreateWindowHandle(Params);
  // A target already present is kept, so a window has one registration. DropTarget is non-null
  // exactly while a registration is to be undone, which revokeDropTarget relies on.
  if (!Handle || DropTarget) return;
  DropTarget = new TDocBarDropTarget(this);
  // The external lock keeps the object alive while OLE uses it. If registering fails, the lock and
  // the reference from construction are both given back, and the bar goes on without accepting
  // drags.
  CoLockObjectExternal(DropTarget, TRUE, FALSE);
  if (FAILED(RegisterDragDrop(Handle, DropTarget))) {
    CoLockObjectExternal(DropTarget, FALSE, TRUE);
    DropTarget->Release();
    DropTarget = nullptr;
  }
}

// Undoes CreateWindowHandle: the target is cut off from the bar first, then the window is
// unregistered, the lock lifted and the bar's reference released. It is reached both from
// DestroyWindowHandle and from WM_DESTROY; the null test makes the second call do nothing.
void TDocBar::revokeDropTarget() {
  if (!DropTarget) return;
  stopDragActivation();
  static_cast<TDocBarDropTarget*>(DropTarget)->Forget();
  if (Handle) RevokeDragDrop(Handle);
  CoLockObjectExternal(DropTarget, FALSE, TRUE);
  DropTarget->Release();
  DropTarget = nullptr;
}

void TDocBar::DestroyWindowHandle() {
  // Revoking needs a window that still exists, so it comes before the base class destroys it.
  revokeDropTarget();
  TCustomControl::DestroyWindowHandle();
}

// Takes screen coordinates because that is what OLE delivers. Hidden buttons, such as those
// scrolled out of view, are passed over, as is "More...", which is not in Buttons.
TDocBarButton* TDocBar::ButtonAtScreen(POINT Screen) {
  if (!Visible) return nullptr;
  const POINT p = ScreenToClientPoint(Screen);
  for (TDocBarButton* b : Buttons)
    if (b->Visible && inRect(boundsOf(b), p)) return b;
  return nullptr;
}

TDocBarForm TDocBar::Form() const {
  // The vertical flag has a say for the side bars alone. A value not listed here is a horizontal
  // bar, and Rebuild docks it at the bottom unless it is 1, the top.
  switch (view().DocBarAlign) {
    case 0: return TDocBarForm::Embedded;
    case 3:
    case 4: return (view().Flags & vfVertical) ? TDocBarForm::VerticalList : TDocBarForm::Rotated;
    default: return TDocBarForm::Horizontal;
  }
}

// HoveredButton is cleared before the buttons go, so it cannot be left pointing at a freed one.
// MoreButton is merely hidden and used again. This must not run inside a button's own mouse
// handler, which is why rebuilds are posted or put off while one is pressed.
void TDocBar::freeButtons() {
  CloseButton->Hide();
  HoveredButton = nullptr;
  for (TDocBarButton* b : Buttons) b->Free();
  Buttons.clear();
  if (MoreButton) MoreButton->Hide();
  Marking = false;
}

void TDocBar::addButtons(TDocBar& Into, std::int32_t From, std::int32_t To) {
  TDocDispatcher* d = GetDocDispatcher();
  if (!d) return;
  // The range excludes To and is cut at the number of documents, so a caller may ask for more than
  // there are.
  for (std::int32_t i = From; i < To && i < d->Count(); ++i) {
    auto* b = new TDocBarButton(&Into, &Into, d->Get(i));
    b->SetParent(&Into);
    Into.Buttons.push_back(b);
  }
  // ActiveIndex counts within this bar's buttons. It stays -1 when the active document's button is
  // in the other bar of the pair, or nowhere.
  Into.ActiveIndex = -1;
  if (TDoc* active = GetActiveDoc())
    for (std::size_t i = 0; i < Into.Buttons.size(); ++i)
      if (Into.Buttons[i]->Doc == active) Into.ActiveIndex = static_cast<std::int32_t>(i);
}

namespace {

// Holds a shown bar's painting while its buttons are made again, so the half-built
// bar never reaches the screen; on release the bar and its buttons are repainted once.
class TPaintFreeze {
 public:
  explicit TPaintFreeze(TDocBar* Bar) {
    // A missing, hidden or windowless bar leaves Window null, and the destructor then does
    // nothing.
    if (Bar && Bar->HandleAllocated() && Bar->Visible) {
      Window = Bar->Handle;
      SendMessageW(Window, WM_SETREDRAW, FALSE, 0);
    }
  }
  ~TPaintFreeze() {
    // The handle is checked again because the window may have been destroyed or made anew in
    // between, for instance by a change of parent.
    if (!Window || !IsWindow(Window)) return;
    SendMessageW(Window, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  TPaintFreeze(const TPaintFreeze&) = delete;
  TPaintFreeze& operator=(const TPaintFreeze&) = delete;

 private:
  HWND Window = nullptr;
};

}  // namespace

// Makes the buttons anew from the dispatcher's order. Sorting therefore comes first, and painting
// of both bars is held before the first button is freed. Align is settled before Arrange, which
// reads it to decide which edge of the bar stays in place.
void TDocBar::Rebuild() {
  TDocDispatcher* d = GetDocDispatcher();
  if (d && sorted()) d->SortDocumentsByName();
  TPaintFreeze freeze(this);
  TPaintFreeze freezePartner(Partner);
  freeButtons();
  if (Partner) Partner->freeButtons();
  if (Form() == TDocBarForm::Embedded) {
    rebuildEmbedded();
    Invalidate();
    return;
  }
  // A bar that was inside the toolbar goes back to the main window when it becomes docked.
  if (TMainForm* m = GetMainForm(); m && Parent != m) SetParent(m);
  if (Partner) Partner->Hide();
  switch (view().DocBarAlign) {
    case 1: Align = alTop; break;
    case 3: Align = alLeft; break;
    case 4: Align = alRight; break;
    default: Align = alBottom; break;
  }
  EdgeResize.ResizeEnabled = Align == alLeft || Align == alRight;
  if (Form() == TDocBarForm::VerticalList)
    Width = std::clamp(view().DocBarWidth, EdgeResize.MinWidth, EdgeResize.MaxWidth);
  addButtons(*this, 0, d ? d->Count() : 0);
  Arrange(1);
  Invalidate();
}

// Inside the "Document Bar" toolbar: as many documents as its rows hold; the
// rest go to the partner in the toolbar's pop-up.
void TDocBar::rebuildEmbedded() {
  TCommandBarBand* band = GetCommandBarBand();
  TCommandBar* toolbar = band ? band->Toolbars[DocumentBarToolbar] : nullptr;
  // Without its toolbar the bar is left empty; its old buttons are already gone by now.
  if (!toolbar) return;
  if (Parent != toolbar) SetParent(toolbar);
  Align = alNone;
  EdgeResize.ResizeEnabled = false;
  // A border of 3 is kept on each side, so a toolbar 600 wide gives the bar 594. This must come
  // before the request is filled in, as BarWidth is read from the new Width.
  SetBounds(3, 3, std::max(0, toolbar->Width - 6), std::max(0, toolbar->Height - 6));
  const TToolbarSettings& settings = CurrentToolbarSettings();
  const TToolbarMetrics& tm = ToolbarMetrics();
  TEmbeddedDocBarRequest r;
  TDocDispatcher* d = GetDocDispatcher();
  r.Count = d ? d->Count() : 0;
  r.BarWidth = Width;
  r.Rows = band->Side ? settings.GetSideToolbarRows(DocumentBarToolbar) : settings.CommandRows;
  r.Side = band->Side;
  r.ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  r.ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  r.Button = tm.Button;
  r.Spacing = tm.Spacing;
  r.Metrics = Metrics;
  const TEmbeddedDocBarSplit split = SplitEmbeddedDocBar(r);
  PerRow = split.PerRow;
  addButtons(*this, 0, split.Shown);
  Arrange(1);
  TExtCommandBarForm* popup = toolbar->OverflowForm;
  // When everything fits, or there is no pop-up to hold the rest, the partner is hidden with no
  // height; FindDropPosition then passes over it as well.
  if (split.Shown >= r.Count || !popup) {
    if (Partner) {
      Partner->SetBounds(Partner->Left, Partner->Top, Partner->Width, 0);
      Partner->Hide();
    }
    if (popup) popup->Bar->SetBounds(popup->Bar->Left, popup->Bar->Top, popup->Bar->Width, 0);
  } else {
    if (!Partner) {
      // The partner belongs to this bar's owner and links back to this bar. Since the link runs
      // both ways, IsOverflowBar is what tells the two apart and keeps SetActive and HoverCheck
      // from calling each other without end.
      Partner = new TDocBar(Owner);
      Partner->IsOverflowBar = true;
      Partner->Partner = this;
      Partner->PopupMenu = PopupMenu;
      Partner->Align = alNone;
      Partner->EdgeResize.ResizeEnabled = false;
    }
    if (Partner->Parent != popup->Bar) Partner->SetParent(popup->Bar);
    Partner->PerRow = split.OverflowPerRow;
    // The partner takes up where the main bar stops: with 8 shown and 12 in the pop-up, it gets
    // the documents at indexes 8 to 19.
    addButtons(*Partner, split.Shown, split.Shown + split.OverflowShown);
    Partner->SetBounds(3, band->Side ? 3 : 0, split.OverflowWidth, Partner->Height);
    // The partner's width must be set before this and its height is a result of it, so the pop-up
    // around it is sized afterwards.
    Partner->Arrange(0);
    Partner->Show();
    popup->Bar->SetBounds(0, 0, split.OverflowWidth + 6,
                          Partner->Height + 5 + (settings.Banners ? 0 : 1) - (band->Side ? 0 : 3));
  }
  // An open pop-up takes its new size at once.
  if (toolbar->OverflowOpen) {
    toolbar->CloseOverflow();
    toolbar->OpenOverflow();
  }
}

void TDocBar::SetActive(TDoc* Doc, bool KeepVisible) {
  // The search starts from -1, so a document without a button here leaves none highlighted.
  // Arrange then sets the buttons' states and, with KeepVisible, scrolls a docked bar to the
  // active one.
  ActiveIndex = -1;
  for (std::size_t i = 0; i < Buttons.size(); ++i)
    if (Buttons[i]->Doc == Doc) ActiveIndex = static_cast<std::int32_t>(i);
  Arrange(KeepVisible ? 1 : 0);
  if (Partner && !IsOverflowBar && Form() == TDocBarForm::Embedded) Partner->SetActive(Doc, KeepVisible);
}

void TDocBar::arrangeEmbedded() {
  // The bar in the pop-up may still have no height: its height is an outcome of this layout, not
  // an input to it.
  if (Width < 1 || (Height < 1 && !IsOverflowBar)) return;
  ScrollBack->Hide();
  ScrollForward->Hide();
  const TToolbarMetrics& tm = ToolbarMetrics();
  const TCommandBarBand* band = GetCommandBarBand();
  const bool side = band && band->Side;
  // The pop-up's bar ends with "More..." while documents are left out.
  const TDocDispatcher* d = GetDocDispatcher();
  // Both bars' buttons are counted, since Partner leads to the main bar from here. With 30
  // documents, 8 in the bar and 16 in the pop-up, 24 are held and "More..." is shown for the rest.
  const auto held = static_cast<std::int32_t>(Buttons.size() + (Partner ? Partner->Buttons.size() : 0));
  const bool more = IsOverflowBar && d && held < d->Count();
  const TEmbeddedDocBarLayout l = LayoutEmbeddedDocBar(static_cast<std::int32_t>(Buttons.size()), PerRow, Width, side,
                                                       IsOverflowBar, more, tm.Button, tm.Spacing);
  for (std::size_t i = 0; i < Buttons.size(); ++i) {
    TDocBarButton* b = Buttons[i];
    const RECT& rc = l.Buttons[i];
    b->SetBounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    b->FitCaption(b->Width, false);
    b->SetState(static_cast<std::int32_t>(i) == ActiveIndex ? 1 : 0);
    if (!b->Visible) {
      b->Visible = true;
      b->Invalidate();
    }
  }
  if (more && !MoreButton) {
    // Made when first needed and kept from then on. It has no document, which is why its name is
    // set by hand and its caption is fitted with Force.
    MoreButton = new TDocBarButton(this, this, nullptr);
    MoreButton->Tag = cmActivateDocument;
    MoreButton->DocName = "More...";
    MoreButton->SetParent(this);
  }
  if (MoreButton) {
    MoreButton->Visible = more;
    if (more) {
      MoreButton->SetBounds(l.More.left, l.More.top, l.More.right - l.More.left, l.More.bottom - l.More.top);
      MoreButton->FitCaption(MoreButton->Width, true);
    }
  }
  // A changed size sends WM_SIZE, which may bring Arrange back in here. Acting on a difference
  // alone ends that after one extra round.
  if (IsOverflowBar && Height != l.Height) SetBounds(Left, Top, Width, l.Height);
  if (HoveredButton && !HoveredButton->Visible) {
    HoveredButton = nullptr;
    CloseButton->Hide();
  } else {
    placeCloseButton();
  }
  Invalidate();
}

// Fits the bar's thickness to its rows, asks LayoutDocBar for rectangles and applies them. Bit 0
// of Flags brings the active document's button into view; scrolling and resizing pass 0, so the
// visible part does not jump away. The layout's corrected FirstVisible is stored for the next
// call.
void TDocBar::Arrange(std::int32_t Flags) {
  const TDocBarForm form = Form();
  if (form == TDocBarForm::Embedded) {
    arrangeEmbedded();
    return;
  }
  TDocBarLayoutRequest r;
  r.Form = form;
  r.Count = static_cast<std::int32_t>(Buttons.size());
  r.Rows = rows();
  r.FirstVisible = FirstVisible;
  r.ActiveIndex = ActiveIndex;
  r.ShowActive = (Flags & 1) != 0;
  r.Metrics = Metrics;
  // The bar's thickness follows its rows; the length is what its edge gives.
  if (form == TDocBarForm::Horizontal) {
    r.Width = Width;
    // Two rows of height 22 with margin 2 make 2 * 22 + 2 * 2 + 1 = 49.
    const std::int32_t thickness = r.Rows * Metrics.RowHeight + 2 * Metrics.Margin + 1;
    if (Height != thickness) {
      // A bottom bar grows upwards so that its lower edge stays put: Top 500 and Height 27 become
      // Top 478 and Height 49.
      if (Align == alBottom) SetBounds(Left, Top + Height - thickness, Width, thickness);
      else SetBounds(Left, Top, Width, thickness);
      if (Parent) Parent->Realign();
    }
  } else if (form == TDocBarForm::Rotated) {
    // For a bar on its side the length available to the buttons is its height.
    r.Width = Height;
    const std::int32_t thickness = r.Rows * Metrics.RowHeight + 2 * Metrics.Margin + 1;
    if (Width != thickness) {
      SetBounds(Align == alRight ? Left + Width - thickness : Left, Top, thickness, Height);
      if (Parent) Parent->Realign();
    }
  } else {
    r.Width = Width;
    r.Height = Height;
  }
  // A bar that has no size yet keeps its previous layout; WM_SIZE arranges a visible bar once it
  // gets one.
  if (r.Width < 1 || (form == TDocBarForm::VerticalList && r.Height < 1)) return;
  Layout = LayoutDocBar(r);
  FirstVisible = Layout.FirstVisible;
  PerRow = Layout.PerRow;
  EmptyRows = Layout.EmptyRows;
  const bool turned = form != TDocBarForm::Horizontal;
  // Moves the contents of a rotated bar at the right by one pixel, clear of the edge line that
  // paintDocked draws in column 0.
  const std::int32_t shift = form == TDocBarForm::Rotated && Align == alRight ? 1 : 0;
  const auto place = [&](TCommandBarButton* B, RECT R, bool Shown, TCommandId Glyph, bool Enabled) {
    B->Visible = Shown;
    if (!Shown) return;
    B->ImageIndex = std::max(0, GetCommandImageIndex(Glyph));
    B->Enabled = Enabled;
    B->SetBounds(R.left + shift, R.top, R.right - R.left, R.bottom - R.top);
  };
  place(ScrollBack, Layout.Back, Layout.Scrolling, turned ? 151122 : 151120, Layout.BackEnabled);
  place(ScrollForward, Layout.Forward, Layout.Scrolling, turned ? 151123 : 151121, Layout.ForwardEnabled);
  for (std::size_t i = 0; i < Buttons.size(); ++i) {
    TDocBarButton* b = Buttons[i];
    const RECT& rc = Layout.Buttons[i];
    // An empty rectangle is how the layout says that a button is scrolled out of view.
    const bool shown = rc.right > rc.left;
    if (shown) {
      b->SetBounds(rc.left + shift, rc.top, rc.right - rc.left, rc.bottom - rc.top);
      // The text of a rotated button runs along its height, so that is the length its caption must
      // fit.
      b->FitCaption(turned && form == TDocBarForm::Rotated ? b->Height : b->Width, false);
      b->SetState(static_cast<std::int32_t>(i) == ActiveIndex ? 1 : 0);
    }
    if (b->Visible != shown) {
      b->Visible = shown;
      b->Invalidate();
    }
  }
  // A hovered button that was scrolled away takes the close button with it; one that merely moved
  // has the close button placed on it again.
  if (HoveredButton && !HoveredButton->Visible) {
    HoveredButton = nullptr;
    CloseButton->Hide();
  } else {
    placeCloseButton();
  }
  Invalidate();
}

// Embedded, the document may be in the pop-up's bar, so the partner is searched too. Documents
// behind "More..." have no button, and the result is then nullptr.
TDocBarButton* TDocBar::FindButton(const TDoc* Doc) const {
  for (TDocBarButton* b : Buttons)
    if (b->Doc == Doc) return b;
  if (Partner && Form() == TDocBarForm::Embedded)
    for (TDocBarButton* b : Partner->Buttons)
      if (b->Doc == Doc) return b;
  return nullptr;
}

// An index out of range is ignored. ActiveIndex and the layout are not adjusted here, so a caller
// has to follow with SetActive or Arrange to bring them into line with the remaining buttons.
void TDocBar::RemoveButton(std::int32_t Index) {
  if (Index < 0 || Index >= static_cast<std::int32_t>(Buttons.size())) return;
  TDocBarButton* b = Buttons[static_cast<std::size_t>(Index)];
  if (HoveredButton == b) {
    HoveredButton = nullptr;
    CloseButton->Hide();
  }
  Buttons.erase(Buttons.begin() + Index);
  b->Free();
}

void TDocBar::HoverCheck() {
  if (Partner && !IsOverflowBar && Form() == TDocBarForm::Embedded) Partner->HoverCheck();
  if (!HoveredButton) return;
  POINT mouse{};
  GetCursorPos(&mouse);
  const POINT local = ScreenToClientPoint(mouse);
  // The test is against the button's rectangle, not the control under the pointer, so resting on
  // the close button still counts as hovering. The main bar checks its partner first, as each
  // keeps its own HoveredButton.
  if (inRect(boundsOf(HoveredButton), local)) return;
  TDocBarButton* b = HoveredButton;
  HoveredButton = nullptr;
  CloseButton->Hide();
  b->Invalidate();
}

void TDocBar::HoverButton(TDocBarButton* Button) {
  if (HoveredButton == Button) return;
  // The button left behind is repainted, because its hot look came from being HoveredButton.
  if (HoveredButton) HoveredButton->Invalidate();
  HoveredButton = Button;
  placeCloseButton();
}

void TDocBar::placeCloseButton() {
  TDocBarButton* b = HoveredButton;
  if (!b || !b->Visible || b->Pressed || !b->Doc) {
    CloseButton->Hide();
    return;
  }
  const std::int32_t size = CloseButton->Width, in = scaled(2);
  const std::int32_t x = b->Left + b->Width - in - size;
  // The close button sits at the end of the text: the right end normally, the lower end when
  // rotated. For a button at Left 100, 120 wide, with a gap of 2 and a size of 12, x is 100 + 120
  // - 2 - 12 = 206.
  const std::int32_t y = Rotated() ? b->Top + b->Height - in - size : b->Top + in;
  CloseButton->SetBounds(x, y, size, size);
  CloseButton->Show();
  // It shares its parent with the document buttons and would otherwise be covered by the one it
  // lies on.
  CloseButton->BringToFront();
  CloseButton->Invalidate();
}

void TDocBar::ScrollClick(TObject* Sender) {
  const auto* b = dynamic_cast<TCommandBarButton*>(Sender);
  if (!b) return;
  // The step is worked out from the layout last applied. Arrange gets 0, since bringing the active
  // button into view would undo the scrolling.
  FirstVisible = ScrollDocBar(Layout, static_cast<std::int32_t>(Buttons.size()), rows(),
                              Form() == TDocBarForm::Horizontal, static_cast<std::int32_t>(b->Tag));
  Arrange(0);
}

TDocBarHit TDocBar::FindDropPosition(std::int32_t X, std::int32_t Y, bool SearchPartner) const {
  TDocBarHit hit;
  const RECT bar{0, 0, Width, Height};
  const POINT p{X, Y};
  const TDocBarForm form = Form();
  if (!inRect(bar, p)) {
    hit.Far = IsFarFromDocBar(bar, p);
    // Embedded, the other bar of the pair may lie under the point.
    TDocBar* other = Partner;
    // The partner is asked with SearchPartner false, so the two bars cannot hand the question back
    // and forth. Its answer wins if it has a button there or the point is near it; a point is far
    // only when it is far from both.
    if (SearchPartner && form == TDocBarForm::Embedded && other && other->Visible && other->Height > 0 &&
        other->Handle && IsWindowVisible(other->Handle)) {
      const POINT at = other->ScreenToClientPoint(const_cast<TDocBar*>(this)->ClientToScreenPoint(p));
      const TDocBarHit there = other->FindDropPosition(at.x, at.y, false);
      if (there.Button >= 0 || !there.Far) return there;
    }
    return hit;
  }
  hit.Bar = const_cast<TDocBar*>(this);
  const bool across = form != TDocBarForm::Horizontal && form != TDocBarForm::Embedded;  // the buttons run down the bar
  const TDocDispatcher* d = GetDocDispatcher();
  for (std::size_t i = 0; i < Buttons.size(); ++i) {
    const TDocBarButton* b = Buttons[i];
    if (!b->Visible) continue;
    const RECT r = boundsOf(b);
    if (!inRect(r, p)) continue;
    hit.Button = static_cast<std::int32_t>(i);
    // The middle of the button decides between before and after. For a button from 100 to 220 the
    // middle is 160, so X = 170 gives the gap after it: DocIndex one higher and the mark at x =
    // 220.
    const bool after = across ? Y >= (r.top + r.bottom) / 2 : X >= (r.left + r.right) / 2;
    // The dispatcher's index is used rather than i, because the buttons of the pop-up's bar begin
    // further along in the documents.
    const std::int32_t index = d ? d->IndexOf(b->Doc) : static_cast<std::int32_t>(i);
    hit.DocIndex = index + (after ? 1 : 0);
    hit.Mark = across ? POINT{r.left, after ? r.bottom : r.top} : POINT{after ? r.right : r.left, r.top};
    return hit;
  }
  return hit;
}

void TDocBar::ButtonClicked(TDocBarButton* Button, TShiftState Shift) {
  TDocDispatcher* d = GetDocDispatcher();
  TDoc* doc = Button->Doc;
  // Tested before the document, as this button has none. The command is posted like the others.
  if (Button == MoreButton) {
    PostMessageW(Handle, WM_DOCBAR_ACTION, dbaCommand, static_cast<LPARAM>(cmActivateDocument));
    return;
  }
  if (!d || !doc) return;
  if (Shift & (ssShift | ssCtrl)) {
    std::vector<TDoc*>& sel = d->SelectedDocs;
    TDoc* active = GetActiveDoc();
    if (Shift & ssShift) {
      // Every document from the active one to this one, in the bar's order.
      const std::int32_t from = d->IndexOf(active), to = d->IndexOf(doc);
      if (from >= 0 && to >= 0)
        for (std::int32_t i = std::min(from, to); i <= std::max(from, to); ++i)
          if (std::find(sel.begin(), sel.end(), d->Get(i)) == sel.end()) sel.push_back(d->Get(i));
    } else {
      // The first Ctrl click also takes in the active document. With A active and nothing
      // selected, Ctrl on B selects A and B; Ctrl on B again leaves A alone, and the line below
      // turns that into no selection.
      if (sel.empty() && active && active != doc) sel.push_back(active);
      const auto at = std::find(sel.begin(), sel.end(), doc);
      if (at != sel.end()) sel.erase(at);
      else sel.push_back(doc);
    }
    if (sel.size() == 1) sel.clear();
    // Buttons in both bars are repainted because their faces show whether their document is
    // selected.
    for (TDocBarButton* b : Buttons) b->Invalidate();
    if (Partner)
      for (TDocBarButton* b : Partner->Buttons) b->Invalidate();
    if (TMainForm* m = GetMainForm()) m->InvalidateUI();
  }
  // Clicks with Shift or Ctrl activate the document too. Posting matters here because activation
  // can lead to a rebuild, and the clicked button is still in its mouse handler.
  PostMessageW(Handle, WM_DOCBAR_ACTION, dbaActivate, reinterpret_cast<LPARAM>(doc));
}

void TDocBar::ButtonDropped(TDocBarButton* Button, const TDocBarHit& Hit) {
  TDocDispatcher* d = GetDocDispatcher();
  if (!d || !Button->Doc) return;
  if (Hit.Button < 0) {
    if (Hit.Far) PostMessageW(Handle, WM_DOCBAR_ACTION, dbaClose, reinterpret_cast<LPARAM>(Button->Doc));
    return;
  }
  const std::int32_t from = d->IndexOf(Button->Doc);
  const std::int32_t to = DocBarMoveTarget(from, Hit.DocIndex, sorted());
  if (to < 0) return;
  // The dispatcher's order changes first; the buttons are then made to match it.
  d->MoveDocument(from, to);
  if (Form() == TDocBarForm::Embedded) {
    // The pair shares the documents anew: the main bar rebuilds, once the
    // button being released is left behind.
    TDocBar* main = IsOverflowBar && Partner ? Partner : this;
    PostMessageW(main->Handle, WM_DOCBAR_ACTION, dbaRebuild, 0);
    if (TMainForm* m = GetMainForm()) m->InvalidateUI();
    return;
  }
  // The buttons follow the documents' order.
  const auto at = std::find(Buttons.begin(), Buttons.end(), Button);
  if (at != Buttons.end()) {
    const auto was = static_cast<std::int32_t>(at - Buttons.begin());
    Buttons.erase(at);
    // The position counts with the button already taken out. Moving A from 0 to 2 in A B C D
    // leaves B C D, and inserting at 2 gives B C A D. As the order now matches the documents, the
    // update pass finds no reason to rebuild.
    Buttons.insert(Buttons.begin() + std::min<std::int32_t>(to, static_cast<std::int32_t>(Buttons.size())), Button);
    // If the moved button was the active one its new place is known; otherwise the move may have
    // shifted the active button, and it is looked up again.
    if (ActiveIndex == was) ActiveIndex = to;
    else if (ActiveIndex >= 0) SetActive(GetActiveDoc(), false);
  }
  Arrange(0);
  if (TMainForm* m = GetMainForm()) m->InvalidateUI();
}

void TDocBar::ShowMark(const TDocBarHit* Hit, std::int32_t Length) {
  const bool was = Marking;
  Marking = Hit != nullptr;
  if (Hit) {
    // A drag calls this on each mouse move, so an unchanged mark position skips the repaint. A
    // null Hit removes the mark.
    if (was && Mark.Mark.x == Hit->Mark.x && Mark.Mark.y == Hit->Mark.y) return;
    Mark = *Hit;
    MarkLength = Length;
  }
  if (was || Marking) Invalidate();
}

// The strip lies on the inner edge, facing the documents. A top bar 49 high with a strip of 2
// answers to Y from 47 on, a bottom bar to Y of 0 and 1. Side bars are resized through EdgeResize
// instead.
bool TDocBar::inResizeStrip(std::int32_t Y) const {
  const std::int32_t strip = scaled(2);
  if (Align == alTop) return Y >= Height - strip;
  if (Align == alBottom) return Y < strip;
  return false;
}

void TDocBar::sideResized(std::int32_t& NewWidth) {
  if (Form() == TDocBarForm::Rotated) {
    // A rotated bar snaps to whole rows, and the snapped width goes back through NewWidth. With
    // rows of 22 and a margin of 2, two rows give 49. A vertical list keeps the width it was
    // dragged to.
    const std::int32_t r = DocBarRowsAt(NewWidth, Metrics);
    NewWidth = r * Metrics.RowHeight + 2 * Metrics.Margin + 1;
    view().DocBarRows = r;
  } else {
    view().DocBarWidth = NewWidth;
  }
  Width = NewWidth;
  if (Parent) Parent->Realign();
  Arrange(0);
}

void TDocBar::Paint() {
  TCanvas& c = *Canvas;
  const TDocBarForm form = Form();
  if (form == TDocBarForm::Embedded) {
    c.Brush->WriteStyle(bsSolid);
    c.Brush->WriteColor(ToolbarBackground().Color);
    c.FillRect(RECT{0, 0, Width, Height});
  } else {
    paintDocked(c);
  }
  if (PersonalizeHighlight() & hlDocumentBar) DrawHighlightFrame(*this, ClientToScreenPoint(POINT{0, 0}), c);
  // The mark comes last, because it inverts the pixels already painted.
  if (!Marking) return;
  // The insertion mark of a dragged button, inverted.
  const std::int32_t x = Mark.Mark.x, y = Mark.Mark.y, n = MarkLength;
  if (form == TDocBarForm::Embedded) {
    // Everything stays inside the row.
    invertRect(c, x - 1, y + 2, x + 1, y + n - 2);
    invertRect(c, x - 3, y, x + 3, y + 2);
    invertRect(c, x - 3, y + n - 2, x + 3, y + n);
  } else if (form == TDocBarForm::Horizontal) {
    // A stem with a cap at either end. For a mark at (220, 3) of length 22 the stem covers columns
    // 219 and 220 and rows 3 to 24; the caps are 6 wide and 2 high, in rows 1 to 2 and 25 to 26.
    invertRect(c, x - 1, y, x + 1, y + n);
    invertRect(c, x - 3, y - 2, x + 3, y);
    invertRect(c, x - 3, y + n, x + 3, y + n + 2);
  } else {
    invertRect(c, x, y - 1, x + n, y + 1);
    invertRect(c, x - 2, y - 3, x, y + 3);
    invertRect(c, x + n, y - 3, x + n + 2, y + 3);
  }
}

void TDocBar::paintDocked(TCanvas& c) {
  const bool left = Align == alLeft;
  // A bar that does not start at the window's left side has a neighbour there and gets a dividing
  // line in column 0. A left bar has its line in the last column, towards the documents.
  const std::int32_t x0 = Left > 0 ? 1 : 0;
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(ToolbarBackground().Color);
  c.FillRect(RECT{x0, 0, left ? Width - 1 : Width, Height});
  // The edge lines in the toolbars' edge colour.
  c.Brush->WriteColor(ToolbarColors().Interface[1]);
  if (x0) c.FillRect(RECT{0, 0, 1, Height});
  if (left) c.FillRect(RECT{Width - 1, 0, Width, Height});
  c.FillRect(RECT{0, 0, Width, 1});
}

void TDocBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && CommandBarHooks().CustomizationMode && CommandBarHooks().CustomizationMode()) {
    ChooseToolbarForCustomization(DocumentBarToolbar);
    return;
  }
  if (Button != mbLeft || !inResizeStrip(Y)) return;
  if (Shift & ssDouble) {
    CommandManager().Execute(static_cast<TCommandId>(Tag));
    return;
  }
  ResizingRows = true;
  // Kept so that WM_CANCELMODE can put the old row count back. The capture lets the drag go on
  // outside the thin strip.
  rowsBeforeResize_ = rows();
  SetMouseCapture(true);
}

void TDocBar::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!ResizingRows) {
    Cursor = inResizeStrip(Y) ? crSizeNS : crArrow;
    return;
  }
  // Measured from the edge that stays in place. In a bottom bar 27 high, a pointer 20 above the
  // bar has Y = -20 and gives 27 + 20 = 47.
  const std::int32_t distance = Align == alTop ? Y : Height - Y;
  const std::int32_t r = DocBarRowsAt(distance, Metrics);
  // Nothing is done until the pointer reaches another whole row count. The option is then changed
  // at once, so the bar follows the drag.
  if (r == rows()) return;
  view().DocBarRows = r;
  Arrange(0);
  if (Parent) Parent->Realign();
}

void TDocBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!ResizingRows) return;
  // Cleared before the capture is released, so a cancel message arriving after this no longer
  // restores the old row count.
  ResizingRows = false;
  SetMouseCapture(false);
}

void TDocBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_DOCBAR_ACTION: {
      // LParam means a command id here, nothing for a rebuild, and a document pointer for the
      // remaining actions. The first two must return before it is read as a pointer.
      if (M.WParam == dbaCommand) {
        CommandManager().Execute(static_cast<TCommandId>(M.LParam));
        return;
      }
      if (M.WParam == dbaRebuild) {
        Rebuild();
        return;
      }
      TDocDispatcher* d = GetDocDispatcher();
      TDoc* doc = reinterpret_cast<TDoc*>(M.LParam);
      // The document may have closed meanwhile.
      if (!d || d->IndexOf(doc) < 0) return;
      // Saving and closing run as commands on the active document, so the document is activated
      // first for those as well.
      d->ActivateDocument(doc);
      if (M.WParam == dbaSave) CommandManager().Execute(cmSaveDocument);
      else if (M.WParam == dbaClose) CommandManager().Execute(cmCloseActiveDocument);
      return;
    }
    case WM_DESTROY:
      // The window may go with its parent's, past DestroyWindowHandle.
      revokeDropTarget();
      break;
    case WM_CANCELMODE:
      // Escape or a lost capture during the rows' resizing keeps the rows it began with.
      if (ResizingRows) {
        ResizingRows = false;
        SetMouseCapture(false);
        view().DocBarRows = rowsBeforeResize_;
        Arrange(0);
        if (Parent) Parent->Realign();
      }
      break;
    default: break;
  }
  // The base class goes first, so the bar is arranged after WM_SIZE has been handled there. Posted
  // actions have already returned and do not get here.
  TCustomControl::Dispatch(M);
  // A new length lays the buttons out again.
  if (M.Msg == WM_SIZE && Visible) Arrange(0);
}

// ---- The main window's bar -------------------------------------------------------

namespace {

// What the buttons were made with: a change rebuilds the bar.
struct TBarSource {
  std::uint8_t Align = 0;
  std::uint16_t Flags = 0;
  // Decides which glyph RefreshIcon chooses, so a change needs new buttons.
  bool Collecting = false;
  // Embedded: the toolbar's size and the band's side.
  std::int32_t ToolbarWidth = 0, ToolbarHeight = 0;
  bool Side = false;
  bool operator==(const TBarSource&) const = default;
};
// The open documents, in order, with their names.
using TDocList = std::vector<std::pair<const TDoc*, std::string>>;

TDocList openDocuments() {
  TDocList docs;
  if (TDocDispatcher* d = GetDocDispatcher())
    for (std::int32_t i = 0; i < d->Count(); ++i) docs.emplace_back(d->Get(i), d->Get(i)->FileName);
  return docs;
}

TBarSource currentSource() {
  TBarSource s;
  s.Align = view().DocBarAlign;
  s.Flags = view().Flags & (vfExtensions | vfSorted | vfVertical);
  s.Collecting = ClippyBankCollects();
  // The toolbar's size matters just for the embedded form, where it decides how many buttons fit.
  // A docked bar adapts to a new size through WM_SIZE without being rebuilt.
  if (s.Align == 0)
    if (TCommandBarBand* band = GetCommandBarBand())
      if (TCommandBar* toolbar = band->Toolbars[DocumentBarToolbar]) {
        s.ToolbarWidth = toolbar->Width;
        s.ToolbarHeight = toolbar->Height;
        s.Side = band->Side;
      }
  return s;
}

TBarSource builtFrom;
TDocList docsBuilt;
// Runs parallel to allButtons(): entry i is the modified state last painted for button i. It must
// be cleared whenever the buttons are made again.
std::vector<std::uint8_t> modifiedShown;
TDoc* activeShown = nullptr;

// Places the bar where alignment puts it inside the band and outside the
// status bar, before the window aligns its bars.
void dockInOrder(TDocBar& Bar) {
  TWinControl* parent = Bar.Parent;
  if (!parent) return;
  // The same formula as in Arrange, so the bar already has its final thickness when the window
  // aligns it.
  const std::int32_t thickness = rows() * Bar.Metrics.RowHeight + 2 * Bar.Metrics.Margin + 1;
  switch (Bar.Align) {
    case alTop: {
      TCommandBarBand* band = GetCommandBarBand();
      const std::int32_t top = band && band->Visible && band->Align == alTop ? band->Top + band->Height : 0;
      Bar.SetBounds(0, top, parent->Width, thickness);
      break;
    }
    case alBottom: {
      TStatusBar* status = GetStatusBar();
      // With the status bar's top at 700 and a thickness of 49, the bar is placed at 651, directly
      // above it.
      const std::int32_t bottom = status && status->Visible ? status->Top : parent->Height;
      Bar.SetBounds(0, bottom - thickness, parent->Width, thickness);
      break;
    }
    case alLeft: {
      TCommandBarBand* band = GetCommandBarBand();
      const std::int32_t left = band && band->Visible && band->Align == alLeft ? band->Left + band->Width : 0;
      Bar.SetBounds(left, Bar.Top, Bar.Width, Bar.Height);
      break;
    }
    case alRight: {
      TCommandBarBand* band = GetCommandBarBand();
      const std::int32_t right = band && band->Visible && band->Align == alRight ? band->Left : parent->Width;
      Bar.SetBounds(right - Bar.Width, Bar.Top, Bar.Width, Bar.Height);
      break;
    }
    default: break;
  }
}

// The document buttons of the bar and, embedded, of its partner.
std::vector<TDocBarButton*> allButtons(const TDocBar& Bar) {
  // Main bar first, then partner, which is also the order of the documents they hold.
  std::vector<TDocBarButton*> all = Bar.Buttons;
  if (Bar.Partner && Bar.Form() == TDocBarForm::Embedded)
    all.insert(all.end(), Bar.Partner->Buttons.begin(), Bar.Partner->Buttons.end());
  return all;
}

// The update pass's step for the bar: hide it, or bring buttons, visibility, active button and
// modified colours up to date in that order. The later steps need buttons that match the open
// documents.
void updateDocBar(bool Shown) {
  TDocBar* bar = GetDocBar();
  if (!bar) return;
  const bool embedded = bar->Form() == TDocBarForm::Embedded;
  if (!Shown) {
    // The buttons are kept while hidden. They may go out of date, but an invisible bar is rebuilt
    // before it is shown again.
    if (bar->Visible) {
      bar->Hide();
      if (bar->Parent && !embedded) bar->Parent->Realign();
    }
    if (bar->Partner) bar->Partner->Hide();
    return;
  }
  // The buttons are rebuilt when a document opened, closed, moved or was
  // renamed, or when the bar's form or (embedded) its toolbar changed.
  const TBarSource source = currentSource();
  TDocList docs = openDocuments();
  std::vector<TDocBarButton*> buttons = allButtons(*bar);
  bool rebuild = !(source == builtFrom) || !bar->Visible;
  if (!rebuild && embedded) {
    // The buttons cannot be compared when embedded, as documents behind "More..." have none; the
    // list from the last build stands in for them.
    rebuild = docs != docsBuilt;
  } else if (!rebuild) {
    // A docked bar moves its buttons with a reordered document itself.
    rebuild = docs.size() != buttons.size();
    for (std::size_t i = 0; i < docs.size() && !rebuild; ++i)
      rebuild = buttons[i]->Doc != docs[i].first || buttons[i]->FileName != docs[i].second;
  }
  // Not under a pressed button: it is rebuilt once released.
  const bool pressed =
      std::any_of(buttons.begin(), buttons.end(), [](const TDocBarButton* b) { return b->Pressed; });
  // Nothing is recorded on this way out, so the difference is still there on the next pass, which
  // the button's release asks for.
  if (rebuild && pressed) return;
  if (rebuild) {
    bar->Rebuild();
    builtFrom = source;
    // Read again because Rebuild may have sorted the documents; the list taken before would look
    // like a change on the next pass.
    docsBuilt = openDocuments();
    activeShown = GetActiveDoc();
    modifiedShown.clear();
    buttons = allButtons(*bar);
  }
  if (!bar->Visible) {
    if (embedded) {
      bar->Show();
    } else {
      dockInOrder(*bar);
      bar->Show();
      if (bar->Parent) bar->Parent->Realign();
    }
    // Arranged again now that the bar is shown and has its final bounds, with the active button in
    // view.
    bar->Arrange(1);
  }
  if (TDoc* active = GetActiveDoc(); active != activeShown) {
    activeShown = active;
    bar->SetActive(active, true);
  }
  // A document's name turns red when it is modified.
  modifiedShown.resize(buttons.size(), 0);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    TDocBarButton* b = buttons[i];
    // Doc can be read directly here, since by now the buttons have been compared with the open
    // documents or made from them. After a rebuild the recorded states are all 0, so a modified
    // document's button is repainted once.
    const std::uint8_t m = b->Doc && b->Doc->Modified ? 1 : 0;
    if (m != modifiedShown[i]) {
      modifiedShown[i] = m;
      b->Invalidate();
    }
  }
}

}  // namespace

void InstallDocBar() {
  // The earlier hook is kept and run first, so bars installed before this one are still created,
  // and created ahead of it.
  auto previousBars = MainFormHooks().CreateBars;
  MainFormHooks().CreateBars = [previousBars](TForm& Form) {
    if (previousBars) previousBars(Form);
    auto* bar = new TDocBar(&Form);
    bar->SetParent(&Form);
    docBar = bar;
    // What was recorded for an earlier bar must not be taken as the state of the new one.
    builtFrom = TBarSource{};
    activeShown = nullptr;
    modifiedShown.clear();
  };
  // The document bar's room, and the Control Board's once it is made.
  MainFormHooks().PanelSpace = [] {
    SIZE s{0, 0};
    if (TMainForm* main = GetMainForm(); main && main->ControlBoard && main->ControlBoard->Visible)
      s.cx += main->ControlBoard->Width;
    if (TDocBar* bar = GetDocBar(); bar && bar->Visible) {
      if (bar->Align == alLeft || bar->Align == alRight) s.cx += bar->Width;
      else s.cy += bar->Height;
    }
    return s;
  };
#ifdef QUILLORA_HAVE_SHELL_PASSES
  TPassHooks& h = PassHooks();
  h.UpdateDocBar = updateDocBar;
  // A new toolbar layout: the bar is made again at the next update.
  ToolbarLayoutHooks().RelayoutDocBar = [] {
    // A docked bar's alignment or a toolbar's size differs from these blank values, so the next
    // pass sees a change and rebuilds.
    builtFrom = TBarSource{};
    if (TMainForm* m = GetMainForm()) m->InvalidateUI();
  };
  h.DocBarHoverCheck = [] {
    if (TDocBar* bar = GetDocBar(); bar && bar->Visible) bar->HoverCheck();
  };
  // A dragged item rested a second on a document's button.
  h.DocBarDragActivate = [] {
    // Stopped first, as the timer would otherwise fire again each second while the item rests
    // there. The document is looked up before use because it may have closed during the wait.
    stopDragActivation();
    TDocBar* bar = GetDocBar();
    TDocDispatcher* d = GetDocDispatcher();
    if (bar && d && bar->HoverDropDoc && d->IndexOf(bar->HoverDropDoc) >= 0) d->ActivateDocument(bar->HoverDropDoc);
  };
#endif
}
