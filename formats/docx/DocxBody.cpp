// The DOCX reader's body: paragraphs, runs and text, special characters,
// complex and simple fields, hyperlinks, bookmarks, notes, headers and
// footers, and text boxes continued inline.
#include <algorithm>
#include <cstring>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/utils/Locale.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/FileServices.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "formats/docx/DocxNames.h"
#include "formats/docx/DocxPackage.h"
#include "formats/docx/DocxReaderState.h"
#include "codecs/xml/Xml.h"
#include "platform/nls/CodePages.h"

namespace {


// Turns the XML of a DOCX part into paragraphs. ReadBody passes the children to ReadElement, which
// picks a method by element name; text goes to c.CurrentPar, the open paragraph at the end of
// doc.Pars. A paragraph has two streams that must grow in step: Content mixes text with format and
// field records, CharText has one byte for a character. Formatting is written as differences:
// RunFmt is what the run asks for, BaseFmt the paragraph's base and LastFmt what Content has
// reached. Notes, headers and text boxes reuse these methods while TDocxStory swaps the paragraph
// list.
bool isTextByte(std::uint8_t b) { return b >= 32 && b != 150 && b != 151 && b != 160; }

}  // namespace

// A limit on the Content bytes added up by CountContent: 256 << 20 is 268435456, and a total of
// exactly that many still passes.
std::int64_t DocxMaxContentBytes = std::int64_t{256} << 20;

// ---- storing -----------------------------------------------------------------------------------

void TDocxReader::AppendRecord(std::uint8_t Code, std::int32_t Value) {
  // Goes into Content only. CharText gets no byte, so the paragraph's length, and the text
  // positions taken from it, stay the same.
  AppendContentRecord(c.CurrentPar->Content, Code, Value);
}

// Counts as one character: the record in Content says what it is, and the same kind in CharText
// lets later code test the last byte for a paragraph mark.
void TDocxReader::AppendSpecial(std::uint8_t Kind) {
  AppendContentRecord(c.CurrentPar->Content, ccSpecialChar, Kind);
  c.CurrentPar->EditCharText().AppendByte(Kind);
}

// The code unit itself is kept only in the Content record; CharText gets the placeholder
// ctWideChar, so the character still counts as one.
void TDocxReader::AppendWide(char16_t Ch) {
  AppendContentRecord(c.CurrentPar->Content, ccWideChar, Ch);
  c.CurrentPar->EditCharText().AppendByte(ctWideChar);
}

// The total runs on through the stories of notes and headers, so many small parts can reach the
// limit as well as one large one.
void TDocxReader::CountContent(const TPar* Par) {
  ContentBytes += Par->Content.Size;
  if (ContentBytes > DocxMaxContentBytes) throw EFormatError("The document's text is too large.");
}

// Ends the current paragraph and opens the next. The ending one is counted and fitted here, so a
// story's last paragraph, which no call follows, has to be counted by its reader.
TPar* TDocxReader::NewParagraph(const TParFormat& Format) {
  TPar* ending = c.CurrentPar;
  CountContent(ending);
  TPar* par = AllocPar(&doc, &doc.Refs);
  // Format may be the ending paragraph's, which its fitting can free.
  par->SetParFormat(Format);
  FitLoadedPar(ending);
  doc.Pars->Add(par);
  c.CurrentPar = par;
  // A paragraph's Content starts from the default character format. Without this reset
  // WriteChanges would leave out values that only the paragraph before had set.
  LastFmt = DefaultCharFormat;
  return par;
}

// When true, page and column breaks become line breaks, a section's end becomes a plain paragraph
// mark, and headers and footers are not read.
bool TDocxReader::SuppressesBreaks() const {
  return doc.Flag(mfNoSectionStructure) || doc.Flag(mfNoSectionsInTable);
}

// Settles each field in the order run, character style, paragraph base, and records it only where
// it differs from LastFmt. With bold unset in the run, 1 in the style and 0 in LastFmt, one record
// (cfBold, 1) is written; a second call writes nothing.
void TDocxReader::WriteChanges() {
  const TStyle* charStyle = RunFmt.CharStyle >= 0 && RunFmt.CharStyle != FormatUnset
                                ? c.FileStyles->GetStyle(RunFmt.CharStyle)
                                : nullptr;
  bool tocOpen = false;
  // Inside a table of contents the Hyperlink style's underline and colour are passed over, so the
  // entries keep the look of their paragraph.
  if (charStyle && charStyle->Name == "Hyperlink")
    for (const TOpenField& f : FieldStack)
      if (f.Field && f.Field->FieldType == ftToc) tocOpen = true;
  for (int f = CharFormatFieldCount - 1; f >= 0; --f) {
    // The style gets no record of its own here; its values are written out field by field instead.
    if (f == cfCharStyle) continue;
    std::int32_t v = RunFmt.Field(f);
    if (v == FormatUnset && charStyle && !(tocOpen && (f == cfUnderline || f == cfColor))) {
      v = charStyle->CharFormat.Field(f);
      // For these on-off fields any non-zero value in the style is written as 1.
      const bool toggle = (f >= cfBold && f <= cfDoubleStrike) || (f >= cfSmallCaps && f <= cfEngrave);
      if (toggle && v != FormatUnset) v = v != 0 ? 1 : 0;
    }
    if (v == FormatUnset) v = BaseFmt.Field(f);
    if (v != LastFmt.Field(f)) {
      AppendRecord(static_cast<std::uint8_t>(f), v);
      LastFmt.Field(f) = v;
    }
  }
}

// ---- the body -----------------------------------------------------------------------------------

void TDocxReader::ReadBody(const TXML* Element, bool Progress) {
  const auto setProgress = FileServices().SetProgress;
  if (TXmlChildReader* stream = pkg.StreamOf(Element)) {
    // The main body arrives a child at a time; each is freed once read.
    struct TChild {
      // The destructor gives the child back even when ReadElement throws. Done is also called with
      // null, once Next has no more children.
      TXmlChildReader& Stream;
      TXML* Element = nullptr;
      ~TChild() { Stream.Done(Element); }
    };
    for (std::int32_t i = 0;; ++i) {
      TChild child{*stream, stream->Next()};
      if (!child.Element) break;
      // Reports on one child in 256, scaling the stream offset to the file size: halfway through
      // the stream gives half of FileSize.
      if (Progress && setProgress && (i & 255) == 0 && stream->Size() > 0)
        setProgress(static_cast<std::int64_t>(static_cast<double>(c.FileSize) * static_cast<double>(stream->Offset()) /
                                              static_cast<double>(stream->Size())));
      ReadElement(child.Element);
    }
    return;
  }
  const std::int32_t count = Element->Count;
  for (std::int32_t i = 0; i < count; ++i) {
    // With 1024 children this reports at 0, 256, 512 and 768, that is at 0, 1/4, 1/2 and 3/4 of
    // the file size.
    if (Progress && setProgress && count > 0 && (i & 255) == 0) setProgress(c.FileSize * i / count);
    ReadElement(Element->Child(i));
  }
}

void TDocxReader::ReadChildren(const TXML* Element) {
  for (std::int32_t i = 0; i < Element->Count; ++i) ReadElement(Element->Child(i));
}

// An element without a case of its own is transparent: its children are read in its place, so text
// inside unknown wrappers is kept.
void TDocxReader::ReadElement(const TXML* Element) {
  switch (DocxElementOf(Element->Name)) {
    case deP: ReadParagraph(Element); return;
    case deR: ReadRun(Element); return;
    case deT: ReadText(Element->Text); return;
    case deHyperlink: ReadHyperlink(Element); return;
    case deFldSimple: ReadSimpleField(Element); return;
    case deBookmarkStart: ReadBookmarkStart(Element); return;
    case deBookmarkEnd: ReadBookmarkEnd(Element); return;
    case deTbl: ReadTable(Element); return;
    case deTr:
      // Rows and cells are built only for a table at level 1. In a nested table, or where tables
      // are excluded, their paragraphs are read as ordinary text.
      if (Table && TableLevel == 1 && !doc.Flag(mfTablesExcluded)) ReadRow(Element);
      else ReadChildren(Element);
      return;
    case deTc:
      if (Table && Table->Row && TableLevel == 1 && !doc.Flag(mfTablesExcluded)) ReadCell(Element);
      else ReadChildren(Element);
      return;
    case deSectPr:
      if (InMainPart()) ReadSectPr(Element);
      return;
    // Properties are fetched by the reader of the element that owns them, as ReadParagraph does
    // with w:pPr, and must not be walked as content. Deleted text and deleted field instructions
    // are dropped.
    case dePPr: case deRPr: case deTblPr: case deTrPr: case deTcPr: case deTblGrid: case deTblPrEx:
    case deDelText: case deInstrDel:
      return;
    default: ReadChildren(Element); return;
  }
}

// Fills the open paragraph, ends it with a mark and opens the next, so after the last paragraph of
// a part an empty one is left over; DropTrailing removes it from a story.
void TDocxReader::ReadParagraph(const TXML* P) {
  // 1. A paragraph inside a paragraph is skipped.
  if (ParOpen) return;
  // TDocxStory clears this flag while it reads, which is why the paragraphs of a note or text box
  // are read although the one holding them is still open.
  ParOpen = true;
  const std::string cnfBefore = Table ? Table->CnfStyle : std::string();
  // 2.
  const TXML* pPr = P->FindChild("w:pPr");
  // Starts with every field unset, since the merges below only fill gaps. Their order is the
  // precedence: the paragraph's own values, its style, the style's list level, the table's
  // conditional formats, the document defaults.
  TParFormat format = UnsetParFormat;
  ReadParFormat(pPr, format, true);
  // 3.
  std::int32_t style = format.StyleIndex;
  // An index outside EffPar falls back to style 0: with 5 styles, index 7 becomes 0. EffPar and
  // EffChar must therefore hold at least one entry before a body is read.
  if (style == FormatUnset || style < 0 || style >= static_cast<std::int32_t>(EffPar.size())) style = 0;
  const TParFormat& stylePar = EffPar[static_cast<std::size_t>(style)];
  MergeParFormat(format, stylePar);
  if (const TListLevel* level = ListLevelOf(stylePar.List, stylePar.ListLevel)) MergeParFormat(format, level->LevelParFormat);
  if (Table) ReadConditionalPars(format);
  MergeParFormat(format, DefPar);
  RemoveClearStops(format);
  // Set after the merges, so that the checked index replaces an invalid one.
  format.StyleIndex = style;
  format.InTable = 0;
  TPar* par = c.CurrentPar;
  par->SetParFormat(format);
  // 4.
  BaseFmt = EffChar[static_cast<std::size_t>(style)];
  RunFmt = BaseFmt;
  WriteChanges();
  // 5.
  for (std::int32_t i = 0; i < P->Count; ++i) {
    const TXML* child = P->Child(i);
    if (child != pPr) ReadElement(child);
  }
  // 6. The paragraph mark.
  RunFmt = UnsetCharFormat;
  // The mark has formatting of its own: RunFmt was cleared, so the last run's values do not reach
  // it, and what stays unset comes from BaseFmt.
  if (Table) ReadConditionalRuns(RunFmt);
  // FindChild gives NullXml for a missing child, which can itself be searched, so a paragraph
  // without w:pPr needs no test.
  ReadCharFormat(pPr->FindChild("w:rPr"), RunFmt);
  WriteChanges();
  // 7.
  const TXML* sectPr = pPr->FindChild("w:sectPr");
  if (sectPr != NullXml && InMainPart() && TableLevel == 0 && !SuppressesBreaks() && !InHeader) {
    // A w:sectPr in a paragraph describes the section that ends there. It must be read before the
    // new section is added, because ReadHeader stores its result in the last section of the list.
    ReadSectPr(sectPr);
    TSection* ending = doc.Sections->Get<TSection>(doc.Sections->Count - 1);
    AppendRecord(ccSectionBreak, doc.Refs.IdOf(ending));
    c.CurrentPar->EditCharText().AppendByte(ctSectionBreak);
    auto* section = new TSection(&doc);
    section->SetDefaults();
    doc.Refs.Add(section);
    doc.Sections->Add(section);
    doc.SectionsByStart->Add(section);
  } else {
    // A paragraph ends with either this mark or a section break, not with both.
    AppendSpecial(scParagraphMark);
  }
  // 8.
  NewParagraph(c.CurrentPar->ParFormat());
  // Whatever the paragraph's properties did to the conditional style ends with the paragraph; the
  // row or cell around it gets its own value back.
  if (Table) Table->CnfStyle = cnfBefore;
  ParOpen = false;
}

void TDocxReader::ReadRun(const TXML* R) {
  // Drops the direct formatting of the run before, so a run without w:rPr has the look of its
  // paragraph.
  RunFmt = BaseFmt;
  if (Table) ReadConditionalRuns(RunFmt);
  WriteChanges();
  for (std::int32_t i = 0; i < R->Count; ++i) {
    const TXML* e = R->Child(i);
    const std::string& n = e->Name;
    if (n == "w:rPr") {
      ReadRunProperties(e);
    } else if (n == "w:t") {
      ReadText(e->Text);
    } else if (n == "w:tab" || n == "w:ptab") {
      AppendSpecial(scTab);
    } else if (n == "w:br") {
      ReadBreak(e);
    } else if (n == "w:noBreakHyphen") {
      AppendSpecial(scNonBreakingHyphen);
    } else if (n == "w:softHyphen") {
      AppendSpecial(scOptionalHyphen);
    } else if (n == "w:footnoteRef" || n == "w:endnoteRef") {
      AppendSpecial(scNoteReference);
    } else if (n == "w:footnoteReference") {
      ReadNote(e, 1);
    } else if (n == "w:endnoteReference") {
      ReadNote(e, 2);
    } else if (n == "w:sym") {
      ReadSymbol(e);
    } else if (n == "w:fldChar") {
      ReadFieldChar(e);
    } else if (n == "w:instrText") {
      ReadInstrText(e);
    } else if (n == "w:pgNum") {
      // The old page number element becomes a PAGE field with the result "1". Should no field be
      // made, EndField accepts the null and the digit stays as plain text.
      const std::int32_t startPar = doc.Pars->Count - 1, startLength = c.CurrentPar->GetLength();
      TField* field = AddImportedField(c, u"PAGE", ftPage, InHeader);
      c.CurrentPar->Content.AppendByte('1');
      c.CurrentPar->EditCharText().AppendByte('1');
      EndField(field, startPar, startLength);
    } else if (n == "w:drawing") {
      ReadDrawing(e);
    } else if (n == "w:pict" || n == "w:object") {
      if (TDocObject* picture = ReadVmlPicture(e)) AppendPicture(picture);
      ReadVmlTextBoxes(e);
    } else if (n == "mc:AlternateContent") {
      // The VML fallback holds the same text box as the DrawingML choice.
      const TXML* fallback = e->FindChild("mc:Fallback")->FindChild("w:pict");
      if (HasVmlTextBox(fallback)) ReadVmlTextBoxes(fallback);
      else ReadChildren(e);
    } else {
      ReadElement(e);
    }
  }
}

// Starts from unset values, not from BaseFmt: a base value in RunFmt would count as set by the run
// and hide the character style in WriteChanges. Direct properties are read last and so override
// the conditional ones.
void TDocxReader::ReadRunProperties(const TXML* RPr) {
  RunFmt = UnsetCharFormat;
  if (Table) ReadConditionalRuns(RunFmt);
  ReadCharFormat(RPr, RunFmt);
  WriteChanges();
}

void TDocxReader::ReadBreak(const TXML* Br) {
  const std::u16string type = DocxAttr(Br, "type");
  // A missing or unknown type is a line break.
  std::uint8_t kind = type == u"column" ? scColumnBreak : type == u"page" ? scPageBreak : scLineBreak;
  // Column and page breaks are kept only in the main text outside tables; elsewhere they shrink to
  // a line break.
  if (kind != scLineBreak && (!InMainPart() || TableLevel > 0 || SuppressesBreaks())) kind = scLineBreak;
  AppendSpecial(kind);
}

// Stores a character as one byte where the font's code page, or that of a sister font, has it, and
// as a wide character otherwise. Plain ASCII is copied in whole runs and special characters get
// their own records.
void TDocxReader::ReadText(std::u16string_view Text) {
  TPar* par = c.CurrentPar;
  TFontManager* fonts = GetFontManager();
  const std::size_t n = Text.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII text are the same bytes in every code page.
    std::size_t j = i;
    while (j < n && Text[j] >= 32 && Text[j] < 0x7F) ++j;
    if (j > i) {
      std::string bytes(j - i, ' ');
      for (std::size_t k = i; k < j; ++k) bytes[k - i] = static_cast<char>(Text[k]);
      par->Content.Append(bytes.data(), static_cast<std::int32_t>(bytes.size()));
      par->EditCharText().Append(bytes.data(), static_cast<std::int32_t>(bytes.size()));
      i = j;
      continue;
    }
    const char16_t ch = Text[i++];
    // Of the control characters only the tab is kept; line ends inside the text are dropped.
    if (ch < 32) {
      if (ch == 9) AppendSpecial(scTab);
      continue;
    }
    const std::uint8_t kind = GetSpecialCharKind(ch);
    if (kind != 255) {
      AppendSpecial(kind);
      continue;
    }
    UINT cp = NoCodePage;
    std::uint8_t byte = 0;
    // Half of a surrogate pair has no code page byte, so each half is stored as a wide character.
    if (ch < 0xD800 || ch > 0xDFFF) {
      cp = CodePageOfChar(ch, NoCodePage);
      if (cp != NoCodePage) {
        bool lost = false;
        const std::string s = WideToAnsi(std::u16string_view(&ch, 1), cp, &lost);
        // The byte counts only if the conversion lost nothing and gave exactly one. A character
        // that takes two bytes in a double-byte code page goes the wide way, as does a byte that
        // isTextByte refuses.
        if (s.size() == 1 && !lost && isTextByte(static_cast<std::uint8_t>(s[0])))
          byte = static_cast<std::uint8_t>(s[0]);
        else
          cp = NoCodePage;
      }
    }
    if (cp != NoCodePage && CodePageOfFont(LastFmt.Font) != cp) {
      // The font of the same face in the character set of that code page.
      const TRegFont* font = fonts->GetFont(LastFmt.Font);
      const std::int32_t other = font ? fonts->GetFontForCharset(font->FaceId, CodePageToCharset(cp)) : -1;
      // The code page is checked again, as the font found need not have the one asked for. For a
      // Cyrillic letter of code page 1251 in a 1252 font, the switch is recorded once; LastFmt
      // then spares the next letter a record and lets WriteChanges switch back at the next run.
      if (other >= 0 && CodePageOfFont(other) == cp) {
        AppendRecord(cfFont, other);
        LastFmt.Font = other;
      } else {
        cp = NoCodePage;
      }
    }
    if (cp == NoCodePage) {
      AppendWide(ch);
      continue;
    }
    par->Content.AppendByte(byte);
    par->EditCharText().AppendByte(byte);
  }
  // The text just read was the custom mark of a note, if one was waiting for it.
  ClosePendingNoteMark();
}

void TDocxReader::ReadSymbol(const TXML* E) {
  std::u16string fontName, code;
  E->GetWAttr("font", fontName);
  const std::int32_t font = FontOfName(WideToAnsi(fontName, 1252));
  std::int32_t value = -1;
  // Up to four hexadecimal digits, read from the left: F0B7 gives 15, 240, 3851 and then 61623. A
  // wrong digit leaves -1, and then, as with 0, no character is written.
  if (E->GetWAttr("char", code) && !code.empty() && code.size() <= 4) {
    value = 0;
    for (char16_t ch : code) {
      const int d = ch >= u'0' && ch <= u'9' ? ch - u'0' : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                    : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10 : -1;
      if (d < 0) {
        value = -1;
        break;
      }
      value = value * 16 + d;
    }
  }
  if (font != FormatUnset) AppendRecord(cfFont, font);
  if (value > 0) AppendWide(static_cast<char16_t>(value));
  // Goes straight back to the font in LastFmt, which was left alone above, so WriteChanges still
  // knows the true state.
  if (font != FormatUnset) AppendRecord(cfFont, LastFmt.Font);
  ClosePendingNoteMark();
}

// ---- fields -------------------------------------------------------------------------------------

void TDocxReader::EndField(TField* Field, std::int32_t StartPar, std::int32_t StartLength) {
  if (!Field) return;
  c.OpenFields.RemoveItem(Field);
  TPar* par = c.CurrentPar;
  // Nothing was added since the start, so a space becomes the result and the field does not end up
  // empty.
  if (doc.Pars->Count - 1 == StartPar && par->GetLength() == StartLength) {
    par->Content.AppendByte(' ');
    par->EditCharText().AppendByte(' ');
  }
  std::int32_t index = doc.Pars->Count - 1;
  // An empty current paragraph means the field ended with the paragraph before, so the end record
  // goes there: of 5 paragraphs, index 4 becomes 3. A sole paragraph and an index entry keep the
  // current one.
  if (!(par->GetLength() > 0 || doc.Pars->Count == 1 || Field->FieldType == FieldTypeIndexEntry)) --index;
  TPar* target = doc.GetPar(index);
  AppendContentRecord(target->Content, ccFieldEnd, doc.Refs.IdOf(Field));
  MakeTextPos(index, target->GetLength(), Field->Range.EndPos);
}

void TDocxReader::ReadFieldChar(const TXML* E) {
  const std::u16string type = DocxAttr(E, "fldCharType");
  // Counts the levels, outer ones included, that are still gathering their instruction. Levels
  // start at 1; entry 0 stays unused.
  std::int32_t collecting = 0;
  for (std::int32_t l = 1; l <= FieldLevel && l < static_cast<std::int32_t>(FieldLevels.size()); ++l)
    collecting += FieldLevels[static_cast<std::size_t>(l)].Collecting ? 1 : 0;
  if (type == u"begin") {
    ++FieldLevel;
    if (static_cast<std::int32_t>(FieldLevels.size()) <= FieldLevel) FieldLevels.resize(static_cast<std::size_t>(FieldLevel) + 1);
    TFieldLevel& level = FieldLevels[static_cast<std::size_t>(FieldLevel)];
    level.Instruction.clear();
    level.Collecting = true;
    // A field that begins inside another's instruction makes no field of its own.
    level.HasEntry = collecting == 0;
    // Only a placeholder: the field is made once its instruction is complete, at the separator or,
    // without one, at the end.
    if (level.HasEntry) FieldStack.push_back({nullptr, 0, 0, false});
    return;
  }
  // A separator or end without a begin is ignored.
  if (FieldLevel <= 0 || FieldLevel >= static_cast<std::int32_t>(FieldLevels.size())) return;
  TFieldLevel& level = FieldLevels[static_cast<std::size_t>(FieldLevel)];
  if (level.Collecting) {
    level.Collecting = false;
    // From here on the count covers the outer levels only, so 0 means that this field is not part
    // of another's instruction.
    --collecting;
  }
  auto create = [&](TOpenField& entry) {
    entry.Created = true;
    entry.Field = StartImportedField(c, level.Instruction, 255, InHeader);
    entry.StartPar = doc.Pars->Count - 1;
    entry.StartLength = c.CurrentPar->GetLength();
  };
  if (type == u"separate") {
    if (collecting == 0 && level.HasEntry && !FieldStack.empty() && !FieldStack.back().Created) create(FieldStack.back());
    return;
  }
  if (type != u"end") return;
  if (level.HasEntry && !FieldStack.empty()) {
    TOpenField& entry = FieldStack.back();
    // A field without a separator is made and closed at the same spot, where EndField gives it a
    // space as its result.
    if (!entry.Created) create(entry);
    EndField(entry.Field, entry.StartPar, entry.StartLength);
    FieldStack.pop_back();
  }
  level.HasEntry = false;
  --FieldLevel;
}

void TDocxReader::ReadInstrText(const TXML* E) {
  if (FieldLevel <= 0 || FieldLevel >= static_cast<std::int32_t>(FieldLevels.size())) return;
  bool collecting = false;
  for (std::int32_t l = 1; l <= FieldLevel && !collecting; ++l) collecting = FieldLevels[static_cast<std::size_t>(l)].Collecting;
  // The text goes to the innermost level, even if only an outer one is still gathering, and is not
  // joined to the outer instruction.
  if (collecting) FieldLevels[static_cast<std::size_t>(FieldLevel)].Instruction += E->Text;
}

void TDocxReader::ReadSimpleField(const TXML* E) {
  const std::int32_t startPar = doc.Pars->Count - 1, startLength = c.CurrentPar->GetLength();
  TField* field = StartImportedField(c, DocxAttr(E, "instr"), 255, InHeader);
  // On the stack the field is visible to WriteChanges, which looks for an open table of contents.
  // If no field was made, the children are still read as plain text.
  if (field) FieldStack.push_back({field, startPar, startLength, true});
  ReadChildren(E);
  if (field) {
    FieldStack.pop_back();
    EndField(field, startPar, startLength);
  }
}

void TDocxReader::ReadHyperlink(const TXML* E) {
  std::u16string target, id;
  bool external = false;
  // Without a relationship the target stays empty, and the instruction is built from the anchor
  // and tooltip alone.
  if (E->GetAttr("r:id", id)) pkg.RelationshipTarget(curPart, id, target, external);
  std::u16string instruction;
  BuildHyperlinkInstruction(target, DocxAttr(E, "anchor"), DocxAttr(E, "tooltip"), instruction);
  const std::int32_t startPar = doc.Pars->Count - 1, startLength = c.CurrentPar->GetLength();
  TField* field = AddImportedField(c, instruction, ftHyperlink, InHeader);
  if (field) FieldStack.push_back({field, startPar, startLength, true});
  ReadChildren(E);
  if (field) {
    FieldStack.pop_back();
    EndField(field, startPar, startLength);
  }
}

// ---- bookmarks ----------------------------------------------------------------------------------

void TDocxReader::ReadBookmarkStart(const TXML* E) {
  if (InHeader) return;
  const std::u16string name = DocxAttr(E, "name");
  // Names are unique in the document: the first bookmark of a name is kept and later ones are
  // skipped.
  if (name.empty() || Bookmarks.count(name)) return;
  auto* field = new TField(FieldKindBookmark);
  field->Instruction = name;
  doc.Fields->Add(field);
  c.OpenFields.Add(field);
  MakeTextPos(doc.Pars->Count - 1, c.CurrentPar->GetLength(), field->Range.StartPos);
  AppendRecord(ccFieldStart, doc.Refs.Add(field));
  std::string utf8;
  WideToUtf8(name, utf8);
  doc.BookmarkNames.Add(utf8);
  Bookmarks.insert(name);
  // The end element carries no name, only this id, so the pair waits here until ReadBookmarkEnd or
  // the end of a story takes it out.
  OpenBookmarks.emplace_back(DocxAttr(E, "id"), field);
}

void TDocxReader::ReadBookmarkEnd(const TXML* E) {
  if (InHeader) return;
  const std::u16string id = DocxAttr(E, "id");
  // Searches from the newest, so a repeated id ends the bookmark opened last.
  for (auto it = OpenBookmarks.rbegin(); it != OpenBookmarks.rend(); ++it) {
    if (it->first != id) continue;
    TField* field = it->second;
    if (!c.OpenFields.ContainsItem(field)) {
      // A reverse iterator's base lies one element further on, hence the step before the erase.
      OpenBookmarks.erase(std::next(it).base());
      return;
    }
    std::int32_t index = doc.Pars->Count - 1;
    // An end in a still empty paragraph belongs to the paragraph before, unless the bookmark
    // starts right here; moved back, its end would then come before its start.
    if (c.CurrentPar->GetLength() == 0 && !StartsWithFieldStart(c, field) && doc.Pars->Count > 1) --index;
    TPar* target = doc.GetPar(index);
    AppendContentRecord(target->Content, ccFieldEnd, doc.Refs.IdOf(field));
    MakeTextPos(index, target->GetLength(), field->Range.EndPos);
    c.OpenFields.RemoveItem(field);
    OpenBookmarks.erase(std::next(it).base());
    return;
  }
}

// ---- stories: notes, headers and footers, text boxes ----------------------------------------

// What a story read into a list of its own puts aside and restores.
struct TDocxStory {
  TDocxReader& r;
  TList* savedPars;
  TPar* savedPar;
  TXML* savedPart;
  bool savedParOpen, savedInHeader, savedTablesExcluded;
  std::int32_t savedTableLevel;
  TDocxReader::TTableState* savedTable;
  std::vector<TDocxReader::TFieldLevel> savedLevels;
  std::int32_t savedFieldLevel;
  std::vector<TDocxReader::TOpenField> savedStack;
  TCharFormat savedBase, savedRun, savedLast;
  TField* savedPending;
  TList* body;
  // True for a text box: Finish then leaves the field state as it is, so a field begun in the box
  // can end after it.
  bool keepFields = false;
  // Bookmarks below this count were open before the story and are not closed with it.
  std::size_t bookmarkBase = 0;
  // Ends the fields and bookmarks that the story opened and left open, at its end.
  void CloseOpenItems() {
    // Empties the whole stack, so it suits only a story that began with an empty one, as notes and
    // headers do. A text box carries the main text's open fields and must not call this.
    while (!r.FieldStack.empty()) {
      const TDocxReader::TOpenField entry = r.FieldStack.back();
      r.FieldStack.pop_back();
      if (entry.Field && r.c.OpenFields.ContainsItem(entry.Field)) r.EndField(entry.Field, entry.StartPar, entry.StartLength);
    }
    while (r.OpenBookmarks.size() > bookmarkBase) {
      TField* field = r.OpenBookmarks.back().second;
      r.OpenBookmarks.pop_back();
      if (!r.c.OpenFields.ContainsItem(field)) continue;
      AppendContentRecord(r.c.CurrentPar->Content, ccFieldEnd, r.doc.Refs.IdOf(field));
      MakeTextPos(r.doc.Pars->Count - 1, r.c.CurrentPar->GetLength(), field->Range.EndPos);
      r.c.OpenFields.RemoveItem(field);
    }
  }
  // A text box (KeepTables) continues the main text: its tables state and fields stay.
  TDocxStory(TDocxReader& Reader, const TParFormat& Format, bool KeepTables)
      : r(Reader), savedPars(Reader.doc.Pars), savedPar(Reader.c.CurrentPar), savedPart(Reader.curPart),
        savedParOpen(Reader.ParOpen), savedInHeader(Reader.InHeader),
        savedTablesExcluded(Reader.doc.Flag(mfTablesExcluded)), savedTableLevel(Reader.TableLevel),
        savedTable(Reader.Table), savedLevels(std::move(Reader.FieldLevels)), savedFieldLevel(Reader.FieldLevel),
        savedStack(std::move(Reader.FieldStack)), savedBase(Reader.BaseFmt), savedRun(Reader.RunFmt),
        savedLast(Reader.LastFmt), savedPending(Reader.PendingNoteMark) {
    keepFields = KeepTables;
    if (KeepTables) {
      // The initialisers moved these out of the reader, so a text box needs them copied back.
      r.FieldLevels = savedLevels;
      r.FieldStack = savedStack;
      r.FieldLevel = savedFieldLevel;
    } else {
      r.FieldLevels.clear();
      r.FieldStack.clear();
      r.FieldLevel = 0;
      r.TableLevel = 0;
      r.Table = nullptr;
    }
    // Put aside so that the story's first text does not end a note reference waiting in the main
    // text.
    r.PendingNoteMark = nullptr;
    r.ParOpen = false;
    bookmarkBase = r.OpenBookmarks.size();
    body = new TList();
    TPar* par = AllocPar(&r.doc, &r.doc.Refs);
    par->SetParFormat(Format);
    body->Add(par);
    // From here NewParagraph and the append methods write to the story, and positions count from
    // its first paragraph.
    r.doc.Pars = body;
    r.c.CurrentPar = par;
    r.LastFmt = DefaultCharFormat;
  }
  // Drops the trailing open paragraph; marks it holds go to the paragraph before.
  void DropTrailing() {
    TList& pars = *body;
    // A story keeps at least one paragraph, even an empty one; callers take that single empty
    // paragraph as the sign of no text.
    if (pars.Count < 2) return;
    TPar* last = pars.Get<TPar>(pars.Count - 1);
    if (last->GetLength() > 0) return;
    TPar* before = pars.Get<TPar>(pars.Count - 2);
    if (last->Content.Size > 0) before->Content.Append(last->Content.Data, last->Content.Size);
    pars.DeleteAt(pars.Count - 1);
    ReleasePar(last);
    r.c.CurrentPar = before;
  }
  // Ends the story's last paragraph with a paragraph mark when it has none.
  void EnsureFinalMark() {
    TPar* last = body->Get<TPar>(body->Count - 1);
    const std::int32_t len = last->GetLength();
    if (len > 0 && static_cast<std::uint8_t>(last->CharText().Data[len - 1]) == scParagraphMark) return;
    // Text that ends without a mark, for example at the end of a table cell, is followed by a new
    // paragraph for the mark; an empty last paragraph takes it directly.
    if (len > 0) {
      TParFormat format = DefaultParFormat;
      r.c.CurrentPar = last;
      r.NewParagraph(format);
      last = r.c.CurrentPar;
    }
    AppendContentRecord(last->Content, ccSpecialChar, scParagraphMark);
    last->EditCharText().AppendByte(scParagraphMark);
    r.c.CurrentPar = last;
  }
  // Hands the paragraphs to Story (nil: they are released) and restores the reader.
  void Finish(TList* Story) {
    // Does nothing the second time, so the destructor is harmless after an explicit call. When an
    // exception leaves the story early, the destructor releases the paragraphs and restores the
    // reader.
    if (!body) return;
    for (std::int32_t i = 0; i < body->Count; ++i) {
      // Story becomes the owner of the paragraphs; only the temporary list is deleted.
      if (Story) Story->Add(body->GetItem(i));
      else ReleasePar(body->Get<TPar>(i));
    }
    delete body;
    body = nullptr;
    r.doc.Pars = savedPars;
    r.c.CurrentPar = savedPar;
    r.curPart = savedPart;
    r.ParOpen = savedParOpen;
    r.InHeader = savedInHeader;
    r.doc.SetFlag(mfTablesExcluded, savedTablesExcluded);
    r.TableLevel = savedTableLevel;
    r.Table = savedTable;
    if (!keepFields) {
      r.FieldLevels = std::move(savedLevels);
      r.FieldLevel = savedFieldLevel;
      r.FieldStack = std::move(savedStack);
    }
    r.BaseFmt = savedBase;
    r.RunFmt = savedRun;
    r.LastFmt = savedLast;
    r.PendingNoteMark = savedPending;
  }
  ~TDocxStory() { Finish(nullptr); }
  TDocxStory(const TDocxStory&) = delete;
  TDocxStory& operator=(const TDocxStory&) = delete;
};

void TDocxReader::ClosePendingNoteMark() {
  if (!PendingNoteMark) return;
  TField* field = PendingNoteMark;
  PendingNoteMark = nullptr;
  AppendRecord(ccFieldEnd, doc.Refs.IdOf(field));
  MakeTextPos(doc.Pars->Count - 1, c.CurrentPar->GetLength(), field->Range.EndPos);
  c.OpenFields.RemoveItem(field);
}

void TDocxReader::ReadNote(const TXML* Reference, std::int32_t Kind) {
  // A note inside a note, header or footer is skipped.
  if (!InMainPart() || doc.Flag(mfNoSectionStructure)) return;
  // Ends a custom mark still waiting, so that two references do not overlap.
  ClosePendingNoteMark();
  // 2. The reference.
  auto* reference = new TField(FieldKindNoteReference);
  doc.Fields->Add(reference);
  const std::int32_t refId = doc.Refs.Add(reference);
  std::u16string custom;
  const bool customMark = Reference->GetWAttr("customMarkFollows", custom) && IsDocxTrue(custom);
  MakeTextPos(doc.Pars->Count - 1, c.CurrentPar->GetLength(), reference->Range.StartPos);
  AppendRecord(ccFieldStart, refId);
  // An automatic mark is one character, so its reference closes at once. A custom mark is text
  // still to come, and its reference stays open.
  if (!customMark) {
    reference->NoteFlags |= nfAutoNumbered;
    AppendSpecial(scNoteReference);
    AppendRecord(ccFieldEnd, refId);
    MakeTextPos(doc.Pars->Count - 1, c.CurrentPar->GetLength(), reference->Range.EndPos);
  }
  // 3. The note's text.
  auto* note = new TField(FieldKindNoteText);
  note->Reference = reference;
  reference->NoteText = note;
  note->IsEndnote = Kind == 2 ? 1 : 0;
  doc.Fields->Add(note);
  const std::int32_t noteId = doc.Refs.Add(note);
  TXML* part = Kind == 2 ? endnotes : footnotes;
  {
    TDocxStory story(*this, DefPar, false);
    doc.SetFlag(mfTablesExcluded, false);
    MakeTextPos(0, 0, note->Range.StartPos);
    AppendRecord(ccFieldStart, noteId);
    // 4.
    curPart = part;
    auto& index = Kind == 2 ? EndnoteIndex : FootnoteIndex;
    // Built at the first note of its kind, so later ones need no search through the part. With a
    // repeated id the first element wins.
    if (index.empty())
      for (std::int32_t i = 0; i < part->Count; ++i) {
        const TXML* e = part->Child(i);
        if (e->Name == (Kind == 2 ? "w:endnote" : "w:footnote")) index.emplace(DocxAttr(e, "id"), e);
      }
    auto found = index.find(DocxAttr(Reference, "id"));
    if (found != index.end()) ReadBody(found->second, false);
    story.DropTrailing();
    // A missing or empty note gets a space, so that it has some text before its final mark.
    if (doc.Pars->Count == 1 && c.CurrentPar->GetLength() == 0) {
      c.CurrentPar->Content.AppendByte(' ');
      c.CurrentPar->EditCharText().AppendByte(' ');
    }
    // 5.
    story.CloseOpenItems();
    // The order matters: fields left open close first, then comes the final mark, and the note's
    // own end lies after it.
    story.EnsureFinalMark();
    AppendRecord(ccFieldEnd, noteId);
    MakeTextPos(doc.Pars->Count - 1, c.CurrentPar->GetLength(), note->Range.EndPos);
    CountContent(c.CurrentPar);
    story.Finish(&c.StoryLists[Kind == 2 ? 1 : 0]);
  }
  // The note's paragraphs count from the start of their story.
  if (customMark) {
    // Set after the story is finished, since Finish puts back the value saved when it began. The
    // next text or symbol closes the reference.
    PendingNoteMark = reference;
    c.OpenFields.Add(reference);
  }
}

void TDocxReader::ReadHeader(std::int32_t Slot, const std::u16string& Id) {
  if (!InMainPart() || SuppressesBreaks() || InHeader) return;
  TXML* part = pkg.OpenRelatedPart(curPart, Id, true);
  if (part == NullXml) return;
  auto* field = new TField(FieldKindHeaderFooter);
  const std::int32_t id = doc.Refs.Add(field);
  // Remembered so that an empty header can take back the fields its paragraphs made. Its own field
  // joins doc.Fields only on success and is thus outside that range.
  const std::int32_t fieldsBefore = doc.Fields->Count;
  TDocxStory story(*this, DefPar, false);
  doc.SetFlag(mfTablesExcluded, false);
  InHeader = true;
  curPart = part;
  AppendRecord(ccFieldStart, id);
  ReadBody(part, false);
  story.DropTrailing();
  story.CloseOpenItems();
  if (doc.Pars->Count == 1 && c.CurrentPar->GetLength() == 0) {
    // An empty header: it and the fields that its paragraphs held go.
    story.Finish(nullptr);
    // Removes them from the newest back; each leaves the open list and the reference table before
    // it is deleted.
    while (doc.Fields->Count > fieldsBefore) {
      auto* made = doc.Fields->Get<TField>(doc.Fields->Count - 1);
      doc.Fields->DeleteAt(doc.Fields->Count - 1);
      c.OpenFields.RemoveItem(made);
      doc.Refs.Remove(doc.Refs.IdOf(made));
      delete made;
    }
    doc.Refs.Remove(id);
    delete field;
    return;
  }
  story.EnsureFinalMark();
  AppendRecord(ccFieldEnd, id);
  CountContent(c.CurrentPar);
  doc.Fields->Add(field);
  story.Finish(&c.StoryLists[2]);
  // The last section is the one whose properties are being read; Slot picks the kind of header or
  // footer.
  doc.Sections->Get<TSection>(doc.Sections->Count - 1)->HeadersFooters[static_cast<std::size_t>(Slot)] = field;
}

namespace {

// Groups of shapes nested deeper than this are not looked into.
constexpr std::int32_t maxShapeDepth = 32;

// The text box content ("w:txbxContent") of a VML shape, NullXml when it has none.
const TXML* vmlTextBoxContent(const TXML* Shape) {
  return Shape->FindChild("v:textbox")->FindChild("w:txbxContent");
}

}  // namespace

bool TDocxReader::HasVmlTextBox(const TXML* Shapes, std::int32_t Depth) const {
  if (Depth > maxShapeDepth) return false;
  for (std::int32_t i = 0; i < Shapes->Count; ++i) {
    const TXML* shape = Shapes->Child(i);
    if (vmlTextBoxContent(shape) != NullXml) return true;
    if (shape->Name == "v:group" && HasVmlTextBox(shape, Depth + 1)) return true;
  }
  return false;
}

void TDocxReader::ReadVmlTextBoxes(const TXML* Shapes, std::int32_t Depth) {
  // The shapes of a group in their order, groups inside groups too.
  if (Depth > maxShapeDepth) return;
  for (std::int32_t i = 0; i < Shapes->Count; ++i) {
    const TXML* shape = Shapes->Child(i);
    const TXML* content = vmlTextBoxContent(shape);
    // A shape with text of its own is not searched for further shapes.
    if (content != NullXml) ReadTextBox(content);
    else if (shape->Name == "v:group") ReadVmlTextBoxes(shape, Depth + 1);
  }
}

void TDocxReader::ReadTextBox(const TXML* Content) {
  TPar* holder = c.CurrentPar;
  // A copy, because the holder takes over another format below while the text after the box needs
  // this one.
  const TParFormat holderFormat = holder->ParFormat();
  // A table in a box outside any table stays a table (an invoice's
  // date and number in a box of the header); inside a table, where
  // tables do not nest, its cells are paragraphs.
  const bool keepTables = !doc.Flag(mfTablesExcluded) && TableLevel == 0 && !Table && holderFormat.InTable == 0;
  std::vector<TPar*> pars;
  std::string marks;
  {
    TDocxStory story(*this, holderFormat, true);
    // Makes ReadElement read rows and cells as plain paragraphs where no table may be built; the
    // story's end restores the flag.
    doc.SetFlag(mfTablesExcluded, !keepTables);
    ReadBody(Content, false);
    story.DropTrailing();
    TList* body = doc.Pars;
    if (!(body->Count == 1 && c.CurrentPar->GetLength() == 0))
      for (std::int32_t i = 0; i < body->Count; ++i) pars.push_back(body->Get<TPar>(i));
    else
      marks.assign(reinterpret_cast<const char*>(c.CurrentPar->Content.Data), static_cast<std::size_t>(c.CurrentPar->Content.Size));
    if (!pars.empty()) body->Count = 0;  // the paragraphs are taken over below
  }
  // The story has ended, so doc.Pars and c.CurrentPar are those of the holder again and the
  // paragraphs can be joined to them.
  if (pars.empty()) {
    // A text box without text: the marks it held (bookmarks, fields) stay in the holder.
    if (!marks.empty()) holder->Content.Append(marks.data(), static_cast<std::int32_t>(marks.size()));
    return;
  }
  // The box's fill is not kept: its text must show without it.
  for (TPar* p : pars) ShowTextOfDroppedFill(*p);
  // The first paragraph continues the holder, from the default character format.
  if (!keepTables) {
    for (TPar* p : pars) p->EditParFormat().InTable = holderFormat.InTable;
  } else if (pars.front()->ParFormat().InTable && holder->GetLength() > 0) {
    // A table starts a paragraph of its own: the holder's text before the box stays out of its first cell.
    AppendSpecial(scParagraphMark);
    holder = NewParagraph(holderFormat);
  }
  // The box's first paragraph was encoded as differences from the default format. Each field is
  // reset here, or the holder's bold, for example, would run on into the box.
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (f != cfCharStyle) AppendRecord(static_cast<std::uint8_t>(f), DefaultCharFormat.Field(f));
  TPar* first = pars.front();
  holder->Content.Append(first->Content.Data, first->Content.Size);
  holder->EditCharText().Append(first->CharText().Data, first->CharText().Size);
  holder->SetParFormat(first->ParFormat());
  ReleasePar(first);
  for (std::size_t i = 1; i < pars.size(); ++i) {
    CountContent(c.CurrentPar);
    doc.Pars->Add(pars[i]);
    c.CurrentPar = pars[i];
  }
  const std::uint8_t lastByte = c.CurrentPar->GetLength() > 0
                                    ? static_cast<std::uint8_t>(c.CurrentPar->CharText().Data[c.CurrentPar->GetLength() - 1])
                                    : 0;
  // If the box's text ended in a mark, the rest of the holder needs a paragraph of its own, in the
  // holder's format.
  if (lastByte == scParagraphMark || lastByte == ctRowEnd || lastByte == ctCellEnd) NewParagraph(holderFormat);
  else LastFmt = DefaultCharFormat;
  // Returns to the formatting of the run that held the box, which the story's end had put back in
  // RunFmt and BaseFmt.
  WriteChanges();
}
