// The Word document reader's formatting: the font table, the style sheet,
// list definitions, the property pages with their property lists, the
// property modifiers of characters, paragraphs, table rows, sections and
// pictures, the section descriptors and the table rows.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/texts/UITexts.h"
#include "core/utils/Locale.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/Tabs.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "formats/word/WordReaderState.h"
#include "platform/nls/CodePages.h"

namespace {

// This value means "not said here". A property list fills the fields it names and leaves the
// others unset, and the overlay functions pass over unset fields. Zero could not serve, because it
// is a real setting, such as bold switched off by a run inside a bold style.
constexpr std::int32_t unset = FormatUnset;

bool isSet(std::int32_t V) { return V != unset; }

// Toggle fields of the character format (bold ... engrave).
bool isToggle(int Field) {
  // The numbers are positions in the field order of TCharFormat and must follow it. A toggle left
  // out here would reach the document as a raw 128 or 129 instead of being resolved against its
  // base.
  return Field == 2 || Field == 3 || Field == 4 || Field == 5 || (Field >= 9 && Field <= 14);
}

// Resolves 128 (as the base) and 129 (the opposite of the base) of a toggle.
std::int32_t resolveToggle(std::int32_t V, std::int32_t Base) {
  if (V == 128) return Base;
  // A base other than 1 counts as off, so 129 over a bold base gives 0, and over a plain base
  // gives 1.
  if (V == 129) return Base == 1 ? 0 : 1;
  return V;
}

// Overlays the set fields of Over on Base, toggles resolved against Base.
void overlayChar(TCharFormat& Base, const TCharFormat& Over) {
  // Base is changed in place and field by field, so each toggle is resolved against the value the
  // base had before. An unset base field counts as off: 129 over it becomes 1 and 128 becomes 0.
  // Fields that are no toggles are simply replaced.
  for (int f = 0; f < CharFormatFieldCount; ++f) {
    const std::int32_t v = Over.Field(f);
    if (!isSet(v)) continue;
    Base.Field(f) = isToggle(f) ? resolveToggle(v, Base.Field(f) == 1 ? 1 : 0) : v;
  }
}

// No field is treated as a toggle here, so a set field replaces the base's value as it stands.
void overlayPar(TParFormat& Base, const TParFormat& Over) {
  for (int f = 0; f < ParFormatFieldCount; ++f)
    if (isSet(Over.Field(f))) Base.Field(f) = Over.Field(f);
}

// Underline kinds kept as they are; others become single.
std::int32_t underlineKind(std::int32_t K) {
  switch (K) {
    case 0: case 1: case 2: case 3: case 4: case 6: case 7: case 9: case 10: case 11: case 20: case 23: case 25:
    case 26: case 27: case 39: case 43: case 55:
      return K;
    // Kind 0 is among the kept ones, so text without underline stays that way, while a kind not
    // listed, such as 5, still shows as underlined.
    default: return 1;
  }
}

// The one-byte modifier codes of the older layout, as the two-byte codes of
// the same meaning (0: not read).
std::uint16_t codeOfOld(std::uint8_t Code) {
  switch (Code) {
    case 2: return 0x4600;
    case 5: return 0x2403;
    case 7: return 0x2405;
    case 8: return 0x2406;
    case 9: return 0x2407;
    case 12: return 0xC63E;  // list description, handled apart
    case 13: return 0x263F;  // list level of the description
    case 15: return 0xC60D;
    case 16: return 0x840E;
    case 17: return 0x840F;
    case 19: return 0x8411;
    case 20: return 0x6412;
    case 21: return 0xA413;
    case 22: return 0xA414;
    case 23: return 0xC615;
    case 24: return 0x2416;
    case 25: return 0x2417;
    case 44: return 0x242A;
    case 51: return 0x2431;
    case 65: return 0x0800;
    case 68: return 0x6A03;
    case 71: return 0x0806;
    case 74: return 0x6A09;
    case 75: return 0x080A;
    case 80: return 0x4A30;
    // The seven codes run in step with their two-byte forms, so one offset serves them all: 87
    // becomes 0x0835 + 2 = 0x0837, which ApplyCharModifier takes as strike.
    case 85: case 86: case 87: case 88: case 89: case 90: case 91: return static_cast<std::uint16_t>(0x0835 + (Code - 85));
    case 93: return 0x4A4F;
    case 94: return 0x2A3E;
    case 96: return 0x8840;
    case 97: return 0x486D;
    case 98: return 0x2A42;
    case 99: return 0x4A43;
    case 101: return 0x4845;
    case 104: return 0x2A48;
    case 107: return 0x484B;
    case 117: return 0x0855;
    case 118: return 0x0856;
    case 120: return 0xCE01;
    case 136: return 0xF203;
    case 137: return 0xF204;
    case 138: return 0x3005;
    case 142: return 0x3009;
    case 143: return 0x300A;
    case 144: return 0x500B;
    case 145: return 0x900C;
    case 147: return 0x300E;
    case 150: return 0x3011;
    case 151: return 0x3012;
    case 153: return 0x3014;  // header/footer flags
    case 156: return 0xB017;
    case 157: return 0xB018;
    case 158: return 0x3019;
    case 161: return 0x501C;
    case 162: return 0x301D;
    case 164: return 0xB01F;
    case 165: return 0xB020;
    case 166: return 0xB021;
    case 167: return 0xB022;
    case 168: return 0x9023;
    case 169: return 0x9024;
    case 182: return 0x5400;
    case 183: return 0x9601;
    case 184: return 0x9602;
    case 185: return 0x3403;
    case 186: return 0x3404;
    case 187: return 0xD605;
    case 188: return 0xD606;
    case 189: return 0x9407;
    case 190: return 0xD608;
    case 191: return 0xD609;
    case 194: return 0x7621;
    case 195: return 0x5622;
    case 196: return 0x7623;
    default: return 0;
  }
}

// Operand lengths of the one-byte codes; 255 variable (a count byte), 254
// the tab modifier, 253 a 16-bit count.
std::uint8_t oldOperandLength(std::uint8_t Code) {
  // The lengths leave out the code byte, which ModifierLength adds. Codes that codeOfOld does not
  // translate need a right length too: walkModifiers steps over them by it, and a wrong one would
  // make it take operand bytes for the next code.
  static const std::uint8_t lengths[256] = {
      // 0-19
      0, 0, 2, 255, 1, 1, 1, 1, 1, 1, 1, 1, 255, 1, 1, 255, 2, 2, 2, 2,
      // 20-39
      4, 2, 2, 254, 1, 1, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2,
      // 40-59
      2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 1, 1, 255, 1, 1, 1, 1, 1, 1, 2,
      // 60-79
      2, 1, 1, 1, 1, 1, 1, 1, 255, 2, 4, 1, 2, 3, 255, 1, 1, 1, 1, 1,
      // 80-99
      2, 255, 255, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 3, 2, 2, 1, 1,
      // 100-119
      1, 1, 1, 255, 1, 255, 255, 2, 255, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,
      // 120-139
      255, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 255, 1, 1, 3, 3, 1, 1,
      // 140-159
      2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1,
      // 160-179
      2, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
      // 180-199
      1, 1, 2, 2, 2, 1, 1, 12, 253, 2, 253, 255, 4, 5, 4, 2, 4, 2, 2, 5,
      // 200-219
      4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
      // 220-255
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
      1, 1};
  return lengths[Code];
}

// A signed operand of its own size (1, 2 or 4 bytes).
std::int32_t operandValue(TWordBytes Op) {
  // Two and four bytes come back signed, but a single byte comes back as 0 to 255. A caller that
  // needs a signed byte has to extend it itself, as the raised-text modifier does, and one that
  // needs an unsigned word has to mask with 0xFFFF. An operand of three bytes gives its first two,
  // and an empty one gives 0.
  if (Op.Size >= 4) return Op.S32(0);
  if (Op.Size >= 2) return Op.S16(0);
  if (Op.Size == 1) return Op.U8(0);
  return 0;
}

}  // namespace

std::int32_t TWordReader::DefaultLanguage() const { return LanguageFromPrimary(fib.Lid); }

// Indices 1 to 16 are looked up in the palette. Index 0 and those above 16 give the automatic
// colour, so an odd index from a file cannot read past the palette.
std::int32_t TWordReader::ColorOfIco(std::int32_t Ico) const {
  if (Ico >= 1 && Ico <= 16) return HighlightPalette[Ico];
  return AutoColor;
}

// Turns the file's font number into the font manager's. It depends on ReadFonts having filled
// fontMap; before that, and for a number outside the table, the default font is the answer.
std::int32_t TWordReader::FontOfIndex(std::int32_t Index) const {
  if (Index >= 0 && Index < static_cast<std::int32_t>(fontMap.size())) return fontMap[static_cast<std::size_t>(Index)];
  return c.DefaultCharFormat.Font;
}

// ---- fonts -----------------------------------------------------------------------------------

void TWordReader::ReadFonts() {
  TFontManager* fm = GetFontManager();
  const TWordBytes t = TableBytes(wtSttbfffn);
  if (t.Size == 0) return;
  // Each call appends one entry to fontMap and one to fontCharsets, even when the name is empty or
  // the font can't be added. Both vectors therefore stay in step with each other and with the
  // file's font numbers, which FontOfIndex and BuildCharState rely on.
  auto addFont = [&](const std::u16string& Name, std::uint32_t Alt, std::uint8_t Charset) {
    const std::u16string main = Name.substr(0, Name.find(u'\0'));
    std::string chosen = WideToAnsi(main, DefaultCodePage);
    // Alt is the character position of a second name inside the same string. That name is taken
    // when the first font isn't known to the font manager, the position lies inside the string and
    // the second name isn't empty.
    if (Alt != 0 && Alt < Name.size() && fm->IndexOfFont(chosen) < 0) {
      std::u16string alt = Name.substr(Alt);
      alt = alt.substr(0, alt.find(u'\0'));
      if (!alt.empty()) chosen = WideToAnsi(alt, DefaultCodePage);
    }
    std::int32_t font = chosen.empty() ? -1 : fm->FindOrAddFont(chosen, Charset, IsCharsetVariantFontName(chosen));
    if (font < 0) font = c.DefaultCharFormat.Font;
    fontMap.push_back(font);
    fontCharsets.push_back(Charset);
  };
  if (w97) {
    const std::uint32_t count = t.U16(0);
    std::uint64_t at = 4;
    for (std::uint32_t i = 0; i < count && at < t.Size; ++i) {
      const std::uint32_t cb = t.U8(at);
      const TWordBytes ffn = t.Sub(at + 1, cb);
      std::u16string name;
      if (cb > 40) {
        // The name starts at byte 39 of the entry in two-byte characters, and the smaller bound
        // keeps the last one inside it. With cb = 60 the bounds are 20 / 2 + 1 = 11 and 21 / 2 =
        // 10, so 10 characters are read, from bytes 39 to 58.
        const std::uint64_t chars = std::min<std::uint64_t>((cb - 40) / 2 + 1, (cb - 39) / 2);
        for (std::uint64_t k = 0; k < chars; ++k) {
          const char16_t ch = static_cast<char16_t>(ffn.U16(39 + 2 * k));
          name += ch;
        }
      }
      addFont(name, cb >= 5 ? ffn.U8(4) : 0, cb >= 4 ? ffn.U8(3) : 0);
      // The length byte doesn't count itself, hence the extra 1. The step uses the stored length
      // and not what was read from the entry, so an entry too short to hold a name still leads to
      // the next one.
      at += 1 + std::uint64_t(cb);
    }
  } else {
    std::uint64_t at = 2;
    while (at < t.Size) {
      const std::uint32_t cb = t.U8(at);
      if (cb == 0) break;
      const TWordBytes ffn = t.Sub(at + 1, cb);
      std::string bytes;
      // In the older layout the name follows five bytes of header and has one byte per character.
      // It is widened so that both layouts can go through addFont, which expects the second name's
      // position in characters.
      for (std::uint64_t k = 5; k < cb; ++k) bytes += static_cast<char>(ffn.U8(k));
      addFont(Widen(bytes), cb >= 5 ? ffn.U8(4) : 0, cb >= 4 ? ffn.U8(3) : 0);
      at += 1 + std::uint64_t(cb);
    }
  }
}

// ---- style sheet -----------------------------------------------------------------------------

void TWordReader::ReadStyles() {
  const TWordBytes sheet = TableBytes(wtStshf);
  auto owned = std::make_unique<TStyleList>(&doc);
  owned->Refs = &doc.Refs;
  baseChar = c.DefaultCharFormat;
  baseChar.Size = 20;
  baseChar.Language = DefaultLanguage();
  // Text whose styles name no font is in the sheet's standard font (ftcAsci
  // of the sheet's header), else in the first font of the font table.
  std::int32_t standardFont = 0;
  if (sheet.Size >= 2 && sheet.U16(0) >= 14 && sheet.Has(2 + 12, 2)) standardFont = sheet.U16(2 + 12);
  // The lookup goes through fontMap, so the font table has to be read before the style sheet.
  // Otherwise the base font, and with it each style that names no font, would be the default one.
  baseChar.Font = FontOfIndex(standardFont);
  effChar.clear();
  effPar.clear();
  styleOfIstd.clear();
  charStyleOfIstd.clear();
  if (sheet.Size >= 2) {
    // The new list has to be in place before the styles are read, because ReadStyleKind puts
    // paragraph styles straight into doc.Styles. The document owns the list, so the old one is
    // deleted and the new one released to it.
    delete doc.Styles;
    doc.Styles = owned.release();
    ReadStyleKind(sheet, 1);
    ReadStyleKind(sheet, 2);
  } else {
    delete doc.Styles;
    doc.Styles = owned.release();
  }
  TStyleList& pars = *doc.Styles;
  // Without a single paragraph style the lookups by style number would have nothing to fall back
  // on. One Normal style is added with one entry each in effPar and effChar, so that index 0, the
  // answer of StyleOfIstd for unknown numbers, is valid.
  if (pars.Count() == 0) {
    GetStyleManager()->AddNormalStyle(pars);
    TParFormat p = c.DefaultParFormat;
    p.StyleIndex = 0;
    effPar.push_back(p);
    effChar.push_back(baseChar);
  }
  c.StyleFormatsAreDeltas = false;
}

// Reads the styles of one kind, 1 for paragraph and 2 for character styles, in three steps. It
// first collects names and raw property lists, then works out each format after that of its base,
// then stores the results. The steps can't be merged, because a style may be based on one, or be
// followed by one, that comes later in the sheet.
void TWordReader::ReadStyleKind(TWordBytes Sheet, int Kind) {
  const std::uint32_t cbStshi = Sheet.U16(0);
  const TWordBytes stshi = Sheet.Sub(2, cbStshi);
  const std::uint32_t cstd = stshi.U16(0);
  const std::uint32_t cbBase = stshi.U16(2);
  struct TRaw {
    std::int32_t Istd;
    TWordBytes Std;
    std::int32_t Base, Next;
    TWordBytes Papx, Chpx;
  };
  std::vector<TRaw> raws;
  std::vector<std::int32_t>& indexOf = Kind == 1 ? styleOfIstd : charStyleOfIstd;
  // Each slot starts as -1 and stays so for empty slots and styles of the other kind, so a
  // reference to one of those is seen as no style.
  indexOf.assign(cstd, -1);
  TStyleList& list = Kind == 1 ? *doc.Styles : *c.FileStyles;
  std::uint64_t at = 2 + std::uint64_t(cbStshi);
  for (std::uint32_t istd = 0; istd < cstd; ++istd) {
    if (at + 2 > Sheet.Size) break;
    const std::uint32_t cbStd = Sheet.U16(at);
    // A style cut short by the end of the sheet ends it (files of other
    // writers give the sheet a length that leaves out its last bytes).
    if (!Sheet.Has(at + 2, cbStd)) break;
    const TWordBytes std_ = Sheet.Sub(at + 2, cbStd);
    at += 2 + std::uint64_t(cbStd);
    // An entry too short for its fixed fields is passed over, but istd still counts on: the file
    // refers to styles by slot, not by their order among the styles present.
    if (cbStd < 6) continue;
    const std::uint32_t sgc = std_.U16(2) & 0xF;
    if (static_cast<int>(sgc) != Kind) continue;
    // 1. The style.
    const std::uint32_t sti = std_.U16(0) & 0xFFF;
    auto style = std::make_unique<TStyle>(&list);
    style->FileNumber = static_cast<std::int32_t>(istd);
    // The name.
    std::u16string name;
    // The name begins after the fixed part, whose size the sheet's header gives, and not at a
    // constant offset. In the newer layout a name of 6 characters takes 2 + 12 + 2 bytes: count,
    // text and a closing character. In the older one it takes 1 + 6 + 1.
    std::uint64_t pos = cbBase;
    if (w97) {
      const std::uint32_t n = std_.U16(pos);
      for (std::uint32_t k = 0; k < n; ++k) name += static_cast<char16_t>(std_.U16(pos + 2 + 2 * std::uint64_t(k)));
      pos += 2 + 2 * std::uint64_t(n) + 2;
    } else {
      const std::uint32_t n = std_.U8(pos);
      std::string bytes;
      for (std::uint32_t k = 0; k < n; ++k) bytes += static_cast<char>(std_.U8(pos + 1 + k));
      name = Widen(bytes);
      pos += 1 + std::uint64_t(n) + 1;
    }
    // Styles numbered below 91 get their name from the built-in table, whatever name the file
    // carries, so they are known by the same name in each document.
    if (sti < 91) {
      style->BuiltInId = static_cast<std::int32_t>(sti);
      style->Name = std::string(BuiltInStyleNames[sti]);
    } else {
      // What follows the first comma is dropped, so "Body,bt" becomes "Body". This is done before
      // the code page is chosen, so that the dropped part has no say in it.
      const std::size_t comma = name.find(u',');
      if (comma != std::u16string::npos) name.resize(comma);
      UINT cp = DetectCodePage(name.data(), static_cast<std::int32_t>(name.size()), DefaultCodePage);
      style->Name = WideToAnsi(name, cp);
    }
    style->DisplayName = style->Name;
    // The property lists.
    TRaw raw{static_cast<std::int32_t>(istd), std_, -1, -1, {}, {}};
    // The style numbers take the upper 12 bits of their words, and the lower 4 bits of the first
    // hold the kind. 4095, the highest number 12 bits can hold, means no base style.
    const std::uint32_t base = std_.U16(2) >> 4, next = std_.U16(4) >> 4;
    raw.Base = base == 4095 ? -1 : static_cast<std::int32_t>(base);
    raw.Next = static_cast<std::int32_t>(next);
    const int upxCount = Kind == 1 ? 2 : 1;
    for (int u = 0; u < upxCount; ++u) {
      // Each property list starts at an even offset within the style, so after an odd-sized name
      // or list one byte is passed over. Without that the next size would be read from the wrong
      // bytes.
      if (pos & 1) ++pos;
      if (pos + 2 > std_.Size) break;
      const std::uint32_t size = std_.U16(pos);
      const TWordBytes upx = std_.Sub(pos + 2, size);
      pos += 2 + std::uint64_t(size);
      if (Kind == 1 && u == 0) raw.Papx = upx;
      else raw.Chpx = upx;
    }
    // The index is taken before Add, when the count equals the position the new style is about to
    // get.
    indexOf[istd] = list.Count();
    list.Add(style.release());
    raws.push_back(raw);
  }
  // 2. Formats, base styles first.
  const std::size_t n = raws.size();
  std::vector<TParFormat> ownPar(n, UnsetParFormat);
  std::vector<TCharFormat> ownChar(n, UnsetCharFormat);
  std::vector<TParFormat> eP(n);
  std::vector<TCharFormat> eC(n);
  std::vector<std::uint8_t> state(n, 0);  // 0 not done, 1 in progress, 2 done
  auto listIndex = [&](std::int32_t istd) -> std::int32_t {
    return istd >= 0 && istd < static_cast<std::int32_t>(indexOf.size()) ? indexOf[static_cast<std::size_t>(istd)] : -1;
  };
  // The styles of this call are the last n of the list, so list index first + i belongs to
  // raws[i]. The base and next references are list indices and need first taken off before they
  // index the local vectors.
  const std::int32_t first = list.Count() - static_cast<std::int32_t>(n);
  // Works out one style, going down to its base first. The state stops both repeated work and
  // endless descent. If A is based on B and B on A, resolving A marks it 1 and goes to B, B finds
  // A in progress and is treated as having no base, and A is then built on the finished B.
  std::function<void(std::size_t)> resolve = [&](std::size_t i) {
    if (state[i] == 2) return;
    state[i] = 1;
    TStyle* style = list.GetStyle(first + static_cast<std::int32_t>(i));
    std::int32_t base = listIndex(raws[i].Base);
    // A style based on itself, or on a chain that comes back to it, has no base.
    if (base >= first && (state[static_cast<std::size_t>(base - first)] == 1)) base = -1;
    TParFormat baseP = c.DefaultParFormat;
    TCharFormat baseC = baseChar;
    if (base >= first) {
      resolve(static_cast<std::size_t>(base - first));
      baseP = eP[static_cast<std::size_t>(base - first)];
      baseC = eC[static_cast<std::size_t>(base - first)];
    } else {
      base = -1;
    }
    style->BasedOn = base < 0 ? -1 : base;
    if (Kind == 1) {
      TWordParState ps;
      ps.Format = UnsetParFormat;
      // Tab modifiers change an existing set of stops instead of naming a full one. The base's
      // table therefore has to be there before the list is applied, or stops added by this style
      // would replace the inherited ones.
      ps.Format.TabTable = base >= 0 ? baseP.TabTable : unset;
      // Widow control is on for a style without a base unless its own property list, applied next,
      // turns it off. A style with a base gets the setting from that base.
      if (base < 0) ps.Format.WidowControl = 1;
      if (raws[i].Papx.Size > 2) {
        ApplyParModifiers(raws[i].Papx.From(2), ps, true);
      }
      ownPar[i] = ps.Format;
      TParFormat e = baseP;
      overlayPar(e, ps.Format);
      e.StyleIndex = first + static_cast<std::int32_t>(i);
      // Table membership belongs to the paragraph and not to its style, so whatever the property
      // list set is cleared before other styles or paragraphs build on this format.
      e.InTable = unset;
      eP[i] = e;
    }
    TWordCharState cs;
    cs.Format = UnsetCharFormat;
    // The changes are first gathered over an unset format, so toggles stay as 128 or 129 until
    // overlayChar resolves them against the base style. A style with 129 for bold on a bold base
    // ends up not bold.
    ApplyCharModifiers(raws[i].Chpx, cs, &baseC);
    ownChar[i] = cs.Format;
    TCharFormat ec = baseC;
    overlayChar(ec, cs.Format);
    eC[i] = ec;
    state[i] = 2;
  };
  for (std::size_t i = 0; i < n; ++i) resolve(i);
  for (std::size_t i = 0; i < n; ++i) {
    TStyle* style = list.GetStyle(first + static_cast<std::int32_t>(i));
    const std::int32_t next = listIndex(raws[i].Next);
    // A style whose follower is missing or of the other kind is followed by itself.
    style->NextStyle = next >= 0 ? next : first + static_cast<std::int32_t>(i);
    if (Kind == 1) {
      style->ParFormat = eP[i];
      style->CharFormat = eC[i];
      // effPar and effChar are filled in list order and are later indexed by the list index that
      // StyleOfIstd returns. They must keep running parallel to the paragraph style list.
      effPar.push_back(eP[i]);
      effChar.push_back(eC[i]);
    } else {
      style->CharFormat = eC[i];
    }
  }
}

// ---- lists -----------------------------------------------------------------------------------

TWordBytes TWordReader::ReadLevel(TWordBytes At, TAutoList& List, std::int32_t Level, bool Override) {
  // The level number is held within the array, so a bad number from the file can't write outside
  // it.
  TListLevel& level = List.LevelDefs[static_cast<std::size_t>(std::clamp(Level, 0, ListLevelCount - 1))];
  const TWordBytes lvlf = At.Sub(0, 28);
  level.StartAt = lvlf.S32(0);
  level.NumberStyle = lvlf.U8(4);
  const std::uint8_t flags = lvlf.U8(5);
  level.LabelAlignment = std::clamp<std::int32_t>(flags & 3, 0, 2);
  level.Legal = flags >> 2 & 1;
  if (!Override) level.NoRestart = flags >> 3 & 1;
  level.Follow = static_cast<std::uint8_t>(std::clamp<std::int32_t>(lvlf.U8(15), 0, 2));
  // The header names the size of the character list first, but in the data the paragraph list
  // comes first. The sizes of these two lists and the text count are the only guide to where this
  // level ends.
  const std::uint32_t cbChpx = lvlf.U8(24), cbPapx = lvlf.U8(25);
  std::uint64_t pos = 28;
  TWordParState ps;
  ps.Format = UnsetParFormat;
  ps.Format.TabTable = unset;
  // The list is read in the way of a style, so tab stops start from this level's own table and not
  // from that of the paragraph style last in use.
  ApplyParModifiers(At.Sub(pos, cbPapx), ps, true);
  if (ps.Format.TabTable == -1) ps.Format.TabTable = unset;
  pos += cbPapx;
  TWordCharState cs;
  cs.Format = UnsetCharFormat;
  // The two picture bullet modifiers are obeyed while this flag is up and ignored elsewhere.
  // pictureBullet is cleared first, so that a level without the modifier doesn't take over the
  // picture of the level before it.
  listLevelChars = true;
  pictureBullet = 0;
  ApplyCharModifiers(At.Sub(pos, cbChpx), cs, nullptr);
  listLevelChars = false;
  pos += cbChpx;
  level.LevelParFormat = ps.Format;
  level.LabelCharFormat = cs.Format;
  if (pictureBullet & 1) {
    level.PendingPicture = 1;
    level.PendingPictureNumber = pictureBulletIndex;
  }
  const std::uint32_t n = At.U16(pos);
  pos += 2;
  std::u16string text;
  for (std::uint32_t k = 0; k < n; ++k) {
    char16_t ch = static_cast<char16_t>(At.U16(pos + 2 * std::uint64_t(k)));
    // A character from 0xF000 to 0xF0FF is reduced to its low byte, so 0xF0B7 becomes 0xB7. Text
    // in an override keeps its characters as they are.
    if (!Override && ch >= 0xF000 && ch <= 0xF0FF) ch = static_cast<char16_t>(ch & 0xFF);
    if (text.size() < 255) text += ch;
  }
  // The step covers all n characters, although at most 255 are kept. The next level begins after
  // the stored text, and a step by the kept length would leave the caller in the middle of it.
  pos += 2 * std::uint64_t(n);
  level.LevelText = text;
  return At.From(pos);
}

void TWordReader::ReadLists() {
  // The levels lie behind the list definitions and are reached through this block, so its length
  // is taken as the distance to the start of the next table and not from the stored length. If the
  // tables are in another order, the result is 0 and no lists are read.
  const std::uint32_t lstLength =
      fib.Fc[wtPlfLfo] > fib.Fc[wtPlcfLst] ? fib.Fc[wtPlfLfo] - fib.Fc[wtPlcfLst] : 0;
  if (fib.Length(wtPlcfLst) == 0 || fib.Length(wtPlfLfo) == 0 || lstLength == 0) return;
  const TWordBytes lst = table.Sub(fib.Fc[wtPlcfLst], lstLength);
  const TWordBytes lfo = TableBytes(wtPlfLfo);
  // 1.-2.
  const std::uint32_t count = lst.U16(0);
  std::vector<std::unique_ptr<TAutoList>> defs;
  lst.Need(2, 28 * std::uint64_t(count));
  // The levels of all lists follow each other after the 28-byte definitions, with nothing that
  // points to a single one. They have to be read in order, each ReadLevel call returning where the
  // next one starts.
  TWordBytes levels = lst.From(2 + 28 * std::uint64_t(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    const TWordBytes lstf = lst.Sub(2 + 28 * std::uint64_t(i), 28);
    auto list = std::make_unique<TAutoList>();
    list->Doc = &doc;
    list->ListId = lstf.S32(0);
    list->SingleLevel = lstf.U8(26) & 1;
    // This has to match what the file stores, one level or nine. A wrong count would shift the
    // levels of each list that follows.
    const int n = list->SingleLevel ? 1 : 9;
    for (int l = 0; l < n; ++l) levels = ReadLevel(levels, *list, l, false);
    defs.push_back(std::move(list));
  }
  // 3.
  const std::uint32_t lfoCount = lfo.U32(0);
  lfo.Need(4, 16 * std::uint64_t(lfoCount));
  // As with the levels, the overrides sit one after another behind the fixed 16-byte records, so
  // those of each record must be consumed even when the record ends up sharing a list.
  TWordBytes overrides = lfo.From(4 + 16 * std::uint64_t(lfoCount));
  lfoLists.assign(lfoCount, nullptr);
  for (std::uint32_t j = 0; j < lfoCount; ++j) {
    const TWordBytes rec = lfo.Sub(4 + 16 * std::uint64_t(j), 16);
    const std::int32_t lsid = rec.S32(0);
    const std::uint32_t clfolvl = rec.U8(12);
    // The overrides of this LFO are read whatever happens to them.
    struct TOver {
      std::int32_t Start;
      std::int32_t Level;
      bool StartAt, Formatting;
      std::unique_ptr<TAutoList> Lvl;
    };
    std::vector<TOver> overs;
    for (std::uint32_t k = 0; k < clfolvl && k < 9; ++k) {
      while (overrides.Size >= 4 && overrides.U32(0) == 0xFFFFFFFFu) overrides = overrides.From(4);
      TOver o;
      o.Start = overrides.S32(0);
      const std::uint8_t b = overrides.U8(4);
      // Four bits can hold up to 15, while the last level is 8.
      o.Level = std::min(b & 0xF, 8);
      o.StartAt = b >> 4 & 1;
      o.Formatting = b >> 5 & 1;
      overrides = overrides.From(8);
      if (o.Formatting) {
        o.Lvl = std::make_unique<TAutoList>();
        // An override that carries formatting has a full level description behind its 8 bytes. It
        // is read into level 0 of a scratch list, from which the fields are copied further down.
        overrides = ReadLevel(overrides, *o.Lvl, 0, true);
      }
      overs.push_back(std::move(o));
    }
    // 4.
    const TAutoList* def = nullptr;
    for (const auto& d : defs)
      if (d->ListId == lsid) def = d.get();
    bool anyStart = false;
    for (const TOver& o : overs) anyStart = anyStart || o.StartAt;
    // Records that name the same list and restart nothing share one TAutoList, so their paragraphs
    // count on together. A start override needs a list of its own, since its numbering begins
    // anew.
    if (!anyStart) {
      TAutoList* shared = nullptr;
      for (std::int32_t k = 0; k < doc.Lists->Count; ++k) {
        auto* l = doc.Lists->Get<TAutoList>(k);
        if (l->ListId == lsid) shared = l;
      }
      if (shared) {
        shared->Overrides->AddInt(static_cast<std::intptr_t>(j));
        // The slot is the record's index from 0, while paragraphs refer to it from 1; modifier
        // 0x460B takes the 1 off. lfoLists only points at the lists, and several slots may point
        // at the same one.
        lfoLists[j] = shared;
        continue;
      }
    }
    auto list = std::make_unique<TAutoList>();
    list->Doc = &doc;
    if (def) {
      list->AssignLevels(*def);
      list->SingleLevel = def->SingleLevel;
    }
    list->ListId = lsid;
    list->Overrides->AddInt(static_cast<std::intptr_t>(j));
    for (const TOver& o : overs) {
      TListLevel& level = list->LevelDefs[static_cast<std::size_t>(o.Level)];
      if (o.Formatting && o.Lvl) {
        const TListLevel& from = o.Lvl->LevelDefs[0];
        level.StartAt = from.StartAt;
        level.NumberStyle = from.NumberStyle;
        level.LabelAlignment = from.LabelAlignment;
        level.Legal = from.Legal;
        level.Follow = from.Follow;
        level.LevelText = from.LevelText;
        // Only what the override sets replaces the level's format. The character fields below are
        // copied without overlayChar, because toggles must stay unresolved until the text they
        // apply to is known.
        overlayPar(level.LevelParFormat, from.LevelParFormat);
        for (int f = 0; f < CharFormatFieldCount; ++f)
          if (isSet(from.LabelCharFormat.Field(f))) level.LabelCharFormat.Field(f) = from.LabelCharFormat.Field(f);
      } else if (o.StartAt) {
        // A bare start override changes the first number and nothing else. With formatting
        // present, the start number comes from the level description instead.
        level.StartAt = o.Start;
      }
    }
    TAutoList* added = list.release();
    doc.Lists->Add(added);
    doc.Refs.Add(added);
    lfoLists[j] = added;
  }
  // 5.
  c.ListsFromTable = true;
}

// ---- property pages ---------------------------------------------------------------------------

void TWordReader::ReadBtes() {
  // The record behind each range holds a page number, four bytes wide in the newer layout and two
  // in the older.
  const std::uint32_t size = w97 ? 4 : 2;
  bteChpx.Set(TableBytes(wtPlcfbteChpx), size);
  btePapx.Set(TableBytes(wtPlcfbtePapx), size);
}

namespace {

// The page of the bte table whose range holds Fc; -1 when none does.
std::int64_t pageOf(const TWordPlc& Bte, std::uint64_t Fc, bool Word97) {
  std::uint32_t lo = 0, hi = Bte.Count;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    // The search looks for the first range that ends after Fc. A range end belongs to the next
    // range: with limits 1024, 2048 and 3072, Fc 2048 gives the second one. The check after the
    // loop turns away positions before the first range or past the last.
    if (static_cast<std::uint32_t>(Bte.Cp(mid + 1)) <= Fc) lo = mid + 1;
    else hi = mid;
  }
  if (lo >= Bte.Count || static_cast<std::uint32_t>(Bte.Cp(lo)) > Fc) return -1;
  const TWordBytes r = Bte.Record(lo);
  return Word97 ? (r.U32(0) & 0x3FFFFF) : r.U16(0);
}

}  // namespace

// Finds the run that holds Fc in the property pages of one kind and returns
// the byte offset of its property list in the page (0: none), -1 when no
// page holds Fc.
static std::int32_t findRun(TWordReader& R, TWordFkpCursor& Cursor, const TWordPlc& Bte, std::uint64_t Fc, bool Paragraph) {
  std::int64_t page = pageOf(Bte, Fc, R.w97);
  if (page < 0 && !R.w97 && !R.fib.Complex() && Bte.Count > 0) {
    // The table may be shorter than the pages: try the pages after the last.
    const TWordBytes r = Bte.Record(Bte.Count - 1);
    // The pages tried are those right behind the last one listed. Each must have a believable run
    // count, and the search stops at the first page that starts after Fc, because pages are taken
    // to be in rising order.
    for (std::int64_t p = std::int64_t{r.U16(0)} + 1; (std::uint64_t(p) + 1) * 512 <= R.word.Size; ++p) {
      const TWordBytes b = R.word.Sub(std::uint64_t(p) * 512, 512);
      const std::uint32_t crun = b.U8(511);
      if (crun == 0 || 4 * (std::uint64_t(crun) + 1) > 511) break;
      if (b.U32(0) <= Fc && Fc < b.U32(4 * std::uint64_t(crun))) {
        page = p;
        break;
      }
      if (b.U32(0) > Fc) break;
    }
  }
  if (page < 0) return -1;
  // The page is copied once and kept in the cursor, so lookups that stay on it don't fetch it
  // again. When no page is found, the cursor's bytes and page number stay as they were.
  if (page != Cursor.Page) {
    std::memcpy(Cursor.Bytes.data(), R.word.Sub(std::uint64_t(page) * 512, 512).Data, 512);
    Cursor.Page = page;
  }
  const TWordBytes b{Cursor.Bytes.data(), 512};
  const std::uint32_t crun = b.U8(511);
  // The run count is in the last byte of the page. The limits take 4 * (crun + 1) bytes and each
  // run one entry of 13, 7 or 1 bytes, all of which must fit before byte 511. That allows at most
  // 29 runs for newer paragraph pages, 46 for older ones and 101 for character pages.
  if (crun == 0 || 4 * (std::uint64_t(crun) + 1) + (Paragraph ? (R.w97 ? 13u : 7u) : 1u) * crun > 511) WordLayoutError();
  std::uint32_t lo = 0, hi = crun;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (b.U32(4 * (std::uint64_t(mid) + 1)) <= Fc) lo = mid + 1;
    else hi = mid;
  }
  const std::uint32_t i = lo >= crun ? crun - 1 : lo;
  Cursor.RunStart = b.U32(4 * std::uint64_t(i));
  Cursor.RunEnd = b.U32(4 * (std::uint64_t(i) + 1));
  if (Cursor.RunEnd <= Cursor.RunStart || Fc < Cursor.RunStart || Fc >= Cursor.RunEnd) {
    // A run that does not hold Fc: the properties apply to this character only.
    Cursor.RunStart = Fc;
    Cursor.RunEnd = Fc + 1;
  }
  const std::uint64_t at = 4 * (std::uint64_t(crun) + 1) + (Paragraph ? (R.w97 ? 13u : 7u) * std::uint64_t(i) : i);
  // The entry stores half the offset, which lets one byte reach the whole 512-byte page: a stored
  // 200 means offset 400. Zero stays zero and tells the caller that the run has no properties.
  return 2 * static_cast<std::int32_t>(b.U8(at));
}

// Moves the paragraph state to position Fc and returns whether it was rebuilt. The two early
// returns compare position, page and offset but not the current piece, whose modifiers are part of
// the state. After a change of piece a caller needs Force or ResetStates to have them applied.
bool TWordReader::LookupPar(std::uint64_t Fc, bool Force) {
  if (!Force && Fc >= papCursor.RunStart && Fc < papCursor.RunEnd) return false;
  const std::int32_t offset = findRun(*this, papCursor, btePapx, Fc, true);
  if (!Force && papCursor.Page == papCursor.ParsedPage && offset == papCursor.ParsedOffset) return false;
  papCursor.ParsedPage = papCursor.Page;
  papCursor.ParsedOffset = offset;
  TWordBytes papx;
  bool has = false;
  if (offset > 0) {
    const TWordBytes b{papCursor.Bytes.data(), 511};
    // The count is in two-byte units. In the newer layout a count of 0 means that the real one is
    // in the next byte, and the list then starts one byte later.
    std::uint32_t cw = b.U8(static_cast<std::uint64_t>(offset));
    std::uint64_t start = static_cast<std::uint64_t>(offset) + 1;
    if (w97 && cw == 0) {
      cw = b.U8(start);
      ++start;
    }
    std::uint64_t length = 2 * std::uint64_t(cw);
    if (!b.Has(start, length)) {
      // In the newer layout a counted list may be one byte shorter than its even length says. The
      // spare byte does no harm, since walkModifiers leaves out the last byte, but at the end of
      // the page it isn't there and the length has to give way.
      if (w97 && b.Has(start, length - 1)) length -= 1;  // the list's true length
      else WordLayoutError();
    }
    papx = b.Sub(start, length);
    has = true;
  }
  // Without a property list the paragraph still gets a state, that of style 0 and the piece's
  // modifiers.
  BuildParState(papx, has);
  // The character properties follow the paragraph's style.
  chpCursor.ParsedPage = -2;
  // BuildCharState starts from the paragraph's style, so the finished character state is out of
  // date as soon as the paragraph state changes. A range from 1 to 0 holds no position, which
  // makes the next LookupChar look again.
  chpCursor.RunStart = 1;
  chpCursor.RunEnd = 0;
  return true;
}

bool TWordReader::LookupChar(std::uint64_t Fc, bool Force) {
  if (!Force && Fc >= chpCursor.RunStart && Fc < chpCursor.RunEnd) return false;
  const std::int32_t offset = findRun(*this, chpCursor, bteChpx, Fc, false);
  if (offset < 0) {
    // No page holds this position, so the cursor still has the range of an earlier run. Narrowing
    // it to this one character makes the next position be looked up afresh.
    chpCursor.RunStart = Fc;
    chpCursor.RunEnd = Fc + 1;
  }
  if (!Force && chpCursor.Page == chpCursor.ParsedPage && offset == chpCursor.ParsedOffset) return false;
  chpCursor.ParsedPage = chpCursor.Page;
  chpCursor.ParsedOffset = offset;
  TWordBytes grpprl;
  if (offset > 0) {
    const TWordBytes b{chpCursor.Bytes.data(), 511};
    const std::uint32_t cb = b.U8(static_cast<std::uint64_t>(offset));
    grpprl = b.Sub(static_cast<std::uint64_t>(offset) + 1, cb);
  }
  // A run without a property list passes an empty one, which leaves the paragraph style's
  // character format plus the piece's modifiers.
  BuildCharState(grpprl);
  return true;
}

void TWordReader::ResetStates() {
  // No lookup stores -2 as a page, so the next comparison with the parsed page fails and both
  // states are rebuilt. The page bytes in the cursors are kept, as they don't depend on the state.
  papCursor.ParsedPage = chpCursor.ParsedPage = -2;
  papCursor.RunStart = chpCursor.RunStart = 1;
  papCursor.RunEnd = chpCursor.RunEnd = 0;
  pictureScaleX = pictureScaleY = unset;
}

std::int32_t TWordReader::StyleOfIstd(std::int32_t Istd) const {
  if (Istd >= 0 && Istd < static_cast<std::int32_t>(styleOfIstd.size())) {
    const std::int32_t s = styleOfIstd[static_cast<std::size_t>(Istd)];
    // The second check guards against a style number that has a list entry but no finished format.
    // Callers index effPar with the result, and 0 is the common fallback.
    if (s >= 0 && s < static_cast<std::int32_t>(effPar.size())) return s;
  }
  return 0;
}

void TWordReader::BuildParState(TWordBytes Papx, bool HasPapx) {
  std::int32_t istd = 0;
  TWordBytes grpprl;
  if (HasPapx) {
    if (w97) {
      istd = Papx.Size >= 2 ? Papx.U16(0) : 0;
      grpprl = Papx.From(2);
    } else {
      istd = Papx.Size >= 1 ? Papx.U8(0) : 0;
      grpprl = Papx.From(1);
    }
  }
  const std::int32_t style = StyleOfIstd(istd);
  // The state begins afresh with the style's format, and the layers follow in order: the
  // paragraph's own modifiers, then those of the piece. A later layer wins, so swapping them would
  // let the stored properties undo the piece's changes.
  parState = TWordParState{};
  parState.Format = effPar.empty() ? c.DefaultParFormat : effPar[static_cast<std::size_t>(style)];
  parState.Format.StyleIndex = style;
  parState.Format.InTable = 0;
  parStyle = style;
  ApplyParModifiers(grpprl, parState, false);
  if (currentPiece && currentPiece->Prm != 0) ApplyPieceModifiers(true, false);
  // A first-line indent is measured against the left indent, so once one is set the other must
  // have a value too.
  if (isSet(parState.Format.FirstIndent) && !isSet(parState.Format.LeftIndent)) parState.Format.LeftIndent = 0;
}

void TWordReader::BuildCharState(TWordBytes Grpprl) {
  const TCharFormat& styleChar =
      effChar.empty() ? baseChar : effChar[static_cast<std::size_t>(std::clamp<std::int32_t>(parStyle, 0, static_cast<std::int32_t>(effChar.size()) - 1))];
  TWordCharState own;
  // The run's modifiers go into an unset format of their own, so that toggles can be resolved
  // against the style in a single step. Fields outside the format, such as the symbol and picture
  // location, are carried over by the copy below.
  own.Format = UnsetCharFormat;
  ApplyCharModifiers(Grpprl, own, &styleChar);
  charState = own;
  charState.Format = styleChar;
  overlayChar(charState.Format, own.Format);
  if (currentPiece && currentPiece->Prm != 0) ApplyPieceModifiers(false, true);
  // East Asian text takes its own font.
  if (w97 && charState.FontHint == 1) {
    if (isSet(charState.EastAsianFont)) {
      charState.Format.Font = charState.EastAsianFont;
    } else {
      // With the East Asian hint but no such font named, the current font stays if its character
      // set is 128, 134 or 136. Otherwise the first font of the file's table with one of these
      // sets is used, and if there is none the font is left alone.
      const TRegFont* f = GetFontManager()->GetFont(charState.Format.Font);
      const std::int32_t cs = f ? f->Charset : 0;
      if (cs != 128 && cs != 134 && cs != 136)
        for (std::size_t k = 0; k < fontCharsets.size(); ++k)
          if (fontCharsets[k] == 128 || fontCharsets[k] == 134 || fontCharsets[k] == 136) {
            charState.Format.Font = fontMap[k];
            break;
          }
    }
  }
}

// ---- modifiers --------------------------------------------------------------------------------

std::uint32_t TWordReader::ModifierLength(TWordBytes G, std::uint64_t At) const {
  if (w97) {
    const std::uint16_t code = G.U16(At);
    // The top three bits of a two-byte code give the operand size. 0x4A43 >> 13 is 2, so it takes
    // 2 + 2 = 4 bytes in all. Codes whose top bits are 6 have a variable operand and go on to the
    // count byte handling below.
    switch (code >> 13) {
      case 0: case 1: return 2 + 1;
      case 2: case 4: case 5: return 2 + 2;
      case 3: return 2 + 4;
      case 7: return 2 + 3;
      default: break;
    }
    if (code == 0xC615) {
      const std::uint32_t cb = G.U8(At + 2);
      if (cb != 255) return 2 + 1 + cb;
      const std::uint32_t del = G.U8(At + 3);
      const std::uint32_t add = G.U8(At + 4 + 4 * std::uint64_t(del));
      // A tab list too long for its count byte stores 255 there, and the length follows from its
      // contents: 4 bytes for each deleted stop and 3 for each added one. With 10 deleted and 80
      // added that is 2 + 40 + 240 + 3 = 285, the last 3 being the count byte and the two numbers
      // of stops.
      return 2 + 4 * del + 3 * add + 3;
    }
    // The row definition has a two-byte count that is one more than the bytes behind it. Two cells
    // have 1 + 6 + 40 = 47 bytes of data, the count says 48, and the total is 2 + 1 + 48 = 51.
    if (code == 0xD606 || code == 0xD608) return 2 + 1 + G.U16(At + 2);
    return 2 + 1 + G.U8(At + 2);
  }
  const std::uint8_t code = G.U8(At);
  const std::uint8_t len = oldOperandLength(code);
  if (len == 255) return 1 + 1 + G.U8(At + 1);
  if (len == 253) return 1 + 2 + G.U16(At + 1);
  if (len == 254) {
    const std::uint32_t cb = G.U8(At + 1);
    if (cb != 255) return 1 + 1 + cb;
    const std::uint32_t del = G.U8(At + 2);
    const std::uint32_t add = G.U8(At + 3 + 4 * std::uint64_t(del));
    return 1 + 4 * del + 3 * add + 3;
  }
  return 1 + len;
}

// Walks a list of modifiers, giving each its code (as a two-byte code) and operand.
template <typename F>
static void walkModifiers(const TWordReader& R, TWordBytes G, F&& Each) {
  // A newer list needs at least two bytes for a code, so a single byte left at the end is padding
  // and must not be read as one. Older codes have one byte, and there the full size counts.
  const std::uint64_t end = R.w97 ? (G.Size > 0 ? G.Size - 1 : 0) : G.Size;
  std::uint64_t at = 0;
  while (at < end) {
    const std::uint32_t length = R.ModifierLength(G, at);
    if (!G.Has(at, length)) return;  // a last modifier cut short is not applied
    std::uint16_t code;
    std::uint64_t opAt;
    if (R.w97) {
      code = G.U16(at);
      opAt = at + 2;
    } else {
      code = codeOfOld(G.U8(at));
      opAt = at + 1;
    }
    // The operand passed on still holds its count byte where the modifier has one. That is why
    // handlers of variable modifiers find the count at 0 and their data from 1 on. Codes
    // translated to 0 are stepped over by their length.
    if (code != 0) Each(code, G.Sub(opAt, length - (opAt - at)));
    at += length;
  }
}

void TWordReader::ApplyParModifiers(TWordBytes Grpprl, TWordParState& State, bool InStyle) {
  walkModifiers(*this, Grpprl, [&](std::uint16_t Code, TWordBytes Op) { ApplyParModifier(Code, Op, State, InStyle); });
}

void TWordReader::ReadBorder(TWordBytes B, int Size, TWordBorder& Border) const {
  if (Size == 2) {
    const std::uint32_t v = B.U16(0);
    if (v == 0) {
      Border = {0, 0, AutoColor};
      return;
    }
    if (v == 0xFFFF) {
      Border = {0, 255, AutoColor};
      return;
    }
    const std::int32_t width = v & 7, type = v >> 3 & 3;
    // In the two-byte form, widths 6 and 7 aren't widths but pick two other line styles at 15
    // units. The others are multiples of 15, so a stored 3 becomes 45. The colour is filled in
    // afterwards for all of them.
    if (width == 6) Border = {15, 6, 0};
    else if (width == 7) Border = {15, 22, 0};
    else Border = {width * 15, type, 0};
    Border.Color = ColorOfIco(static_cast<std::int32_t>(v >> 6 & 0x1F));
    return;
  }
  if (Size == 4) {
    const std::uint32_t v = B.U32(0);
    if (v == 0) {
      Border = {0, 0, AutoColor};
      return;
    }
    if (v == 0xFFFFFFFFu) {
      Border = {0, 255, AutoColor};
      return;
    }
    std::int32_t type = static_cast<std::int32_t>(v >> 8 & 0xFF);
    if (type > 27) type = 1;
    // The stored width is in eighths of a point and is turned into twentieths: 4, half a point,
    // becomes 4 * 20 / 8 = 10. Styles above 27 have become a single line before this.
    Border = {static_cast<std::int32_t>(v & 0xFF) * 20 / 8, type, ColorOfIco(static_cast<std::int32_t>(v >> 16 & 0xFF))};
    return;
  }
  const std::uint32_t cv = B.U32(0), rest = B.U32(4);
  if (cv == 0 && rest == 0) {
    Border = {0, 0, AutoColor};
    return;
  }
  if (rest == 0xFFFFFFFFu) {
    Border = {0, 255, AutoColor};
    return;
  }
  std::int32_t type = static_cast<std::int32_t>(rest >> 8 & 0xFF);
  if (type > 27) type = 1;
  // A colour with anything in its top byte is not a plain colour value and becomes the automatic
  // one. The same test is used wherever a four-byte colour is read.
  const std::int32_t color = (cv & 0xFF000000u) ? AutoColor : static_cast<std::int32_t>(cv & 0xFFFFFF);
  Border = {static_cast<std::int32_t>(rest & 0xFF) * 20 / 8, type, color};
}

// Turns a change to the tab stops into a new table index. The format holds an index and not the
// stops, and other formats may use the same table, so the stops are copied, changed and registered
// again instead of being edited in place.
void TWordReader::ApplyTabs(std::uint16_t Code, TWordBytes Op, TParFormat& Format, bool InStyle) {
  TTabManager* tm = GetTabManager();
  TTabTable work;
  std::int32_t start = unset;
  if (InStyle) start = Format.TabTable;
  else if (!effPar.empty()) start = effPar[static_cast<std::size_t>(parStyle)].TabTable;
  // The paragraph's own table goes before the style's, because an earlier tab modifier in the same
  // list may already have changed it.
  if (!InStyle && isSet(Format.TabTable)) start = Format.TabTable;
  if (const TTabTable* t = isSet(start) ? tm->GetTable(start) : nullptr) work.Assign(*t);
  std::uint64_t at = 0;
  const std::uint32_t cb = Op.U8(at);
  ++at;
  (void)cb;
  const bool tolerant = Code == 0xC615;
  const std::uint32_t del = Op.U8(at);
  ++at;
  std::vector<std::int32_t> dels(del), tols(del, 0);
  for (std::uint32_t k = 0; k < del; ++k) dels[k] = Op.S16(at + 2 * std::uint64_t(k));
  at += 2 * std::uint64_t(del);
  if (tolerant) {
    for (std::uint32_t k = 0; k < del; ++k) tols[k] = Op.S16(at + 2 * std::uint64_t(k));
    at += 2 * std::uint64_t(del);
  }
  for (std::uint32_t k = 0; k < del; ++k) {
    if (!tolerant) {
      work.RemoveStopAt(dels[k]);
      continue;
    }
    for (std::int32_t s = work.Count() - 1; s >= 0; --s) {
      const std::int32_t p = TabStopPosition(work.GetStop(s));
      // With a tolerance, stops near the position go too: 720 with 25 removes those from 695 to
      // 745. The loop runs backwards so that a removal doesn't shift stops not yet looked at.
      if (p >= dels[k] - std::abs(tols[k]) && p <= dels[k] + std::abs(tols[k])) work.RemoveStopAt(p);
    }
  }
  const std::uint32_t add = Op.U8(at);
  ++at;
  for (std::uint32_t k = 0; k < add; ++k) {
    const std::int32_t pos = Op.S16(at + 2 * std::uint64_t(k));
    const std::uint8_t tbd = Op.U8(at + 2 * std::uint64_t(add) + k);
    // An added stop replaces one at the same position, so the old one goes first. Alignment 6 ends
    // there, with the stop removed and none put in its place. Alignments 5 and 7 become 0, and
    // leaders above 3 become 3.
    work.RemoveStopAt(pos);
    std::int32_t jc = tbd & 7;
    if (jc == 6) continue;
    if (jc > 4) jc = 0;
    std::int32_t tlc = tbd >> 3 & 7;
    if (tlc >= 4) tlc = 3;
    work.AddStop(MakeTabStop(pos, jc, tlc));
  }
  work.Sort();
  Format.TabTable = tm->FindOrAddTable(work);
}

void TWordReader::ApplyParModifier(std::uint16_t Code, TWordBytes Op, TWordParState& S, bool InStyle) {
  TParFormat& f = S.Format;
  // Longer operands are cut to four bytes here, and their cases read the rest from Op themselves.
  const std::int32_t v = operandValue(Op.Size > 4 ? Op.Sub(0, 4) : Op);
  auto tc = [&](std::int32_t i) -> TWordCell& { return S.Cells[static_cast<std::size_t>(std::clamp(i, 0, WordMaxCells - 1))]; };
  switch (Code) {
    case 0x4600:
      if (InStyle) {
        f.StyleIndex = v;
      } else if (!pieceModifiers) {
        const std::int32_t style = StyleOfIstd(v & 0xFFFF);
        if (!effPar.empty()) {
          // A style change in the middle of a list replaces the whole format, so modifiers before
          // it lose their effect except for table membership and list settings. Those don't come
          // from the style. parStyle follows, because the character state starts from it.
          const TParFormat keep = f;
          f = effPar[static_cast<std::size_t>(style)];
          f.InTable = keep.InTable;
          f.List = keep.List;
          f.ListLevel = keep.ListLevel;
        }
        f.StyleIndex = style;
        parStyle = style;
      }
      return;
    case 0x2403: case 0x2461: f.Alignment = (v & 0xFF) <= 3 ? (v & 0xFF) : 0; return;
    case 0x2405: f.KeepTogether = v & 0xFF ? 1 : 0; return;
    case 0x2406: f.KeepWithNext = v & 0xFF ? 1 : 0; return;
    case 0x2407: f.PageBreakBefore = v & 0xFF ? 1 : 0; return;
    case 0x260A: f.ListLevel = (v & 0xFF) > 8 ? 0 : (v & 0xFF); return;
    case 0x460B: {
      // List numbers count from 1, and 0 takes the paragraph out of its list. A number outside
      // lfoLists, which includes any number while ReadLists hasn't filled it, leaves the format as
      // it is.
      const std::int32_t ilfo = v & 0xFFFF;
      if (ilfo == 0) {
        f.List = 0;
        return;
      }
      if (ilfo < 1 || ilfo > static_cast<std::int32_t>(lfoLists.size()) || !lfoLists[static_cast<std::size_t>(ilfo - 1)]) return;
      TAutoList* list = lfoLists[static_cast<std::size_t>(ilfo - 1)];
      f.List = doc.Refs.IdOf(list);
      const std::int32_t lvl = isSet(f.ListLevel) ? std::clamp(f.ListLevel, 0, 8) : 0;
      if (const TListLevel* level = list->GetLevel(lvl)) {
        const TParFormat& lf = level->LevelParFormat;
        // The level's settings go over the paragraph's at the point where the list is named, so
        // indents that come later in the same property list win over the level's. Fields 16 to 19
        // stay the paragraph's own.
        for (int k = 0; k < ParFormatFieldCount; ++k) {
          if (k == 16 || k == 17 || k == 18 || k == 19) continue;
          if (isSet(lf.Field(k))) f.Field(k) = lf.Field(k);
        }
        // The level's tab stops join the paragraph's own.
        TTabManager* tm = GetTabManager();
        const TTabTable* lt = isSet(lf.TabTable) ? tm->GetTable(lf.TabTable) : nullptr;
        if (lt && lt->Count() > 0) {
          TTabTable joined;
          if (const TTabTable* own = isSet(f.TabTable) ? tm->GetTable(f.TabTable) : nullptr) joined.Assign(*own);
          // A stop of the level is added only where the paragraph has none at that position, so
          // the paragraph's alignment and leader win.
          for (std::int32_t k = 0; k < lt->Count(); ++k)
            if (!joined.HasStopAt(TabStopPosition(lt->GetStop(k)))) joined.AddStop(lt->GetStop(k));
          joined.Sort();
          f.TabTable = tm->FindOrAddTable(joined);
        }
      }
      return;
    }
    case 0xC63E:
      if (!w97) ApplyAnld(Op, f);
      return;
    case 0x263F:
      if (w97) return;
      anldLevelValue = v & 0xFF;
      // Stored levels 1 to 9 become 0 to 8, and other values become 0. The raw value is kept as
      // well, because ApplyAnld needs it. This modifier therefore has to come before the
      // description it belongs to.
      f.ListLevel = anldLevelValue >= 1 && anldLevelValue <= 9 ? anldLevelValue - 1 : 0;
      return;
    case 0xC60D: case 0xC615: ApplyTabs(Code, Op, f, InStyle); return;
    case 0x840E: case 0x845D: f.RightIndent = v; return;
    case 0x840F: case 0x845E: f.LeftIndent = v; return;
    case 0x8411: case 0x8460: f.FirstIndent = v; return;
    case 0x6412:
      f.LineSpacing = Op.S16(0);
      f.LineMultiple = Op.S16(2);
      return;
    case 0xA413: f.SpaceBefore = v & 0xFFFF; return;
    case 0xA414: f.SpaceAfter = v & 0xFFFF; return;
    case 0x245B:
      if (v & 0xFF) f.SpaceBefore = -20;
      else if (f.SpaceBefore == -20) f.SpaceBefore = 0;
      return;
    case 0x245C:
      if (v & 0xFF) f.SpaceAfter = -20;
      else if (f.SpaceAfter == -20) f.SpaceAfter = 0;
      return;
    case 0x2416:
      if (doc.Flag(mfTablesExcluded)) return;
      f.InTable = v & 0xFF ? 1 : 0;
      if (f.InTable) doc.HasTables = 1;
      return;
    case 0x2417: S.Ttp = v & 0xFF; return;
    // A table inside a cell: the end of one of its cells, of one of its rows.
    case 0x244B: S.InnerCell = v & 0xFF; return;
    case 0x244C: S.InnerTtp = v & 0xFF; return;
    case 0x242A: f.NoHyphenation = v & 0xFF ? 1 : 0; return;
    case 0x2431: f.WidowControl = v & 0xFF ? 1 : 0; return;
    case 0x246D: f.ContextualSpacing = v & 0xFF ? 1 : 0; return;
    case 0x2640: f.OutlineLevel = v & 0xFF; return;
    case 0x6645: case 0x6646: {
      const std::uint32_t at = Op.U32(0);
      // The operand is a position in the data stream, where a two-byte length and then a property
      // list follow. The list is walked here because walkModifiers would leave out its last byte.
      const std::uint32_t n = data.U16(at);
      const TWordBytes g = data.Sub(std::uint64_t(at) + 2, n);
      // Walked as a list of its own (the lengths are exact here).
      const std::uint64_t end = g.Size;
      std::uint64_t p = 0;
      while (p + 2 <= end) {
        const std::uint32_t len = ModifierLength(g, p);
        if (!g.Has(p, len)) break;
        const std::uint16_t code = g.U16(p);
        // A further reference inside the list is passed over, so a list that points to itself
        // can't send the reader round without end.
        if (code != 0x6645 && code != 0x6646) ApplyParModifier(code, g.Sub(p + 2, len - 2), S, InStyle);
        p += len;
      }
      return;
    }
    // Table rows.
    case 0x5400: S.RowAlign = v & 0xFFFF; return;
    case 0x9601: {
      // The operand is the left edge of the text, while Bounds[0] is the edge of the cell, further
      // left by half the gap. All edges move by the same amount, so the widths stay: with 0 as the
      // first edge, a gap of 100 and an operand of 500, everything shifts by 400.
      const std::int32_t shift = v - (isSet(S.GapHalf) ? S.GapHalf : 0) - S.Bounds[0];
      for (std::int32_t k = 0; k <= S.CellCount; ++k) S.Bounds[static_cast<std::size_t>(k)] += shift;
      return;
    }
    case 0x9602: {
      const std::int32_t old = isSet(S.GapHalf) ? S.GapHalf : 0;
      S.GapHalf = v;
      // Only the first edge moves when the gap changes, which keeps the start of the text in the
      // first cell in place. From 100 to 150 the edge goes 50 to the left.
      if (S.CellCount > 0) S.Bounds[0] += old - v;
      return;
    }
    case 0x3403: S.CantSplit = v & 0xFF ? 1 : 0; return;
    case 0x3404: S.HeaderRow = v & 0xFF ? 1 : 0; return;
    case 0x9407: S.RowHeight = v; return;
    case 0xD605: case 0xD613: {
      const int size = Code == 0xD613 ? 8 : (w97 ? 4 : 2);
      const std::uint64_t skip = w97 ? 1 : 0;
      for (int k = 0; k < 6; ++k)
        if (Op.Has(skip + std::uint64_t(k) * size, size)) ReadBorder(Op.Sub(skip + std::uint64_t(k) * size, size), size, S.TableBorders[k]);
      return;
    }
    case 0xD606: case 0xD608: {
      const TWordBytes d = Op.From(w97 ? 2 : 2);
      const std::int32_t count = d.U8(0);
      const std::int32_t kept = std::min(count, MaxRowCells);
      d.Need(1, 2 * (std::uint64_t(count) + 1));
      S.CellCount = kept;
      // A row of n cells has n + 1 edges, cell k lying between Bounds[k] and Bounds[k + 1]. The
      // other table modifiers keep to this, so CellCount and Bounds have to change together.
      for (std::int32_t k = 0; k <= kept; ++k) S.Bounds[static_cast<std::size_t>(k)] = d.S16(1 + 2 * std::uint64_t(k));
      // A row definition starts all cells anew, so shading, borders and paddings set before it are
      // lost and those after it refine the result.
      for (std::int32_t k = 0; k < WordMaxCells; ++k) S.Cells[static_cast<std::size_t>(k)] = TWordCell{};
      const std::uint64_t tcSize = w97 ? 20 : 10;
      // The cell records lie behind the edges of all stored cells, so the stored count is used
      // even if fewer are kept. With 2 cells of 20 bytes, the edges take bytes 1 to 6 and the
      // records start at 7 and 27.
      const std::uint64_t tcAt = 1 + 2 * (std::uint64_t(count) + 1);
      for (std::int32_t k = 0; k < kept; ++k) {
        const std::uint64_t at = tcAt + tcSize * std::uint64_t(k);
        // A definition may hold fewer cell records than cells. The rest keep their defaults, and
        // their widths are still known from the edges.
        if (!d.Has(at, tcSize)) break;
        TWordCell& cell = S.Cells[static_cast<std::size_t>(k)];
        const std::uint32_t flags = d.U16(at);
        cell.Merged = flags >> 5 & 1;
        cell.MergeStart = flags >> 6 & 1;
        cell.VertAlign = static_cast<std::int32_t>(flags >> 7 & 3);
        cell.WidthKind = (flags >> 14 & 3) == 1;
        const int bs = w97 ? 4 : 2;
        // The borders start 4 bytes into a newer record and 2 bytes into an older one, in the
        // order top, left, bottom, right.
        for (int s = 0; s < 4; ++s) ReadBorder(d.Sub(at + 4 + std::uint64_t(s) * bs - (w97 ? 0 : 2), bs), bs, cell.Borders[s]);
      }
      return;
    }
    case 0xD609: {
      const std::uint64_t n = Op.Size >= 1 ? Op.U8(0) / 2 : 0;
      for (std::uint64_t k = 0; k < n && k < WordMaxCells; ++k) {
        const std::uint32_t shd = Op.U16(1 + 2 * k);
        const std::int32_t fore = shd & 0x1F, back = shd >> 5 & 0x1F, pat = shd >> 10 & 0x3F;
        // Pattern 1 is a solid fill of the foreground colour. For each other pattern the
        // background colour stands for the whole shading.
        S.Cells[k].Background = ColorOfIco(pat == 1 ? fore : back);
      }
      return;
    }
    case 0xD612: case 0xD660: {
      const std::uint64_t n = Op.Size >= 1 ? Op.U8(0) / 10 : 0;
      for (std::uint64_t k = 0; k < n && k < WordMaxCells; ++k) {
        const TWordBytes shd = Op.Sub(1 + 10 * k, 10);
        const std::uint32_t fore = shd.U32(0), back = shd.U32(4);
        const std::uint32_t pat = shd.U16(8);
        const std::uint32_t cv = pat == 1 ? fore : back;
        const std::int32_t color = (cv & 0xFF000000u) ? AutoColor : static_cast<std::int32_t>(cv & 0xFFFFFF);
        if (Code == 0xD660) {
          S.TableBackground = color;
          return;
        }
        S.Cells[k].Background = color;
      }
      return;
    }
    case 0x7621: {
      const std::int32_t first = Op.U8(0), ctc = Op.U8(1), width = Op.S16(2);
      if (first > S.CellCount) return;
      const std::int32_t room = MaxRowCells - S.CellCount;
      const std::int32_t n = std::min(ctc, room);
      if (n <= 0) return;
      // Cells are inserted by moving the later ones up from the end, so none is overwritten before
      // it has been moved. With edges 0, 1000, 2000, one cell of 500 inserted at 1 gives 0, 1000,
      // 1500, 2500. n is limited first, so the row never grows beyond MaxRowCells.
      for (std::int32_t k = S.CellCount; k >= first; --k) S.Bounds[static_cast<std::size_t>(k + n)] = S.Bounds[static_cast<std::size_t>(k)] + n * width;
      for (std::int32_t k = S.CellCount - 1; k >= first; --k) S.Cells[static_cast<std::size_t>(k + n)] = S.Cells[static_cast<std::size_t>(k)];
      for (std::int32_t k = 0; k < n; ++k) {
        S.Bounds[static_cast<std::size_t>(first + k + 1)] = S.Bounds[static_cast<std::size_t>(first + k)] + width;
        S.Cells[static_cast<std::size_t>(first + k)] = TWordCell{};
      }
      S.CellCount += n;
      return;
    }
    case 0x5622: {
      const std::int32_t first = Op.U8(0), lim = std::min<std::int32_t>(Op.U8(1), S.CellCount);
      if (first >= lim) return;
      const std::int32_t width = S.Bounds[static_cast<std::size_t>(lim)] - S.Bounds[static_cast<std::size_t>(first)];
      const std::int32_t n = lim - first;
      // The cells behind the deleted ones move down, and their edges close the gap. Deleting cell
      // 1 from edges 0, 1000, 1500, 2500 takes off 500 and leaves 0, 1000, 2000.
      for (std::int32_t k = lim; k <= S.CellCount; ++k) S.Bounds[static_cast<std::size_t>(k - n)] = S.Bounds[static_cast<std::size_t>(k)] - width;
      for (std::int32_t k = lim; k < S.CellCount; ++k) S.Cells[static_cast<std::size_t>(k - n)] = S.Cells[static_cast<std::size_t>(k)];
      S.CellCount -= n;
      return;
    }
    case 0x7623: {
      const std::int32_t first = Op.U8(0), lim = std::min<std::int32_t>(Op.U8(1), S.CellCount), width = Op.S16(2);
      for (std::int32_t k = first; k < lim; ++k) {
        const std::int32_t delta = S.Bounds[static_cast<std::size_t>(k)] + width - S.Bounds[static_cast<std::size_t>(k + 1)];
        // A new width moves all edges to the right of the cell, so the cells after it keep their
        // own widths and the row grows or shrinks.
        for (std::int32_t m = k + 1; m <= S.CellCount; ++m) S.Bounds[static_cast<std::size_t>(m)] += delta;
      }
      return;
    }
    case 0xD61A: case 0xD61B: case 0xD61C: case 0xD61D: {
      // The four codes follow each other in the order of the border slots, so the difference is
      // the slot number.
      const int side = Code - 0xD61A;
      const std::uint64_t n = Op.Size >= 1 ? Op.U8(0) / 4 : 0;
      for (std::uint64_t k = 0; k < n && k < WordMaxCells; ++k) {
        const std::uint32_t cv = Op.U32(1 + 4 * k);
        S.Cells[k].Borders[side].Color = (cv & 0xFF000000u) ? AutoColor : static_cast<std::int32_t>(cv & 0xFFFFFF);
      }
      return;
    }
    case 0xD620: case 0xD62F: {
      // Borders of cells itcFirst to itcLim - 1, for the sides in the mask
      // (1 top, 2 left, 4 bottom, 8 right).
      const int size = Code == 0xD62F ? 8 : 4;
      if (!Op.Has(1, 3 + std::uint64_t(size))) return;
      const std::int32_t first = Op.U8(1), lim = std::min<std::int32_t>(Op.U8(2), WordMaxCells);
      const std::uint32_t sides = Op.U8(3);
      TWordBorder b;
      ReadBorder(Op.Sub(4, size), size, b);
      // Set here, no border is none, not the table's.
      if (b.Style == 0) b.Style = 255;
      for (std::int32_t k = first; k < lim; ++k)
        for (int side = 0; side < 4; ++side)
          if (sides >> side & 1) S.Cells[static_cast<std::size_t>(k)].Borders[side] = b;
      return;
    }
    case 0xD662: {
      const std::uint64_t n = Op.Size >= 1 ? Op.U8(0) / 4 : 0;
      for (std::uint64_t k = 0; k < n && k < WordMaxCells; ++k)
        for (int s = 0; s < 4; ++s) S.Cells[k].Borders[s].Style = Op.U8(1 + 4 * k + std::uint64_t(s));
      return;
    }
    case 0xD62B: {
      const std::int32_t cell = Op.U8(1), merge = Op.U8(2);
      if (cell >= S.CellCount) return;
      // Value 3 marks the first cell of a merged group and sets both flags. EndRow therefore has
      // to test MergeStart before Merged.
      tc(cell).Merged = merge == 1 || merge == 3;
      tc(cell).MergeStart = merge == 3;
      return;
    }
    case 0xD62C: {
      const std::int32_t first = Op.U8(1), lim = std::min<std::int32_t>(Op.U8(2), S.CellCount), a = Op.U8(3);
      for (std::int32_t k = first; k < lim; ++k) tc(k).VertAlign = a;
      return;
    }
    case 0xD632: case 0xD634: {
      const std::int32_t first = Op.U8(1), lim = std::min<std::int32_t>(Op.U8(2), S.CellCount);
      const std::int32_t sides = Op.U8(3), width = Op.S16(5);
      // Sides 1 top, 2 left, 4 bottom, 8 right; kept as left, top, right, bottom.
      const int slot[4] = {1, 0, 3, 2};
      for (int b = 0; b < 4; ++b) {
        if (!(sides & (1 << b))) continue;
        // This code sets the padding for the whole row, without regard to the cell range. The
        // other one sets it for single cells. EndRow writes the two to separate places.
        if (Code == 0xD634) S.DefaultPadding[slot[b]] = width;
        else
          for (std::int32_t k = first; k < lim; ++k) tc(k).Padding[slot[b]] = width;
      }
      return;
    }
    case 0xF614: {
      const std::int32_t fts = Op.U8(0);
      // Only a width of kind 2 is taken. Other kinds give 0, and EndRow then writes no preferred
      // width.
      S.TableWidth = fts == 2 ? Op.S16(1) : 0;
      return;
    }
    case 0xCE01:
      if (Op.Has(1, 4)) {
        // The picture scale is kept in the reader and not in the paragraph state, so it lasts
        // until another modifier or ResetStates changes it.
        pictureScaleX = Op.U16(1);
        pictureScaleY = Op.U16(3);
      }
      return;
    default: return;
  }
}

void TWordReader::ApplyAnld(TWordBytes Op, TParFormat& F) {
  // An old-style list description (one level) becomes a list of its own.
  if (anldLevelValue == 12) return;
  const TWordBytes a = Op.From(1);
  if (a.Size < 20) return;
  auto list = std::make_unique<TAutoList>();
  list->Doc = &doc;
  // The level comes from a modifier met earlier in the same list. If there was none, the
  // description goes to the first level.
  const std::int32_t lvl = isSet(F.ListLevel) ? std::clamp(F.ListLevel, 0, 8) : 0;
  TListLevel& level = list->LevelDefs[static_cast<std::size_t>(lvl)];
  level.NumberStyle = a.U8(0);
  const std::uint32_t before = a.U8(1), after = a.U8(2);
  const std::uint8_t b3 = a.U8(3), b4 = a.U8(4), b5 = a.U8(5);
  level.LabelAlignment = std::clamp<std::int32_t>(b3 & 3, 0, 2);
  level.IncludePrevious = b3 >> 2 & 1;
  TCharFormat& lc = level.LabelCharFormat;
  // The upper bits of b3 say which properties the description sets, and b4 holds their values. A
  // property not marked stays unset, so the number follows the paragraph's text there.
  if (b3 >> 4 & 1) lc.Bold = b4 >> 3 & 1;
  if (b3 >> 5 & 1) lc.Italic = b4 >> 4 & 1;
  if (b3 >> 6 & 1) lc.SmallCaps = b4 >> 5 & 1;
  if (b3 >> 7 & 1) lc.AllCaps = b4 >> 6 & 1;
  if (b4 & 1) lc.Strike = b4 >> 7 & 1;
  if (b4 >> 1 & 1) lc.Underline = underlineKind(b5 & 7);
  const std::int32_t ico = b5 >> 3;
  if (ico < 17) lc.Color = ColorOfIco(ico);
  lc.Font = FontOfIndex(a.U16(6));
  if (a.U16(8) != 0) lc.Size = a.U16(8);
  level.StartAt = a.U16(10);
  std::string text;
  for (std::uint64_t k = 0; k < 32 && a.Has(20 + k, 1); ++k) text += static_cast<char>(a.U8(20 + k));
  const std::u16string wide = Widen(text);
  // Prefix and suffix lie one after the other in a single text of at most 32 bytes, and the two
  // lengths cut it. With "()" and lengths 1 and 1 the number gets "(" before and ")" after it.
  // Lengths beyond the text are cut to what is there.
  const std::size_t b = std::min<std::size_t>(before, wide.size());
  level.Prefix = wide.substr(0, b);
  level.Suffix = wide.substr(b, std::min<std::size_t>(after, wide.size() - b));
  if (level.Suffix.empty()) level.Suffix.push_back(u'.');
  // The indents are those the format has when the description is met; indents that follow in the
  // same property list don't reach the level.
  level.LevelParFormat.FirstIndent = F.FirstIndent;
  level.LevelParFormat.LeftIndent = F.LeftIndent;
  list->SingleLevel = lvl == 0 ? 1 : 0;
  TAutoList* added = list.release();
  doc.Lists->Add(added);
  doc.Refs.Add(added);
  F.List = doc.Refs.IdOf(added);
}

void TWordReader::ApplyCharModifiers(TWordBytes Grpprl, TWordCharState& State, const TCharFormat* Base) {
  walkModifiers(*this, Grpprl, [&](std::uint16_t Code, TWordBytes Op) { ApplyCharModifier(Code, Op, State, Base); });
}

void TWordReader::ApplyCharModifier(std::uint16_t Code, TWordBytes Op, TWordCharState& S, const TCharFormat* Base) {
  TCharFormat& f = S.Format;
  const std::int32_t v = operandValue(Op.Size > 4 ? Op.Sub(0, 4) : Op);
  auto toggle = [&](std::int32_t& Field) {
    const std::int32_t b = v & 0xFF;
    // Two reversals in the same list cancel each other, so the field goes back to unset. Otherwise
    // 128 and 129 are kept as they are for overlayChar to resolve, and other values become 0 or 1.
    if (b == 129 && Field == 129) Field = unset;
    else Field = b == 0 || b == 1 || b == 128 || b == 129 ? b : (b ? 1 : 0);
  };
  switch (Code) {
    case 0x4A30: {
      const std::int32_t istd = v & 0xFFFF;
      if (istd >= 0 && istd < static_cast<std::int32_t>(charStyleOfIstd.size())) {
        const std::int32_t index = charStyleOfIstd[static_cast<std::size_t>(istd)];
        if (const TStyle* style = c.FileStyles->GetStyle(index)) {
          bool tocOpen = false;
          for (const TFieldLevel& l : fieldStack)
            if (l.Field && l.Field->FieldType == 13) tocOpen = true;
          // Inside an open field of type 13, the built-in style 85 is recorded as the character
          // style but doesn't change the look of the text.
          if (!(style->BuiltInId == 85 && tocOpen)) {
            for (int k = 0; k < CharFormatFieldCount; ++k) {
              if (k == 8) continue;
              const std::int32_t sv = style->CharFormat.Field(k);
              // Style formats are stored complete, with everything they inherit. Copying only what
              // differs from the paragraph's base keeps a character style that just sets italic
              // from also forcing its own font and size on the text.
              if (isSet(sv) && (!Base || sv != Base->Field(k))) f.Field(k) = sv;
            }
          }
          f.CharStyle = index;
        }
      }
      return;
    }
    case 0x0835: toggle(f.Bold); return;
    case 0x0836: toggle(f.Italic); return;
    case 0x0837: toggle(f.Strike); return;
    case 0x0838: toggle(f.Outline); return;
    case 0x0839: toggle(f.Shadow); return;
    case 0x083A: toggle(f.SmallCaps); return;
    case 0x083B: toggle(f.AllCaps); return;
    case 0x0858: toggle(f.Emboss); return;
    case 0x0854: toggle(f.Engrave); return;
    case 0x2A53: toggle(f.DoubleStrike); return;
    case 0x2A3E: f.Underline = underlineKind(v & 0xFF); return;
    case 0x2A42: f.Color = ColorOfIco(v & 0xFF); return;
    case 0x6870: {
      const std::uint32_t cv = Op.U32(0);
      f.Color = (cv & 0xFF000000u) ? AutoColor : static_cast<std::int32_t>(cv & 0xFFFFFF);
      return;
    }
    case 0x6877: {
      const std::uint32_t cv = Op.U32(0);
      f.UnderlineColor = (cv & 0xFF000000u) ? AutoColor : static_cast<std::int32_t>(cv & 0xFFFFFF);
      return;
    }
    case 0x2A0C: f.Highlight = ColorOfIco(v & 0x1F); return;
    case 0xCA71: {
      if (!Op.Has(1, 10)) return;
      const std::uint32_t fore = Op.U32(1), back = Op.U32(5);
      const std::uint32_t pat = Op.U16(9);
      // Shading becomes a highlight when it is a plain background: automatic foreground, pattern 0
      // and a real background colour. Other shadings leave the highlight as it was.
      if ((fore & 0xFF000000u) && pat == 0 && !(back & 0xFF000000u)) f.Highlight = static_cast<std::int32_t>(back & 0xFFFFFF);
      return;
    }
    case 0x4A43: f.Size = w97 ? (v & 0xFFFF) : (v & 0xFF); return;
    case 0x4845: {
      // A one-byte operand has to be sign-extended here, since operandValue returns it as 0 to
      // 255. The value is then halved towards zero, so 6 raises by 3 and -5 lowers by 2.
      const std::int32_t hps = Op.Size == 1 ? static_cast<std::int8_t>(Op.U8(0)) : static_cast<std::int16_t>(v);
      f.Raise = hps / 2;
      return;
    }
    case 0x484B: f.Kerning = v; return;
    case 0x4852:
      // A scale out of range is ignored, not limited, so the value from the style stays.
      if (v >= 1 && v <= 600) f.Scale = v;
      return;
    case 0x8840: f.Spacing = v; return;
    case 0x2A48: f.Script = (v & 0xFF) <= 2 ? (v & 0xFF) : 0; return;
    case 0x486D: f.Language = LanguageFromPrimary(v & 0xFFFF); return;
    case 0x4A4F: f.Font = FontOfIndex(v & 0xFFFF); return;
    case 0x4A50: S.EastAsianFont = FontOfIndex(v & 0xFFFF); return;
    case 0x286F: S.FontHint = v & 0xFF; return;
    case 0x0855: S.Special = v & 0xFF; return;
    case 0x0856: S.Obj = v & 0xFF; return;
    case 0x0806: S.Data = v & 0xFF; return;
    case 0x080A: S.Ole2 = v & 0xFF; return;
    case 0x0800: S.Deleted = v & 0xFF; return;
    case 0x6A03:
      // The older operand has a count byte in front, so the location starts one byte later. The
      // symbol modifier below is shifted in the same way.
      S.PicLocation = w97 ? Op.U32(0) : Op.U32(1);
      S.Special = true;
      return;
    case 0x680E: S.ObjLocation = Op.U32(0); return;
    case 0x6A09:
      if (w97) {
        S.SymbolFont = Op.U16(0);
        S.SymbolChar = Op.U16(2);
      } else {
        S.SymbolFont = Op.U16(1);
        S.SymbolChar = Op.U8(3);
      }
      S.HasSymbol = true;
      S.Special = true;
      return;
    case 0x4888:
      if (listLevelChars) pictureBullet = v & 1;
      return;
    case 0x6887:
      if (listLevelChars) pictureBulletIndex = v;
      return;
    case 0xCE01:
      if (Op.Has(1, 4)) {
        pictureScaleX = Op.U16(1);
        pictureScaleY = Op.U16(3);
      }
      return;
    default: return;
  }
}

void TWordReader::ApplySectionModifiers(TWordBytes Grpprl, TWordSectionProperties& S) {
  walkModifiers(*this, Grpprl, [&](std::uint16_t Code, TWordBytes Op) {
    const std::int32_t v = operandValue(Op.Size > 4 ? Op.Sub(0, 4) : Op);
    switch (Code) {
      case 0x3005: S[wsEvenlySpaced] = v & 0xFF; return;
      case 0x3009: S[wsBreakKind] = v & 0xFF; return;
      case 0x300A: S[wsTitlePage] = v & 0xFF; return;
      case 0x300E: S[wsPageNumberFormat] = v & 0xFF; return;
      case 0x3011: S[wsRestartPageNumbers] = v & 0xFF; return;
      case 0x3012: S[wsEndnotesHere] = v & 0xFF; return;
      case 0x3014: S[wsHeaderFlags] = v & 0xFF; return;
      case 0x3019: S[wsLineBetween] = v & 0xFF; return;
      case 0x301D: S[wsOrientation] = v & 0xFF; return;
      case 0x303B: S[wsFootnotePosition] = v & 0xFF; return;
      case 0x303C: S[wsFootnoteRestart] = v & 0xFF; return;
      case 0x303E: S[wsEndnoteRestart] = v & 0xFF; return;
      // The file stores the number of columns less one, so 1 means two columns.
      case 0x500B: S[wsColumnCount] = (v & 0xFFFF) + 1; return;
      case 0x501C: S[wsPageNumberStart] = v & 0xFFFF; return;
      case 0x503F: S[wsFootnoteStart] = v & 0xFFFF; return;
      case 0x5040: S[wsFootnoteFormat] = v & 0xFFFF; return;
      case 0x5041: S[wsEndnoteStart] = v & 0xFFFF; return;
      case 0x5042: S[wsEndnoteFormat] = v & 0xFFFF; return;
      case 0x900C: S[wsColumnSpacing] = static_cast<std::int16_t>(v); return;
      case 0x9023: S[wsTop] = static_cast<std::int16_t>(v); return;
      case 0x9024: S[wsBottom] = static_cast<std::int16_t>(v); return;
      case 0xB017: S[wsHeaderDistance] = v & 0xFFFF; return;
      case 0xB018: S[wsFooterDistance] = v & 0xFFFF; return;
      // Page sizes and side margins can't be negative, and the mask undoes the sign that
      // operandValue gave them: 40000 would otherwise be -25536. The top and bottom margins above
      // keep their sign.
      case 0xB01F: S[wsPageWidth] = v & 0xFFFF; return;
      case 0xB020: S[wsPageHeight] = v & 0xFFFF; return;
      case 0xB021: S[wsLeft] = v & 0xFFFF; return;
      case 0xB022: S[wsRight] = v & 0xFFFF; return;
      case 0xF203: case 0xF204: {
        const std::int32_t n = Op.U8(0), width = Op.S16(1);
        // Column widths and gaps go to arrays of the reader and not to S, as there is one for each
        // column. ApplySection has to clear them before each section and save them when it looks
        // ahead.
        if (n >= 0 && n < MaxColumnCount) (Code == 0xF203 ? columnWidths : columnGaps)[static_cast<std::size_t>(n)] = width;
        return;
      }
      default: return;
    }
  });
}

void TWordReader::ApplySection(TSection& Section, std::int64_t Cp, bool Last) {
  if (sed.Count == 0) return;
  std::uint32_t k = sed.Count - 1;
  if (!Last) {
    // The descriptor wanted is the last one that starts at or before Cp. The last section takes
    // the last descriptor without a search.
    k = 0;
    while (k + 1 < sed.Count && sed.Cp(k + 1) <= Cp) ++k;
  }
  TWordSectionProperties s = DefaultWordSectionProperties();
  columnWidths.fill(unset);
  columnGaps.fill(unset);
  const std::uint32_t fcSepx = sed.Record(k).U32(2);
  if (fcSepx != 0xFFFFFFFFu) {
    const std::uint32_t size = word.U16(fcSepx);
    TWordSectionProperties own;
    // The section's own settings are read into an unset set and then laid over the defaults. A
    // descriptor position of 0xFFFFFFFF means that there are none, and the defaults stand.
    own.fill(unset);
    ApplySectionModifiers(word.Sub(std::uint64_t(fcSepx) + 2, size), own);
    for (int i = 0; i < WordSectionFieldCount; ++i)
      if (isSet(own[static_cast<std::size_t>(i)])) s[static_cast<std::size_t>(i)] = own[static_cast<std::size_t>(i)];
  }
  TPageParams& p = Section.PageParams;
  p.Landscape = s[wsOrientation] == 1 ? 0 : 1;
  p.PageWidth = s[wsPageWidth];
  p.PageHeight = s[wsPageHeight];
  p.LeftMargin = s[wsLeft];
  p.RightMargin = s[wsRight];
  p.TopMargin = s[wsTop];
  p.BottomMargin = s[wsBottom];
  p.HeaderDistance = s[wsHeaderDistance];
  p.FooterDistance = s[wsFooterDistance];
  p.TitlePage = s[wsTitlePage] ? 1 : 0;
  Section.NoEndnotesHere = s[wsEndnotesHere] == 0 ? 1 : 0;
  // One entry is added for each section handled, so the flags are in the order of the calls.
  sectionHeaderFlags.push_back(s[wsHeaderFlags]);
  TSectFormat& f = Section.SectFormat;
  f.ColumnCount = std::clamp(s[wsColumnCount] <= 0 ? 1 : s[wsColumnCount], 1, MaxColumnCount);
  f.EqualColumns = s[wsEvenlySpaced] ? 1 : 0;
  f.ColumnSpacing = s[wsColumnSpacing];
  for (int i = 0; i < MaxColumnCount; ++i) {
    if (isSet(columnWidths[static_cast<std::size_t>(i)])) f.Columns[static_cast<std::size_t>(i)].Width = columnWidths[static_cast<std::size_t>(i)];
    if (isSet(columnGaps[static_cast<std::size_t>(i)])) f.Columns[static_cast<std::size_t>(i)].Gap = columnGaps[static_cast<std::size_t>(i)];
  }
  f.LineBetween = s[wsLineBetween] ? 1 : 0;
  static const std::uint8_t pageFormats[6] = {pnDecimal, pnUpperRoman, pnLowerRoman, pnUpperLetter, pnLowerLetter, pnDecimal};
  // A format number outside the table falls back to decimal. The start number is stored only if
  // numbering restarts here; -1 means that it goes on from the section before.
  Section.PageNumberFormat = s[wsPageNumberFormat] >= 0 && s[wsPageNumberFormat] < 6 ? pageFormats[s[wsPageNumberFormat]] : pnDecimal;
  Section.PageNumberStart = s[wsRestartPageNumbers] ? s[wsPageNumberStart] : -1;
  // Notes: the first section's settings, then what this section sets.
  TNoteSettings& fn = Section.FootnoteSettings;
  TNoteSettings& en = Section.EndnoteSettings;
  const TSection* first = doc.Sections->Get<TSection>(0);
  if (&Section != first) {
    // The other sections copy from the first one, so the first has to go through this method
    // before them.
    fn = first->FootnoteSettings;
    en = first->EndnoteSettings;
  }
  if (isSet(s[wsFootnotePosition])) fn.Position = s[wsFootnotePosition];
  if (isSet(s[wsFootnoteFormat])) fn.NumberingStyle = s[wsFootnoteFormat];
  if (isSet(s[wsFootnoteStart])) fn.StartNumber = s[wsFootnoteStart];
  if (isSet(s[wsFootnoteRestart])) fn.Restart = static_cast<std::uint8_t>(s[wsFootnoteRestart]);
  if (isSet(s[wsEndnoteFormat])) en.NumberingStyle = s[wsEndnoteFormat];
  if (isSet(s[wsEndnoteStart])) en.StartNumber = s[wsEndnoteStart];
  if (isSet(s[wsEndnoteRestart])) en.Restart = static_cast<std::uint8_t>(s[wsEndnoteRestart]);
  Section.FullySaved = 1;
  // The break kind of a section is read from the descriptor of the one after it.
  if (!Last && k + 1 < sed.Count) {
    TWordSectionProperties next;
    next.fill(unset);
    const std::uint32_t nextSepx = sed.Record(k + 1).U32(2);
    // If the next section says nothing about its break, or has no properties at all, this section
    // ends with a new page.
    std::int32_t bkc = 2;
    if (nextSepx != 0xFFFFFFFFu) {
      const std::uint32_t size = word.U16(nextSepx);
      std::array<std::int32_t, MaxColumnCount> w = columnWidths, g = columnGaps;
      ApplySectionModifiers(word.Sub(std::uint64_t(nextSepx) + 2, size), next);
      // Reading the next section's modifiers also writes to the column arrays, so this section's
      // values are put back afterwards.
      columnWidths = w;
      columnGaps = g;
      if (isSet(next[wsBreakKind])) bkc = next[wsBreakKind];
    }
    switch (bkc) {
      case 0: f.BreakKind = bkContinuous; break;
      case 2: f.BreakKind = bkNewPage; break;
      case 3: f.BreakKind = bkEvenPage; break;
      case 4: f.BreakKind = bkOddPage; break;
      default: break;
    }
  }
}

// ---- character format records ----------------------------------------------------------------

void TWordReader::WriteCharFormat() {
  TCharFormat f = charState.Format;
  TFontManager* fm = GetFontManager();
  if (w97 && isSet(f.Font) && currentPiece && !currentPiece->Compressed) {
    // A 16-bit piece may hold characters that the font's own character set doesn't cover. When the
    // run's code page isn't the font's, the same face is asked for in the matching character set,
    // or in set 1 if the run has no code page. If there is none, the font stays.
    if (!runHasCodePage || CodePageOfFont(f.Font) != currentCodePage) {
      if (const TRegFont* font = fm->GetFont(f.Font)) {
        const std::int32_t other =
            fm->GetFontForCharset(font->FaceId, runHasCodePage ? CodePageToCharset(currentCodePage) : 1);
        if (other >= 0) f.Font = other;
      }
    }
  } else if (isSet(f.Font) && isSet(f.Language)) {
    // An 8-bit piece holds text of the code page of the system that wrote
    // it; a font without a character set of its own shows it in the code
    // page of the text's language.
    const TRegFont* font = fm->GetFont(f.Font);
    const UINT cp = GetLocaleCodePage(static_cast<LCID>(f.Language));
    if (font && (font->Charset == 0 || font->Charset == 1) && cp >= 1250 && cp <= 1257 && cp != 1252 &&
        CodePageOfFont(f.Font) != cp) {
      const std::int32_t other = fm->GetFontForCharset(font->FaceId, CodePageToCharset(cp));
      if (other >= 0) f.Font = other;
    }
  }
  for (int k = 0; k < CharFormatFieldCount; ++k) {
    const std::int32_t v = f.Field(k);
    // Only fields that differ from the last written format get a record. If just bold changes
    // between two runs, one record is written. lastWritten has to follow each record, or later
    // runs would leave out changes they need.
    if (v == lastWritten.Field(k)) continue;
    AppendContentRecord(par->Content, static_cast<std::uint8_t>(k), v);
    lastWritten.Field(k) = v;
  }
}

// ---- tables ----------------------------------------------------------------------------------

void TWordReader::CellMark(std::int64_t Cp) {
  const bool inTable = parState.Format.InTable == 1;
  if (!inTable) {
    // A cell mark outside a table ends the paragraph.
    AppendSpecial(scParagraphMark);
    EndParagraph(Cp + 1);
    return;
  }
  if (doc.Flag(mfTablesExcluded)) {
    if (parState.Ttp) {
      WriteCharFormat();
      return;
    }
    AppendSpecial(scParagraphMark);
    EndParagraph(Cp + 1);
    return;
  }
  if (parState.Ttp) {
    EndRow();
  } else if (cellsInRow >= MaxRowCells) {
    // A row holds at most 63 cells: the cells past them end paragraphs.
    AppendSpecial(scParagraphMark);
  } else {
    // The record in the content and the byte in the text belong together and are added as a pair,
    // as EndRow does with the row's end. One without the other would put the paragraph's two parts
    // out of step.
    AppendRecord(ccCellEnd, 0);
    par->EditCharText().AppendByte(ctCellEnd);
    ++cellsInRow;
  }
  EndParagraph(Cp + 1);
}

void TWordReader::EndTable() {
  if (!openTableRow) return;
  // The last row's cells that take the table's border at their bottom take
  // its bottom border, not the one between rows.
  TTableRow& row = *openTableRow;
  const int bottom = trBorders + 3 * BorderRecordSize;
  for (std::int32_t i = 0; i < GetTableRowCellCount(row) && i < 64; ++i) {
    if (!(openRowBottoms >> i & 1)) continue;
    // While the table was open, these cells were given the inside horizontal border, because a
    // further row could follow. All three values of the border are replaced by those of the row's
    // bottom border.
    for (int v = 0; v < BorderRecordSize; ++v)
      TableCellValue(row, i, tcBorders + 3 * BorderRecordSize + v) = row.Values[static_cast<std::size_t>(bottom + v)];
  }
  // A null pointer marks that no table is open. It makes the next row count as the first of its
  // table.
  openTableRow = nullptr;
  openRowBottoms = 0;
}

// Turns the paragraph state of a row's end mark into a row record and links it into the paragraph.
// The row has to be complete before it is added, with all fallbacks filled in, since parState
// changes with the next paragraph.
void TWordReader::EndRow() {
  const TWordParState& s = parState;
  auto* row = new TTableRow();
  auto& v = row->Values;
  const std::int32_t n = std::clamp(s.CellCount, 0, MaxRowCells);
  v[trCellCount] = n;
  v[trAlignment] = isSet(s.RowAlign) ? std::clamp(s.RowAlign, 0, 2) : 0;
  const std::int32_t gap = isSet(s.GapHalf) ? s.GapHalf : 0;
  // A side without a padding of its own gets half the gap between cells at left and right, and
  // nothing at top and bottom.
  v[trPadLeft] = isSet(s.DefaultPadding[0]) ? s.DefaultPadding[0] : gap;
  v[trPadTop] = isSet(s.DefaultPadding[1]) ? s.DefaultPadding[1] : 0;
  v[trPadRight] = isSet(s.DefaultPadding[2]) ? s.DefaultPadding[2] : gap;
  v[trPadBottom] = isSet(s.DefaultPadding[3]) ? s.DefaultPadding[3] : 0;
  v[trLeft] = s.Bounds[0];
  v[trHeight] = isSet(s.RowHeight) ? s.RowHeight : 0;
  v[trKeepTogether] = s.CantSplit == 1 ? 1 : 0;
  v[trHeaderRow] = s.HeaderRow == 1 ? 1 : 0;
  v[trBackground] = isSet(s.TableBackground) ? s.TableBackground : AutoColor;
  v[trPatternColor] = unset;
  v[trShading] = unset;
  if (isSet(s.TableWidth) && s.TableWidth > 0) {
    v[trPreferredWidth] = s.TableWidth;
    v[trWidthUnit] = 2;
  }
  auto putBorder = [&](int At, const TWordBorder& b) {
    v[static_cast<std::size_t>(At + brWidth)] = isSet(b.Width) ? b.Width : 0;
    v[static_cast<std::size_t>(At + brStyle)] = isSet(b.Style) ? b.Style : 0;
    v[static_cast<std::size_t>(At + brColor)] = isSet(b.Color) ? b.Color : 0;
  };
  // The row's borders are kept left, top, right, bottom, inside horizontal, inside vertical.
  const int rowOrder[6] = {1, 0, 3, 2, 4, 5};
  for (int k = 0; k < 6; ++k) putBorder(trBorders + k * BorderRecordSize, s.TableBorders[rowOrder[k]]);
  // A cell side without a border of its own takes the table's border for
  // its place: the outer ones at the table's edges, the inside ones between
  // cells and rows. Whether a row is the table's last is known only when the
  // table ends (EndTable).
  const bool firstRow = openTableRow == nullptr;
  openRowBottoms = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const TWordCell& cell = s.Cells[static_cast<std::size_t>(i)];
    // The row keeps its left edge, and each cell only its right one. The left edge of a cell is
    // the right edge of the cell before it.
    TableCellValue(*row, i, tcRight) = s.Bounds[static_cast<std::size_t>(i + 1)];
    TableCellValue(*row, i, tcMerge) = cell.MergeStart ? cmMergedFirst : cell.Merged ? cmMergedContinue : cmNone;
    TableCellValue(*row, i, tcVertAlign) = isSet(cell.VertAlign) ? cell.VertAlign : 0;
    TableCellValue(*row, i, tcRelativeWidth) = cell.WidthKind ? 1 : 0;
    // The cell's sides in the model's order (left, top, right, bottom): its
    // own border and the table border in its place.
    const int cellOrder[4] = {1, 0, 3, 2};
    // Indices into TableBorders, for left, top, right, bottom. In a first row of three cells, cell
    // 0 takes 1, 0, 5, 4 and cell 2 takes 5, 0, 3, 4. The bottom is 4, the inside border, until
    // EndTable knows better.
    const int tableSide[4] = {i == 0 ? 1 : 5, firstRow ? 0 : 4, i == n - 1 ? 3 : 5, 4};
    for (int k = 0; k < 4; ++k) {
      TWordBorder b = cell.Borders[cellOrder[k]];
      // Style 255 means that the cell is to have no border. It differs from unset and from 0, so
      // it passes this test and keeps the table's border away.
      if (!isSet(b.Style) || b.Style == 0) {
        b = s.TableBorders[tableSide[k]];
        // Remembers which cells took the table's border at the bottom, one bit for each cell, so
        // that EndTable changes those and leaves cells with a border of their own alone.
        if (k == 3 && i < 64) openRowBottoms |= std::uint64_t{1} << i;
      }
      TableCellValue(*row, i, tcBorders + k * BorderRecordSize + brWidth) = isSet(b.Width) ? b.Width : 0;
      TableCellValue(*row, i, tcBorders + k * BorderRecordSize + brStyle) = isSet(b.Style) ? b.Style : 0;
      TableCellValue(*row, i, tcBorders + k * BorderRecordSize + brColor) = isSet(b.Color) ? b.Color : 0;
    }
    // Paddings are kept top, left, right, bottom.
    TableCellValue(*row, i, tcPadTop) = cell.Padding[1];
    TableCellValue(*row, i, tcPadLeft) = cell.Padding[0];
    TableCellValue(*row, i, tcPadRight) = cell.Padding[2];
    TableCellValue(*row, i, tcPadBottom) = cell.Padding[3];
    TableCellValue(*row, i, tcBackground) = isSet(cell.Background) ? cell.Background : AutoColor;
    TableCellValue(*row, i, tcPatternColor) = unset;
    TableCellValue(*row, i, tcShading) = unset;
  }
  // Refs gives the row the number by which the content refers to it, so the row has to be
  // registered before the record can be written.
  AppendRecord(ccRowEnd, doc.Refs.Add(row));
  par->EditCharText().AppendByte(ctRowEnd);
  doc.TableRows->Add(row);
  doc.HasTables = 1;
  openTableRow = row;
  // Cells beyond what the row holds end paragraphs.
  cellsInRow = 0;
}
