// The previews beside the open lists of the style, font and font-size boxes.
#include "ui/shell/ToolbarComboPreview.h"

#include <algorithm>

#include "core/graphics/DrawingUtils.h"
#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TextAccess.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/StylePreviewDoc.h"
#include "ui/shell/ToolbarComboBoxes.h"

// Paints the hint beside an open list whenever the hint asks for item Index. The installed
// function chooses a painter by the box's Tag; the painter looks up the item, measures its sample,
// grows the hint and then draws into the new size. That order matters: fonts must be set before
// measuring, and the hint's size read only after growing. The wanted size is kept in the hint
// itself, so it carries over from item to item. Placement, text fitting and point sizes are worked
// out by functions that use only their arguments.
std::int32_t KeepPreviewOnScreen(const RECT& Hint, const RECT& Box, std::int32_t ScreenWidth) {
  const std::int32_t width = Hint.right - Hint.left;
  // Past the right edge, the hint moves to the left of a box in the right half of the screen. With
  // a screen of 1920, a box at 1700 to 1800 and a hint at 1810 to 2010, the result is 1700 - 200 =
  // 1500.
  if (Hint.right > ScreenWidth && (Box.left + Box.right) / 2 > ScreenWidth / 2) return Box.left - width;
  // A hint already on the left must move further left as it widens, or it would cover the box: at
  // 1500 and now 250 wide beside a box at 1700, it goes to 1450.
  if (Hint.left < Box.left) return std::min(Hint.left, Box.left - width);
  return Hint.left;
}

std::string FitPreviewText(const std::string& Text, std::int32_t Room,
                           const std::function<std::int32_t(const std::string&)>& Width) {
  std::string text = Text;
  bool shortened = false;
  const std::int32_t dots = Width("...");
  // The 20 is the margin previewFont adds around the text. The dots count only once something was
  // cut: with room 100, dots 12 and a text of 90, it is cut until the rest is at most 68 wide. If
  // nothing fits, only "..." remains.
  while (!text.empty() && Width(text) + (shortened ? dots : 0) + 20 > Room) {
    // Steps back over UTF-8 continuation bytes, so that a whole character is removed and never
    // half of one.
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.erase(cut);
    shortened = true;
  }
  return shortened ? text + "..." : text;
}

std::int32_t FontPreviewPoints(std::int32_t HalfPoints) {
  // Small sizes are raised to stay readable: 24 half points are 12 points and give 16, while 48
  // give 24. An unset size also gives 16.
  const std::int32_t points = HalfPoints == FormatUnset ? 0 : HalfPoints / 2;
  return points >= 17 ? points : 16;
}

// Whole points only, from 1 to 72: 21 gives 10, and 200 gives 72.
std::int32_t SizePreviewPoints(std::int32_t HalfPoints) { return std::clamp(HalfPoints / 2, 1, 72); }

namespace {

TColor interfaceColor(int Index) { return static_cast<TColor>(Options.Colors.Scheme.GetColor(Index)); }

bool formatBrushActive() {
  return CommandHooks().State && CommandHooks().State(TShellState::MouseTool) == 2;
}

// The character format the previews follow: the brush's while it is the
// tool, else the selection's.
TCharFormat currentFormat(TDoc* Doc) {
  // A brush without a format falls through to the selection here. With no document either, every
  // field is unset and the painters use their defaults.
  if (formatBrushActive() && CommandHooks().BrushCharFormat)
    if (const TCharFormat* f = CommandHooks().BrushCharFormat()) return *f;
  if (!Doc) return UnsetCharFormat;
  UpdateCurrentFormat(*Doc);
  return Doc->CurrentCharFormat;
}

// Fonts are looked up as kind 0 with the face name, sizes as kind 1 with the half points as text.
// Without a hot key the label stays as it is.
std::string withHotKey(const std::string& Label, std::int32_t Kind, const std::string& Param) {
  int index = 0;
  const THotKeyCode key = HotKeyManager().FindParamHotKey(Kind, Param, index);
  return key ? Label + " (" + THotKeyManager::HotKeyToText(key) + ")" : Label;
}

// The selected text, else (with the option) the word the caret stands
// strictly inside; trimmed.
std::string sampleText(TDoc* Doc) {
  if (!Doc) return {};
  std::string text;
  if (HasSelection(*Doc) && Doc->Selection && Doc->Selection->GetCount() > 0) {
    // Only the first item of the selection is sampled.
    GetFragmentText8(*Doc, *Doc->Selection->GetItem(0), text);
  } else if (Options.Edit.Flags & 0x80) {
    TTextSpan word{};
    GetWordAt(*Doc, Doc->Caret, word);
    // For a word at offset 5 of length 4, carets 6 to 8 count; at 5 or 9 the caret is on its edge
    // and no word is taken.
    if (word.Pos.Par == Doc->Caret.Par && word.Pos.Offset < Doc->Caret.Offset &&
        Doc->Caret.Offset < word.Pos.Offset + word.Length)
      GetSpanText8(*Doc, word, text);
  }
  // Only the first line is kept, and it is cut before trimming so that blanks ahead of the break
  // go too. A selection that begins with a break gives an empty sample.
  const std::size_t line = text.find_first_of("\r\n");
  if (line != std::string::npos) text.erase(line);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

// The hint grows (never shrinks) to Width x Height and stays on the screen.
void growHint(TCommandBarComboBox& Box, TComboBoxHint& Hint, std::int32_t Width, std::int32_t Height) {
  Hint.HintWidth = std::max(Hint.HintWidth, Width);
  Hint.HintHeight = std::max(Hint.HintHeight, Height);
  const POINT boxAt = Box.ClientToScreenPoint(POINT{0, 0});
  const RECT box{boxAt.x, boxAt.y, boxAt.x + Box.Width, boxAt.y + Box.Height};
  const POINT at = Hint.ClientToScreenPoint(POINT{0, 0});
  // Uses the wanted size, not the present one, so an overflow is noticed before the window is
  // resized.
  const RECT hint{at.x, at.y, at.x + Hint.HintWidth, at.y + Hint.HintHeight};
  const std::int32_t left = KeepPreviewOnScreen(hint, box, ScreenLeft + ScreenWidth);
  // This runs during painting, so bounds that already fit are left alone and the window is not
  // moved again at each paint.
  if (left != at.x || Hint.Width != Hint.HintWidth || Hint.Height != Hint.HintHeight)
    Hint.SetBounds(left, at.y, Hint.HintWidth, Hint.HintHeight);
}

void drawCentred(TCanvas& Canvas, const RECT& R, const std::string& Text) {
  const SIZE t = Canvas.MeasureText(Text);
  Canvas.TextRect(R, R.left + (R.right - R.left - t.cx) / 2, R.top + (R.bottom - R.top - t.cy) / 2, Text);
}

void previewStyle(TCommandBarComboBox& Box, TComboBoxHint& Hint, TCanvas& Canvas, std::int32_t Index) {
  TDoc* doc = GetActiveDoc();
  if (!doc || !doc->Styles || Index >= static_cast<std::int32_t>(Box.Shown.size())) return;
  // Index is a position in the sorted list; the item's object gives the style index.
  const TStyle* style = doc->Styles->GetStyle(Box.Shown[static_cast<std::size_t>(Index)].second);
  if (!style) return;
  std::string label = style->DisplayName;
  if (style->HotKey) label += " (" + THotKeyManager::HotKeyToText(style->HotKey) + ")";
  // The name typed into a working document in the style's own formatting
  // (with its list label), measured and painted as the document would.
  const TStylePreviewDoc preview(*doc, *style, label);
  const SIZE line = preview.LineSize();
  growHint(Box, Hint, line.cx + 20, line.cy + 20);
  const RECT r{0, 0, Hint.Width, Hint.Height};
  Canvas.Brush->WriteColor(interfaceColor(scPageBackground));
  Canvas.FillRect(r);
  // Starts 10 pixels in, half of the 20 added to the width. The height is centred because the hint
  // may still be taller from an earlier item.
  preview.Paint(Canvas.DeviceContext(), 10, (r.bottom - line.cy) / 2);
}

void previewFont(TCommandBarComboBox& Box, TComboBoxHint& Hint, TCanvas& Canvas, std::int32_t Index) {
  if (Index >= Box.Items->GetCount()) return;
  const std::string face = Box.Items->Get(Index);
  TDoc* doc = GetActiveDoc();
  const TCharFormat f = currentFormat(doc);
  Canvas.Font->WriteName(face);
  Canvas.Font->WriteSize(FontPreviewPoints(f.Size));
  TFontStyles st = 0;
  // Tests for exactly 1, so a mixed or unset value does not make the sample bold.
  if (f.Bold == 1) st |= fsBold;
  if (f.Italic == 1) st |= fsItalic;
  if (f.Underline != FormatUnset && f.Underline != 0) st |= fsUnderline;
  Canvas.Font->WriteStyle(st);
  const TColor back = interfaceColor(scPageBackground);
  // Unset, automatic and zero colours use the interface's text colour; others are adapted to the
  // background only when the option is on.
  TColor color = interfaceColor(scAutoText);
  if (f.Color != FormatUnset && f.Color != AutoColor && f.Color != 0)
    color = Options.Colors.SmrtClrs ? static_cast<TColor>(AdaptColorToBackground(static_cast<COLORREF>(f.Color),
                                                                                  static_cast<COLORREF>(back)))
                                    : static_cast<TColor>(f.Color);
  Canvas.Font->WriteColor(color);
  std::string text = sampleText(doc);
  if (text.empty()) {
    text = face;
    bool symbol = false;
    if (TFontManager* fonts = GetFontManager())
      if (const TRegFont* reg = fonts->GetFont(fonts->IndexOfFont(face))) symbol = reg->Charset == 2;
    // In a symbol font the hot key would be drawn as symbols too, so only the face name is shown.
    if (!symbol) text = withHotKey(face, 0, face);
  }
  const POINT at = Hint.ClientToScreenPoint(POINT{0, 0});
  // The room runs from the hint's present left edge to the screen's right edge. Width is measured
  // on this canvas, so the font must be set by now.
  text = FitPreviewText(text, ScreenLeft + ScreenWidth - at.x,
                        [&](const std::string& S) { return static_cast<std::int32_t>(Canvas.MeasureText(S).cx); });
  const SIZE t = Canvas.MeasureText(text);
  growHint(Box, Hint, t.cx + 20, t.cy + 20);
  Canvas.Brush->WriteColor(back);
  drawCentred(Canvas, RECT{0, 0, Hint.Width, Hint.Height}, text);
}

void previewSize(TCommandBarComboBox& Box, TComboBoxHint& Hint, TCanvas& Canvas, std::int32_t Index) {
  if (Index >= static_cast<std::int32_t>(Box.Shown.size())) return;
  const std::int32_t half = Box.Shown[static_cast<std::size_t>(Index)].second;
  const TCharFormat f = currentFormat(GetActiveDoc());
  std::int32_t fontIndex = f.Font;
  if (fontIndex == FormatUnset) fontIndex = DefaultCharFormat.Font;
  if (TFontManager* fonts = GetFontManager())
    if (const TRegFont* reg = fonts->GetFont(fontIndex)) Canvas.Font->WriteName(reg->Name);
  Canvas.Font->WriteSize(SizePreviewPoints(half));
  Canvas.Font->WriteStyle(0);
  Canvas.Font->WriteColor(interfaceColor(scAutoText));
  const std::string label = withHotKey(FontSizeText(half), 1, std::to_string(half));
  const SIZE t = Canvas.MeasureText(label);
  // Zero leaves the height as it is; FillToolbarComboBox already set it to match the list's rows.
  growHint(Box, Hint, t.cx + 20, 0);
  Canvas.Brush->WriteColor(interfaceColor(scPageBackground));
  drawCentred(Canvas, RECT{0, 0, Hint.Width, Hint.Height}, label);
}

}  // namespace

// Assigns the shared function, replacing any earlier one. Boxes with other tags get only the
// background colour.
void InstallToolbarComboPreview() {
  ToolbarComboPreview() = [](TCommandBarComboBox& Box, TComboBoxHint& Hint, TCanvas& Canvas, std::int32_t Index) {
    Hint.SetColor(interfaceColor(scPageBackground));
    switch (Box.Tag) {
      case 209050: previewStyle(Box, Hint, Canvas, Index); break;
      case 212100: previewFont(Box, Hint, Canvas, Index); break;
      case 212200: previewSize(Box, Hint, Canvas, Index); break;
      default: break;
    }
  };
}
