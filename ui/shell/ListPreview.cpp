// The list-preview button and window, and the hosts they serve.
#include "ui/shell/ListPreview.h"

#include <algorithm>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "core/text/Units.h"
#include "platform/window/WinUser.h"
#include "ui/framework/controls/WinControl.h"
#include "ui/shell/BarInstallers.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarImages.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

// The list is created on first use, so it is ready however early a host is added. Its order
// matters: FindListPreviewItem searches from the end.
std::vector<TListPreviewHost>& hosts() {
  static std::vector<TListPreviewHost> list;
  return list;
}

// Made by TrackListPreview when first needed and cleared by the form's destructor, so it does not
// point to a form that its owner has deleted.
TFullListPreviewButtonForm* buttonForm = nullptr;
// Set for as long as a preview form exists; while it is, no second one opens and tracking rests.
TFullListPreviewForm* previewForm = nullptr;

std::int32_t scaled(std::int32_t V) { return ScaleByScreenDpi(V); }

TColor frameColor() { return static_cast<TColor>(GetSysColor(COLOR_WINDOWFRAME)); }

void frameClient(TCanvas& C, std::int32_t Width, std::int32_t Height) {
  C.Brush->WriteStyle(bsSolid);
  C.Brush->WriteColor(frameColor());
  C.FrameRect(RECT{0, 0, Width, Height});
}

RECT workAreaOf(HWND Window) {
  MONITORINFO info{};
  // GetMonitorInfoW fails unless cbSize is filled in. On failure the size of the primary screen
  // stands in for the work area.
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace

void AddListPreviewHost(const TListPreviewHost& Host) {
  // Keeps one entry for each control. Adding a control again moves it to the end of the list, and
  // hides the button if it was showing for that control.
  RemoveListPreviewHost(Host.Control);
  hosts().push_back(Host);
}

void RemoveListPreviewHost(TControl* Control) {
  auto& list = hosts();
  list.erase(std::remove_if(list.begin(), list.end(), [Control](const TListPreviewHost& H) { return H.Control == Control; }),
             list.end());
  // The button keeps no host that is gone.
  if (buttonForm && buttonForm->Host.Control == Control) {
    buttonForm->Host = TListPreviewHost{};
    buttonForm->Hide();
  }
}

RECT PlaceListPreview(const TListPreviewItem& Item, const RECT& WorkArea) {
  // One pixel more on each side for the frame. An Extent of 200 x 100 with Button at (500, 300)
  // and ItemOffset 10 gives a 202 x 102 window at (499, 289); if the work area ends at 600 on the
  // right, x becomes 398.
  const std::int32_t w = Item.Extent.cx + 2, h = Item.Extent.cy + 2;
  std::int32_t x = Item.Button.x - 1, y = Item.Button.y - Item.ItemOffset - 1;
  if (x + w > WorkArea.right) x = WorkArea.right - w;
  if (y + h > WorkArea.bottom) y = WorkArea.bottom - h;
  // Left and top are applied last, so a preview larger than the work area keeps its upper left
  // corner in view.
  x = std::max<std::int32_t>(x, WorkArea.left);
  y = std::max<std::int32_t>(y, WorkArea.top);
  return RECT{x, y, x + w, y + h};
}

// ---- TFullListPreviewButtonForm --------------------------------------------------

const TClassInfo& TFullListPreviewButtonForm::StaticClass() {
  static const TClassInfo info{"TFullListPreviewButtonForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

TFullListPreviewButtonForm::TFullListPreviewButtonForm(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsNone;
  ShowNoActivate = true;
  Button = new TCommandBarButton(this);
  Button->Hint = "Full preview";
  // A negative index, should the lookup give one, becomes image 0.
  Button->ImageIndex = std::max(0, GetCommandImageIndex(FirstExtraToolbarImage + 24));
  Button->GlyphWidth = scaled(20);
  Button->GlyphHeight = scaled(19);
  std::int32_t side = scaled(26);
  // One pixel is added when the glyph could not be centred evenly: at 150 percent, side 39 and
  // glyph width 30 leave 9, so the width becomes 40.
  const std::int32_t width = side + ((side - Button->GlyphWidth) % 2 != 0 ? 1 : 0);
  Button->SetBounds(0, 0, width, side);
  Button->OnClick = [this](TObject* Sender) { OpenPreview(Sender); };
  Button->SetParent(this);
  WriteClientWidth(width);
  WriteClientHeight(side);
}

TFullListPreviewButtonForm::~TFullListPreviewButtonForm() {
  if (buttonForm == this) buttonForm = nullptr;
}

void TFullListPreviewButtonForm::Paint() { frameClient(*Canvas, Width, Height); }

void TFullListPreviewButtonForm::OpenPreview(TObject*) {
  Hide();
  // There is nothing to show once the host was removed, and only one preview is open at a time.
  if (!Host.Control || previewForm) return;
  TMainForm* main = GetMainForm();
  auto* form = new TFullListPreviewForm(main ? static_cast<TComponent*>(main) : static_cast<TComponent*>(this), Host, Item);
  // The work area is that of the main window's monitor, or of the button's own while the main
  // window has no handle.
  const RECT r = PlaceListPreview(Item, workAreaOf(main && main->Handle ? main->Handle : Handle));
  form->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  form->Show();
}

void TFullListPreviewButtonForm::Dispatch(TMessage& M) {
  if (M.Msg == WM_MOUSEACTIVATE) {
    // A click on the button still arrives but does not activate this form.
    M.Result = MA_NOACTIVATE;
    return;
  }
  TForm::Dispatch(M);
}

// ---- TFullListPreviewForm --------------------------------------------------------

const TClassInfo& TFullListPreviewForm::StaticClass() {
  static const TClassInfo info{"TFullListPreviewForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

TFullListPreviewForm::TFullListPreviewForm(TComponent* AOwner, const TListPreviewHost& AHost,
                                           const TListPreviewItem& AItem)
    : TForm(AOwner), Host(AHost), Item(AItem) {
  BorderStyle = bsNone;
  previewForm = this;
}

TFullListPreviewForm::~TFullListPreviewForm() {
  if (previewForm == this) previewForm = nullptr;
}

void TFullListPreviewForm::Paint() {
  if (Host.Paint) Host.Paint(*this, Item);
  // Drawn after the host's painting, so the frame stays on top of it.
  frameClient(*Canvas, Width, Height);
}

void TFullListPreviewForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_KILLFOCUS:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      TForm::Dispatch(M);
      // Gone after the message at hand.
      if (Visible) {
        // Messages that arrive after the hide find Visible false and post no second release.
        Hide();
        PostRelease();
      }
      return;
    default: TForm::Dispatch(M);
  }
}

TFullListPreviewButtonForm* GetListPreviewButton() { return buttonForm; }
TFullListPreviewForm* GetListPreviewWindow() { return previewForm; }

bool FindListPreviewItem(POINT Mouse, TListPreviewHost& Host, TListPreviewItem& Item) {
  // A host may be registered for a windowed control or for one drawn inside it, so both are looked
  // up.
  TControl* windowed = FindWindowControlAt(Mouse);
  TControl* inner = FindControlAt(Mouse, false);
  const auto& list = hosts();
  for (auto host = list.rbegin(); host != list.rend(); ++host) {
    if (!host->Control || (host->Control != windowed && host->Control != inner)) continue;
    // The first matching host decides: if it has no item at this point, the hosts added before it
    // are not asked.
    if (!host->Hit || !host->Hit(Mouse, Item)) return false;
    Host = *host;
    return true;
  }
  return false;
}

void TrackListPreview() {
  // While this thread's window holds the mouse, as in a drag, the button is left as it is.
  if (GetCapture() || previewForm) return;
  POINT mouse{};
  GetCursorPos(&mouse);
  TControl* windowed = FindWindowControlAt(mouse);
  // The button covers part of the host, so with the mouse on it no host would be found and it
  // would vanish before it could be clicked.
  if (buttonForm && windowed && (windowed == buttonForm || windowed->Parent == buttonForm)) return;
  TListPreviewHost found;
  TListPreviewItem item;
  const TListPreviewHost* host = FindListPreviewItem(mouse, found, item) ? &found : nullptr;
  if (host) {
    TMainForm* main = GetMainForm();
    if (!buttonForm) {
      if (!main) return;
      buttonForm = new TFullListPreviewButtonForm(main);
    }
    // Only a hidden or displaced button is placed and shown again. Host and Item are updated in
    // either case, so a click opens the item now under the mouse.
    const bool moved = !buttonForm->Visible || buttonForm->Left != item.Button.x || buttonForm->Top != item.Button.y;
    buttonForm->Host = *host;
    buttonForm->Item = item;
    if (moved) {
      // Shown where the host says, without taking the focus.
      buttonForm->SetBounds(item.Button.x, item.Button.y, buttonForm->Width, buttonForm->Height);
      buttonForm->Show();
    }
    return;
  }
  // The form is only hidden, and used again for the next item.
  if (buttonForm && buttonForm->Visible) buttonForm->Hide();
}

void InstallListPreviews() {
#ifdef QUILLORA_HAVE_SHELL_PASSES
  PassHooks().TrackListPreview = TrackListPreview;
#endif
}
