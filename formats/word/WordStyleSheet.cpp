// The font table and the style sheet of the Word 97 writer: fonts and styles
// numbered for the save, the three character styles every file carries, and
// each style's property lists against its base style.
#include <algorithm>

#include "core/text/FontManager.h"
#include "core/utils/Locale.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Styles.h"
#include "files/ImportServices.h"
#include "formats/word/WordWriterState.h"

namespace {

// Numbers 0 to 14 are reserved: styles with built-in ids 0 to 9 may take their own number, 10 to
// 12 go to the three character styles, and 13 and 14 come out as empty entries.
constexpr std::int32_t firstUserIstd = 15;
constexpr std::int32_t istdDefaultParagraphFont = 10, istdFootnoteRefStyle = 11, istdEndnoteRefStyle = 12;

// What a reader starts a style without a base from.
TCharFormat rootChar() {
  TCharFormat f = DefaultCharFormat;
  f.Size = 20;
  f.Language = LanguageFromPrimary(0x409);
  return f;
}

TParFormat rootPar() {
  TParFormat f = DefaultParFormat;
  f.WidowControl = 1;
  f.TabTable = FormatUnset;
  return f;
}

void putName(TWordOut& o, const std::u16string& Name) {
  o.U16(static_cast<std::uint32_t>(Name.size()));
  for (const char16_t ch : Name) o.U16(ch);
  o.U16(0);
}

std::u16string widen(const std::string& Text) {
  std::u16string w;
  AnsiToWideCP(Text, DefaultCodePage, w);
  return w;
}

}  // namespace

void TWordWriter::NumberFonts() {
  TFontManager* fm = GetFontManager();
  const std::int32_t times = fm->TimesFont >= 0 ? fm->TimesFont : fm->FindOrAddFont("Times New Roman", 0, false);
  const std::int32_t symbol = fm->SymbolFont >= 0 ? fm->SymbolFont : fm->FindOrAddFont("Symbol", 2, false);
  // The used fonts and the fonts symbol fields name, in registry order (a
  // symbol field may register its font, so before the numbers are sized).
  std::vector<bool> used = Ctx.UsedFonts;
  for (std::int32_t i = 0; Doc.Fields && i < Doc.Fields->Count; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode || f->FieldType != ftSymbol) continue;
    std::u16string name;
    ParseSymbolInstruction(f->Instruction, name);
    if (name.empty()) continue;
    std::string face;
    WideToUtf8(name, face);
    // A font the registry does not know yet joins it as a symbol font.
    std::int32_t font = fm->IndexOfFont(face);
    if (font < 0) font = fm->FindOrAddFont(face, 2, false);
    if (font < 0) continue;
    if (static_cast<std::size_t>(font) >= used.size()) used.resize(static_cast<std::size_t>(font) + 1);
    used[static_cast<std::size_t>(font)] = true;
  }
  FontNumbers.assign(static_cast<std::size_t>(std::max(fm->Fonts.Count, 0)), -1);
  WrittenFonts.clear();
  // A font outside the registry or already numbered is passed over, so a font gets one number,
  // equal to its place in WrittenFonts. With times 4, symbol 2 and a default font of 4, font 4
  // gets 0, font 2 gets 1 and the third call changes nothing.
  auto number = [&](std::int32_t font) {
    if (font < 0 || font >= fm->Fonts.Count || FontNumbers[static_cast<std::size_t>(font)] >= 0) return;
    FontNumbers[static_cast<std::size_t>(font)] = static_cast<std::int32_t>(WrittenFonts.size());
    WrittenFonts.push_back(font);
  };
  // Times comes first so that it holds number 0, which FontNumber gives for a font it cannot
  // place.
  number(times);
  number(symbol);
  number(DefaultCharFormat.Font);  // the standard font of the style sheet
  for (std::size_t f = 0; f < used.size(); ++f)
    if (used[f]) number(static_cast<std::int32_t>(f));
}

// Gives 0, the first written font, both for an index out of range and for a font left at -1.
// NumberFonts has to run first, since an empty FontNumbers turns each font into 0.
std::int32_t TWordWriter::FontNumber(std::int32_t Font) const {
  if (Font < 0 || Font >= static_cast<std::int32_t>(FontNumbers.size())) return 0;
  return std::max(FontNumbers[static_cast<std::size_t>(Font)], 0);
}

void TWordWriter::WriteFontTable() {
  TWordOut o{Table()};
  const std::uint32_t fc = o.Pos();
  o.U32(static_cast<std::uint32_t>(WrittenFonts.size()));
  TFontManager* fm = GetFontManager();
  for (const std::int32_t number : WrittenFonts) {
    const TRegFont* font = fm->GetFont(number);
    // The name the document knows the font by (not the family that stands
    // in for it on this system).
    const std::string face = font ? font->Name : std::string();
    std::u16string name = widen(face);
    // The length byte below must hold 2 * size + 41: 100 characters give 241, while 108 would give
    // 257 and overflow it.
    if (name.size() > 100) name.resize(100);
    // 41 is what follows this byte besides the name: 3 zeros, the character set, 35 zeros and the
    // 2-byte terminator.
    o.U8(static_cast<std::uint32_t>(2 * name.size() + 41));
    o.Zeros(3);
    o.U8(font ? static_cast<std::uint32_t>(font->Charset) : 0);  // chs
    o.Zeros(35);
    for (const char16_t ch : name) o.U16(ch);
    o.U16(0);
  }
  SetFcLcb(0x112, fc, o.Pos() - fc);
}

void TWordWriter::NumberStyles() {
  const TStyleList& styles = *Doc.Styles;
  const std::int32_t n = styles.Count();
  Istds.assign(static_cast<std::size_t>(n), -1);
  ResolvedChar.assign(static_cast<std::size_t>(n), DefaultCharFormat);
  ResolvedPar.assign(static_cast<std::size_t>(n), DefaultParFormat);
  std::vector<bool> taken(firstUserIstd, false);
  for (std::int32_t i = 0; i < n; ++i) {
    const TStyle* s = styles.GetStyle(i);
    // The first style with a built-in id from 0 to 9 takes that number; a second one with the same
    // id stays at -1 for the next pass.
    if (s->BuiltInId >= 0 && s->BuiltInId <= 9 && !taken[static_cast<std::size_t>(s->BuiltInId)]) {
      Istds[static_cast<std::size_t>(i)] = s->BuiltInId;
      taken[static_cast<std::size_t>(s->BuiltInId)] = true;
    }
  }
  // Styles left over are numbered from 15 in list order: built-in ids 0, 1, -1 and 1 become 0, 1,
  // 15 and 16, and Cstd is then 17.
  std::int32_t next = firstUserIstd;
  for (std::int32_t i = 0; i < n; ++i)
    if (Istds[static_cast<std::size_t>(i)] < 0) Istds[static_cast<std::size_t>(i)] = next++;
  // One past the highest number and at least 15, so the fixed character styles have their slots
  // even when no style is numbered from 15 up.
  Cstd = std::max(firstUserIstd, next);
  for (std::int32_t i = 0; i < n; ++i) {
    const TStyle* s = styles.GetStyle(i);
    ResolveStyleFormat(*s, &ResolvedChar[static_cast<std::size_t>(i)], &ResolvedPar[static_cast<std::size_t>(i)], 0);
    ResolvedPar[static_cast<std::size_t>(i)].StyleIndex = i;
  }
}

std::int32_t TWordWriter::IstdOfStyle(std::int32_t StyleIndex) const {
  if (StyleIndex < 0 || StyleIndex >= static_cast<std::int32_t>(Istds.size())) return 0;
  return Istds[static_cast<std::size_t>(StyleIndex)];
}

// The result is a reference: into ResolvedChar, good until NumberStyles fills it again, or to the
// static default for an index out of range.
const TCharFormat& TWordWriter::StyleChar(std::int32_t StyleIndex) const {
  static const TCharFormat none = DefaultCharFormat;
  if (StyleIndex < 0 || StyleIndex >= static_cast<std::int32_t>(ResolvedChar.size())) return none;
  return ResolvedChar[static_cast<std::size_t>(StyleIndex)];
}

const TParFormat& TWordWriter::StylePar(std::int32_t StyleIndex) const {
  static const TParFormat none = DefaultParFormat;
  if (StyleIndex < 0 || StyleIndex >= static_cast<std::int32_t>(ResolvedPar.size())) return none;
  return ResolvedPar[static_cast<std::size_t>(StyleIndex)];
}

void TWordWriter::WriteStyleSheet() {
  TWordOut o{Table()};
  o.PadTo(512);
  const std::uint32_t fc = o.Pos();
  // The 20 bytes after this field are six 16-bit values, three font numbers and two zero bytes (12
  // + 6 + 2).
  o.U16(20);  // cbStshi
  o.U16(static_cast<std::uint32_t>(Cstd));
  o.U16(10);   // cbSTDBaseInFile
  o.U16(1);    // flags
  o.U16(105);  // stiMaxWhenSaved
  o.U16(15);   // istdMaxFixedWhenSaved
  o.U16(3);    // nVerBuiltInNamesWhenSaved
  // The standard fonts (ASCII, East Asian, other): text whose styles name no
  // font is in the default font.
  const std::uint32_t standard = static_cast<std::uint32_t>(FontNumber(rootChar().Font));
  for (int k = 0; k < 3; ++k) o.U16(standard);
  o.Zeros(2);

  const TStyleList& styles = *Doc.Styles;
  std::vector<std::int32_t> styleOfIstd(static_cast<std::size_t>(Cstd), -1);
  for (std::size_t i = 0; i < Istds.size(); ++i) styleOfIstd[static_cast<std::size_t>(Istds[i])] = static_cast<std::int32_t>(i);

  // One entry: the STD and its property lists; Lists are the UPXs in order.
  auto entry = [&](std::uint32_t Sti, bool BuiltIn, std::uint32_t Sgc, std::uint32_t Base, std::uint32_t Next,
                   const std::u16string& Name, const std::vector<std::string>& Lists) {
    const std::size_t at = o.Pos();
    o.U16(0);  // cbStd, patched
    const std::size_t stdStart = o.Pos();
    o.U16(BuiltIn ? (Sti | 0x4000) : 4094);
    // The low 4 bits hold the kind and the upper 12 the base: a paragraph style (1) on base 15
    // gives 241, and base 4095 means none. The next field packs the following style and the number
    // of lists in the same way.
    o.U16(Sgc + 16 * Base);
    o.U16(16 * Next + static_cast<std::uint32_t>(Lists.size()));
    o.U16(0);  // bchUpe, patched
    o.U16(0);
    putName(o, Name);
    for (const std::string& upx : Lists) {
      // Lists start at an even offset from the start of the entry, not of the stream. The padding
      // byte is left out of a list's stated size but counts in the entry's length.
      if ((o.Pos() - stdStart) & 1) o.U8(0);
      o.U16(static_cast<std::uint32_t>(upx.size()));
      o.Bytes(upx);
    }
    if ((o.Pos() - stdStart) & 1) o.U8(0);
    const std::uint32_t cb = static_cast<std::uint32_t>(o.Pos() - stdStart);
    PutWordU16(Table(), at, cb);
    PutWordU16(Table(), stdStart + 6, cb);
  };
  auto charOnly = [&](const TCharFormat& F) {
    std::string chpx;
    BuildChpx(F, chpx);
    return chpx;
  };

  // A style's number is its position in the sheet, so each pass must write exactly one entry, if
  // only an empty one.
  for (std::int32_t istd = 0; istd < Cstd; ++istd) {
    const std::int32_t index = styleOfIstd[static_cast<std::size_t>(istd)];
    if (istd == istdDefaultParagraphFont) {
      entry(65, true, 2, 4095, istdDefaultParagraphFont, u"Default Paragraph Font", {std::string()});
      continue;
    }
    if (istd == istdFootnoteRefStyle || istd == istdEndnoteRefStyle) {
      const bool foot = istd == istdFootnoteRefStyle;
      entry(foot ? 38 : 42, true, 2, istdDefaultParagraphFont, static_cast<std::uint32_t>(istd),
            foot ? u"Footnote Reference" : u"Endnote Reference",
            {charOnly(foot ? Doc.FootnoteRefFormat : Doc.EndnoteRefFormat)});
      continue;
    }
    if (index < 0) {
      o.U16(0);  // an empty entry
      continue;
    }
    const TStyle* s = styles.GetStyle(index);
    const bool builtIn = s->BuiltInId >= 0 && s->BuiltInId <= 90;
    // A base that is out of range or the style itself counts as none: the differences are then
    // taken against the root formats and 4095 is written. A next style out of range becomes the
    // style itself.
    const std::int32_t base = s->BasedOn >= 0 && s->BasedOn < styles.Count() && s->BasedOn != index ? s->BasedOn : -1;
    const std::int32_t next = s->NextStyle >= 0 && s->NextStyle < styles.Count() ? s->NextStyle : index;
    const TParFormat& ownPar = StylePar(index);
    const TCharFormat& ownChar = StyleChar(index);
    const TParFormat basePar = base >= 0 ? StylePar(base) : rootPar();
    const TCharFormat baseChar = base >= 0 ? StyleChar(base) : rootChar();
    TParFormat diffPar = ownPar;
    SubtractParFormat(diffPar, basePar);
    // NumberStyles gave each format its own style index, which would remain as a difference; the
    // number goes to BuildPapx as istd instead.
    diffPar.StyleIndex = FormatUnset;
    diffPar.InTable = FormatUnset;
    // The style's own list is written with it.
    if (s->HasList()) {
      diffPar.List = ownPar.List;
      diffPar.ListLevel = ownPar.ListLevel != FormatUnset ? ownPar.ListLevel : 0;
    }
    std::string papx;
    BuildPapx(diffPar, ownPar, basePar, true, istd, papx);
    TCharFormat diffChar = ownChar;
    SubtractCharFormat(diffChar, baseChar);
    diffChar.CharStyle = FormatUnset;
    std::u16string name = widen(s->Name);
    // The paragraph list goes before the character list. Ids up to 90 count as built in here,
    // though NumberStyles gives a fixed number just to 0 to 9.
    entry(builtIn ? static_cast<std::uint32_t>(s->BuiltInId) : 0, builtIn, 1,
          base >= 0 ? static_cast<std::uint32_t>(IstdOfStyle(base)) : 4095,
          static_cast<std::uint32_t>(IstdOfStyle(next)), name, {papx, charOnly(diffChar)});
  }
  SetFcLcb(0xA2, fc, o.Pos() - fc);
}
