// Fields, bookmarks, notes and headers of the Word 97 writer: the marks in
// the text, the stories of note texts and of headers and footers, and the
// tables that find them again (field, bookmark, note and header PLCs).
#include <algorithm>

#include "core/containers/PooledList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/RecordScan.h"
#include "document/model/Section.h"
#include "formats/word/WordWriterState.h"

namespace {

constexpr std::int32_t istdFootnoteReference = 11, istdEndnoteReference = 12;

// The slot in FieldPlcs for a story. These numbers must agree with the order of fcOffsets and
// lengths in WriteFieldTables, or a story's fields would land in another story's table.
int fieldStoryOf(int Story) {
  switch (Story) {
    case wwFootnotes: return 2;
    case wwHeaders: return 1;
    case wwEndnotes: return 3;
    default: return 0;
  }
}

}  // namespace

// Has to run before PutChar writes the mark, while Cp() is still the mark's own position. Ch goes
// in the low byte and Type in the high one: an end mark's 0x95 and 0x80 give 0x8095.
void TWordWriter::AddFieldEntry(std::uint8_t Ch, std::uint8_t Type) {
  const auto cp = static_cast<std::int32_t>(Cp() - StoryStart);
  FieldPlcs[fieldStoryOf(Story)].emplace_back(cp, static_cast<std::uint16_t>(Ch | Type << 8));
}

void TWordWriter::FieldMark(TField* F, bool Start) {
  switch (F->Kind) {
    case FieldKindCode: {
      const bool index = F->FieldType == FieldTypeIndexEntry;
      // Ends the preceding text's run so that the mark gets a run of its own. RunExtra has to be
      // set by the time CloseRun ends that run, and is cleared afterwards so that it doesn't reach
      // the next one.
      CloseRun();
      if (Start) {
        // An index entry has no table entries and no separator, and its marks and instruction
        // carry the vanish property instead.
        if (!index) AddFieldEntry(0x13, F->FieldType);
        PutChar(19);
        RunExtra = {sprmCFSpec, 1};
        if (index) RunExtra.insert(RunExtra.end(), {sprmCFFldVanish, 1});
        CloseRun();
        RunExtra.clear();
        if (index) RunExtra = {sprmCFFldVanish, 1};
        PutChar(' ');
        for (const char16_t ch : F->Instruction) PutChar(Unicode || ch < 128 ? ch : u'?');
        PutChar(' ');
        CloseRun();
        RunExtra.clear();
        if (!index) {
          AddFieldEntry(0x94, 0xFF);
          PutChar(20);
          RunExtra = {sprmCFSpec, 1};
          CloseRun();
          RunExtra.clear();
        }
        OpenFields.push_back(F);
      } else {
        // A field whose start was not written, or that CloseOpenFields has already ended, must not
        // get a second end mark.
        if (std::find(OpenFields.begin(), OpenFields.end(), F) == OpenFields.end()) return;
        std::erase(OpenFields, F);
        if (!index) AddFieldEntry(0x95, 0x80);
        PutChar(21);
        RunExtra = {sprmCFSpec, 1};
        if (index) RunExtra.insert(RunExtra.end(), {sprmCFFldVanish, 1});
        CloseRun();
        RunExtra.clear();
      }
      return;
    }
    case FieldKindBookmark:
      if (F->IsPrivateBookmark()) return;
      if (Start) {
        // A header or footer shared by several sections is written once per
        // section; its bookmarks go into the file once.
        if (Story == wwHeaders && !HeaderBookmarks.insert(F).second) return;
        // Cp() is kept absolute here, unlike the story-relative field entries. EndIndex -1 means
        // still open.
        Bookmarks.push_back({F->Instruction.substr(0, 255), Cp(), -1, F});
      } else {
        for (TBookmark& b : Bookmarks)
          if (b.Field == F && b.EndIndex < 0) {
            // Ends are stored in closing order, so each start needs an index to its end. If A
            // covers 5 to 20 and B inside it 8 to 12, B closes first: BookmarkEnds is 12, 20, with
            // index 0 for B and 1 for A.
            b.EndIndex = static_cast<std::int32_t>(BookmarkEnds.size());
            BookmarkEnds.push_back(Cp());
            break;
          }
      }
      return;
    case FieldKindNoteReference:
      if (Story != wwMain) return;
      CloseRun();
      if (Start) {
        // A reference without a note text counts as a footnote; WriteNoteStory then gives it a
        // lone mark as its text.
        const bool endnote = F->NoteText && F->NoteText->IsEndnote;
        NoteRefs[endnote ? 1 : 0].push_back({Cp(), (F->NoteFlags & nfAutoNumbered) != 0, F->NoteText});
        NoteIstd = endnote ? istdEndnoteReference : istdFootnoteReference;
        OpenNote = F;
      } else if (OpenNote == F) {
        NoteIstd = -1;
        OpenNote = nullptr;
      }
      return;
    case FieldKindNoteMark:
      CloseRun();
      if (Start) {
        // Inside a note's text the style follows the story being written, not the field.
        NoteIstd = Story == wwEndnotes ? istdEndnoteReference : istdFootnoteReference;
        OpenNote = F;
      } else if (OpenNote == F) {
        NoteIstd = -1;
        OpenNote = nullptr;
      }
      return;
    default: return;
  }
}

// Ends whatever is still open at the current position. WriteBookmarks needs this done first, since
// an EndIndex of -1 would go out as 0xFFFFFFFF.
void TWordWriter::CloseOpenBookmarks() {
  for (TBookmark& b : Bookmarks)
    if (b.EndIndex < 0) {
      b.EndIndex = static_cast<std::int32_t>(BookmarkEnds.size());
      BookmarkEnds.push_back(Cp());
    }
}

// Works from the last opened field back, so nested fields close innermost first. The loop ends
// because FieldMark removes the field from OpenFields.
void TWordWriter::CloseOpenFields() {
  while (!OpenFields.empty()) FieldMark(OpenFields.back(), false);
  if (OpenNote) {
    CloseRun();
    NoteIstd = -1;
    OpenNote = nullptr;
  }
}

// The first call scans the paragraphs after the main story and caches the span of each note text
// and header or footer; later calls only look it up, so the document must not change in between.
// The parameter Range hides the member of that name and is left untouched on failure.
bool TWordWriter::StoryRange(const TField* Field, TFragment& Range) {
  if (!StoryRangesFound) {
    StoryRangesFound = true;
    TFragment stories;
    MakeFragment(Doc.StoryParCounts[StoryMain], 0, Doc.GetParCount() - 1, 0, stories);
    ForEachRecord(Doc, stories, [&](std::int32_t p, const TContentCursor& k) {
      if (!k.IsFieldMark()) return;
      const auto* f = Doc.Refs.GetAs<TField>(k.Value());
      if (f && (f->Kind == FieldKindNoteText || f->Kind == FieldKindHeaderFooter)) {
        const std::int32_t offset = k.Offset();
        // The first mark seen fixes the start, and an end mark moves only the end. Without an end
        // mark the span stays empty.
        TFragment& range = StoryRanges.try_emplace(f, TFragment{{p, offset}, {p, offset}}).first->second;
        if (k.Code() == ccFieldEnd) range.EndPos = {p, offset};
      }
    });
  }
  const auto it = StoryRanges.find(Field);
  if (it == StoryRanges.end()) return false;
  Range = it->second;
  return true;
}

// A missing field or span counts as empty, as does a story within one paragraph of length 0 or 1.
bool TWordWriter::IsEmptyStory(const TField* Field) {
  TFragment r;
  if (!Field || !StoryRange(Field, r)) return true;
  return r.StartPos.Par == r.EndPos.Par && Doc.GetPar(r.StartPos.Par)->GetLength() <= 1;
}

void TWordWriter::WriteStoryText(const TFragment& R) {
  for (std::int32_t p = R.StartPos.Par; p <= R.EndPos.Par; ++p) {
    const std::int32_t start = p == R.StartPos.Par ? R.StartPos.Offset : 0;
    // The max keeps an end offset that lies before the start from giving a negative span.
    const std::int32_t end = p == R.EndPos.Par ? std::max(R.EndPos.Offset, start) : Doc.GetPar(p)->GetLength();
    WriteParagraph(p, start, end, false);
  }
  // Fields go first because closing them writes end marks, which bookmarks still open should
  // include.
  CloseOpenFields();
  CloseOpenBookmarks();
}

// Needs NoteRefs, which FieldMark fills while the main text is written. Each reference adds one
// text position, even without a text, so the two tables stay in step. Two notes of 10 and 15
// characters give 0, 10, 25 and 28, and a story length of 26 with the closing mark.
void TWordWriter::WriteNoteStory(bool Endnotes) {
  const int n = Endnotes ? 1 : 0;
  if (NoteRefs[n].empty()) return;
  Story = Endnotes ? wwEndnotes : wwFootnotes;
  StoryStart = Cp();
  std::int32_t lastPar = -1;
  for (const TNoteRef& ref : NoteRefs[n]) {
    NoteTextCps[n].push_back(Cp() - StoryStart);
    TFragment r;
    if (ref.Text && StoryRange(ref.Text, r)) {
      WriteStoryText(r);
      lastPar = r.EndPos.Par;
    } else {
      WriteLoneMark(Range.EndPos.Par);
    }
  }
  const std::int64_t end = Cp() - StoryStart;
  NoteTextCps[n].push_back(end);
  WriteLoneMark(lastPar >= 0 ? lastPar : Range.EndPos.Par);
  NoteTextCps[n].push_back(end + 3);
  (Endnotes ? CcpEdn : CcpFtn) = end + 1;
}

void TWordWriter::WriteHeaderStory() {
  // Not while a header or footer is being edited: its text is not final.
  if (Doc.EditedHeaderFooter) return;
  const TPooledList sections(Doc.GetSectionsOfRange(Range));
  const std::int32_t endLength = Doc.GetPar(Range.EndPos.Par)->GetLength();
  auto endsInRange = [&](const TSection* s) { return SectionEndsWithin(*s, Range, endLength); };
  // A section that begins inside the range has all its headers and footers
  // written, the empty ones too.
  auto beginsInRange = [&](const TSection* s) {
    // A section starting in the range's first paragraph counts only if the range takes that
    // paragraph from offset 0.
    return s->FirstPar > Range.StartPos.Par || (s->FirstPar == Range.StartPos.Par && Range.StartPos.Offset == 0);
  };
  auto qualifies = [&](const TSection* s, const TField* f) { return f && (beginsInRange(s) || !IsEmptyStory(f)); };
  bool any = (Doc.NoteSeparator & 3) != 3;
  for (std::int32_t i = 0; sections && i < sections->Count && !any; ++i) {
    const TSection* s = sections->Get<TSection>(i);
    if (!endsInRange(s)) continue;
    for (const TField* f : s->HeadersFooters)
      if (qualifies(s, f)) any = true;
  }
  if (!any) return;
  Story = wwHeaders;
  StoryStart = Cp();
  std::int32_t lastPar = Range.EndPos.Par;
  auto mark = [&] { HeaderCps.push_back(static_cast<std::int32_t>(Cp() - StoryStart)); };
  mark();
  // Slots 0 to 2 depend on bit 1 of NoteSeparator and slots 3 to 5 on bit 2; a set bit leaves its
  // slots empty. With NoteSeparator 1 and no sections, HeaderCps becomes 0, 0, 0, 0, 2, 4, 6 and,
  // after the closing mark, 7.
  for (int slot = 0; slot < 6; ++slot) {
    const std::uint8_t flag = slot < 3 ? 1 : 2;
    if (!(Doc.NoteSeparator & flag)) {
      WriteLoneMark(Range.EndPos.Par);
      WriteLoneMark(Range.EndPos.Par);
    }
    mark();
  }
  for (std::int32_t i = 0; sections && i < sections->Count; ++i) {
    const TSection* s = sections->Get<TSection>(i);
    const bool ends = endsInRange(s);
    for (int slot = 0; slot < HeaderFooterCount; ++slot) {
      const TField* f = s->HeadersFooters[static_cast<std::size_t>(slot)];
      TFragment r;
      if (ends && qualifies(s, f) && StoryRange(f, r)) {
        // The story's text and a closing mark of its own.
        WriteStoryText(r);
        WriteLoneMark(r.EndPos.Par);
        lastPar = r.EndPos.Par;
      }
      // Marked even when nothing was written: slots are found by counting, so a skipped one would
      // shift all that follow. Two equal positions mean an empty slot.
      mark();
    }
  }
  WriteLoneMark(lastPar);
  mark();
  CcpHdd = Cp() - StoryStart;
}

void TWordWriter::WriteNoteTables() {
  TWordOut t{Table()};
  const std::int64_t last = CcpText + CcpFtn + CcpHdd + 1;
  for (int n = 0; n < 2; ++n) {
    if (NoteRefs[n].empty()) continue;
    std::uint32_t fc = t.Pos();
    // Positions plus a final one, then a 16-bit flag per note: two notes take 12 + 4 = 16 bytes.
    for (const TNoteRef& r : NoteRefs[n]) t.U32(static_cast<std::uint32_t>(r.Cp));
    t.U32(static_cast<std::uint32_t>(last));
    for (const TNoteRef& r : NoteRefs[n]) t.U16(r.Auto ? 1 : 0);
    SetFcLcb(n == 0 ? 0xAA : 0x20A, fc, t.Pos() - fc);
    fc = t.Pos();
    for (const std::int64_t cp : NoteTextCps[n]) t.U32(static_cast<std::uint32_t>(cp));
    SetFcLcb(n == 0 ? 0xB2 : 0x212, fc, t.Pos() - fc);
  }
}

// Run this after all stories, as the final position is the sum of their lengths. Names and starts
// share one order; ends are reached through EndIndex.
void TWordWriter::WriteBookmarks() {
  if (Bookmarks.empty()) return;
  const std::int64_t last = CcpText + CcpFtn + CcpHdd + CcpEdn;
  TWordOut t{Table()};
  std::uint32_t fc = t.Pos();
  t.U16(0xFFFF);
  t.U16(static_cast<std::uint32_t>(Bookmarks.size()));
  t.U16(0);
  for (const TBookmark& b : Bookmarks) {
    t.U16(static_cast<std::uint32_t>(b.Name.size()));
    for (const char16_t ch : b.Name) t.U16(ch);
  }
  SetFcLcb(0x142, fc, t.Pos() - fc);
  fc = t.Pos();
  for (const TBookmark& b : Bookmarks) t.U32(static_cast<std::uint32_t>(b.Start));
  t.U32(static_cast<std::uint32_t>(last));
  for (const TBookmark& b : Bookmarks) t.U32(static_cast<std::uint32_t>(b.EndIndex));
  SetFcLcb(0x14A, fc, t.Pos() - fc);
  fc = t.Pos();
  for (const std::int64_t cp : BookmarkEnds) t.U32(static_cast<std::uint32_t>(cp));
  t.U32(static_cast<std::uint32_t>(last));
  SetFcLcb(0x152, fc, t.Pos() - fc);
}

// Positions count from the story's start, so each list ends with that story's own length. A field
// with begin, separator and end takes 4 * 4 + 3 * 2 = 22 bytes. Stories without fields get no
// table.
void TWordWriter::WriteFieldTables() {
  // Main text, headers, footnotes, endnotes.
  static constexpr std::size_t fcOffsets[4] = {0x11A, 0x122, 0x12A, 0x21A};
  const std::int64_t lengths[4] = {CcpText, CcpHdd, CcpFtn, CcpEdn};
  TWordOut t{Table()};
  for (int s = 0; s < 4; ++s) {
    const auto& plc = FieldPlcs[s];
    if (plc.empty()) continue;
    const std::uint32_t fc = t.Pos();
    for (const auto& e : plc) t.U32(static_cast<std::uint32_t>(e.first));
    t.U32(static_cast<std::uint32_t>(lengths[s]));
    for (const auto& e : plc) t.U16(e.second);
    SetFcLcb(fcOffsets[s], fc, t.Pos() - fc);
  }
}
