// The property lists of the Word 97 writer: character modifiers (CHPX),
// paragraph modifiers (PAPX) with their tab operand, large paragraph lists
// moved into "Data", and section modifiers (SEPX).
#include <algorithm>

#include "core/text/Units.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "formats/word/WordWriterState.h"

namespace {


// Turns document formatting into strings of modifiers, in which a two-byte code, low byte first,
// is followed by its operand. The builders append to a string the caller owns, through a thin
// wrapper that holds just a reference to it. Character and paragraph lists carry the fields that
// are set, while section lists leave out several values equal to the format's defaults. A
// paragraph list begins with a two-byte style number, and StorePapx relies on that when it moves a
// long list into the data stream and leaves a pointer behind.
struct TGrpprl {
  std::string& S;
  void Sprm(std::uint16_t Code) {
    S += static_cast<char>(Code & 0xFF);
    S += static_cast<char>(Code >> 8);
  }
  void U8(std::uint32_t V) { S += static_cast<char>(V & 0xFF); }
  void U16(std::uint32_t V) {
    U8(V);
    U8(V >> 8);
  }
  void U32(std::uint32_t V) {
    U16(V & 0xFFFF);
    U16(V >> 16);
  }
  void Byte(std::uint16_t Code, std::int32_t V) {
    Sprm(Code);
    U8(static_cast<std::uint32_t>(V));
  }
  void Word(std::uint16_t Code, std::int32_t V) {
    Sprm(Code);
    U16(static_cast<std::uint32_t>(V));
  }
  void Long(std::uint16_t Code, std::int32_t V) {
    Sprm(Code);
    U32(static_cast<std::uint32_t>(V));
  }
};

// The palette index of a colour that is exactly one of the 16, else -1.
std::int32_t exactIco(std::int32_t Color) {
  if (Color == AutoColor) return 0;
  for (int i = 1; i <= 16; ++i)
    if (HighlightPalette[i] == Color) return i;
  return -1;
}

std::int32_t pageNumberFormatToNfc(std::uint8_t Format) {
  switch (Format) {
    case pnUpperRoman: return 1;
    case pnLowerRoman: return 2;
    case pnUpperLetter: return 3;
    case pnLowerLetter: return 4;
    default: return 0;
  }
}

std::int32_t breakKindToBkc(std::uint8_t Kind) {
  switch (Kind) {
    case bkContinuous: return 0;
    case bkEvenPage: return 3;
    case bkOddPage: return 4;
    default: return 2;
  }
}

}  // namespace

void TWordWriter::BuildChpx(const TCharFormat& F, std::string& Out) const {
  TGrpprl g{Out};
  auto set = [&](int Field) { return F.Field(Field) != FormatUnset; };
  if (set(cfFont)) {
    const std::int32_t n = FontNumber(F.Font);
    g.Word(0x4A4F, n);
    g.Word(0x4A51, n);
  }
  if (set(cfSize)) g.Word(0x4A43, F.Size);
  if (set(cfBold)) g.Byte(0x0835, F.Bold);
  if (set(cfItalic)) g.Byte(0x0836, F.Italic);
  if (set(cfStrike)) g.Byte(0x0837, F.Strike);
  if (set(cfDoubleStrike)) g.Byte(0x2A53, F.DoubleStrike);
  if (set(cfUnderline)) g.Byte(0x2A3E, F.Underline);
  if (set(cfUnderlineColor)) g.Long(0x6877, F.UnderlineColor);
  if (set(cfSmallCaps)) g.Byte(0x083A, F.SmallCaps);
  if (set(cfAllCaps)) g.Byte(0x083B, F.AllCaps);
  if (set(cfShadow)) g.Byte(0x0839, F.Shadow);
  if (set(cfOutline)) g.Byte(0x0838, F.Outline);
  if (set(cfEmboss)) g.Byte(0x0858, F.Emboss);
  if (set(cfEngrave)) g.Byte(0x0854, F.Engrave);
  if (set(cfColor)) {
    // A colour goes out twice: as the nearest of the 16 palette indexes, 0 for automatic, then as
    // the exact 32-bit value for readers that know the longer code.
    g.Byte(0x2A42, F.Color == AutoColor ? 0 : NearestHighlightColorIndex(F.Color, FormatUnset));
    g.Long(0x6870, F.Color);
  }
  if (set(cfHighlight)) {
    const std::int32_t ico = exactIco(F.Highlight);
    if (ico >= 0) {
      g.Byte(0x2A0C, ico);
    } else {
      g.Sprm(0xCA71);
      // The operand counts its own bytes: 4 for the foreground, 4 for the background that holds
      // the highlight, 2 for the pattern, 10 together.
      g.U8(10);
      g.U32(static_cast<std::uint32_t>(AutoColor));
      g.U32(static_cast<std::uint32_t>(F.Highlight));
      g.U16(0);
    }
  }
  if (set(cfScript)) g.Byte(0x2A48, F.Script);
  if (set(cfScale)) g.Word(0x4852, F.Scale);
  if (set(cfSpacing)) g.Word(0x8840, F.Spacing);
  if (set(cfRaise)) g.Word(0x4845, F.Raise * 2);
  if (set(cfKerning)) g.Word(0x484B, F.Kerning);
  if (set(cfLanguage)) {
    g.Word(0x486D, F.Language);
    g.Word(0x4873, F.Language);
  }
}

void TWordWriter::BuildTabOperand(const TTabTable* Own, const TTabTable* Base, std::string& Out) const {
  // Own is stored as its difference from Base. A stop moved from 720 to 1440 gives one deletion
  // and one addition; a stop that stays at 720 but changes its alignment gives an addition alone,
  // because deletions compare positions and additions the whole stop value.
  std::vector<std::int32_t> deleted, added;
  if (Base)
    for (std::int32_t i = 0; i < Base->Count(); ++i) {
      const std::int32_t pos = TabStopPosition(Base->GetStop(i));
      if (!Own || !Own->HasStopAt(pos)) deleted.push_back(pos);
    }
  if (Own)
    for (std::int32_t i = 0; i < Own->Count(); ++i) {
      const std::int32_t stop = Own->GetStop(i);
      bool same = false;
      if (Base)
        for (std::int32_t k = 0; k < Base->Count() && !same; ++k) same = Base->GetStop(k) == stop;
      if (!same) added.push_back(stop);
    }
  // The length byte counts what follows it and cannot pass 255.
  while (2 + 2 * deleted.size() + 3 * added.size() > 255) {
    // Additions go first, from the end of the list: 85 additions and no deletions make 2 + 255 =
    // 257 bytes, so one is dropped and 254 remain.
    if (!added.empty()) added.pop_back();
    else deleted.pop_back();
  }
  TGrpprl g{Out};
  g.U8(static_cast<std::uint32_t>(2 + 2 * deleted.size() + 3 * added.size()));
  g.U8(static_cast<std::uint32_t>(deleted.size()));
  for (const std::int32_t p : deleted) g.U16(static_cast<std::uint32_t>(p));
  g.U8(static_cast<std::uint32_t>(added.size()));
  for (const std::int32_t s : added) g.U16(static_cast<std::uint32_t>(TabStopPosition(s)));
  // Alignment sits in the low three bits and the leader above it: alignment 2 with leader 1 gives
  // 10.
  for (const std::int32_t s : added) g.U8(static_cast<std::uint32_t>(TabStopAlignment(s) + 8 * TabStopLeader(s)));
}

void TWordWriter::BuildPapx(const TParFormat& D, const TParFormat& R, const TParFormat& Base, bool IsStyle,
                            std::int32_t Istd, std::string& Out) const {
  TGrpprl g{Out};
  // D decides which fields are written. R supplies values that D may lack, and Base matters for
  // tabs alone.
  auto set = [&](int Field) { return D.Field(Field) != FormatUnset; };
  g.U16(static_cast<std::uint32_t>(Istd));
  if (set(pfListLevel)) g.Byte(0x260A, D.ListLevel);
  if (set(pfList)) g.Word(0x460B, ListNumber(D.List));
  if (set(pfFirstIndent)) {
    g.Word(0x8411, D.FirstIndent);
    g.Word(0x8460, D.FirstIndent);
  }
  if (set(pfLeftIndent)) {
    g.Word(0x840F, D.LeftIndent);
    g.Word(0x845E, D.LeftIndent);
  }
  // Both values share one operand, so setting either writes the pair from R; the defaults 240 and
  // 1 stand for single spacing.
  if (set(pfLineSpacing) || set(pfLineMultiple)) {
    g.Sprm(0x6412);
    g.U16(static_cast<std::uint32_t>(R.LineSpacing != FormatUnset ? R.LineSpacing : 240));
    g.U16(static_cast<std::uint32_t>(R.LineMultiple != FormatUnset ? R.LineMultiple : 1));
  }
  if (set(pfRightIndent)) {
    g.Word(0x840E, D.RightIndent);
    g.Word(0x845D, D.RightIndent);
  }
  if (set(pfAlignment)) {
    g.Byte(0x2403, D.Alignment);
    g.Byte(0x2461, D.Alignment);
  }
  if (set(pfKeepWithNext)) g.Byte(0x2406, D.KeepWithNext);
  if (set(pfKeepTogether)) g.Byte(0x2405, D.KeepTogether);
  if (set(pfPageBreakBefore)) g.Byte(0x2407, D.PageBreakBefore);
  if (set(pfWidowControl)) g.Byte(0x2431, D.WidowControl);
  if (set(pfNoHyphenation)) g.Byte(0x242A, D.NoHyphenation);
  for (const auto& [field, code, autoCode] :
       {std::tuple{pfSpaceBefore, 0xA413, 0x245B}, std::tuple{pfSpaceAfter, 0xA414, 0x245C}}) {
    if (!set(field)) continue;
    const std::int32_t v = D.Field(field);
    // A spacing of -20 means automatic and is written as 280 with the flag at 1; 120 is written as
    // 120 with the flag at 0, which also overrides an automatic flag from the style.
    g.Word(static_cast<std::uint16_t>(code), v == -20 ? 280 : v);
    g.Byte(static_cast<std::uint16_t>(autoCode), v == -20 ? 1 : 0);
  }
  if (set(pfContextualSpacing)) g.Byte(0x246D, D.ContextualSpacing);
  if (set(pfOutlineLevel)) {
    const TStyle* style = Doc.Styles->GetStyle(R.StyleIndex);
    // A heading style brings its own level, so the modifier is left out there; a missing style
    // counts as no heading.
    if (!(style && style->IsHeading())) g.Byte(0x2640, D.OutlineLevel);
  }
  TTabManager* tm = GetTabManager();
  // A paragraph can lack a tab field of its own while its style has tabs. The two tables are then
  // compared, and an unset R.TabTable leads to deletion of the style's stops.
  const bool styleHasTabs = !IsStyle && Base.TabTable != FormatUnset && Base.TabTable != -1;
  if (set(pfTabTable) || styleHasTabs) {
    const TTabTable* own = R.TabTable != FormatUnset ? tm->GetTable(R.TabTable) : nullptr;
    const TTabTable* base = Base.TabTable != FormatUnset ? tm->GetTable(Base.TabTable) : nullptr;
    if (set(pfTabTable) || (own != base)) {
      g.Sprm(0xC60D);
      BuildTabOperand(own, base, Out);
    }
  }
  // Only a paragraph in a table says so: outside tables is the default, and
  // other readers take a table after an explicit "not in a table" apart.
  if (RangeHasTables && set(pfInTable) && D.InTable == 1) g.Byte(0x2416, 1);
}

std::string TWordWriter::StorePapx(std::string Papx) {
  if (Papx.size() < 481) return Papx;
  const std::string grpprl = Papx.substr(2);
  std::uint32_t offset;
  // The key leaves out the style number, so paragraphs with equal modifiers but different styles
  // share one entry.
  if (const auto it = HugePapxs.find(grpprl); it != HugePapxs.end()) {
    offset = it->second;
  } else {
    std::string& d = DataStream();
    offset = static_cast<std::uint32_t>(d.size());
    TWordOut o{d};
    o.U16(static_cast<std::uint32_t>(grpprl.size()));
    o.Bytes(grpprl);
    HugePapxs.emplace(grpprl, offset);
  }
  // What stays is 2 bytes of style number, 2 of code and 4 of offset, 8 in all; the offset leads
  // to the entry's length word.
  Papx.resize(2);
  TGrpprl g{Papx};
  g.Long(sprmPHugePapx2, static_cast<std::int32_t>(offset));
  return Papx;
}

void TWordWriter::BuildSepx(const TSection& S, const TSection* Before, std::string& Out) const {
  TGrpprl g{Out};
  const TPageParams& p = S.PageParams;
  if (p.Landscape) g.Byte(0x301D, 2);
  g.Word(0xB01F, p.PageWidth);
  g.Word(0xB020, p.PageHeight);
  g.Word(0xB021, p.LeftMargin);
  g.Word(0xB022, p.RightMargin);
  g.Word(0x9023, p.TopMargin);
  g.Word(0x9024, p.BottomMargin);
  if (p.HeaderDistance != 720) g.Word(0xB017, p.HeaderDistance);
  if (p.FooterDistance != 720) g.Word(0xB018, p.FooterDistance);
  if (p.TitlePage) g.Byte(0x300A, 1);
  if (S.NoEndnotesHere) g.Byte(0x3012, 0);
  const TSectFormat& f = S.SectFormat;
  // Stored as one less than the count: three columns are written as 2, and a single column, the
  // default, not at all.
  if (f.ColumnCount != 1) g.Word(0x500B, f.ColumnCount - 1);
  // The file keeps a break kind with the section it opens, the model with the section it ends,
  // hence the look at Before; the first section uses its own.
  const std::int32_t bkc = breakKindToBkc((Before ? Before : &S)->SectFormat.BreakKind);
  if (bkc != 2) g.Byte(0x3009, bkc);
  if (f.ColumnCount > 1) {
    if (f.EqualColumns != 1) g.Byte(0x3005, f.EqualColumns ? 1 : 0);
    if (f.ColumnSpacing != 720) g.Word(0x900C, f.ColumnSpacing);
    if (!f.EqualColumns)
      for (std::int32_t c = 0; c < f.ColumnCount && c < MaxColumnCount; ++c) {
        const TColumnExtent& col = f.Columns[static_cast<std::size_t>(c)];
        g.Sprm(0xF203);
        g.U8(static_cast<std::uint32_t>(c));
        g.U16(static_cast<std::uint32_t>(col.Width));
        // The last column has no gap after it: three columns give widths 0, 1 and 2 but gaps 0 and
        // 1.
        if (c + 1 < f.ColumnCount) {
          g.Sprm(0xF204);
          g.U8(static_cast<std::uint32_t>(c));
          g.U16(static_cast<std::uint32_t>(col.Gap));
        }
      }
    if (f.LineBetween) g.Byte(0x3019, 1);
  }
  g.Byte(0x300E, pageNumberFormatToNfc(S.PageNumberFormat));
  // A negative start means the numbering runs on; 0 is a valid start and is written.
  if (S.PageNumberStart >= 0) {
    g.Byte(0x3011, 1);
    g.Word(0x501C, S.PageNumberStart);
  }
  const TNoteSettings& fn = S.FootnoteSettings;
  const TNoteSettings& en = S.EndnoteSettings;
  g.Byte(0x303B, fn.Position);
  g.Word(0x5040, fn.NumberingStyle);
  g.Word(0x503F, fn.StartNumber);
  g.Byte(0x303C, fn.Restart);
  g.Word(0x5042, en.NumberingStyle);
  g.Word(0x5041, en.StartNumber);
  g.Byte(0x303E, en.Restart);
}
