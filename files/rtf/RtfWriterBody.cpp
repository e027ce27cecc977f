// The body of the RTF output: sections, paragraphs with their formatting,
// tables, fields, bookmarks, notes, list labels, pictures and objects,
// headers and footers.
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "core/Exceptions.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/RecordScan.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "document/model/Tabs.h"
#include "files/rtf/RtfPictureConversions.h"
#include "files/rtf/RtfWords.h"
#include "files/rtf/RtfWriterState.h"

namespace {

// Turns the chosen range into RTF body text. WriteBody walks the paragraphs, WriteParagraph adds
// row definitions, list labels and paragraph formatting, and WriteParContent steps through the
// stream of text and records, calling the writers for fields, notes, pictures and sections.
// CurChar and CurPar mirror the formatting the reader has at this point, and formatting is written
// as a difference from them, so code that closes a group has to set them back. Notes, headers and
// footers are written in the middle of the main text through the same paragraph code, which is why
// their writers save and restore that state.
constexpr std::int32_t listTabAlignment = 6;

bool isDateField(std::uint8_t Type) {
  return Type == ftCreateDate || Type == ftSaveDate || Type == ftPrintDate || Type == ftDate || Type == ftTime;
}

// An inch is 1440 twips or 2540 hundredths of a millimetre. The 720 added or subtracted is half
// the divisor and rounds to the nearest value on both sides of zero: 100 twips give (254000 + 720)
// / 1440 = 176. The product is formed in 64 bits because it can exceed 32.
std::int32_t twipsToHundredthsMm(std::int32_t Twips) {
  const std::int64_t v = static_cast<std::int64_t>(Twips) * 2540;
  return static_cast<std::int32_t>(v >= 0 ? (v + 720) / 1440 : (v - 720) / 1440);
}


// The style number is the index into the table, so the order of the words is fixed; style 3, for
// example, gives the double border. 255 means no border, and a number outside the table falls back
// to a single line.
TRtfWordId borderWord(std::int32_t Style) {
  static constexpr TRtfWordId words[] = {
      rw_brdrs,        rw_brdrs,         rw_brdrth,         rw_brdrdb,         rw_brdrs,         rw_brdrhair,
      rw_brdrdot,      rw_brdrdash,      rw_brdrdashd,      rw_brdrdashdd,     rw_brdrtriple,    rw_brdrtnthsg,
      rw_brdrthtnsg,   rw_brdrtnthtnsg,  rw_brdrtnthmg,     rw_brdrthtnmg,     rw_brdrtnthtnmg,  rw_brdrtnthlg,
      rw_brdrthtnlg,   rw_brdrtnthtnlg,  rw_brdrwavy,       rw_brdrwavydb,     rw_brdrdashsm,    rw_brdrdashdotstr,
      rw_brdremboss,   rw_brdrengrave,   rw_brdroutset,     rw_brdrinset};
  if (Style == 255) return rw_brdrnone;
  return Style >= 0 && Style < static_cast<std::int32_t>(std::size(words)) ? words[Style] : rw_brdrs;
}

}  // namespace

// Puts the reader and the writer into the same known state: the formatting words reset the reader,
// and CurChar and CurPar are set to match. Without the second half the next comparison would leave
// out changes that the reader still needs.
void TRtfWriter::WritePlainStart() {
  WriteControlWord(rw_pard);
  WriteControlWord(rw_plain);
  WriteControlWordParam(rw_f, Doc.DocCharFormat.Font);
  WriteControlWordParam(rw_fs, Doc.DocCharFormat.Size);
  CurChar = Doc.DocCharFormat;
  CurPar = DefaultParFormat;
}

// The first call scans the paragraphs behind the main story once and keeps the ranges of note
// texts and headers or footers; later calls only look them up. The first mark met sets both ends
// of a range, and the end mark then moves the end, so a field without an end mark keeps an empty
// range. An unknown field gives false and leaves Range as it was.
bool TRtfWriter::StoryRange(const TField* Field, TFragment& Range) {
  if (!storyRangesFound) {
    storyRangesFound = true;
    TFragment stories;
    MakeFragment(Doc.StoryParCounts[StoryMain], 0, Doc.GetParCount() - 1, 0, stories);
    ForEachRecord(Doc, stories, [&](std::int32_t p, const TContentCursor& k) {
      if (!k.IsFieldMark()) return;
      const auto* f = Doc.Refs.GetAs<TField>(k.Value());
      if (f && (f->Kind == FieldKindNoteText || f->Kind == FieldKindHeaderFooter)) {
        const std::int32_t offset = k.Offset();
        TFragment& range = storyRanges.try_emplace(f, TFragment{{p, offset}, {p, offset}}).first->second;
        if (k.Code() == ccFieldEnd) range.EndPos = {p, offset};
      }
    });
  }
  const auto it = storyRanges.find(Field);
  if (it == storyRanges.end()) return false;
  Range = it->second;
  return true;
}

// A header or footer of one empty paragraph.
bool TRtfWriter::IsEmptyStory(const TField* Field) {
  // A missing field, or one without a range, counts as empty too, so callers need no check of
  // their own. A length of 1 is just the paragraph mark.
  TFragment r;
  if (!Field || !StoryRange(Field, r)) return true;
  return r.StartPos.Par == r.EndPos.Par && Doc.GetPar(r.StartPos.Par)->GetLength() <= 1;
}

// The scan begins at the start of the last paragraph of the range, not at its end offset, and runs
// to the end of the story that paragraph belongs to.
bool TRtfWriter::EndsAfterRange(const TField* Field) const {
  const std::int32_t id = Doc.Refs.IdOf(Field);
  const std::int32_t last = Doc.GetStoryLastPar(Doc.GetStoryOfPar(Range.EndPos.Par));
  TFragment rest;
  MakeFragment(Range.EndPos.Par, 0, last, 0, rest);
  // The scan stops at the field's end mark.
  return !ForEachRecord(Doc, rest, [&](std::int32_t, const TContentCursor& k) {
    return !(k.Code() == ccFieldEnd && k.Value() == id);
  });
}

bool TRtfWriter::SectionEndsInRange(const TSection* Section) const {
  return Section && SectionEndsWithin(*Section, Range, Doc.GetPar(Range.EndPos.Par)->GetLength());
}

void TRtfWriter::WriteBody() {
  const bool toFile = Ctx.Options.ToMemory == 0;
  const bool startsInMain = Doc.GetStoryOfPar(Range.StartPos.Par) == StoryMain;
  // The properties of the starting section are written before any text, those of later sections at
  // the section break before them. They are left out for a section that ends beyond the range, and
  // for a saved selection.
  if (startsInMain && !Ctx.Options.SavingSelection) {
    TSection* s = Doc.GetSectionOfPar(Range.StartPos.Par);
    if (SectionEndsInRange(s)) WriteSectionProps(s);
  }
  WriteControlWordParam(rw_fet, Ctx.HasEndnotes ? 1 : 0);
  if (Ctx.HasFootnotes || Ctx.HasEndnotes || (Doc.NoteSeparator & 3) != 3) {
    static constexpr std::int32_t groups[4][3] = {{rw_ftnsep, rw_chftnsep, 1},
                                                  {rw_ftnsepc, rw_chftnsepc, 1},
                                                  {rw_aftnsep, rw_chftnsep, 2},
                                                  {rw_aftnsepc, rw_chftnsepc, 2}};
    // Once any of the conditions holds, all four separators are written. Bit 1 of NoteSeparator
    // stands for the footnote pair and bit 2 for the endnote pair; where the bit is missing, the
    // group holds an empty paragraph, so no line appears. With the value 1 the footnote groups
    // have the separator character and the endnote groups do not.
    for (const auto& g : groups) {
      OpenStarGroup(g[0]);
      WriteControlWord(rw_pard);
      WriteControlWord(rw_plain);
      if (Doc.NoteSeparator & g[2]) WriteControlWord(g[1]);
      WriteParagraphEnd();
      CloseGroup();
    }
  }
  WritePlainStart();
  WriteLineBreak();

  const TTextPos& a = Range.StartPos;
  const TTextPos& b = Range.EndPos;
  // Only the outer paragraphs are cut. For a range from paragraph 2 to 5, paragraph 2 runs from
  // its start offset to its end, 3 and 4 are written whole, and 5 stops at the end offset. Within
  // one paragraph both cuts apply at once.
  if (a.Par == b.Par) {
    WriteParagraph(a.Par, a.Offset, b.Offset);
  } else {
    WriteParagraph(a.Par, a.Offset, Doc.GetPar(a.Par)->GetLength());
    ++Ctx.ParsWritten;
    UpdateWriterProgress(Ctx);
    for (std::int32_t p = a.Par + 1; p < b.Par; ++p) {
      WriteParagraph(p, 0, Doc.GetPar(p)->GetLength());
      ++Ctx.ParsWritten;
      UpdateWriterProgress(Ctx);
    }
    WriteParagraph(b.Par, 0, b.Offset);
  }
  ++Ctx.ParsWritten;
  UpdateWriterProgress(Ctx);
  // A bookmark that the document itself never ends stays open: it is no
  // group, and an end here would end it where it does not.
  for (std::size_t k = OpenFields.size(); k-- > 0;)
    if (OpenFields[k]->Kind == FieldKindBookmark && !EndsAfterRange(OpenFields[k])) {
      OpenFields.erase(OpenFields.begin() + static_cast<std::ptrdiff_t>(k));
      OpenFieldPars.erase(OpenFieldPars.begin() + static_cast<std::ptrdiff_t>(k));
    }
  CloseOpenFieldsFrom(0, b.Par);
  if (toFile) {
    TPar* last = Doc.GetPar(b.Par);
    // A range that stops before the end of its last paragraph has written no paragraph end, so a
    // file gets one here. For a saved selection the test is instead whether the last paragraph
    // lies outside a table.
    const bool finalEnd = Ctx.Options.SavingSelection ? last->ParFormat().InTable == 0 : b.Offset < last->GetLength();
    if (finalEnd) WriteParagraphEnd();
  }
}

// Writes what precedes the text (row definition, list label, paragraph formatting) and then the
// characters from Start to End. The order matters: the row definition must come before the first
// cell of its row, and the label before the paragraph formatting, because its group restores the
// formatting when it closes.
void TRtfWriter::WriteParagraph(std::int32_t Index, std::int32_t Start, std::int32_t End) {
  TPar* par = Doc.GetPar(Index);
  par->NormalizeContent();
  if (WriteTables && !InListLabel && par->ParFormat().InTable) {
    // A paragraph starts a row if it is the first one written or the first of its story, or if the
    // paragraph before it is outside a table or ends a row. A range that begins in the middle of a
    // row therefore still gets a definition.
    const bool firstOfRow = Index == Range.StartPos.Par || Index == 0 ||
                            Doc.GetStoryOfPar(Index - 1) != Doc.GetStoryOfPar(Index) ||
                            !IsParInTable(Doc, Index - 1) || IsRowEndPar(Doc, Index - 1);
    if (firstOfRow) WriteRowDefinition(Index);
  }
  // A list paragraph shows the label rendered for it (bullets included).
  if (Start == 0 && !InListLabel && par->LabelPar && par->LabelPar->GetLength() > 0 && par->GetList())
    WriteListLabel(par);
  // A copy, because the list tab added below is meant for the output only and must not reach the
  // document.
  TParFormat pf = par->ParFormat();
  // A hanging list paragraph gets its list tab back.
  if (pf.List != 0 && pf.FirstIndent < 0 && pf.LeftIndent > 0) {
    TTabManager* tm = GetTabManager();
    const TTabTable* tabs = pf.TabTable != -1 ? tm->GetTable(pf.TabTable) : nullptr;
    // With a left indent of 720 and a first indent of -360 the text after the label starts at 720,
    // so a stop is added there, unless the paragraph already has one at that position. The
    // existing table is copied and the result registered as another table, since other paragraphs
    // may refer to the first.
    if (!tabs || !tabs->HasStopAt(pf.LeftIndent)) {
      TTabTable withListTab;
      if (tabs) withListTab.Assign(*tabs);
      withListTab.AddStop(MakeTabStop(pf.LeftIndent, listTabAlignment, 0));
      withListTab.Sort();
      pf.TabTable = tm->FindOrAddTable(withListTab);
    }
  }
  if (WriteParFormat(pf, CurPar)) CurPar = pf;
  WriteParContent(par, Index, Start, End, false);
}

// The label is written as plain text in a listtext group, for readers that don't handle list
// tables. Closing the group returns the reader to the earlier formatting, so CurChar and CurPar
// are set back to match. The label isn't a paragraph of the document and is passed with the index
// -1.
void TRtfWriter::WriteListLabel(TPar* Par) {
  TPar* label = Par->LabelPar;
  const TCharFormat savedChar = CurChar;
  const TParFormat savedPar = CurPar;
  OpenGroup();
  WriteControlWord(rw_listtext);
  WritePlainStart();
  InListLabel = true;
  // A picture bullet stands as the first character of the level text here.
  const TAutoList* list = Par->GetList();
  const TListLevel* level = list ? list->GetLevel(Par->ParFormat().ListLevel) : nullptr;
  // Kept for the picture case in WriteParContent, which writes this character in place of a
  // picture at the start of the label. It is empty when the level has no text, and the picture
  // itself is written then.
  LabelBulletText = level && !level->LevelText.empty() ? level->LevelText.substr(0, 1) : std::u16string();
  WriteParContent(label, -1, 0, label->GetLength(), true);
  InListLabel = false;
  CloseGroup();
  CurChar = savedChar;
  CurPar = savedPar;
}

// Walks the content with a cursor that stands either at a run of text or at a record. The variable
// fmt is the formatting the stream has reached, CurChar what has been written;
// WriteCharFormatChanges brings the second up to the first. Label turns off fields, local groups
// and the paragraph mark.
void TRtfWriter::WriteParContent(TPar* Par, std::int32_t Index, std::int32_t Start, std::int32_t End, bool Label) {
  const TMemory& content = Par->Content;
  auto isFormat = [](const TContentCursor& k) { return k.AtRecord() && k.IsFormatRecord(); };
  auto fieldAt = [&](const TContentCursor& k) { return Doc.Refs.GetAs<TField>(k.Value()); };
  // Applies the formatting records from k on to Format; answers the cursor after them.
  auto applyFormats = [&](TContentCursor k, TCharFormat& Format) {
    for (; isFormat(k); k.Next()) ApplyFormatRecord(Format, k.Code(), k.Value());
    return k;
  };

  TCharFormat fmt = DefaultCharFormat;
  TContentCursor k(content);
  if (Start > 0) {
    // Every formatting record before the first written character applies.
    while (!k.AtEnd() && k.Offset() < Start) {
      if (k.AtText()) {
        k.SkipChars(std::min(static_cast<std::int32_t>(k.Text().size()), Start - k.Offset()));
        continue;
      }
      ApplyFormatRecord(fmt, k.Code(), k.Value());
      k.Next();
    }
    WriteCharFormatChanges(fmt);
  } else {
    // The records before the first character: formats, and field marks
    // written as fields.
    TContentCursor lead(content);
    // Two passes over the same records: the first gathers the formatting up to the first
    // character, the second writes the field marks. A field that starts before later formatting
    // records thus already gets the formatting its first character will have.
    for (; lead.AtRecord() && !lead.IsCharRecord(); lead.Next()) ApplyFormatRecord(fmt, lead.Code(), lead.Value());
    for (TContentCursor p(content); p.Pos() < lead.Pos() && !Label; p.Next()) {
      if (p.Code() == ccFieldStart) {
        if (TField* f = fieldAt(p)) WriteFieldStart(f, fmt, fmt, Index);
      } else if (p.Code() == ccFieldEnd) {
        if (TField* f = fieldAt(p)) WriteFieldEnd(f, Index);
      }
    }
    WriteCharFormatChanges(fmt);
    k = lead;
  }

  bool localOpen = false;
  TCharFormat beforeLocal = CurChar;
  bool labelStart = Label;
  auto afterCharacter = [&] {
    if (PendingNote) WriteFootnote();
  };

  while (!k.AtEnd()) {
    // At End the loop goes on for field end marks only, so that a field closing exactly there is
    // closed by its own mark. Text or any other record stops it.
    const bool atEnd = k.Offset() >= End;
    if (k.AtText()) {
      if (atEnd) break;
      const std::string_view run = k.Text();
      const auto* text = reinterpret_cast<const std::uint8_t*>(run.data());
      std::int32_t n = std::min(static_cast<std::int32_t>(run.size()), End - k.Offset());
      // The result of a symbol field is skipped but still counted. With a note pending, the first
      // character is the reference itself: it is written alone, the note group follows directly
      // behind it, and then comes the rest of the run.
      if (TextSuppressed) {
        // nothing
      } else if (PendingNote) {
        writeText8(text, 1);
        afterCharacter();
        if (n > 1) writeText8(text + 1, n - 1);
      } else {
        writeText8(text, n);
      }
      k.SkipChars(n);
      labelStart = false;
      continue;
    }
    const std::uint8_t c = k.Code();
    if (atEnd && c != ccFieldEnd) break;
    if (c <= ccLastFormat) {
      // This run of formatting ends the local group. The brace takes the reader back to the
      // formatting before the group, so CurChar has to return to that state before the changes are
      // compared.
      if (localOpen) {
        k = applyFormats(k, fmt);
        CloseGroup();
        CurChar = beforeLocal;
        localOpen = false;
        // Normally nothing: the group set back exactly what the stream sets back.
        WriteCharFormatChanges(fmt);
        continue;
      }
      const TCharFormat before = fmt;
      const TContentCursor runEnd = applyFormats(k, fmt);
      // Look ahead: text (and characters of records) followed by a run that
      // sets back exactly what this run changed makes a local group.
      TContentCursor p = runEnd;
      bool anyText = false;
      // Field marks stop the look-ahead, and a run followed by one is not treated as local. This
      // keeps field groups and local groups from crossing each other.
      while (p.AtText() || (p.AtRecord() && p.IsCharRecord())) {
        p.Next();
        anyText = true;
      }
      bool local = anyText && isFormat(p);
      if (local) {
        TCharFormat after = fmt;
        applyFormats(p, after);
        // A field this run changed must return to its old value, and one it left alone must stay
        // the same. If bold goes on, text follows and bold goes off, the text becomes a group. If
        // the second run also turns italic on, the test fails and both changes are written as
        // plain words.
        for (int f = 0; f < CharFormatFieldCount && local; ++f) {
          const bool changed = fmt.Field(f) != before.Field(f);
          if (changed ? after.Field(f) != before.Field(f) : after.Field(f) != fmt.Field(f)) local = false;
        }
      }
      if (local && !Label) {
        beforeLocal = CurChar;
        OpenGroup();
        localOpen = true;
      }
      WriteCharFormatChanges(fmt);
      k = runEnd;
      continue;
    }
    const std::int32_t v = k.Value();
    switch (c) {
      case ccFieldStart:
        if (!Label) {
          if (TField* f = Doc.Refs.GetAs<TField>(v)) {
            // Finds the formatting of the first result character by reading on through formatting
            // records and field marks, up to text or another record. The field needs it before its
            // result is reached, for the instruction group and the result font.
            TCharFormat result = fmt;
            TContentCursor p = k;
            for (p.Next(); p.AtRecord(); p.Next()) {
              if (p.IsFormatRecord()) ApplyFormatRecord(result, p.Code(), p.Value());
              else if (!p.IsFieldMark()) break;
            }
            WriteFieldStart(f, fmt, result, Index);
          }
        }
        break;
      case ccFieldEnd:
        if (!Label)
          if (TField* f = Doc.Refs.GetAs<TField>(v)) WriteFieldEnd(f, Index);
        break;
      case ccSpecialChar:
        if (!(Label && (v & 0xFF) == scParagraphMark)) WriteSpecialChar(v & 0xFF, Index);
        afterCharacter();
        break;
      case ccWideChar:
        if (!TextSuppressed) {
          const char16_t ch = static_cast<char16_t>(v & 0xFFFF);
          // The question mark is the substitute character for readers without Unicode. As it isn't
          // a digit, it also ends the number, so no space is needed.
          Put("\\u", 2);
          const std::string n = std::to_string(static_cast<std::int32_t>(ch));
          Put(n);
          PutChar('?');
          SpacePending = false;
        }
        afterCharacter();
        break;
      // The old section ends first, then sectd clears its properties, and only then can those of
      // the next section follow. The break kind is read from the section the record refers to, not
      // from the next one.
      case ccSectionBreak: {
        WriteControlWord(rw_sect);
        WriteControlWord(rw_sectd);
        if (Index + 1 < Doc.GetParCount() && Doc.GetStoryOfPar(Index + 1) == StoryMain)
          WriteSectionProps(Doc.GetSectionOfPar(Index + 1));
        WriteBreakKind(Doc.Refs.GetAs<TSection>(v));
        afterCharacter();
        break;
      }
      case ccCellEnd:
        WriteControlWord(rw_cell);
        // In the last paragraph of the range the row is ended here, since its own row end may lie
        // outside the range. The pard word resets the paragraph formatting of the reader, so
        // CurPar follows. The two options let the caller leave out the row end or the paragraph
        // after it.
        if (Index == Range.EndPos.Par && !(Ctx.Options.Flags & soNoRowEnd)) {
          WriteControlWord(rw_row);
          WriteControlWord(rw_pard);
          CurPar = DefaultParFormat;
          if (!(Ctx.Options.Flags & soNoRowEndPar) && !Ctx.Options.CopyingSelection) WriteParagraphEnd();
        }
        afterCharacter();
        break;
      case ccRowEnd:
        WriteControlWord(rw_row);
        afterCharacter();
        break;
      case ccPicture:
        if (labelStart && !LabelBulletText.empty()) WriteRtfText(std::u16string_view(LabelBulletText));
        else WritePicture(Doc.Refs.GetAs<TDocObject>(v));
        afterCharacter();
        break;
      case ccObject:
        WriteObject(Doc.Refs.GetAs<TDocObject>(v));
        afterCharacter();
        break;
      default:
        break;
    }
    if (IsCharCode(c)) labelStart = false;
    k.Next();
  }
  // The look-ahead doesn't stop at End, so the loop can finish before the formatting run that
  // would have closed the group. Without this the braces would not balance.
  if (localOpen) {
    CloseGroup();
    CurChar = beforeLocal;
  }
  if (!Label) WriteLineBreak();
}

// Characters written as backslash and symbol need no space behind them, so the flag is cleared.
// For the wide spaces the first blank ends the Unicode word and the second is the substitute
// character for older readers.
void TRtfWriter::WriteSpecialChar(std::int32_t Kind, std::int32_t) {
  switch (Kind) {
    case scParagraphMark: WriteParagraphEnd(); break;
    case scColumnBreak: WriteControlWord(rw_column); break;
    case scLineBreak: WriteControlWord(rw_line); break;
    case scPageBreak: WriteControlWord(rw_page); break;
    case scTab: WriteControlWord(rw_tab); break;
    case scNonBreakingSpace: Put("\\~", 2); SpacePending = false; break;
    case scNonBreakingHyphen: Put("\\_", 2); SpacePending = false; break;
    case scEmDash: WriteControlWord(rw_emdash); break;
    case scEnDash: WriteControlWord(rw_endash); break;
    case scOptionalHyphen: Put("\\-", 2); SpacePending = false; break;
    case scNoteReference: WriteControlWord(rw_chftn); break;
    case scEnSpace: Put("\\u8194  "); SpacePending = false; break;
    case scEmSpace: Put("\\u8195  "); SpacePending = false; break;
    case scQuarterEmSpace: Put("\\u8197  "); SpacePending = false; break;
    default: break;
  }
}

// Other kinds write no word, which after sectd leaves the RTF default of starting on a new page.
void TRtfWriter::WriteBreakKind(const TSection* Section) {
  if (!Section) return;
  switch (Section->SectFormat.BreakKind) {
    case bkContinuous: WriteControlWord(rw_sbknone); break;
    case bkEvenPage: WriteControlWord(rw_sbkeven); break;
    case bkOddPage: WriteControlWord(rw_sbkodd); break;
    default: break;
  }
}

// The section in which the range starts gives the page size and margins of the whole document; a
// later section writes only values that differ from that one. If the first section is 12240 wide,
// a later one of the same width writes nothing, while one of 15840 writes its width. If no first
// section was recorded, there is nothing to compare with and the values that are set are written.
void TRtfWriter::WriteSectionProps(TSection* Section) {
  if (!Section) return;
  const TPageParams& pp = Section->PageParams;
  const bool first = Doc.GetStoryOfPar(Range.StartPos.Par) == StoryMain && Section->FirstPar <= Range.StartPos.Par &&
                     Range.StartPos.Par <= Section->LastPar;
  const std::int32_t values[6] = {pp.PageWidth, pp.PageHeight, pp.LeftMargin, pp.RightMargin, pp.TopMargin,
                                  pp.BottomMargin};
  if (first) {
    static constexpr std::int32_t words[6] = {rw_paperw, rw_paperh, rw_margl, rw_margr, rw_margt, rw_margb};
    for (int k = 0; k < 6; ++k)
      if (values[k] != FormatUnset) WriteControlWordParam(words[k], values[k]);
    if (!FirstSection) FirstSection = Section;
  } else {
    static constexpr std::int32_t words[6] = {rw_pgwsxn, rw_pghsxn, rw_marglsxn, rw_margrsxn, rw_margtsxn, rw_margbsxn};
    const TPageParams* base = FirstSection ? &FirstSection->PageParams : nullptr;
    const std::int32_t baseValues[6] = {base ? base->PageWidth : FormatUnset,  base ? base->PageHeight : FormatUnset,
                                        base ? base->LeftMargin : FormatUnset, base ? base->RightMargin : FormatUnset,
                                        base ? base->TopMargin : FormatUnset,  base ? base->BottomMargin : FormatUnset};
    for (int k = 0; k < 6; ++k)
      if (values[k] != FormatUnset && values[k] != baseValues[k]) WriteControlWordParam(words[k], values[k]);
  }
  if (pp.Landscape) WriteControlWord(rw_lndscpsxn);
  if (first && pp.MirrorMargins) WriteControlWord(rw_margmirror);
  if (pp.HeaderDistance != 720) WriteControlWordParam(rw_headery, pp.HeaderDistance);
  if (pp.FooterDistance != 720) WriteControlWordParam(rw_footery, pp.FooterDistance);
  if (first && pp.FacingPages) WriteControlWord(rw_facingp);
  if (pp.TitlePage) WriteControlWord(rw_titlepg);
  if (!Section->NoEndnotesHere) WriteControlWord(rw_endnhere);
  static constexpr std::int32_t pageNumberWords[5] = {rw_pgndec, rw_pgnlcltr, rw_pgnucltr, rw_pgnlcrm, rw_pgnucrm};
  WriteControlWord(pageNumberWords[Section->PageNumberFormat < 5 ? Section->PageNumberFormat : 0]);
  if (Section->PageNumberStart == -1) {
    WriteControlWord(rw_pgncont);
  } else {
    WriteControlWord(rw_pgnrestart);
    WriteControlWordParam(rw_pgnstarts, Section->PageNumberStart);
  }
  const TSectFormat& sf = Section->SectFormat;
  if (sf.ColumnCount > 1) {
    WriteControlWordParam(rw_cols, sf.ColumnCount);
    if (sf.ColumnSpacing != 720) WriteControlWordParam(rw_colsx, sf.ColumnSpacing);
    if (!sf.EqualColumns) {
      // Unequal columns are described one by one, numbered from 1, at most MaxColumnCount of them.
      // The gap belongs to the right side of a column, so the last has none: three columns give
      // three widths and two gaps.
      const std::int32_t n = std::min(sf.ColumnCount, MaxColumnCount);
      for (std::int32_t i = 0; i < n; ++i) {
        WriteControlWordParam(rw_colno, i + 1);
        WriteControlWordParam(rw_colw, sf.Columns[static_cast<std::size_t>(i)].Width);
        if (i + 1 < n) WriteControlWordParam(rw_colsr, sf.Columns[static_cast<std::size_t>(i)].Gap);
      }
    }
    if (sf.LineBetween) WriteControlWord(rw_linebetcol);
  }
  // Headers and footers, each under its word, in the order their texts have
  // in the header and footer story (a reader appends them in the order it
  // meets them).
  // A section writes only its own: a link it shares with the section before
  // (or that it leaves empty) is taken over from that section on reading.
  std::array<TField*, HeaderFooterCount> hf{};
  // HeldHeadersFooters remembers the field last written for each kind. A section that has none, or
  // shares that same field, writes nothing and inherits it in the reader. For the first section
  // the memory is cleared, so that its fields count as new even if the section is written again.
  for (std::size_t k = 0; k < hf.size(); ++k) {
    TField* own = Section->HeadersFooters[k];
    if (Section == FirstSection) HeldHeadersFooters[k] = nullptr;
    if (!own || own == HeldHeadersFooters[k]) continue;
    hf[k] = own;
    HeldHeadersFooters[k] = own;
  }
  std::vector<std::pair<TField*, std::int32_t>> stories;
  // Without a left page text, or with an empty one in the first section, the right page text goes
  // under the single word that serves both pages. Otherwise right and left get separate words.
  // Entries may be null here; WriteHeaderFooter skips them.
  auto pair = [&](int left, int right, int firstPage, std::int32_t single, std::int32_t rightWord,
                  std::int32_t leftWord, std::int32_t firstWord) {
    TField* l = hf[static_cast<std::size_t>(left)];
    if (!l || (IsEmptyStory(l) && Section == FirstSection)) {
      stories.emplace_back(hf[static_cast<std::size_t>(right)], single);
    } else {
      stories.emplace_back(hf[static_cast<std::size_t>(right)], rightWord);
      stories.emplace_back(l, leftWord);
    }
    stories.emplace_back(hf[static_cast<std::size_t>(firstPage)], firstWord);
  };
  pair(hfEvenHeader, hfOddHeader, hfFirstHeader, rw_header, rw_headerr, rw_headerl, rw_headerf);
  pair(hfEvenFooter, hfOddFooter, hfFirstFooter, rw_footer, rw_footerr, rw_footerl, rw_footerf);
  auto storyStart = [&](const TField* f) {
    TFragment r;
    return f && StoryRange(f, r) ? r.StartPos.Par : -1;
  };
  std::stable_sort(stories.begin(), stories.end(),
                   [&](const auto& a, const auto& b) { return storyStart(a.first) < storyStart(b.first); });
  for (const auto& [field, word] : stories) WriteHeaderFooter(Section, field, word);
  auto numbering = [&](std::int32_t style, const std::int32_t (&words)[6]) {
    static constexpr std::int32_t styles[6] = {nnArabic, nnUpperRoman, nnLowerRoman, nnUpperLetter, nnLowerLetter,
                                               nnSymbols};
    for (int k = 0; k < 6; ++k)
      if (style == styles[k]) WriteControlWord(words[k]);
  };
  const TNoteSettings& fn = Section->FootnoteSettings;
  if (fn.Position == npBottomOfPage) WriteControlWord(rw_sftnbj);
  else if (fn.Position == 2) WriteControlWord(rw_sftntj);
  WriteControlWordParam(rw_sftnstart, fn.StartNumber);
  WriteControlWord(fn.Restart == nrContinuous ? rw_sftnrstcont : fn.Restart == nrEachSection ? rw_sftnrestart
                                                                                             : rw_sftnrstpg);
  numbering(fn.NumberingStyle, {rw_sftnnar, rw_sftnnruc, rw_sftnnrlc, rw_sftnnauc, rw_sftnnalc, rw_sftnnchi});
  const TNoteSettings& en = Section->EndnoteSettings;
  WriteControlWordParam(rw_saftnstart, en.StartNumber);
  if (en.Restart == nrContinuous) WriteControlWord(rw_saftnrstcont);
  else if (en.Restart == nrEachSection) WriteControlWord(rw_saftnrestart);
  numbering(en.NumberingStyle, {rw_saftnnar, rw_saftnnruc, rw_saftnnrlc, rw_saftnnauc, rw_saftnnalc, rw_saftnnchi});
  if (SectionEndsInRange(Section)) WriteControlWord(rw_sectfullsaved);
}

// Can run in the middle of a paragraph, at a section break or the end of a field. A note still
// waiting for its reference character is therefore put aside, or it would land inside the header.
// Only fields opened by the header text are closed at its end; those of the main text lie below
// the remembered count and stay open.
void TRtfWriter::WriteHeaderFooter(TSection* Section, TField* Field, std::int32_t Word) {
  if (!Field || !SectionEndsInRange(Section)) return;
  TFragment r;
  if (!StoryRange(Field, r) || (IsEmptyStory(Field) && Section == FirstSection)) return;
  const TCharFormat savedChar = CurChar;
  const TParFormat savedPar = CurPar;
  TField* savedNote = PendingNote;
  const std::size_t openFields = OpenFields.size();
  PendingNote = nullptr;
  OpenGroup();
  WriteControlWord(Word);
  WritePlainStart();
  for (std::int32_t p = r.StartPos.Par; p <= r.EndPos.Par; ++p) WriteParagraph(p, 0, Doc.GetPar(p)->GetLength());
  CloseOpenFieldsFrom(openFields, r.EndPos.Par);
  CloseGroup();
  CurChar = savedChar;
  CurPar = savedPar;
  PendingNote = savedNote;
}

// Describes the row at the given paragraph, or only the cells within the range if the range covers
// part of the row. A range that starts in cell 1 of 4 and ends in cell 2 defines just those two.
void TRtfWriter::WriteRowDefinition(std::int32_t Index) {
  const TTableRow* row = GetTableRow(Doc, Index);
  if (!row) return;
  TFragment rr;
  GetRowRange(Doc, Index, rr);
  const bool whole = CompareTextPos(Range.StartPos, rr.StartPos) <= 0 && CompareTextPos(rr.EndPos, Range.EndPos) <= 0;
  const std::int32_t count = GetTableRowCellCount(*row);
  std::int32_t first = 0, last = count - 1;
  if (!whole) {
    if (Range.StartPos.Par >= rr.StartPos.Par && Range.StartPos.Par <= rr.EndPos.Par)
      first = GetCellNumber(Doc, Range.StartPos.Par);
    if (Range.EndPos.Par >= rr.StartPos.Par && Range.EndPos.Par <= rr.EndPos.Par)
      last = GetCellNumber(Doc, Range.EndPos.Par);
    first = std::clamp(first, 0, std::max(0, count - 1));
    last = std::clamp(last, first, std::max(0, count - 1));
  }
  const auto& v = row->Values;
  WriteControlWord(rw_trowd);
  if (v[trHeaderRow]) WriteControlWord(rw_trhdr);
  if (v[trKeepTogether]) WriteControlWord(rw_trkeep);
  if (v[trAlignment] == 1) WriteControlWord(rw_trqc);
  else if (v[trAlignment] == 2) WriteControlWord(rw_trqr);
  const std::int32_t padding[4] = {v[trPadLeft], v[trPadTop], v[trPadRight], v[trPadBottom]};
  WriteControlWordParam(rw_trgaph, padding[0]);
  const std::int32_t left = v[trLeft];
  WriteControlWordParam(rw_trleft, left);
  if (v[trHeight] != 0) WriteControlWordParam(rw_trrh, v[trHeight]);
  // The preferred width belongs to the full row and would be wrong for a row with cells left out.
  // The words are written as a literal with the unit in front of the value.
  if (whole && v[trPreferredWidth] != 0) WriteLiteralWord("\\trftsWidth2\\trwWidth" + std::to_string(v[trPreferredWidth]));
  if (v[trBackground] != AutoColor) WriteControlWordParam(rw_trcbpat, ColorIndex(v[trBackground]));
  WriteControlWordParam(rw_trpaddfb, 3);
  WriteControlWordParam(rw_trpaddb, padding[3]);
  WriteControlWordParam(rw_trpaddfl, 3);
  WriteControlWordParam(rw_trpaddl, padding[0]);
  WriteControlWordParam(rw_trpaddfr, 3);
  WriteControlWordParam(rw_trpaddr, padding[2]);
  WriteControlWordParam(rw_trpaddft, 3);
  WriteControlWordParam(rw_trpaddt, padding[1]);
  // Right edges not placed yet stand 720 twips beyond the previous edge.
  std::vector<std::int32_t> rights(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t r = GetTableCellRight(*row, i);
    // Goes from left to right because an unset edge builds on the one before it, or on the left
    // edge of the row for the first cell. After an edge at 2880 an unset one becomes 3600.
    rights[static_cast<std::size_t>(i)] =
        r != BoundaryUnset ? r : (i > 0 ? rights[static_cast<std::size_t>(i - 1)] : left) + 720;
  }
  // Moves the first cell written to the left edge of the row. With the row at -108 and edges at
  // 2000 and 4000, starting from cell 1 gives a shift of 2108, and that cell ends at 1892, still
  // 2000 wide.
  const std::int32_t shift = first > 0 ? rights[static_cast<std::size_t>(first - 1)] - left : 0;
  for (std::int32_t i = first; i <= last && i < count; ++i) {
    const std::int32_t merge = GetTableCellMerge(*row, i);
    if (merge == cmMergedFirst) WriteControlWord(rw_clvmgf);
    else if (merge == cmMergedContinue) WriteControlWord(rw_clvmrg);
    if (TableCellValue(*row, i, tcRelativeWidth)) WriteControlWord(rw_clrltvwdth);
    // Records left, top, right, bottom; written top, left, bottom, right.
    static constexpr std::pair<int, std::int32_t> sides[4] = {
        {1, rw_clbrdrt}, {0, rw_clbrdrl}, {3, rw_clbrdrb}, {2, rw_clbrdrr}};
    for (const auto& [side, word] : sides) {
      const int base = tcBorders + side * BorderRecordSize;
      const std::int32_t style = TableCellValue(*row, i, base + brStyle);
      // A border never set stays unwritten, so that it reads back as it was.
      if (style == 0 || style == FormatUnset) continue;
      WriteControlWord(word);
      WriteControlWord(borderWord(style));
      // For 255, which is written as no border, width and colour would have no meaning and are
      // left out.
      if (style != 255) {
        WriteControlWordParam(rw_brdrw, TableCellValue(*row, i, base + brWidth));
        const std::int32_t color = TableCellValue(*row, i, base + brColor);
        if (color != AutoColor) WriteControlWordParam(rw_brdrcf, ColorIndex(color));
      }
    }
    // Each padding that is set, in twips (unit 3); one not set stays unwritten.
    static constexpr std::array<std::array<std::int32_t, 3>, 4> paddings = {{{tcPadLeft, rw_clpadl, rw_clpadfl},
                                                                              {tcPadTop, rw_clpadt, rw_clpadft},
                                                                              {tcPadBottom, rw_clpadb, rw_clpadfb},
                                                                              {tcPadRight, rw_clpadr, rw_clpadfr}}};
    for (const auto& [slot, word, unit] : paddings) {
      const std::int32_t padding = TableCellValue(*row, i, slot);
      if (padding == FormatUnset) continue;
      WriteControlWordParam(word, padding);
      WriteControlWordParam(unit, 3);
    }
    const std::int32_t valign = TableCellValue(*row, i, tcVertAlign);
    if (valign == 1) WriteControlWord(rw_clvertalc);
    else if (valign == 2) WriteControlWord(rw_clvertalb);
    const std::int32_t back = TableCellValue(*row, i, tcBackground);
    if (back != AutoColor) WriteControlWordParam(rw_clcbpat, ColorIndex(back));
    // The cellx word ends the definition of a cell, so the words for its merging, borders, padding
    // and background have to stand before it.
    WriteControlWordParam(rw_cellx, rights[static_cast<std::size_t>(i)] - shift);
  }
  WriteLineBreak();
}

// Opens a field and records it, with the paragraph where it began, so that WriteFieldEnd can find
// it. Fields written as text, or of a kind not handled, return before they are recorded, and their
// end marks then do nothing. Private bookmarks are recorded but not written.
void TRtfWriter::WriteFieldStart(TField* Field, const TCharFormat& StartFormat, const TCharFormat& ResultFormat,
                                 std::int32_t Par) {
  if (Ctx.Options.Flags & soFieldsAsText) return;
  switch (Field->Kind) {
    case FieldKindBookmark:
      if (!(Field->NoteFlags & nfPrivateBookmark)) WriteStarGroup(rw_bkmkstart, std::u16string_view(Field->Instruction));
      break;
    case FieldKindNoteReference: {
      const bool endnote = Field->NoteText ? Field->NoteText->IsEndnote : Field->IsEndnote;
      WriteControlWordParam(rw_cs, StyleCount + (endnote ? 2 : 1));
      // The note itself isn't written yet: it must stand behind the reference character, so
      // WriteParContent writes it after the next character. CloseField does so if none came.
      PendingNote = Field;
      break;
    }
    case FieldKindNoteMark:
      WriteControlWordParam(rw_cs, StyleCount + (Doc.GetStoryOfPar(Par) == StoryEndnotes ? 2 : 1));
      break;
    case FieldKindCode: {
      // The formatting before the field goes out first and is saved outside the groups, for
      // CloseField to restore. Of the groups opened from here on, the two for the instruction
      // close again and four stay open: the outer one, the field, the result and the one inside
      // the result. CloseField must close exactly these.
      WriteCharFormatChanges(StartFormat);
      SaveWriterFormats();
      OpenGroup();
      WriteCharFormatChanges(ResultFormat, cfSize);
      OpenGroup();
      WriteControlWord(rw_field);
      OpenStarGroup(rw_fldinst);
      OpenGroup();
      WriteControlWordParam(rw_f, StartFormat.Font);
      if (isDateField(Field->FieldType) && ResultFormat.Language != StartFormat.Language)
        WriteControlWordParam(rw_lang, ResultFormat.Language);
      // The first space ends the control word before it; the second belongs to the instruction
      // text.
      Put("  ", 2);
      SpacePending = false;
      WriteRtfText(std::u16string_view(Field->Instruction));
      PutChar(' ');
      CloseGroup();
      CloseGroup();
      OpenGroup();
      WriteControlWord(rw_fldrslt);
      OpenGroup();
      WriteControlWordParam(rw_f, ResultFormat.Font);
      // The font word was written directly and not through the comparison, so CurChar has to be
      // told about it.
      CurChar.Font = ResultFormat.Font;
      if (Field->FieldType == ftSymbol) TextSuppressed = true;
      break;
    }
    default:
      return;
  }
  OpenFields.push_back(Field);
  OpenFieldPars.push_back(Par);
}

// An end mark whose field isn't open is ignored, as happens when the field began before the range.
// If a code field, a bookmark and a second code field are open and the first ends, the second code
// field is closed with it, the bookmark stays open, and then the first is closed.
void TRtfWriter::WriteFieldEnd(TField* Field, std::int32_t Par) {
  const auto it = std::find(OpenFields.begin(), OpenFields.end(), Field);
  if (it == OpenFields.end()) return;
  const std::size_t index = static_cast<std::size_t>(it - OpenFields.begin());
  // Fields opened inside this one end with it, as groups must; bookmarks are
  // no groups and stay open until their own ends.
  if (Field->Kind != FieldKindBookmark) {
    for (std::size_t k = OpenFields.size(); k-- > index + 1;) {
      if (OpenFields[k]->Kind == FieldKindBookmark) continue;
      TField* inner = OpenFields[k];
      const std::int32_t began = OpenFieldPars[k];
      // The entry is removed before CloseField runs, because closing can write notes or headers,
      // which add and remove entries of their own in the same lists.
      OpenFields.erase(OpenFields.begin() + static_cast<std::ptrdiff_t>(k));
      OpenFieldPars.erase(OpenFieldPars.begin() + static_cast<std::ptrdiff_t>(k));
      CloseField(inner, began, Par);
    }
  }
  const std::int32_t began = OpenFieldPars[index];
  OpenFields.erase(OpenFields.begin() + static_cast<std::ptrdiff_t>(index));
  OpenFieldPars.erase(OpenFieldPars.begin() + static_cast<std::ptrdiff_t>(index));
  CloseField(Field, began, Par);
}

// Closes from the last opened back to Index, bookmarks included. Callers pass the count they noted
// before writing a nested text, or 0 to close everything at the end of the body.
void TRtfWriter::CloseOpenFieldsFrom(std::size_t Index, std::int32_t Par) {
  while (OpenFields.size() > Index) {
    TField* f = OpenFields.back();
    const std::int32_t began = OpenFieldPars.back();
    OpenFields.pop_back();
    OpenFieldPars.pop_back();
    CloseField(f, began, Par);
  }
}

void TRtfWriter::CloseField(TField* f, std::int32_t startPar, std::int32_t Par) {
  switch (f->Kind) {
    case FieldKindBookmark:
      if (!(f->NoteFlags & nfPrivateBookmark)) WriteStarGroup(rw_bkmkend, std::u16string_view(f->Instruction));
      break;
    case FieldKindNoteReference:
      if (PendingNote == f) WriteFootnote();
      // StyleCount is the number of the default character style, so this ends the note reference
      // style for the text that follows.
      WriteControlWordParam(rw_cs, StyleCount);
      break;
    case FieldKindNoteMark:
      WriteControlWordParam(rw_cs, StyleCount);
      break;
    case FieldKindCode: {
      // Matches the four groups WriteFieldStart left open. They go out as raw characters, so the
      // flag is cleared by hand.
      Put("}}}}", 4);
      SpacePending = false;
      if (f->FieldType == ftSymbol) TextSuppressed = false;
      ReapplyWriterFormats();
      if (Doc.GetStoryOfPar(Par) == StoryMain && startPar >= 0 && startPar < Doc.GetParCount() &&
          Doc.GetStoryOfPar(startPar) == StoryMain) {
        TSection* began = Doc.GetSectionOfPar(startPar);
        TSection* ends = Doc.GetSectionOfPar(Par);
        // The field crossed a section break. The properties of the section where it ends are
        // written again behind the closing braces, with the break kind taken from the section
        // where the field began.
        if (began && ends && began != ends) {
          WriteControlWord(rw_sectd);
          WriteSectionProps(ends);
          WriteBreakKind(began);
        }
      }
      break;
    }
    default:
      break;
  }
}

// PendingNote is cleared before anything is written, because the note text passes through
// WriteParContent, which would otherwise start the same note again after its first character.
// Suppressed text is switched on again for the note and set back afterwards, along with the
// formatting.
void TRtfWriter::WriteFootnote() {
  TField* reference = PendingNote;
  PendingNote = nullptr;
  TField* body = reference ? reference->NoteText : nullptr;
  TFragment r;
  if (!body || !StoryRange(body, r)) return;
  const TCharFormat savedChar = CurChar;
  const TParFormat savedPar = CurPar;
  const bool suppressed = TextSuppressed;
  const std::size_t openFields = OpenFields.size();
  TextSuppressed = false;
  OpenGroup();
  WriteControlWord(rw_footnote);
  if (body->IsEndnote) WriteControlWord(rw_ftnalt);
  WritePlainStart();
  std::int32_t endOffset = 0;
  for (std::int32_t p = r.StartPos.Par; p <= r.EndPos.Par; ++p) {
    TPar* par = Doc.GetPar(p);
    const std::int32_t from = p == r.StartPos.Par ? r.StartPos.Offset : 0;
    std::int32_t to = p == r.EndPos.Par ? std::min(r.EndPos.Offset, par->GetLength()) : par->GetLength();
    // The final paragraph mark is left out, since the reader adds one of its own and the note
    // would otherwise end with an empty paragraph. Checking that to is greater than from keeps the
    // index valid for an empty last paragraph.
    if (p == r.EndPos.Par && to > from &&
        static_cast<std::uint8_t>(par->CharText().Data[to - 1]) == scParagraphMark)
      --to;
    endOffset = to;
    WriteParagraph(p, from, to);
  }
  CloseOpenFieldsFrom(openFields, r.EndPos.Par);
  // The paragraph end the reader adds takes the format at the end of the body.
  TCharFormat atEnd;
  Doc.GetRawCharFormatAt(r.EndPos.Par, endOffset, atEnd);
  WriteCharFormatChanges(atEnd);
  CloseGroup();
  CurChar = savedChar;
  CurPar = savedPar;
  TextSuppressed = suppressed;
}

// Writes size, scaling and hex data, converting the data to the kind the mode asks for. Native
// mode turns metafiles into PNG and leaves PNG and JPEG as they are; interchange mode turns
// pictures into Windows metafiles. An object without an image still gets a picture group, with no
// data in it.
void TRtfWriter::WritePicture(TDocObject* Object) {
  if (!Object) return;
  const TDocObjFormatParams* prm = Object->Params.get();
  TDocObjectImage* img = Object->Image.get();
  OpenGroup();
  WriteControlWord(rw_pict);
  if (prm && !prm->Props.empty()) {
    std::string props;
    prm->SaveToRtf(props);
    if (!props.empty()) {
      OpenStarGroup(rw_picprop);
      Put(props);
      CloseGroup();
    }
  }
  const std::uint8_t kind = img ? img->ImageKind : ikPng;
  // The data in the mode's kind: compact files hold PNG and JPEG pictures,
  // files for other programs Windows metafiles. A picture that cannot be
  // decoded or converted keeps its own kind and bytes, so that it is not lost.
  std::vector<std::uint8_t> data = img ? img->ReadData() : std::vector<std::uint8_t>();
  std::int32_t kindWord = NativePictures ? (kind == ikJpeg ? rw_jpegblip : rw_pngblip) : rw_wmetafile;
  bool jpegBeside = false;
  std::vector<std::uint8_t> converted;
  if (!data.empty()) {
    try {
      if (NativePictures) {
        if (kind == ikMetafile) converted = RtfPictureAsPng(*img);
      } else {
        converted = RtfPictureAsWindowsMetafile(*img, data);
        // Set only after the conversion has succeeded. If it throws, the JPEG bytes are the main
        // data already and need no second copy beside them.
        jpegBeside = kind == ikJpeg && Ctx.Options.ToMemory;
      }
    } catch (const EFormatError&) {
      converted.clear();
      kindWord = kind == ikJpeg ? rw_jpegblip : kind == ikPng ? rw_pngblip : img->FromWmf ? rw_wmetafile : rw_emfblip;
    }
  }
  // The parameter 8 is the anisotropic mapping mode of Windows, in which the picture scales freely
  // to the size given below.
  if (kindWord == rw_wmetafile) WriteControlWordParam(rw_wmetafile, 8);
  else WriteControlWord(kindWord);
  std::int32_t width = prm ? prm->Width : 0, height = prm ? prm->Height : 0;
  if (Object->IsHorizontalRule() && prm) {
    // A horizontal rule keeps its height in a property of its own. Values outside 2 to 31680 twips
    // are replaced by 30.
    height = prm->GetProp(spDxHeightHR);
    if (height < 2 || height > 31680) height = 30;
  }
  // The same size is written twice, first in hundredths of a millimetre, then in twips as the goal
  // size. A picture 1440 twips wide gives 2540 and 1440.
  WriteControlWordParam(rw_picw, twipsToHundredthsMm(width));
  WriteControlWordParam(rw_pich, twipsToHundredthsMm(height));
  WriteControlWordParam(rw_picwgoal, width);
  WriteControlWordParam(rw_pichgoal, height);
  if (prm) {
    // A picture fitted to the page uses one scale for both directions. If that scale is still 0,
    // the ordinary scales are written, and only where they differ from 100.
    if (prm->ZoomToFitPage && prm->FitScale != 0) {
      WriteControlWordParam(rw_picscalex, prm->FitScale);
      WriteControlWordParam(rw_picscaley, prm->FitScale);
    } else {
      if (prm->ScaleX != 100) WriteControlWordParam(rw_picscalex, prm->ScaleX);
      if (prm->ScaleY != 100) WriteControlWordParam(rw_picscaley, prm->ScaleY);
    }
    if (prm->ZoomToFitPage) WriteControlWord(rw_zoomtofitpage);
  }
  PutChar(' ');
  SpacePending = false;
  // Must come before the swap below, as it needs the original JPEG bytes in data; after the swap
  // data holds the metafile.
  if (jpegBeside) {
    OpenStarGroup(rw_jpegdata);
    PutChar(' ');
    WriteHex(data.data(), data.size());
    CloseGroup();
  }
  if (!converted.empty()) data.swap(converted);
  WriteHex(data.data(), data.size());
  CloseGroup();
}

// An object that is no OLE object is written as embedded, without class, name or data. The picture
// in the result group is what a reader shows when it can't run the object, so it is written in
// every case.
void TRtfWriter::WriteObject(TDocObject* Object) {
  if (!Object) return;
  OpenGroup();
  WriteControlWord(rw_object);
  const auto* ole = dynamic_cast<const TDocOLEObject*>(Object);
  switch (ole ? ole->ObjectKind : okEmbedded) {
    case okLinked: WriteControlWord(rw_objlink); break;
    case okAutoLink: WriteControlWord(rw_objautlink); break;
    case okHtml: WriteControlWord(rw_objhtml); break;
    case okControl: WriteControlWord(rw_objocx); break;
    default: WriteControlWord(rw_objemb); break;
  }
  if (ole) {
    WriteStarGroup(rw_objclass, std::string_view(ole->ClassName));
    WriteStarGroup(rw_objname, std::string_view(ole->ObjectName));
  }
  if (ole && !ole->Data.empty()) {
    OpenStarGroup(rw_objdata);
    PutChar(' ');
    WriteHex(ole->Data.data(), ole->Data.size());
    CloseGroup();
  }
  OpenGroup();
  WriteControlWord(rw_result);
  WritePicture(Object);
  CloseGroup();
  CloseGroup();
}
