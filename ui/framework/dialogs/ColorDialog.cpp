// The colour dialog form, its painted parts and the colour conversions.
#include "ui/framework/dialogs/ColorDialog.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/settings/Options.h"
#include "core/ui/ModalResult.h"
#include "formats/resources/ResourceData.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/framework/forms/App.h"

namespace {

constexpr int RGBMax = 255;

// Gives one channel's level from its position on the hue circle, where N1 is the low level and N2
// the high one. The level climbs over the first sixth, stays at N2 until the half, falls until two
// thirds and rests at N1 after that. HLSMax / 12 is half the divisor, so the division rounds to
// nearest.
int HueToRGB(int N1, int N2, int Hue) {
  // HLSToRGB shifts the hue by a third of the circle either way, so a single wrap is enough to
  // bring it back into range.
  if (Hue < 0) Hue += HLSMax;
  if (Hue > HLSMax) Hue -= HLSMax;
  if (Hue < HLSMax / 6) return N1 + (((N2 - N1) * Hue + HLSMax / 12) / (HLSMax / 6));
  if (Hue < HLSMax / 2) return N2;
  if (Hue < HLSMax * 2 / 3) return N1 + (((N2 - N1) * (HLSMax * 2 / 3 - Hue) + HLSMax / 12) / (HLSMax / 6));
  return N1;
}

int Red(COLORREF C) { return static_cast<int>(C & 0xFF); }
int Green(COLORREF C) { return static_cast<int>((C >> 8) & 0xFF); }
int Blue(COLORREF C) { return static_cast<int>((C >> 16) & 0xFF); }
COLORREF MakeRGB(int R, int G, int B) {
  return static_cast<COLORREF>(std::clamp(R, 0, 255) | (std::clamp(G, 0, 255) << 8) | (std::clamp(B, 0, 255) << 16));
}

// The basic colours from the program's resources (RRGGBB words).
std::vector<COLORREF> BasicColors() {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("BASICCOLORS", "COLDLG", data, size);
  std::vector<COLORREF> out;
  if (!data) return out;
  const std::string text(static_cast<const char*>(data), size);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const char* p = line.c_str();
    char* next = nullptr;
    // strtoul leaves next equal to p when it finds no number, which ends the line both at its end
    // and at the first word that isn't hexadecimal.
    for (unsigned long v = std::strtoul(p, &next, 16); next != p; v = std::strtoul(p, &next, 16)) {
      out.push_back(MakeRGB(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                            static_cast<int>(v & 0xFF)));
      p = next;
    }
  }
  return out;
}

// A sunken well: grey above and left, white below and right.
void SunkenFrame(TCanvas& C, const RECT& R) {
  C.Pen->WriteColor(static_cast<TColor>(0x80000010));  // button shadow
  C.MoveTo(R.left, R.bottom - 1);
  C.LineTo(R.left, R.top);
  C.LineTo(R.right - 1, R.top);
  C.Pen->WriteColor(static_cast<TColor>(0x80000014));  // button highlight
  C.LineTo(R.right - 1, R.bottom - 1);
  // LineTo leaves out its end point, so the line runs one pixel past the left edge to cover the
  // bottom left corner.
  C.LineTo(R.left - 1, R.bottom - 1);
}

// Takes the leading digits and stops at the first other character: "12a" gives 12, an empty edit
// gives 0. Capping at every digit keeps v * 10 from overflowing however long the text is.
int ReadNumber(TEdit* Edit) {
  const std::string text = Edit->GetText();
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = std::min(v * 10 + (c - '0'), 100000);
  }
  return v;
}

}  // namespace

// Integer conversion in which H, L and S are scaled to HLSMax and the added half divisors round
// the results. Pure red (255, 0, 0) has sum and diff 255, which gives full saturation, a
// luminosity of about half of HLSMax and hue 0.
THLS RGBToHLS(COLORREF Color) {
  const int r = Red(Color), g = Green(Color), b = Blue(Color);
  const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  THLS out;
  out.L = ((cMax + cMin) * HLSMax + RGBMax) / (2 * RGBMax);
  // Greys have no hue, and leaving here also keeps the divisors below from being zero: diff is 0
  // for any grey, sum is 0 for black and 2 * RGBMax - sum is 0 for white.
  if (cMax == cMin) {
    out.S = 0;
    out.H = UndefinedHue;
    return out;
  }
  const int sum = cMax + cMin, diff = cMax - cMin;
  if (out.L <= HLSMax / 2) out.S = (diff * HLSMax + sum / 2) / sum;
  else out.S = (diff * HLSMax + (2 * RGBMax - sum) / 2) / (2 * RGBMax - sum);
  const int rDelta = ((cMax - r) * (HLSMax / 6) + diff / 2) / diff;
  const int gDelta = ((cMax - g) * (HLSMax / 6) + diff / 2) / diff;
  const int bDelta = ((cMax - b) * (HLSMax / 6) + diff / 2) / diff;
  if (r == cMax) out.H = bDelta - gDelta;
  else if (g == cMax) out.H = HLSMax / 3 + rDelta - bDelta;
  else out.H = 2 * HLSMax / 3 + gDelta - rDelta;
  // Reds that lean towards blue come out negative. For (255, 0, 128) bDelta is about half of
  // gDelta, so the hue wraps round to the top end of the circle.
  if (out.H < 0) out.H += HLSMax;
  if (out.H >= HLSMax) out.H -= HLSMax;
  return out;
}

COLORREF HLSToRGB(const THLS& V) {
  const int h = std::clamp(V.H, 0, HLSMax), l = std::clamp(V.L, 0, HLSMax), s = std::clamp(V.S, 0, HLSMax);
  // Without saturation the hue plays no part, so an UndefinedHue from RGBToHLS does no harm here.
  if (s == 0) {
    const int grey = (l * RGBMax + HLSMax / 2) / HLSMax;
    return MakeRGB(grey, grey, grey);
  }
  // m2 is the highest channel level and m1 the lowest, placed evenly about the luminosity. At full
  // saturation and half luminosity they are HLSMax and 0, the widest spread.
  const int m2 = l <= HLSMax / 2 ? (l * (HLSMax + s) + HLSMax / 2) / HLSMax : l + s - (l * s + HLSMax / 2) / HLSMax;
  const int m1 = 2 * l - m2;
  auto channel = [&](int Hue) { return (HueToRGB(m1, m2, Hue) * RGBMax + HLSMax / 2) / HLSMax; };
  return MakeRGB(channel(h + HLSMax / 3), channel(h), channel(h - HLSMax / 3));
}

// ---- TColorSwatches ----

TColorSwatches::TColorSwatches(TComponent* AOwner, int ACols, int ARows)
    : TCustomControl(AOwner), Colors(static_cast<std::size_t>(ACols * ARows), 0xFFFFFF), Cols(ACols), Rows(ARows) {
  StyleFlags |= sfOpaque;
  TabStop = true;
}

// Cells have whole pixel sizes, so a remainder of the division stays unused at the right and
// bottom. In the 8 by 6 grid of 200 x 138 pixels a cell is 25 x 23, and cell 10 (column 2, row 1)
// starts at 50, 23.
RECT TColorSwatches::CellRect(int Index) const {
  const int w = Width / Cols, h = Height / Rows;
  const int x = (Index % Cols) * w, y = (Index / Cols) * h;
  return RECT{x, y, x + w, y + h};
}

// Moves the mark without calling OnSelect. The form relies on this to clear one grid from the
// other's handler; -1 means no cell.
void TColorSwatches::Select(int Index) {
  if (Index == Selected) return;
  Selected = Index;
  Invalidate();
}

void TColorSwatches::Paint() {
  Canvas->Brush->WriteColor(clBtnFace);
  Canvas->FillRect(GetClientRect());
  for (int i = 0; i < Cols * Rows; ++i) {
    RECT r = CellRect(i);
    InflateRect(&r, -3, -3);
    SunkenFrame(*Canvas, r);
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    Canvas->Brush->WriteColor(static_cast<TColor>(Colors[static_cast<std::size_t>(i)]));
    Canvas->FillRect(inner);
    // The well starts three pixels inside the cell, which leaves room for two black rings around
    // it and the focus rectangle on the outermost pixels.
    if (i == Selected) {
      RECT mark = CellRect(i);
      InflateRect(&mark, -1, -1);
      Canvas->Brush->WriteColor(clBlack);
      Canvas->FrameRect(mark);
      InflateRect(&mark, -1, -1);
      Canvas->FrameRect(mark);
    }
  }
  if (IsFocused() && Selected >= 0) Canvas->DrawFocusRect(CellRect(Selected));
}

void TColorSwatches::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || X < 0 || Y < 0) return;
  const int w = Width / Cols, h = Height / Rows;
  // Clicks in the unused strip beyond the last column or row are dropped, as are grids too small
  // to have cells, where the division below would be by zero.
  if (w <= 0 || h <= 0 || X >= w * Cols || Y >= h * Rows) return;
  if (CanFocus()) SetFocus();
  Pick((Y / h) * Cols + X / w);
}

// The path for mouse and keyboard. Selected is set before OnSelect runs because the form's
// handlers use it as an index. OnSelect fires even if the cell was already selected, so clicking
// it again brings its colour back after the user has changed the current one.
void TColorSwatches::Pick(int Index) {
  Select(Index);
  if (OnSelect) OnSelect(this);
}

void TColorSwatches::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const int count = Cols * Rows;
  const int at = Selected < 0 ? 0 : Selected;
  int to = -1;
  switch (Key) {
    // The arrows stop at the edges of the grid instead of wrapping: in 8 columns, left on cell 8
    // stays on 8 and does not go to 7.
    case VK_LEFT: to = at % Cols ? at - 1 : at; break;
    case VK_RIGHT: to = at % Cols < Cols - 1 ? at + 1 : at; break;
    case VK_UP: to = at >= Cols ? at - Cols : at; break;
    case VK_DOWN: to = at + Cols < count ? at + Cols : at; break;
    default: return;
  }
  // Zeroing Key marks the arrow as used, even when the selection can't move any further.
  Key = 0;
  if (Selected < 0) to = 0;  // the first arrow picks the first cell
  if (to != Selected) Pick(to);
}

void TColorSwatches::Dispatch(TMessage& M) {
  switch (M.Msg) {
    // Asks for the arrow keys, which dialog keyboard handling would otherwise use to move between
    // controls, so that KeyDown gets them.
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    // Paint draws the focus rectangle according to IsFocused, so gaining or losing the focus needs
    // a repaint. The message still goes on to the base class.
    case WM_KILLFOCUS: Invalidate(); break;
    default: break;
  }
  TCustomControl::Dispatch(M);
}

// ---- TColorSpectrum ----

TColorSpectrum::TColorSpectrum(TComponent* AOwner) : TCustomControl(AOwner) { StyleFlags |= sfOpaque; }

void TColorSpectrum::Paint() {
  // Blocks of 4 x 4 pixels at the middle luminosity.
  constexpr int block = 4;
  for (int y = 0; y < Height; y += block)
    for (int x = 0; x < Width; x += block) {
      // Hue runs from left to right and saturation from full at the top to none at the bottom. Hue
      // is divided by Width, as its far end would be the same colour as its start; saturation is
      // divided by Height - 1 so that the last row reaches 0.
      THLS v{x * HLSMax / std::max(1, Width), HLSMax / 2, HLSMax - y * HLSMax / std::max(1, Height - 1)};
      Canvas->Brush->WriteColor(static_cast<TColor>(HLSToRGB(v)));
      Canvas->FillRect(RECT{x, y, std::min(x + block, Width), std::min(y + block, Height)});
    }
  // The cross, with a gap where the colour is.
  const int cx = Value.H * Width / HLSMax, cy = (HLSMax - Value.S) * (Height - 1) / HLSMax;
  Canvas->Pen->WriteColor(clBlack);
  Canvas->Pen->WriteWidth(1);
  // Start and end points of the four arms. As LineTo leaves out the end, the horizontal arms cover
  // cx - 10 to cx - 3 and cx + 3 to cx + 10, eight pixels on either side of a five pixel gap. The
  // inner loop draws three parallel strokes for thickness.
  const int arms[4][4] = {{cx - 10, cy, cx - 2, cy}, {cx + 3, cy, cx + 11, cy}, {cx, cy - 10, cx, cy - 2},
                          {cx, cy + 3, cx, cy + 11}};
  for (const auto& a : arms) {
    for (int t = -1; t <= 1; ++t) {
      const bool horizontal = a[1] == a[3];
      Canvas->MoveTo(a[0] + (horizontal ? 0 : t), a[1] + (horizontal ? t : 0));
      Canvas->LineTo(a[2] + (horizontal ? 0 : t), a[3] + (horizontal ? t : 0));
    }
  }
}

// Sets hue and saturation and leaves Value.L alone. The clamp holds a drag at the edge once the
// mouse is outside. OnPick leads through the form's SetHLS to Display, which writes the resulting
// colour back into Value.
void TColorSpectrum::PickAt(int X, int Y) {
  X = std::clamp(X, 0, Width - 1);
  Y = std::clamp(Y, 0, Height - 1);
  Value.H = std::min(HLSMax - 1, X * HLSMax / std::max(1, Width));
  Value.S = HLSMax - Y * HLSMax / std::max(1, Height - 1);
  Invalidate();
  if (OnPick) OnPick(this);
}

void TColorSpectrum::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  Tracking = true;
  PickAt(X, Y);
}

void TColorSpectrum::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (Tracking) PickAt(X, Y);
}

void TColorSpectrum::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  Tracking = false;
}

// ---- TLuminosityBar ----

TLuminosityBar::TLuminosityBar(TComponent* AOwner) : TCustomControl(AOwner) { StyleFlags |= sfOpaque; }

void TLuminosityBar::Paint() {
  Canvas->Brush->WriteColor(clBtnFace);
  Canvas->FillRect(GetClientRect());
  for (int y = 0; y < Height; y += 2) {
    // The bands use the current hue and saturation with their own luminosity, so the bar has to be
    // repainted when any part of the colour changes, not just L.
    THLS v = Value;
    v.L = HLSMax - y * HLSMax / std::max(1, Height - 1);
    Canvas->Brush->WriteColor(static_cast<TColor>(HLSToRGB(v)));
    Canvas->FillRect(RECT{0, y, BarWidth, std::min(y + 2, Height)});
  }
  // The arrow: a small triangle pointing at the bar.
  const int y = (HLSMax - Value.L) * (Height - 1) / HLSMax;
  Canvas->Pen->WriteColor(clBlack);
  // Five columns of 1, 3, 5, 7 and 9 pixels, widening away from the bar, so the tip points left at
  // the current luminosity.
  for (int i = 0; i < 5; ++i) {
    Canvas->MoveTo(BarWidth + 2 + i, y - i);
    Canvas->LineTo(BarWidth + 2 + i, y + i + 1);
  }
}

// Counterpart of the spectrum's PickAt for luminosity, with the top row the brightest. X is not
// used, so the strip with the arrow can be dragged as well.
void TLuminosityBar::PickAt(int Y) {
  Y = std::clamp(Y, 0, Height - 1);
  Value.L = HLSMax - Y * HLSMax / std::max(1, Height - 1);
  Invalidate();
  if (OnPick) OnPick(this);
}

void TLuminosityBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  Tracking = true;
  PickAt(Y);
}

void TLuminosityBar::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (Tracking) PickAt(Y);
}

void TLuminosityBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  Tracking = false;
}

// ---- TColorSample ----

void TColorSample::Paint() {
  RECT r = GetClientRect();
  Canvas->Brush->WriteColor(clBlack);
  Canvas->FrameRect(r);
  InflateRect(&r, -1, -1);
  Canvas->Brush->WriteColor(static_cast<TColor>(Value));
  Canvas->FillRect(r);
}

// ---- TColorDlgForm ----

TColorDlgForm::TColorDlgForm(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsDialog;
  BorderIcons = biSystemMenu;
  SetText("Color");
  WriteClientWidth(448);
  WriteClientHeight(300);

  auto label = [this](const char* Caption, int X, int Y, TWinControl* For) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetText(Caption);
    l->SetBounds(X, Y, 90, 16);
    l->AdjustBounds();  // as wide as its caption, clear of the edits beside it
    l->WriteFocusControl(For);
    return l;
  };
  auto edit = [this](int X, int Y) {
    auto* e = new TEdit(this);
    e->SetParent(this);
    e->SetBounds(X, Y, 30, 21);
    // Three digits still allow up to 999; EditChanged brings larger values down to the edit's
    // limit.
    e->WriteMaxLength(3);
    e->OnChange = [this, e](TObject*) { EditChanged(e); };
    return e;
  };
  auto button = [this](const char* Caption, int X, int Y, int W) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetText(Caption);
    b->SetBounds(X, Y, W, 23);
    return b;
  };

  Basic = new TColorSwatches(this, 8, 6);
  Basic->SetParent(this);
  Basic->SetBounds(8, 24, 200, 138);
  const std::vector<COLORREF> basic = BasicColors();
  // Cells without a colour in the resource keep the white set by the constructor, and surplus
  // colours are ignored.
  for (std::size_t i = 0; i < basic.size() && i < Basic->Colors.size(); ++i) Basic->Colors[i] = basic[i];
  // The handlers read the member pointers when they run, so this one may name Custom although it
  // is created further down.
  Basic->OnSelect = [this](TObject*) {
    Custom->Select(-1);
    SetColor(Basic->Colors[static_cast<std::size_t>(Basic->Selected)]);
  };
  label("&Basic colors:", 8, 6, Basic);

  // The grid needs at least CustomColorCount cells, because SetCustomColors and AddToCustomColors
  // index its colours up to that count.
  Custom = new TColorSwatches(this, 8, 2);
  Custom->SetParent(this);
  Custom->SetBounds(8, 190, 200, 46);
  Custom->OnSelect = [this](TObject*) {
    Basic->Select(-1);
    SetColor(Custom->Colors[static_cast<std::size_t>(Custom->Selected)]);
  };
  label("&Custom colors:", 8, 172, Custom);

  Spectrum = new TColorSpectrum(this);
  Spectrum->SetParent(this);
  Spectrum->SetBounds(222, 8, 180, 170);
  Spectrum->OnPick = [this](TObject*) {
    // Starts from the form's own colour and takes over just hue and saturation, so a pick in the
    // spectrum keeps the luminosity.
    THLS v = CurrentHLS;
    v.H = Spectrum->Value.H;
    v.S = Spectrum->Value.S;
    SetHLS(v);
  };
  Luminosity = new TLuminosityBar(this);
  Luminosity->SetParent(this);
  Luminosity->SetBounds(410, 4, TLuminosityBar::BarWidth + 8, 178);
  Luminosity->OnPick = [this](TObject*) {
    THLS v = CurrentHLS;
    v.L = Luminosity->Value.L;
    SetHLS(v);
  };

  Sample = new TColorSample(this);
  Sample->SetParent(this);
  Sample->SetBounds(222, 188, 64, 44);
  label("Color|Solid", 222, 236, nullptr);

  HueEdit = edit(328, 188);
  SatEdit = edit(328, 212);
  LumEdit = edit(328, 236);
  RedEdit = edit(412, 188);
  GreenEdit = edit(412, 212);
  BlueEdit = edit(412, 236);
  label("Hu&e:", 294, 191, HueEdit);
  label("&Sat:", 294, 215, SatEdit);
  label("&Lum:", 294, 239, LumEdit);
  label("&Red:", 366, 191, RedEdit);
  label("&Green:", 366, 215, GreenEdit);
  label("Bl&ue:", 366, 239, BlueEdit);

  OKButton = button("OK", 8, 268, 75);
  OKButton->WriteDefault(true);
  OKButton->WriteModalResult(mrOk);
  CancelButton = button("Cancel", 90, 268, 75);
  CancelButton->WriteCancel(true);
  CancelButton->WriteModalResult(mrCancel);
  AddButton = button("&Add to Custom Colors", 222, 268, 218);
  AddButton->OnClick = [this](TObject*) { AddToCustomColors(); };

  CustomValues.fill(UnsetCustomColor);
  // Must come after all controls exist, since Display writes to the edits, the spectrum, the bar
  // and the sample.
  SetColor(0);
}

void TColorDlgForm::SetColor(COLORREF Value) { Display(Value & 0xFFFFFF, RGBToHLS(Value & 0xFFFFFF), nullptr); }

void TColorDlgForm::SetHLS(const THLS& Value) {
  THLS v{std::clamp(Value.H, 0, HLSMax - 1), std::clamp(Value.L, 0, HLSMax), std::clamp(Value.S, 0, HLSMax)};
  // Passes v on instead of deriving it again from the RGB value. At luminosity 0 the colour is
  // plain black, from which hue and saturation could not be recovered; kept here, they return when
  // the bar is dragged up again.
  Display(HLSToRGB(v), v, nullptr);
}

// Every colour change ends here, which keeps the RGB and HLS forms and all the controls in step.
// Source is the edit being typed in, or nullptr; its text is left alone so that typing isn't
// disturbed.
void TColorDlgForm::Display(COLORREF Color, const THLS& Hls, TControl* Source) {
  Current = Color;
  CurrentHLS = Hls;
  // Setting an edit's text can raise OnChange, and EditChanged would then take the half-updated
  // edits for user input. The flag makes it return at once.
  Updating = true;
  auto put = [&](TEdit* E, int V) {
    if (E != Source) E->SetText(std::to_string(V));
  };
  put(HueEdit, Hls.H);
  put(SatEdit, Hls.S);
  put(LumEdit, Hls.L);
  put(RedEdit, Red(Color));
  put(GreenEdit, Green(Color));
  put(BlueEdit, Blue(Color));
  Updating = false;
  // Value is assigned directly, without PickAt, so OnPick doesn't fire and lead back here.
  Spectrum->Value = Hls;
  Spectrum->Invalidate();
  Luminosity->Value = Hls;
  Luminosity->Invalidate();
  Sample->Value = Color;
  Sample->Invalidate();
}

void TColorDlgForm::EditChanged(TEdit* Edit) {
  if (Updating) return;
  const bool hls = Edit == HueEdit || Edit == SatEdit || Edit == LumEdit;
  // Hue stops one short of HLSMax because the circle closes there and HLSMax would mean the same
  // as 0.
  const int limit = Edit == HueEdit ? HLSMax - 1 : hls ? HLSMax : 255;
  int value = ReadNumber(Edit);
  if (value > limit) {
    // Too large: the largest the edit takes, shown at once.
    value = limit;
    Updating = true;
    Edit->SetText(std::to_string(value));
    Updating = false;
  }
  if (hls) {
    THLS v = CurrentHLS;
    (Edit == HueEdit ? v.H : Edit == SatEdit ? v.S : v.L) = value;
    // The typed HLS values are kept as they are, while the RGB branch below has to work out all
    // three anew. 300 typed into the red edit has become 255 by then.
    Display(HLSToRGB(v), v, Edit);
  } else {
    int r = Red(Current), g = Green(Current), b = Blue(Current);
    (Edit == RedEdit ? r : Edit == GreenEdit ? g : b) = value;
    const COLORREF c = MakeRGB(r, g, b);
    Display(c, RGBToHLS(c), Edit);
  }
}

// Returns the stored values, not the cell colours, so entries still unset stay distinct from a
// white the user chose.
std::array<std::uint32_t, CustomColorCount> TColorDlgForm::CustomColors() const { return CustomValues; }

void TColorDlgForm::SetCustomColors(const std::array<std::uint32_t, CustomColorCount>& Colors) {
  // The values are kept unchanged, including those shown as white below, so an untouched entry is
  // handed back by CustomColors just as it came.
  CustomValues = Colors;
  for (int i = 0; i < CustomColorCount; ++i) {
    const std::uint32_t c = Colors[static_cast<std::size_t>(i)];
    // Unset (or not a plain colour): a white cell.
    Custom->Colors[static_cast<std::size_t>(i)] = c == UnsetCustomColor || (c >> 24) ? 0xFFFFFF : c;
  }
  Custom->Invalidate();
}

void TColorDlgForm::AddToCustomColors() {
  // A selected custom cell is overwritten; otherwise the cells are filled in turn. After a write
  // to cell 3 the next one is 4, and after the last it is 0 again.
  const int target = Custom->Selected >= 0 ? Custom->Selected : NextCustom;
  Custom->Colors[static_cast<std::size_t>(target)] = Current;
  CustomValues[static_cast<std::size_t>(target)] = Current;
  NextCustom = (target + 1) % CustomColorCount;
  // With the selection cleared, the next addition goes to NextCustom instead of replacing this
  // cell. Select does not repaint if nothing was selected, hence the separate Invalidate.
  Custom->Select(-1);
  Custom->Invalidate();
}

// ---- TColorDialog ----

bool TColorDialog::Execute() {
  TOwned<TColorDlgForm> form(new TColorDlgForm(nullptr));
  form->SetCustomColors(Options.Colors.ColDlg_CustCols);
  form->SetColor(ResolveColorToRGB(Color));
  TModalResultValue result = mrNone;
  RunDialog(
      [&](void*) {
        // GetHandle creates the window on demand, so it has to run before the centring, which
        // reads the Handle field directly. The dialog's own Handle is set just for the time the
        // form is up.
        Handle = form->GetHandle();
        CenterWindowOnScreen(form->Handle);
        result = form->RunModal();
        Handle = nullptr;
        return TRUE;
      },
      nullptr);
  // Custom colours the user made are kept whichever way the dialog closed.
  Options.Colors.ColDlg_CustCols = form->CustomColors();
  // Any result other than mrOk leaves Color as it was, although the custom colours have been
  // stored already.
  if (result != mrOk) return false;
  Color = static_cast<TColor>(form->Color());
  return true;
}
