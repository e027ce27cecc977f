#pragma once
// The controls that paint themselves (TGraphicControl without a window,
// TCustomControl with one), the canvas that draws on a control with its
// small cache of device contexts, and the start-up and clean-up of the
// controls module.
#include "ui/framework/controls/WinControl.h"

class TControlCanvas : public TCanvas {
 public:
  TControlCanvas() = default;
  ~TControlCanvas() override;
  TControl* Control = nullptr;
  HWND Window = nullptr;       // the window the held context belongs to
  HDC HeldContext = nullptr;   // the cached context (Handle while drawing on it)

  void SetControl(TControl* AControl);
  void AllocateDeviceContext() override;
  // Lets go of the held context and releases it against its window.
  void FreeHandle();
};

// The cache holds at most this many contexts at once.
constexpr int DeviceContextCacheSize = 4;
// Releases the context of the oldest cached canvas.
void FreeDeviceContext();
// Releases every cached context, newest first.
void FreeDeviceContexts();
// The number of canvases holding a cached context.
int CachedDeviceContextCount();

class TGraphicControl : public TControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TGraphicControl(TComponent* AOwner);
  std::unique_ptr<TControlCanvas> Canvas;
  virtual void Paint() {}

 protected:
  ~TGraphicControl() override;
  void Dispatch(TMessage& Message) override;
};

class TCustomControl : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCustomControl(TComponent* AOwner);
  std::unique_ptr<TControlCanvas> Canvas;
  void PaintWindow(HDC DC) override;
  virtual void Paint() {}

 protected:
  ~TCustomControl() override;
  void Dispatch(TMessage& Message) override;
};

// Lets a non-windowed control's parent erase its background into DC, whose
// origin is the control's.
void PaintParentBackgroundInto(TControl* Control, HDC DC);
// Sends a message to TApp's window; 0 when it does not exist.
LRESULT SendToAppWindow(UINT Msg, WPARAM W, LPARAM L);

// Start-up: the window-property atom "_%.8X" of the main thread's id, the
// device-context cache and TApp. Clean-up frees TApp and deletes the atom.
void InitControlsModule();
// The framework's pixel margins given for 96 pixels per inch (the drag
// threshold and the hint text margin) scaled to the screen; the program
// calls it once at start-up.
void RescaleControlMargins();
void DoneControlsModule();
DWORD MainThreadId();
