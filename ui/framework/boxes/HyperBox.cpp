// THyperBox: layout of the markup into lines, painting on an off-screen
// surface, hit testing and the mouse (hover, click, double click, drag with
// timed auto-scroll, hints).
#include "ui/framework/boxes/HyperBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/graphics/Bitmap.h"
#include "core/ui/Scaling.h"
#include "formats/resources/ResourceData.h"
#include "platform/gdi/TopDownPicture.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"

// ---- markup helpers ---------------------------------------------------------------

void MakeHyperLink(std::int32_t Id, const std::string& Text, std::string& Markup) {
  // Builds the link as LinkStart, IdsStart, the decimal Id, IdsEnd, the text and a second
  // LinkStart. The mark that opens a link also closes it, because RebuildLinks pairs them in
  // order. Text must not be the same string as Markup, which is emptied before Text is read.
  Markup.clear();
  Markup += hb::LinkStart;
  Markup += hb::IdsStart;
  Markup += std::to_string(Id);
  Markup += hb::IdsEnd;
  Markup += Text;
  Markup += hb::LinkStart;
}

// Returns the markup as a new string, for use inside larger expressions.
std::string MakeHyperLink(std::int32_t Id, const std::string& Text) {
  std::string m;
  MakeHyperLink(Id, Text, m);
  return m;
}

// Replaces the bytes 1 to 22 with spaces, one for one, so that text from outside cannot open a
// link or switch a style. The length stays the same, so positions in the text remain valid.
std::string MarkupSafeText(const std::string& Text) {
  std::string s = Text;
  for (char& c : s)
    if (static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 22) c = ' ';
  return s;
}

// Lightens the bitmap in place by moving each colour channel two fifths of the way to 255. A
// format other than 32-bit is first turned into 24-bit, so a pixel is 3 or 4 bytes wide; the
// fourth byte of a 32-bit pixel is left alone. An empty bitmap is returned unchanged.
void BrightenBitmap(TBitmap& Bitmap) {
  const int h = Bitmap.GetHeight(), w = Bitmap.GetWidth();
  if (w <= 0 || h <= 0) return;
  const int bytes = Bitmap.ReadPixelFormat() == pf32bit ? 4 : 3;
  if (Bitmap.ReadPixelFormat() != pf32bit) Bitmap.SetPixelFormat(pf24bit);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = Bitmap.GetScanLine(y);
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        std::uint8_t& c = row[x * bytes + k];
        // In whole numbers 0 becomes 102, 100 becomes 100 + 620 / 10 = 162, and 255 stays 255, so
        // the sum cannot overflow a byte.
        c = static_cast<std::uint8_t>(c + 4 * (255 - c) / 10);
      }
  }
  Bitmap.Changed(nullptr);
}

// Reads a decimal number from index From up to Stop, to a colon if allowed, or to the end of the
// text. Value is written on success alone, so a caller's default survives a bad number. No digits,
// a foreign character or a value outside Low to High makes it fail.
bool ReadMarkupNumber(const std::string& Text, std::size_t From, char Stop, bool AllowColon, std::int64_t Low,
                      std::int64_t High, std::int64_t& Value, std::size_t& Next) {
  std::size_t i = From;
  bool negative = false, digits = false, ok = true;
  std::int64_t v = 0;
  if (i < Text.size() && Text[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i < Text.size() && Text[i] != Stop && !(AllowColon && Text[i] == ':'); ++i) {
    char c = Text[i];
    if (c < '0' || c > '9') {
      // The scan goes on after a bad character so that Next still lands on the stop byte.
      ok = false;
      continue;
    }
    digits = true;
    // The test comes before the multiplication: v is at most 2^40 when multiplied by ten, which
    // stays far inside 64 bits however many digits follow.
    if (v > (std::int64_t{1} << 40)) ok = false;  // far beyond any range asked for
    else v = v * 10 + (c - '0');
  }
  // Set before the failure returns, so a caller can step over a malformed number. It equals
  // Text.size() when no stop byte was found.
  Next = i;
  if (!ok || !digits) return false;
  if (negative) v = -v;
  if (v < Low || v > High) return false;
  Value = v;
  return true;
}

namespace {

// A colour in markup: an RGB value or a system colour.
bool ReadMarkupColour(const std::string& Text, std::size_t From, char Stop, TColor& Colour, std::size_t& Next) {
  std::int64_t v = 0;
  if (!ReadMarkupNumber(Text, From, Stop, false, 0, 0xFFFFFFFFLL, v, Next)) return false;
  const auto u = static_cast<std::uint32_t>(v);
  // Accepts 0 to 0x00FFFFFF as RGB and 0x80000000 to 0x800000FF as system colours. For example
  // 0x8000000F passes, while 0x01000000 is refused.
  if (u > 0x00FFFFFF && (u & 0xFFFFFF00u) != 0x80000000u) return false;
  Colour = static_cast<TColor>(u);
  return true;
}

// The end (0-based, inclusive) of a code that runs to a closing byte.
std::size_t ClosingOf(const std::string& Text, std::size_t Open, char Stop) {
  // A code without its closing byte runs to the last byte of the text. Open must be a valid index,
  // and the result equals Open when the opening byte is the last one.
  std::size_t i = Open + 1;
  while (i < Text.size() && Text[i] != Stop) ++i;
  return i < Text.size() ? i : Text.size() - 1;
}

// LayOut resets it, and each LayOutLine leaves in it the formatting still open at the end of its
// line, which is where the next line begins.
THyperBoxState hyperState;  // shared by every box while laying out or painting (main thread)

COLORREF HyperRgb(TColor C) { return ResolveColorToRGB(C); }

void FillHyperRect(HDC DC, const RECT& R, TColor C) {
  HBRUSH b = CreateSolidBrush(HyperRgb(C));
  FillRect(DC, &R, b);
  DeleteObject(b);
}

// Draws a border one pixel wide just inside R and leaves the interior as it was.
void FrameHyperRect(HDC DC, const RECT& R, TColor C) {
  HBRUSH b = CreateSolidBrush(HyperRgb(C));
  FrameRect(DC, &R, b);
  DeleteObject(b);
}

// The layout sizes in pixels, at 96 pixels per inch until RescaleLayoutSizes.
constexpr std::int32_t ExpanderSize96 = 9, CheckSize96 = 13, TextIndent96 = 8, Indent1Width96 = 12;
// These sizes are common to all boxes. A line stores the widths it was laid out with, so after a
// change the text has to go through FormatText again before drawing and hit testing agree with the
// new sizes.
std::int32_t expanderSize = ExpanderSize96, checkSize = CheckSize96, textIndent = TextIndent96,
             indent1 = Indent1Width96;

// Shared glyphs as drawn on a background, brightened and inverted as asked:
// 0x00RRGGBB pixels, kept since painting draws the same few again and again.
struct TGlyphPixels {
  int Width = 0, Height = 0;
  // Stored row by row from the top without padding: pixel (x, y) is at y * Width + x.
  std::vector<std::uint32_t> Pixels;
};

// The reference points into the cache, and a later call may clear the cache, so use it before
// asking for another glyph.
const TGlyphPixels& GlyphPixels(int Index, COLORREF Back, bool Bright, bool Invert) {
  static std::map<std::uint64_t, TGlyphPixels> cache;
  // With a 24-bit Back, the colour takes bits 2 to 25, between the two flags in bits 0 and 1 and
  // the index from bit 32 up, so different requests get different keys.
  const std::uint64_t key = (static_cast<std::uint64_t>(Index) << 32) | (static_cast<std::uint64_t>(Back) << 2) |
                            (Bright ? 2u : 0u) | (Invert ? 1u : 0u);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // The whole cache is dropped once it holds more than 512 entries; this bounds its memory when
  // many background colours are used, and the glyphs are simply drawn again.
  if (cache.size() > 512) cache.clear();
  TBitmap glyph;
  DrawSharedGlyph(Index, glyph, static_cast<TColor>(Back));
  glyph.SetPixelFormat(pf24bit);
  if (Bright) BrightenBitmap(glyph);
  TGlyphPixels out;
  out.Width = glyph.GetWidth();
  out.Height = glyph.GetHeight();
  out.Pixels.reserve(static_cast<std::size_t>(out.Width) * out.Height);
  for (int y = 0; y < out.Height; ++y) {
    const std::uint8_t* row = glyph.GetScanLine(y);
    for (int x = 0; x < out.Width; ++x) {
      // A 24-bit row stores blue, green, red. Joined this way the pixel has the layout of the
      // surface's 32-bit pixels, and DrawLine can copy it without conversion.
      std::uint32_t px = row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<std::uint32_t>(row[x * 3 + 2]) << 16);
      // The mask keeps the top byte zero: 0x00102030 becomes 0x00EFDFCF.
      if (Invert) px = ~px & 0xFFFFFF;
      out.Pixels.push_back(px);
    }
  }
  return cache.emplace(key, std::move(out)).first->second;
}

}  // namespace

std::int32_t THyperBox::ExpanderSize() { return expanderSize; }
std::int32_t THyperBox::CheckSize() { return checkSize; }
std::int32_t THyperBox::TextIndent() { return textIndent; }
std::int32_t THyperBox::Indent1Width() { return indent1; }

// Starts from the 96 pixel-per-inch constants each time, so repeated calls do not pile up rounding
// errors.
void THyperBox::RescaleLayoutSizes() {
  expanderSize = ScaleOddByScreenDpi(ExpanderSize96);
  checkSize = ScaleByScreenDpi(CheckSize96);
  textIndent = ScaleByScreenDpi(TextIndent96);
  indent1 = ScaleByScreenDpi(Indent1Width96);
}

// ---- creation ---------------------------------------------------------------------------

const TClassInfo& THyperBox::StaticClass() {
  static const TClassInfo info{"THyperBox", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new THyperBox(o); },
                               {PublishedProperty("Align"), PublishedProperty("Visible"), PublishedProperty("Color")}};
  return info;
}

THyperBox::THyperBox(TComponent* AOwner) : TCustomControl(AOwner) {
  BackgroundColor = static_cast<TColor>(ToolbarAppearance().Face);
  TopMargin = ScaleUI(4);
  Font->WriteName("Arial");
  Font->WriteSize(8);
  ScrollBar = new TScrollBarEx(this);
  ScrollBar->Vertical = true;
  ScrollBar->PartsAllowed = PartBit(0) | PartBit(1) | PartBit(2) | PartBit(3);
  ScrollBar->OnChange = [this](TObject* s) { ScrollChanged(s); };
  ScrollBar->Visible = false;
  ScrollBar->SetParent(this);
  WheelControl = ScrollBar;
  // PaintTo fills the whole box from its off-screen surface, so erasing the background first would
  // just add flicker.
  NoErase = true;
  // Wraps the handler the font already had and still calls it. Clearing WidthsValid makes the next
  // GetLineHeight measure the characters again, before the next layout uses them.
  Font->OnChange = [this, inherited = Font->OnChange](TObject* Sender) {
    WidthsValid = false;
    TextHeight = 0;
    if (inherited) inherited(Sender);
  };
}

// Text and background colours are copied into the lines during layout. Text already laid out keeps
// the old ones until FormatText runs again, while the link colours are read at each painting.
void THyperBox::LoadSchemeColors() {
  const TToolbarAppearance& a = ToolbarAppearance();
  BackgroundColor = static_cast<TColor>(a.Face);
  TextColor = static_cast<TColor>(a.Glyph);
  LinkColor = static_cast<TColor>(a.Link);
  ActiveLinkColor = static_cast<TColor>(a.ActiveLink);
  GrayColor = static_cast<TColor>(a.Pressed);
}

// Fills one width table for the plain font and one for bold, indexed by byte, so that layout needs
// no GDI calls. Bytes 1 to 31 get width 0, since they are markup and take their room from the
// layout instead.
void THyperBox::MeasureCharWidths() {
  HDC dc = CreateCompatibleDC(nullptr);
  // The bold style goes on a copy, so the box's own Font is not altered by measuring.
  TFont bold;
  bold.Assign(Font.get());
  bold.WriteStyle(static_cast<TFontStyles>(bold.ReadStyle() | fsBold));
  for (int pass = 0; pass < 2; ++pass) {
    HGDIOBJ old = SelectObject(dc, pass == 0 ? Font->GetHandle() : bold.GetHandle());
    TCharWidths& w = pass == 0 ? PlainWidths : BoldWidths;
    for (int c = 0; c < 256; ++c) {
      // A no-break space is measured as a plain space, matching DrawLine, which draws it as one.
      char ch = static_cast<char>(c == hb::NoBreakSpace ? ' ' : c);
      SIZE s{};
      if (c >= 32 || c == 0) GetTextExtentPoint32A(dc, &ch, 1, &s);
      w.W[c] = (c >= 1 && c < 32) ? 0 : s.cx;
    }
    if (pass == 0) {
      SIZE s{};
      GetTextExtentPoint32A(dc, "A", 1, &s);
      TextHeight = s.cy;
    }
    // The old font must be back in the DC before the handles are released.
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  WidthsValid = true;
}

// Measures on demand, so callers may use it before any layout. RowHeight is taken from the text
// height while it is 0; a row height already set is kept.
std::int32_t THyperBox::GetLineHeight() {
  if (!WidthsValid || TextHeight == 0) MeasureCharWidths();
  if (RowHeight == 0) RowHeight = TextHeight;
  return RowHeight;
}

// ---- layout --------------------------------------------------------------------------------

void THyperBox::LayOutLine(THyperBoxLine& L, std::int32_t P, std::int32_t W) {
  // Fills L with the bytes from the 1-based position P that fit into W pixels. Widths gets exactly
  // one entry per byte, with 0 for markup, so an index into Widths is also an offset into the
  // text; DrawLine and LinkAt rely on this.
  const std::string& t = Text;
  const std::size_t n = t.size();
  THyperBoxState& cur = hyperState;
  L.Box = this;
  L.Start = P;
  L.Length = 0;
  L.Widths.clear();
  // Saved before the first byte is read, because DrawLine replays the line's codes from this
  // state.
  L.StartState = cur;
  L.BackColor = cur.BackColor;
  L.Indent1 = cur.Indent1;
  L.Indent2 = cur.Indent2;
  L.Centred = cur.Centred;
  auto indentWidth = [&] { return cur.Indent1 ? Indent1Width() : cur.Indent2 ? Indent2Width : 0; };
  L.Width = indentWidth();
  // The last place the line can break: its length, width and formatting just after the most recent
  // space. A length of 0 means there has been no space yet.
  struct {
    std::int32_t Length = 0, Width = 0;
    THyperBoxState State;
  } brk;
  // Turns true with the first item that takes room. Until then, indents, centring and line colour
  // still apply to this line; afterwards they wait for the next one.
  bool visible = false;
  std::size_t i = static_cast<std::size_t>(P - 1);
  auto push = [&](std::int32_t w) {
    L.Widths.push_back(w);
    ++L.Length;
    L.Width += w;
  };
  // The bytes still get an entry each in Widths, which keeps it in step with the text.
  auto hiddenTo = [&](std::size_t last) {  // bytes i..last take no width
    while (i <= last && i < n) {
      push(0);
      ++i;
    }
  };
  // Replacing L.Width outright loses nothing, because everything pushed before the first visible
  // item had width 0.
  auto lineFlag = [&] {
    if (visible) return;
    L.Indent1 = cur.Indent1;
    L.Indent2 = cur.Indent2;
    L.Centred = cur.Centred;
    L.Width = indentWidth();
  };
  // A visible item of width w spanning bytes i..last: placed when it fits.
  // Returns false when the line ends before it.
  auto placeTested = [&](std::int32_t w, std::size_t last) {
    // With W = 100 and 95 pixels used, an item of 5 is placed and one of 6 ends the line. The
    // first visible item is placed even if it is too wide; otherwise a narrow box would make no
    // progress.
    if (L.Width + w <= W || !visible) {
      push(w);
      ++i;
      hiddenTo(last);
      visible = true;
      return true;
    }
    // Goes back to just after the last space, so the word moves whole to the next line. The
    // formatting goes back too, because the codes after that space will be read again there, and a
    // Bold toggled twice would cancel itself. Without a space the line ends right here, in the
    // middle of the word.
    if (brk.Length > 0) {
      L.Length = brk.Length;
      L.Widths.resize(static_cast<std::size_t>(brk.Length));
      L.Width = brk.Width;
      cur = brk.State;
    }
    return false;
  };
  const TCharWidths& plain = PlainWidths;
  const TCharWidths& boldW = BoldWidths;
  while (i < n) {
    const auto b = static_cast<unsigned char>(t[i]);
    switch (b) {
      case hb::LinkStart:
      case hb::PassiveStart:
      case hb::Bold:
        if (b == hb::Bold) cur.Bold = !cur.Bold;
        push(0);
        ++i;
        continue;
      case hb::IdsStart: hiddenTo(ClosingOf(t, i, hb::IdsEnd)); continue;
      case hb::Hidden: hiddenTo(ClosingOf(t, i, hb::Hidden)); continue;
      case hb::Expanded:
      case hb::Collapsed:
      case hb::Blank:
        // Placed without the width test, so the line can run past W here; the next tested item is
        // the one that ends it.
        push(ExpanderSize() + ScaleUI(4));
        ++i;
        visible = true;
        continue;
      case hb::Unchecked:
      case hb::Checked:
        push(CheckSize() + ScaleUI(5));
        ++i;
        visible = true;
        continue;
      case hb::LineEnd:
        // The line end belongs to the line it closes. One at the very end of the text therefore
        // adds no empty line after it.
        push(0);
        ++i;
        return;
      case hb::TextColor:
      case hb::LineColor: {
        std::size_t last = ClosingOf(t, i, static_cast<char>(b)), next = 0;
        TColor c = 0;
        bool valid = ReadMarkupColour(t, i + 1, static_cast<char>(b), c, next);
        if (b == hb::TextColor) {
          // A missing or malformed number returns to the box's own colour, which is how markup
          // ends a coloured stretch.
          cur.TextColor = valid ? c : TextColor;
        } else {
          cur.BackColor = valid ? c : BackgroundColor;
          // The colour fills the whole row, so it counts for this line just while nothing visible
          // has been placed. Set later, it reaches the next line through the shared state.
          if (!visible) L.BackColor = cur.BackColor;
        }
        hiddenTo(last);
        continue;
      }
      case hb::Gray:
        // Works as a switch by comparing colours. Switching grey off gives the box's TextColor,
        // not a markup colour that was active before it; DrawLine repeats the same step.
        cur.TextColor = cur.TextColor == GrayColor ? TextColor : GrayColor;
        push(0);
        ++i;
        continue;
      case hb::Rule:
        // A rule has a line to itself. Text, rule, text gives three lines: at the first visit the
        // text line ends before the rule, then the rule starts a new line and ends it at once.
        // Zero-width codes before it count as content too.
        if (L.Length == 0) {
          push(0);
          ++i;
        }
        return;
      case hb::Glyph:
      case hb::Swatch:
        // The opening byte carries the full width, and the digits and closing byte get 0, so the
        // code cannot be split between two lines.
        if (!placeTested(ScaleByScreenDpi(16), ClosingOf(t, i, static_cast<char>(b)))) return;
        continue;
      case hb::Indent1:
      case hb::Indent2:
      case hb::Centre:
        if (b == hb::Indent1) cur.Indent1 = !cur.Indent1;
        else if (b == hb::Indent2) cur.Indent2 = !cur.Indent2;
        else cur.Centred = !cur.Centred;
        lineFlag();
        push(0);
        ++i;
        continue;
      case ' ':
        // A space is placed without the width test, so spaces at a line's end may hang over W
        // instead of starting the next line. The break point is recorded after it, which keeps the
        // space on the upper line.
        push((cur.Bold ? boldW : plain).W[' ']);
        ++i;
        visible = true;
        brk.Length = L.Length;
        brk.Width = L.Width;
        brk.State = cur;
        continue;
      default:
        if (b < 32) {  // a byte with no meaning in markup takes no room
          push(0);
          ++i;
          continue;
        }
        if (!placeTested((cur.Bold ? boldW : plain).W[b], i)) return;
        continue;
    }
  }
}

// Splits the text into lines that cover it without gaps or overlap: each starts at the byte after
// the previous one. An empty text gives no lines. The character widths must have been measured
// before, as FormatText does through GetLineHeight.
void THyperBox::LayOut(std::int32_t W) {
  Lines.clear();
  hyperState = THyperBoxState{false, TextColor, BackgroundColor, false, false, false};
  std::int32_t p = 1;
  const auto n = static_cast<std::int32_t>(Text.size());
  while (p <= n) {
    auto line = std::make_unique<THyperBoxLine>();
    LayOutLine(*line, p, W);
    if (line->Length <= 0) {  // never stall: take the byte
      line->Widths.push_back(0);
      line->Length = 1;
    }
    p += line->Length;
    Lines.push_back(std::move(line));
  }
  // Kept for centring in LineX and for the length of a rule.
  WrapWidth = W;
}

// Both pointers refer to objects owned by Links, so they are cleared before the list is. Positions
// are 1-based, and End is the position of the closing mark, which is outside the link. For Id 7
// and text "ab" at the start of the text, Start is 1 and End is 7.
void THyperBox::RebuildLinks() {
  HotLink = nullptr;
  PressedLink = nullptr;
  Links.clear();
  const std::string& t = Text;
  std::unique_ptr<THyperBoxHLink> open;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char b = t[i];
    if (b == hb::Hidden) {  // hidden text is never markup
      i = ClosingOf(t, i, hb::Hidden);
      continue;
    }
    if (b != hb::LinkStart && b != hb::PassiveStart) continue;
    // Either kind of mark closes an open link, so links do not nest. A link still open at the end
    // of the text is dropped.
    if (open) {
      open->End = static_cast<std::int32_t>(i + 1);
      Links.push_back(std::move(open));
      continue;
    }
    open = std::make_unique<THyperBoxHLink>();
    open->Passive = b == hb::PassiveStart;
    open->Start = static_cast<std::int32_t>(i + 1);
    if (i + 1 < t.size() && t[i + 1] == hb::IdsStart) {
      std::size_t next = 0;
      std::int64_t v = 0;
      // Reads "12" or "12:5" between the id marks. If the first number is bad, Id keeps its
      // default, and next still shows whether a second one follows the colon.
      if (ReadMarkupNumber(t, i + 2, hb::IdsEnd, true, INT32_MIN, INT32_MAX, v, next))
        open->Id = static_cast<std::int32_t>(v);
      if (next < t.size() && t[next] == ':') {
        if (ReadMarkupNumber(t, next + 1, hb::IdsEnd, false, INT32_MIN, INT32_MAX, v, next))
          open->Id2 = static_cast<std::int32_t>(v);
      }
      i = std::min(next, t.size() - 1);  // at the closing 3
      if (i + 1 < t.size() && t[i + 1] == hb::Hidden) {
        std::size_t close = ClosingOf(t, i + 1, hb::Hidden);
        // Data is what lies between the two Hidden bytes. With i = 9, the opening byte at 10 and
        // the closing one at 14, it takes 14 - 9 - 2 = 3 bytes from index 11. Without a closing
        // byte the last byte of the text belongs to the data as well, hence the extra 1.
        if (close > i + 1) open->Data = t.substr(i + 2, close - i - 2 + (t[close] == hb::Hidden ? 0 : 1));
        i = close;
      }
    }
  }
}

// Lays the text out, sets up the scroll bar and rebuilds the links; the other methods work on its
// results. A width of 0 means the box's own width.
void THyperBox::FormatText(std::int32_t AWidth, std::int32_t* TopRowVariable) {
  if (AWidth == 0) AWidth = Width;
  // The box keeps this pointer and writes through it when scrolling, so the caller's variable must
  // live until another FormatText call replaces it.
  TopRowRef = TopRowVariable ? TopRowVariable : &OwnTopRow;
  GetLineHeight();
  std::int32_t w = AWidth - 2 * TextIndent();
  LayOut(w);
  auto lines = static_cast<std::int32_t>(Lines.size());
  if (VisibleRows < lines) {
    ScrollTracking = false;
    // The scroll bar takes room from the text, so the lines are broken again at the narrower width
    // and counted anew.
    LayOut(w - GetSystemMetrics(SM_CXVSCROLL));
    lines = static_cast<std::int32_t>(Lines.size());
    *TopRowRef = std::max(0, std::min(*TopRowRef, lines - VisibleRows));
    if (!PaintSuspended) {
      const int bw = GetSystemMetrics(SM_CXVSCROLL);
      ScrollBar->Min = 0;
      // The range covers all lines, but the top row stops earlier: with 30 lines and 10 visible
      // rows Max is 29, while the top row goes no further than 20.
      ScrollBar->Max = lines - 1;
      ScrollBar->LargeChange = std::max(1, VisibleRows - 1);
      ScrollBar->PageSize = VisibleRows;
      ScrollBar->Position = *TopRowRef;
      ScrollBar->SetBounds(Width - bw - 2, 2, bw, Height - 4);
      ScrollBar->CalcLayout(0);
      ScrollBar->Show();
      ScrollBar->Invalidate();
    }
    // Tracking was off so that setting the bar's range and position could not reach ScrollChanged
    // and overwrite the top row.
    ScrollTracking = true;
  } else {
    // INT_MAX stands for a box that shows all its rows; the caller's top row is then left as it
    // is.
    if (VisibleRows != INT_MAX) *TopRowRef = 0;
    ScrollBar->Hide();
  }
  MaxLineWidth = 0;
  for (const auto& l : Lines) MaxLineWidth = std::max(MaxLineWidth, l->Width);
  // The old link objects are gone after this call, so the hover link has to be looked up again
  // right afterwards.
  RebuildLinks();
  UpdateHotLink();
  if (!PaintSuspended) Invalidate();
}

// ---- hit testing -------------------------------------------------------------------------

std::int32_t THyperBox::LineX(const THyperBoxLine& L) const {
  // Gives the x where the line's first byte starts. Painting and hit testing both begin here,
  // which keeps a link under the pixels that show it.
  std::int32_t x = TextIndent() + HorzOffset;
  if (L.Indent1) x += Indent1Width();
  if (L.Indent2) x += Indent2Width;
  // Half of the unused width goes to the left: with WrapWidth 200 and a line of 120 the shift is
  // 40.
  if (L.Centred) x += (WrapWidth - L.Width) / 2;
  return x;
}

// Pos is a 1-based text position. The opening mark counts as part of the link and the closing mark
// does not. Returns nullptr outside links.
THyperBoxHLink* THyperBox::LinkAtPos(std::int32_t Pos) {
  for (auto it = Links.rbegin(); it != Links.rend(); ++it)
    if ((*it)->Start <= Pos && Pos < (*it)->End) return it->get();
  return nullptr;
}

// Finds the row from Y, then walks the byte widths of that line to the byte under X and asks
// LinkAtPos for its link.
THyperBoxHLink* THyperBox::LinkAt(std::int32_t X, std::int32_t Y) {
  const std::int32_t rh = GetLineHeight();
  if (rh <= 0) return nullptr;
  const std::int32_t top = *TopRowRef;
  const std::int32_t row = (Y - TopMargin) / rh + top;
  const auto lines = static_cast<std::int64_t>(Lines.size());
  // Computed in 64 bits because VisibleRows can be INT_MAX, and adding the top row to that would
  // overflow 32 bits.
  const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(top) + VisibleRows, lines) - 1;
  // Division rounds toward zero, so points less than one row above the text also give the first
  // row. With TopMargin 4 and rows of 14, Y from -9 to 3 counts as the first row, and anything
  // above that is refused.
  if (Y < TopMargin - rh + 1 || row < top || row > last) return nullptr;
  const THyperBoxLine& l = *Lines[static_cast<std::size_t>(row)];
  std::int32_t x = LineX(l);
  for (std::int32_t k = 0; k < l.Length; ++k) {
    const std::int32_t w = l.Widths[static_cast<std::size_t>(k)];
    if (w > 0 && X >= x && X < x + w) return LinkAtPos(l.Start + k);
    x += w;
  }
  return nullptr;
}

void THyperBox::ScrollChanged(TObject*) {
  // Ignores changes the box makes itself, as FormatText and TimerTick do with tracking off.
  if (!ScrollTracking) return;
  const auto lines = static_cast<std::int32_t>(Lines.size());
  // With 30 lines and 10 visible rows a bar position of 25 is brought back to 20, so the last page
  // stays full.
  std::int32_t v = std::max(0, std::min(ScrollBar->Position, lines - VisibleRows));
  ScrollBar->Position = v;
  if (v != *TopRowRef) {
    *TopRowRef = v;
    Invalidate();
  }
}

// Does nothing when the link is unchanged, so mouse movement inside one link causes neither
// repainting nor events. HotLink is already the new link when the handler runs.
void THyperBox::SetHotLink(THyperBoxHLink* Link) {
  if (Link == HotLink) return;
  HotLink = Link;
  if (OnHotLinkChange) OnHotLinkChange(this);
  Invalidate();
}

// Uses the real cursor position instead of a mouse message, since the text can change or scroll
// under a resting mouse.
void THyperBox::UpdateHotLink() {
  THyperBoxHLink* link = nullptr;
  if (HandleAllocated() && Visible) {
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClientPoint(p);
    RECT r = GetClientRect();
    if (PtInRect(&r, p)) link = LinkAt(p.x, p.y);
  }
  SetHotLink(link);
}

// A pressed link keeps its highlight even if the mouse slides off it; during a drag the link under
// the mouse is highlighted instead.
THyperBoxHLink* THyperBox::DrawnHotLink() const { return PressedLink && !Dragging ? PressedLink : HotLink; }

// ---- painting ------------------------------------------------------------------------------

void THyperBox::EnsureSurface(std::int32_t W, std::int32_t H) {
  // The surface is reused until the size changes. For an empty size none is created, and SurfaceDC
  // stays null, which PaintTo checks.
  if (SurfaceDC && W == SurfaceWidth && H == SurfaceHeight) return;
  FreeSurface();
  if (W <= 0 || H <= 0) return;
  void* bits = nullptr;
  SurfaceDC = CreateCompatibleDC(nullptr);
  SurfaceBitmap = CreateTopDownPicture(SurfaceDC, W, H, bits);
  SurfaceFirst = SelectObject(SurfaceDC, SurfaceBitmap);
  SurfaceBits = static_cast<std::uint32_t*>(bits);
  SurfaceWidth = W;
  SurfaceHeight = H;
}

void THyperBox::FreeSurface() {
  if (!SurfaceDC) return;
  // A bitmap cannot be deleted while selected, so the DC's first bitmap goes back in before the
  // surface's own is deleted.
  SelectObject(SurfaceDC, SurfaceFirst);
  DeleteObject(SurfaceBitmap);
  DeleteDC(SurfaceDC);
  SurfaceDC = nullptr;
  SurfaceBitmap = nullptr;
  SurfaceBits = nullptr;
  SurfaceWidth = SurfaceHeight = 0;
}

// Walks the same bytes as LayOutLine, starting from the saved state, and takes each advance from
// Widths instead of measuring. The two methods must treat every code alike, or the text would be
// drawn in the wrong style.
void THyperBox::DrawLine(const THyperBoxLine& L, std::int32_t Y) {
  HDC dc = SurfaceDC;
  THyperBoxState st = L.StartState;
  std::int32_t x = LineX(L);
  const std::string& t = Text;
  THyperBoxHLink* hot = DrawnHotLink();
  THyperBoxHLink* link = LinkAtPos(L.Start);
  if (link && link->Start == L.Start) link = nullptr;  // its start byte comes below
  TFont font;
  font.Assign(Font.get());
  std::string run;
  std::vector<int> dx;
  std::int32_t runX = x;
  SetBkMode(dc, TRANSPARENT);
  // Draws the collected text in the style and link colour in force. It has to run before a code
  // changes either of them.
  auto flush = [&](bool LineEnd) {
    if (run.empty()) return;
    // Spaces at the line's end are dropped, so a link's underline stops at its last word.
    if (LineEnd)
      while (!run.empty() && run.back() == ' ') {
        run.pop_back();
        dx.pop_back();
      }
    if (!run.empty()) {
      const bool active = link && !link->Passive;
      // Bold and underline come from the markup and the hover state alone, not from the box's
      // font.
      TFontStyles style = static_cast<TFontStyles>(Font->ReadStyle() & ~(fsBold | fsUnderline));
      if (st.Bold) style |= fsBold;
      TColor colour = st.TextColor;
      if (active && HighlightLinks) {
        if (link == hot) {
          style |= fsUnderline;
          colour = ActiveLinkColor;
        } else {
          colour = LinkColor;
        }
      }
      font.WriteStyle(style);
      HGDIOBJ old = SelectObject(dc, font.GetHandle());
      SetTextColor(dc, HyperRgb(colour));
      // The text sits at the bottom of the row: a row of 20 with text 14 high puts it 6 pixels
      // down. Passing dx forces the layout's character widths, so the drawn letters match the
      // places LinkAt computes.
      ExtTextOutA(dc, runX, Y + (RowHeight - TextHeight), 0, nullptr, run.data(), static_cast<UINT>(run.size()),
                  dx.data());
      SelectObject(dc, old);
    }
    run.clear();
    dx.clear();
  };
  for (std::int32_t k = 0; k < L.Length; ++k) {
    const std::size_t i = static_cast<std::size_t>(L.Start - 1 + k);
    const auto b = static_cast<unsigned char>(t[i]);
    const std::int32_t w = L.Widths[static_cast<std::size_t>(k)];
    const bool isText = b == ' ' || b >= 32;
    if (isText) {
      if (run.empty()) runX = x;
      run += static_cast<char>(b == hb::NoBreakSpace ? ' ' : b);
      dx.push_back(w);
      x += w;
      continue;
    }
    flush(false);
    const std::int32_t rowTop = Y;
    switch (b) {
      case hb::LinkStart:
      case hb::PassiveStart: {
        THyperBoxHLink* at = LinkAtPos(L.Start + k);
        // At an opening mark the link found starts exactly here. At a closing mark none does, so
        // link becomes null and the following text is plain.
        link = at && at->Start == L.Start + k ? at : nullptr;
        break;
      }
      case hb::Expanded:
      case hb::Collapsed: {
        const std::int32_t s = ExpanderSize();
        RECT r{x, rowTop + (RowHeight - s) / 2, x + s, rowTop + (RowHeight - s) / 2 + s};
        FillHyperRect(dc, r, st.BackColor);
        FrameHyperRect(dc, r, st.TextColor);
        if (link && link == hot && !link->Passive) {
          RECT o = r;
          InflateRect(&o, 1, 1);
          FrameHyperRect(dc, o, st.TextColor);
        }
        // With a size of 9 both bars are 4 pixels from the edge, leaving 4 on each side. The
        // horizontal bar is drawn for both states, and the vertical one turns the minus into a
        // plus for a collapsed item.
        const std::int32_t mid = r.top + s / 2, cx = r.left + s / 2;
        RECT h{r.left + 2, mid, r.right - 2, mid + 1};
        FillHyperRect(dc, h, st.TextColor);
        if (b == hb::Collapsed) {
          RECT v{cx, r.top + 2, cx + 1, r.bottom - 2};
          FillHyperRect(dc, v, st.TextColor);
        }
        break;
      }
      case hb::Unchecked:
      case hb::Checked: {
        const std::int32_t s = CheckSize();
        RECT r{x, rowTop + (RowHeight - s) / 2, x + s, rowTop + (RowHeight - s) / 2 + s};
        UINT state = DFCS_BUTTONCHECK;
        if (b == hb::Checked) state |= DFCS_CHECKED;
        if (link && (link == HotLink || link == PressedLink)) state |= DFCS_FLAT;
        DrawFrameControl(dc, &r, DFC_BUTTON, state);
        break;
      }
      case hb::Bold: st.Bold = !st.Bold; break;
      case hb::TextColor: {
        std::size_t next = 0;
        TColor c = 0;
        st.TextColor = ReadMarkupColour(t, i + 1, hb::TextColor, c, next) ? c : TextColor;
        break;
      }
      case hb::Gray: st.TextColor = st.TextColor == GrayColor ? TextColor : GrayColor; break;
      case hb::LineColor: {
        std::size_t next = 0;
        TColor c = 0;
        st.BackColor = ReadMarkupColour(t, i + 1, hb::LineColor, c, next) ? c : BackgroundColor;
        break;
      }
      case hb::Indent1: st.Indent1 = !st.Indent1; break;
      case hb::Indent2: st.Indent2 = !st.Indent2; break;
      case hb::Centre: st.Centred = !st.Centred; break;
      case hb::Rule: {
        const std::int32_t mid = rowTop + RowHeight / 2;
        // Spans the full wrap width whatever the line's own width. Returning is enough because
        // layout lets nothing follow a rule on its line.
        RECT a{x, mid - 1, x + WrapWidth, mid + 1};
        FillHyperRect(dc, a, 0x00FFC0C0);
        RECT c{x + 1, mid + 1, x + 1 + WrapWidth, mid + 2};
        FillHyperRect(dc, c, 0x00E0E0E0);
        return;
      }
      case hb::Glyph: {
        std::size_t next = 0;
        std::int64_t index = -1;
        // An index outside the shared glyphs draws nothing, yet the line still advances by the
        // room reserved in the layout.
        if (ReadMarkupNumber(t, i + 1, hb::Glyph, false, 0, SharedGlyphCount - 1, index, next)) {
          const bool bright = link && link == hot && !link->Passive;
          const bool invert = InvertGlyphs && ToolbarAppearance().Dark;
          const TGlyphPixels& glyph = GlyphPixels(static_cast<int>(index), HyperRgb(st.BackColor), bright, invert);
          const std::int32_t gy = rowTop + (RowHeight - glyph.Height) / 2;
          // GDI may still hold earlier drawing in its queue. It must reach the bitmap before
          // pixels are written directly, or it could land on top of the glyph.
          GdiFlush();
          const std::uint32_t key = glyph.Pixels.empty() ? 0 : glyph.Pixels[0];  // transparent: the top-left colour
          for (int yy = 0; yy < glyph.Height; ++yy)
            for (int xx = 0; xx < glyph.Width; ++xx) {
              const std::uint32_t px = glyph.Pixels[static_cast<std::size_t>(yy) * glyph.Width + xx];
              if (px == key) continue;
              const int sx = x + xx, sy = gy + yy;
              // Direct writes bypass GDI's clipping, so each pixel is checked against the surface
              // to stay inside its memory.
              if (sx >= 0 && sy >= 0 && sx < SurfaceWidth && sy < SurfaceHeight)
                SurfaceBits[static_cast<std::size_t>(sy) * SurfaceWidth + sx] = px;
            }
        }
        break;
      }
      case hb::Swatch: {
        std::size_t next = 0;
        TColor c = 0;
        if (ReadMarkupColour(t, i + 1, hb::Swatch, c, next)) {
          const std::int32_t s = ScaleByScreenDpi(12);
          RECT r{x, rowTop + (RowHeight - s) / 2, x + s, rowTop + (RowHeight - s) / 2 + s};
          FillHyperRect(dc, r, c);
          FrameHyperRect(dc, r, TextColor);
        }
        break;
      }
      default: break;
    }
    x += w;  // boxes, blanks, glyphs and swatches advance by their room in the layout
    // Codes that run to a closing byte: the digits or hidden text are not drawn.
    char stop = 0;
    if (b == hb::IdsStart) stop = hb::IdsEnd;
    else if (b == hb::Hidden || b == hb::TextColor || b == hb::LineColor || b == hb::Glyph || b == hb::Swatch)
      stop = static_cast<char>(b);
    if (stop) {
      // Turns the closing byte's text index into an index in this line. With L.Start = 11 and the
      // closing byte at index 20, last is 10; the loop stops with k on it, and the outer loop goes
      // on at 11.
      const auto last = static_cast<std::int32_t>(ClosingOf(t, i, stop)) - (L.Start - 1);
      for (; k < std::min(last, L.Length - 1); ++k) x += L.Widths[static_cast<std::size_t>(k + 1)];
    }
  }
  flush(true);
}

// Draws the background, the visible lines and the border on the surface, then copies the result to
// DC in one step, which avoids flicker.
void THyperBox::PaintTo(HDC DC) {
  if (PaintSuspended || Width <= 0 || Height <= 0) return;
  GetLineHeight();
  EnsureSurface(Width, Height);
  if (!SurfaceDC) return;
  HDC dc = SurfaceDC;
  RECT all{0, 0, Width, Height};
  FillHyperRect(dc, all, BackgroundColor);
  const std::int32_t top = *TopRowRef;
  const auto lines = static_cast<std::int32_t>(Lines.size());
  // INT_MAX is handled separately because top + VisibleRows would overflow.
  const std::int32_t rows = VisibleRows == INT_MAX ? lines : std::min(lines, top + VisibleRows);
  for (std::int32_t row = std::max(0, top); row < rows; ++row) {
    const std::int32_t y = TopMargin + (row - top) * RowHeight;
    if (y >= Height) break;
    RECT band{0, y, Width, y + RowHeight};
    // All bands are filled before any text is drawn, so a band cannot cover what a neighbouring
    // line draws beyond its own row.
    FillHyperRect(dc, band, Lines[static_cast<std::size_t>(row)]->BackColor);
  }
  for (std::int32_t row = std::max(0, top); row < rows; ++row) {
    const std::int32_t y = TopMargin + (row - top) * RowHeight;
    if (y >= Height) break;
    DrawLine(*Lines[static_cast<std::size_t>(row)], y);
  }
  if (Border) {
    const std::int32_t r = Width - 1, b = Height - 1;
    auto line = [&](int x1, int y1, int x2, int y2, TColor c) {
      // The end points are inclusive here, while a RECT leaves out its right and bottom edge,
      // hence the added 1.
      RECT rc{x1, y1, x2 + 1, y2 + 1};
      FillHyperRect(dc, rc, c);
    };
    line(0, 0, r, 0, clBtnShadow);
    line(0, 0, 0, b, clBtnShadow);
    line(0, b, r, b, BackgroundColor);
    line(r, 0, r, b, BackgroundColor);
    line(1, 1, r - 1, 1, 0x00404040);
    line(1, 1, 1, b - 1, 0x00404040);
    line(1, b - 1, r - 1, b - 1, 0x00C0C0C0);
    line(r - 1, 1, r - 1, b - 1, 0x00C0C0C0);
  }
  GdiFlush();
  // Saves the clipping region, which is narrowed to spare the visible scroll bar, so that the
  // caller gets its DC back unchanged.
  const int saved = SaveDC(DC);
  if (ScrollBar->Visible)
    ExcludeClipRect(DC, ScrollBar->Left, ScrollBar->Top, ScrollBar->Left + ScrollBar->Width,
                    ScrollBar->Top + ScrollBar->Height);
  BitBlt(DC, 0, 0, Width, Height, dc, 0, 0, SRCCOPY);
  RestoreDC(DC, saved);
}

void THyperBox::Paint() { PaintTo(Canvas->DeviceContext()); }

void THyperBox::DestroyWindowHandle() {
  // The timer belongs to the window and needs its handle, so it is stopped before the base class
  // destroys it.
  StopTimer();
  FreeSurface();
  TCustomControl::DestroyWindowHandle();
}

// ---- mouse ---------------------------------------------------------------------------------

void THyperBox::SetCursorIndex(std::int32_t Index) {
  Cursor = Index;
  // Shows the new cursor at once if the mouse is over the box, without waiting for the next mouse
  // movement.
  if (App && HandleAllocated() && IsCursorOverControl(this)) ::SetCursor(App->GetCursorHandle(Index));
}

void THyperBox::StopTimer() {
  if (TimerOn && HandleAllocated()) KillTimer(Handle, DragTimerId);
  TimerOn = false;
}

void THyperBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  SetHotLink(LinkAt(X, Y));
  if (Shift & ssDouble) {
    // A double click is reported at the second press. PressedLink is then cleared, so the release
    // that follows does not report a further single click.
    if (HotLink && OnLinkClick) OnLinkClick(HotLink, POINT{X, Y}, true);
    PressedLink = nullptr;
    UpdateHotLink();
    Invalidate();
    return;
  }
  // A press does not click yet: MouseUp decides, or MouseMove turns it into a drag once the mouse
  // has gone far enough from this point.
  PressedLink = HotLink;
  PressX = X;
  PressY = Y;
  Invalidate();
}

void THyperBox::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  SetHotLink(LinkAt(X, Y));
  if (PressedLink && !PressedLink->Passive && DragEnabled && OnDragMove && !Dragging) {
    const std::int32_t t = DragThreshold();
    // Reaching the threshold along one axis is enough to start the drag.
    if (std::abs(X - PressX) >= t || std::abs(Y - PressY) >= t) {
      if (OnLinkClick) OnLinkClick(PressedLink, POINT{X, Y}, false);  // the item is selected first
      // The click handler may have formatted the text again, which destroys the old link objects,
      // so the link is found anew at the place of the press.
      PressedLink = LinkAt(PressX, PressY);
      UpdateHotLink();
      Dragging = true;
      if (HandleAllocated()) SetTimer(Handle, DragTimerId, DragTimerMs, nullptr);
      TimerOn = true;
    }
  }
  if (Dragging) {
    // The handler gets the current cursor and may replace it; if it does not, the cursor stays as
    // it is.
    std::int32_t cursor = Cursor;
    if (OnDragMove) OnDragMove(this, cursor);
    SetCursorIndex(cursor);
    return;
  }
  std::int32_t cursor = crArrow;
  if (OnLinkCursor) {
    // While a link is held down it decides the cursor, even when the mouse is over another one.
    if (PressedLink) cursor = OnLinkCursor(PressedLink->Id);
    else if (HotLink && !HotLink->Passive) cursor = OnLinkCursor(HotLink->Id);
  }
  SetCursorIndex(cursor);
}

void THyperBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (Dragging) {
    StopTimer();
    // The drag state is cleared before the handler runs, so anything it triggers in this box sees
    // the drag as finished.
    Dragging = false;
    PressedLink = nullptr;
    if (OnDragEnd) OnDragEnd(this);
  } else if (PressedLink && HotLink == PressedLink && !PressedLink->Passive) {
    // A click counts when the button is released over the link it was pressed on. The handler gets
    // a local copy of the pointer, since PressedLink is cleared first; if it formats the text
    // again, the link no longer exists afterwards.
    THyperBoxHLink* link = PressedLink;
    PressedLink = nullptr;
    if (OnLinkClick) OnLinkClick(link, POINT{X, Y}, false);
  }
  PressedLink = nullptr;
  UpdateHotLink();
  Invalidate();
}

// Scrolls during a drag while the mouse is held above or below the box, even if it does not move.
void THyperBox::TimerTick() {
  if (!Dragging) {
    StopTimer();
    return;
  }
  POINT p{};
  GetCursorPos(&p);
  p = ScreenToClientPoint(p);
  const std::int32_t rh = std::max(1, GetLineHeight());
  const auto lines = static_cast<std::int32_t>(Lines.size());
  std::int32_t& top = *TopRowRef;
  const std::int32_t old = top;
  // The further out the mouse, the faster the scrolling: with rows of 14, 30 pixels above the box
  // moves 30 / 14 = 2 rows per tick, and any smaller distance at least 1.
  if (p.y < 0 && top > 0) top = std::max(0, top - std::max(1, -p.y / rh));
  else if (p.y > Height && top < lines - VisibleRows)
    top = std::min(lines - VisibleRows, top + std::max(1, (p.y - Height) / rh));
  if (top == old) return;
  // The top row is already set, so the bar is moved with tracking off to keep ScrollChanged from
  // handling it a second time.
  ScrollTracking = false;
  ScrollBar->Position = top;
  ScrollBar->CalcLayout(0);
  ScrollBar->Invalidate();
  ScrollTracking = true;
  Invalidate();
  // Inside a tree view the tree has a scroll bar of its own, which has to follow.
  if (auto* tree = dynamic_cast<TTreeViewEx*>(Parent)) tree->VertBar->Position = top;
}

void THyperBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_TIMER:
      // Timers with another id go on to the base class.
      if (M.WParam == DragTimerId) {
        TimerTick();
        return;
      }
      break;
    case WM_CANCELMODE:
      TCustomControl::Dispatch(M);
      // A cancelled drag ends without OnDragEnd and without a click.
      StopTimer();
      Dragging = false;
      PressedLink = nullptr;
      Invalidate();
      return;
    case cmMouseLeave:
      TCustomControl::Dispatch(M);
      SetHotLink(nullptr);
      return;
    case cmHintShow: {
      M.Result = 1;  // no hint unless a link gives one
      auto* info = reinterpret_cast<THintInfo*>(M.LParam);
      if (!info) return;
      // Runs before the link is looked up, so the hint describes the state after any pending
      // update.
      if (FrameworkHooks().UpdateUIIfDirty) FrameworkHooks().UpdateUIIfDirty();
      THyperBoxHLink* link = LinkAt(info->CursorPos.x, info->CursorPos.y);
      if (!link || link->Passive || !OnLinkHint) return;
      // Emptied first, so a string that is still empty after the call means the handler has no
      // hint for this link.
      info->HintStr.clear();
      OnLinkHint(*info, link->Id, link->Id2);
      if (info->HintStr.empty()) return;
      // Points to an object owned by Links, so it is valid until the next FormatText.
      info->HintData = link;
      info->ReshowTimeout = 300;
      M.Result = 0;
      return;
    }
    case WM_SIZE:
      TCustomControl::Dispatch(M);
      return;
    default: break;
  }
  TCustomControl::Dispatch(M);
}
