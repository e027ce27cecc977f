// The list preview renderer (see ListPreviewDrawing.h).
#include "ui/dialogs/lists/ListPreviewDrawing.h"

#include <algorithm>
#include <array>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "document/model/AutoList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "operations/ListNumbering.h"
#include "platform/nls/Nls.h"
#include "ui/shell/DocDispatcher.h"

namespace {

// Turns a list into a small picture of its levels. DrawListPreview first settles a character
// format per level: baseFormats gathers what the text or the styles supply, and labelFormat lays
// the level's own settings over it. The tallest label then gives the common line height, and
// LayoutListPreviewRows divides the box by it, so the three steps cannot change places. Measuring
// and drawing share one canvas font, which is why it is set again ahead of a label or a name. The
// metrics come from the same formats and row layout, which keeps them in step with the drawing.
constexpr std::uint32_t silver = 0xC0C0C0, black = 0x000000, white = 0xFFFFFF;

bool unset(std::int32_t V) { return V == FormatUnset; }

bool isCharFormatUnset(const TCharFormat& F) {
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (!unset(F.Field(i))) return false;
  return true;
}

// The colour scheme's automatic text colour.
TColor autoTextColor() {
  TColorManager* m = GetColorManager();
  return static_cast<TColor>(m && m->ActivePalette ? m->ActivePalette->Entries[scAutoText].Color & 0xFFFFFF : black);
}

// The label formats of a preview for the selection (no list given): per
// level, the paragraph mark of the first paragraph of each selected range
// that qualifies; a later range overrides an earlier one. With one list
// over the whole selection only its paragraphs of that level qualify.
void selectionFormats(const TDoc& Doc, bool Simple, std::int32_t Levels, std::array<TCharFormat, ListLevelCount>& B) {
  // The ranges are held until ReleaseCompoundFragment at the end, so an early return from this
  // function would skip the release.
  TCompoundFragment* ranges = GetSelectionOrCaretPar(Doc);
  auto parsOf = [&](std::int32_t i) {
    const TFragment* f = ranges->GetItem(i);
    return std::pair{std::max(0, f->StartPos.Par), std::min(f->EndPos.Par, Doc.GetParCount() - 1)};
  };
  // The selection's common list: 0 when none or mixed.
  std::int32_t common = -1;
  // -1 means no paragraph seen yet, and 0 ends the search. Paragraphs with lists 5 and 5 leave 5;
  // lists 5 and 7 give 0, and so do list 5 and an unlisted paragraph.
  for (std::int32_t i = 0; i < ranges->GetCount() && common != 0; ++i) {
    const auto [first, last] = parsOf(i);
    for (std::int32_t p = first; p <= last; ++p) {
      const std::int32_t list = Doc.GetPar(p)->ParFormat().List;
      const std::int32_t id = unset(list) ? 0 : list;
      if (common < 0) common = id;
      else if (common != id) common = 0;
    }
  }
  for (std::int32_t k = 0; k < Levels; ++k)
    for (std::int32_t i = 0; i < ranges->GetCount(); ++i) {
      const auto [first, last] = parsOf(i);
      for (std::int32_t p = first; p <= last; ++p) {
        const TParFormat& f = Doc.GetPar(p)->ParFormat();
        const bool hasList = !unset(f.List) && f.List != 0;
        const std::int32_t level = unset(f.ListLevel) ? 0 : f.ListLevel;
        // Without a common list nothing is skipped, so the first paragraph of a range formats
        // every level. With one, level k waits for a paragraph of level k, except that a one-level
        // list takes any.
        if (common > 0 && !(hasList && (Simple || level == k))) continue;
        GetCharFormatInPar(Doc, p, Doc.GetPar(p)->GetLength(), B[static_cast<std::size_t>(k)]);
        break;
      }
    }
  ReleaseCompoundFragment(ranges);
}

TColor contrast(std::uint32_t Color) {
  return static_cast<TColor>(ContrastTextColor(static_cast<std::int32_t>(Color), static_cast<std::int32_t>(white)));
}

// The label formats each level starts from: the paragraph mark of the list's
// first paragraph at that level, or the style that uses the list there.
std::array<TCharFormat, ListLevelCount> baseFormats(const TAutoList& List, const TGenerateListPreviewOptions* O) {
  std::array<TCharFormat, ListLevelCount> b;
  b.fill(UnsetCharFormat);
  const std::int32_t levels = List.SingleLevel ? 1 : ListLevelCount;
  const TAutoList* docList = O ? O->List : nullptr;
  // An edited style shuts out both text sources, leaving only the style names below. Otherwise a
  // list that belongs to a document is looked up in its paragraphs, and with no list given the
  // active document's selection is used.
  if (O && !O->Style && docList && docList->Doc) {
    const TDoc& doc = *docList->Doc;
    const std::int32_t id = doc.Refs.IdOf(docList);
    std::array<bool, ListLevelCount> found{};
    // A list without an id in the document ends the walk at once; id 0 would otherwise match
    // paragraphs that have no list.
    for (std::int32_t p = 0; id && p < doc.GetParCount(); ++p) {
      const TParFormat& f = doc.GetPar(p)->ParFormat();
      if (f.List != id) continue;
      const std::int32_t k = List.SingleLevel ? 0 : std::clamp(unset(f.ListLevel) ? 0 : f.ListLevel, 0, 8);
      if (found[static_cast<std::size_t>(k)]) continue;
      found[static_cast<std::size_t>(k)] = true;
      GetCharFormatInPar(doc, p, doc.GetPar(p)->GetLength(), b[static_cast<std::size_t>(k)]);
    }
  } else if (O && !O->Style && !docList) {
    if (const TDoc* active = GetActiveDoc()) selectionFormats(*active, List.SingleLevel != 0, levels, b);
  }
  if (O) {
    // Runs after the text sources, so a style that uses the list at a level is resolved into a
    // slot they may already have filled. Only the first name given for a level counts.
    for (std::int32_t k = 0; k < levels; ++k)
      for (const auto& [name, level] : O->StyleNames) {
        if (level != k) continue;
        // The edited style's list of styles, else the active document's.
        const TStyle* style = O->Style;
        // A name missing from the edited style's list of styles falls back to the edited style
        // itself; with no edited style, a missing name leaves the level as it was.
        const TStyleList* owner = style ? style->Owner : nullptr;
        if (!style)
          if (const TDoc* active = GetActiveDoc()) owner = active->Styles;
        if (owner) {
          const std::int32_t i = owner->IndexOfDisplayName(name);
          if (i >= 0) style = owner->GetStyle(i);
        }
        if (style) ResolveStyleFormat(*style, &b[static_cast<std::size_t>(k)], nullptr, 0);
        break;
      }
  }
  if (!List.SingleLevel) {
    // Levels still without a format borrow from the first that has one: if only level 2 was found,
    // levels 0, 1 and 3 to 8 copy it.
    const auto first = std::find_if(b.begin(), b.end(), [](const TCharFormat& F) { return !isCharFormatUnset(F); });
    if (first != b.end())
      for (TCharFormat& f : b)
        if (isCharFormatUnset(f)) f = *first;
  }
  return b;
}

TCharFormat labelFormat(const TListLevel& Level, const TCharFormat& Base) {
  TCharFormat f = Level.LabelCharFormat;
  const bool bullet = IsBulletNumberStyle(Level.NumberStyle);
  for (int i = 0; i < CharFormatFieldCount; ++i) {
    if (!unset(f.Field(i))) continue;
    // A bullet does not inherit these fields from the text: where the level leaves them unset they
    // become 0, whatever the paragraph has.
    const bool plain = bullet && (i == 2 || i == 3 || i == 4 || i == 5 || i == 9 || i == 10 || i == 17 || i == 19 ||
                                  i == 21);
    f.Field(i) = plain ? 0 : Base.Field(i);
  }
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (unset(f.Field(i))) f.Field(i) = DefaultCharFormat.Field(i);
  return f;
}

void setLabelFont(TCanvas& C, const TCharFormat& F) {
  TFontManager& fonts = *GetFontManager();
  std::string name = "Arial";
  std::int32_t charset = 1;
  if (F.Font >= 0 && F.Font < fonts.Fonts.Count) {
    const auto* reg = fonts.Fonts.Get<TRegFont>(F.Font);
    name = reg->Name;
    charset = reg->Charset;
    std::string substitute;
    if (fonts.IndexOfFamily(name) < 0 && fonts.GetSubstituteName(name, false, substitute)) name = substitute;
  }
  C.Font->WriteName(name);
  C.Font->WriteCharset(static_cast<std::uint8_t>(charset));
  // Sizes are half-points, capped so that a large heading does not swell the rows: 24 gives 12
  // points, 72 gives 18.
  C.Font->WriteSize(std::min(F.Size, 36) / 2);
  TFontStyles style = 0;
  if (F.Bold == 1) style |= fsBold;
  if (F.Italic == 1) style |= fsItalic;
  C.Font->WriteStyle(style);
  const bool automatic = unset(F.Color) || F.Color == AutoColor;
  C.Font->WriteColor(automatic ? autoTextColor() : contrast(static_cast<std::uint32_t>(F.Color)));
}

// Leaves the colour alone, so a caller that draws rather than measures sets it afterwards.
void setPlainFont(TCanvas& C, const char* Name, std::int32_t Size, TFontStyles Style = 0) {
  C.Font->WriteName(Name);
  C.Font->WriteCharset(1);
  C.Font->WriteSize(Size);
  C.Font->WriteStyle(Style);
}

const TDocObject* drawablePictureOf(const TDoc& Doc, const TListLevel& Level) {
  if (!Level.PictureBullet) return nullptr;
  auto* object = dynamic_cast<TDocObject*>(Doc.Refs.Get(Level.PictureBullet));
  // A picture without a positive width and height counts as absent, which sends both measuring and
  // drawing to the text label.
  return object && object->Params && object->Params->Width > 0 && object->Params->Height > 0 ? object : nullptr;
}

std::u16string joinedNames(const TGenerateListPreviewOptions* O, std::int32_t Level) {
  std::u16string text;
  if (!O || O->HideStyleNames) return text;
  for (const auto& [name, level] : O->StyleNames) {
    if (level != Level) continue;
    if (!text.empty()) text += u", ";
    for (unsigned char c : name) text += static_cast<char16_t>(c);
  }
  return text;
}

}  // namespace

// The marker is an address to compare with, not an object: IsMixedList has to be asked before the
// pointer is followed.
TAutoList* MixedListMarker() { return reinterpret_cast<TAutoList*>(static_cast<std::uintptr_t>(0x80000000u)); }
bool IsMixedList(const TAutoList* List) { return List == MixedListMarker(); }

// A row is two lines, the label's and a second bar's, with 7 pixels kept above and below all rows.
// Height 100 and LineH 16 on automatic give (100 - 14) / 32 = 2 rows, Gap 22 / 4 = 5 split into 3
// above and 2 below, and Pitch 21; the rows then fill 2 * 42 + 14 = 98 pixels.
TListPreviewRows LayoutListPreviewRows(std::int32_t Height, std::int32_t LineH, std::int32_t RowCount, bool Simple,
                                       std::int32_t HighlightLevel) {
  TListPreviewRows r;
  // Keeps the division by LineH below from meeting zero.
  LineH = std::max(1, LineH);
  if (RowCount != AutoPreviewRows) {
    r.Count = std::clamp(RowCount, 1, 9);
  } else {
    const std::int32_t n = (Height - 14) / (2 * LineH);
    r.Tight = n <= 1;
    r.Count = std::min(9, std::max(2, n));
  }
  r.Gap = std::max(0, (Height - 2 * LineH * r.Count - 14) / (2 * r.Count));
  if (r.Gap >= 2) {
    r.GapBelow = r.Gap / 2;
    r.GapAbove = r.Gap - r.GapBelow;
  } else {
    r.GapAbove = r.Gap;
  }
  r.Pitch = r.GapAbove + LineH + r.GapBelow;
  const bool none = HighlightLevel == NoPreviewLevel || HighlightLevel < 1;
  if (Simple || none) {
    r.First = 0;
  } else if (r.Tight) {
    // A tight box still lays out two rows, but the second may be cut off, so the highlighted level
    // goes to the top. Height 60 with LineH 16 is tight: 46 / 32 = 1.
    r.First = std::min(HighlightLevel, 8);
  } else {
    // Keeps the highlighted level near the middle without running past the last one: with two
    // rows, level 4 gives First 3 and level 8 gives 7.
    r.First = std::min(9 - r.Count, std::max(0, HighlightLevel - r.Count / 2));
  }
  return r;
}

SIZE PictureBulletPreviewSize(const TDoc& Doc, const TDocObject& Picture, std::int32_t FontSize, std::int32_t W,
                              std::int32_t H, bool SingleItem) {
  const std::int32_t h = -Doc.FontSizeToLayoutHeight(FontSize) * 85 / 100;
  const std::int32_t w =
      Picture.Params->Height > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(Picture.Params->Width) * h / Picture.Params->Height) : h;
  const double boxW = SingleItem ? W * 0.9 : 60.0, boxH = SingleItem ? H * 0.9 : 60.0;
  // The factor never falls below 1, so small pictures are not enlarged, and using it for both
  // sides keeps the proportions: 180 x 90 in the 60 x 60 box is divided by 3 to 60 x 30.
  const double f = std::max({1.0, w / std::max(1.0, boxW), h / std::max(1.0, boxH)});
  return SIZE{std::max(2, static_cast<std::int32_t>(w / f)), std::max(2, static_cast<std::int32_t>(h / f))};
}

std::u16string ListPreviewLabel(TDoc& Doc, const TAutoList& List, std::int32_t Row, bool Caps) {
  std::u16string text;
  BuildLevelPreviewText(Doc, List, Row, text, nullptr);
  if (Caps && !text.empty()) CharUpperBuffW(reinterpret_cast<WCHAR*>(text.data()), static_cast<DWORD>(text.size()));
  return text;
}

void DrawListPreview(const TAutoList* List, std::int32_t HighlightLevel, TDoc& Doc, TCanvas& Canvas,
                     const RECT& Rect, std::int32_t RowCount, std::int32_t Flags,
                     const TGenerateListPreviewOptions* Options, TListPreviewMetrics* Metrics,
                     std::uint32_t BackColor) {
  // Cleared before any exit, so an empty rectangle or a missing list reports no overflow and zero
  // sizes rather than values from an earlier call.
  if (Metrics) *Metrics = TListPreviewMetrics{};
  const std::int32_t W = Rect.right - Rect.left, H = Rect.bottom - Rect.top;
  if (W <= 0 || H <= 0) return;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(W, H);
  TCanvas& c = *bitmap.GetCanvas();
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(static_cast<TColor>(BackColor));
  c.FillRect(RECT{0, 0, W, H});
  // Labels are drawn with the clear brush; the bars switch to solid, and each row restores the
  // clear one for the next label.
  c.Brush->WriteStyle(bsClear);
  const bool single = (Flags & lpSingleItem) != 0;

  // The mixed marker has to be caught here, before the list is dereferenced below.
  if (!List || IsMixedList(List)) {
    setPlainFont(c, "Arial", 10);
    c.Font->WriteColor(autoTextColor());
    const std::string text = List ? "(None)" : "(No list)";
    const SIZE s = c.MeasureText(text);
    c.TextOut((W - s.cx) / 2, (H - s.cy) / 2, text);
  } else {
    const TAutoList& list = *List;
    const bool simple = list.SingleLevel != 0;
    const std::int32_t L = simple ? 1 : ListLevelCount;
    const auto base = baseFormats(list, Options);
    std::array<TCharFormat, ListLevelCount> formats;
    for (std::int32_t k = 0; k < L; ++k)
      formats[static_cast<std::size_t>(k)] =
          labelFormat(list.LevelDefs[static_cast<std::size_t>(k)], base[static_cast<std::size_t>(k)]);

    auto pictureSize = [&](std::int32_t k, const TDocObject& p) {
      return PictureBulletPreviewSize(Doc, p, formats[static_cast<std::size_t>(k)].Size, W, H, single);
    };
    setPlainFont(c, "Arial", 10);
    // Rows share the tallest line among all levels, shown or not, so the pitch does not change as
    // the highlight moves.
    std::int32_t lineH = c.LineHeight();
    for (std::int32_t k = 0; k < L; ++k) {
      setLabelFont(c, formats[static_cast<std::size_t>(k)]);
      lineH = std::max(lineH, c.LineHeight());
      if (const TDocObject* p = drawablePictureOf(Doc, list.LevelDefs[static_cast<std::size_t>(k)]))
        lineH = std::max(lineH, static_cast<std::int32_t>(pictureSize(k, *p).cy));
    }
    const TListPreviewRows rows = LayoutListPreviewRows(H, lineH, RowCount, simple, HighlightLevel);
    const std::int32_t P = rows.Pitch;
    auto px = [&](std::int32_t Twips) { return unset(Twips) ? 0 : Doc.TwipsToLayoutPixels(Twips) / 5; };
    auto caps = [&](std::int32_t k) {
      const TCharFormat& f = formats[static_cast<std::size_t>(k)];
      return f.SmallCaps == 1 || f.AllCaps == 1;
    };

    if (Metrics) {
      std::int32_t width = W;
      for (std::int32_t k = 0; k < L; ++k) {
        const TListLevel& level = list.LevelDefs[static_cast<std::size_t>(k)];
        std::int32_t x = 14 + px(level.LevelParFormat.LeftIndent) + px(level.LevelParFormat.FirstIndent);
        if (const TDocObject* p = drawablePictureOf(Doc, level)) {
          x += pictureSize(k, *p).cx;
        } else {
          setLabelFont(c, formats[static_cast<std::size_t>(k)]);
          x += c.TextWidthW(ListPreviewLabel(Doc, list, k, caps(k)));
        }
        const std::u16string names = joinedNames(Options, k);
        if (!names.empty()) {
          setPlainFont(c, "Arial", 8);
          x += c.TextWidthW(names) + 8;
        }
        width = std::max(width, x);
      }
      Metrics->Width = width;
      // Sized for all nine levels, though never lower than the box: with Pitch 21 that is 9 * 42 +
      // 14 = 392. A one-level list asks for its own rows, at least two.
      Metrics->Height = std::max(H, (simple ? std::max(2, rows.Count) : 9) * 2 * P + 14);
      Metrics->ScrollY = rows.First * 2 * P;
      // A multi-level list overflows whenever fewer than nine rows are shown, even if its labels
      // fit the width.
      Metrics->Overflow = W < width || rows.Tight || (!simple && rows.Count < 9) ? 1 : 0;
      if (Metrics->Overflow) Metrics->Width += 20;
    }

    const std::int32_t last = std::min(8, rows.First + rows.Count - 1);
    for (std::int32_t j = rows.First; j <= last; ++j) {
      if (single && j != rows.First) continue;
      // In a one-level list the row only advances the label's number; format and indents stay
      // those of level 0.
      const std::int32_t k = simple ? 0 : j;
      const TListLevel& level = list.LevelDefs[static_cast<std::size_t>(k)];
      const std::u16string label = ListPreviewLabel(Doc, list, j, caps(k));
      setLabelFont(c, formats[static_cast<std::size_t>(k)]);
      std::int32_t textH = c.LineHeight();
      const TDocObject* picture = drawablePictureOf(Doc, level);
      SIZE ps{0, 0};
      if (picture) {
        ps = pictureSize(k, *picture);
        textH = std::max(textH, static_cast<std::int32_t>(ps.cy));
      }
      const std::int32_t leftPx = px(level.LevelParFormat.LeftIndent);
      const std::int32_t labelX = leftPx + px(level.LevelParFormat.FirstIndent);
      std::int32_t rowTop = (j - rows.First) * 2 * P + 7;
      std::int32_t labelWidth = 0;
      if (picture) {
        // Beside the bars, the picture is centred in the common line: with lineH 30 and a height
        // of 20 it starts 5 pixels down. Right and bottom are filled in afterwards from its size.
        RECT dest = single ? RECT{(W - ps.cx) / 2, (H - ps.cy) / 2, 0, 0}
                           : RECT{labelX + 7, rowTop + rows.GapAbove + lineH - (lineH - ps.cy) / 2 - ps.cy, 0, 0};
        dest.right = dest.left + ps.cx;
        dest.bottom = dest.top + ps.cy;
        TObjectPaintRequest request;
        request.DC = c.DeviceContext();
        request.Rect = dest;
        const_cast<TDocObject*>(picture)->Paint(request);
        labelWidth = ps.cx;
      } else {
        labelWidth = c.TextWidthW(label);
        if (single) {
          c.TextOutW((W - labelWidth) / 2, (H - c.LineHeight()) / 2, label);
        } else {
          c.TextOutW(labelX + 7, rowTop + rows.GapAbove + (lineH - textH) / 2, label);
        }
      }
      if (single) break;
      const std::uint32_t bar = !simple && j == HighlightLevel ? black : silver;
      std::int32_t barLeft = labelX + 7 + labelWidth + (level.Follow == ListFollowNothing ? 0 : 7);
      const std::int32_t barTop = rowTop + (P - 3) / 2;
      const std::u16string names = joinedNames(Options, simple ? 0 : j);
      if (!names.empty()) {
        setPlainFont(c, "Arial", 8);
        c.Font->WriteColor(contrast(silver));
        c.TextOutW(barLeft + 5, barTop - (c.LineHeight() - 3) / 2, names);
        barLeft += 5 + c.TextWidthW(names) + 3;
      }
      c.Brush->WriteStyle(bsSolid);
      c.Brush->WriteColor(contrast(bar));
      // A long label can reach the right margin; the bar is then dropped instead of getting a
      // negative width.
      if (barLeft < W - 7) c.FillRect(RECT{barLeft, barTop, W - 7, barTop + 3});
      // Moves to the row's second line, whose bar starts at the left indent like wrapped paragraph
      // text, not at the label.
      rowTop += P;
      const std::int32_t textTop = rowTop + (P - 3) / 2;
      if (leftPx + 7 < W - 7) c.FillRect(RECT{leftPx + 7, textTop, W - 7, textTop + 3});
      c.Brush->WriteStyle(bsClear);
    }

    if (Flags & lpDefaultMark) {
      setPlainFont(c, "Times New Roman", H < 120 ? 7 : 8, fsBold);
      const std::int32_t kind = list.GetListKind();
      // The low byte of a TColor is red, so kind 0 starts from red, kind 1 from green and the rest
      // from blue.
      c.Font->WriteColor(contrast(kind == 0 ? 0x0000FFu : kind == 1 ? 0x008000u : 0xFF0000u));
      c.TextOut(W - c.MeasureTextWidth("D") - 3, 1, "D");
    }
  }
  Canvas.CopyRect(Rect, &c, RECT{0, 0, W, H});
}
