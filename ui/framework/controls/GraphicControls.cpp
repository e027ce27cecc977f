/*
 * Lets controls draw through a TControlCanvas, either on the context handed to them for painting
 * or on one borrowed from a small cache shared by all canvases. During a paint, TCanvasOnDC lends
 * the paint context to the canvas and Paint draws on it. Outside a paint, AllocateDeviceContext
 * fetches a context, puts the canvas in contextCache and evicts the oldest holder when the cache
 * is full. InitControlsModule must run before App or the control atom is used, and
 * DoneControlsModule undoes it.
 */
#include "ui/framework/controls/GraphicControls.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/graphics/Themes.h"
#include "core/text/Units.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/AdvComboBox.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace {
// The canvases that hold a cached device context, oldest first.
std::vector<TControlCanvas*> contextCache;
// Zero before InitControlsModule and again after DoneControlsModule, which uses it to tell whether
// there is an atom to delete.
ATOM controlAtom = 0;
DWORD mainThreadId = 0;
}  // namespace

ATOM ControlAtom() { return controlAtom; }
DWORD MainThreadId() { return mainThreadId; }

// ---- control canvas ----------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* AControl) {
  if (AControl == Control) return;
  // The held context belongs to the old control's window, so it goes back before Control changes.
  FreeHandle();
  Control = AControl;
}

// A canvas that already holds a context reuses it and keeps its place in the cache, so eviction
// follows the order of acquiring, not of last use. With four canvases cached, a fifth makes the
// first one give up its context. Without a control or a context the canvas is left as it was.
void TControlCanvas::AllocateDeviceContext() {
  if (!Control) return;
  if (!HeldContext) {
    if (static_cast<int>(contextCache.size()) >= DeviceContextCacheSize) FreeDeviceContext();
    HWND window = nullptr;
    HDC dc = Control->GetDrawContext(window);
    if (!dc) return;
    HeldContext = dc;
    Window = window;
    // A canvas is in the cache exactly while HeldContext is set; FreeHandle undoes both together.
    contextCache.push_back(this);
  }
  SetHandle(HeldContext);
}

void TControlCanvas::FreeHandle() {
  if (!HeldContext) return;
  // During a paint Handle may be the paint context instead, which must stay attached.
  if (Handle == HeldContext) SetHandle(nullptr);
  auto it = std::find(contextCache.begin(), contextCache.end(), this);
  if (it != contextCache.end()) contextCache.erase(it);
  // The fields are cleared before the release, so the canvas no longer refers to a context that
  // has been given back.
  HDC dc = HeldContext;
  HWND window = Window;
  HeldContext = nullptr;
  Window = nullptr;
  ReleaseDC(window, dc);
}

void FreeDeviceContext() {
  if (!contextCache.empty()) contextCache.front()->FreeHandle();
}

// The loop ends because FreeHandle takes its canvas out of the cache each time.
void FreeDeviceContexts() {
  while (!contextCache.empty()) contextCache.back()->FreeHandle();
}

int CachedDeviceContextCount() { return static_cast<int>(contextCache.size()); }

// ---- painted controls ------------------------------------------------------------------

namespace {
// Binds a canvas to a paint DC for the length of a Paint call.
struct TCanvasOnDC {
  TControlCanvas& Canvas;
  TCanvasOnDC(TControlCanvas& C, HDC DC) : Canvas(C) { Canvas.SetHandle(DC); }
  // The paint context belongs to the caller, so the canvas must not keep it after Paint, even when
  // Paint throws.
  ~TCanvasOnDC() { Canvas.SetHandle(nullptr); }
};
}  // namespace

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info{"TGraphicControl", &TControl::StaticClass(), nullptr, {}};
  return info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), Canvas(std::make_unique<TControlCanvas>()) {
  // A new canvas holds no context, so Control can be set directly without SetControl.
  Canvas->Control = this;
}

TGraphicControl::~TGraphicControl() { Canvas.reset(); }

void TGraphicControl::Dispatch(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    // WParam carries the context to paint on; without one the message is dropped and Paint does
    // not run.
    if (auto dc = reinterpret_cast<HDC>(M.WParam)) {
      TCanvasOnDC bound(*Canvas, dc);
      Paint();
    }
    return;
  }
  TControl::Dispatch(M);
}

const TClassInfo& TCustomControl::StaticClass() {
  static const TClassInfo info{"TCustomControl", &TWinControl::StaticClass(), nullptr, {}};
  return info;
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), Canvas(std::make_unique<TControlCanvas>()) {
  Canvas->Control = this;
}

// Gives back a cached context while the TWinControl part of the object still exists.
TCustomControl::~TCustomControl() { Canvas.reset(); }

void TCustomControl::PaintWindow(HDC DC) {
  TCanvasOnDC bound(*Canvas, DC);
  Paint();
}

void TCustomControl::Dispatch(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    PaintHandler(M);
    return;
  }
  TWinControl::Dispatch(M);
}

void PaintParentBackgroundInto(TControl* Control, HDC DC) {
  if (!Control || !Control->Parent || !DC) return;
  POINT old{};
  // Shifts the origin so that the parent can draw in its own coordinates. For a control at (30,
  // 10), the parent's point (30, 10) lands where the control's (0, 0) was.
  OffsetWindowOrgEx(DC, Control->Left, Control->Top, &old);
  Control->Parent->PerformMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
  SetWindowOrgEx(DC, old.x, old.y, nullptr);
}

LRESULT SendToAppWindow(UINT Msg, WPARAM W, LPARAM L) {
  // A result of 0 can therefore also mean that nothing was sent.
  if (!App || !App->Handle) return 0;
  return SendMessageA(App->Handle, Msg, W, L);
}

// ---- module start-up and clean-up ----------------------------------------------------------

namespace {
void registerFrameworkClasses() {
  for (const TClassInfo* info : {&TControl::StaticClass(), &TWinControl::StaticClass(), &TGraphicControl::StaticClass(),
                                 &TCustomControl::StaticClass(), &THintWindow::StaticClass(),
                                 &TScrollingWinControl::StaticClass(), &TScrollBox::StaticClass(), &TForm::StaticClass()})
    RegisterComponentClass(*info);
  RegisterEditClasses();
  RegisterStandardControls();
  RegisterFormBaseClasses();
  RegisterMenuClasses();
  RegisterValidationEditClasses();
  RegisterComponentClass(TDlgFormManager::StaticClass());
  RegisterCommonControls();
  RegisterBoxControls();
  RegisterExtControls();
  RegisterProgramLists();
  RegisterAdvComboBox();
}
}  // namespace

void InitControlsModule() {
  // App doubles as the mark that start-up has run, so a second call does nothing.
  if (App) return;
  InstallGdiWindowDCs();
  mainThreadId = GetCurrentThreadId();
  char name[16];
  // The name takes 10 of the 16 bytes with its terminator; thread id 0x1A2C gives "_00001A2C".
  std::snprintf(name, sizeof name, "_%.8X", static_cast<unsigned>(mainThreadId));
  controlAtom = GlobalAddAtomA(name);
  contextCache.clear();
  registerFrameworkClasses();
  InitDragModule();
  // The application comes after the theme services, whose choice of look
  // holds from the first window on.
  ThemeServices();
  App = new TApp();
}

void RescaleControlMargins() {
  RescaleDragThreshold();
  RescaleHintMargin();
}

void DoneControlsModule() {
  CancelDrag();
  FreeSlotPopups();
  FreeButtonPattern();
  delete App;
  // With App cleared, SendToAppWindow returns 0 and InitControlsModule can run again.
  App = nullptr;
  FreeDeviceContexts();
  if (controlAtom) GlobalDeleteAtom(controlAtom);
  controlAtom = 0;
}
