/*
 * Wraps GDI fonts, pens and brushes in shared, counted records and selects them into a DC only
 * when a canvas needs them. A property write copies the record's data, alters the copy and rebinds
 * the object to a record with equal bytes, found or new; the GDI handle is usually made at the
 * first GetHandle. The change notice lets the canvas swap in a stock object before the old record
 * can be deleted. Most drawing methods raise Changing, update the DC through EnsureSelected, call
 * GDI and raise Changed. Caches and canvas list live in one module object, without locking.
 */
#include "core/graphics/Graphics.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Palettes.h"

namespace {
// Number x Numerator / Denominator rounded half away from zero (-1 for a 0 denominator).
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  // The 64-bit product cannot overflow. For 8 points at 96 pixels per inch, 768 / 72 is 10 with
  // remainder 48; twice 48 reaches 72, so the result is 11.
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  std::int64_t q = p / c;
  const std::int64_t r = p % c;
  if ((r < 0 ? -r : r) * 2 >= (c < 0 ? -static_cast<std::int64_t>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return static_cast<std::int32_t>(q);
}
}  // namespace

COLORREF ResolveColorToRGB(TColor Color) {
  // A set top bit marks a system colour whose index is in the low byte; other values pass through
  // with all their bits.
  return Color < 0 ? GetSysColor(Color & 0xFF) : static_cast<COLORREF>(Color);
}

std::uint16_t ResourceHash(const void* data, std::size_t size) {
  std::uint16_t h = 0;
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    // Rotates the 16-bit value left by 5 so that byte order counts: bytes 1, 2 give 1, then 32 ^ 2
    // = 34.
    h = static_cast<std::uint16_t>((h << 5) | (h >> 11));
    h ^= p[i];
  }
  return h;
}

// --- module state ---------------------------------------------------------------
namespace {
struct GraphicsModule {
  HDC Screen = nullptr;
  std::int32_t Ppi = 96;
  HPALETTE Palette = nullptr;
  HGDIOBJ StockPen = nullptr, StockBrush = nullptr, StockFont = nullptr;
  std::int32_t DefaultHeight = -11;
  TResourceMan Fonts{sizeof(TFontData)};
  TResourceMan Pens{sizeof(TPenData)};
  TResourceMan Brushes{sizeof(TBrushData)};
  std::vector<TCanvas*> Canvases;
  GraphicsModule() {
    Screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    Ppi = GetDeviceCaps(Screen, LOGPIXELSY);
    StockPen = GetStockObject(BLACK_PEN);
    StockBrush = GetStockObject(NULL_BRUSH);
    StockFont = GetStockObject(SYSTEM_FONT);
    // A negative height asks GDI for character height rather than cell height: 8 points at 96
    // pixels per inch give -11.
    DefaultHeight = -MulDivRound(8, Ppi, 72);
  }
};
GraphicsModule& Module() {
  // Created at first use and never deleted, so objects destroyed during program exit can still
  // release their records. The constructor must not call the accessors below, which would re-enter
  // this initialisation.
  static GraphicsModule* m = new GraphicsModule();
  return *m;
}
}  // namespace

HDC ScreenDC() { return Module().Screen; }
std::int32_t ScreenPixelsPerInch() { return Module().Ppi; }
std::int32_t DefaultFontHeight() { return Module().DefaultHeight; }
HPALETTE SystemPalette16() {
  GraphicsModule& m = Module();
  if (!m.Palette) m.Palette = MakeSystemPalette16(StartupColorTable16);
  return m.Palette;
}
TResourceMan& FontManagerCache() { return Module().Fonts; }
TResourceMan& PenManagerCache() { return Module().Pens; }
TResourceMan& BrushManagerCache() { return Module().Brushes; }
std::vector<TCanvas*>& LiveCanvases() { return Module().Canvases; }

void FreeSystemColorObjects() {
  // Canvases let go first, because GDI does not delete a pen that is still selected into a DC. The
  // next GetHandle builds new objects from the current system colours.
  for (TCanvas* c : LiveCanvases()) c->RestoreStockObjects();
  PenManagerCache().DropSystemColorHandles();
  BrushManagerCache().DropSystemColorHandles();
}

// --- TResourceMan ----------------------------------------------------------------
TResourceMan::~TResourceMan() {
  while (Head) {
    TResourceRecord* next = Head->Next;
    if (Head->Handle) DeleteObject(Head->Handle);
    delete Head;
    Head = next;
  }
}

TResourceRecord* TResourceMan::Acquire(const void* data) {
  // The hash is a cheap filter and memcmp decides, over every byte including padding. Blocks must
  // therefore be zeroed before they are filled, or equal settings would not match.
  const std::uint16_t hash = ResourceHash(data, DataSize);
  TResourceRecord* r = Head;
  while (r && !(r->Hash == hash && std::memcmp(r->Data.data(), data, DataSize) == 0)) r = r->Next;
  if (!r) {
    r = new TResourceRecord();
    r->Next = Head;
    r->Hash = hash;
    r->Data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + DataSize);
    // The data must begin with its handle field: 0 for ordinary settings, a real handle for an
    // adopted font. A handle made later goes into the record only, so the compared bytes do not
    // change.
    std::uintptr_t h;
    std::memcpy(&h, data, sizeof h);
    r->Handle = reinterpret_cast<HGDIOBJ>(h);
    Head = r;
  }
  ++r->RefCount;
  return r;
}

// Dropping the last reference deletes the GDI handle too, so it must no longer be selected in a
// DC.
void TResourceMan::Release(TResourceRecord* rec) {
  if (!rec) return;
  if (--rec->RefCount > 0) return;
  TResourceRecord** link = &Head;
  while (*link && *link != rec) link = &(*link)->Next;
  if (*link) *link = rec->Next;
  if (rec->Handle) DeleteObject(rec->Handle);
  delete rec;
}

void TResourceMan::Rebind(TGraphicsObject* obj, const void* data) {
  TResourceRecord* old = obj->Resource;
  // Acquiring before releasing keeps the record alive when the data did not change. Changed comes
  // before Release so that a canvas using the old handle deselects it before it may be deleted.
  obj->Resource = Acquire(data);
  if (obj->Resource != old) obj->Changed();
  Release(old);
}

void TResourceMan::Share(TGraphicsObject* obj, TResourceRecord* rec) {
  if (obj->Resource == rec) return;
  TResourceRecord* old = obj->Resource;
  ++rec->RefCount;
  obj->Resource = rec;
  obj->Changed();
  Release(old);
}

void TResourceMan::DropSystemColorHandles() {
  for (TResourceRecord* r = Head; r; r = r->Next) {
    // Reads the colour directly behind the handle, so pen and brush blocks must keep it there, and
    // this does not suit the font cache. Records stay in the list and get a new handle on demand.
    TColor c;
    std::memcpy(&c, r->Data.data() + sizeof(std::uintptr_t), sizeof c);
    if (c < 0 && r->Handle) {
      DeleteObject(r->Handle);
      r->Handle = nullptr;
    }
  }
}

std::int32_t TResourceMan::RecordCount() const {
  std::int32_t n = 0;
  for (TResourceRecord* r = Head; r; r = r->Next) ++n;
  return n;
}

// --- TFont -----------------------------------------------------------------------
namespace {
TFontData DefaultFontData() {
  TFontData d;
  // Clears padding and the unused name bytes, which the cache compares too.
  std::memset(&d, 0, sizeof d);
  d.Height = DefaultFontHeight();
  d.Charset = DEFAULT_CHARSET;
  const char* name = "MS Shell Dlg 2";
  d.NameLength = static_cast<std::uint8_t>(std::strlen(name));
  std::memcpy(d.Name, name, d.NameLength);
  return d;
}
TPenData DefaultPenData() {
  TPenData d;
  std::memset(&d, 0, sizeof d);
  d.Width = 1;
  return d;
}
TBrushData DefaultBrushData() {
  TBrushData d;
  std::memset(&d, 0, sizeof d);
  d.Color = clWhite;
  d.Style = bsSolid;
  return d;
}
// Reads the record's bytes in place; the reference dies with the record, so it must not be used
// after a Rebind.
template <typename T>
const T& DataOf(const TResourceRecord* r) {
  return *reinterpret_cast<const T*>(r->Data.data());
}
}  // namespace

TFont::TFont() {
  TFontData d = DefaultFontData();
  Resource = FontManagerCache().Acquire(&d);
}
TFont::~TFont() { FontManagerCache().Release(Resource); }

void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    // The colour is kept in the font, not in the shared record, so it is copied separately.
    FontManagerCache().Share(this, f->Resource);
    WriteColor(f->Color);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TFont::CopyData(TFontData& d) const {
  std::memcpy(&d, Resource->Data.data(), sizeof d);
  // An altered copy must not carry an adopted handle along: two records would then own and delete
  // the same font.
  d.Handle = 0;
}
void TFont::ApplyData(const TFontData& d) { FontManagerCache().Rebind(this, &d); }
std::int32_t TFont::ReadHeight() const { return DataOf<TFontData>(Resource).Height; }
// Records are shared, so a setter never edits one in place: it copies, changes and rebinds,
// leaving other fonts with the old settings untouched.
void TFont::WriteHeight(std::int32_t h) {
  TFontData d;
  CopyData(d);
  d.Height = h;
  ApplyData(d);
}
std::string TFont::ReadName() const {
  const TFontData& d = DataOf<TFontData>(Resource);
  return std::string(d.Name, std::min<std::size_t>(d.NameLength, sizeof d.Name));
}
void TFont::WriteName(const std::string& name) {
  if (name.empty()) return;
  TFontData d;
  CopyData(d);
  // Old characters are wiped so the tail of a longer name does not make an otherwise equal block
  // differ. Names longer than the field are cut.
  std::memset(d.Name, 0, sizeof d.Name);
  d.NameLength = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), sizeof d.Name));
  std::memcpy(d.Name, name.data(), d.NameLength);
  ApplyData(d);
}
TFontStyles TFont::ReadStyle() const { return DataOf<TFontData>(Resource).Style; }
void TFont::WriteStyle(TFontStyles s) {
  TFontData d;
  CopyData(d);
  d.Style = s & 0x0F;
  ApplyData(d);
}
std::uint8_t TFont::ReadCharset() const { return DataOf<TFontData>(Resource).Charset; }
void TFont::WriteCharset(std::uint8_t cs) {
  TFontData d;
  CopyData(d);
  d.Charset = cs;
  ApplyData(d);
}
// Undoes WriteSize: at 96 pixels per inch size 8 gives height -11, and 11 * 72 / 96 = 8.25 rounds
// to 8 again. A positive height reads as a negative size.
std::int32_t TFont::ReadSize() const { return -MulDivRound(ReadHeight(), 72, ScreenPixelsPerInch()); }
void TFont::WriteSize(std::int32_t size) { WriteHeight(-MulDivRound(size, ScreenPixelsPerInch(), 72)); }
void TFont::WriteColor(TColor c) {
  if (c == Color) return;
  Color = c;
  Changed();
}

// The handle is stored in the shared record, so all fonts on that record use the same HFONT, and
// the record deletes it.
HFONT TFont::GetHandle() {
  if (!Resource->Handle) {
    const TFontData& d = DataOf<TFontData>(Resource);
    LOGFONTA lf;
    lf.lfHeight = d.Height;
    lf.lfWeight = (d.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (d.Style & fsItalic) ? 1 : 0;
    lf.lfUnderline = (d.Style & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (d.Style & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = d.Charset;
    std::string name = ReadName();
    if (name == "Default") name = "MS Shell Dlg 2";
    std::memcpy(lf.lfFaceName, name.data(), std::min<std::size_t>(name.size(), LF_FACESIZE - 1));
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    Resource->Handle = CreateFontIndirectA(&lf);
  }
  return static_cast<HFONT>(Resource->Handle);
}

// Takes ownership: the handle travels in the data into the record, whose last release deletes it.
// A null or unreadable handle yields the default font and is not taken over.
void TFont::AdoptHandle(HFONT font) {
  TFontData d = DefaultFontData();
  LOGFONTA lf;
  if (font && GetObjectA(font, sizeof lf, &lf) == static_cast<int>(sizeof lf)) {
    d.Height = lf.lfHeight;
    d.Style = static_cast<std::uint8_t>((lf.lfWeight > 699 ? fsBold : 0) | (lf.lfItalic == 1 ? fsItalic : 0) |
                                        (lf.lfUnderline == 1 ? fsUnderline : 0) | (lf.lfStrikeOut == 1 ? fsStrikeOut : 0));
    d.Charset = lf.lfCharSet;
    std::memset(d.Name, 0, sizeof d.Name);
    d.NameLength = static_cast<std::uint8_t>(std::min<std::size_t>(strnlen(lf.lfFaceName, LF_FACESIZE), sizeof d.Name));
    std::memcpy(d.Name, lf.lfFaceName, d.NameLength);
    d.Handle = reinterpret_cast<std::uintptr_t>(font);
  }
  ApplyData(d);
}

// --- TPen ----------------------------------------------------------------------------
TPen::TPen() {
  TPenData d = DefaultPenData();
  Resource = PenManagerCache().Acquire(&d);
}
TPen::~TPen() { PenManagerCache().Release(Resource); }
void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    PenManagerCache().Share(this, p->Resource);
    return;
  }
  TGraphicsObject::Assign(Source);
}
void TPen::CopyData(TPenData& d) const {
  std::memcpy(&d, Resource->Data.data(), sizeof d);
  d.Handle = 0;
}
void TPen::ApplyData(const TPenData& d) { PenManagerCache().Rebind(this, &d); }
TColor TPen::ReadColor() const { return DataOf<TPenData>(Resource).Color; }
void TPen::WriteColor(TColor c) {
  TPenData d;
  CopyData(d);
  d.Color = c;
  ApplyData(d);
}
std::int32_t TPen::ReadWidth() const { return DataOf<TPenData>(Resource).Width; }
void TPen::WriteWidth(std::int32_t w) {
  // Negative widths are ignored; 0 is accepted and gives GDI's one-pixel pen.
  if (w < 0) return;
  TPenData d;
  CopyData(d);
  d.Width = w;
  ApplyData(d);
}
HPEN TPen::GetHandle() {
  if (!Resource->Handle) {
    const TPenData& d = DataOf<TPenData>(Resource);
    LOGPEN lp;
    lp.lopnStyle = PS_SOLID;
    lp.lopnWidth.x = d.Width;
    lp.lopnColor = ResolveColorToRGB(d.Color);
    Resource->Handle = CreatePenIndirect(&lp);
  }
  return static_cast<HPEN>(Resource->Handle);
}

// --- TBrush ----------------------------------------------------------------------------
TBrush::TBrush() {
  TBrushData d = DefaultBrushData();
  Resource = BrushManagerCache().Acquire(&d);
}
TBrush::~TBrush() { BrushManagerCache().Release(Resource); }
void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    BrushManagerCache().Share(this, b->Resource);
    return;
  }
  TGraphicsObject::Assign(Source);
}
void TBrush::CopyData(TBrushData& d) const {
  std::memcpy(&d, Resource->Data.data(), sizeof d);
  d.Handle = 0;
  // Writing a colour or style to a pattern brush therefore turns it into a plain one.
  d.Bitmap = nullptr;
}
void TBrush::ApplyData(const TBrushData& d) { BrushManagerCache().Rebind(this, &d); }
TColor TBrush::ReadColor() const { return DataOf<TBrushData>(Resource).Color; }
void TBrush::WriteColor(TColor c) {
  TBrushData d;
  CopyData(d);
  d.Color = c;
  if (d.Style == bsClear) d.Style = bsSolid;
  ApplyData(d);
}
TBrushStyle TBrush::ReadStyle() const { return static_cast<TBrushStyle>(DataOf<TBrushData>(Resource).Style); }
void TBrush::WriteStyle(TBrushStyle s) {
  TBrushData d;
  CopyData(d);
  d.Style = s;
  // A clear brush forgets its colour, so going back to bsSolid gives white until a colour is
  // written.
  if (s == bsClear) d.Color = clWhite;
  ApplyData(d);
}
TBitmap* TBrush::ReadBitmap() const { return DataOf<TBrushData>(Resource).Bitmap; }
void TBrush::SetPattern(TBitmap* bm) {
  // Only the pointer is stored, as part of the compared data, so the bitmap must still exist when
  // GetHandle first builds the brush.
  TBrushData d = DefaultBrushData();
  d.Bitmap = bm;
  ApplyData(d);
}
HBRUSH TBrush::GetHandle() {
  if (!Resource->Handle) {
    const TBrushData& d = DataOf<TBrushData>(Resource);
    LOGBRUSH lb;
    if (d.Bitmap) {
      // Converts the pattern bitmap itself to a device-dependent one; for BS_PATTERN, lbHatch
      // carries the bitmap handle.
      d.Bitmap->SetHandleType(1);
      lb.lbStyle = BS_PATTERN;
      lb.lbHatch = reinterpret_cast<std::uintptr_t>(d.Bitmap->GetHandle());
    } else {
      lb.lbStyle = d.Style == bsSolid ? BS_SOLID : BS_HOLLOW;
      lb.lbHatch = 0;
    }
    lb.lbColor = ResolveColorToRGB(d.Color);
    Resource->Handle = CreateBrushIndirect(&lb);
  }
  return static_cast<HBRUSH>(Resource->Handle);
}

// --- TCanvas ------------------------------------------------------------------------------
TCanvas::TCanvas() : Font(std::make_unique<TFont>()), Pen(std::make_unique<TPen>()), Brush(std::make_unique<TBrush>()) {
  Font->OnChange = [this](TObject*) { DropFont(); };
  Pen->OnChange = [this](TObject*) { DropPen(); };
  Brush->OnChange = [this](TObject*) { DropBrush(); };
  LiveCanvases().push_back(this);
}

TCanvas::~TCanvas() {
  auto& v = LiveCanvases();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // Runs while Font, Pen and Brush still exist, taking their handles out of the DC before the
  // members release them.
  SetHandle(nullptr);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}
void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::SelectFont() {
  SelectObject(Handle, Font->GetHandle());
  SetTextColor(Handle, ResolveColorToRGB(Font->Color));
}
void TCanvas::SelectPen() {
  SelectObject(Handle, Pen->GetHandle());
  SetROP2(Handle, R2_COPYPEN);
}
// UnrealizeObject resets the brush origin for the next selection, so it comes before SelectObject.
// With a solid brush, text is drawn on a filled background; otherwise the background shows
// through.
void TCanvas::SelectBrush() {
  HBRUSH b = Brush->GetHandle();
  UnrealizeObject(b);
  SelectObject(Handle, b);
  const COLORREF c = ResolveColorToRGB(Brush->ReadColor());
  if (Brush->ReadStyle() == bsSolid) {
    SetBkColor(Handle, c);
    SetBkMode(Handle, OPAQUE);
  } else {
    SetBkColor(Handle, ~c & 0xFFFFFF);
    SetBkMode(Handle, TRANSPARENT);
  }
}

// Does only the work whose bit is missing from State. If AllocateDeviceContext supplies no DC,
// nothing is marked as selected and the next call tries again.
void TCanvas::EnsureSelected(std::uint8_t flags) {
  const std::uint8_t need = flags & ~State;
  if (need & csHandleValid) {
    AllocateDeviceContext();
    if (!Handle) return;
  }
  if (!Handle) return;
  if (need & csFontValid) SelectFont();
  if (need & csPenValid) SelectPen();
  if (need & csBrushValid) SelectBrush();
  State |= flags;
}

// The old DC is not deleted; the stock objects are put back while Handle still names it. The new
// DC starts with no font, pen or brush marked as selected.
void TCanvas::SetHandle(HDC dc) {
  if (dc == Handle) return;
  if (Handle) {
    RestoreStockObjects();
    Handle = nullptr;
    State &= ~csHandleValid;
  }
  if (dc) {
    Handle = dc;
    State |= csHandleValid;
  }
}

void TCanvas::RestoreStockObjects() {
  if (!Handle || !(State & (csFontValid | csPenValid | csBrushValid))) return;
  SelectObject(Handle, GetStockObject(BLACK_PEN));
  SelectObject(Handle, GetStockObject(NULL_BRUSH));
  SelectObject(Handle, GetStockObject(SYSTEM_FONT));
  State &= ~(csFontValid | csPenValid | csBrushValid);
}

// A stock font takes the old one's place, so the old handle can be deleted; the next text call
// selects the new font. DropPen and DropBrush work the same way.
void TCanvas::DropFont() {
  if (State & csFontValid) {
    State &= ~csFontValid;
    SelectObject(Handle, GetStockObject(SYSTEM_FONT));
  }
}
void TCanvas::DropPen() {
  if (State & csPenValid) {
    State &= ~csPenValid;
    SelectObject(Handle, GetStockObject(BLACK_PEN));
  }
}
void TCanvas::DropBrush() {
  if (State & csBrushValid) {
    State &= ~csBrushValid;
    SelectObject(Handle, GetStockObject(NULL_BRUSH));
  }
}

HDC TCanvas::DeviceContext() {
  // Changing is raised here, but Changed is not raised for what the caller then draws on the DC.
  Changing();
  EnsureSelected(csAllValid);
  return Handle;
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) {
  EnsureSelected(csHandleValid);
  MoveToEx(Handle, x, y, nullptr);
}
void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  Changing();
  EnsureSelected(csHandleValid | csPenValid);
  ::LineTo(Handle, x, y);
  Changed();
}
// The count is given as the last index: high 2 draws three points.
void TCanvas::Polyline(const POINT* pts, std::int32_t high) {
  Changing();
  EnsureSelected(csHandleValid | csPenValid | csBrushValid);
  ::Polyline(Handle, pts, high + 1);
  Changed();
}
void TCanvas::FillRect(const RECT& r) {
  Changing();
  EnsureSelected(csHandleValid | csBrushValid);
  ::FillRect(Handle, &r, Brush->GetHandle());
  Changed();
}
void TCanvas::FrameRect(const RECT& r) {
  Changing();
  EnsureSelected(csHandleValid | csBrushValid);
  ::FrameRect(Handle, &r, Brush->GetHandle());
  Changed();
}
// GDI draws the focus rectangle by XOR, so a second call with the same rectangle erases it.
void TCanvas::DrawFocusRect(const RECT& r) {
  Changing();
  EnsureSelected(csHandleValid | csBrushValid);
  ::DrawFocusRect(Handle, &r);
  Changed();
}
void TCanvas::WritePixel(std::int32_t x, std::int32_t y, TColor c) {
  Changing();
  EnsureSelected(csHandleValid | csPenValid);
  SetPixelV(Handle, x, y, ResolveColorToRGB(c));
  Changed();
}
TColor TCanvas::ReadPixel(std::int32_t x, std::int32_t y) {
  EnsureSelected(csHandleValid);
  return static_cast<TColor>(GetPixel(Handle, x, y));
}
RECT TCanvas::ReadClipRect() {
  EnsureSelected(csHandleValid);
  RECT r{};
  GetClipBox(Handle, &r);
  return r;
}
void TCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& t) {
  Changing();
  EnsureSelected(csHandleValid | csFontValid | csBrushValid);
  TextOutA(Handle, x, y, t.data(), static_cast<int>(t.size()));
  Changed();
}
void TCanvas::TextOutW(std::int32_t x, std::int32_t y, const std::u16string& t) {
  Changing();
  EnsureSelected(csHandleValid | csFontValid | csBrushValid);
  ::TextOutW(Handle, x, y, t.data(), static_cast<int>(t.size()));
  Changed();
}
void TCanvas::TextRect(const RECT& r, std::int32_t x, std::int32_t y, const std::string& t) {
  Changing();
  EnsureSelected(csHandleValid | csFontValid | csBrushValid);
  // ETO_OPAQUE fills the whole rectangle with the background colour; with a clear brush only the
  // glyphs are drawn.
  UINT opts = ETO_CLIPPED | (Brush->ReadStyle() != bsClear ? ETO_OPAQUE : 0);
  ExtTextOutA(Handle, x, y, opts, &r, t.data(), static_cast<UINT>(t.size()), nullptr);
  Changed();
}
void TCanvas::TextRectW(const RECT& r, std::int32_t x, std::int32_t y, const std::u16string& t) {
  Changing();
  EnsureSelected(csHandleValid | csFontValid | csBrushValid);
  UINT opts = ETO_CLIPPED | (Brush->ReadStyle() != bsClear ? ETO_OPAQUE : 0);
  ExtTextOutW(Handle, x, y, opts, &r, t.data(), static_cast<UINT>(t.size()), nullptr);
  Changed();
}
SIZE TCanvas::MeasureText(const std::string& t) {
  EnsureSelected(csHandleValid | csFontValid);
  SIZE s{0, 0};
  GetTextExtentPointA(Handle, t.data(), static_cast<int>(t.size()), &s);
  return s;
}
std::int32_t TCanvas::TextWidthW(const std::u16string& t) {
  // Measured in the canvas's font, also before anything was drawn with it.
  EnsureSelected(csHandleValid | csFontValid);
  SIZE s{0, 0};
  GetTextExtentPoint32W(Handle, t.data(), static_cast<int>(t.size()), &s);
  return s.cx;
}
void TCanvas::Draw(std::int32_t x, std::int32_t y, TGraphic* g) {
  if (!g || g->GetEmpty()) return;
  Changing();
  EnsureSelected(csHandleValid);
  // GDI draws monochrome bitmaps in the DC's text and background colours, so both are set from the
  // canvas.
  SetBkColor(Handle, ResolveColorToRGB(Brush->ReadColor()));
  SetTextColor(Handle, ResolveColorToRGB(Font->Color));
  g->Draw(this, RECT{x, y, x + g->GetWidth(), y + g->GetHeight()});
  Changed();
}
void TCanvas::DrawStretched(const RECT& r, TGraphic* g) {
  if (!g) return;
  Changing();
  EnsureSelected(csAllValid);
  g->Draw(this, r);
  Changed();
}
void TCanvas::CopyRect(const RECT& dest, TCanvas* src, const RECT& s) {
  if (!src) return;
  Changing();
  EnsureSelected(csHandleValid | csFontValid | csBrushValid);
  src->EnsureSelected(csHandleValid | csBrushValid);
  StretchBlt(Handle, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, src->Handle, s.left, s.top,
             s.right - s.left, s.bottom - s.top, SRCCOPY);
  Changed();
}

void TCanvas::CopyRectReplacingColor(const RECT& dest, TBitmap* bm, const RECT& s, TColor color) {
  if (!bm) return;
  Changing();
  EnsureSelected(csHandleValid | csBrushValid);
  std::unique_ptr<TBitmap> maskCopy;
  HDC maskDC = nullptr;
  HGDIOBJ oldMask = nullptr;
  // The bitmap's own mask fits its transparent colour. For another colour a copy is turned into
  // the mask, so bm keeps its image.
  if (color == bm->GetTransparentColor()) {
    maskDC = CreateCompatibleDC(nullptr);
    oldMask = SelectObject(maskDC, bm->GetMaskHandle());
  } else {
    maskCopy = std::make_unique<TBitmap>();
    maskCopy->Assign(bm);
    maskCopy->MakeMaskOf(color);
    maskDC = maskCopy->GetCanvas()->DeviceContext();
  }
  HDC src = bm->GetCanvas()->DeviceContext();
  const int dw = dest.right - dest.left, dh = dest.bottom - dest.top, sw = s.right - s.left, sh = s.bottom - s.top;
  if (Brush->ReadStyle() == bsClear) {
    MaskedStretchBlt(Handle, dest, src, s, maskDC, POINT{s.left, s.top});
  } else {
    StretchBlt(Handle, dest.left, dest.top, dw, dh, src, s.left, s.top, sw, sh, SRCCOPY);
    // Black text and white background colours make the 0 and 1 bits of a monochrome mask arrive as
    // black and white.
    COLORREF oldText = SetTextColor(Handle, 0), oldBk = SetBkColor(Handle, 0xFFFFFF);
    // This raster operation is D ^ (S & (P ^ D)): where the mask is white the brush replaces the
    // pixel, where it is black the copied pixel stays.
    StretchBlt(Handle, dest.left, dest.top, dw, dh, maskDC, s.left, s.top, sw, sh, 0x00E20746);
    SetTextColor(Handle, oldText);
    SetBkColor(Handle, oldBk);
  }
  if (!maskCopy) {
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
  }
  Changed();
}

void MaskedStretchBlt(HDC dest, const RECT& d, HDC src, const RECT& s, HDC mask, POINT m) {
  const int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
  if (dw == sw && dh == sh) {
    HBITMAP one = CreateCompatibleBitmap(src, 1, 1);
    // MaskBlt takes the mask as a bitmap, not a DC, so a one-pixel bitmap is swapped in to free it
    // for the call.
    HBITMAP maskBm = static_cast<HBITMAP>(SelectObject(mask, one));
    // The operation keeps the destination (AA) where the mask bit is 1 and copies the source (CC)
    // where it is 0.
    MaskBlt(dest, d.left, d.top, dw, dh, src, s.left, s.top, maskBm, m.x, m.y, 0xCCAA0029);
    SelectObject(mask, maskBm);
    DeleteObject(one);
    return;
  }
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(src, sw, sh);
  HGDIOBJ oldBm = SelectObject(mem, bm);
  // Selecting another palette returns the current one, which is put back at once and then used for
  // mem as well.
  HPALETTE pal = SelectPalette(src, SystemPalette16(), TRUE);
  SelectPalette(src, pal, TRUE);
  HPALETTE oldPal = SelectPalette(mem, pal ? pal : SystemPalette16(), TRUE);
  RealizePalette(mem);
  StretchBlt(mem, 0, 0, sw, sh, mask, m.x, m.y, sw, sh, SRCCOPY);
  // SRCERASE is source AND NOT destination, so mem turns black where the mask is white and holds
  // the source elsewhere.
  StretchBlt(mem, 0, 0, sw, sh, src, s.left, s.top, sw, sh, SRCERASE);
  COLORREF oldText = SetTextColor(dest, 0), oldBk = SetBkColor(dest, 0xFFFFFF);
  // The AND keeps the destination under white mask and blackens the rest; the XOR then adds mem. A
  // transparent pixel becomes (D & FF) ^ 0 = D, a visible one (D & 0) ^ S = S.
  StretchBlt(dest, d.left, d.top, dw, dh, mask, m.x, m.y, sw, sh, SRCAND);
  StretchBlt(dest, d.left, d.top, dw, dh, mem, 0, 0, sw, sh, SRCINVERT);
  SetTextColor(dest, oldText);
  SetBkColor(dest, oldBk);
  SelectObject(mem, oldBm);
  DeleteObject(bm);
  if (oldPal) SelectPalette(mem, oldPal, TRUE);
  DeleteDC(mem);
}
