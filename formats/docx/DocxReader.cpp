// The DOCX reader's entry and its package-wide parts: settings, theme fonts,
// core and extended properties, numbering, styles and the property readers
// (paragraph, run, tab stops, note settings).
#include "formats/docx/DocxReader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/ui/Dates.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableRow.h"
#include "document/model/Tabs.h"
#include "files/FileServices.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "formats/docx/DocxNames.h"
#include "formats/docx/DocxPackage.h"
#include "formats/docx/DocxReaderState.h"
#include "codecs/xml/Xml.h"
#include "platform/nls/CodePages.h"

namespace {

// The element names of the body reader, sorted for the binary search.
struct TElementName {
  const char* Name;
  TDocxElement Id;
};
// The entries must stay in ascending byte order, because DocxElementOf searches them by halving.
// Capitals sort before small letters, so "w:pPr" stands before "w:pgNum" and "w:delInstrText"
// before "w:delText". An entry put in the wrong place may not be found and would then read as
// deUnknown.
constexpr TElementName elementNames[] = {
    {"mc:AlternateContent", deAlternateContent},
    {"w:body", deBody},
    {"w:bookmarkEnd", deBookmarkEnd},
    {"w:bookmarkStart", deBookmarkStart},
    {"w:br", deBr},
    {"w:del", deDel},
    {"w:delInstrText", deInstrDel},
    {"w:delText", deDelText},
    {"w:drawing", deDrawing},
    {"w:endnoteRef", deEndnoteRef},
    {"w:endnoteReference", deEndnoteReference},
    {"w:fldChar", deFldChar},
    {"w:fldSimple", deFldSimple},
    {"w:footnoteRef", deFootnoteRef},
    {"w:footnoteReference", deFootnoteReference},
    {"w:hyperlink", deHyperlink},
    {"w:instrText", deInstrText},
    {"w:moveFrom", deMoveFrom},
    {"w:noBreakHyphen", deNoBreakHyphen},
    {"w:object", deObject},
    {"w:p", deP},
    {"w:pPr", dePPr},
    {"w:pgNum", dePgNum},
    {"w:pict", dePict},
    {"w:ptab", dePtab},
    {"w:r", deR},
    {"w:rPr", deRPr},
    {"w:sectPr", deSectPr},
    {"w:softHyphen", deSoftHyphen},
    {"w:sym", deSym},
    {"w:t", deT},
    {"w:tab", deTab},
    {"w:tbl", deTbl},
    {"w:tblGrid", deTblGrid},
    {"w:tblPr", deTblPr},
    {"w:tblPrEx", deTblPrEx},
    {"w:tc", deTc},
    {"w:tcPr", deTcPr},
    {"w:tr", deTr},
    {"w:trPr", deTrPr},
};



bool hasWAttr(const TXML* e, const char* name, std::u16string& v) { return e->GetWAttr(name, v); }

// Font names are held as narrow strings, converted with code page 1252 whatever the system's own
// code page is.
std::string ansi(const std::u16string& s) { return WideToAnsi(s, 1252); }

// The program's list number styles by "numFmt".
bool numberStyleOf(std::u16string_view v, std::int32_t& style) {
  static const TDocxNamedValue styles[] = {
      {"bullet", nsFirstBullet},      {"cardinalText", nsCardinalText}, {"decimal", nsDecimal},
      {"decimalZero", nsDecimalLeadingZero}, {"lowerLetter", nsLowerLetter}, {"lowerRoman", nsLowerRoman},
      {"none", nsNoNumber},           {"ordinal", nsOrdinal},           {"ordinalText", nsOrdinalText},
      {"upperLetter", nsUpperLetter}, {"upperRoman", nsUpperRoman},
  };
  // For a name outside the table the result is false, and ReadLevel then leaves the level's number
  // style as it was.
  return FindDocxName(styles, v, style);
}

// The fields of TCharFormat that on/off elements set.
struct TToggle {
  const char* Name;
  // The index handed to TCharFormat::Field, so that one loop in ReadCharFormat can set every field
  // of the table.
  int Field;
};
constexpr TToggle toggles[] = {{"w:b", cfBold},          {"w:i", cfItalic},         {"w:strike", cfStrike},
                               {"w:dstrike", cfDoubleStrike}, {"w:caps", cfAllCaps}, {"w:smallCaps", cfSmallCaps},
                               {"w:shadow", cfShadow},    {"w:outline", cfOutline}, {"w:emboss", cfEmboss},
                               {"w:imprint", cfEngrave}};
constexpr int toggleFields[] = {cfBold,      cfItalic, cfStrike,  cfDoubleStrike, cfSmallCaps,
                                cfAllCaps,   cfShadow, cfOutline, cfEmboss,       cfEngrave};

}  // namespace

// For callers that need not tell a missing attribute from an empty one; those that must, such as
// DocxOn, call GetWAttr themselves. It is also called on the NullXml that a failed FindChild
// returns, so an absent child needs no check of its own.
std::u16string DocxAttr(const TXML* Element, const char* Name) {
  std::u16string v;
  Element->GetWAttr(Name, v);
  return v;
}

// An on/off element with no "val" counts as on: a bare "w:b" means bold, and only a "val" that
// IsDocxTrue rejects turns it off.
bool DocxOn(const TXML* Element) {
  std::u16string v;
  return !Element->GetWAttr("val", v) || IsDocxTrue(v);
}

TDocxElement DocxElementOf(const std::string& Name) {
  const auto* end = std::end(elementNames);
  const auto* it = std::lower_bound(std::begin(elementNames), end, Name,
                                    [](const TElementName& e, const std::string& n) { return n.compare(e.Name) > 0; });
  // The search stops at the first entry not below Name, which need not be equal to it: "w:q" would
  // stop at "w:r". Only the comparison here tells a hit from a neighbour.
  return it != end && Name == it->Name ? it->Id : deUnknown;
}

// ---- construction -----------------------------------------------------------------------------

TDocxReader::TDocxReader(TLoadContext& Context, TDocxPackage& Package)
    : c(Context), doc(*Context.Doc), pkg(Package), mainPart(NullXml), curPart(NullXml), footnotes(NullXml),
      endnotes(NullXml), stylesTree(NullXml), numberingTree(NullXml) {
  // These start as the program's defaults; ReadStyles then lays the file's "w:docDefaults" over
  // them, so a property the file does not mention keeps the program's value.
  DefPar = DefaultParFormat;
  DefChar = DefaultCharFormat;
  // The first paragraph, like every later one, starts from the default format.
  BaseFmt = RunFmt = LastFmt = DefaultCharFormat;
}

// Only the lists made from "w:abstractNum" are freed here. Those made from "w:num" were handed to
// doc.Lists in ReadNumbering and must outlive the reader.
TDocxReader::~TDocxReader() {
  // The table state belongs to ReadTable, which restores it however it ends.
  for (TAutoList* list : Abstracts) delete list;
}

bool TDocxReader::Run() {
  // 2.
  if (!pkg.OpenContentTypes()) return false;
  // 3. The main part.
  std::string mainName = pkg.PartNameOfType({}, "wordprocessingml.document.main+xml");
  // The main part is looked for first as a document, then as a template, and last under its
  // customary path when the content types name neither.
  if (mainName.empty()) mainName = pkg.PartNameOfType({}, "wordprocessingml.template.main+xml");
  if (mainName.empty()) mainName = "word/document.xml";
  // The body is left childless in this tree, and its children are fetched one at a time while it
  // is read. Code that walks mainPart must not expect to find paragraphs under "w:body".
  mainPart = pkg.OpenStreamedPart(mainName, true, "w:body");
  if (mainPart == NullXml || mainPart->Count == 0) return false;
  curPart = mainPart;
  // 4.
  footnotes = pkg.FindPart({}, "wordprocessingml.footnotes+xml", true);
  endnotes = pkg.FindPart({}, "wordprocessingml.endnotes+xml", true);
  ReadNoteSeparators();
  // 5.
  ReadSettings();
  // The theme has to come before numbering and styles: their "w:rFonts" may name a font only by
  // its theme role, which ReadCharFormat looks up in MinorFont and MajorFont.
  ReadTheme();
  ReadCoreProperties();
  ReadExtendedProperties();
  // Numbering comes before styles, because a "w:numPr" inside a style is resolved through
  // ListsByNumId, which is filled here.
  ReadNumbering();
  ReadStyles();
  // Bookmarks the document has already.
  for (std::int32_t i = 0; i < doc.BookmarkNames.Count; ++i) Bookmarks.insert(Utf8ToWide(doc.BookmarkNames.Ref(i)));
  // 7. The body.
  TXML* body = mainPart->FindChild("w:body");
  TPar* first = c.CurrentPar;
  // This paragraph existed before the file's defaults were known, so it is given them now that
  // ReadStyles has completed DefPar.
  first->SetParFormat(DefPar);
  ReadBody(body, c.ShowProgress);
  CloseOpenFields(c);
  // 8. Tab stops that only cancel inherited ones are not kept in styles.
  for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) RemoveClearStops(doc.Styles->GetStyle(i)->ParFormat);
  return true;
}

// ---- settings and properties -------------------------------------------------------------

void TDocxReader::ReadNoteSeparators() {
  // The first note of type "separator" decides for its part. If none of its paragraphs has a run
  // with "w:separator", the bit is cleared: with both bits set (3), a footnote separator without
  // the mark leaves 2. A part with no such note leaves its bit alone.
  auto check = [&](TXML* part, const char* noteName, std::uint8_t bit) {
    for (std::int32_t i = 0; i < part->Count; ++i) {
      const TXML* note = part->Child(i);
      if (note->Name != noteName || DocxAttr(note, "type") != u"separator") continue;
      bool mark = false;
      for (std::int32_t k = 0; k < note->Count && !mark; ++k) {
        const TXML* p = note->Child(k);
        if (p->Name != "w:p") continue;
        for (std::int32_t r = 0; r < p->Count && !mark; ++r)
          if (p->Child(r)->Name == "w:r" && p->Child(r)->FindChild("w:separator") != NullXml) mark = true;
      }
      if (!mark) doc.NoteSeparator &= static_cast<std::uint8_t>(~bit);
      return;
    }
  };
  check(footnotes, "w:footnote", 1);
  check(endnotes, "w:endnote", 2);
}

void TDocxReader::ReadSettings() {
  TSection* first = doc.Sections->Get<TSection>(0);
  // The note settings begin with the first section's values, so whatever "w:footnotePr" or
  // "w:endnotePr" leaves out keeps them.
  FootnoteProps = first->FootnoteSettings;
  EndnoteProps = first->EndnoteSettings;
  TXML* settings = pkg.FindPart({}, "wordprocessingml.settings+xml", false);
  for (std::int32_t i = 0; i < settings->Count; ++i) {
    const TXML* e = settings->Child(i);
    const std::string& n = e->Name;
    if (n == "w:autoHyphenation") {
      doc.Hyphenation.Auto = DocxOn(e) ? 1 : 0;
    } else if (n == "w:defaultTabStop") {
      // A missing or unreadable width becomes 720 twips, half an inch. The limits apply to what
      // the file gives: 5 becomes 15 and 40000 becomes 31680.
      doc.DefaultTabWidth = std::clamp(DocxNumberOr(DocxAttr(e, "val"), 720), 15, 31680);
    } else if (n == "w:doNotHyphenateCaps") {
      // The element is a prohibition, so its sense is turned round: on stores 0 in Capitals.
      doc.Hyphenation.Capitals = DocxOn(e) ? 0 : 1;
    } else if (n == "w:evenAndOddHeaders") {
      first->PageParams.FacingPages = DocxOn(e) ? 1 : 0;
    } else if (n == "w:mirrorMargins") {
      first->PageParams.MirrorMargins = DocxOn(e) ? 1 : 0;
    } else if (n == "w:hyphenationZone") {
      doc.Hyphenation.Zone = DocxNumberOr(DocxAttr(e, "val"), 360);
    } else if (n == "w:footnotePr") {
      ReadNoteProps(e, FootnoteProps);
    } else if (n == "w:endnotePr") {
      ReadNoteProps(e, EndnoteProps);
    } else if (n == "w:zoom") {
      const std::u16string v = DocxAttr(e, "val");
      // An unknown or missing mode falls to 0. The percentage is read on its own below, so it is
      // stored whichever mode is chosen.
      doc.ZoomMode = v == u"bestFit" ? 1 : v == u"textFit" ? 2 : v == u"fullPage" ? 3 : 0;
      doc.Zoom = std::clamp(DocxNumberOr(DocxAttr(e, "percent"), 100), MinZoom, MaxZoom);
    }
  }
}

void TDocxReader::ReadTheme() {
  TXML* theme = pkg.FindPart({}, "theme+xml", false);
  // FindChild answers NullXml for a missing child, so the chain needs no checks. If any link is
  // absent, no typeface is found and the font name keeps its earlier value.
  const TXML* scheme = theme->FindChild("a:themeElements")->FindChild("a:fontScheme");
  std::u16string face;
  if (scheme->FindChild("a:minorFont")->FindChild("a:latin")->GetAttr("typeface", face)) MinorFont = ansi(face);
  face.clear();
  if (scheme->FindChild("a:majorFont")->FindChild("a:latin")->GetAttr("typeface", face)) MajorFont = ansi(face);
}

void TDocxReader::ReadCoreProperties() {
  // The core properties are registered under the package family of content types, not the default
  // prefix, so the prefix has to be given here.
  TXML* core = pkg.FindPart("application/vnd.openxmlformats-package.", "core-properties+xml", false);
  TDocProps& props = doc.Props;
  for (std::int32_t i = 0; i < core->Count; ++i) {
    const TXML* e = core->Child(i);
    const std::string& n = e->Name;
    // A date that cannot be parsed leaves the property as it was instead of clearing it.
    auto date = [&](double& to) {
      TDateTime value = 0;
      if (ParseISODateTime(WideToUtf8(e->Text), value)) to = value;
    };
    if (n == "dc:title") props.Title = e->Text;
    else if (n == "dc:subject") props.Subject = e->Text;
    else if (n == "dc:creator") props.Author = e->Text;
    else if (n == "cp:lastModifiedBy") props.LastModifiedBy = e->Text;
    else if (n == "cp:keywords") props.Keywords = e->Text;
    else if (n == "dc:description") props.Comments = e->Text;
    else if (n == "dcterms:created") date(props.Created);
    else if (n == "dcterms:modified") date(props.LastModified);
    else if (n == "cp:lastPrinted") date(props.LastPrinted);
  }
}

void TDocxReader::ReadExtendedProperties() {
  TXML* app = pkg.FindPart({}, "extended-properties+xml", false);
  for (std::int32_t i = 0; i < app->Count; ++i) {
    const TXML* e = app->Child(i);
    const std::string& n = e->Name;
    // Of the extended properties, only the program's own elements with the "qlr:" prefix are used;
    // the rest are passed over.
    if (n.compare(0, 4, "qlr:") != 0) continue;
    if (n == "qlr:caretPosPar") c.CaretPar = DocxNumberOr(e->Text, 0);
    else if (n == "qlr:caretPosChar") c.CaretOffset = DocxNumberOr(e->Text, 0);
    else if (n == "qlr:wrtTargType") doc.WritingTargetType = static_cast<std::uint8_t>(DocxNumberOr(e->Text, 0));
    else if (n == "qlr:wrtTarg") doc.WritingTarget = DocxNumberOr(e->Text, 0);
    else if (n == "qlr:wrtTargRelTo") doc.WritingTargetRelTo = DocxNumberOr(e->Text, 0);
    else if (n == "qlr:tblSelType") {
      // The fallback of -1 lies outside the accepted range 0 to 3, so unreadable text is treated
      // like an unknown kind and the document keeps its setting.
      const std::int32_t kind = DocxNumberOr(e->Text, -1);
      if (kind >= 0 && kind <= 3) doc.TableSelectionKind = static_cast<std::uint8_t>(kind);
    }
  }
}

// ---- numbering -----------------------------------------------------------------------------

void TDocxReader::ReadLevel(const TXML* Lvl, TAutoList& List) {
  // A list has nine levels, and the number indexes LevelDefs directly, so it is forced into 0 to
  // 8: an "ilvl" of 12 lands on level 8.
  const std::int32_t number = std::clamp(DocxNumberOr(DocxAttr(Lvl, "ilvl"), 0), 0, 8);
  // The level is changed in place, and only where an element is present. For a "w:lvlOverride" the
  // list already has the abstract list's levels, so anything the override omits stays as defined
  // there.
  TListLevel& level = List.LevelDefs[static_cast<std::size_t>(number)];
  for (std::int32_t i = 0; i < Lvl->Count; ++i) {
    const TXML* e = Lvl->Child(i);
    const std::string& n = e->Name;
    const std::u16string v = DocxAttr(e, "val");
    if (n == "w:start") {
      level.StartAt = DocxNumberOr(v, level.StartAt);
    } else if (n == "w:numFmt") {
      std::int32_t style;
      if (numberStyleOf(v, style)) level.NumberStyle = style;
    } else if (n == "w:lvlText") {
      std::u16string text;
      // Each "%1" to "%9" becomes a single character whose code is the level number counted from
      // 0, limited to this level. At level 1, "%1.%2)" becomes code 0, ".", code 1, ")"; at level
      // 0, "%3" becomes code 0. The text can thus hold NUL characters, and its length must come
      // from the string. A "%" not followed by such a digit is kept as it is.
      for (std::size_t k = 0; k < v.size(); ++k) {
        if (v[k] == u'%' && k + 1 < v.size() && v[k + 1] >= u'1' && v[k + 1] <= u'9') {
          text += static_cast<char16_t>(std::min<std::int32_t>(v[k + 1] - u'1', number));
          ++k;
        } else {
          text += v[k];
        }
      }
      level.LevelText = text;
    } else if (n == "w:lvlJc") {
      level.LabelAlignment = v == u"center" ? 1 : v == u"right" ? 2 : 0;
    } else if (n == "w:suff") {
      level.Follow = v == u"space" ? ListFollowSpace : v == u"nothing" ? ListFollowNothing : ListFollowTab;
    } else if (n == "w:lvlRestart") {
      if (v == u"0") level.NoRestart = 1;
    } else if (n == "w:isLgl") {
      level.Legal = DocxOn(e) ? 1 : 0;
    } else if (n == "w:lvlPicBulletId") {
      // The bullet pictures are children of the numbering root, found by id. With an unknown id
      // the lookups end in NullXml and the level stays without a picture.
      const TXML* bullet = numberingTree->FindChildByAttr("w:numPicBullet", "w:numPicBulletId", v);
      const TXML* pict = bullet->FindChild("w:pict");
      if (pict != NullXml) {
        // The picture is found through curPart, which ReadNumbering has pointed at the numbering
        // part. The level keeps only the reference that AttachObject returns.
        if (TDocObject* picture = ReadVmlPicture(pict)) level.PictureBullet = AttachObject(doc, picture);
      }
    } else if (n == "w:pPr") {
      // No list level is merged in here, since this format is itself the one that ReadParFormat
      // later merges into paragraphs.
      ReadParFormat(e, level.LevelParFormat, false);
    } else if (n == "w:rPr") {
      ReadCharFormat(e, level.LabelCharFormat);
    }
  }
}

void TDocxReader::ReadNumbering() {
  numberingTree = pkg.FindPart({}, "wordprocessingml.numbering+xml", false);
  // Picture bullets name their pictures by the numbering part's relationships.
  curPart = numberingTree;
  // Restores curPart however the function is left, by an exception too. Relationships read later
  // belong to the main part and would otherwise be looked up in the numbering part.
  struct TBack {
    TDocxReader& r;
    ~TBack() { r.curPart = r.mainPart; }
  } back{*this};
  std::vector<std::pair<std::u16string, TAutoList*>> abstractIds;
  for (std::int32_t i = 0; i < numberingTree->Count; ++i) {
    const TXML* e = numberingTree->Child(i);
    if (e->Name != "w:abstractNum") continue;
    auto* list = new TAutoList();
    // Stored at once, so that the destructor frees the list even if reading its levels throws.
    Abstracts.push_back(list);
    abstractIds.emplace_back(DocxAttr(e, "abstractNumId"), list);
    list->ListId = DocxNumberOr(abstractIds.back().first, 0);
    list->Doc = &doc;
    for (std::int32_t k = 0; k < e->Count; ++k) {
      const TXML* child = e->Child(k);
      if (child->Name == "w:multiLevelType") {
        if (DocxAttr(child, "val") == u"singleLevel") list->SingleLevel = 1;
      } else if (child->Name == "w:lvl") {
        ReadLevel(child, *list);
      } else if (child->Name == "w:numStyleLink") {
        // The styles are not read yet, so only the name of the numbering style is kept; the end of
        // ReadStyles turns it into levels.
        list->StyleLink = WideToUtf8(DocxAttr(child, "val"));
      }
    }
  }
  for (std::int32_t i = 0; i < numberingTree->Count; ++i) {
    const TXML* e = numberingTree->Child(i);
    if (e->Name != "w:num") continue;
    const std::u16string numId = DocxAttr(e, "numId");
    const std::u16string abstractId = DocxAttr(e->FindChild("w:abstractNumId"), "val");
    // Held by a smart pointer until it is handed to doc.Lists, since reading the overrides can
    // throw.
    auto list = std::make_unique<TAutoList>();
    list->Doc = &doc;
    // The search runs backwards, so of two abstract lists with the same id the later one is used.
    // Ids are compared as text. When none matches, the list keeps the levels of a new TAutoList.
    for (auto it = abstractIds.rbegin(); it != abstractIds.rend(); ++it)
      if (it->first == abstractId) {
        list->AssignLevels(*it->second);
        list->StyleLink = it->second->StyleLink;
        list->SingleLevel = it->second->SingleLevel;
        break;
      }
    list->ListId = DocxNumberOr(numId, 0);
    for (std::int32_t k = 0; k < e->Count; ++k) {
      const TXML* over = e->Child(k);
      if (over->Name != "w:lvlOverride") continue;
      const TXML* lvl = over->FindChild("w:lvl");
      // The whole level is replaced before the start number is applied, so "w:startOverride" wins
      // over a "w:start" inside the same override: with 1 and 5 the level starts at 5.
      if (lvl != NullXml) ReadLevel(lvl, *list);
      // A new start number restarts the level's numbering for this list.
      std::int32_t start;
      if (ParseDocxNumber(DocxAttr(over->FindChild("w:startOverride"), "val"), start)) {
        const std::int32_t level = std::clamp(DocxNumberOr(DocxAttr(over, "ilvl"), 0), 0, 8);
        list->LevelDefs[static_cast<std::size_t>(level)].StartAt = start;
      }
    }
    // Ownership passes to the document here. The list is also entered in doc.Refs, because
    // paragraph formats store its reference from there and not the "numId"; ListsByNumId leads
    // from one to the other, and a repeated "numId" leads to the last list read.
    TAutoList* added = list.release();
    doc.Lists->Add(added);
    doc.Refs.Add(added);
    ListsByNumId[numId] = added;
  }
  c.ListsFromTable = true;
}

// Gives nullptr when the format names no list (0), when list or level is unset, and when the
// reference does not lead to a list. Callers test only the result.
const TListLevel* TDocxReader::ListLevelOf(std::int32_t ListRef, std::int32_t Level) const {
  if (ListRef == 0 || ListRef == FormatUnset || Level == FormatUnset) return nullptr;
  const auto* list = doc.Refs.GetAs<TAutoList>(ListRef);
  return list ? list->GetLevel(Level) : nullptr;
}

// ---- styles --------------------------------------------------------------------------------

void TDocxReader::ReadStyles() {
  stylesTree = pkg.FindPart({}, "wordprocessingml.styles+xml", false);
  // 1.
  const TXML* defaults = stylesTree->FindChild("w:docDefaults");
  // Absent defaults come through as NullXml, and DefPar and DefChar then keep the program's
  // values.
  ReadParFormat(defaults->FindChild("w:pPrDefault")->FindChild("w:pPr"), DefPar, false);
  ReadCharFormat(defaults->FindChild("w:rPrDefault")->FindChild("w:rPr"), DefChar);
  const TXML* lang = defaults->FindChild("qlr:defLang");
  if (lang != NullXml) doc.NewTextLanguage = DocxNumberOr(lang->Text, 0);

  // The new paragraph styles are held here until they replace doc.Styles, so an exception before
  // that point frees them.
  auto owned = std::make_unique<TStyleList>(&doc);
  owned->Refs = &doc.Refs;
  TStyleList& pars = *owned;
  // Character styles go to the load context and paragraph styles to the document, while numbering
  // styles stay with the reader, which needs them only to find lists.
  TStyleList& chars = *c.FileStyles;
  NumStyles = std::make_unique<TStyleList>(&doc);
  NumStyles->Refs = &doc.Refs;
  // Position i in these vectors is the element of style i in its list, so a style must be added to
  // both together. The second passes below depend on it.
  std::vector<const TXML*> parElements, charElements;
  // 2. Names first, so that formats can name the character styles.
  for (std::int32_t i = 0; i < stylesTree->Count; ++i) {
    const TXML* e = stylesTree->Child(i);
    if (e->Name != "w:style") continue;
    std::u16string type;
    const bool typed = e->GetWAttr("type", type);
    TStyleList* list;
    std::unordered_map<std::u16string, std::int32_t>* index;
    // A style without a type counts as a paragraph style. Types other than the three handled here,
    // such as table styles, are skipped and take no index.
    if (!typed || type == u"paragraph") {
      list = &pars;
      index = &ParStyleIndex;
    } else if (type == u"character") {
      list = &chars;
      index = &CharStyleIndex;
    } else if (type == u"numbering") {
      list = NumStyles.get();
      index = &NumStyleIndex;
    } else {
      continue;
    }
    auto* style = new TStyle(list);
    const std::u16string id = DocxAttr(e, "styleId");
    std::string name;
    e->FindChild("w:name")->GetWAttrAnsi("val", name);
    style->Name = style->DisplayName = name;
    const TXML* hotKey = e->FindChild("qlr:hotKey");
    if (hotKey != NullXml) style->HotKey = DocxNumberOr(hotKey->Text, 0);
    // The index is the list's count before the style is added. With a repeated id the first style
    // keeps the id, though both are added to the list.
    index->emplace(id, list->Count());
    list->Add(style);
    if (list == &pars) {
      // These three vectors run parallel to the paragraph styles. Base and next style are kept as
      // ids, because they may name a style that comes later in the file.
      ParStyleIds.push_back(id);
      BasedOnIds.push_back(DocxAttr(e->FindChild("w:basedOn"), "val"));
      NextIds.push_back(DocxAttr(e->FindChild("w:next"), "val"));
      parElements.push_back(e);
    } else if (list == &chars) {
      charElements.push_back(e);
    } else {
      // Numbering styles can be read at once: all they are needed for is the list their "w:numPr"
      // names, and the lists already exist.
      ReadParFormat(e->FindChild("w:pPr"), style->ParFormat, false, true);
    }
  }
  for (std::size_t i = 0; i < charElements.size(); ++i)
    ReadCharFormat(charElements[i]->FindChild("w:rPr"), chars.GetStyle(static_cast<std::int32_t>(i))->CharFormat, true);
  // The old list is replaced before the paragraph formats are read. The reference pars stays
  // valid, as only the ownership of the new list moves to the document.
  delete doc.Styles;
  doc.Styles = owned.release();
  for (std::size_t i = 0; i < parElements.size(); ++i) {
    TStyle* s = pars.GetStyle(static_cast<std::int32_t>(i));
    ReadParFormat(parElements[i]->FindChild("w:pPr"), s->ParFormat, false, true);
    ReadCharFormat(parElements[i]->FindChild("w:rPr"), s->CharFormat, true);
  }
  // 3.
  auto indexOf = [&](const std::u16string& id) {
    auto it = ParStyleIndex.find(id);
    return it == ParStyleIndex.end() ? -1 : it->second;
  };
  for (std::int32_t i = pars.Count() - 1; i >= 0; --i) {
    TStyle* s = pars.GetStyle(i);
    // A missing "w:basedOn" and one naming an unknown id both give -1, meaning no base style.
    s->BasedOn = BasedOnIds[static_cast<std::size_t>(i)].empty() ? -1 : indexOf(BasedOnIds[static_cast<std::size_t>(i)]);
    const std::int32_t next = indexOf(NextIds[static_cast<std::size_t>(i)]);
    // A style that names no next style, or an unknown one, is followed by itself.
    s->NextStyle = next >= 0 ? next : i;
    s->ParFormat.StyleIndex = i;
  }
  // 6.
  if (pars.Count() == 0) GetStyleManager()->AddNormalStyle(pars);
  // 4. and 5.
  ComputeEffectiveFormats();
  // 6. (of the numbering) Lists that follow a numbering style take its levels.
  for (std::int32_t i = 0; i < doc.Lists->Count; ++i) {
    auto* list = doc.Lists->Get<TAutoList>(i);
    if (list->StyleLink.empty()) continue;
    std::u16string link;
    Utf8ToWide(list->StyleLink, link);
    auto it = NumStyleIndex.find(link);
    // A link to an unknown numbering style leaves the list with the levels it was read with.
    if (it == NumStyleIndex.end()) continue;
    const std::int32_t ref = NumStyles->GetStyle(it->second)->ParFormat.List;
    if (ref == 0 || ref == FormatUnset) continue;
    // A numbering style may refer to the very list that links to it; such a list has nothing to
    // take over and is left alone.
    if (const auto* source = doc.Refs.GetAs<TAutoList>(ref); source && source != list) list->AssignLevels(*source);
  }
}

// Turns each paragraph style into a complete format in three passes: loops among the base styles
// are cut, each style is resolved after its base, and the results are written back into the
// styles. EffChar and EffPar keep them by style index.
void TDocxReader::ComputeEffectiveFormats() {
  TStyleList& pars = *doc.Styles;
  const std::int32_t n = pars.Count();
  // Based-on chains that come back to a style are cut where they would loop.
  for (std::int32_t i = 0; i < n; ++i) {
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    std::int32_t s = i;
    seen[static_cast<std::size_t>(i)] = true;
    while (true) {
      TStyle* style = pars.GetStyle(s);
      const std::int32_t base = style->BasedOn;
      if (base < 0 || base >= n) break;
      // The link that would close the loop is the one removed. If style 0 is based on 1 and 1 on
      // 0, the walk from 0 reaches 1, finds 0 already seen and makes 1 a style without a base; 0
      // stays based on 1.
      if (seen[static_cast<std::size_t>(base)]) {
        style->BasedOn = -1;
        break;
      }
      seen[static_cast<std::size_t>(base)] = true;
      s = base;
    }
  }
  EffChar.assign(static_cast<std::size_t>(n), DefChar);
  EffPar.assign(static_cast<std::size_t>(n), DefPar);
  std::vector<std::uint8_t> done(static_cast<std::size_t>(n), 0);
  // Resolves the base first, whatever the order in the file, and does each style once. The
  // recursion ends only because the loops were cut above; with a loop left in, a style would copy
  // a base that is not finished.
  std::function<void(std::int32_t)> resolve = [&](std::int32_t i) {
    if (done[static_cast<std::size_t>(i)]) return;
    done[static_cast<std::size_t>(i)] = 1;
    TStyle* s = pars.GetStyle(i);
    const std::int32_t base = s->BasedOn;
    TCharFormat baseChar = DefChar;
    TParFormat basePar = DefPar;
    if (base >= 0 && base < n) {
      resolve(base);
      baseChar = EffChar[static_cast<std::size_t>(base)];
      basePar = EffPar[static_cast<std::size_t>(base)];
    }
    TCharFormat cf = s->CharFormat;
    // An unset field takes the base's value. The mark 129, written by ReadCharFormat for styles,
    // reverses the base: bold on a bold base gives 0, on any other base 1. Three styles in a chain
    // that each ask for bold therefore give 1, 0, 1.
    for (int f = 0; f < CharFormatFieldCount; ++f) {
      std::int32_t& v = cf.Field(f);
      if (v == FormatUnset) v = baseChar.Field(f);
      else if (v == 129) v = baseChar.Field(f) == 1 ? 0 : 1;
    }
    TParFormat pf = s->ParFormat;
    MergeParFormat(pf, basePar);
    pf.StyleIndex = i;
    EffChar[static_cast<std::size_t>(i)] = cf;
    EffPar[static_cast<std::size_t>(i)] = pf;
  };
  for (std::int32_t i = n - 1; i >= 0; --i) resolve(i);
  // The styles keep their complete formats; the load driver turns them into
  // differences from their base styles.
  for (std::int32_t i = 0; i < n; ++i) {
    TStyle* s = pars.GetStyle(i);
    s->CharFormat = EffChar[static_cast<std::size_t>(i)];
    s->ParFormat = EffPar[static_cast<std::size_t>(i)];
  }
  c.StyleFormatsAreDeltas = false;
}

// ---- property readers ---------------------------------------------------------------------

void TDocxReader::MergeParFormat(TParFormat& A, const TParFormat& B) {
  // TabTable has three states: unset (inherit), negative (explicitly no stops) and the index of a
  // shared table. Only the unset state takes over B's table; a negative one stays without stops.
  const bool aHas = A.TabTable != FormatUnset && A.TabTable >= 0;
  const bool bHas = B.TabTable != FormatUnset && B.TabTable >= 0;
  if (!aHas && A.TabTable == FormatUnset) {
    A.TabTable = B.TabTable;
  } else if (aHas && bHas && A.TabTable != B.TabTable) {
    TTabManager* tabs = GetTabManager();
    const TTabTable* a = tabs->GetTable(A.TabTable);
    const TTabTable* b = tabs->GetTable(B.TabTable);
    if (a && b) {
      // The tables are shared by index, so neither is changed; a joined one is built instead. A's
      // stop wins at an equal position, and a clear stop in A thus keeps B's out: clear 720 and
      // 1440 over 720 and 2160 gives clear 720, 1440, 2160.
      TTabTable joined;
      joined.Assign(*a);
      for (std::int32_t i = 0; i < b->Count(); ++i)
        if (!a->HasStopAt(TabStopPosition(b->GetStop(i)))) joined.AddStop(b->GetStop(i));
      joined.Sort();
      A.TabTable = tabs->FindOrAddTable(joined);
    }
  }
  FillUnsetParFormat(A, B);
}

// To be used only once inheritance is settled: MergeParFormat needs the clear stops to hold back
// inherited ones, and without them those stops would return.
void TDocxReader::RemoveClearStops(TParFormat& Format) {
  if (Format.TabTable == FormatUnset || Format.TabTable < 0) return;
  TTabManager* tabs = GetTabManager();
  const TTabTable* table = tabs->GetTable(Format.TabTable);
  if (!table) return;
  bool any = false;
  // Alignment 5 is the number ReadTabs gives to "clear".
  for (std::int32_t i = 0; i < table->Count() && !any; ++i) any = TabStopAlignment(table->GetStop(i)) == 5;
  if (!any) return;
  TTabTable kept;
  for (std::int32_t i = 0; i < table->Count(); ++i)
    if (TabStopAlignment(table->GetStop(i)) != 5) kept.AddStop(table->GetStop(i));
  // When nothing is left the result is -1, not unset, so that a later merge does not fill in
  // another format's stops.
  Format.TabTable = kept.Count() == 0 ? -1 : tabs->FindOrAddTable(kept);
}

void TDocxReader::ReadTabs(const TXML* Tabs, TParFormat& Format) {
  TTabTable table;
  for (std::int32_t i = 0; i < Tabs->Count; ++i) {
    const TXML* tab = Tabs->Child(i);
    std::u16string pos;
    // An element without a position is no usable stop and is skipped.
    if (tab->Name != "w:tab" || !tab->GetWAttr("pos", pos)) continue;
    // "start" and "end" are the later editions' names of "left" and "right".
    static const TDocxNamedValue aligns[] = {{"bar", 4},  {"center", 1}, {"clear", 5}, {"decimal", 3},
                                             {"end", 2},  {"left", 0},   {"right", 2}, {"start", 0}};
    std::int32_t align;
    // A missing or unknown alignment drops the stop altogether instead of making it a left one.
    if (!FindDocxName(aligns, DocxAttr(tab, "val"), align)) continue;
    const std::u16string l = DocxAttr(tab, "leader");
    const std::int32_t leader = l == u"dot" || l == u"middleDot" ? 1 : l == u"hyphen" ? 2
                                : l == u"heavy" || l == u"underscore"  ? 3
                                                                       : 0;
    const std::int32_t position = std::clamp(DocxNumberOr(pos, 0), 0, TabLimitTwips);
    // The first stop at a position stays. The check follows the clamping, so two positions beyond
    // the limit count as the same one.
    if (table.HasStopAt(position)) continue;
    table.AddStop(MakeTabStop(position, align, leader));
  }
  // With no usable stop the format is left as it was, so the tabs can still be inherited.
  if (table.Count() == 0) return;
  table.Sort();
  Format.TabTable = GetTabManager()->FindOrAddTable(table);
}

// Changes only the settings whose elements are present. An unknown position keeps the earlier
// value, while an unknown number format becomes 0 and an unknown restart rule becomes continuous.
void TDocxReader::ReadNoteProps(const TXML* Element, TNoteSettings& Settings) {
  for (std::int32_t i = 0; i < Element->Count; ++i) {
    const TXML* e = Element->Child(i);
    const std::u16string v = DocxAttr(e, "val");
    if (e->Name == "w:pos") {
      Settings.Position = v == u"sectEnd" ? 0 : v == u"pageBottom" ? 1 : v == u"beneathText" ? 2 : v == u"docEnd" ? 3
                                                                                                                : Settings.Position;
    } else if (e->Name == "w:numFmt") {
      Settings.NumberingStyle = v == u"upperRoman"    ? 1
                                : v == u"lowerRoman"  ? 2
                                : v == u"upperLetter" ? 3
                                : v == u"lowerLetter" ? 4
                                : v == u"chicago"     ? 9
                                                      : 0;
    } else if (e->Name == "w:numStart") {
      Settings.StartNumber = DocxNumberOr(v, 1);
    } else if (e->Name == "w:numRestart") {
      Settings.Restart = v == u"eachSect" ? nrEachSection : v == u"eachPage" ? nrEachPage : nrContinuous;
    }
  }
}

// Sets only the fields whose elements are present and leaves the others as the caller passed them.
// That lets one reader serve both the defaults, which start filled, and formats whose unset fields
// are inherited later. InStyle changes the handling of "w:numPr", and it also rules out the merge
// with the list level.
void TDocxReader::ReadParFormat(const TXML* PPr, TParFormat& Format, bool MergeListLevel, bool InStyle) {
  for (std::int32_t i = 0; i < PPr->Count; ++i) {
    const TXML* e = PPr->Child(i);
    const std::string& n = e->Name;
    if (n.size() < 3 || n[0] != 'w' || n[1] != ':') continue;
    std::u16string v;
    if (n == "w:ind") {
      // "start" and "end" are the later editions' names of the left and right indents.
      if (hasWAttr(e, "left", v) || hasWAttr(e, "start", v)) Format.LeftIndent = DocxNumberOr(v, 0);
      if (hasWAttr(e, "right", v) || hasWAttr(e, "end", v)) Format.RightIndent = DocxNumberOr(v, 0);
      if (hasWAttr(e, "firstLine", v)) Format.FirstIndent = DocxNumberOr(v, 0);
      // Read after "firstLine", so a hanging indent wins when both are given. It is stored as a
      // negative first-line indent: 360 becomes -360.
      if (hasWAttr(e, "hanging", v)) Format.FirstIndent = -DocxNumberOr(v, 0);
    } else if (n == "w:jc") {
      v = DocxAttr(e, "val");
      if (v == u"left" || v == u"start") Format.Alignment = 0;
      else if (v == u"center") Format.Alignment = 1;
      else if (v == u"right" || v == u"end") Format.Alignment = 2;
      else if (v == u"both") Format.Alignment = 3;
    } else if (n == "w:spacing") {
      // Automatic spacing is stored as the special value -20 and takes precedence over a "before"
      // given in the same element.
      if (hasWAttr(e, "beforeAutospacing", v) && IsDocxTrue(v)) Format.SpaceBefore = -20;
      else if (hasWAttr(e, "before", v)) Format.SpaceBefore = DocxNumberOr(v, 0);
      if (hasWAttr(e, "afterAutospacing", v) && IsDocxTrue(v)) Format.SpaceAfter = -20;
      else if (hasWAttr(e, "after", v)) Format.SpaceAfter = DocxNumberOr(v, 0);
      if (hasWAttr(e, "line", v)) {
        std::int32_t line = DocxNumberOr(v, 240);
        // A line value of 0 is taken as 240, which under the "auto" rule is single spacing,
        // counted in 240ths of a line.
        if (line == 0) line = 240;
        std::u16string rule;
        if (!hasWAttr(e, "lineRule", rule) || rule == u"auto") {
          Format.LineMultiple = 1;
          Format.LineSpacing = line;
        } else {
          Format.LineMultiple = 0;
          // The sign carries the rule: "exact" with 300 is stored as -300, while any other rule
          // but "auto" stores 300, a minimum height.
          Format.LineSpacing = rule == u"exact" ? -line : line;
        }
      }
    } else if (n == "w:keepNext") {
      Format.KeepWithNext = DocxOn(e) ? 1 : 0;
    } else if (n == "w:keepLines") {
      Format.KeepTogether = DocxOn(e) ? 1 : 0;
    } else if (n == "w:pageBreakBefore") {
      Format.PageBreakBefore = DocxOn(e) ? 1 : 0;
    } else if (n == "w:widowControl") {
      Format.WidowControl = DocxOn(e) ? 1 : 0;
    } else if (n == "w:suppressAutoHyphens") {
      Format.NoHyphenation = DocxOn(e) ? 1 : 0;
    } else if (n == "w:contextualSpacing") {
      Format.ContextualSpacing = DocxOn(e) ? 1 : 0;
    } else if (n == "w:pStyle") {
      auto it = ParStyleIndex.find(DocxAttr(e, "val"));
      // An unknown style id falls back to style 0, the first paragraph style.
      Format.StyleIndex = it == ParStyleIndex.end() ? 0 : it->second;
    } else if (n == "w:outlineLvl") {
      // 9 stands for body text, outside the outline, and is also the value for a missing or
      // unreadable level.
      Format.OutlineLevel = std::clamp(DocxNumberOr(DocxAttr(e, "val"), 9), 0, 9);
    } else if (n == "w:tabs") {
      ReadTabs(e, Format);
    } else if (n == "w:numPr") {
      const TXML* numId = e->FindChild("w:numId");
      // A style may give only the level, and its list is then left untouched. Outside a style a
      // missing "w:numId" means no list, as does an id that no "w:num" defines.
      if (numId != NullXml || !InStyle) {
        auto it = ListsByNumId.find(DocxAttr(numId, "val"));
        Format.List = it == ListsByNumId.end() ? 0 : doc.Refs.IdOf(it->second);
      }
      const TXML* ilvl = e->FindChild("w:ilvl");
      Format.ListLevel = ilvl == NullXml ? 0 : std::clamp(DocxNumberOr(DocxAttr(ilvl, "val"), 0), 0, 8);
    }
  }
  // The merge comes last because it fills only what is still unset: the paragraph's own indents
  // win over those of the list level, and tab stops are joined. Styles are left out so that the
  // level's values do not become part of the style.
  if (MergeListLevel && !InStyle)
    if (const TListLevel* level = ListLevelOf(Format.List, Format.ListLevel)) MergeParFormat(Format, level->LevelParFormat);
}

std::int32_t TDocxReader::FontOfName(const std::string& Name) {
  // Unset tells the caller that no font was named, and ReadCharFormat then keeps the font it has.
  if (Name.empty()) return FormatUnset;
  // "Times New Roman Cyr" is Times New Roman in the Cyrillic set, as in a Word 97 file.
  const std::int32_t font = GetFontManager()->FindOrAddFont(Name, 1, IsCharsetVariantFontName(Name));
  return font >= 0 ? font : FormatUnset;
}

void TDocxReader::ReadCharFormat(const TXML* RPr, TCharFormat& Format, bool InStyle) {
  for (std::int32_t i = 0; i < RPr->Count; ++i) {
    const TXML* e = RPr->Child(i);
    const std::string& n = e->Name;
    std::u16string v;
    bool toggled = false;
    for (const TToggle& t : toggles)
      if (n == t.Name) {
        // In a style, on is written as 129, to be weighed against the base style in
        // ComputeEffectiveFormats; in direct formatting it is a plain 1. Off is 0 in both cases,
        // which differs from unset and so stops inheritance.
        Format.Field(t.Field) = DocxOn(e) ? (InStyle ? 129 : 1) : 0;
        toggled = true;
        break;
      }
    if (toggled) continue;
    if (n == "w:rFonts") {
      // The sources are tried in rising order of precedence: the plain name, then the theme font,
      // then the East Asian font if the hint asks for it. If all leave the name empty, Format.Font
      // does not change.
      std::string name;
      if (hasWAttr(e, "ascii", v)) name = ansi(v);
      // The first East Asian font met while reading is remembered for the whole document, and a
      // later element that only gives the hint uses it.
      if (hasWAttr(e, "eastAsia", v) && !HaveEastAsiaFont) {
        EastAsiaFont = ansi(v);
        HaveEastAsiaFont = true;
      }
      if (hasWAttr(e, "asciiTheme", v)) {
        if (v == u"minorHAnsi") name = MinorFont;
        else if (v == u"majorHAnsi") name = MajorFont;
      }
      if (hasWAttr(e, "hint", v) && v == u"eastAsia" && HaveEastAsiaFont) name = EastAsiaFont;
      const std::int32_t font = FontOfName(name);
      if (font != FormatUnset) Format.Font = font;
    } else if (n == "w:sz") {
      const std::int32_t size = DocxNumberOr(DocxAttr(e, "val"), 0);
      // Sizes are in half-points, so 24 means 12 points. Values of 0, 1 or above 2000 are ignored
      // and the earlier size stays.
      if (size > 1 && size <= 2000) Format.Size = size;
    } else if (n == "w:u") {
      std::int32_t kind;
      if (FindDocxName(TDOCX_UnderlineType, DocxAttr(e, "val"), kind)) Format.Underline = kind;
      if (hasWAttr(e, "color", v)) Format.UnderlineColor = ParseDocxColor(v);
    } else if (n == "w:color") {
      Format.Color = ParseDocxColor(DocxAttr(e, "val"));
    } else if (n == "w:highlight") {
      std::int32_t color;
      // An unknown highlight name gives the automatic colour, unlike an unknown underline, which
      // changes nothing.
      Format.Highlight = FindDocxName(TDOCX_HiliteColor, DocxAttr(e, "val"), color) ? color : AutoColor;
    } else if (n == "w:shd") {
      // A solid pattern shows its foreground colour, so "color" is taken; for the other patterns
      // the background in "fill" is used.
      if (DocxAttr(e, "val") == u"solid") {
        if (hasWAttr(e, "color", v)) Format.Highlight = ParseDocxColor(v);
      } else if (hasWAttr(e, "fill", v)) {
        Format.Highlight = ParseDocxColor(v);
      }
    } else if (n == "w:rStyle") {
      auto it = CharStyleIndex.find(DocxAttr(e, "val"));
      // An id that is not among the character styles gives -1, no character style.
      Format.CharStyle = it == CharStyleIndex.end() ? -1 : it->second;
    } else if (n == "w:vertAlign") {
      v = DocxAttr(e, "val");
      Format.Script = v == u"superscript" ? 1 : v == u"subscript" ? 2 : 0;
    } else if (n == "w:w") {
      const std::int32_t scale = DocxNumberOr(DocxAttr(e, "val"), 100);
      if (scale >= 1 && scale <= 600) Format.Scale = scale;
    } else if (n == "w:spacing") {
      std::int32_t spacing;
      if (ParseDocxNumber(DocxAttr(e, "val"), spacing)) Format.Spacing = spacing;
    } else if (n == "w:position") {
      std::int32_t raise;
      // The file gives half-points and Raise is half that number, with the odd half cut towards
      // zero: 5 becomes 2 and -5 becomes -2.
      if (ParseDocxNumber(DocxAttr(e, "val"), raise)) Format.Raise = raise / 2;
    } else if (n == "w:kern" || n == "w:kerning") {
      std::int32_t kern;
      if (ParseDocxNumber(DocxAttr(e, "val"), kern)) Format.Kerning = kern;
    } else if (n == "w:lang") {
      const std::int32_t language = LanguageIdFromName(WideToUtf8(DocxAttr(e, "val")));
      // 1024 is the value that "w:noProof" stores below, so a language name has to give a higher
      // id to be accepted.
      if (language > 1024) Format.Language = language;
    } else if (n == "w:noProof") {
      // Shares the Language field with "w:lang", so of the two the element that comes later wins.
      // When off, it leaves the language alone.
      if (DocxOn(e)) Format.Language = 1024;
    } else if (n == "qlr:hilite") {
      std::int32_t color;
      Format.Highlight = ParseDocxNumber(e->Text, color) ? color : AutoColor;
    }
  }
}

// ---- the entry ---------------------------------------------------------------------------------

bool ReadDocx(TLoadContext& Context) {
  // Two kinds of failure are kept apart: ok stays false when Run finds no usable document, which
  // shows no message here, while failed records an exception.
  bool ok = false;
  bool failed = false;
  try {
    std::unique_ptr<TDocxPackage> package;
    if (Context.Options && Context.Options->FromMemory)
      package = std::make_unique<TDocxPackage>(std::string_view(reinterpret_cast<const char*>(Context.Buffer),
                                                                static_cast<std::size_t>(std::max(0, Context.Limit))));
    else
      package = std::make_unique<TDocxPackage>(Context.FileHandle);
    // Declared after the package, so it is destroyed first; the reader holds a reference to the
    // package and pointers into its trees.
    TDocxReader reader(Context, *package);
    ok = reader.Run();
  } catch (const ELoadAborted&) {
    // An abort is passed on to the caller after the cleanup. Its handlers stand before the general
    // one, which would otherwise turn a cancelled load into an error message.
    ReleaseStoryLists(Context);
    throw;
  } catch (const EAbort&) {
    ReleaseStoryLists(Context);
    throw;
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) {
    ReleaseStoryLists(Context);
    // An exception can skip the CloseOpenFields call in Run, so the list of open fields is emptied
    // here.
    Context.OpenFields.Count = 0;
    // A load from memory fails without a message box; its caller learns of it from the result
    // alone.
    if (!Context.Options || !Context.Options->FromMemory)
      ShowMessageBox(FormatMessage("Error opening document \"%s\".", Context.Options ? Context.Options->FileName : ""),
                     mkError, mbOKOnly);
    return false;
  }
  if (!ok) ReleaseStoryLists(Context);
  return ok;
}
