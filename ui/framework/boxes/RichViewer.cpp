// TRichViewer: wrapping of "^" markup into lines and painting them through
// the shared off-screen surface.
#include "ui/framework/boxes/RichViewer.h"

#include <algorithm>

#include "core/graphics/ServiceBitmap.h"
#include "core/text/CharClasses.h"
#include "core/text/Units.h"
#include "core/text/FontManager.h"

namespace {

// One text state for every viewer, not one per instance. Layout and painting both advance it as
// they meet codes, so each must load its own starting state before it begins.
TRichTextState richState;

TServiceBitmap& Surface() {
  if (!ServiceBitmap) CreateServiceBitmaps();
  return *ServiceBitmap;
}

}  // namespace

// Hands out the shared state for writing. A change made through it reaches the font and colour
// only once StateDirty is set, because ApplyState returns early otherwise.
TRichTextState& TRichViewer::CurrentState() { return richState; }

const TClassInfo& TRichViewer::StaticClass() {
  static const TClassInfo info{"TRichViewer", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TRichViewer(o); },
                               {PublishedProperty("Align"), PublishedProperty("Visible")}};
  return info;
}

TRichViewer::TRichViewer(TComponent* AOwner) : TCustomControl(AOwner) {}

// Colours are in 0x00BBGGRR order: 0x00ED9564 is red 100, green 149, blue 237. Code 5, set by
// "^A", has no case here and so gives the box's own TextColor.
TColor TRichViewer::ColourOf(std::int32_t Code) const {
  switch (Code) {
    case 6: return 0x000000FF;  // red
    case 7: return 0x00FF0000;  // blue
    case 8: return 0x00008000;  // green
    case 9: return 0x00ED9564;  // cornflower blue
    case 10: return 0x00FF00FF;  // magenta
    default: return TextColor;
  }
}

void TRichViewer::ApplyState() {
  if (!StateDirty) return;
  TServiceBitmap& s = Surface();
  TFontManager* fm = GetFontManager();
  TSharedFontKey key;
  key.Font = fm->FindOrAddFont("Arial", TFontManager::DefaultCharset(), false);
  key.Size = FontSize;
  key.Bold = richState.Bold;
  key.Italic = richState.Italic;
  key.Underline = richState.Underline;
  key.Strike = richState.StrikeOut;
  // The negative height asks for character height rather than cell height. Size 10 at 96 pixels
  // per inch gives MulDiv(10, 96, 72) = 13, so -13 is passed.
  fm->SelectSharedFont(key, -MulDiv(FontSize, ScreenPixelsPerInch(), 72), s.DC, true, true);
  SetTextColor(s.DC, ResolveColorToRGB(ColourOf(richState.ColorCode)));
  StateDirty = false;
}

// Measures in the current state's font, so a run has to be measured before the code that follows
// it is applied.
std::int32_t TRichViewer::Measure(const char* Chars, std::int32_t Count) {
  if (Count <= 0) return 0;
  ApplyState();
  SIZE sz{};
  GetTextExtentPoint32A(Surface().DC, Chars, Count, &sz);
  return sz.cx;
}

namespace {

// Applies a code to the current state.
void ApplyCode(TRichViewer& V, char Code) {
  TRichTextState& s = richState;
  switch (Code) {
    case 'd': s = V.DefaultState; break;
    case 'b': s.Bold ^= 1; break;
    case 'i': s.Italic ^= 1; break;
    case 'u': s.Underline ^= 1; break;
    case 's': s.StrikeOut ^= 1; break;
    case 'A': s.ColorCode = 5; break;
    case 'R': s.ColorCode = 6; break;
    case 'B': s.ColorCode = 7; break;
    case 'G': s.ColorCode = 8; break;
    case 'C': s.ColorCode = 9; break;
    case 'F': s.ColorCode = 10; break;
    // "p" and unknown letters leave the state alone. The caller still consumes both bytes, so such
    // a code is never drawn.
    default: return;
  }
  V.StateDirty = true;
}

}  // namespace

void TMessageLine::LayOut(std::int32_t From) {
  TRichViewer& v = *Viewer;
  const std::string& t = v.Text;
  const auto n = static_cast<std::int32_t>(t.size());
  const std::int32_t avail = v.Width - 2 * v.Margin;
  std::int32_t used = 0;
  bool placedAny = false;
  std::int32_t runStart = From, runLength = 0;
  Start = From;
  Length = 0;
  enum TPlaced { Placed, Forced, NotPlaced };
  // Tries to add the pending run to the line. With avail 100 and used 80, a run of 30 is NotPlaced
  // and Length stays put, so the next line starts at that run. It is Forced past the edge when
  // nothing has been placed yet, or when it is a lone separator, which may not begin a new line.
  auto place = [&](bool Always) {
    const std::int32_t w = v.Measure(t.data() + runStart, runLength);
    TPlaced result = Placed;
    if (!Always && used + w > avail) {
      const auto first = static_cast<unsigned char>(t[static_cast<std::size_t>(runStart)]);
      const bool separator = WordSeparators[first] &&
                             (runLength == 1 || (runLength == 2 && t[static_cast<std::size_t>(runStart) + 1] == ' '));
      if (placedAny && !separator) return NotPlaced;
      result = Forced;
    }
    used += w;
    Length += runLength;
    placedAny = true;
    runLength = 0;
    return result;
  };
  // After a forced placement at position I: the line ends, taking a "^p" that follows.
  auto endAfterForced = [&](std::int32_t I) {
    // Without this, the "^p" left over would produce an extra empty line.
    if (I + 1 < n && t[static_cast<std::size_t>(I)] == '^' && t[static_cast<std::size_t>(I) + 1] == 'p') Length += 2;
  };
  std::int32_t i = From;
  while (i < n) {
    const char c = t[static_cast<std::size_t>(i)];
    // A "^" as the last byte has no code letter and falls through as ordinary text.
    if (c == '^' && i + 1 < n) {
      if (runLength > 0) {
        TPlaced p = place(false);
        // Returning before ApplyCode keeps the shared state as it was for this run, and the next
        // line takes it as its StartState.
        if (p == NotPlaced) return;
        if (p == Forced) {
          endAfterForced(i);
          return;
        }
      }
      const char code = t[static_cast<std::size_t>(i) + 1];
      ApplyCode(v, code);
      Length += 2;
      i += 2;
      if (code == 'p') return;
      continue;
    }
    if (runLength == 0) runStart = i;
    ++runLength;
    ++i;
    if (runLength == 1 && c == ' ') {
      place(true);  // a space on its own stays on the line
      continue;
    }
    if (i < n && t[static_cast<std::size_t>(i)] == ' ') {
      // The space is measured together with its word: a word of 98 and a space of 4 wrap at avail
      // 100.
      ++runLength;
      ++i;
      TPlaced p = place(false);
      if (p == NotPlaced) return;
      if (p == Forced) {
        endAfterForced(i);
        return;
      }
    }
  }
  // The last run wraps like any other (a run that ends the text would
  // otherwise run past the right edge).
  if (runLength > 0) place(false);
}

void TRichViewer::SetText(const std::string& S) {
  Text = S;
  // Each line's LayOut leaves the state where the next line begins, so the lines must be laid out
  // in text order from DefaultState.
  richState = DefaultState;
  StateDirty = true;
  ApplyState();
  SIZE sz{};
  GetTextExtentPoint32A(Surface().DC, Text.empty() ? " " : Text.data(), Text.empty() ? 1 : static_cast<int>(Text.size()),
                        &sz);
  // Only the height is used, taken in the default font. All lines share it.
  LineHeight = sz.cy;
  Lines.clear();
  std::int32_t pos = 0;
  while (pos < static_cast<std::int32_t>(Text.size())) {
    auto line = std::make_unique<TMessageLine>();
    line->Viewer = this;
    line->StartState = richState;
    line->LayOut(pos);
    if (line->Length <= 0) line->Length = 1;  // never stall
    pos += line->Length;
    Lines.push_back(std::move(line));
  }
  LaidOut = true;
  if (HandleAllocated()) Repaint();
}

void TRichViewer::Paint() {
  if (!LaidOut) return;
  HDC dc = Canvas->DeviceContext();
  TServiceBitmap& s = Surface();
  s.EnsureSize(Width, LineHeight);
  const COLORREF back = ResolveColorToRGB(BackgroundColor);
  HBRUSH brush = CreateSolidBrush(back);
  RECT top{0, 0, Width, Margin};
  FillRect(dc, &top, brush);
  SetBkMode(s.DC, TRANSPARENT);
  std::int32_t y = Margin;
  for (const auto& line : Lines) {
    s.FillRect(RECT{0, 0, Width, LineHeight}, static_cast<std::int32_t>(back));
    richState = line->StartState;
    // Forces the font and colour to be selected again, since the drawing surface is shared and the
    // state has just been replaced.
    StateDirty = true;
    std::int32_t x = Margin;
    std::int32_t runStart = line->Start, runLength = 0;
    auto output = [&] {
      if (runLength <= 0) return;
      ApplyState();
      ExtTextOutA(s.DC, x, 0, 0, nullptr, Text.data() + runStart, static_cast<UINT>(runLength), nullptr);
      x += Measure(Text.data() + runStart, runLength);
      runLength = 0;
    };
    const std::int32_t end = line->Start + line->Length;
    for (std::int32_t i = line->Start; i < end; ++i) {
      const char c = Text[static_cast<std::size_t>(i)];
      if (c == '^' && i + 1 < static_cast<std::int32_t>(Text.size())) {
        // Draws the pending run in the old style before the code changes it.
        output();
        ApplyCode(*this, Text[static_cast<std::size_t>(i) + 1]);
        ++i;
        runStart = i + 1;
        continue;
      }
      if (runLength == 0) runStart = i;
      ++runLength;
    }
    output();
    GdiFlush();
    BitBlt(dc, 0, y, Width, LineHeight, s.DC, 0, 0, SRCCOPY);
    y += LineHeight;
  }
  if (y < Height) {
    RECT below{0, y, Width, Height};
    FillRect(dc, &below, brush);
  }
  DeleteObject(brush);
}

void TRichViewer::Dispatch(TMessage& M) {
  TCustomControl::Dispatch(M);
  // Wraps the text again for the current Width. Text is passed to SetText as its own source, which
  // is harmless because string self-assignment keeps the content.
  if (M.Msg == WM_WINDOWPOSCHANGED && LaidOut) SetText(Text);
}
