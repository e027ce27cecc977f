/*
 * Turns character formats into measuring fonts, and stores formats as fixed-size records addressed
 * by byte offset. SelectLayoutFont derives a height through the context's conversions, has the
 * measurer make that font current and leaves the metrics in the context; widths asked for
 * afterwards refer to that selection, so selecting must come first. Formats are interned by a hash
 * index that trails the table and catches up before each search.
 */
#include "document/layout/LayoutFonts.h"

#include <cstring>

#include "core/text/FontManager.h"
#include "core/text/Kerning.h"
#include "core/ui/MessageBox.h"
#include "document/model/Par.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"

// ---------------------------------------------------------------------------
// The font layer's measurer.

struct TFontLayoutMeasurer::TImpl {
  // Owned by the measurer; the wide measurements below read whatever font was last selected into
  // it.
  HDC DC = nullptr;
  TSharedFont* Shared = nullptr;
  std::uint32_t CodePage = 1252;
  TKerningPairs* Pairs = nullptr;
  TMeasureFont Font;
};

TFontLayoutMeasurer::TFontLayoutMeasurer() : Impl(std::make_unique<TImpl>()) {
  // A null argument gives a memory context compatible with the screen.
  Impl->DC = CreateCompatibleDC(nullptr);
}

TFontLayoutMeasurer::~TFontLayoutMeasurer() {
  if (Impl->DC) DeleteDC(Impl->DC);
}

// The returned reference is to one record that the next call overwrites, so callers copy what they
// need before selecting again.
const TMeasureFont& TFontLayoutMeasurer::SelectFont(const TCharFormat& Format, std::int32_t Height) {
  TSharedFont* f = GetFontManager()->SelectSharedFont(Format, Height, Impl->DC, true, true);
  Impl->Shared = f;
  TMeasureFont& m = Impl->Font;
  m.Ascent = f->Ascent;
  m.Descent = f->Descent;
  m.Height = f->Metrics.tmHeight;
  m.InternalLeading = f->Metrics.tmInternalLeading;
  m.Widths = f->Widths;
  const TRegFont* reg = f->RegFont();
  // Without a registered font the character set counts as 0, which is ANSI_CHARSET, so bytes are
  // then measured from the cached advances.
  const std::int32_t charset = reg ? reg->Charset : 0;
  // Symbol and ANSI fonts measure their bytes from the cached advances; the
  // double-byte sets and the other 8-bit sets go through UTF-16.
  m.WideMeasure = charset != SYMBOL_CHARSET && charset != ANSI_CHARSET;
  Impl->CodePage = CodePageOfFont(Format.Font);
  return m;
}

std::int32_t TFontLayoutMeasurer::WideCharWidth(char16_t C) {
  ABC abc{};
  if (!GetCharABCWidthsW(Impl->DC, C, C, &abc)) return 0;
  // A and C are negative where a glyph overhangs its cell; abcB is unsigned and is cast so that
  // the sum stays signed.
  return abc.abcA + static_cast<std::int32_t>(abc.abcB) + abc.abcC;
}

std::int32_t TFontLayoutMeasurer::WidePairWidth(char16_t High, char16_t Low) {
  const WCHAR pair[2] = {High, Low};
  SIZE size{};
  // Both halves go in as one string, because a lone surrogate has no advance of its own.
  if (!GetTextExtentPoint32W(Impl->DC, pair, 2, &size)) return 0;
  return size.cx;
}

std::int32_t TFontLayoutMeasurer::WideByteWidth(std::uint8_t C) {
  char b = static_cast<char>(C);
  WCHAR w = 0;
  if (MultiByteToWideChar(Impl->CodePage, 0, &b, 1, &w, 1) != 1) return 0;
  return WideCharWidth(static_cast<char16_t>(w));
}

void TFontLayoutMeasurer::SelectKerning(const TCharFormat& Format, std::int32_t Height) {
  // These pairs stay current through later SelectFont calls until kerning is selected again.
  Impl->Pairs = GetKerningManager()->SelectKerningPairs(Format, Height, Impl->DC);
}

std::int32_t TFontLayoutMeasurer::Kerning(std::uint8_t First, std::uint8_t Second) {
  return Impl->Pairs ? Impl->Pairs->GetKerning(First, Second) : 0;
}

// ---------------------------------------------------------------------------
// Format records.

namespace {

// Equal hashes only nominate candidates; Find compares the bytes before accepting one.
std::uint64_t hashRecord(const void* Data) {
  // FNV-1a over the 92 bytes.
  const auto* p = static_cast<const std::uint8_t*>(Data);
  std::uint64_t h = 1469598103934665603ull;
  for (std::int32_t i = 0; i < CharFormatRecordSize; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

void TFormatRecordIndex::CatchUp(const TMemory& Table) {
  // Offsets taken from another or a longer table would point at wrong or missing records, so
  // everything is indexed afresh.
  if (Indexed != &Table || Table.Size < IndexedSize) {
    Offsets.clear();
    LastFound = LastFoundSize = -1;
    Indexed = &Table;
    IndexedSize = 0;
  }
  // Only whole records are indexed: with 92-byte records and a size of 200, offsets 0 and 92 go in
  // and IndexedSize stops at 184.
  while (IndexedSize + CharFormatRecordSize <= Table.Size) {
    Offsets.emplace(hashRecord(Table.Data + IndexedSize), IndexedSize);
    IndexedSize += CharFormatRecordSize;
  }
}

std::int32_t TFormatRecordIndex::Find(const TMemory& Table, const TCharFormat& Format) {
  CatchUp(Table);
  // The shortcut holds only while no record was added since, as a later equal record would have to
  // win.
  if (LastFound >= 0 && LastFoundSize == IndexedSize &&
      std::memcmp(Table.Data + LastFound, &Format, CharFormatRecordSize) == 0)
    return LastFound;
  std::int32_t best = -1;
  auto range = Offsets.equal_range(hashRecord(&Format));
  // The multimap keeps equal hashes in no useful order, so all candidates are scanned for the
  // highest offset.
  for (auto it = range.first; it != range.second; ++it)
    if (it->second > best && std::memcmp(Table.Data + it->second, &Format, CharFormatRecordSize) == 0)
      best = it->second;
  if (best >= 0) {
    LastFound = best;
    LastFoundSize = IndexedSize;
  }
  return best;
}

void TFormatRecordIndex::Add(const TMemory& Table, std::int32_t) { CatchUp(Table); }

std::int32_t FindFormatRecord(TMemory& Table, TFormatRecordIndex& Index, const TCharFormat& Format) {
  const std::int32_t found = Index.Find(Table, Format);
  if (found >= 0) return found;
  // Whole records only: a torn tail is never matched and is overwritten.
  const std::int32_t offset = Table.Size - Table.Size % CharFormatRecordSize;
  // Cutting a size of 200 back to 184 leaves the index valid, since IndexedSize is 184 too, and
  // the new record starts on a record boundary.
  Table.SetSize(offset);
  Table.Append(&Format, CharFormatRecordSize);
  Index.Add(Table, offset);
  return offset;
}

bool GetFormatRecord(const TMemory& Table, TCharFormat& Format, std::int32_t Offset) {
  if (Offset < 0 || Offset % CharFormatRecordSize != 0 || Offset + CharFormatRecordSize > Table.Size) return false;
  std::memcpy(&Format, Table.Data + Offset, CharFormatRecordSize);
  // Records hold sizes in layout units; a kerning threshold of 0 or less is left as stored.
  Format.Size = UnscaleLayoutX(Format.Size);
  if (Format.Kerning > 0) Format.Kerning = UnscaleLayoutX(Format.Kerning);
  return true;
}

// ---------------------------------------------------------------------------
// The context.

std::int32_t TLayoutContext::TwipsToLayoutPixels(std::int64_t T) const {
  const std::int64_t n = T * LayoutPpi;
  // The magnitude is rounded and the sign put back, so both directions mirror each other: at 96
  // ppi, 8 twips give 1 pixel and -8 give -1.
  return static_cast<std::int32_t>(n >= 0 ? DivRoundHalfUp(n, 1440) : -DivRoundHalfUp(-n, 1440));
}

std::int32_t TLayoutContext::LayoutPixelsToTwips(std::int64_t Px) const {
  const std::int64_t n = Px * 1440;
  // A resolution of 0 or less would break the division, so 96 stands in.
  const std::int64_t ppi = LayoutPpi > 0 ? LayoutPpi : 96;
  return static_cast<std::int32_t>(n >= 0 ? DivRoundHalfUp(n, ppi) : -DivRoundHalfUp(-n, ppi));
}

std::int32_t TLayoutContext::FontSizeToLayoutHeight(std::int32_t HalfPoints) const {
  // An inch has 144 half-points: size 24 at 96 ppi gives 16, returned as -16 because a negative
  // height means the em height. Negative sizes count as 0.
  return -static_cast<std::int32_t>(DivRoundHalfUp(static_cast<std::int64_t>(HalfPoints < 0 ? 0 : HalfPoints) * LayoutPpi, 144));
}

std::int32_t TLayoutContext::FontSizeToPixelHeight(std::int32_t HalfPoints) const {
  const auto h = static_cast<std::int32_t>(
      DivRoundHalfUp(static_cast<std::int64_t>(HalfPoints < 0 ? 0 : HalfPoints) * ZoomedPpiY, 144));
  // Tiny text keeps an em of at least 3 pixels: size 2 at 96 ppi rounds to 1 and becomes -3.
  return -(h < 3 ? 3 : h);
}

std::int32_t TLayoutContext::InternFormat(const TCharFormat& Format) {
  // The offset is meaningful only for the table in use at the time, the document's or the private
  // one.
  return FindFormatRecord(FormatTable ? *FormatTable : OwnFormatTable, FormatIndex, Format);
}

bool TLayoutContext::FetchFormat(TCharFormat& Format, std::int32_t Offset) const {
  return GetFormatRecord(FormatTable ? *FormatTable : OwnFormatTable, Format, Offset);
}

void SelectLayoutFont(TLayoutContext& Context, const TCharFormat& Format, std::uint8_t Flags) {
  const bool smallCaps = Format.SmallCaps != 0 && Format.SmallCaps != FormatUnset;
  std::int32_t size = Format.Size;
  if ((Flags & lfSmallCaps) && smallCaps) size = PercentOf(size, 80);
  auto heightOf = [&](std::int32_t S) {
    return (Flags & lfZoomedHeight) ? Context.FontSizeToPixelHeight(S) : Context.FontSizeToLayoutHeight(S);
  };
  std::int32_t height = heightOf(size);
  const TMeasureFont* font = &Context.Measurer->SelectFont(Format, height);
  // Taken before any script font is selected, so a sub- or superscript keeps the ascent and
  // descent of the unreduced font.
  Context.FontAscent = font->Ascent;
  Context.FontDescent = font->Descent;
  if ((Flags & lfScript) && Format.Script != 0 && Format.Script != FormatUnset) {
    // Small capitals and script combine in one step from the full size, avoiding a second
    // rounding: 24 gives 12.48, hence 12.
    const std::int32_t reduced = ((Flags & lfSmallCaps) && smallCaps)
                                     ? static_cast<std::int32_t>(DivRoundHalfUp(static_cast<std::int64_t>(Format.Size) * 5200, 10000))
                                     : PercentOf(Format.Size, 65);
    height = heightOf(reduced);
    font = &Context.Measurer->SelectFont(Format, height);
  }
  Context.Font = font;
  Context.KerningActive = false;
  // The threshold is tested against the format's full size, while the pairs are fetched at the
  // height finally chosen.
  if ((Flags & lfKerning) && Format.Kerning > 0 && Format.Size >= Format.Kerning) {
    Context.Measurer->SelectKerning(Format, height);
    Context.KerningActive = true;
  }
}
