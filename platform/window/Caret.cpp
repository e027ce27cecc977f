// The system caret: one per program, owned by a window, drawn by inverting
// its rectangle in the owner's pixels (a grey caret inverts half the
// intensity; a bitmap caret combines its pixels with XOR), blinking on a
// timer of its own.
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/window/WindowExtras.h"
#include "platform/window/WindowManager.h"

// Called below with the blink interval and true to start or restart the timer, and with 0 and
// false to stop it.
void SetSystemTimer(UINT Interval, bool On);

namespace {

// A default-constructed TCaret means there is no caret: Owner is null, and the public functions
// test that first.
struct TCaret {
  HWND Owner = nullptr;
  int Width = 0;
  int Height = 0;
  POINT Pos{0, 0};
  // The caret may show only at 0. It starts at 1, so a new caret needs one ShowCaret; two
  // HideCaret calls then need two more.
  int HideCount = 1;
  // Must match the pixels, because Invert only toggles: a wrong value would turn the next erase
  // into a drawing.
  bool Drawn = false;
  // Set between CaretBeforePaint and CaretAfterPaint, apart from HideCount so that painting leaves
  // the program's own count alone.
  bool PaintHidden = false;
  // What each pixel is combined with (XOR, 0x00RRGGBB), row by row; empty
  // for a solid caret, which inverts.
  std::vector<std::uint32_t> Mask;
  bool Grey = false;
};
TCaret caret;
// In milliseconds, and kept outside TCaret so that the setting outlives any one caret.
UINT blinkTime = 530;

// Inverts the caret rectangle where the owner is visible; drawing twice
// restores the pixels.
void Invert() {
  TWnd* w = Find(caret.Owner);
  if (!w) return;
  TWnd* top = TopLevelOf(w);
  if (!top->Pixels) return;
  TRectRegion clip = VisibleRegion(w, true, w->Style & WS_CLIPCHILDREN, w->Style & WS_CLIPSIBLINGS);
  POINT o = ClientOriginInSurface(w);
  RECT r{o.x + caret.Pos.x, o.y + caret.Pos.y, o.x + caret.Pos.x + caret.Width, o.y + caret.Pos.y + caret.Height};
  clip.Intersect(r);
  if (clip.Empty()) return;
  // Cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards.
  cairo_surface_flush(top->Pixels);
  unsigned char* data = cairo_image_surface_get_data(top->Pixels);
  int stride = cairo_image_surface_get_stride(top->Pixels);
  const std::uint32_t solid = caret.Grey ? 0x00808080u : 0x00FFFFFFu;
  for (const RECT& part : clip.Parts())
    for (int y = part.top; y < part.bottom; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      // Shifted by r.left so that mask takes the same x as row. With Width 8 and r.left 100, x =
      // 103 in the third row reads Mask[2 * 8 + 3], entry 19. Counting from r, not from the
      // clipped part, keeps a partly covered bitmap aligned.
      const std::uint32_t* mask =
          caret.Mask.empty() ? nullptr : caret.Mask.data() + static_cast<std::size_t>(y - r.top) * caret.Width - r.left;
      for (int x = part.left; x < part.right; ++x) row[x] ^= mask ? mask[x] : solid;
    }
  cairo_surface_mark_dirty(top->Pixels);
  PresentSurface(top, clip);
}

// Goes through Drawn so that asking twice for the same state does not toggle the pixels back.
void Draw(bool on) {
  if (caret.Drawn == on) return;
  Invert();
  caret.Drawn = on;
}

// Reports the caret rectangle in the same surface coordinates that Invert uses, after SetCaretPos
// has moved it.
void TellInputMethod() {
  TWnd* w = Find(caret.Owner);
  if (!w || !HasBackend()) return;
  TWnd* top = TopLevelOf(w);
  POINT o = ClientOriginInSurface(w);
  CurrentBackend().SetImeCursor(top->Surface, RECT{o.x + caret.Pos.x, o.y + caret.Pos.y,
                                                   o.x + caret.Pos.x + caret.Width, o.y + caret.Pos.y + caret.Height});
}

}  // namespace

namespace {
// The pixels of a caret bitmap as XOR values: white (set) bits of a
// monochrome bitmap invert, black ones leave the screen alone.
bool ReadCaretBitmap(HBITMAP Bitmap, std::vector<std::uint32_t>& Mask, int& Width, int& Height) {
  BITMAP bm{};
  if (GetObjectType(Bitmap) != OBJ_BITMAP || !GetObjectW(Bitmap, sizeof bm, &bm)) return false;
  // The limit bounds the mask at 4096 * 4096 entries, 64 MiB.
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidth > 4096 || bm.bmHeight > 4096) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  Mask.assign(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, Bitmap, 0, static_cast<UINT>(bm.bmHeight), Mask.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines <= 0) return false;
  // The top byte is no colour, and a zero there keeps the XOR from changing it.
  for (auto& p : Mask) p &= 0x00FFFFFFu;
  Width = bm.bmWidth;
  Height = bm.bmHeight;
  return true;
}
}  // namespace

BOOL CreateCaret(HWND Wnd, HBITMAP Bitmap, int Width, int Height) {
  if (!Find(Wnd)) return FALSE;
  std::vector<std::uint32_t> mask;
  bool grey = reinterpret_cast<std::uintptr_t>(Bitmap) == 1;
  // Read before the old caret is destroyed, so a bad bitmap leaves that caret in place. A bitmap's
  // own size replaces the arguments.
  if (Bitmap && !grey && !ReadCaretBitmap(Bitmap, mask, Width, Height)) return FALSE;
  DestroyCaret();
  caret.Owner = Wnd;
  caret.Width = Width > 0 ? Width : GetSystemMetrics(SM_CXBORDER);
  caret.Height = Height > 0 ? Height : GetSystemMetrics(SM_CYBORDER);
  caret.Pos = POINT{0, 0};
  caret.HideCount = 1;
  caret.Drawn = false;
  caret.Mask = std::move(mask);
  caret.Grey = grey;
  SetSystemTimer(blinkTime, true);
  return TRUE;
}

BOOL DestroyCaret() {
  if (!caret.Owner) return FALSE;
  // Must come before the reset, since Invert needs the old owner, position and size to restore the
  // pixels.
  Draw(false);
  caret = TCaret{};
  SetSystemTimer(0, false);
  return TRUE;
}

// A null Wnd stands for whichever window owns the caret. The count stops at 0, so surplus calls
// are not saved up against later HideCaret calls.
BOOL ShowCaret(HWND Wnd) {
  if (!caret.Owner || (Wnd && Wnd != caret.Owner)) return FALSE;
  if (caret.HideCount > 0) --caret.HideCount;
  if (caret.HideCount == 0 && !caret.PaintHidden) {
    Draw(true);
    SetSystemTimer(blinkTime, true);
  }
  return TRUE;
}

BOOL HideCaret(HWND Wnd) {
  if (!caret.Owner || (Wnd && Wnd != caret.Owner)) return FALSE;
  ++caret.HideCount;
  Draw(false);
  return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
  if (!caret.Owner) return FALSE;
  if (caret.Pos.x == X && caret.Pos.y == Y) return TRUE;
  bool was = caret.Drawn;
  // Erased while Pos still holds the old place, because Invert reads it.
  Draw(false);
  caret.Pos = POINT{X, Y};
  // Also draws when the blink was in its off phase, so a moving caret stays visible; restarting
  // the timer then gives it a full interval.
  if (was || (caret.HideCount == 0 && !caret.PaintHidden)) {
    Draw(true);
    SetSystemTimer(blinkTime, true);
  }
  TellInputMethod();
  return TRUE;
}

BOOL GetCaretPos(POINT* Pt) {
  if (!Pt || !caret.Owner) return FALSE;
  *Pt = caret.Pos;
  return TRUE;
}

UINT GetCaretBlinkTime() { return blinkTime; }

BOOL SetCaretBlinkTime(UINT Milliseconds) {
  blinkTime = std::max(Milliseconds, 10u);
  if (caret.Owner) SetSystemTimer(blinkTime, true);
  return TRUE;
}

void CaretBlink() {
  if (!caret.Owner || caret.HideCount > 0 || caret.PaintHidden) return;
  Draw(!caret.Drawn);
}

// Applies when W is the owner or an ancestor of it. Painting over an inverted caret would make the
// next Invert draw one instead of erasing it.
void CaretBeforePaint(TWnd* W) {
  if (!caret.Owner) return;
  if (caret.Owner == W->Handle || IsChild(W->Handle, caret.Owner)) {
    Draw(false);
    caret.PaintHidden = true;
  }
}

void CaretAfterPaint(TWnd* W) {
  if (!caret.PaintHidden) return;
  if (caret.Owner == W->Handle || IsChild(W->Handle, caret.Owner)) {
    caret.PaintHidden = false;
    if (caret.HideCount == 0) Draw(true);
  }
}

void CaretForget(TWnd* W) {
  if (caret.Owner == W->Handle) {
    caret.Drawn = false;  // the pixels go with the window
    caret = TCaret{};
    SetSystemTimer(0, false);
  }
}

// The rectangle is in the owner's client coordinates, and Drawn follows the blink phase, not just
// HideCount.
TCaretInfo GetCaretInfo() {
  TCaretInfo info;
  info.Owner = caret.Owner;
  info.Rect = RECT{caret.Pos.x, caret.Pos.y, caret.Pos.x + caret.Width, caret.Pos.y + caret.Height};
  info.HideCount = caret.HideCount;
  info.Drawn = caret.Drawn;
  return info;
}

void SetImeEnabled(HWND Wnd, bool Enabled) {
  TWnd* w = Find(Wnd);
  if (!w || !HasBackend()) return;
  TWnd* top = TopLevelOf(w);
  if (top && top->Surface) CurrentBackend().SetImeEnabled(top->Surface, Enabled);
}
