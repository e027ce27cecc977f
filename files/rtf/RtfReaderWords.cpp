// The RTF reader's control words: what each word of the body, of a style
// definition or of a list level does to the formats, the text, tables,
// sections and the document's settings.
#include <algorithm>
#include <strings.h>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "files/LoadDriver.h"
#include "files/rtf/RtfReaderState.h"
#include "platform/nls/CodePages.h"

namespace {

// In twips, 1440 to the inch, so 31680 is 22 inches. It bounds row heights, paddings and cell
// edges, and as a negative number also the left edge of a row.
constexpr std::int32_t maxTwips = 31680;
// Beyond these a section or row end is read as a paragraph end: each section
// and each row definition takes memory of its own, and no real document has
// nearly as many.
constexpr std::int32_t maxSections = 10000;
// Compared with the rows of the whole document, not of one table. Once it is reached, a row word
// only ends the paragraph.
constexpr std::int32_t maxRows = 100000;

// std::clamp is undefined when lo is greater than hi, so a caller with a computed upper bound has
// to keep it at or above the lower one, as rw_colno does with std::max.
std::int32_t clampTo(std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::clamp(v, lo, hi); }

// The border style code of a border style word, -1 for another word.
std::int32_t borderStyleOf(std::int32_t id) {
  // A border without a line is code 255, not -1, so rw_brdrnone still counts as a style word and
  // overwrites the style of the chosen border.
  switch (id) {
    case rw_brdrs: return 1;
    case rw_brdrth: return 2;
    case rw_brdrdb: return 3;
    case rw_brdrhair: return 5;
    case rw_brdrdot: return 6;
    case rw_brdrdash: return 7;
    case rw_brdrdashd: return 8;
    case rw_brdrdashdd: return 9;
    case rw_brdrtriple: return 10;
    case rw_brdrtnthsg: return 11;
    case rw_brdrthtnsg: return 12;
    case rw_brdrtnthtnsg: return 13;
    case rw_brdrtnthmg: return 14;
    case rw_brdrthtnmg: return 15;
    case rw_brdrtnthtnmg: return 16;
    case rw_brdrtnthlg: return 17;
    case rw_brdrthtnlg: return 18;
    case rw_brdrtnthtnlg: return 19;
    case rw_brdrwavy: return 20;
    case rw_brdrwavydb: return 21;
    case rw_brdrdashsm: return 22;
    case rw_brdrdashdotstr: return 23;
    case rw_brdremboss: return 24;
    case rw_brdrengrave: return 25;
    case rw_brdroutset: return 26;
    case rw_brdrinset: return 27;
    case rw_brdrnone: return 255;
    default: return -1;
  }
}

// The underline kind of an underline word, -1 for another word.
std::int32_t underlineOf(std::int32_t id) {
  // rw_ulnone gives 0, which is why the caller tests for >= 0 and not for a nonzero result. Plain
  // rw_ul is missing here because it can be switched off by its parameter and is handled in the
  // main switch.
  switch (id) {
    case rw_ulnone: return 0;
    case rw_ulw: return 2;
    case rw_uldb: return 3;
    case rw_uld: return 4;
    case rw_ulth: return 6;
    case rw_uldash: return 7;
    case rw_uldashd: return 9;
    case rw_uldashdd: return 10;
    case rw_ulwave: return 11;
    case rw_ulthd: return 20;
    case rw_ulthdash: return 23;
    case rw_ulthdashd: return 25;
    case rw_ulthdashdd: return 26;
    case rw_ulhwave: return 27;
    case rw_ulldash: return 39;
    case rw_ululdbwave: return 43;
    case rw_ulthldash: return 55;
    default: return -1;
  }
}

// Note numbering codes: 0 arabic, 1 upper roman, 2 lower roman, 3 upper letter, 4 lower letter, 9 symbols.
std::int32_t noteNumberingOf(std::int32_t id) {
  // Four families of words share one set of codes. Whether the code goes to the footnotes or the
  // endnotes is decided by the caller from the range the word lies in.
  switch (id) {
    case rw_ftnnar: case rw_sftnnar: case rw_aftnnar: case rw_saftnnar: return 0;
    case rw_ftnnruc: case rw_sftnnruc: case rw_aftnnruc: case rw_saftnnruc: return 1;
    case rw_ftnnrlc: case rw_sftnnrlc: case rw_aftnnrlc: case rw_saftnnrlc: return 2;
    case rw_ftnnauc: case rw_sftnnauc: case rw_aftnnauc: case rw_saftnnauc: return 3;
    case rw_ftnnalc: case rw_sftnnalc: case rw_aftnnalc: case rw_saftnnalc: return 4;
    case rw_ftnnchi: case rw_sftnnchi: case rw_aftnnchi: case rw_saftnnchi: return 9;
    default: return -1;
  }
}

}  // namespace

// ---- lookups --------------------------------------------------------------------------------

std::int32_t TRtfReader::ColorAt(std::int32_t Index) const {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one. An index past the table, or any index while the table is empty, gives AutoColor.
  return Index >= 0 && static_cast<std::size_t>(Index) < Colors.size() ? Colors[static_cast<std::size_t>(Index)]
                                                                         : AutoColor;
}

// Turns the file's font number into the document's font. FontsSorted may be set only while Fonts
// is ordered by RtfNumber, as the binary search relies on it. Either way the first entry with the
// number wins, and an unknown number gives DefaultFont.
std::int32_t TRtfReader::FontOfRtfNumber(std::int32_t Number) const {
  if (FontsSorted) {
    auto it = std::lower_bound(Fonts.begin(), Fonts.end(), Number,
                               [](const TDocFontInfo& f, std::int32_t n) { return f.RtfNumber < n; });
    if (it != Fonts.end() && it->RtfNumber == Number) return it->Font;
  } else {
    for (const TDocFontInfo& f : Fonts)
      if (f.RtfNumber == Number) return f.Font;
  }
  return DefaultFont;
}

// The current section is the last one in the list, so the list must never be empty here. Once
// SectionEnd has added a section, the words that follow change the new one.
TSection* TRtfReader::CurrentSection() const { return doc.Sections->Get<TSection>(doc.Sections->Count - 1); }

// Either flag is enough. A section end is then read as a paragraph end, and page and column breaks
// are read as line breaks.
bool TRtfReader::ForbidsSections() const {
  return doc.Flag(mfNoSectionStructure) || doc.Flag(mfNoSectionsInTable);
}

// With tables excluded a cell end becomes a paragraph end, a row end is dropped, and the in-table
// and cell edge words do nothing.
bool TRtfReader::TablesExcluded() const { return doc.Flag(mfTablesExcluded); }

// Tells whether a direct format in a table of contents result only repeats what its Hyperlink
// style gives already. SetCharField then drops it, so the text is not marked with formatting of
// its own.
bool TRtfReader::IsGuarded(const TCharFormat& Format, int Field, std::int32_t Value) const {
  if (!(Flags & rfTocResult) || Format.CharStyle == -1 || !c.FileStyles) return false;
  const TStyleList& styles = *c.FileStyles;
  // Searched from the end, so of several styles with the same number the last one decides, even
  // when it is not the Hyperlink style.
  for (std::int32_t i = styles.Count() - 1; i >= 0; --i) {
    const TStyle* s = styles.GetStyle(i);
    // CharStyle holds the number the file uses, stored unchanged by rw_cs, so it is compared with
    // FileNumber and not with the position in the list.
    if (s->FileNumber != Format.CharStyle) continue;
    // If the style underlines with kind 1, a rw_ul in the result asks for 1 again and is guarded,
    // while rw_uldb asks for 3 and is applied.
    return strcasecmp(s->Name.c_str(), "Hyperlink") == 0 && s->CharFormat.Field(Field) == Value;
  }
  return false;
}

// Guarded is false for words that must take effect even inside a table of contents result, such as
// rw_plain, rw_cs and rw_lang. The field number doubles as the code of the record, and a record is
// written even if the value did not change, so callers that want to avoid repeats compare first.
void TRtfReader::SetCharField(TCharFormat& Format, int Field, std::int32_t Value, bool Guarded) {
  if (Guarded && IsGuarded(Format, Field, Value)) return;
  Format.Field(Field) = Value;
  // Only the body's format is written into the text; styles and list
  // levels keep their formats to themselves.
  if (&Format == &CharFmt) AppendRecord(static_cast<std::uint8_t>(Field), Value);
}

// Picks the target of the word. In a style definition both formats are the style's own; otherwise
// the null paragraph format sends paragraph words to the current paragraph.
void TRtfReader::ApplyWord(const TRtfWordToken& Token, std::int32_t WordId) {
  if ((Flags & rfStyle) && CurStyle)
    HandleRtfControlWord(Token, WordId, CurStyle->CharFormat, &CurStyle->ParFormat);
  else
    HandleRtfControlWord(Token, WordId, CharFmt, nullptr);
}

// ---- tables and sections ---------------------------------------------------------------------

void TRtfReader::NewTableRow() {
  // A row that is last in TableRows belongs to the document and must stay. Any other is still the
  // reader's own, such as the copy RowEnd leaves behind, and would leak if it were not deleted.
  if (Row && !(doc.TableRows->Count > 0 && doc.TableRows->LastItem() == Row)) delete Row;
  Row = new TTableRow();
  // Six border records: left, top, right, bottom, then the inner horizontal and vertical ones, in
  // the order rowBorder counts them.
  for (int b = 0; b < 6; ++b) Row->Values[static_cast<std::size_t>(trBorders + b * BorderRecordSize + brColor)] = AutoColor;
  Row->Values[trBackground] = AutoColor;
  Row->Values[trPatternColor] = FormatUnset;
  Row->Values[trShading] = FormatUnset;
  // These may point into the values of the row just deleted, so a later border word would write to
  // freed memory if they were kept.
  BorderStyle = BorderWidth = BorderColor = nullptr;
}

// Closes the row: evens out cell ends and cell definitions, writes the row end, hands the row to
// the document and starts the next one as a copy. With three cells defined and two cell ends read,
// one more cell end is added.
void TRtfReader::RowEnd() {
  TPar* par = c.CurrentPar;
  std::int32_t cells = GetTableRowCellCount(*Row);
  // The row is made consistent: a cell end for every cell defined, a cell for every cell end.
  while (CellEnds < cells) {
    AppendRecord(ccCellEnd, 0);
    par->EditCharText().AppendByte(ctCellEnd);
    ++CellEnds;
  }
  // Each surplus cell end gets a default cell 720 twips, half an inch, wide. If the last defined
  // cell ends at 2880, the added one ends at 3600. A row without any cells starts from its left
  // edge.
  while (cells < CellEnds && cells < MaxRowCells) {
    const std::int64_t base = cells > 0 ? GetTableCellRight(*Row, cells - 1) : Row->Values[trLeft];
    TImportedCellFormat fresh{};
    ResetImportedCellFormat(fresh);
    fresh[tcCount] = 1;
    // The sum is made in 64 bits so that it can't overflow, then capped. Once the edge has reached
    // maxTwips, further cells get no width.
    fresh[tcRight] = static_cast<std::int32_t>(std::min<std::int64_t>(base + 720, maxTwips));
    for (int i = 0; i < trCellSize; ++i) TableCellValue(*Row, cells, i) = fresh[static_cast<std::size_t>(i)];
    // The count goes up only after the values of the new cell are in place. It also moves the loop
    // on, so the next added cell starts at the edge of this one.
    Row->Values[trCellCount] = ++cells;
  }
  // The row end record refers to the row by the id that Refs gives it here, so the row has to be
  // registered before the mark is written.
  AppendRecord(ccRowEnd, doc.Refs.Add(Row));
  par->EditCharText().AppendByte(ctRowEnd);
  doc.TableRows->Add(Row);
  Row->Values.Fit();
  // A file may give further rows without defining them again, so the next row starts with the same
  // values. It has to be a separate object: the ended row is now the document's, and later row
  // words must not change it.
  auto* next = new TTableRow();
  next->Values = Row->Values;
  Row = next;
  CellEnds = 0;
  // The pointers may still lead into the ended row, where a border word that comes late would
  // change a finished row.
  BorderStyle = BorderWidth = BorderColor = nullptr;
  EndParagraph();
}

// The section break carries the id of the section it ends, and a new section with the same
// settings follows it. The ending section must be fetched before the new one is added, because
// CurrentSection always takes the last.
void TRtfReader::SectionEnd() {
  TSection* ending = CurrentSection();
  AppendRecord(ccSectionBreak, doc.Refs.IdOf(ending));
  c.CurrentPar->EditCharText().AppendByte(ctSectionBreak);
  auto* section = new TSection(&doc);
  // Its headers and footers stay those of the sections before it until it
  // gives its own: the links stay empty, and an empty link shows the one of
  // the nearest section before that has one.
  section->Assign(*ending);
  doc.Refs.Add(section);
  doc.Sections->Add(section);
  doc.SectionsByStart->Add(section);
  // No column is chosen in the new section yet. A column width that comes without rw_colno then
  // goes to the first column.
  Column = 0;
  EndParagraph();
}

// Ends a paragraph, cell, row or section. Where the larger unit isn't allowed, the word mostly
// falls back to a plain paragraph end, so the text before it stays apart from the text after it.
// In a field instruction these words do nothing.
void TRtfReader::ParagraphEnd(std::int32_t WordId) {
  if (Flags & rfInstruction) return;
  const bool skipping = (Flags & rfSkipText) != 0;
  auto par = [&] {
    if (skipping) return;
    AppendSpecialChar(scParagraphMark);
    EndParagraph();
  };
  switch (WordId) {
    case rw_par: par(); return;
    case rw_cell:
      if (skipping) return;
      // A cell too many for the row still ends its paragraph, so its text is kept, but CellEnds
      // does not grow and never passes MaxRowCells.
      if (TablesExcluded() || CellEnds >= MaxRowCells) {
        par();
        return;
      }
      // A paragraph ended by a cell end is in the table, whether or not it said so.
      if (!(Flags & rfStyle)) {
        if (CurrentParFormat().InTable != 1) EditCurrentParFormat().InTable = 1;
        doc.HasTables = 1;
      }
      AppendRecord(ccCellEnd, 0);
      c.CurrentPar->EditCharText().AppendByte(ctCellEnd);
      ++CellEnds;
      EndParagraph();
      return;
    case rw_row:
      // With tables excluded each cell has ended a paragraph already, so the row end has nothing
      // left to do; a paragraph end here would add an empty paragraph.
      if (skipping || TablesExcluded()) return;
      if (doc.TableRows->Count >= maxRows) {
        par();
        return;
      }
      RowEnd();
      return;
    case rw_sect:
      if (c.CurrentPar == Scratch) return;  // nothing of a list table reaches the text
      // A section can't end inside a table, so in a table paragraph the word only ends the
      // paragraph.
      if (ForbidsSections() || CurrentParFormat().InTable == 1 || doc.Sections->Count >= maxSections) {
        par();
        return;
      }
      SectionEnd();
      return;
    default: return;
  }
}

// ---- the words -----------------------------------------------------------------------------------

void TRtfReader::HandleRtfControlWord(const TRtfWordToken& Token, std::int32_t WordId, TCharFormat& CF,
                                      TParFormat* PF) {
  // A word is first looked up in the three tables of underlines, border styles and note numbering,
  // and only then in the switch. CF is the target of character words; PF is that of paragraph
  // words, or null for the current paragraph.
  auto param = [&] { return ControlWordParam(Token); };
  // The paragraph format as it is, and to change: the current paragraph's is
  // taken writable (a record of its own) only by a word that changes it.
  auto readPF = [&]() -> const TParFormat& { return PF ? *PF : CurrentParFormat(); };
  auto editPF = [&]() -> TParFormat& { return PF ? *PF : EditCurrentParFormat(); };
  // Compares before it writes, so a word that repeats the value in force, such as rw_ql in a
  // left-aligned paragraph, doesn't give the paragraph a format record of its own.
  auto setPF = [&](std::int32_t TParFormat::*Field, std::int32_t Value) {
    if (readPF().*Field != Value) editPF().*Field = Value;
  };
  auto toggle = [&] { return ControlWordToggle(Token); };
  const bool skipping = (Flags & rfSkipText) != 0;
  // A toggle that changes nothing writes no record, so a file that repeats rw_b before each run
  // adds nothing to the text.
  auto setToggle = [&](int field) {
    const std::int32_t v = toggle();
    if (v != CF.Field(field)) SetCharField(CF, field, v, true);
  };
  // Takes a byte of code page 1252. In a double-byte code page the same byte could be read as half
  // of a character, so there it is turned into Unicode first: 147 becomes U+201C, the left double
  // quote.
  auto storeByte = [&](std::uint8_t b) {
    if (skipping) return;
    if (IsDoubleByte(CurrentCodePage())) {
      // Windows punctuation in a double-byte font: its Unicode form.
      const char single = static_cast<char>(b);
      AppendWideChar(AnsiToWide(std::string_view(&single, 1), 1252)[0]);
      return;
    }
    c.CurrentPar->Content.AppendByte(b);
    c.CurrentPar->EditCharText().AppendByte(b);
  };
  auto cellValue = [&](int item) -> std::int32_t& { return Cell[static_cast<std::size_t>(item)]; };
  auto rowValue = [&](int item) -> std::int32_t& { return Row->Values[static_cast<std::size_t>(item)]; };
  // Chooses the border that the next style, width and colour words apply to. After rw_trbrdrt,
  // rw_brdrs stores style 1 in the top border and rw_brdrw with 15 stores width 15 there. Each of
  // these words uses its pointer once and clears it.
  auto rowBorder = [&](int b) {
    std::int32_t* rec = &Row->Values[static_cast<std::size_t>(trBorders + b * BorderRecordSize)];
    BorderWidth = rec + brWidth;
    BorderStyle = rec + brStyle;
    BorderColor = rec + brColor;
  };
  // Points into Cell, the definition being gathered, and not into the row; the borders reach the
  // row when rw_cellx copies the cell.
  auto cellBorder = [&](int b) {
    std::int32_t* rec = &Cell[static_cast<std::size_t>(tcBorders + b * BorderRecordSize)];
    BorderWidth = rec + brWidth;
    BorderStyle = rec + brStyle;
    BorderColor = rec + brColor;
  };
  // A page or column break can't stand in a table or in a document without sections, so it becomes
  // a line break there.
  auto breakChar = [&](std::uint8_t kind) {
    if (skipping || (Flags & rfInstruction)) return;
    AppendSpecialChar(ForbidsSections() || CurrentParFormat().InTable == 1 ? static_cast<std::uint8_t>(scLineBreak) : kind);
  };
  // Fetched anew for each word, as a section end changes which section is the last. Both names
  // refer to the old section after ParagraphEnd and must not be used behind it.
  TSection* section = CurrentSection();
  TPageParams& page = section->PageParams;

  if (const std::int32_t u = underlineOf(WordId); u >= 0) {
    SetCharField(CF, cfUnderline, u, true);
    return;
  }
  if (const std::int32_t style = borderStyleOf(WordId); style >= 0) {
    // Without a chosen border the word is still consumed but has no effect. The same holds for a
    // second style word after one border word.
    if (BorderStyle) *BorderStyle = style;
    BorderStyle = nullptr;
    return;
  }
  if (const std::int32_t n = noteNumberingOf(WordId); n >= 0) {
    // These tests rely on the order of the word ids: the endnote words must lie together between
    // the two bounds, in both the document and the section family. A new word put in the wrong
    // place would change the footnotes instead, or the other way round.
    const bool endnote = WordId >= rw_aftncn && WordId <= rw_aftnstart;
    const bool sectionEndnote = WordId >= rw_saftnnalc && WordId <= rw_saftnstart;
    TNoteSettings& notes = endnote || sectionEndnote ? section->EndnoteSettings : section->FootnoteSettings;
    notes.NumberingStyle = n;
    return;
  }

  switch (WordId) {
    // ---- character formatting
    case rw_plain: {
      // The default font comes from the file, not from DefaultCharFormat, so it is handled apart
      // from the loop. Nothing here is guarded, because a reset has to work everywhere.
      if (CF.Font != DefaultFont) SetCharField(CF, cfFont, DefaultFont, false);
      // Relies on the fields from cfSize to cfKerning being numbered without gaps. Only fields
      // that differ are set, which keeps needless records out of the text.
      for (int f = cfSize; f <= cfKerning; ++f)
        if (CF.Field(f) != DefaultCharFormat.Field(f)) SetCharField(CF, f, DefaultCharFormat.Field(f), false);
      // The language goes back to the document's, as set by rw_deflang, and not to the built-in
      // default.
      SetCharField(CF, cfLanguage, doc.DocCharFormat.Language, false);
      return;
    }
    case rw_f: SetCharField(CF, cfFont, FontOfRtfNumber(param()), true); return;
    case rw_fs: {
      const std::int32_t n = param();
      // The size is in half points, so 24 is 12 points and the range is 1 to 1000 points. A size
      // outside it is ignored and the one in force stays.
      if (n >= 2 && n <= 2000) SetCharField(CF, cfSize, n, true);
      return;
    }
    case rw_b: setToggle(cfBold); return;
    case rw_i: setToggle(cfItalic); return;
    case rw_strike: setToggle(cfStrike); return;
    case rw_striked: SetCharField(CF, cfDoubleStrike, param() != 0 ? 1 : 0, true); return;
    case rw_ul: SetCharField(CF, cfUnderline, toggle() != 0 ? 1 : 0, true); return;
    case rw_ulc: SetCharField(CF, cfUnderlineColor, ColorAt(param()), true); return;
    // The file's own style number is stored without a lookup; IsGuarded later finds the style by
    // it.
    case rw_cs: SetCharField(CF, cfCharStyle, param(), false); return;
    case rw_scaps: setToggle(cfSmallCaps); return;
    case rw_caps: setToggle(cfAllCaps); return;
    case rw_shad: setToggle(cfShadow); return;
    case rw_outl: setToggle(cfOutline); return;
    case rw_embo: setToggle(cfEmboss); return;
    case rw_impr: setToggle(cfEngrave); return;
    case rw_cf: SetCharField(CF, cfColor, ColorAt(param()), true); return;
    case rw_highlight: SetCharField(CF, cfHighlight, ColorAt(param()), false); return;
    case rw_chshdng: CharShading = param(); return;
    case rw_chcfpat: CharPattern = ColorAt(param()); return;
    case rw_chcbpat:
      // A background counts as a highlight only if no shading and no pattern colour is in force.
      // The words for these therefore have to come before this one to have a say.
      if (CharShading == 0 && CharPattern == AutoColor) SetCharField(CF, cfHighlight, ColorAt(param()), false);
      return;
    case rw_nosupersub: SetCharField(CF, cfScript, 0, true); return;
    case rw_super: SetCharField(CF, cfScript, 1, true); return;
    case rw_sub: SetCharField(CF, cfScript, 2, true); return;
    case rw_charscalex: {
      const std::int32_t n = param();
      if (n >= 1 && n <= 600) SetCharField(CF, cfScale, n, true);
      return;
    }
    case rw_expnd: {
      // The parameter is in quarter points, each 5 twips, so 4 gives 20 twips or 1 point. The
      // product is made in 64 bits and clamped, since a large parameter would overflow 32.
      const std::int64_t twips = 5 * static_cast<std::int64_t>(param());
      SetCharField(CF, cfSpacing, static_cast<std::int32_t>(std::clamp<std::int64_t>(twips, INT32_MIN, INT32_MAX)), true);
      return;
    }
    case rw_expndtw: SetCharField(CF, cfSpacing, param(), true); return;
    // The parameter is in half points and is halved towards zero: 6 raises by 3, and so does 7.
    // rw_dn stores the same amount as a negative raise.
    case rw_up: SetCharField(CF, cfRaise, param() / 2, true); return;
    case rw_dn: SetCharField(CF, cfRaise, -(param() / 2), true); return;
    case rw_kerning: SetCharField(CF, cfKerning, param(), true); return;
    case rw_lang: SetCharField(CF, cfLanguage, LanguageFromPrimary(param()), false); return;
    case rw_deflang:
      // Sets both the default that rw_plain returns to and the language of the body from here on.
      // CharFmt is named directly, so the body changes even if the word stands in a style.
      doc.DocCharFormat.Language = LanguageFromPrimary(param());
      SetCharField(CharFmt, cfLanguage, doc.DocCharFormat.Language, false);
      return;
    case rw_deflangcoding: doc.NewTextLanguage = param(); return;

    // ---- paragraph formatting
    case rw_pard: {
      // Tab stops gathered so far belong to the old format and go with it.
      PendingTabs.Stops.Clear();
      TParFormat reset = DefaultParFormat;
      // Widow control follows the document's setting, so a reset paragraph keeps it when
      // rw_widowctrl has turned it on.
      reset.WidowControl = doc.WidowControl;
      if (!ParFormatsEqual(readPF(), reset)) editPF() = reset;
      return;
    }
    case rw_fi: setPF(&TParFormat::FirstIndent, param()); return;
    case rw_li: setPF(&TParFormat::LeftIndent, param()); return;
    case rw_ri: setPF(&TParFormat::RightIndent, param()); return;
    case rw_sl: {
      const std::int32_t n = param();
      // Both 0 and 1000 are read as single spacing, 240. The multiple is cleared as well, so
      // rw_slmult has an effect only after rw_sl.
      setPF(&TParFormat::LineSpacing, n == 0 || n == 1000 ? 240 : n);
      setPF(&TParFormat::LineMultiple, 0);
      return;
    }
    case rw_slmult: {
      const std::int32_t n = param();
      const std::int32_t spacing = readPF().LineSpacing;
      // Negative spacing is an exact height and can't be a multiple: -240 followed by rw_slmult
      // with 1 leaves the multiple at 0. FormatUnset is tested apart so that a missing spacing
      // isn't taken for an exact one.
      setPF(&TParFormat::LineMultiple, n != 0 && spacing != FormatUnset && spacing < 0 ? 0 : n);
      return;
    }
    case rw_ql: setPF(&TParFormat::Alignment, 0); return;
    case rw_qc: setPF(&TParFormat::Alignment, 1); return;
    case rw_qr: setPF(&TParFormat::Alignment, 2); return;
    case rw_qj: setPF(&TParFormat::Alignment, 3); return;
    case rw_keepn: setPF(&TParFormat::KeepWithNext, 1); return;
    case rw_keepnoff: setPF(&TParFormat::KeepWithNext, 0); return;
    case rw_keep: setPF(&TParFormat::KeepTogether, 1); return;
    case rw_keepoff: setPF(&TParFormat::KeepTogether, 0); return;
    case rw_pagebb: setPF(&TParFormat::PageBreakBefore, 1); return;
    case rw_pagebboff: setPF(&TParFormat::PageBreakBefore, 0); return;
    case rw_widctlpar: setPF(&TParFormat::WidowControl, 1); return;
    case rw_nowidctlpar: setPF(&TParFormat::WidowControl, 0); return;
    // Stored the other way round: the word alone gives NoHyphenation 0, with parameter 0 it gives
    // 1.
    case rw_hyphpar: setPF(&TParFormat::NoHyphenation, toggle() == 0 ? 1 : 0); return;
    case rw_sb: setPF(&TParFormat::SpaceBefore, param()); return;
    case rw_sa: setPF(&TParFormat::SpaceAfter, param()); return;
    case rw_sbauto:
      // The value -20 marks automatic spacing. Switching it off clears only that mark, so a
      // spacing of 120 given before rw_sbauto with 0 stays 120.
      if (param() == 1)
        setPF(&TParFormat::SpaceBefore, -20);
      else if (readPF().SpaceBefore == -20)
        setPF(&TParFormat::SpaceBefore, 0);
      return;
    case rw_saauto:
      if (param() == 1)
        setPF(&TParFormat::SpaceAfter, -20);
      else if (readPF().SpaceAfter == -20)
        setPF(&TParFormat::SpaceAfter, 0);
      return;
    case rw_contextualspace: setPF(&TParFormat::ContextualSpacing, toggle()); return;
    case rw_s:
      // A style keeps the file's number, while a paragraph of the body gets the index of the style
      // that has this number.
      setPF(&TParFormat::StyleIndex, (Flags & rfStyle) ? param() : StyleIndexByNumber(*doc.Styles, param()));
      return;
    case rw_outlinelevel: {
      const std::int32_t n = param();
      // Level 9 stands for body text, and a level out of range, such as 12, is read as that.
      setPF(&TParFormat::OutlineLevel, n >= 0 && n <= 9 ? n : 9);
      return;
    }
    case rw_ls: {
      const std::int32_t n = param();
      // The number has three uses: in a list override it names the override, in a style it is kept
      // as the file gives it, and in the body it is translated into the id of the list.
      if (Flags & rfListOverride) {
        OverrideListNumber = std::max(1, n);
      } else if (Flags & rfStyle) {
        setPF(&TParFormat::List, n);
      } else {
        // The map saves a search through the lists for each paragraph. Code that changes the lists
        // or their overrides has to set ListIdsStale, or paragraphs get the ids of the old state.
        if (ListIdsStale) {
          // The last list that holds a number answers for it.
          ListIds.clear();
          for (std::int32_t i = 0; i < doc.Lists->Count; ++i) {
            auto* list = doc.Lists->Get<TAutoList>(i);
            const std::int32_t id = doc.Refs.IdOf(list);
            for (std::int32_t k = 0; k < list->Overrides->Count; ++k)
              ListIds[static_cast<std::int32_t>(list->Overrides->GetInt(k))] = id;
          }
          ListIdsStale = false;
        }
        // A number that no list holds, 0 for example, leaves the paragraph's list as it was.
        if (auto it = ListIds.find(n); it != ListIds.end()) setPF(&TParFormat::List, it->second);
      }
      return;
    }
    case rw_ilvl: setPF(&TParFormat::ListLevel, clampTo(param(), 0, 8)); return;
    case rw_intbl:
      if (TablesExcluded() || (Flags & rfStyle)) return;
      if (CurrentParFormat().InTable != 1) EditCurrentParFormat().InTable = 1;
      doc.HasTables = 1;
      return;

    // ---- tab stops
    case rw_tqc: TabKind = 1; return;
    case rw_tqr: TabKind = 2; return;
    case rw_tqdec: TabKind = 3; return;
    case rw_jclisttab: TabKind = 6; return;
    case rw_tldot: TabLeader = 1; return;
    case rw_tlhyph: TabLeader = 2; return;
    case rw_tlul: TabLeader = 3; return;
    case rw_tx:
      // The kind and leader words come before the stop they describe: rw_tqr, rw_tldot and rw_tx
      // with 9000 make one right-aligned stop with dots at 9000. Kind 6 marks a stop that comes
      // from a list and is not added. Both are reset so that the next stop starts plain.
      if (TabKind != 6) PendingTabs.AddStop(MakeTabStop(clampTo(param(), 0, TabLimitTwips), TabKind, TabLeader));
      TabKind = TabLeader = 0;
      return;
    case rw_tb: PendingTabs.AddStop(MakeTabStop(clampTo(param(), 0, TabLimitTwips), taBar, 0)); return;

    // ---- special characters and breaks
    case rw_tab:
      if (!skipping) AppendSpecialChar(scTab);
      return;
    case rw_line:
      if (!skipping) AppendSpecialChar(scLineBreak);
      return;
    case rw_page: breakChar(scPageBreak); return;
    case rw_column: breakChar(scColumnBreak); return;
    case rw_emdash:
      if (!skipping) AppendSpecialChar(scEmDash);
      return;
    case rw_endash:
      if (!skipping) AppendSpecialChar(scEnDash);
      return;
    case rw_chftn: AppendSpecialChar(scNoteReference); return;
    case rw_chpgn: AppendPageNumberField(); return;
    case rw_bullet: storeByte(149); return;
    case rw_lquote: storeByte(145); return;
    case rw_rquote: storeByte(146); return;
    case rw_ldblquote: storeByte(147); return;
    case rw_rdblquote: storeByte(148); return;
    case rw_u: ReadUnicodeChar(param()); return;
    case rw_uc: Uc = param(); return;
    case rw_deleted:
      // Deleted text is read but not stored until the word comes with 0 and clears the flag again.
      if (toggle())
        Flags |= rfSkipText;
      else
        Flags &= static_cast<std::uint16_t>(~rfSkipText);
      return;
    case rw_mac: Flags |= rfMac; return;
    case rw_par:
    case rw_cell:
    case rw_row:
    case rw_sect: ParagraphEnd(WordId); return;

    // ---- table rows and cells
    case rw_trowd: NewTableRow(); return;
    case rw_trleft: rowValue(trLeft) = clampTo(param(), -maxTwips, maxTwips); return;
    // The sign is kept because a negative height means an exact one in RTF, while a positive one
    // is a minimum.
    case rw_trrh: rowValue(trHeight) = clampTo(param(), -maxTwips, maxTwips); return;
    // Sets both sides at once, so rw_trpaddl and rw_trpaddr count only if they come after it.
    case rw_trgaph: rowValue(trPadLeft) = rowValue(trPadRight) = clampTo(param(), 0, maxTwips); return;
    case rw_trpaddl: rowValue(trPadLeft) = clampTo(param(), 0, maxTwips); return;
    case rw_trpaddt: rowValue(trPadTop) = clampTo(param(), 0, maxTwips); return;
    case rw_trpaddr: rowValue(trPadRight) = clampTo(param(), 0, maxTwips); return;
    case rw_trpaddb: rowValue(trPadBottom) = clampTo(param(), 0, maxTwips); return;
    case rw_trql: rowValue(trAlignment) = 0; return;
    case rw_trqc: rowValue(trAlignment) = 1; return;
    case rw_trqr: rowValue(trAlignment) = 2; return;
    case rw_trhdr: rowValue(trHeaderRow) = 1; return;
    case rw_trkeep: rowValue(trKeepTogether) = 1; return;
    case rw_trftswidth: rowValue(trWidthUnit) = param(); return;
    // Needs rw_trftswidth before it: the width is kept only for unit 2, and for another unit it is
    // stored as 0.
    case rw_trwwidth: rowValue(trPreferredWidth) = rowValue(trWidthUnit) == 2 ? param() : 0; return;
    case rw_trcbpat: rowValue(trBackground) = ColorAt(param()); return;
    case rw_trcfpat: rowValue(trPatternColor) = ColorAt(param()); return;
    case rw_trshdng: {
      const std::int32_t n = param();
      // Shading is in hundredths of a percent, so 2500 is 25 percent. A value out of range leaves
      // the shading as it was.
      if (n >= 0 && n <= 10000) rowValue(trShading) = n;
      return;
    }
    case rw_trbrdrl: rowBorder(0); return;
    case rw_trbrdrt: rowBorder(1); return;
    case rw_trbrdrr: rowBorder(2); return;
    case rw_trbrdrb: rowBorder(3); return;
    case rw_trbrdrh: rowBorder(4); return;
    case rw_trbrdrv: rowBorder(5); return;
    case rw_clbrdrl: cellBorder(0); return;
    case rw_clbrdrt: cellBorder(1); return;
    case rw_clbrdrr: cellBorder(2); return;
    case rw_clbrdrb: cellBorder(3); return;
    case rw_brdrw:
      if (BorderWidth) *BorderWidth = param();
      BorderWidth = nullptr;
      return;
    case rw_brdrcf:
      if (BorderColor) *BorderColor = ColorAt(param());
      BorderColor = nullptr;
      return;
    case rw_clpadl: cellValue(tcPadLeft) = clampTo(param(), 0, maxTwips); return;
    case rw_clpadt: cellValue(tcPadTop) = clampTo(param(), 0, maxTwips); return;
    case rw_clpadr: cellValue(tcPadRight) = clampTo(param(), 0, maxTwips); return;
    case rw_clpadb: cellValue(tcPadBottom) = clampTo(param(), 0, maxTwips); return;
    case rw_clvertalt: cellValue(tcVertAlign) = 0; return;
    case rw_clvertalc: cellValue(tcVertAlign) = 1; return;
    case rw_clvertalb: cellValue(tcVertAlign) = 2; return;
    case rw_clvmgf: cellValue(tcMerge) = cmMergedFirst; return;
    case rw_clvmrg:
      // The first cell of a vertical merge stays the first, even if the file also marks it as a
      // continuation.
      if (cellValue(tcMerge) != cmMergedFirst) cellValue(tcMerge) = cmMergedContinue;
      return;
    case rw_clrltvwdth: cellValue(tcRelativeWidth) = 1; return;
    case rw_clcbpat: cellValue(tcBackground) = ColorAt(param()); return;
    case rw_clcfpat: cellValue(tcPatternColor) = ColorAt(param()); return;
    case rw_clshdng: {
      const std::int32_t n = param();
      if (n >= 0 && n <= 10000) cellValue(tcShading) = n;
      return;
    }
    case rw_cellx: {
      // Ends the definition of a cell. What the cell words gathered in Cell is copied into the row
      // as its next cell, then Cell is reset for the one after, so the cell words must come before
      // the edge they belong to.
      const std::int32_t cells = GetTableRowCellCount(*Row);
      if (!TablesExcluded() && cells < MaxRowCells) {
        cellValue(tcRight) = std::min(param(), maxTwips);
        for (int i = 0; i < trCellSize; ++i) TableCellValue(*Row, cells, i) = Cell[static_cast<std::size_t>(i)];
        rowValue(trCellCount) = cells + 1;
        ResetImportedCellFormat(Cell);
        Cell[tcCount] = 1;
      }
      // Cell now stands for the next cell, so a border word that comes late must not reach it
      // through the old pointers.
      BorderStyle = BorderWidth = BorderColor = nullptr;
      return;
    }

    // ---- sections and pages
    case rw_sectd: {
      // The first section has its settings from the document words and must not lose them. A
      // header, footer or endnote group is not a place to reset the section around it.
      if (doc.Sections->Count < 2 || (Flags & (rfHeaderFooter | rfEndnote))) return;
      // SetDefaults would wipe these too, but they were carried over from the section before and
      // are meant to last until the file changes them.
      const TNoteSettings foot = section->FootnoteSettings, end = section->EndnoteSettings;
      const std::uint8_t mirror = page.MirrorMargins, facing = page.FacingPages;
      section->SetDefaults();
      section->FootnoteSettings = foot;
      section->EndnoteSettings = end;
      page.MirrorMargins = mirror;
      page.FacingPages = facing;
      // The paper size and margins of the document words; where the file
      // gave none, the first section's.
      const TPageParams& first = doc.Sections->Get<TSection>(0)->PageParams;
      const std::int32_t firsts[6] = {first.PageWidth, first.PageHeight, first.LeftMargin,
                                      first.RightMargin, first.TopMargin, first.BottomMargin};
      std::int32_t* targets[6] = {&page.PageWidth, &page.PageHeight, &page.LeftMargin,
                                  &page.RightMargin, &page.TopMargin, &page.BottomMargin};
      // If the file gave a paper width of 12240, each later section returns to 12240, even where
      // rw_pgwsxn made the first section wider. The order of both arrays must match the
      // DocumentPage indexes used by the page words below.
      for (int i = 0; i < 6; ++i) *targets[i] = DocumentPage[i] != FormatUnset ? DocumentPage[i] : firsts[i];
      return;
    }
    // The document words also store their value in DocumentPage, where rw_sectd finds it; the
    // section words, like rw_pgwsxn, change only the current section.
    case rw_paperw: page.PageWidth = DocumentPage[0] = param(); return;
    case rw_pgwsxn: page.PageWidth = param(); return;
    case rw_paperh: page.PageHeight = DocumentPage[1] = param(); return;
    case rw_pghsxn: page.PageHeight = param(); return;
    case rw_margl: page.LeftMargin = DocumentPage[2] = param(); return;
    case rw_marglsxn: page.LeftMargin = param(); return;
    case rw_margr: page.RightMargin = DocumentPage[3] = param(); return;
    case rw_margrsxn: page.RightMargin = param(); return;
    case rw_margt: page.TopMargin = DocumentPage[4] = param(); return;
    case rw_margtsxn: page.TopMargin = param(); return;
    case rw_margb: page.BottomMargin = DocumentPage[5] = param(); return;
    case rw_margbsxn: page.BottomMargin = param(); return;
    case rw_landscape:
    case rw_lndscpsxn: page.Landscape = 1; return;
    case rw_headery: page.HeaderDistance = param(); return;
    case rw_footery: page.FooterDistance = param(); return;
    case rw_titlepg: page.TitlePage = 1; return;
    // Set on the first section, wherever in the file the word stands.
    case rw_margmirror: doc.Sections->Get<TSection>(0)->PageParams.MirrorMargins = 1; return;
    case rw_facingp: doc.Sections->Get<TSection>(0)->PageParams.FacingPages = 1; return;
    case rw_endnhere: section->NoEndnotesHere = 0; return;
    case rw_cols: section->SectFormat.ColumnCount = clampTo(param(), MinColumnCount, MaxColumnCount); return;
    case rw_colsx: section->SectFormat.ColumnSpacing = param(); return;
    // Columns count from 1 up to the number given by rw_cols, which has to come first: with three
    // columns, 5 is read as 3.
    case rw_colno: Column = clampTo(param(), 1, std::max(1, section->SectFormat.ColumnCount)); return;
    case rw_colw:
    case rw_colsr: {
      // Turns the column number into an index, so 2 gives index 1, and 0, no column chosen yet,
      // gives index 0.
      TColumnExtent& col = section->SectFormat.Columns[static_cast<std::size_t>(clampTo(Column - 1, 0, MaxColumnCount - 1))];
      (WordId == rw_colw ? col.Width : col.Gap) = param();
      // A width or gap of its own for one column means the columns can no longer be laid out
      // evenly.
      section->SectFormat.EqualColumns = 0;
      return;
    }
    case rw_linebetcol: section->SectFormat.LineBetween = 1; return;
    case rw_sbknone:
    case rw_sbkpage:
    case rw_sbkeven:
    case rw_sbkodd:
      // The kind of a break is kept with the section that ends at it, the last but one in the
      // list. A break word in the third section thus changes the second, and in the first section
      // it has nothing to change.
      if (doc.Sections->Count >= 2)
        doc.Sections->Get<TSection>(doc.Sections->Count - 2)->SectFormat.BreakKind =
            static_cast<std::uint8_t>(WordId == rw_sbknone ? bkContinuous
                                      : WordId == rw_sbkpage ? bkNewPage
                                      : WordId == rw_sbkeven ? bkEvenPage
                                                             : bkOddPage);
      return;
    case rw_pgncont: section->PageNumberStart = -1; return;
    // Restarts at 1, so a different start given by rw_pgnstarts has to follow this word.
    case rw_pgnrestart: section->PageNumberStart = 1; return;
    case rw_pgnstarts: section->PageNumberStart = param(); return;
    case rw_pgndec: section->PageNumberFormat = pnDecimal; return;
    case rw_pgnlcltr: section->PageNumberFormat = pnLowerLetter; return;
    case rw_pgnucltr: section->PageNumberFormat = pnUpperLetter; return;
    case rw_pgnlcrm: section->PageNumberFormat = pnLowerRoman; return;
    case rw_pgnucrm: section->PageNumberFormat = pnUpperRoman; return;
    case rw_ftnbj:
    case rw_sftnbj: section->FootnoteSettings.Position = 1; return;
    case rw_ftntj:
    case rw_sftntj: section->FootnoteSettings.Position = 2; return;
    case rw_ftnrstcont:
    case rw_sftnrstcont: section->FootnoteSettings.Restart = nrContinuous; return;
    case rw_ftnrestart:
    case rw_sftnrestart: section->FootnoteSettings.Restart = nrEachSection; return;
    case rw_ftnrstpg:
    case rw_sftnrstpg: section->FootnoteSettings.Restart = nrEachPage; return;
    case rw_ftnstart:
    case rw_sftnstart: section->FootnoteSettings.StartNumber = clampTo(param(), 1, 16383); return;
    case rw_aendnotes: section->EndnoteSettings.Position = npEndOfSection; return;
    case rw_aenddoc: section->EndnoteSettings.Position = npEndOfDocument; return;
    case rw_aftnrstcont:
    case rw_saftnrstcont: section->EndnoteSettings.Restart = nrContinuous; return;
    case rw_aftnrestart:
    case rw_saftnrestart: section->EndnoteSettings.Restart = nrEachSection; return;
    case rw_aftnstart:
    case rw_saftnstart: section->EndnoteSettings.StartNumber = clampTo(param(), 1, 16383); return;
    case rw_sectfullsaved: section->FullySaved = 1; return;

    // ---- document settings
    case rw_deftab: {
      const std::int32_t n = param();
      doc.DefaultTabWidth = n < 1 ? DefaultTabTwips : n;
      return;
    }
    case rw_widowctrl:
      doc.WidowControl = 1;
      // The first paragraph exists already and took its format before this setting was known.
      // Later ones get it from rw_pard.
      doc.GetPar(0)->EditParFormat().WidowControl = 1;
      return;
    case rw_hyphauto: doc.Hyphenation.Auto = static_cast<std::uint8_t>(toggle() != 0); return;
    case rw_hyphcaps: doc.Hyphenation.Capitals = static_cast<std::uint8_t>(toggle() != 0); return;
    case rw_hyphhotz: doc.Hyphenation.Zone = param(); return;
    case rw_hyphconsec: doc.Hyphenation.ConsecutiveLimit = param(); return;
    case rw_viewscale: doc.SetZoom(clampTo(param(), MinZoom, MaxZoom)); return;
    case rw_viewzk: {
      static constexpr std::uint8_t kinds[] = {zmFixed, zmWholePage, zmPageWidth, zmTextWidth};
      const std::int32_t n = param();
      // The parameter is the index into kinds, so the order of that array matters. An unknown kind
      // leaves the zoom mode alone.
      if (n >= 0 && n <= 3) doc.ZoomMode = kinds[n];
      return;
    }
    case rw_ftnalt: Flags |= rfEndnote; return;
    case rw_clippybank:
      // Only the clipboard history itself, loaded as such, is marked by its file.
      if (doc.LoadingClippyBank) doc.IsClippyBank = 1;
      return;
    case rw_tblseltype: doc.TableSelectionKind = static_cast<std::uint8_t>(param()); return;
    case rw_wrttarg: doc.WritingTarget = param(); return;
    case rw_wrttargrelto: doc.WritingTargetRelTo = param(); return;
    case rw_wrttargtype: doc.WritingTargetType = static_cast<std::uint8_t>(param()); return;
    case rw_dskparnr: c.CaretPar = param(); return;
    case rw_dskcharnr: c.CaretOffset = param(); return;

    // ---- dates of the information group
    case rw_yr: Date[0] = param(); return;
    case rw_mo: Date[1] = param(); return;
    case rw_dy: Date[2] = param(); return;
    case rw_hr: Date[3] = param(); return;
    case rw_min: Date[4] = param(); return;
    case rw_sec: Date[5] = param(); return;

    // ---- objects
    case rw_objemb:
    case rw_objlink:
    case rw_objautlink:
    case rw_objhtml:
    case rw_objocx:
      // Outside an object there is nothing to describe, and the word is ignored.
      if (CurObject)
        CurObject->ObjectKind = WordId == rw_objemb      ? okEmbedded
                                : WordId == rw_objlink    ? okLinked
                                : WordId == rw_objautlink ? okAutoLink
                                : WordId == rw_objhtml    ? okHtml
                                                          : okControl;
      return;
    case rw_objw:
      if (CurObject) CurObject->Params->Width = param();
      return;
    case rw_objh:
      if (CurObject) CurObject->Params->Height = param();
      return;

    // ---- lists
    case rw_listid:
      // The same word names the list an override refers to and, in the list table, the id of the
      // list read last.
      if (Flags & rfListOverride)
        OverrideListId = param();
      else if (!ListTable.empty())
        ListTable.back()->ListId = param();
      return;
    case rw_listsimple:
      if (!ListTable.empty()) ListTable.back()->SingleLevel = static_cast<std::uint8_t>(toggle() != 0);
      return;
    case rw_listhybrid:
      if (!ListTable.empty()) ListTable.back()->SingleLevel = 0;
      return;
    case rw_levelstartat:
      // Counts only within a list override and sets the start of the level being overridden there.
      if (Flags & rfListOverride) OverrideLevels[static_cast<std::size_t>(OverrideLevel)].StartAt = param();
      return;
    case rw_listoverridestartat: Flags |= rfOverrideStartAt; return;
    // Words that aren't known are skipped, as RTF expects of its readers, so newer files can still
    // be read.
    default: return;
  }
}
