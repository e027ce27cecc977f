/*
 * Turns what importers read from a file into the document's own fields, styles, lists, colours and
 * paths. A field instruction is cleaned and given a type, its words are put into standard
 * spelling, and the field is then listed in both the document and the load context, with a start
 * mark in the current paragraph. Closing the open fields writes the end marks and sorts the
 * document's list. For styles, file numbers are mapped to indices, loops in the based-on chains
 * are cut, and toggled values are worked out from the base styles. The work changes the document
 * or context in place.
 */
#include "files/ImportServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/List.h"
#include "core/text/Languages.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "files/LoadDriver.h"

namespace {

struct TSwitchTranslation {
  const char16_t* English;
  const char16_t* Others[3];  // French, German, Spanish
};

// The foreign words must be in capitals, because the word looked up is capitalised before the
// comparison. The size is fixed at 12: a row too few would leave null pointers for the lookup to
// read.
const TSwitchTranslation switchTranslations[12] = {
    {u"ALPHABETIC", {u"ALPHABETIQUE", u"ALPHABETISCH", u"ALFAB\u00C9TICO"}},
    {u"ARABIC", {u"ARABE", u"ARABISCH", u"AR\u00C1BIGO"}},
    {u"CAPS", {u"INITIALESMAJ", u"INITIAL", u"MAY\u00DASCULAS"}},
    {u"CARDTEXT", {u"TEXTECARD", u"GRUNDTEXT", u"CARDTEXTO"}},
    {u"CHARFORMAT", {u"FORMATCAR", u"ZEICHENFORMAT", u"FORMATOCAR\u00C1C"}},
    {u"DOLLARTEXT", {u"TEXTEMONNAIE", u"W\u00C4HRUNGSTEXT", u"TEXTOMONEDA"}},
    {u"FIRSTCAP", {u"PREMIEREMAJ", u"SATZANFANGGROSS", u"PRIMERAMAY\u00DAS"}},
    {u"HEXLOWER", {u"HEXMINUSCULE", u"HEXKLEINBUCHSTABEN", u"HEXMIN\u00DAS"}},
    {u"MERGEFORMAT", {u"FUSIONFORMAT", u"FORMATVERBINDEN", u"COMFORMATO"}},
    {u"ORDINAL", {u"ORDINAL", u"ORDNUNGSZAHL", u"ORDINAL"}},
    {u"ORDTEXT", {u"TEXTEORD", u"ORDTEXT", u"ORDTEXTO"}},
    {u"ROMANUPPER", {u"ROMAINMAJUSCULE", u"R\u00D6MISCHGROSSBUCHSTABEN", u"ROMANOMAY\u00DAS"}},
};

char16_t upper(char16_t c) {
  // In Latin-1 small and capital letters lie 32 apart, so 0xE9 becomes 0xC9. 0xF7 is the division
  // sign and has no capital.
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  return c;
}

// Character-format fields 2-5 and 9-14, paragraph-format fields 6, 7, 8, 10 and 13.
constexpr int toggledCharFields[] = {2, 3, 4, 5, 9, 10, 11, 12, 13, 14};
constexpr int toggledParFields[] = {6, 7, 8, 10, 13};
// Marks a style field that inverts what it inherits; resolveOne replaces it with a plain 0 or 1.
constexpr std::int32_t toggleValue = 129;

// Reads the format as an array of 32-bit integers, so the field numbers above hold only while
// TParFormat keeps its layout.
std::int32_t& parField(TParFormat& f, int i) { return reinterpret_cast<std::int32_t*>(&f)[i]; }

void resolveOne(TStyleList& styles, std::int32_t index);

// The based-on styles first (iteratively: chains read from files can be long).
void resolveToggled(TStyleList& styles, std::int32_t index, std::vector<bool>& visited) {
  std::vector<std::int32_t> order;
  // Stops at a style already visited, which ends a looping chain and avoids resolving shared base
  // styles again.
  for (std::int32_t i = index; i >= 0 && i < styles.Count() && !visited[static_cast<std::size_t>(i)];
       i = styles.GetStyle(i)->BasedOn) {
    visited[static_cast<std::size_t>(i)] = true;
    order.push_back(i);
  }
  // Base styles go first, because a style inverts its base's final value. If 3 is based on 1 and 1
  // on 0, the order is 0, 1, 3.
  for (auto it = order.rbegin(); it != order.rend(); ++it) resolveOne(styles, *it);
}

void resolveOne(TStyleList& styles, std::int32_t index) {
  TStyle* style = styles.GetStyle(index);
  auto inherited = [&](auto get, std::int32_t fallback) {
    std::int32_t b = style->BasedOn;
    // Looks for the nearest base style that sets the field. The depth limit ends the search if the
    // chain loops.
    for (int depth = 0; b >= 0 && b < styles.Count() && depth < styles.Count(); ++depth) {
      const std::int32_t v = get(styles.GetStyle(b));
      if (v != FormatUnset) return v;
      b = styles.GetStyle(b)->BasedOn;
    }
    return fallback;
  };
  for (int f : toggledCharFields) {
    if (style->CharFormat.Field(f) != toggleValue) continue;
    const std::int32_t v = inherited([f](TStyle* s) { return s->CharFormat.Field(f); }, DefaultCharFormat.Field(f));
    // An inherited 1 gives 0 and an inherited 0 gives 1. The mask drops bit 7, so an inherited 129
    // counts as 1.
    style->CharFormat.Field(f) = (v & 0x7F) ^ 1;
  }
  for (int f : toggledParFields) {
    if (parField(style->ParFormat, f) != toggleValue) continue;
    TParFormat def = DefaultParFormat;
    const std::int32_t v = inherited([f](TStyle* s) { return parField(s->ParFormat, f); }, parField(def, f));
    parField(style->ParFormat, f) = (v & 0x7F) ^ 1;
  }
}

}  // namespace

void NormalizeFieldSwitchWord(std::u16string& Word) {
  std::u16string up(Word);
  for (char16_t& c : up) c = upper(c);
  // A word that matches no foreign spelling is left as it was, including its case; "arabe" becomes
  // ARABIC.
  for (const TSwitchTranslation& t : switchTranslations)
    for (const char16_t* other : t.Others)
      if (up == other) {
        Word = t.English;
        return;
      }
}

std::int32_t LanguageFromPrimary(std::int32_t Id) {
  if (Id == 0) return UserDefaultLanguage();
  // A bare primary language gets the default sublanguage, 1 shifted left by 10 bits: 7 becomes
  // 1031. Larger values already carry one and pass unchanged.
  if (Id >= 1 && Id <= 255) return Id + 1024;
  return Id;
}

void NormalizePathSeparators(std::string& Path) {
  for (char& c : Path)
    if (c == '/') c = '\\';
  std::string out;
  out.reserve(Path.size());
  for (std::size_t i = 0; i < Path.size(); ++i) {
    out += Path[i];
    // Separators are taken in pairs: two become one and four become two, so a path that starts
    // with four keeps a double start.
    if (Path[i] == '\\' && i + 1 < Path.size() && Path[i + 1] == '\\') ++i;
  }
  Path = std::move(out);
}

void ResetImportedCellFormat(TImportedCellFormat& Record) {
  // Element 34 counts the resets, so it is saved before the fill and put back one higher.
  const std::int32_t count = Record[34];
  Record.fill(0);
  for (int i : {0, 2, 3, 4, 5, 32, 33}) Record[static_cast<std::size_t>(i)] = FormatUnset;
  for (int i : {9, 15, 21, 27, 31}) Record[static_cast<std::size_t>(i)] = AutoColor;
  Record[34] = count + 1;
}

void ResolveStyleInheritance(TStyleList& Styles) {
  const std::int32_t n = Styles.Count();
  // A style based on itself gets no base, before the chains are followed.
  for (std::int32_t i = 0; i < n; ++i)
    if (Styles.GetStyle(i)->BasedOn == i) Styles.GetStyle(i)->BasedOn = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    TList chain, derived;
    Styles.GetBasedOnChain(i, chain);
    Styles.GetDerivedStyles(i, derived, true);
    for (std::int32_t k = 0; k < derived.Count; ++k) {
      const auto d = static_cast<std::int32_t>(derived.GetInt(k));
      TStyle* s = Styles.GetStyle(d);
      // A style derived from i whose base is also in i's own chain would close a loop, so it is
      // based on style 0 instead. The list holds integers as pointer-sized items, hence the casts.
      if (s && chain.ContainsItem(reinterpret_cast<TListItem>(static_cast<std::intptr_t>(s->BasedOn))))
        s->BasedOn = 0;
    }
  }
  std::vector<bool> visited(static_cast<std::size_t>(n), false);
  for (std::int32_t i = n - 1; i >= 0; --i) resolveToggled(Styles, i, visited);
}

// The search runs from the end, so the last of several styles with the same number wins. An
// unknown number gives style 0.
std::int32_t StyleIndexByNumber(const TStyleList& Styles, std::int32_t Number) {
  for (std::int32_t i = Styles.Count() - 1; i >= 0; --i)
    if (Styles.GetStyle(i)->FileNumber == Number) return i;
  return 0;
}

void ResolveNextStyles(TStyleList& Styles) {
  for (std::int32_t i = Styles.Count() - 1; i >= 0; --i) {
    TStyle* s = Styles.GetStyle(i);
    // NextStyle holds a file number before this line and an index after it, so this must run once,
    // when the whole style list has been read.
    s->NextStyle = StyleIndexByNumber(Styles, s->NextStyle);
    s->ParFormat.StyleIndex = i;
  }
}

namespace {

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// Letters of switch words: ASCII letters and every character from "a" up.
bool isWordLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || c >= u'a'; }

std::u16string widen(const char* s) {
  std::u16string w;
  // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes 0x00E9, not
  // 0xFFE9.
  for (; *s; ++s) w += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return w;
}

}  // namespace

TField* StartImportedField(TLoadContext& Context, std::u16string_view Instruction, std::uint8_t Type,
                           bool SkipIndexAndToc) {
  std::size_t from = 0, to = Instruction.size();
  while (from < to && Instruction[from] == u' ') ++from;
  while (to > from && Instruction[to - 1] == u' ') --to;
  std::u16string text;
  text.reserve(to - from);
  for (std::size_t i = from; i < to; ++i)
    if (Instruction[i] >= 32 || Instruction[i] == u'\t') text += Instruction[i];
  if (text.empty()) return nullptr;
  std::uint8_t code = Type;
  // 255 means the caller does not know the type, so it is looked up from the first word. An
  // unknown word gives nil and no field is made; other types are taken as given.
  if (code == 255) {
    std::u16string word = text.substr(0, text.find(u' '));
    for (char16_t& c : word) c = upper(c);
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < FieldCodeCount && found < 0; ++i)
      if (word == widen(LocalFieldCodeStr[i]) && word != u"?") found = i;
    if (found < 0 && (word == u"E" || word == u"EX")) found = FieldTypeIndexEntry;
    if (found < 0) return nullptr;
    code = static_cast<std::uint8_t>(found);
  }
  return AddImportedField(Context, std::move(text), code, SkipIndexAndToc);
}

TField* AddImportedField(TLoadContext& Context, std::u16string Instruction, std::uint8_t Code,
                         bool SkipIndexAndToc) {
  TDoc& doc = *Context.Doc;
  if ((SkipIndexAndToc || doc.Flag(mfPasteIntoHeaderFooter)) && (Code == FieldTypeIndexEntry || Code == ftToc))
    return nullptr;
  // The field word in its standard spelling. An instruction that does not
  // begin with letters ("=" fields) keeps its beginning.
  if (Code < FieldCodeCount && std::string_view(LocalFieldCodeStr[Code]) != "?") {
    std::size_t n = 0;
    while (n < Instruction.size() && isAsciiLetter(Instruction[n])) ++n;
    // Only the leading letters are replaced, so switches and arguments stay. Where the entry is
    // PAGE, "page \* arabe" becomes "PAGE \* arabe", and the loop below makes it "PAGE \* ARABIC".
    if (n > 0) Instruction.replace(0, n, widen(LocalFieldCodeStr[Code]));
  }
  // Switch words of other languages, outside quoted parts, from the end.
  bool quoted = false;
  // Working backwards, a replacement of another length does not shift the part still to be
  // scanned.
  for (std::size_t end = Instruction.size(); end > 0;) {
    const char16_t c = Instruction[end - 1];
    if (c == u'"') {
      quoted = !quoted;
      --end;
      continue;
    }
    if (quoted || !isWordLetter(c)) {
      --end;
      continue;
    }
    std::size_t start = end;
    while (start > 0 && isWordLetter(Instruction[start - 1])) --start;
    // A word at position 0 is the field word, which is not a switch and is not translated.
    if (start > 0) {
      std::u16string word = Instruction.substr(start, end - start);
      NormalizeFieldSwitchWord(word);
      Instruction.replace(start, end - start, word);
    }
    end = start;
  }
  auto* field = new TField(FieldKindCode);
  field->FieldType = Code;
  field->Instruction = std::move(Instruction);
  doc.Fields->Add(field);
  Context.OpenFields.Add(field);
  TPar* par = Context.CurrentPar;
  // The start is taken before the mark is appended. CurrentPar must be set and be the document's
  // last paragraph, since the position uses the last index with this paragraph's length.
  MakeTextPos(doc.Pars->Count - 1, par->GetLength(), field->Range.StartPos);
  AppendContentRecord(par->Content, ccFieldStart, doc.Refs.Add(field));
  return field;
}

bool StartsWithFieldStart(const TLoadContext& Context, const TField* Field) {
  const TPar* par = Context.CurrentPar;
  const TDoc& doc = *Context.Doc;
  const std::int32_t id = doc.Refs.IdOf(Field);
  if (id == 0) return false;
  for (TContentCursor k(par->Content); k.AtRecord(); k.Next()) {
    if (k.Code() == ccFieldStart && k.Value() == id) return true;
    // Format records and other field marks may stand before the field's start; anything else means
    // that the paragraph begins with other content.
    if (!k.IsFormatRecord() && !k.IsFieldMark()) return false;
  }
  return false;
}

void CloseOpenFields(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  TPar* par = Context.CurrentPar;
  // The field opened last is closed first, so that nested fields get properly nested end marks.
  for (std::int32_t i = Context.OpenFields.Count - 1; i >= 0; --i) {
    auto* field = Context.OpenFields.Get<TField>(i);
    if (!par) continue;
    AppendContentRecord(par->Content, ccFieldEnd, doc.Refs.IdOf(field));
    // Measured after the end mark is appended, as the start was before its mark, so the range
    // takes in both. Without a current paragraph neither is written, yet the open list is still
    // emptied.
    MakeTextPos(doc.Pars->Count - 1, par->GetLength(), field->Range.EndPos);
  }
  Context.OpenFields.Count = 0;
  SortFieldsByStart(doc);
}

void SortFieldsByStart(TDoc& Doc) {
  std::vector<TField*> fields;
  fields.reserve(static_cast<std::size_t>(Doc.Fields->Count));
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) fields.push_back(Doc.Fields->Get<TField>(i));
  // A stable sort keeps fields that start at the same position in their existing order.
  std::stable_sort(fields.begin(), fields.end(), [](const TField* a, const TField* b) {
    return CompareTextPos(a->Range.StartPos, b->Range.StartPos) < 0;
  });
  for (std::size_t i = 0; i < fields.size(); ++i) Doc.Fields->PutItem(static_cast<std::int32_t>(i), fields[i]);
}

bool AddParagraphToList(TDoc& Doc, std::int32_t ListId, std::int32_t Value) {
  // Searching from the end picks the list added last when an id occurs twice. With no match
  // nothing is changed.
  for (std::int32_t i = Doc.Lists->Count - 1; i >= 0; --i) {
    auto* list = Doc.Lists->Get<TAutoList>(i);
    if (list->ListId != ListId) continue;
    list->Overrides->AddInt(Value);
    return true;
  }
  return false;
}

namespace {

// Whether a colour (0x00BBGGRR) is read on a white page: a contrast ratio of
// 1.5 or more against white (relative luminances of sRGB).
bool showsOnWhite(std::int32_t Color) {
  if (Color == AutoColor || Color == FormatUnset) return true;
  const auto c = static_cast<std::uint32_t>(Color);
  auto linear = [](std::uint32_t v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * linear(c & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear((c >> 16) & 0xFF);
  // White has luminance 1, so the limit of 1.5 lets through luminances up to 0.65. Yellow
  // (0x00FFFF) has about 0.93 and a ratio near 1.07, and fails.
  return 1.05 / (luminance + 0.05) >= 1.5;
}

}  // namespace

void ShowTextOfDroppedFill(TPar& Par, std::int32_t From) {
  // The colour record in force and the highlight: a record is changed only
  // once text stands in its colour without a highlight.
  std::int32_t color = AutoColor, highlight = AutoColor, colorPos = -1;
  for (TContentCursor k(Par.Content); !k.AtEnd(); k.Next()) {
    if (k.AtRecord() && k.Code() == cfColor) {
      color = k.Value();
      colorPos = k.Pos();
      continue;
    }
    if (k.AtRecord() && k.Code() == cfHighlight) {
      highlight = k.Value();
      continue;
    }
    // A colour set before From, or no colour record at all, is left alone even when text after
    // From uses it.
    if (!(k.AtText() || k.IsCharRecord()) || colorPos < From) continue;
    if (highlight == AutoColor && !showsOnWhite(color)) {
      ReplaceContentRecord(Par.Content, colorPos, cfColor, AutoColor);
      // Keeps the tracked colour in step with the changed record, so the text that follows does
      // not replace it again.
      color = AutoColor;
    }
  }
}
