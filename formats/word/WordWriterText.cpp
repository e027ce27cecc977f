// The text of the Word 97 writer: the choice between 8-bit and UTF-16 text,
// the paragraphs of the written range with their character and paragraph
// runs, the property pages and the section descriptors.
#include <algorithm>

#include "core/utils/Locale.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/DocObjects.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/RecordScan.h"
#include "document/model/Section.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "document/model/Tabs.h"
#include "formats/word/WordWriterState.h"

namespace {

// Turns a range of document paragraphs into the character stream and the formatting tables of a
// binary Word file. WriteMainText drives WriteParagraph, which walks the content records, appends
// characters and hands the finished stretches to CloseRun and ParagraphRun. Those two describe the
// text since RunStart and ParStart in ChpPages and PapPages. CloseRun reads CurChar, RunBase and
// RunExtra, so a run has to be closed before one of them changes. WritePages stores the collected
// pages once the text is complete, and WriteSections relies on the SectionEnds gathered while the
// text was written.
constexpr std::int32_t listTabAlignment = 6;

// The character of a special-character record, in UTF-16 and in 8-bit text.
char16_t specialChar(std::int32_t Kind, bool Unicode) {
  switch (Kind) {
    case scParagraphMark: return 13;
    case scColumnBreak: return 14;
    case scLineBreak: return 11;
    case scPageBreak: return 12;
    case scTab: return 9;
    case scNonBreakingSpace: return 160;
    case scNonBreakingHyphen: return 30;
    // In 8-bit text the dashes use their Windows-1252 codes, 151 and 150. The fixed-width spaces
    // have no code there and become plain spaces.
    case scEmDash: return Unicode ? 8212 : 151;
    case scEnDash: return Unicode ? 8211 : 150;
    case scOptionalHyphen: return 31;
    case scEnSpace: return Unicode ? 8194 : 32;
    case scEmSpace: return Unicode ? 8195 : 32;
    case scQuarterEmSpace: return Unicode ? 8197 : 32;
    // WriteParagraph takes 0 to mean that nothing is written for this kind.
    default: return 0;
  }
}

}  // namespace

// Scans the whole document, not just the written range, and stops at the first content that needs
// UTF-16. The answer fixes the width of every character, since PutChar and PutText follow a single
// Unicode flag.
bool TWordWriter::NeedsUnicode() {
  bool wide = false;
  for (std::int32_t p = 0; p < Doc.GetParCount() && !wide; ++p) {
    // Tracks the font in force, because its code page decides what a byte of 128 or more means.
    // Each paragraph starts again from the default font.
    std::int32_t font = DefaultCharFormat.Font;
    for (TContentCursor k(Doc.GetPar(p)->Content); !k.AtEnd() && !wide; k.Next()) {
      if (k.AtText()) {
        const std::string_view run = k.Text();
        const bool ansi = FontCodePage(font) == 1252;
        for (const char ch : run) {
          const auto b = static_cast<std::uint8_t>(ch);
          // Byte 233 in a font of code page 1252 stays 8-bit, while the same byte in a font of
          // another code page forces UTF-16. Byte 128 forces it in either case.
          if (b >= 128 && (!ansi || b == 128)) {
            wide = true;
            break;
          }
        }
        continue;
      }
      const std::uint8_t code = k.Code();
      if (code == cfFont) font = k.Value();
      else if (code == ccWideChar) wide = true;
      else if (code == ccSpecialChar && k.Value() >= scEnSpace && k.Value() <= scQuarterEmSpace) wide = true;
    }
  }
  for (std::int32_t i = 0; Doc.Fields && i < Doc.Fields->Count && !wide; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode) continue;
    for (const char16_t ch : f->Instruction)
      if (ch > 127) wide = true;
  }
  return wide;
}

// Writes the low byte first. In 8-bit text the high byte is dropped, so the caller must choose a
// character below 256, as specialChar does when told that the text is not Unicode.
void TWordWriter::PutChar(char16_t Ch) {
  std::string& w = Word();
  w += static_cast<char>(Ch & 0xFF);
  if (Unicode) w += static_cast<char>(Ch >> 8);
}

void TWordWriter::PutText(const char* Text, std::int32_t Count) {
  if (Count <= 0) return;
  if (!Unicode) {
    Word().append(Text, static_cast<std::size_t>(Count));
    return;
  }
  // The bytes are decoded by the code page of CurChar's font, so CurChar must already hold the
  // format of this text.
  AnsiToWideCP(std::string_view(Text, static_cast<std::size_t>(Count)), FontCodePage(CurChar.Font), WideScratch);
  // UTF-16 little-endian, as the hosts we build for keep it in memory.
  Word().append(reinterpret_cast<const char*>(WideScratch.data()), 2 * WideScratch.size());
}

void TWordWriter::CloseRun() {
  const std::uint32_t fc = Fc();
  // With no text since the last run there is nothing to describe, so callers may close a run
  // before any format change without checking first.
  if (fc <= RunStart) return;
  TCharFormat diff = CurChar;
  // Only what differs from the paragraph style's character format, held in RunBase, is stored with
  // the run.
  SubtractCharFormat(diff, RunBase);
  diff.CharStyle = FormatUnset;
  std::string chpx;
  // Modifiers apply in order, so the style reference goes ahead of the direct formatting laid over
  // it.
  if (NoteIstd >= 0) {
    chpx += static_cast<char>(sprmCIstd & 0xFF);
    chpx += static_cast<char>(sprmCIstd >> 8);
    chpx += static_cast<char>(NoteIstd & 0xFF);
    chpx += static_cast<char>(NoteIstd >> 8);
  }
  BuildChpx(diff, chpx);
  if (PicLocation >= 0) {
    chpx += static_cast<char>(sprmCPicLocation & 0xFF);
    chpx += static_cast<char>(sprmCPicLocation >> 8);
    for (int k = 0; k < 4; ++k) chpx += static_cast<char>(PicLocation >> (8 * k) & 0xFF);
  }
  // RunExtra holds pairs of a modifier code and its operand.
  for (std::size_t i = 0; i + 1 < RunExtra.size(); i += 2) {
    const std::uint16_t code = RunExtra[i];
    chpx += static_cast<char>(code & 0xFF);
    chpx += static_cast<char>(code >> 8);
    const std::uint16_t v = RunExtra[i + 1];
    chpx += static_cast<char>(v & 0xFF);
    // The top three bits of a code give the operand's size. 0x4A30 >> 13 is 2, so both bytes are
    // written; 0x0855 >> 13 is 0, so the low byte is enough.
    if ((code >> 13) == 2) chpx += static_cast<char>(v >> 8);  // two-byte operands
  }
  // The file stores the length of these modifiers in a single byte.
  if (chpx.size() > 255) chpx.resize(255);
  ChpPages.AddRun(RunStart, fc, chpx);
  RunStart = fc;
}

// Describes the text from ParStart up to the current position as one paragraph, so its end mark
// must already be written. The format is passed in separately because callers may change the table
// flag without touching the paragraph itself.
void TWordWriter::ParagraphRun(TPar*, const TParFormat& Format) {
  TParFormat pf = Format;
  // A hanging list paragraph gets a list tab at its left indent.
  if (pf.List != 0 && pf.List != FormatUnset && pf.FirstIndent < 0 && pf.LeftIndent > 0) {
    TTabManager* tm = GetTabManager();
    const TTabTable* tabs = pf.TabTable != -1 && pf.TabTable != FormatUnset ? tm->GetTable(pf.TabTable) : nullptr;
    // With a left indent of 720 and a first indent of -360, the number starts at 360 and the tab
    // after it must stop at 720. A stop already at 720 is kept as it is; otherwise a copy of the
    // table gets one, leaving the original table unchanged.
    if (!tabs || !tabs->HasStopAt(pf.LeftIndent)) {
      TTabTable withListTab;
      if (tabs) withListTab.Assign(*tabs);
      withListTab.AddStop(MakeTabStop(pf.LeftIndent, listTabAlignment, 0));
      withListTab.Sort();
      pf.TabTable = tm->FindOrAddTable(withListTab);
    }
  }
  const TParFormat& base = StylePar(pf.StyleIndex);
  TParFormat diff = pf;
  SubtractParFormat(diff, base);
  // What the list level sets is written even when the style has it too.
  if (pf.List != 0 && pf.List != FormatUnset) {
    diff.List = pf.List;
    diff.ListLevel = pf.ListLevel != FormatUnset ? pf.ListLevel : 0;
    if (const TAutoList* list = Doc.Refs.GetAs<TAutoList>(pf.List))
      if (const TListLevel* level = list->GetLevel(diff.ListLevel))
        for (int k = 0; k < ParFormatFieldCount; ++k) {
          if (k == pfTabTable || k == pfList || k == pfListLevel || k == pfInTable) continue;
          // The subtraction above removed values that equal the style's. If style and paragraph
          // both indent by 720 but the level sets 360, the 720 is put back here so that the
          // level's value does not win.
          if (level->LevelParFormat.Field(k) != FormatUnset) diff.Field(k) = pf.Field(k);
        }
  }
  // The style travels as the separate style index given to BuildPapx, not as a difference.
  diff.StyleIndex = FormatUnset;
  std::string papx;
  BuildPapx(diff, pf, base, false, IstdOfStyle(pf.StyleIndex), papx);
  // EndingRow is set only while WriteParagraph handles a row's end mark, so no other paragraph
  // receives row modifiers.
  if (EndingRow && RangeHasTables) BuildRowModifiers(*EndingRow, TableWidthIndent(ParIndex, *EndingRow), papx);
  PapPages.AddRun(ParStart, Fc(), StorePapx(std::move(papx)));
  ParStart = Fc();
}

// Writes the characters from Start up to, but not including, End. The part before Start is only
// replayed to learn its formatting; the rest is written, and a paragraph mark is supplied if the
// range held none.
void TWordWriter::WriteParagraph(std::int32_t Index, std::int32_t Start, std::int32_t End, bool LastOfRange) {
  TPar* par = Doc.GetPar(Index);
  ParIndex = Index;
  par->NormalizeContent();
  const TCharFormat& base = StyleChar(par->ParFormat().StyleIndex);
  if (!CharFormatsEqual(base, RunBase)) {
    // Field ends written after the previous mark may still be waiting in an open run, which must
    // be measured against the old base.
    CloseRun();
    RunBase = base;
  }
  // The format in force at the start: every formatting record before it.
  TCharFormat fmt = DefaultCharFormat;
  TContentCursor k(par->Content);
  while (!k.AtEnd()) {
    if (k.AtText()) {
      if (k.Offset() >= Start) break;
      // With Start at 5 and a text of 8 characters at offset 0, 5 are skipped and the next pass
      // stops at offset 5.
      k.SkipChars(std::min(static_cast<std::int32_t>(k.Text().size()), Start - k.Offset()));
      continue;
    }
    // Format records exactly at Start are still applied, since they govern the first character
    // written; a character record there ends the replay.
    if (k.IsCharRecord() && k.Offset() >= Start) break;
    if (k.IsFormatRecord()) ApplyFormatRecord(fmt, k.Code(), k.Value());
    if (k.IsCharRecord() || k.IsFormatRecord()) {
      k.Next();
      continue;
    }
    if (k.Offset() >= Start) break;  // field marks at the start are written
    k.Next();
  }
  if (!CharFormatsEqual(fmt, CurChar)) {
    CloseRun();
    CurChar = fmt;
  }
  if (BulletsPending && Story == wwMain) WritePictureBullets();

  bool endWritten = false;
  // The character that ends the paragraph closes its runs; field ends after
  // it start the next paragraph's run.
  auto endParagraph = [&](char16_t Ch) {
    // Fields still open are closed ahead of the mark, so that their ends fall inside the last
    // paragraph.
    if (LastOfRange && Story == wwMain) CloseOpenFields();
    PutChar(Ch);
    CloseRun();
    if (Ch == 7 && par->ParFormat().InTable <= 0) {
      // A cell mark ends a cell only in a table paragraph: some files leave
      // the flag off a cell's last paragraph, and it still belongs to its row.
      TParFormat inTable = par->ParFormat();
      inTable.InTable = 1;
      ParagraphRun(par, inTable);
    } else {
      ParagraphRun(par, par->ParFormat());
    }
    endWritten = true;
  };
  while (!k.AtEnd()) {
    if (k.AtText()) {
      if (k.Offset() >= End) break;
      const std::string_view run = k.Text();
      const std::int32_t n = std::min(static_cast<std::int32_t>(run.size()), End - k.Offset());
      PutText(run.data(), n);
      k.SkipChars(n);
      continue;
    }
    const std::uint8_t c = k.Code();
    const std::int32_t v = k.Value();
    // A field end lying exactly at End still belongs to the range; any other record there stops
    // the writing.
    if (k.Offset() >= End && c != ccFieldEnd) break;
    if (c <= ccLastFormat) {
      TCharFormat next = CurChar;
      // Neighbouring format records are folded into one change. Bold switched on and straight off
      // again leaves the format equal to CurChar, and the run goes on unbroken.
      for (; k.AtRecord() && k.IsFormatRecord(); k.Next()) ApplyFormatRecord(next, k.Code(), k.Value());
      if (!CharFormatsEqual(next, CurChar)) {
        CloseRun();
        CurChar = next;
      }
      continue;
    }
    switch (c) {
      case ccSpecialChar:
        if (v == scParagraphMark) {
          endParagraph(13);
        } else if (v == scNoteReference) {
          // The reference character needs a run of its own: the special-character flag in RunExtra
          // must cover neither the text before it nor the text after it.
          CloseRun();
          PutChar(2);
          RunExtra = {sprmCFSpec, 1};
          CloseRun();
          RunExtra.clear();
        } else if (const char16_t ch = specialChar(v, Unicode)) {
          PutChar(ch);
        }
        break;
      case ccWideChar: PutChar(WideCharOfRecord(c, v)); break;
      case ccSectionBreak:
        // At the end of the range the break becomes an ordinary mark, because WriteMainText
        // records the end of the last section itself.
        if (LastOfRange) {
          endParagraph(13);
        } else {
          endParagraph(12);
          SectionEnds.emplace_back(Cp(), Doc.Refs.GetAs<TSection>(v));
        }
        break;
      case ccCellEnd: endParagraph(7); break;
      case ccRowEnd:
        if (const auto* row = Doc.Refs.GetAs<TTableRow>(v)) EndingRow = &WrittenRow(*row, Index);
        endParagraph(7);
        EndingRow = nullptr;
        break;
      case ccPicture:
      case ccObject:
        if (auto* object = Doc.Refs.GetAs<TDocObject>(v)) WritePicture(*object, false);
        break;
      case ccFieldStart:
      case ccFieldEnd:
        if (TField* f = Doc.Refs.GetAs<TField>(v)) FieldMark(f, c == ccFieldStart);
        break;
      default: break;
    }
    k.Next();
  }
  // Reached without a mark when the range stops inside the paragraph or its content has none.
  if (!endWritten) endParagraph(13);
  else if (LastOfRange && Story == wwMain && Fc() > ParStart) {
    // Field ends after the range's last mark get a mark of their own.
    PutChar(13);
    CloseRun();
    ParagraphRun(par, par->ParFormat());
  }
  ++Ctx.ParsWritten;
  UpdateWriterProgress(Ctx);
}

// Adds a paragraph that holds nothing but its mark, formatted like paragraph Index. OutsideTable
// clears the table flag, so that the mark does not count as part of a row.
void TWordWriter::WriteLoneMark(std::int32_t Index, bool OutsideTable) {
  TPar* par = Doc.GetPar(Index);
  // The character format at the paragraph's end.
  TCharFormat fmt = DefaultCharFormat;
  for (TContentCursor k(par->Content); !k.AtEnd(); k.Next())
    if (k.AtRecord() && k.IsFormatRecord()) ApplyFormatRecord(fmt, k.Code(), k.Value());
  CloseRun();
  RunBase = StyleChar(par->ParFormat().StyleIndex);
  CurChar = fmt;
  PutChar(13);
  CloseRun();
  if (!OutsideTable) {
    ParagraphRun(par, par->ParFormat());
    return;
  }
  TParFormat outside = par->ParFormat();
  outside.InTable = 0;
  ParagraphRun(par, outside);
}

void TWordWriter::WriteMainText() {
  const TTextPos& a = Range.StartPos;
  const TTextPos& b = Range.EndPos;
  for (std::int32_t p = a.Par; p <= b.Par; ++p) {
    // A range from paragraph 2, offset 5, to paragraph 4, offset 3, takes paragraph 2 from 5 on,
    // all of paragraph 3 and the first 3 characters of paragraph 4.
    const std::int32_t start = p == a.Par ? a.Offset : 0;
    const std::int32_t end = p == b.Par ? b.Offset : Doc.GetPar(p)->GetLength();
    WriteParagraph(p, start, end, p == b.Par);
  }
  const TPar* last = Doc.GetPar(b.Par);
  const std::uint8_t kind = Ctx.Options.TableSelectionKind;
  const bool toEnd = b.Offset >= last->GetLength();
  if (RangeHasTables && toEnd && IsCellEndPar(Doc, b.Par) && !IsRowEndPar(Doc, b.Par)) {
    // A range that ends with a cell ends with its row, unless columns or the
    // whole table were selected: the row's end mark and a mark after it.
    if (!(Ctx.Options.Flags & soNoRowEndPar) && kind != tskColumns && kind != tskTable) {
      TFragment row;
      GetRowRange(Doc, b.Par, row);
      if (row.EndPos.Par > b.Par && IsRowEndPar(Doc, row.EndPos.Par)) {
        // Only the row's end paragraph is written; cells between the end of the range and that
        // paragraph are left out.
        WriteParagraph(row.EndPos.Par, 0, Doc.GetPar(row.EndPos.Par)->GetLength(), true);
        WriteLoneMark(row.EndPos.Par, true);
      }
    }
  } else if ((Ctx.Options.CopyingSelection || Ctx.Options.SavingSelection) && (kind == tskRows || kind == tskTable) &&
             toEnd) {
    // A selection of whole rows ends with one more paragraph mark.
    WriteLoneMark(b.Par);
  } else if (!Ctx.Options.CopyingSelection && !Ctx.Options.SavingSelection && RangeHasTables && toEnd &&
             IsRowEndPar(Doc, b.Par)) {
    // A document's last mark is its closing mark, never a row's end: other
    // readers leave that mark out and, with it, the last row, so the cells
    // of a table that ends the document would run together.
    WriteLoneMark(b.Par, true);
  }
  CloseOpenFields();
  CloseOpenBookmarks();
  // Taken after the closing calls, so that any characters they write are counted.
  CcpText = Cp();
  SectionEnds.emplace_back(CcpText, Doc.GetSectionOfPar(b.Par));
}

void TWordWriter::WritePages() {
  ChpPages.Finish();
  PapPages.Finish();
  // Read before the padding and the pages are appended to the same stream, as it marks where the
  // text stops.
  const std::uint32_t textEnd = Fc();
  TWordOut w{Word()};
  TWordOut t{Table()};
  // Room for all pages at once.
  Word().reserve(Word().size() + 512 * (ChpPages.Pages().size() + PapPages.Pages().size() + 4));
  // Appends the pages on a 512-byte boundary and lists them in the table stream: n + 1 text
  // positions, then n page numbers. Two pages give three positions and two numbers, 20 bytes.
  // Without pages the entry has length 0.
  auto pagesOf = [&](const TWordPageBuilder& b, std::size_t FcOffset, std::size_t CountOffset) {
    w.PadTo(512);
    const std::uint32_t firstPage = w.Pos() / 512;
    for (const auto& page : b.Pages()) w.Bytes(std::string_view(reinterpret_cast<const char*>(page.Bytes.data()), 512));
    const std::uint32_t fc = t.Pos();
    const auto& pages = b.Pages();
    if (!pages.empty()) {
      t.U32(pages.front().FirstFc);
      for (const auto& page : pages) t.U32(page.LastFc);
      for (std::size_t i = 0; i < pages.size(); ++i) t.U32(firstPage + static_cast<std::uint32_t>(i));
    }
    SetFcLcb(FcOffset, fc, t.Pos() - fc);
    SetFib(CountOffset, static_cast<std::uint32_t>(pages.size()));
  };
  pagesOf(ChpPages, 0xFA, 0x74);
  pagesOf(PapPages, 0x102, 0x80);
  // One LVC page.
  w.PadTo(512);
  const std::uint32_t lvcPage = w.Pos() / 512;
  std::string lvc(512, '\0');
  // A single run spans the whole text, from offset 1536 to textEnd.
  PutWordU32(lvc, 0, 1536);
  PutWordU32(lvc, 4, textEnd);
  lvc[8] = static_cast<char>(0xFE);
  lvc[508] = 2;
  lvc[509] = lvc[510] = lvc[511] = 1;
  w.Bytes(lvc);
  const std::uint32_t fc = t.Pos();
  t.U32(1536);
  t.U32(textEnd);
  t.U32(lvcPage);
  SetFcLcb(0x34A, fc, t.Pos() - fc);
  SetFib(0x8C, 1);
}

void TWordWriter::WriteSections() {
  // The section properties into "WordDocument", then their descriptors.
  std::vector<std::uint32_t> sepxAt;
  const TSection* before = nullptr;
  for (const auto& [cp, section] : SectionEnds) {
    std::string sepx;
    if (section) BuildSepx(*section, before, sepx);
    before = section;
    if (sepx.empty()) {
      // Marks a section without stored properties; its descriptor is still written, keeping sepxAt
      // in step with SectionEnds.
      sepxAt.push_back(0xFFFFFFFF);
      continue;
    }
    TWordOut w{Word()};
    sepxAt.push_back(w.Pos());
    w.U16(static_cast<std::uint32_t>(sepx.size()));
    w.Bytes(sepx);
  }
  TWordOut t{Table()};
  const std::uint32_t fc = t.Pos();
  // The positions come first, one more than there are sections, then a 12-byte descriptor for
  // each. Sections ending at 100 and 250 give 0, 100, 250 and two descriptors, 36 bytes in all.
  t.U32(0);
  for (const auto& end : SectionEnds) t.U32(static_cast<std::uint32_t>(end.first));
  for (const std::uint32_t at : sepxAt) {
    t.U16(0);
    t.U32(at);
    t.U16(0);
    t.U32(0);
  }
  SetFcLcb(0xCA, fc, t.Pos() - fc);
}
