// The Word document reader's frame: the container and its streams, the
// document properties (DOP, associated strings, summary information), the
// piece table, the stories and the conversion of characters into
// paragraphs.
#include "formats/word/WordReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>

#include "core/Exceptions.h"
#include "core/containers/List.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/utils/DateTime.h"
#include "core/utils/Locale.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "files/FileServices.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "formats/word/WordReaderState.h"
#include "platform/nls/CodePages.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/PropertySet.h"

// Loads a Word 6, 95 or 97 binary document into the document model. ReadDoc gets the file's bytes,
// opens the container, checks the header and lends the streams to a TWordReader, whose Run reads
// the tables before the text that depends on them. Text then passes from ReadStories through
// ReadStory and ReadPiece to ReadPieceChunk, which sorts the characters into plain text, special
// records and field instructions. These steps share the open paragraph, the paragraph and
// character states and the bounds of the current piece. A broken layout is thrown as an exception
// and caught in ReadDoc.
void WordLayoutError() { throw EWordLayout{}; }

// ---- shared with the writer ----------------------------------------------------------------

double UnpackDttm(std::uint32_t Dttm) {
  if (Dttm == 0) return 0;
  // Minute takes bits 0-5, hour 6-10, day 11-15, month 16-19 and year 20-28 counted from 1900:
  // 0x06837A9E is 10:30 on 15 March 2004.
  const int minute = static_cast<int>(Dttm & 0x3F), hour = static_cast<int>(Dttm >> 6 & 0x1F);
  const int day = static_cast<int>(Dttm >> 11 & 0x1F), month = static_cast<int>(Dttm >> 16 & 0xF);
  const int year = static_cast<int>(Dttm >> 20 & 0x1FF) + 1900;
  static const int monthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Impossible fields give 0, the value for no date, so one bad stamp does not stop the load.
  // February passes with 29 days here and the leap test below settles it: 29 February 1900 gives
  // 0, that of 2000 is accepted.
  if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || hour > 23 || minute > 59) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return 0;
  return EncodeDateTime(year, month, day, hour, minute);
}

std::uint32_t PackDttm(double DateTime) {
  if (DateTime == 0) return 0;
  int year, month, day, hour, minute, second, msec;
  DecodeDateTime(DateTime, year, month, day, hour, minute, second, msec);
  // Nine bits hold the year, so 1900 to 2411 fit and other years become no date. Seconds are lost,
  // and the top three bits stay 0.
  if (year < 1900 || year > 1900 + 511) return 0;
  return static_cast<std::uint32_t>(minute) | static_cast<std::uint32_t>(hour) << 6 |
         static_cast<std::uint32_t>(day) << 11 | static_cast<std::uint32_t>(month) << 16 |
         static_cast<std::uint32_t>(year - 1900) << 20;
}

const TWordSectionProperties& DefaultWordSectionProperties() {
  static const TWordSectionProperties defaults = [] {
    TWordSectionProperties s;
    // Entries not listed below stay unset, which is why the fill comes first.
    s.fill(FormatUnset);
    s[wsOrientation] = 1;
    // Lengths are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches.
    s[wsPageWidth] = 12240;
    s[wsPageHeight] = 15840;
    s[wsLeft] = s[wsRight] = 1800;
    s[wsTop] = s[wsBottom] = 1440;
    s[wsHeaderDistance] = s[wsFooterDistance] = 720;
    s[wsTitlePage] = 0;
    s[wsHeaderFlags] = 0;
    // Holds the columns beyond the first, so 0 means one column.
    s[wsColumnCount] = 0;
    s[wsBreakKind] = 2;
    s[wsEvenlySpaced] = 1;
    s[wsColumnSpacing] = 720;
    s[wsLineBetween] = 0;
    s[wsPageNumberFormat] = 0;
    s[wsPageNumberStart] = 1;
    s[wsRestartPageNumbers] = 0;
    s[wsEndnotesHere] = 1;
    return s;
  }();
  return defaults;
}

// ---- the reader ------------------------------------------------------------------------------

TWordReader::TWordReader(TLoadContext& Context, TWordBytes WordDocument, TWordBytes Table, TWordBytes Data,
                         const TWordFib& Fib)
    : c(Context), doc(*Context.Doc), word(WordDocument), table(Table), data(Data), fib(Fib), w97(Fib.Word97) {
  firstNotes.fill(FormatUnset);
}

// Runs as well when Run throws, since ReadDoc holds the reader as a local object; the paragraphs
// collected here would otherwise stay unreleased.
TWordReader::~TWordReader() {
  // Text boxes never placed and paragraphs left out go with their fields.
  for (auto& list : textBoxes)
    for (auto& box : list) droppedPars.insert(droppedPars.end(), box.begin(), box.end());
  ReleaseLoadedPars(c, droppedPars);
}

TWordBytes TWordReader::TableBytes(TWordTable T) const {
  // An empty table gives an empty block without a look at its offset, so callers test Size before
  // reading.
  const std::uint32_t length = fib.Length(T);
  if (length == 0) return {};
  return table.Sub(fib.Fc[T], length);
}

std::u16string TWordReader::Widen(const std::string& Bytes) const {
  std::u16string out;
  AnsiToWideCP(Bytes, DefaultCodePage, out);
  return out;
}

void TWordReader::ReadDop() {
  // The buffer starts as zeros, so fields past the end of a short DOP read as 0. The last byte
  // used below is 0x1EF, or 495, inside the 500.
  std::uint8_t dop[500] = {};
  const std::uint32_t length = std::min<std::uint32_t>(500, fib.Length(wtDop));
  if (length > 0) std::memcpy(dop, table.Sub(fib.Fc[wtDop], length).Data, length);
  auto u16 = [&](int at) { return static_cast<std::uint32_t>(dop[at] | dop[at + 1] << 8); };
  auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
  TSection* first = doc.Sections->Get<TSection>(0);
  first->PageParams.FacingPages = dop[0] & 1;
  first->PageParams.MirrorMargins = dop[6] >> 5 & 1;
  // Note settings of the first section; sections take them over unless they
  // set their own.
  const std::uint32_t ftn = u16(2), edn = u16(0x34);
  firstNotes[wsFootnotePosition] = dop[0] >> 5 & 3;
  firstNotes[wsFootnoteRestart] = static_cast<std::int32_t>(ftn & 3);
  // The low two bits are the restart rule and the upper 14 the start number: 21 gives restart 1
  // and start 5. A start of 0 is raised to 1.
  firstNotes[wsFootnoteStart] = std::clamp<std::int32_t>(static_cast<std::int32_t>(ftn >> 2), 1, 16383);
  firstNotes[wsEndnoteRestart] = static_cast<std::int32_t>(edn & 3);
  firstNotes[wsEndnoteStart] = std::clamp<std::int32_t>(static_cast<std::int32_t>(edn >> 2), 1, 16383);
  const std::uint32_t epcWord = u16(0x36);
  // Word 97 keeps each number format in a word of its own near the end of the DOP; older files
  // pack both into four bits each beside the endnote position.
  if (w97) {
    firstNotes[wsFootnoteFormat] = static_cast<std::int32_t>(u16(0x1EC));
    firstNotes[wsEndnoteFormat] = static_cast<std::int32_t>(u16(0x1EE));
  } else {
    firstNotes[wsFootnoteFormat] = static_cast<std::int32_t>(epcWord >> 2 & 0xF);
    firstNotes[wsEndnoteFormat] = static_cast<std::int32_t>(epcWord >> 6 & 0xF);
  }
  // The endnote position is kept apart: 0 end of section, 3 end of document.
  const std::int32_t epc = static_cast<std::int32_t>(epcWord & 3);
  firstNotes[wsEndnotesHere] = FormatUnset;
  first->EndnoteSettings.Position = epc;
  doc.Hyphenation.Auto = dop[5] >> 4 & 1;
  doc.Hyphenation.Capitals = dop[5] >> 3 & 1;
  if (u16(0x0A) != 0) doc.DefaultTabWidth = static_cast<std::int32_t>(u16(0x0A));
  doc.Hyphenation.Zone = static_cast<std::int32_t>(u16(0x0E));
  doc.Hyphenation.ConsecutiveLimit = static_cast<std::int32_t>(u16(0x10));
  doc.NewTextLanguage = static_cast<std::int32_t>(u16(0x12));
  doc.Props.Created = UnpackDttm(u32(0x14));
  doc.Props.LastModified = UnpackDttm(u32(0x18));
  doc.Props.LastPrinted = UnpackDttm(u32(0x1C));
  dopHeaderFlags = dop[1];
  const std::uint32_t view = u16(0x52);
  std::int32_t scale = static_cast<std::int32_t>(view >> 3 & 0x1FF);
  // An absent or absurd zoom falls back to 100 percent, and that covers the 0 of a short DOP.
  if (scale < 10 || scale > 500) scale = 100;
  doc.Zoom = scale;
  static const std::uint8_t modes[4] = {zmFixed, zmWholePage, zmPageWidth, zmTextWidth};
  doc.ZoomMode = modes[view >> 12 & 3];
  // The note settings of the first section.
  for (TNoteSettings* n : {&first->FootnoteSettings, &first->EndnoteSettings}) {
    const bool foot = n == &first->FootnoteSettings;
    // The endnote position was already set from epc above, so it is left alone here.
    if (foot) n->Position = firstNotes[wsFootnotePosition];
    n->NumberingStyle = firstNotes[foot ? wsFootnoteFormat : wsEndnoteFormat];
    n->StartNumber = firstNotes[foot ? wsFootnoteStart : wsEndnoteStart];
    n->Restart = static_cast<std::uint8_t>(firstNotes[foot ? wsFootnoteRestart : wsEndnoteRestart]);
  }
}

void TWordReader::ReadAssociatedStrings() {
  const TWordBytes b = TableBytes(wtSttbfAssoc);
  if (b.Size < 2) return;
  // Word 97: a count and the size of extra data (after 0xFFFF for UTF-16
  // strings); Word 6/95: the table's size in bytes.
  std::uint64_t at = 2;
  // Old tables carry no count; the huge value lets the table's size and the eight targets end the
  // loop.
  std::uint32_t count = 0xFFFFFFFFu, extra = 0;
  bool wide = false;
  if (w97) {
    if (b.U16(0) == 0xFFFF) {
      wide = true;
      count = b.U16(2);
      extra = b.U16(4);
      at = 6;
    } else {
      count = b.U16(0);
      extra = b.U16(2);
      at = 4;
    }
  }
  // The index is the string's place in the table. The first two strings have no target but must
  // still be stepped over to reach the title.
  std::u16string* targets[8] = {nullptr, nullptr, &doc.Props.Title, &doc.Props.Subject, &doc.Props.Keywords,
                                &doc.Props.Comments, &doc.Props.Author, &doc.Props.LastModifiedBy};
  for (std::uint32_t i = 0; i < count && i < 8 && at < b.Size; ++i) {
    std::u16string value;
    if (wide) {
      const std::uint32_t n = b.U16(at);
      const TWordBytes s = b.Sub(at + 2, 2 * std::uint64_t(n));
      for (std::uint32_t k = 0; k < n; ++k) value += static_cast<char16_t>(s.U16(2 * k));
      // A five-character string takes 2 + 10 = 12 bytes here, against 1 + 5 = 6 in the narrow
      // form.
      at += 2 + 2 * std::uint64_t(n);
    } else {
      const std::uint32_t n = b.U8(at);
      const TWordBytes s = b.Sub(at + 1, n);
      value = Widen(std::string(reinterpret_cast<const char*>(s.Data), n));
      at += 1 + std::uint64_t(n);
    }
    at += extra;
    if (targets[i] && !value.empty()) *targets[i] = value;
  }
}

// ---- pieces --------------------------------------------------------------------------------

namespace {

// The two-byte modifier code of a one-modifier piece property (isprm 0-127).
std::uint16_t sprmOfIsprm(std::uint32_t Isprm) {
  // The index follows the numbering of the one-byte modifier codes.
  switch (Isprm) {
    case 4: return 0x2602;
    case 5: return 0x2403;
    case 7: return 0x2405;
    case 8: return 0x2406;
    case 9: return 0x2407;
    case 12: return 0x260A;
    case 14: return 0x240C;
    case 24: return 0x2416;
    case 25: return 0x2417;
    case 44: return 0x242A;
    case 51: return 0x2431;
    case 65: return 0x0800;
    case 66: return 0x0801;
    case 67: return 0x0802;
    case 71: return 0x0806;
    case 75: return 0x080A;
    case 94: return 0x2A3E;
    case 98: return 0x2A42;
    case 104: return 0x2A48;
    case 117: return 0x0855;
    case 118: return 0x0856;
    // Eight neighbouring indexes map to consecutive codes: 87 gives 0x0835 + 2 = 0x0837. The
    // result 0 means no counterpart, and ApplyPieceModifiers then applies nothing.
    default: return Isprm >= 85 && Isprm <= 92 ? static_cast<std::uint16_t>(0x0835 + (Isprm - 85)) : 0;
  }
}

}  // namespace

void TWordReader::ReadPieces() {
  pieces.clear();
  prcs.clear();
  if (!fib.Complex() && !w97) {
    // One 8-bit piece from fcMin.
    TWordPiece p;
    p.CpStart = 0;
    p.CpEnd = std::int64_t{fib.Ccp[wsMain] > 0 ? fib.Ccp[wsMain] : 0} + (fib.Ccp[wsFootnotes] > 0 ? fib.Ccp[wsFootnotes] : 0) +
              (fib.Ccp[wsHeaders] > 0 ? fib.Ccp[wsHeaders] : 0) + (fib.Ccp[wsEndnotes] > 0 ? fib.Ccp[wsEndnotes] : 0);
    // Annotations, text boxes and header text boxes follow in the same run.
    p.CpEnd = fib.StoryStart(WordStoryCount);
    p.Fc = fib.FcMin;
    p.Compressed = true;
    pieces.push_back(p);
    return;
  }
  const TWordBytes clx = TableBytes(wtClx);
  std::uint64_t at = 0;
  while (at < clx.Size) {
    const std::uint8_t clxt = clx.U8(at);
    if (clxt == 1) {
      const std::uint32_t size = clx.U16(at + 1);
      // The order counts: a piece refers to these lists by index. They are views into the table
      // stream, not copies.
      prcs.push_back(clx.Sub(at + 3, size));
      at += 3 + std::uint64_t(size);
      continue;
    }
    if (clxt != 2) return;
    const std::uint32_t lcb = clx.U32(at + 1);
    const TWordBytes plc = clx.Sub(at + 5, lcb);
    if (lcb < 4) return;
    // The table holds n + 1 positions of 4 bytes and then n descriptors of 8, so 40 bytes make (40
    // - 4) / 12 = 3 pieces, whose descriptors start at byte 16.
    const std::uint64_t n = (std::uint64_t(lcb) - 4) / 12;
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint64_t pcdAt = 4 * (n + 1) + 8 * i;
      if (!plc.Has(pcdAt, 8)) break;
      TWordPiece p;
      p.CpStart = plc.S32(4 * i);
      p.CpEnd = plc.S32(4 * (i + 1));
      std::uint32_t fc = plc.U32(pcdAt + 2);
      p.Prm = plc.U16(pcdAt + 6);
      // Bit 30 marks 8-bit text, whose offset is stored doubled: 0x40000800 leads to byte 0x400.
      if (fc & 0x40000000u) {
        p.Compressed = true;
        p.Fc = (fc & ~0x40000000u) / 2;
      } else {
        // Before Word 97 text has one byte per character even without the bit.
        p.Compressed = !w97;
        p.Fc = fc;
      }
      // Empty or backward pieces are dropped, so that later code can count on CpStart lying before
      // CpEnd.
      if (p.CpStart < 0 || p.CpEnd <= p.CpStart) continue;
      pieces.push_back(p);
    }
    return;
  }
}

void TWordReader::ApplyPieceModifiers(bool Paragraph, bool Character) {
  const std::uint16_t prm = currentPiece ? currentPiece->Prm : 0;
  if (prm == 0) return;
  std::uint8_t one[4];
  TWordBytes grpprl;
  // An odd value is an index into prcs: 5 means list 2. An even one holds a single modifier, with
  // its number in bits 1-7 and the operand in the high byte: 0x010A is modifier 5 with operand 1,
  // written out as code 0x2403 for Word 97.
  if (prm & 1) {
    const std::uint32_t index = prm >> 1;
    if (index >= prcs.size()) return;
    grpprl = prcs[index];
  } else {
    const std::uint32_t isprm = (prm >> 1) & 0x7F;
    const std::uint8_t operand = static_cast<std::uint8_t>(prm >> 8);
    if (w97) {
      const std::uint16_t code = sprmOfIsprm(isprm);
      if (code == 0) return;
      one[0] = static_cast<std::uint8_t>(code);
      one[1] = static_cast<std::uint8_t>(code >> 8);
      one[2] = operand;
      one[3] = 0;
      // The block points into the local array, so it must not be kept past this call.
      grpprl = {one, 4};
    } else {
      one[0] = static_cast<std::uint8_t>(isprm);
      one[1] = operand;
      one[2] = one[3] = 0;
      grpprl = {one, 3};
    }
  }
  // Raised for just these two calls, so modifiers applied from elsewhere are not taken for the
  // piece's.
  pieceModifiers = true;
  if (Paragraph) ApplyParModifiers(grpprl, parState, false);
  if (Character) ApplyCharModifiers(grpprl, charState, nullptr);
  pieceModifiers = false;
}

// ---- stories ---------------------------------------------------------------------------------

bool TWordReader::FlatBreaks() const {
  // Where sections cannot be kept, ConvertChar turns section, page and column breaks into line
  // breaks; text inside a table counts too.
  return doc.Flag(mfNoSectionStructure) || doc.Flag(mfNoSectionsInTable) || parState.Format.InTable == 1;
}

void TWordReader::AppendRecord(std::uint8_t Code, std::int32_t Value) { AppendContentRecord(par->Content, Code, Value); }

// Content holds the records and the char text one byte per character; both must grow together,
// since FinishMainText addresses the last character in either.
void TWordReader::AppendSpecial(std::uint8_t Kind) {
  AppendContentRecord(par->Content, ccSpecialChar, Kind);
  par->EditCharText().AppendByte(Kind);
}

void TWordReader::AppendWide(char16_t Ch) {
  AppendContentRecord(par->Content, ccWideChar, Ch);
  par->EditCharText().AppendByte(ctWideChar);
}

void TWordReader::AppendText(const char* Bytes, std::int32_t Count) {
  par->Content.Append(Bytes, Count);
  par->EditCharText().Append(Bytes, Count);
}

namespace {

// A finished paragraph keeps no spare room: a long document of short
// paragraphs would otherwise hold almost twice its text.
void fitToSize(TMemory& m) {
  if (m.Size == 0 || m.Capacity == m.Size) return;
  // Detach gives up the block, so its size is saved first. If realloc fails the old block is still
  // valid and goes back in, which makes the shrinking optional.
  const std::int32_t size = m.Size;
  void* block = m.Detach();
  void* smaller = std::realloc(block, static_cast<std::size_t>(size));
  m.Attach(smaller ? smaller : block, size);
}

}  // namespace

void TWordReader::NewParagraph() {
  if (par) {
    fitToSize(par->Content);
    fitToSize(par->EditCharText());
  }
  // The last entry of doc.Pars is the paragraph still open for text, which is why the counts in
  // ReadStories subtract one.
  par = AllocPar(&doc, &doc.Refs);
  doc.Pars->Add(par);
  c.CurrentPar = par;
  lastWritten = c.DefaultCharFormat;
  if (c.ShowProgress && FileServices().SetProgress) FileServices().SetProgress(currentCp);
}

void TWordReader::NestedCellEnd(std::int64_t Cp) {
  // The model keeps one level of tables: each row of a table inside a cell
  // stays one line of the outer cell, its cells apart by tabs. The row's
  // own mark (an empty paragraph after its last cell) ends the line.
  bool rowEnds = false;
  // Looks one character ahead for the row's mark. With the piece at byte 1000 from position 10 and
  // two bytes per character, position 15 lies at 1010. At the end of the piece there is no look
  // ahead and a tab is written.
  if (Cp + 1 < pieceTo) {
    const std::uint64_t fc = pieceFc0 + std::uint64_t(Cp + 1 - pieceFrom) * pieceWidth;
    if (LookupPar(fc)) LookupChar(fc, true);
    rowEnds = parState.InnerTtp;
  }
  if (!rowEnds) AppendSpecial(scTab);
  WriteCharFormat();
}

void TWordReader::EndParagraph(std::int64_t NextCp) {
  // A paragraph outside the tables ends the table read before it.
  if (parState.Format.InTable != 1) EndTable();
  // The paragraph began in an earlier piece, and the format at its mark decides, not the one at
  // its start.
  if (parCrossesPiece) {
    par->SetParFormat(parState.Format);
    parCrossesPiece = false;
  }
  NewParagraph();
  // The formatting of the next paragraph, when the piece goes on.
  if (NextCp < pieceTo) {
    // At the end of a piece this is left to ReadPiece, which looks up the next piece's formatting
    // itself.
    const std::uint64_t fc = pieceFc0 + std::uint64_t(NextCp - pieceFrom) * pieceWidth;
    if (LookupPar(fc)) {
      LookupChar(fc, true);
    }
  }
  par->SetParFormat(parState.Format);
  WriteCharFormat();
}

bool TWordReader::IsSectionBoundary(std::int64_t Cp) const {
  // The table has one position more than it has sections. Position 0 opens the first section and
  // ends none, so the search starts at 1.
  for (std::uint32_t i = 1; i <= sed.Count; ++i)
    if (sed.Cp(i) == Cp) return true;
  return false;
}

void TWordReader::ConvertChar(char16_t Ch, std::int64_t Cp) {
  switch (Ch) {
    case 13:
      if (parState.InnerCell && !parState.InnerTtp && parState.Format.InTable == 1 && !doc.Flag(mfTablesExcluded)) {
        NestedCellEnd(Cp);
        return;
      }
      AppendSpecial(scParagraphMark);
      EndParagraph(Cp + 1);
      return;
    case 9: AppendSpecial(scTab); return;
    case 11: AppendSpecial(scLineBreak); return;
    case 12:
      // Character 12 stands for a section end and for a page break; it ends a section when the
      // next position, Cp + 1, is in the section table.
      if (story == wsMain && !FlatBreaks() && IsSectionBoundary(Cp + 1)) {
        SectionBreak(Cp);
        return;
      }
      AppendSpecial(FlatBreaks() ? scLineBreak : scPageBreak);
      return;
    case 14: AppendSpecial(FlatBreaks() ? scLineBreak : scColumnBreak); return;
    case 30: AppendSpecial(scNonBreakingHyphen); return;
    case 31: AppendSpecial(scOptionalHyphen); return;
    case 150: AppendSpecial(scEnDash); return;
    case 151: AppendSpecial(scEmDash); return;
    case 160: AppendSpecial(scNonBreakingSpace); return;
    case 7: CellMark(Cp); return;
    default: return;
  }
}

void TWordReader::SectionBreak(std::int64_t Cp) {
  TSection* ended = doc.Sections->Get<TSection>(doc.Sections->Count - 1);
  // The break refers to the section it ends, fetched while that one is still last in the list. Its
  // properties are applied after the following section has been added.
  AppendContentRecord(par->Content, ccSectionBreak, doc.Refs.IdOf(ended));
  par->EditCharText().AppendByte(ctSectionBreak);
  auto* next = new TSection(&doc);
  next->SetDefaults();
  doc.Refs.Add(next);
  doc.Sections->Add(next);
  doc.SectionsByStart->Add(next);
  ApplySection(*ended, Cp, false);
  EndParagraph(Cp + 1);
}

void TWordReader::ReadPiece(const TWordPiece& Piece, std::int64_t From, std::int64_t To) {
  currentPiece = &Piece;
  pieceWidth = Piece.Compressed ? 1 : 2;
  pieceFrom = From;
  pieceTo = To;
  // From may lie inside the piece: with Fc 2048, CpStart 40, From 100 and two bytes per character
  // the text starts at 2048 + 120 = 2168.
  pieceFc0 = Piece.Fc + std::uint64_t(From - Piece.CpStart) * pieceWidth;
  word.Need(pieceFc0, std::uint64_t(To - From) * pieceWidth);
  // 2. The formatting at the piece's start.
  ResetStates();
  LookupPar(pieceFc0, true);
  LookupChar(pieceFc0, true);
  // 4.
  if (par->GetLength() == 0) par->SetParFormat(parState.Format);
  else parCrossesPiece = true;
  bool first = true;
  // The text is converted a part at a time.
  constexpr std::int64_t chunk = 65536;
  for (std::int64_t at = From; at < To; at += chunk) {
    ReadPieceChunk(at, std::min(To, at + chunk), first);
    first = false;
  }
  // Cleared because it points to the caller's piece; ApplyPieceModifiers treats null as no
  // modifier.
  currentPiece = nullptr;
}

void TWordReader::ReadPieceChunk(std::int64_t From, std::int64_t To, bool First) {
  const TWordPiece& piece = *currentPiece;
  const std::uint64_t count = static_cast<std::uint64_t>(To - From);
  const std::uint64_t fc0 = pieceFc0 + std::uint64_t(From - pieceFrom) * pieceWidth;
  const TWordBytes bytes = word.Sub(fc0, count * pieceWidth);
  // 3. The runs of one code page.
  runEnds.clear();
  runCodePages.clear();
  narrowText.resize(count);
  if (piece.Compressed) {
    std::memcpy(narrowText.data(), bytes.Data, count);
    runEnds.push_back(static_cast<std::int32_t>(count));
    runCodePages.push_back(DefaultCodePage);
    wideText.clear();
  } else {
    wideText.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
      wideText[i] = static_cast<char16_t>(bytes.Data[2 * i] | bytes.Data[2 * i + 1] << 8);
    splitEnds.Clear();
    splitPages.Clear();
    // Fills narrowText with a byte per character and lists where the code page changes; run ends
    // are exclusive indexes into this chunk.
    SplitTextByCodePage(wideText.data(), narrowText.data(), static_cast<std::int32_t>(count), splitEnds, splitPages);
    for (std::int32_t k = 0; k < splitEnds.Count; ++k) {
      runEnds.push_back(static_cast<std::int32_t>(splitEnds.GetInt(k)));
      runCodePages.push_back(static_cast<std::uint32_t>(splitPages.GetInt(k)));
    }
  }
  std::size_t run = 0;
  const std::uint32_t firstPage = runCodePages.empty() ? DefaultCodePage : runCodePages[0];
  if (First || firstPage != currentCodePage) {
    currentCodePage = firstPage;
    runHasCodePage = currentCodePage != NoCodePage;
    WriteCharFormat();
  }
  const std::int64_t n = static_cast<std::int64_t>(count);
  std::int64_t i = 0;
  while (i < n) {
    const std::int64_t cp = From + i;
    currentCp = cp;
    while (run + 1 < runEnds.size() && i >= runEnds[run]) {
      ++run;
      currentCodePage = runCodePages[run];
      runHasCodePage = currentCodePage != NoCodePage;
      WriteCharFormat();
    }
    const std::uint64_t fc = fc0 + std::uint64_t(i) * pieceWidth;
    // Formatting runs are bounded by file offsets, not character positions, so the test uses fc.
    if (fc < chpCursor.RunStart || fc >= chpCursor.RunEnd) {
      if (LookupChar(fc, false)) WriteCharFormat();
    }
    if (cp >= nextEvent) HandleEvents(cp);
    const char16_t ch = piece.Compressed ? static_cast<std::uint8_t>(narrowText[static_cast<std::size_t>(i)])
                                         : wideText[static_cast<std::size_t>(i)];
    const auto b = static_cast<std::uint8_t>(narrowText[static_cast<std::size_t>(i)]);
    // Deleted text is dropped, but a deleted section mark is still converted, or the section that
    // ends there would run into the next.
    if (charState.Deleted && !(ch == 12 && IsSectionBoundary(cp + 1))) {
      ++i;
      continue;
    }
    if (charState.Special) {
      HandleSpecial(ch, cp);
      ++i;
      continue;
    }
    if (skipToSeparator) {
      if (ch == 20 || ch == 21) skipToSeparator = false;
      ++i;
      continue;
    }
    if (!fieldStack.empty() && InInstruction()) {
      CollectInstruction(piece.Compressed ? AnsiCharToWide(b) : ch);
      ++i;
      continue;
    }
    // A 19 without the special attribute opens no field; what follows is skipped up to and
    // including the next 20 or 21.
    if (ch == 19) {
      skipToSeparator = true;
      ++i;
      continue;
    }
    if (!runHasCodePage) {
      if (ch < 32) {
        ConvertChar(ch, cp);
      } else {
        // No code page has this character: it becomes a special record if it has a kind, 255
        // meaning none, else a wide-character record.
        const std::uint8_t kind = GetSpecialCharKind(ch);
        if (kind != 255) AppendSpecial(kind);
        else AppendWide(ch);
      }
      ++i;
      continue;
    }
    if (b >= 32 && b != 150 && b != 151 && b != 160) {
      // Plain text up to the next event, code-page run, formatting run or special byte.
      std::int64_t limit = std::min<std::int64_t>(n, runEnds[run]);
      if (nextEvent - From < limit) limit = nextEvent - From;
      const std::uint64_t runEndFc = chpCursor.RunEnd;
      // The distance in bytes is rounded up to characters: 5 bytes left at two per character give
      // (5 + 1) / 2 = 3.
      if (runEndFc > fc)
        limit = std::min<std::int64_t>(limit, i + static_cast<std::int64_t>((runEndFc - fc + pieceWidth - 1) / pieceWidth));
      std::int64_t j = i + 1;
      while (j < limit) {
        const auto bj = static_cast<std::uint8_t>(narrowText[static_cast<std::size_t>(j)]);
        if (bj < 32 || bj == 150 || bj == 151 || bj == 160) break;
        ++j;
      }
      AppendText(narrowText.data() + i, static_cast<std::int32_t>(j - i));
      i = j;
      continue;
    }
    // Dashes and the hard space go by their code-page byte, so U+2013 arrives as 150; for control
    // codes the original character is passed.
    ConvertChar(piece.Compressed || b >= 32 ? b : ch, cp);
    ++i;
  }
}

char16_t TWordReader::AnsiCharToWide(std::uint8_t B) const {
  if (B < 0x80) return B;
  std::u16string w;
  // Bytes from 0x80 up depend on the current run's code page, with the default standing in when
  // there is none; an empty conversion keeps the byte's value.
  AnsiToWideCP(std::string_view(reinterpret_cast<const char*>(&B), 1), currentCodePage == NoCodePage ? DefaultCodePage : currentCodePage, w);
  return w.empty() ? char16_t(B) : w[0];
}

void TWordReader::ReadStory(int Story) {
  story = Story;
  storyStart = fib.StoryStart(Story);
  const std::int64_t length = fib.Ccp[Story] > 0 ? fib.Ccp[Story] : 0;
  storyEnd = storyStart + length;
  if (Story != wsMain && length > 0) --storyEnd;  // the story's closing mark
  std::int64_t from = storyStart;
  // The first header entry says where the texts begin; what comes before it is not read.
  if (Story == wsHeaders && !hddCps.empty()) from = storyStart + std::max(0, hddCps[0]);
  LoadFieldPlc();
  fieldStack.clear();
  skipToSeparator = false;
  StartCursors(from);
  ComputeNextEvent(from);
  for (const TWordPiece& p : pieces) {
    // The overlap of piece and story is read: a piece 0-500 and a story 300-400 give 300 to 400,
    // and one piece can serve several stories.
    const std::int64_t a = std::max(p.CpStart, from), b = std::min(p.CpEnd, storyEnd);
    if (a >= b) continue;
    ReadPiece(p, a, b);
  }
  // Entries at the story's end (the last note text, header or text box ends).
  currentCp = storyEnd;
  if (nextEvent <= storyEnd) HandleEvents(storyEnd);
  CloseStoryFields();
  EndTable();
}

void TWordReader::ReadStories() {
  const bool storyContent = doc.Flag(mfNoSectionStructure);
  // Text boxes are read first and wait until the text that holds them is read; the main text comes
  // before the notes it refers to.
  const int order[] = {wsTextBoxes, wsHeaderTextBoxes, wsMain, wsFootnotes, wsEndnotes, wsHeaders};
  par = c.CurrentPar;
  // The first paragraph, like every later one, starts from the default format.
  lastWritten = c.DefaultCharFormat;
  for (int s : order) {
    if (storyContent && s != wsMain && s != wsTextBoxes && s != wsHeaderTextBoxes) continue;
    if (s != wsMain && fib.Ccp[s] <= 0) continue;
    // Notes and headers are read with the exclusion of tables lifted; the old flag is put back
    // afterwards.
    const bool noTablesBefore = doc.Flag(mfTablesExcluded);
    // Text boxes keep their tables: placed outside a table they stay tables.
    if (s != wsMain && s != wsTextBoxes && s != wsHeaderTextBoxes) doc.SetFlag(mfTablesExcluded, false);
    // The index of the open paragraph at the start: with 5 paragraphs before the story and 8 after
    // it, 7 - 4 = 3 were made.
    const std::int32_t first = doc.Pars->Count - 1;
    ReadStory(s);
    doc.SetFlag(mfTablesExcluded, noTablesBefore);
    if ((s == wsFootnotes || s == wsEndnotes) && par->GetLength() == 0 && doc.Pars->Count - 2 >= first)
      DropParagraphAfterLastNote();
    if (s == wsTextBoxes || s == wsHeaderTextBoxes) {
      // What is left of the story is not a text box.
      TakeTextBox(s == wsTextBoxes ? 0 : 1, false);
      continue;
    }
    if (par->GetLength() > 0) NewParagraph();
    const std::int32_t made = doc.Pars->Count - 1 - first;
    if (s == wsMain) {
      // The main text has at least one paragraph of its own.
      if (doc.Pars->Count == 1) {
        AppendSpecial(scParagraphMark);
        NewParagraph();
      }
      FinishMainText();
      doc.StoryParCounts[0] = doc.Pars->Count - 1;
    } else {
      doc.StoryParCounts[s == wsFootnotes ? 1 : s == wsEndnotes ? 2 : 3] = made;
    }
  }
}

// A note story whose last paragraph is empty: the paragraph before it goes
// unless the last note's text ends there (a paragraph after every note).
void TWordReader::DropParagraphAfterLastNote() {
  TPar* before = doc.GetPar(doc.Pars->Count - 2);
  TContentCursor end(before->Content, before->Content.Size);
  if (end.Prev() && end.AtRecord() && end.Code() == ccFieldEnd)
    if (const auto* f = doc.Refs.GetAs<TField>(end.Value()); f && f->Kind == FieldKindNoteText) return;
  doc.Pars->DeleteAt(doc.Pars->Count - 2);
  droppedPars.push_back(before);
}

void TWordReader::FinishMainText() {
  // A document that ends with a section break does not end with an empty section.
  if (doc.Pars->Count >= 2 && par->GetLength() == 0) {
    TPar* before = doc.GetPar(doc.Pars->Count - 2);
    const std::int32_t len = before->CharText().Size;
    if (len > 0 && static_cast<std::uint8_t>(before->CharText().Data[len - 1]) == ctSectionBreak &&
        doc.Sections->Count > 1) {
      // The section break becomes an ordinary paragraph mark, in the records and the char text
      // alike, since the two must agree.
      const std::int32_t pos = LastCharRecordPos(before->Content);
      ReplaceContentRecord(before->Content, pos, ccSpecialChar, scParagraphMark);
      before->EditCharText().Data[len - 1] = static_cast<char>(scParagraphMark);
      TSection* last = doc.Sections->Get<TSection>(doc.Sections->Count - 1);
      doc.Sections->DeleteAt(doc.Sections->Count - 1);
      doc.SectionsByStart->RemoveItem(last);
      // The section leaves both lists and the references before it is deleted; IdOf needs the
      // living object.
      doc.Refs.Remove(doc.Refs.IdOf(last));
      delete last;
      if (fib.Ccp[wsHeaders] > 0) NormalizeHeaders();
      // The section that is now last got its properties in SectionBreak, so the call below is
      // skipped.
      return;
    }
  }
  // The last section has no break character to trigger SectionBreak, so its properties are applied
  // here.
  ApplySection(*doc.Sections->Get<TSection>(doc.Sections->Count - 1), 0, true);
  if (fib.Ccp[wsHeaders] > 0) NormalizeHeaders();
}

// ---- the entry ----------------------------------------------------------------------------

namespace {

// The streams of a compound file: in place when their sectors follow each
// other, else read whole. A stream whose chain breaks off in a damaged file
// is read as far as the chain goes, the rest as zeros; what was lost is
// told once the document is read.
struct TWordStreams {
  // The views point into these strings or into the file's image, so both must outlive the reader
  // and the strings must not change after readStream.
  std::string Word, Table, Data;
  std::string_view WordView, TableView, DataView;
  std::vector<std::string> Lost;  // what could not be read, for the message
};

void readStream(const TCompoundStream& Stream, std::string& Copy, std::string_view& View) {
  if (auto v = Stream.View()) {
    View = *v;
    return;
  }
  Copy = Stream.Lost() ? Stream.ReadWithGaps() : Stream.ReadAll();
  if (Copy.size() != Stream.Size()) WordLayoutError();
  View = Copy;
}

// A stream by name, recovered when its chain is damaged; What names its
// content in the message about lost parts.
std::optional<TCompoundStream> openStream(const TCompoundFile& File, std::u16string_view Name, const char* What,
                                          TWordStreams& Out) {
  // A missing stream gives an empty result, and the caller decides whether that is fatal: it is
  // for text and tables, not for pictures.
  auto stream = File.RecoverStream(CompoundRoot, Name);
  if (stream && stream->Lost())
    Out.Lost.push_back(FormatMessage("%d of %d bytes of %s", static_cast<int>(std::min<std::uint64_t>(stream->Lost(), INT32_MAX)),
                                     static_cast<int>(std::min<std::uint64_t>(stream->Size(), INT32_MAX)), What));
  return stream;
}

void readStreams(const TCompoundFile& File, const TWordFib& Fib, TWordStreams& Out) {
  auto word = openStream(File, u"WordDocument", "the text", Out);
  if (!word) WordLayoutError();
  readStream(*word, Out.Word, Out.WordView);
  // Word 97 names one of two table streams in its header; older files keep the tables in the main
  // stream, which ReadDoc then passes for both.
  if (Fib.Word97) {
    auto table = openStream(File, Fib.WhichTableStream() ? u"1Table" : u"0Table", "the formatting tables", Out);
    if (!table) WordLayoutError();
    readStream(*table, Out.Table, Out.TableView);
    if (auto data = openStream(File, u"Data", "the pictures", Out)) readStream(*data, Out.Data, Out.DataView);
  }
}

void applySummaryInformation(const TSummaryInformation& info, TDoc& Doc) {
  if (!info.HasCodePage) return;
  const std::uint16_t cp = info.CodePage;
  // Strings in other code pages are ignored, and the properties keep what ReadAssociatedStrings
  // found.
  if (!((cp >= 1250 && cp <= 1257) || cp == 65001)) return;
  const std::pair<std::uint32_t, std::u16string*> targets[] = {
      {PIDSI_TITLE, &Doc.Props.Title},       {PIDSI_SUBJECT, &Doc.Props.Subject},
      {PIDSI_AUTHOR, &Doc.Props.Author},     {PIDSI_KEYWORDS, &Doc.Props.Keywords},
      {PIDSI_COMMENTS, &Doc.Props.Comments}, {PIDSI_LASTAUTHOR, &Doc.Props.LastModifiedBy}};
  for (const auto& [id, target] : targets) {
    auto it = info.Strings.find(id);
    if (it == info.Strings.end()) continue;
    std::u16string value;
    if (cp == 65001) Utf8ToWide(it->second, value);
    else AnsiToWideCP(it->second, cp, value);
    *target = value;
  }
}

void showError(TLoadContext& c) {
  if (!c.Options->FromMemory)
    ShowMessageBox(FormatMessage("Error opening document \"%s\".", c.Options->FileName), mkError, mbOKOnly);
}

}  // namespace

void TWordReader::Run(const TSummaryInformation* Summary) {
  // 2.-3. (the streams are open)
  ReadDop();
  if (doc.NoTextContent) return;
  // 5.
  ReadEventTables();
  // 6.-7.
  ReadFonts();
  if (w97) ReadLists();
  // 8.
  ReadAssociatedStrings();
  // Comes after the associated strings, so the summary's values win.
  if (w97 && Summary) applySummaryInformation(*Summary, doc);
  // 9.-10.
  ReadStyles();
  ReadBtes();
  sed.Set(TableBytes(wtPlcfsed), 12);
  ReadPieces();
  // 11.
  if (c.ShowProgress && FileServices().BeginProgress) {
    const std::int64_t total = std::int64_t{fib.Ccp[wsMain]} + fib.Ccp[wsFootnotes] + fib.Ccp[wsHeaders] + fib.Ccp[wsEndnotes];
    FileServices().BeginProgress(std::max<std::int64_t>(total, 1),
                                 FormatMessage("Loading document \"%s\" ...", ShortFileName(c.Options->FileName)));
  }
  // 12.
  ReadStories();
}

bool ReadDoc(TLoadContext& c) {
  std::unique_ptr<char[]> own;
  std::string_view image;
  if (c.Options->FromMemory) {
    image = std::string_view(reinterpret_cast<const char*>(c.Buffer), static_cast<std::size_t>(std::max(0, c.Limit)));
  } else {
    // Not zeroed first: every byte is read from the file.
    own.reset(new (std::nothrow) char[static_cast<std::size_t>(std::max<std::int64_t>(c.FileSize, 1))]);
    if (!own) {
      showError(c);
      return false;
    }
    std::int64_t done = 0;
    while (done < c.FileSize) {
      // pread leaves the file position alone. A short read goes round again, an interrupted one is
      // retried, and 0 means the file ended before FileSize.
      const ssize_t n = ::pread(c.FileHandle, own.get() + done, static_cast<std::size_t>(c.FileSize - done), done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        showError(c);
        return false;
      }
      done += n;
    }
    image = std::string_view(own.get(), static_cast<std::size_t>(c.FileSize));
  }
  bool ok = false;
  try {
    auto file = std::make_unique<TCompoundFile>();
    if (!file->Open(image)) WordLayoutError();
    auto stream = file->RecoverStream(CompoundRoot, u"WordDocument");
    if (!stream) WordLayoutError();
    std::string head(std::min<std::uint64_t>(stream->Size(), WordFibSize), '\0');
    if (!stream->ReadAt(0, head.data(), head.size())) WordLayoutError();
    TWordFib fib;
    if (!ParseWordFib(head, fib)) WordLayoutError();
    // 1. Encrypted documents are refused.
    if (fib.Encrypted()) {
      if (!c.Options->FromMemory)
        ShowMessageBox(FormatMessage("Document \"%s\" cannot be opened because Quillora does not support MS Word "
                                     "encrypted documents.",
                                     c.Options->FileName),
                       mkInformation, mbOKOnly);
      CloseOpenFields(c);
      return false;
    }
    auto streams = std::make_unique<TWordStreams>();
    readStreams(*file, fib, *streams);
    TSummaryInformation summary;
    const bool hasSummary = fib.Word97 && ReadSummaryInformation(*file, summary);
    // The stream exists but could not be read; a document that has no summary at all loses nothing
    // and is not reported.
    if (fib.Word97 && !hasSummary && file->RecoverStream(CompoundRoot, u"\x0005SummaryInformation"))
      streams->Lost.push_back("the document properties");
    // The views refer to the image or to copies, not to the container object, so that can go
    // before the text is converted.
    file.reset();
    // The file's bytes stay while streams are read in place.
    auto bytesOf = [](std::string_view s) {
      return TWordBytes{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    };
    const TWordBytes word = bytesOf(streams->WordView);
    TWordReader reader(c, word, fib.Word97 ? bytesOf(streams->TableView) : word, bytesOf(streams->DataView), fib);
    reader.Run(hasSummary ? &summary : nullptr);
    ok = true;
    // A damaged file: the document holds what could be read, and says what not.
    if (!streams->Lost.empty() && !c.Options->FromMemory) {
      std::string lost;
      for (const std::string& part : streams->Lost) lost += (lost.empty() ? "" : ", ") + part;
      ShowMessageBox(FormatMessage("Document \"%s\" is damaged: %s could not be read.", c.Options->FileName, lost),
                     mkWarning, mbOKOnly);
    }
  } catch (const EWordLayout&) {
    showError(c);
  } catch (const std::bad_alloc&) {
    showError(c);
  } catch (const EQuilloraError&) {
    showError(c);
  }
  // End, whatever happened: the fields still open are closed.
  CloseOpenFields(c);
  // After an exception the document may be half filled, and false tells the caller so.
  return ok;
}
