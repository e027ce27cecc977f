// The DOCX writer's styles and numbering parts, the notes parts with their
// separator notes, and the property writers: paragraph and run properties,
// tab stops and note settings.
#include <algorithm>
#include <cstdio>

#include "core/text/FontManager.h"
#include "core/utils/Locale.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "files/SaveDriver.h"
#include "formats/docx/DocxNames.h"
#include "formats/docx/DocxWriterState.h"
#include "codecs/xml/Xml.h"
#include "platform/nls/CodePages.h"

namespace {

// Each AddOverride call below appends a part's own suffix to this, such as
// "wordprocessingml.styles+xml".
const std::string contentTypePrefix = "application/vnd.openxmlformats-officedocument.";

// Zero is a real value in a format (off, or no list), so a field counts as missing only when it
// holds FormatUnset.
bool isSet(std::int32_t V) { return V != FormatUnset; }

std::string decimal(std::int32_t V) { return std::to_string(V); }

// An on/off property: empty when on, "val" "0" when off.
void onOff(TXML* Parent, const char* Name, std::int32_t Value) {
  // Callers test for FormatUnset first, because any nonzero value counts as on here. Off is
  // spelled out because leaving the element out would let the value of an underlying style show
  // through.
  TXML* e = Parent->AddWChild(Name);
  if (!Value) e->AddWAttr("val", "0");
}

void valChild(TXML* Parent, const char* Name, const std::string& Value) { Parent->AddWChild(Name)->AddWAttr("val", Value); }

// A null result makes WriteListLevel leave the numFmt element out.
const char* numFmtName(std::int32_t Style) {
  switch (Style) {
    case nsDecimal: return "decimal";
    case nsUpperRoman: return "upperRoman";
    case nsLowerRoman: return "lowerRoman";
    case nsUpperLetter: return "upperLetter";
    case nsLowerLetter: return "lowerLetter";
    case nsOrdinal: return "ordinal";
    case nsCardinalText: return "cardinalText";
    case nsOrdinalText: return "ordinalText";
    case nsDecimalLeadingZero: return "decimalZero";
    case nsFirstBullet: return "bullet";
    case nsNoNumber: return "none";
    default: return nullptr;
  }
}

// The on/off fields of a character format.
constexpr int toggleProperties[] = {cfBold,      cfItalic, cfStrike,  cfDoubleStrike, cfSmallCaps,
                                cfAllCaps,   cfShadow, cfOutline, cfEmboss,       cfEngrave};

}  // namespace

// Red lies in the lowest byte, so the bytes are printed from the low end up: 0xFF8040 becomes
// "4080FF". Bits above the third byte are dropped. An unset colour gives "auto" as well, so
// callers that must tell the two apart test for FormatUnset themselves.
std::string FormatDocxColor(std::int32_t Color) {
  if (Color == AutoColor || Color == FormatUnset) return "auto";
  // Six digits and the terminating zero fit; masking each byte keeps it to two digits.
  char s[8];
  std::snprintf(s, sizeof s, "%02X%02X%02X", Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
  return s;
}

// Counts the ids, temporary note reference styles included, so it is 0 until PrepareStyles has
// filled StyleIds.
std::int32_t TDocxWriter::StyleCount() const { return static_cast<std::int32_t>(StyleIds.size()); }

// One index range covers both lists: with 10 document styles, index 9 is the last of them and
// index 11 is TempStyles[1]. The index is not checked, so it must be at least 0 and below the sum
// of both counts.
const TStyle* TDocxWriter::StyleAt(std::int32_t Index) const {
  const std::int32_t own = Doc.Styles ? Doc.Styles->Count() : 0;
  if (Index < own) return Doc.Styles->GetStyle(Index);
  return TempStyles[static_cast<std::size_t>(Index - own)].get();
}

// Any index outside the list, -1 for no style included, gives the document default, so callers
// need no check of their own. EffChar is filled by PrepareStyles.
const TCharFormat& TDocxWriter::StyleChar(std::int32_t Style) const {
  if (Style < 0 || Style >= static_cast<std::int32_t>(EffChar.size())) return DefaultChar;
  return EffChar[static_cast<std::size_t>(Style)];
}

// Falls back in the same way as StyleChar, here to DefaultParFormat.
const TParFormat& TDocxWriter::StyleParFormat(std::int32_t Style) const {
  if (Style < 0 || Style >= static_cast<std::int32_t>(EffPar.size())) return DefaultParFormat;
  return EffPar[static_cast<std::size_t>(Style)];
}

// ---- styles ----------------------------------------------------------------------------------

void TDocxWriter::PrepareStyles() {
  // Must run before the styles, numbering and property writers, which look up ListNumbers,
  // LevelStyles, StyleIds and the effective formats filled here. The vectors are appended to, so a
  // second run would double them. The temporary styles have to exist before ids and formats are
  // made, since those loops cover both kinds of style.
  DefaultChar = DefaultCharFormat;
  // In half-points, so 10 pt. WriteStyles puts the same 20 into docDefaults; the two must agree,
  // or the effective formats would no longer match what a reader of the file computes.
  DefaultChar.Size = 20;
  // The language at the start of the written range serves as the default; a document without
  // paragraphs has no such position and takes the constant one.
  DefaultChar.Language = Doc.GetParCount() > 0 ? GetLanguageAt(Doc, Range.StartPos.Par, Range.StartPos.Offset)
                                                : DefaultCharFormat.Language;
  // 1. The style linked to each used list level.
  for (std::int32_t i = 0; i < Ctx.UsedLists.Count; ++i)
    ListNumbers[Doc.Refs.IdOf(Ctx.UsedLists.Get<TAutoList>(i))] = i + 1;
  const std::int32_t own = Doc.Styles ? Doc.Styles->Count() : 0;
  for (std::int32_t i = 0; i < own; ++i) {
    const TStyle* s = Doc.Styles->GetStyle(i);
    if (!s->HasList() || !isSet(s->ParFormat.ListLevel)) continue;
    // The list id sits above the low byte, which holds the level: list 5, level 2 gives 5 * 256 +
    // 2 = 1282. WriteNumbering builds the same key, so the two must change together.
    const std::int64_t key = (static_cast<std::int64_t>(s->ParFormat.List) << 8) | (s->ParFormat.ListLevel & 0xFF);
    // The first style found for a level keeps it; later styles with the same list and level are
    // not linked.
    LevelStyles.try_emplace(key, i);
  }
  // 2. The note reference styles, for this write only.
  const std::pair<bool, const char*> notes[2] = {{Ctx.HasFootnotes, "Footnote Reference"},
                                                 {Ctx.HasEndnotes, "Endnote Reference"}};
  for (int kind = 0; kind < 2; ++kind) {
    if (!notes[kind].first) continue;
    auto style = std::make_unique<TStyle>(Doc.Styles);
    style->Name = style->DisplayName = notes[kind].second;
    // Both ids lie in the range 29 to 46, for which WriteStyles writes the name in lower case.
    style->BuiltInId = kind == 0 ? 38 : 42;
    style->CharFormat = kind == 0 ? Doc.FootnoteRefFormat : Doc.EndnoteRefFormat;
    // Taken before the push_back below, so it is the index the style is about to get. With 10
    // document styles the footnote style is 10 and the endnote style 11, or 10 when there are no
    // footnotes.
    NoteRefStyle[kind] = own + static_cast<std::int32_t>(TempStyles.size());
    // A style that is followed by itself gets no "next" element in WriteStyles.
    style->NextStyle = NoteRefStyle[kind];
    TempStyles.push_back(std::move(style));
  }
  // 3. Ids: the ASCII letters and digits of the name, else "Style" and a counter.
  const std::int32_t count = own + static_cast<std::int32_t>(TempStyles.size());
  // Shared by all styles and not reset, so each failed try moves on to a new number. "Heading 1"
  // and "Heading-1" both reduce to "Heading1"; the first keeps it and the second becomes "Style0",
  // if that is still free. A name without ASCII letters or digits goes the same way.
  std::int32_t counter = 0;
  std::vector<std::string> taken;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string id;
    for (char ch : StyleAt(i)->Name)
      if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) id += ch;
    while (id.empty() || std::find(taken.begin(), taken.end(), id) != taken.end()) id = "Style" + decimal(counter++);
    taken.push_back(id);
    // Pushed for each style in index order, so a style's index is also the index of its id.
    StyleIds.push_back(id);
  }
  // Effective formats of the styles.
  for (std::int32_t i = 0; i < count; ++i) {
    TCharFormat cf = UnsetCharFormat;
    TParFormat pf = UnsetParFormat;
    if (i < own) {
      ResolveStyleFormat(*StyleAt(i), &cf, &pf, rsfUnsetBase | rsfKeepLanguage);
    } else {
      // A temporary style has no base to resolve, so its own character format is enough; its
      // paragraph format stays unset and is filled from the defaults below.
      cf = StyleAt(i)->CharFormat;
    }
    FillUnsetCharFormat(cf, DefaultChar);
    FillUnsetParFormat(pf, DefaultParFormat);
    // Set after the filling, so that the effective format names its own style and not the
    // default's.
    pf.StyleIndex = i;
    EffChar.push_back(cf);
    EffPar.push_back(pf);
  }
}

void TDocxWriter::WriteStyles() {
  // Needs PrepareStyles to have run and Document to exist, since the relationship is added to it.
  // While WritingStyles is on, WriteParFormat leaves out pStyle.
  TXML* styles = NewPart("word/styles.xml", "w:styles");
  styles->AddAttr("xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  styles->AddAttr("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  AddOverride("/word/styles.xml", contentTypePrefix + "wordprocessingml.styles+xml");
  AddRelationship(Document, "styles", "styles.xml");
  WritingStyles = true;
  // 1.
  TXML* defaults = styles->AddWChild("docDefaults");
  // Starts from an unset format so that just the font, size and language are written as defaults,
  // not every field of DefaultChar.
  TCharFormat defChar = UnsetCharFormat;
  defChar.Font = DefaultChar.Font;
  defChar.Size = 20;
  defChar.Language = DefaultChar.Language;
  WriteCharFormat(defChar, defaults->AddWChild("rPrDefault"));
  TParFormat defPar = UnsetParFormat;
  defPar.LineSpacing = DefaultParFormat.LineSpacing;
  defPar.LineMultiple = DefaultParFormat.LineMultiple;
  WriteParFormat(defPar, defaults->AddWChild("pPrDefault"), -1);
  // Zero means there is no such language to record. The value is kept in a node marked IsComment,
  // outside the "w" elements.
  if (Doc.NewTextLanguage != 0) {
    TXML* lang = defaults->AddChild("qlr:defLang");
    lang->IsComment = 1;
    const std::string s = decimal(Doc.NewTextLanguage);
    // The string holds only ASCII digits and perhaps a minus sign, so widening it char by char is
    // enough.
    lang->Text.assign(s.begin(), s.end());
  }
  // 3.
  const std::int32_t own = Doc.Styles ? Doc.Styles->Count() : 0;
  // Document styles come first and are paragraph styles; the indexes from own upwards are the note
  // reference styles, written as character styles.
  for (std::int32_t i = 0; i < StyleCount(); ++i) {
    const TStyle* s = StyleAt(i);
    TXML* e = styles->AddWChild("style");
    e->AddWAttr("type", i < own ? "paragraph" : "character");
    // WriteParFormat relies on this: a paragraph in style 0 gets no pStyle, because the default
    // style applies without being named.
    if (i == 0) e->AddWAttr("default", "1");
    e->AddWAttr("styleId", StyleIds[static_cast<std::size_t>(i)]);
    std::string name = s->Name;
    const std::int32_t id = s->BuiltInId;
    // Only the written name is lowered. The styleId was made from the unchanged name in
    // PrepareStyles, so references to it keep matching.
    if ((id >= 1 && id <= 27) || (id >= 29 && id <= 46))
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    valChild(e, "name", name);
    // Only a document style can have a base here, and an index outside the document's list counts
    // as none.
    const bool hasBase = s->BasedOn >= 0 && s->BasedOn < own && i < own;
    if (hasBase) valChild(e, "basedOn", StyleIds[static_cast<std::size_t>(s->BasedOn)]);
    if (s->NextStyle >= 0 && s->NextStyle != i && s->NextStyle < StyleCount())
      valChild(e, "next", StyleIds[static_cast<std::size_t>(s->NextStyle)]);
    // Work on copies: fields are unset below for the output only, and the document's style must
    // stay as it is.
    TCharFormat cf = s->CharFormat;
    TParFormat pf = s->ParFormat;
    // An on/off value that the base style has on already would toggle it off.
    const TCharFormat& base = hasBase ? StyleChar(s->BasedOn) : DefaultChar;
    // With bold 1 in both the style and its base, the field is unset and the style inherits bold.
    // An explicit 0 stays, since it has to switch the base's value off.
    for (int f : toggleProperties)
      if (cf.Field(f) == 1 && base.Field(f) == 1) cf.Field(f) = FormatUnset;
    // An explicit "no list" is worth writing only where the base has a list to cancel; otherwise
    // it would add a numPr with numId 0 to styles that never had numbering.
    if (pf.List == 0 && (!hasBase || !StyleAt(s->BasedOn)->HasList())) pf.List = FormatUnset;
    // These fields refer to other styles or to the paragraph's place in a table, which has no
    // meaning inside a style definition.
    cf.CharStyle = FormatUnset;
    pf.StyleIndex = FormatUnset;
    pf.InTable = FormatUnset;
    WriteCharFormat(cf, e);
    // Makes WriteTabs cancel the stops of the base styles. It is reset right after the call,
    // because any value from 0 up would make later paragraphs be treated as styles.
    TabStyleMode = i;
    WriteParFormat(pf, e, i);
    TabStyleMode = -1;
    if (s->HotKey != 0) {
      TXML* hot = e->AddChild("qlr:hotKey");
      hot->IsComment = 1;
      const std::string v = decimal(s->HotKey);
      hot->Text.assign(v.begin(), v.end());
    }
  }
  WritingStyles = false;
}

// ---- numbering -------------------------------------------------------------------------------

void TDocxWriter::WriteListLevel(const TListLevel& Level, std::int32_t Number, std::int32_t LinkedStyle,
                                 std::int32_t PictureBulletId, TXML* Parent) {
  // Number is the level counted from 0. LinkedStyle and PictureBulletId are -1 when the level has
  // none, and their elements are then left out.
  TXML* lvl = Parent->AddWChild("lvl");
  lvl->AddWAttr("ilvl", decimal(Number));
  valChild(lvl, "start", decimal(Level.StartAt));
  if (const char* fmt = numFmtName(Level.NumberStyle)) valChild(lvl, "numFmt", fmt);
  if (PictureBulletId >= 0) valChild(lvl, "lvlPicBulletId", decimal(PictureBulletId));
  TCharFormat cf = Level.LabelCharFormat;
  cf.CharStyle = FormatUnset;
  WriteCharFormat(cf, lvl);
  TParFormat pf = Level.LevelParFormat;
  // The level itself defines the list, so its paragraph properties must not point to a list or
  // style again. The link to a style is written separately, as pStyle at the end.
  pf.StyleIndex = FormatUnset;
  pf.List = FormatUnset;
  pf.ListLevel = FormatUnset;
  pf.InTable = FormatUnset;
  WritingStyles = true;
  WriteParFormat(pf, lvl, -1);
  // Set to false, not back to its former value, so this must not be called while WriteStyles is
  // still at work.
  WritingStyles = false;
  static const char* const aligns[] = {"left", "center", "right"};
  // An alignment out of range falls back to "left".
  valChild(lvl, "lvlJc", aligns[Level.LabelAlignment >= 0 && Level.LabelAlignment <= 2 ? Level.LabelAlignment : 0]);
  std::u16string text;
  for (char16_t ch : Level.LevelText) {
    // Characters 0 to 8 in the level text stand for the number of that level, and the file format
    // counts levels from 1: the characters 0, '.', 1 become "%1.%2". Everything above 8 is copied
    // as it is.
    if (ch <= 8) {
      text += u'%';
      text += static_cast<char16_t>(u'1' + ch);
    } else {
      text += ch;
    }
  }
  lvl->AddWChild("lvlText")->AddAttrWide("w:val", text);
  valChild(lvl, "suff", Level.Follow == ListFollowSpace ? "space" : Level.Follow == ListFollowNothing ? "nothing" : "tab");
  // In WordprocessingML, lvlRestart 0 means that the numbering does not start again after a higher
  // level; without the element it does.
  if (Level.NoRestart) valChild(lvl, "lvlRestart", "0");
  if (Level.Legal) lvl->AddWChild("isLgl");
  if (LinkedStyle >= 0) valChild(lvl, "pStyle", StyleIds[static_cast<std::size_t>(LinkedStyle)]);
}

void TDocxWriter::WriteNumbering() {
  // Without lists no part is made and NumberingRoot stays null. Otherwise the part is written in
  // three passes, picture bullets, abstract definitions, then instances, which is the order the
  // schema asks for. PrepareStyles must have run, for LevelStyles.
  if (Ctx.UsedLists.Count == 0) return;
  NumberingRoot = NewPart("word/numbering.xml", "w:numbering");
  AddWordNamespaces(NumberingRoot);
  AddOverride("/word/numbering.xml", contentTypePrefix + "wordprocessingml.numbering+xml");
  AddRelationship(Document, "numbering", "numbering.xml");
  // Picture bullets belong to the numbering part.
  CurPart = NumberingRoot;
  std::int32_t bulletId = 0;
  for (std::int32_t i = Ctx.UsedLists.Count - 1; i >= 0; --i) {
    const TAutoList* list = Ctx.UsedLists.Get<TAutoList>(i);
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l) {
      const std::int32_t picture = list->LevelDefs[static_cast<std::size_t>(l)].PictureBullet;
      auto* object = picture != 0 ? Doc.Refs.GetAs<TDocObject>(picture) : nullptr;
      // A picture used by several levels is written once and shared by id. A reference that yields
      // no object gets no entry, so its level is later written without a picture bullet.
      if (!object || PicBulletIds.count(picture)) continue;
      TXML* bullet = NumberingRoot->AddWChild("numPicBullet");
      bullet->AddWAttr("numPicBulletId", decimal(bulletId));
      // The id must be recorded before the second pass, where each level looks up its picture
      // here.
      PicBulletIds[picture] = bulletId++;
      WriteVmlPicture(object, bullet);
    }
  }
  // Runs backwards, so three lists are written as 3, 2, 1. The order does no harm, since the
  // instances below refer to the definitions by id.
  for (std::int32_t i = Ctx.UsedLists.Count - 1; i >= 0; --i) {
    const TAutoList* list = Ctx.UsedLists.Get<TAutoList>(i);
    const std::int32_t listRef = Doc.Refs.IdOf(list);
    TXML* abstract = NumberingRoot->AddWChild("abstractNum");
    abstract->AddWAttr("abstractNumId", decimal(i + 1));
    valChild(abstract, "multiLevelType", list->SingleLevel ? "singleLevel" : "multilevel");
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l) {
      const TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
      // The same key as in PrepareStyles; the style found becomes the pStyle of the level.
      const auto style = LevelStyles.find((static_cast<std::int64_t>(listRef) << 8) | l);
      const auto bullet = PicBulletIds.find(level.PictureBullet);
      WriteListLevel(level, l, style == LevelStyles.end() ? -1 : style->second,
                     level.PictureBullet != 0 && bullet != PicBulletIds.end() ? bullet->second : -1, abstract);
    }
  }
  for (std::int32_t i = 0; i < Ctx.UsedLists.Count; ++i) {
    TXML* n = NumberingRoot->AddWChild("num");
    // Equals the number PrepareStyles stored in ListNumbers for this list, which WriteParFormat
    // writes as numId. Counting from 1 keeps 0 free for "no list".
    n->AddWAttr("numId", decimal(i + 1));
    valChild(n, "abstractNumId", decimal(i + 1));
  }
  // Back to the main document; otherwise what is written next would be taken as belonging to the
  // numbering part.
  CurPart = Document;
}

// ---- notes parts -----------------------------------------------------------------------------

TXML* TDocxWriter::NotesPart(int Kind) {
  // A reference to the member itself, so the assignment below stores the new part and later calls
  // return it at once.
  TXML*& part = Kind == 0 ? Footnotes : Endnotes;
  if (part) return part;
  const std::string file = Kind == 0 ? "footnotes.xml" : "endnotes.xml";
  part = NewPart("word/" + file, Kind == 0 ? "w:footnotes" : "w:endnotes");
  part->PreserveSpace = 1;
  AddWordNamespaces(part);
  AddOverride("/word/" + file, contentTypePrefix + (Kind == 0 ? "wordprocessingml.footnotes+xml" : "wordprocessingml.endnotes+xml"));
  AddRelationship(Document, Kind == 0 ? "footnotes" : "endnotes", file);
  const char* note = Kind == 0 ? "footnote" : "endnote";
  // Bit 1 stands for footnotes and bit 2 for endnotes: a value of 2 gives a separator line to the
  // endnotes only.
  const bool line = (Doc.NoteSeparator & (Kind == 0 ? 1 : 2)) != 0;
  for (int i = 0; i < 2; ++i) {
    TXML* e = part->AddWChild(note);
    e->AddWAttr("type", i == 0 ? "separator" : "continuationSeparator");
    // The two separators take ids 0 and 1, which is why NextNoteId starts at 2 for the real notes.
    e->AddWAttr("id", decimal(i));
    TXML* spacing = e->AddWChild("p")->AddWChild("pPr")->AddWChild("spacing");
    spacing->AddWAttr("after", "0");
    // With lineRule "auto" the unit is a 240th of a line, so this is single spacing.
    spacing->AddWAttr("line", "240");
    spacing->AddWAttr("lineRule", "auto");
    // Child(0) is the paragraph made above. Without the line the separator note is still written,
    // with an empty paragraph, so that no line shows.
    if (line) e->Child(0)->AddWChild("r")->AddWChild(i == 0 ? "separator" : "continuationSeparator");
  }
  return part;
}

// ---- property writers ------------------------------------------------------------------------

TXML* TDocxWriter::WriteParFormat(const TParFormat& F, TXML* Parent, std::int32_t StyleIndex) {
  // Returns the pPr element, or null when nothing was written, so callers must be ready for null.
  // StyleIndex is the style whose tab stops a paragraph inherits, -1 for none. The first pass
  // avoids making an element for nothing: InTable does not count, and a style counts only outside
  // style definitions and when it is not style 0.
  bool any = false;
  for (int i = 0; i < ParFormatFieldCount && !any; ++i)
    if (i != pfInTable && isSet(F.Field(i)) && (i != pfStyleIndex || (!WritingStyles && F.StyleIndex != 0))) any = true;
  if (!any) return nullptr;
  TXML* pPr = Parent->AddWChild("pPr");
  if (isSet(F.FirstIndent) || isSet(F.LeftIndent) || isSet(F.RightIndent)) {
    TXML* e = pPr->AddWChild("ind");
    if (isSet(F.LeftIndent)) e->AddWAttr("left", decimal(F.LeftIndent));
    if (isSet(F.FirstIndent)) {
      // A negative first-line indent is written as a positive hanging one: -360 becomes hanging
      // 360.
      if (F.FirstIndent < 0) e->AddWAttr("hanging", decimal(-F.FirstIndent));
      else e->AddWAttr("firstLine", decimal(F.FirstIndent));
    }
    if (isSet(F.RightIndent)) e->AddWAttr("right", decimal(F.RightIndent));
  }
  if (isSet(F.SpaceBefore) || isSet(F.SpaceAfter) || isSet(F.LineSpacing)) {
    TXML* e = pPr->AddWChild("spacing");
    if (isSet(F.SpaceBefore)) {
      // -20 marks automatic spacing: the flag is set to "1" and 280 goes in as the plain value.
      // Any other value writes the flag as "0", which also cancels automatic spacing inherited
      // from a style.
      e->AddWAttr("before", F.SpaceBefore == -20 ? "280" : decimal(F.SpaceBefore));
      e->AddWAttr("beforeAutospacing", F.SpaceBefore == -20 ? "1" : "0");
    }
    if (isSet(F.SpaceAfter)) {
      e->AddWAttr("after", F.SpaceAfter == -20 ? "280" : decimal(F.SpaceAfter));
      e->AddWAttr("afterAutospacing", F.SpaceAfter == -20 ? "1" : "0");
    }
    if (isSet(F.LineSpacing)) {
      // The rule comes with the value: a multiple unless the format says otherwise.
      if (F.LineMultiple != 0) {
        e->AddWAttr("line", decimal(F.LineSpacing));
        e->AddWAttr("lineRule", "auto");
      } else if (F.LineSpacing < 0) {
        e->AddWAttr("line", decimal(-F.LineSpacing));
        e->AddWAttr("lineRule", "exact");
      } else {
        e->AddWAttr("line", decimal(F.LineSpacing));
        e->AddWAttr("lineRule", "atLeast");
      }
    }
  }
  if (isSet(F.List) || isSet(F.ListLevel)) {
    TXML* e = pPr->AddWChild("numPr");
    valChild(e, "ilvl", decimal(isSet(F.ListLevel) ? F.ListLevel : 0));
    // List 0 and a list missing from ListNumbers both end as numId 0, which in WordprocessingML
    // takes away numbering inherited from a style.
    std::int32_t number = 0;
    if (isSet(F.List) && F.List != 0) {
      const auto it = ListNumbers.find(F.List);
      if (it != ListNumbers.end()) number = it->second;
    }
    valChild(e, "numId", decimal(number));
  }
  if (isSet(F.Alignment)) {
    static const char* const aligns[] = {"left", "center", "right", "both"};
    valChild(pPr, "jc", aligns[F.Alignment >= 0 && F.Alignment <= 3 ? F.Alignment : 0]);
  }
  const std::pair<int, const char*> toggles[] = {{pfKeepWithNext, "keepNext"},       {pfKeepTogether, "keepLines"},
                                                 {pfPageBreakBefore, "pageBreakBefore"}, {pfWidowControl, "widowControl"},
                                                 {pfNoHyphenation, "suppressAutoHyphens"},
                                                 {pfContextualSpacing, "contextualSpacing"}};
  for (const auto& [field, name] : toggles)
    if (isSet(F.Field(field))) onOff(pPr, name, F.Field(field));
  // Style 0 is the file's default style and needs no reference; an index without an id is skipped
  // too.
  if (!WritingStyles && isSet(F.StyleIndex) && F.StyleIndex != 0 && F.StyleIndex < StyleCount())
    valChild(pPr, "pStyle", StyleIds[static_cast<std::size_t>(F.StyleIndex)]);
  if (isSet(F.OutlineLevel)) valChild(pPr, "outlineLvl", decimal(F.OutlineLevel));
  if (isSet(F.TabTable)) WriteTabs(F, StyleIndex, pPr->AddWChild("tabs"));
  // The first test can pass although nothing is written, for example when the only field set is a
  // style index beyond StyleCount(). The element is still the parent's last child, so it can be
  // unlinked by position and then freed.
  if (pPr->Count == 0) {
    Parent->DeleteAt(Parent->Count - 1);
    pPr->FreeTree();
    return nullptr;
  }
  return pPr;
}

// Works in two ways. For a style (TabStyleMode from 0 up) it clears the stops of all base styles
// and writes the style's own in full. For a paragraph it writes only the difference from its
// style's effective stops.
void TDocxWriter::WriteTabs(const TParFormat& Format, std::int32_t StyleIndex, TXML* Tabs) {
  TTabManager* tabs = GetTabManager();
  // A negative table handle means no stops of its own; the inherited ones are then only cleared.
  const TTabTable* own = Format.TabTable >= 0 ? tabs->GetTable(Format.TabTable) : nullptr;
  std::vector<std::int32_t> clears;
  const TTabTable* inherited = nullptr;
  if (TabStyleMode >= 0) {
    // A style cancels every stop of the styles it is based on.
    const std::int32_t styles = Doc.Styles ? Doc.Styles->Count() : 0;
    // Marks the styles already visited, so that a basedOn chain that runs in a circle ends.
    std::vector<bool> seen(static_cast<std::size_t>(std::max(styles, 1)), false);
    // Starts at the base, not at the style itself. A temporary style lies beyond the document's
    // list and has nothing to clear.
    for (std::int32_t s = TabStyleMode < styles ? Doc.Styles->GetStyle(TabStyleMode)->BasedOn : -1;
         s >= 0 && s < styles && !seen[static_cast<std::size_t>(s)]; s = Doc.Styles->GetStyle(s)->BasedOn) {
      seen[static_cast<std::size_t>(s)] = true;
      const std::int32_t t = Doc.Styles->GetStyle(s)->ParFormat.TabTable;
      if (const TTabTable* table = isSet(t) && t >= 0 ? tabs->GetTable(t) : nullptr)
        for (std::int32_t i = 0; i < table->Count(); ++i) {
          const std::int32_t pos = TabStopPosition(table->GetStop(i));
          // Several base styles may have a stop at the same position; one clear is enough.
          if (std::find(clears.begin(), clears.end(), pos) == clears.end()) clears.push_back(pos);
        }
    }
  } else if (StyleIndex >= 0) {
    const std::int32_t t = StyleParFormat(StyleIndex).TabTable;
    inherited = isSet(t) && t >= 0 ? tabs->GetTable(t) : nullptr;
    if (inherited)
      for (std::int32_t i = 0; i < inherited->Count(); ++i) {
        const std::int32_t pos = TabStopPosition(inherited->GetStop(i));
        // If the style has stops at 720 and 1440 and the paragraph at 1440 and 2880, only 720 is
        // cleared. A stop kept at 1440 is dealt with below.
        if (!own || !own->HasStopAt(pos)) clears.push_back(pos);
      }
  }
  for (std::int32_t pos : clears) {
    TXML* tab = Tabs->AddWChild("tab");
    tab->AddWAttr("val", "clear");
    tab->AddWAttr("pos", decimal(pos));
  }
  if (own) {
    static const char* const aligns[] = {"left", "center", "right", "decimal", "bar"};
    static const char* const leaders[] = {"none", "dot", "hyphen", "underscore"};
    for (std::int32_t i = 0; i < own->Count(); ++i) {
      const std::int32_t stop = own->GetStop(i);
      if (inherited) {
        const std::int32_t at = inherited->IndexOfPosition(TabStopPosition(stop));
        // Compares the whole packed stop, not just the position: an identical stop is inherited
        // and skipped, while one with another alignment or leader at the same place is written
        // again. For styles inherited is null, so all their stops are written.
        if (at >= 0 && inherited->GetStop(at) == stop) continue;
      }
      std::int32_t pos, align, leader;
      UnpackTabStop(stop, pos, align, leader);
      TXML* tab = Tabs->AddWChild("tab");
      tab->AddWAttr("val", aligns[align >= 0 && align <= 4 ? align : 0]);
      tab->AddWAttr("pos", decimal(pos));
      tab->AddWAttr("leader", leaders[leader >= 0 && leader <= 3 ? leader : 0]);
    }
  }
}

void TDocxWriter::WriteCharFormat(const TCharFormat& F, TXML* Parent) {
  // A CharStyle of -1 means no character style and does not count as content.
  bool any = false;
  for (int i = 0; i < CharFormatFieldCount && !any; ++i)
    if (isSet(F.Field(i)) && (i != cfCharStyle || F.CharStyle != -1)) any = true;
  if (!any) return;
  TXML* rPr = Parent->AddWChild("rPr");
  // Inside a field instruction the font is left out.
  if (isSet(F.Font) && !InInstruction) {
    // Each run names its font: the face of a handle is looked up once.
    auto known = FontFaces.find(F.Font);
    if (known == FontFaces.end()) {
      std::string name;
      if (const TRegFont* font = GetFontManager()->GetFont(F.Font)) GetRegFontFaceName(font, name);
      // A handle without a font is stored as well, with an empty name, so the failed lookup is not
      // repeated for each run.
      known = FontFaces.emplace(F.Font, AnsiToWide(name)).first;
    }
    const std::u16string& face = known->second;
    if (!face.empty()) {
      TXML* e = rPr->AddWChild("rFonts");
      e->AddAttrWide("w:ascii", face);
      e->AddAttrWide("w:hAnsi", face);
      e->AddAttrWide("w:eastAsia", face);
    }
  }
  if (isSet(F.Size)) valChild(rPr, "sz", decimal(F.Size));
  const std::pair<int, const char*> first[] = {{cfBold, "b"}, {cfItalic, "i"}, {cfStrike, "strike"}, {cfDoubleStrike, "dstrike"}};
  for (const auto& [field, name] : first)
    if (isSet(F.Field(field))) onOff(rPr, name, F.Field(field));
  if (isSet(F.CharStyle) && F.CharStyle >= 0 && F.CharStyle < StyleCount())
    valChild(rPr, "rStyle", StyleIds[static_cast<std::size_t>(F.CharStyle)]);
  const std::pair<int, const char*> second[] = {{cfSmallCaps, "smallCaps"}, {cfAllCaps, "caps"},  {cfShadow, "shadow"},
                                                {cfOutline, "outline"},     {cfEmboss, "emboss"}, {cfEngrave, "imprint"}};
  for (const auto& [field, name] : second)
    if (isSet(F.Field(field))) onOff(rPr, name, F.Field(field));
  if (isSet(F.Color)) valChild(rPr, "color", FormatDocxColor(F.Color));
  // The highlight element accepts only a fixed set of named colours. Any other colour is written
  // as a shading fill, which takes any RRGGBB value.
  if (isSet(F.Highlight)) {
    const TDocxNamedValue* named = nullptr;
    for (const TDocxNamedValue& e : TDOCX_HiliteColor)
      if (e.Value == F.Highlight) named = &e;
    if (named) {
      valChild(rPr, "highlight", named->Name);
    } else {
      TXML* shd = rPr->AddWChild("shd");
      shd->AddWAttr("val", "clear");
      shd->AddWAttr("color", "auto");
      shd->AddWAttr("fill", FormatDocxColor(F.Highlight));
    }
  }
  if (isSet(F.Script)) valChild(rPr, "vertAlign", F.Script == 1 ? "superscript" : F.Script == 2 ? "subscript" : "baseline");
  if (isSet(F.Scale)) valChild(rPr, "w", decimal(F.Scale));
  if (isSet(F.Spacing)) valChild(rPr, "spacing", decimal(F.Spacing));
  // The file counts in half-points, so a Raise of 3 is written as 6.
  if (isSet(F.Raise)) valChild(rPr, "position", decimal(F.Raise * 2));
  if (isSet(F.Kerning)) valChild(rPr, "kern", decimal(F.Kerning));
  if (isSet(F.Language)) {
    // 1024 is written as noProof in place of a language.
    if (F.Language == 1024) {
      valChild(rPr, "noProof", "1");
    } else {
      std::string name;
      LanguageIdToName(F.Language, name);
      // An id that yields no name leaves the language to be inherited.
      if (!name.empty()) valChild(rPr, "lang", name);
    }
  }
  if (isSet(F.Underline) || isSet(F.UnderlineColor)) {
    TXML* u = rPr->AddWChild("u");
    if (isSet(F.Underline)) {
      // An underline kind missing from the table still shows, as a single line.
      const char* kind = "single";
      for (const TDocxNamedValue& e : TDOCX_UnderlineType)
        if (e.Value == F.Underline) kind = e.Name;
      u->AddWAttr("val", kind);
    }
    // With only the colour set, "u" is written without "val", so the kind of underline is not
    // changed.
    if (isSet(F.UnderlineColor)) u->AddWAttr("color", FormatDocxColor(F.UnderlineColor));
  }
  // Happens, for example, when the font is the only field set and the run is inside a field
  // instruction. The element is removed as in WriteParFormat.
  if (rPr->Count == 0) {
    Parent->DeleteAt(Parent->Count - 1);
    rPr->FreeTree();
  }
}

// Each value has a fallback: numbering styles not listed become "decimal", and other restart
// values "continuous".
void TDocxWriter::WriteNoteProps(const TNoteSettings& S, TXML* Parent) {
  const char* fmt = S.NumberingStyle == 1   ? "upperRoman"
                    : S.NumberingStyle == 2 ? "lowerRoman"
                    : S.NumberingStyle == 3 ? "upperLetter"
                    : S.NumberingStyle == 4 ? "lowerLetter"
                    : S.NumberingStyle == 9 ? "chicago"
                                            : "decimal";
  valChild(Parent, "numFmt", fmt);
  valChild(Parent, "numRestart", S.Restart == nrEachSection ? "eachSect" : S.Restart == nrEachPage ? "eachPage" : "continuous");
  valChild(Parent, "numStart", decimal(S.StartNumber));
  static const char* const positions[] = {"sectEnd", "pageBottom", "beneathText", "docEnd"};
  // A position out of range becomes "pageBottom", entry 1, and not the first entry as in the other
  // tables.
  valChild(Parent, "pos", positions[S.Position >= 0 && S.Position <= 3 ? S.Position : 1]);
}
