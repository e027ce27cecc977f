#pragma once
// Two drawing surfaces shared by the painters of the whole program.
//
// TServiceBitmap is the off-screen surface on which the document view, the
// rulers, panels and dialogs compose what they paint before it is copied to
// the screen in one step: a memory device context over a 32-bit top-down DIB
// section. It can be drawn on with GDI and, for speed, by writing pixels
// directly (fills, frames, single pixels and dotted pattern lines). Every
// direct write flushes queued GDI drawing first.
//
// TCaretBitmap holds the device context and the 1-bit bitmap in which the
// document window builds the image of its caret.
//
// Main thread only; one painting pass at a time sets ClipRect and the
// pattern origins for itself.
#include <cstdint>

#include "core/containers/Object.h"
#include "platform/gdi/Gdi.h"

// Pattern indexes of the dotted lines: 0 one pixel in 2, 1 one in 3, 2 one
// in 5, 3 two pixels 3 apart in every 8.
constexpr int ptEverySecond = 0, ptEveryThird = 1, ptEveryFifth = 2, ptPairsOfEight = 3;

class TServiceBitmap : public TObject {
 public:
  // Screen size plus 32 pixels each way; no pixels until AllocateBits.
  TServiceBitmap();
  ~TServiceBitmap() override;
  TServiceBitmap(const TServiceBitmap&) = delete;
  TServiceBitmap& operator=(const TServiceBitmap&) = delete;

  HBITMAP Handle = nullptr;  // the DIB section selected into DC
  HGDIOBJ FirstBitmap = nullptr;  // what the new context held; put back at the end
  HDC DC = nullptr;
  std::uint32_t* Bits = nullptr;  // Width pixels a row, top row first, each 0x00RRGGBB
  std::int32_t Width = 0, Height = 0;
  RECT ClipRect{0, 0, 0, 0};  // what the direct writes may touch (right and bottom excluded)
  std::int32_t PatternOriginX = 0, PatternOriginY = 0;

  // A DIB section of Width x Height replaces the current one; ClipRect
  // becomes the whole surface. Bits changes with every allocation.
  void AllocateBits();
  // Grows the surface (never shrinks) to hold a window of the given size plus
  // 32 pixels each way, allocating anew when it grew.
  void EnsureSize(std::int32_t WindowWidth, std::int32_t WindowHeight);

  // Colours are TColor values (0x00BBGGRR).
  void FillRect(const RECT& Rect, std::int32_t Color);
  // A one-pixel frame just inside Rect.
  void FrameRect(const RECT& Rect, std::int32_t Color);
  // One pixel; ignored outside the surface (ClipRect does not apply).
  void SetPixel(std::int32_t X, std::int32_t Y, std::int32_t Color);
  // Dotted lines from X1 to X2 (Y1 to Y2) inclusive, in step with the pattern origin.
  void DrawPatternHLine(std::int32_t X1, std::int32_t X2, int Pattern, std::int32_t Color, std::int32_t Y);
  void DrawPatternVLine(std::int32_t X, std::int32_t Y1, int Pattern, std::int32_t Color, std::int32_t Y2);

  // The pixel at (X, Y) as a TColor; 0 outside the surface (for tests and readers).
  std::int32_t GetPixel(std::int32_t X, std::int32_t Y) const;
};

class TCaretBitmap : public TObject {
 public:
  TCaretBitmap();
  ~TCaretBitmap() override;
  TCaretBitmap(const TCaretBitmap&) = delete;
  TCaretBitmap& operator=(const TCaretBitmap&) = delete;

  // A 40-byte header of a 1-bit bitmap of the current size followed by the
  // colour entries black and white.
  struct {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[2];
  } Info{};
  HDC DC = nullptr;
  HBITMAP Bitmap = nullptr;  // none until the first SetSize

  // A new bitmap of that size (no initial pixels) when the size differs; the
  // same size keeps the current bitmap.
  void SetSize(std::int32_t Width, std::int32_t Height);
};

// The program-wide instances, made at start-up and freed at shutdown.
extern TServiceBitmap* ServiceBitmap;
extern TCaretBitmap* CaretBitmap;
extern HDC ServiceDC;  // ServiceBitmap's context, for painters that need only that

// Makes and allocates both instances (once).
void CreateServiceBitmaps();
void FreeServiceBitmaps();
// After a change of the system colours: a new service bitmap of the same
// size, allocated; ServiceDC follows it.
void RecreateServiceBitmap();
