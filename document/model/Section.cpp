/*
 * Does the page and column arithmetic of sections, in twips, and answers which section a paragraph
 * lies in and which apply-to targets a dialog can offer. The functions work on the structures
 * handed to them and keep no state of their own; a TSection adds its own column format and passes
 * the work to the free functions. Column geometry starts from PageParams.TextWidth, which
 * ValidatePageParams does not recompute after clamping margins, so the caller must bring it up to
 * date first. Equal columns are computed from count and spacing, explicit ones are read from the
 * Columns entries.
 */
#include "document/model/Section.h"

#include "core/texts/UITexts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/model/Formats.h"

#include "core/text/Units.h"

namespace {
TSectFormat makeDefaultSectFormat() {
  TSectFormat f;
  f.BreakKind = bkNewPage;
  f.ColumnCount = 1;
  f.EqualColumns = 1;
  f.ColumnSpacing = 720;
  f.LineBetween = 0;
  return f;
}

// Hi is raised to Lo first because std::clamp is undefined for a reversed range; with no room left
// the result is Lo.
std::int32_t clampTo(std::int32_t V, std::int32_t Lo, std::int32_t Hi) {
  if (Hi < Lo) Hi = Lo;
  return std::clamp(V, Lo, Hi);
}
}  // namespace

const TSectFormat DefaultSectFormat = makeDefaultSectFormat();

void InitPageParams(TPageParams& Params) {
  std::memset(&Params, 0, sizeof Params);
  Params.PageWidth = 12240;
  Params.PageHeight = 15840;
  Params.LeftMargin = 1800;
  Params.RightMargin = 1800;
  Params.TopMargin = 1440;
  Params.BottomMargin = 1440;
  Params.HeaderDistance = 720;
  Params.FooterDistance = 720;
  // The page width less both side margins: 12240 - 1800 - 1800.
  Params.TextWidth = 8640;
}

std::int32_t ValidatePageParams(TPageParams& Params) {
  Params.PageWidth = clampTo(Params.PageWidth, MinPageSize, MaxPageSize);
  Params.PageHeight = clampTo(Params.PageHeight, MinPageSize, MaxPageSize);
  // The order matters: each margin is limited by the page size already clamped, and the right and
  // bottom margins by what the left and top ones leave. With a width of 1440 and a left margin of
  // 2000, the left becomes 1260 and the right 0, which keeps the 180 twips of room.
  Params.LeftMargin = clampTo(Params.LeftMargin, 0, Params.PageWidth - MinPageRoom);
  Params.RightMargin = clampTo(Params.RightMargin, 0, Params.PageWidth - Params.LeftMargin - MinPageRoom);
  Params.TopMargin = clampTo(Params.TopMargin, 0, Params.PageHeight - MinPageRoom);
  Params.BottomMargin = clampTo(Params.BottomMargin, 0, Params.PageHeight - Params.TopMargin - MinPageRoom);
  const std::int32_t maxDistance = MulDiv(Params.PageHeight, 40, 100);
  Params.HeaderDistance = clampTo(Params.HeaderDistance, 0, maxDistance);
  Params.FooterDistance = clampTo(Params.FooterDistance, 0, maxDistance);
  return maxDistance;
}

void GetColumnExtent(const TSectFormat& SectFormat, const TPageParams& PageParams, std::int32_t Index,
                     TColumnExtent& Column) {
  // Counts outside 1-64 (mixed, or from a bad file) behave as their nearest limit.
  const std::int32_t n = std::clamp(SectFormat.ColumnCount, MinColumnCount, MaxColumnCount);
  Index = std::clamp(Index, 0, n - 1);
  const std::int32_t textWidth = PageParams.TextWidth;
  auto gapOf = [&](std::int32_t i) -> std::int32_t {
    if (SectFormat.EqualColumns) {
      // One column has no gap to divide.
      if (n < 2) return 0;
      // The gaps together take at most seven tenths of the text width, so that the columns keep
      // some room. With 8640 twips and 64 columns, 6048 / 63 cuts a spacing of 720 down to 96.
      return std::min(SectFormat.ColumnSpacing, textWidth * 7 / 10 / (n - 1));
    }
    return SectFormat.Columns[static_cast<std::size_t>(i)].Gap;
  };
  // X must start at 0, as the explicit branch adds the preceding widths and gaps to it.
  Column = TColumnExtent{};
  if (SectFormat.EqualColumns) {
    Column.Gap = gapOf(Index);
    // Three columns 720 apart in 8640 twips are (8640 - 1440) / 3 = 2400 wide and start at 0, 3120
    // and 6240.
    Column.Width = std::max(0, (textWidth - Column.Gap * (n - 1)) / n);
    Column.X = Index * (Column.Gap + Column.Width);
  } else {
    Column.Width = SectFormat.Columns[static_cast<std::size_t>(Index)].Width;
    Column.Gap = SectFormat.Columns[static_cast<std::size_t>(Index)].Gap;
    for (std::int32_t i = 0; i < Index; ++i)
      Column.X += SectFormat.Columns[static_cast<std::size_t>(i)].Width + SectFormat.Columns[static_cast<std::size_t>(i)].Gap;
  }
  // Left and Right reach half-way into the neighbouring gaps, while the outer edges of the first
  // and last column stay put. In the example above the middle column spans 2760 to 5880, where the
  // third one begins; an odd gap leaves one twip between neighbours.
  Column.Left = Column.X;
  if (Index > 0) Column.Left -= gapOf(Index - 1) / 2;
  Column.Right = Column.X + Column.Width;
  if (Index < n - 1) Column.Right += Column.Gap / 2;
}

// Scales explicit widths in proportion until they fill the text width, leaving the gaps alone.
// Widths of 2000 and 4000 with a gap of 720 in 8640 twips have 7920 to share and become 2640 and
// 5280. Each width is rounded by itself, so the sum can miss the room by a few twips.
void NormalizeColumnWidths(TSectFormat& SectFormat, const TPageParams& PageParams) {
  const std::int32_t n = SectFormat.ColumnCount;
  if (SectFormat.EqualColumns || n < 2 || n > MaxColumnCount) return;
  // Summed in 64 bits, since up to 64 entries of arbitrary size could overflow 32.
  std::int64_t widths = 0, gaps = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    widths += SectFormat.Columns[static_cast<std::size_t>(i)].Width;
    // The gap after the last column separates nothing and is left out.
    if (i < n - 1) gaps += SectFormat.Columns[static_cast<std::size_t>(i)].Gap;
  }
  if (widths + gaps == PageParams.TextWidth) return;
  // Columns without any width have nothing to scale.
  if (widths <= 0 || widths > 0x7FFFFFFF) return;
  // Gaps wider than the text leave no room, and the widths all become 0.
  const auto room = static_cast<std::int32_t>(std::max<std::int64_t>(0, PageParams.TextWidth - gaps));
  for (std::int32_t i = 0; i < n; ++i) {
    auto& w = SectFormat.Columns[static_cast<std::size_t>(i)].Width;
    w = MulDiv(w, room, static_cast<std::int32_t>(widths));
  }
}

bool SameColumns(const TSectFormat& A, const TSectFormat& B) {
  if (A.ColumnCount != B.ColumnCount || A.EqualColumns != B.EqualColumns || A.ColumnSpacing != B.ColumnSpacing)
    return false;
  // Equal columns ignore the explicit entries, so leftover widths there make no difference.
  if (A.EqualColumns) return true;
  const std::int32_t n = std::clamp(A.ColumnCount, 0, MaxColumnCount);
  for (std::int32_t i = 0; i < n; ++i) {
    const TColumnExtent& a = A.Columns[static_cast<std::size_t>(i)];
    const TColumnExtent& b = B.Columns[static_cast<std::size_t>(i)];
    if (a.Width != b.Width || a.Gap != b.Gap) return false;
  }
  return true;
}

void ExpandColumnWidths(TSectFormat& SectFormat, const TPageParams& Page) {
  const std::int32_t n = SectFormat.ColumnCount;
  if (n < 2 || n > MaxColumnCount) return;
  // The copy is switched to equal columns to make GetColumnExtent compute the widths instead of
  // reading them, and it stays unchanged while the entries of SectFormat are overwritten.
  TSectFormat equal = SectFormat;
  equal.EqualColumns = 1;
  for (std::int32_t i = 0; i < n; ++i) {
    TColumnExtent column;
    GetColumnExtent(equal, Page, i, column);
    TColumnExtent& entry = SectFormat.Columns[static_cast<std::size_t>(i)];
    entry.Width = column.Width;
    entry.Gap = column.Gap;
  }
}

void SetColumnPresets(TColumnPresets& Presets, const TPageParams& Page) {
  static constexpr std::int32_t gap = 720;
  for (int i = 0; i < ColumnPresetCount; ++i) {
    TSectFormat& f = Presets[static_cast<std::size_t>(i)];
    f = DefaultSectFormat;
    f.ColumnCount = i == cpOne ? 1 : i == cpThree ? 3 : 2;
    f.EqualColumns = i == cpLeft || i == cpRight ? 0 : 1;
    f.ColumnSpacing = gap;
  }
  // For a text width of 8640 the room is 7920, giving columns of 2640 and 5280.
  const std::int32_t room = Page.TextWidth - gap;
  for (int i : {cpLeft, cpRight}) {
    TSectFormat& f = Presets[static_cast<std::size_t>(i)];
    f.Columns[0].Width = i == cpLeft ? room / 3 : room * 2 / 3;
    f.Columns[0].Gap = gap;
    f.Columns[1].Width = i == cpLeft ? room * 2 / 3 : room / 3;
  }
}

TSection::TSection(TDoc* Doc) : Doc(Doc) { SetDefaults(); }

TSection::~TSection() = default;

// Resets settings only: paragraph bounds, header and footer slots, NoEndnotesHere and FullySaved
// keep their values.
void TSection::SetDefaults() {
  SectFormat = DefaultSectFormat;
  InitPageParams(PageParams);
  PageNumberFormat = pnDecimal;
  PageNumberStart = -1;
  FootnoteSettings = TNoteSettings{npBottomOfPage, nnArabic, 1, nrContinuous};
  EndnoteSettings = TNoteSettings{npEndOfDocument, nnLowerRoman, 1, nrContinuous};
}

// Copies settings but not identity: the document, number, paragraph bounds, header and footer
// fields and pagination results remain those of this section.
void TSection::Assign(const TSection& Other) {
  SectFormat = Other.SectFormat;
  PageParams = Other.PageParams;
  PageNumberFormat = Other.PageNumberFormat;
  PageNumberStart = Other.PageNumberStart;
  FootnoteSettings = Other.FootnoteSettings;
  EndnoteSettings = Other.EndnoteSettings;
  NoEndnotesHere = Other.NoEndnotesHere;
  FullySaved = Other.FullySaved;
}

void TSection::GetColumnExtent(const TPageParams& Page, std::int32_t Index, TColumnExtent& Column) const {
  ::GetColumnExtent(SectFormat, Page, Index, Column);
}

TSection* FindSectionOfPar(const TList& SectionsByStart, std::int32_t Par) {
  if (SectionsByStart.Count == 0) return nullptr;
  // A binary search, which needs sections that are in order and do not overlap.
  std::int32_t lo = 0, hi = SectionsByStart.Count - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    TSection* s = SectionsByStart.Get<TSection>(mid);
    if (Par < s->FirstPar) {
      hi = mid - 1;
    } else if (Par > s->LastPar) {
      lo = mid + 1;
    } else {
      return s;
    }
  }
  return SectionsByStart.Get<TSection>(SectionsByStart.Count - 1);
}

// The start of Range is not looked at, so a section lying wholly before the range gives true as
// well.
bool SectionEndsWithin(const TSection& Section, const TFragment& Range, std::int32_t EndParLength) {
  if (Section.LastPar < Range.EndPos.Par) return true;
  return Section.LastPar == Range.EndPos.Par && Range.EndPos.Offset >= EndParLength;
}

// Meant to be called once per further section on a format copied from the first. A value once
// unset stays unset, because it differs from any real value that follows. Break kind, spacing and
// gaps are not merged.
void MergeSectFormat(TSectFormat& Format, const TSectFormat& Other) {
  if (Format.ColumnCount != Other.ColumnCount) Format.ColumnCount = FormatUnset;
  for (std::size_t i = 0; i < Format.Columns.size(); ++i)
    if (Format.Columns[i].Width != Other.Columns[i].Width) Format.Columns[i].Width = FormatUnset;
  if (Format.LineBetween != Other.LineBetween) Format.LineBetween = FormatUnset;
  if (Format.EqualColumns != Other.EqualColumns) Format.EqualColumns = FormatUnset;
}

void FillApplyToChoices(std::int32_t Kind, const TApplyToState& State, TStrings& Strings, std::uint8_t& Default) {
  Strings.Clear();
  std::vector<std::uint8_t> codes;
  // Filters the targets in one place: a selection of the whole main text drops "selected text", a
  // note story drops both selection targets, and a repeated code is ignored.
  auto add = [&](std::uint8_t code) {
    if (code == atSelectedText && (State.WholeMainText || State.InNoteStory)) return;
    if (code == atSelectedSections && State.InNoteStory) return;
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) return;
    codes.push_back(code);
    // The object slot carries the code itself cast to a pointer, so it must not be dereferenced or
    // freed.
    Strings.AddObject(std::string(ApplyToNames[code]), reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(code)));
  };
  if (State.HasSelection && State.EditingHeaderFooter) {
    add(atThisSection);
  } else if (State.HasSelection) {
    const bool pageSetup = Kind == akPageSetup;
    // With several fragments page setup gets neither selection target, which leaves the whole
    // document as its one choice.
    if (State.FragmentCount > 1) {
      if (!pageSetup) {
        if (State.SectionCount >= 2) add(atSelectedSections);
        add(atSelectedText);
      }
    } else if (State.SectionCount <= 1) {
      add(atSelectedText);
    } else if (State.OneSection) {
      add(atSelectedText);
      add(atThisSection);
    } else {
      add(atSelectedSections);
      add(atSelectedText);
    }
  } else if (State.SectionCount > 1) {
    add(atThisSection);
  }
  add(atWholeDocument);
  if (!State.HasSelection && !State.EditingHeaderFooter && !State.CaretAtTextEnds) add(atThisPointForward);
  // The list cannot be empty here, since the whole document passes every filter. A selection
  // inside a single section turns a Default of 0 into atSelectedText; without a selection and with
  // one section 0 stands.
  if (Default == 255 || (Default == 0 && (State.HasSelection || State.SectionCount > 1))) Default = codes.front();
}
