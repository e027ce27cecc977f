#pragma once
// The graphics layer: colours, shared GDI resources, fonts, pens, brushes and
// the canvas that selects them into a device context lazily.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/Persistent.h"
#include "platform/gdi/Gdi.h"

// Colour value: 0 or more an RGB colour 0x00BBGGRR, negative a system colour
// whose low byte is the system-colour index.
using TColor = std::int32_t;
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
constexpr TColor clWindow = static_cast<TColor>(0x80000005);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
COLORREF ResolveColorToRGB(TColor Color);

class TBitmap;
class TGraphic;
class TCanvas;

// A shared record of one set of attribute bytes and its GDI handle.
struct TResourceRecord {
  TResourceRecord* Next = nullptr;
  std::int32_t RefCount = 0;
  HGDIOBJ Handle = nullptr;
  std::uint16_t Hash = 0;
  std::vector<std::uint8_t> Data;
};

std::uint16_t ResourceHash(const void* Data, std::size_t Size);

class TGraphicsObject;

// The cache of one kind of object: every object with the same attribute bytes
// shares one record and one GDI handle.
class TResourceMan {
 public:
  explicit TResourceMan(std::uint16_t DataSize) : DataSize(DataSize) {}
  ~TResourceMan();
  TResourceMan(const TResourceMan&) = delete;
  TResourceMan& operator=(const TResourceMan&) = delete;

  TResourceRecord* Head = nullptr;
  std::uint16_t DataSize;

  TResourceRecord* Acquire(const void* Data);
  void Release(TResourceRecord* Record);
  void Rebind(TGraphicsObject* Object, const void* Data);
  void Share(TGraphicsObject* Object, TResourceRecord* Record);
  void DropSystemColorHandles();
  std::int32_t RecordCount() const;
};

class TGraphicsObject : public TPersistent {
 public:
  std::function<void(TObject* Sender)> OnChange;
  TResourceRecord* Resource = nullptr;
  virtual void Changed() {
    if (OnChange) OnChange(this);
  }
};

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

// The attribute bytes of a font (zero-filled, every byte compared and hashed).
struct TFontData {
  std::uintptr_t Handle;
  std::int32_t Height;
  std::uint8_t Style;
  std::uint8_t Charset;
  std::uint8_t NameLength;
  char Name[31];
};
struct TPenData {
  std::uintptr_t Handle;
  TColor Color;
  std::int32_t Width;
};
enum TBrushStyle : std::uint8_t { bsSolid = 0, bsClear = 1 };
struct TBrushData {
  std::uintptr_t Handle;
  TColor Color;
  std::int32_t Reserved;
  TBitmap* Bitmap;
  std::uint8_t Style;
  std::uint8_t Padding[7];
};

class TFont : public TGraphicsObject {
 public:
  TFont();
  ~TFont() override;
  void Assign(TPersistent* Source) override;

  TColor Color = clWindowText;

  void CopyData(TFontData& Data) const;
  void ApplyData(const TFontData& Data);
  std::int32_t ReadHeight() const;
  void WriteHeight(std::int32_t Height);
  std::string ReadName() const;
  void WriteName(const std::string& Name);
  TFontStyles ReadStyle() const;
  void WriteStyle(TFontStyles Style);
  std::uint8_t ReadCharset() const;
  void WriteCharset(std::uint8_t Charset);
  std::int32_t ReadSize() const;
  void WriteSize(std::int32_t Size);
  void WriteColor(TColor Color);
  HFONT GetHandle();
  void AdoptHandle(HFONT Font);
};

class TPen : public TGraphicsObject {
 public:
  TPen();
  ~TPen() override;
  void Assign(TPersistent* Source) override;
  void CopyData(TPenData& Data) const;
  void ApplyData(const TPenData& Data);
  TColor ReadColor() const;
  void WriteColor(TColor Color);
  std::int32_t ReadWidth() const;
  void WriteWidth(std::int32_t Width);
  HPEN GetHandle();
};

class TBrush : public TGraphicsObject {
 public:
  TBrush();
  ~TBrush() override;
  void Assign(TPersistent* Source) override;
  void CopyData(TBrushData& Data) const;
  void ApplyData(const TBrushData& Data);
  TColor ReadColor() const;
  void WriteColor(TColor Color);
  TBrushStyle ReadStyle() const;
  void WriteStyle(TBrushStyle Style);
  TBitmap* ReadBitmap() const;
  void SetPattern(TBitmap* Bitmap);
  HBRUSH GetHandle();
};

// Canvas state flags.
constexpr std::uint8_t csHandleValid = 1;
constexpr std::uint8_t csFontValid = 2;
constexpr std::uint8_t csPenValid = 4;
constexpr std::uint8_t csBrushValid = 8;
constexpr std::uint8_t csAllValid = 15;

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle = nullptr;
  std::uint8_t State = 0;
  std::unique_ptr<TFont> Font;
  std::unique_ptr<TPen> Pen;
  std::unique_ptr<TBrush> Brush;
  std::function<void(TObject* Sender)> OnChange, OnChanging;

  virtual void Changed();
  virtual void Changing();
  virtual void AllocateDeviceContext() {}

  void WriteFont(TFont* Value) { Font->Assign(Value); }
  void WritePen(TPen* Value) { Pen->Assign(Value); }
  void WriteBrush(TBrush* Value) { Brush->Assign(Value); }

  void EnsureSelected(std::uint8_t Flags);
  void SetHandle(HDC DC);
  void RestoreStockObjects();
  void DropFont();
  void DropPen();
  void DropBrush();
  HDC DeviceContext();

  void MoveTo(std::int32_t X, std::int32_t Y);
  void LineTo(std::int32_t X, std::int32_t Y);
  void Polyline(const POINT* Points, std::int32_t HighIndex);
  void FillRect(const RECT& Rect);
  void FrameRect(const RECT& Rect);
  void DrawFocusRect(const RECT& Rect);
  void WritePixel(std::int32_t X, std::int32_t Y, TColor Color);
  TColor ReadPixel(std::int32_t X, std::int32_t Y);
  RECT ReadClipRect();
  void TextOut(std::int32_t X, std::int32_t Y, const std::string& Text);
  void TextOutW(std::int32_t X, std::int32_t Y, const std::u16string& Text);
  void TextRect(const RECT& Rect, std::int32_t X, std::int32_t Y, const std::string& Text);
  void TextRectW(const RECT& Rect, std::int32_t X, std::int32_t Y, const std::u16string& Text);
  SIZE MeasureText(const std::string& Text);
  std::int32_t MeasureTextWidth(const std::string& Text) { return MeasureText(Text).cx; }
  std::int32_t MeasureTextHeight(const std::string& Text) { return MeasureText(Text).cy; }
  std::int32_t LineHeight() { return MeasureText("A").cy; }
  std::int32_t TextWidthW(const std::u16string& Text);
  void Draw(std::int32_t X, std::int32_t Y, TGraphic* Graphic);
  void DrawStretched(const RECT& Rect, TGraphic* Graphic);
  void CopyRect(const RECT& Dest, TCanvas* Source, const RECT& SourceRect);
  void CopyRectReplacingColor(const RECT& Dest, TBitmap* Bitmap, const RECT& Source, TColor Color);

 protected:
  void SelectFont();
  void SelectPen();
  void SelectBrush();
};

// A picture that can draw itself (the picture classes derive from it).
class TGraphic : public TPersistent {
 public:
  virtual bool GetEmpty() const = 0;
  virtual std::int32_t GetWidth() const = 0;
  virtual std::int32_t GetHeight() const = 0;
  virtual void Draw(TCanvas* Canvas, const RECT& Rect) = 0;
};

// Draws Source where the monochrome mask is black and leaves the destination
// where it is white.
void MaskedStretchBlt(HDC Dest, const RECT& DestRect, HDC Source, const RECT& SourceRect, HDC Mask, POINT MaskOrigin);

// Module state, made on first use: the screen DC and its pixels per inch, the
// 16-colour system palette, stock objects, the default font height.
HDC ScreenDC();
std::int32_t ScreenPixelsPerInch();
std::int32_t DefaultFontHeight();
HPALETTE SystemPalette16();
TResourceMan& FontManagerCache();
TResourceMan& PenManagerCache();
TResourceMan& BrushManagerCache();
// After the system colours changed: every canvas deselects its objects and
// pens and brushes of system colours are made again.
void FreeSystemColorObjects();
// The live canvases (for the bitmap canvases of the picture classes).
std::vector<TCanvas*>& LiveCanvases();
