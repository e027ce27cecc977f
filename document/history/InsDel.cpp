/*
 * Moves stretches of content into and out of the document so that an edit can be reversed and
 * repeated. An insert or delete step holds the bytes in Content while they are out of the text and
 * hands them back when they go in; Undo looks at InDocument and runs whichever direction is due.
 * Content is a row of pieces, each the stream of one paragraph closed by a piece end and, where
 * needed, its format. A paragraph keeps a byte stream with records and a plain character text side
 * by side, and edits have to change both alike. Two smaller steps swap characters in place, and
 * TParIndexBatch gathers paragraph renumbering.
 */
#include "document/history/InsDel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "document/layout/Layout.h"
#include "document/model/DocObjects.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Section.h"

namespace {

bool isFieldMarkAt(const TMemory& s, std::int32_t q) {
  const TContentCursor k(s, q);
  return q >= 0 && k.AtRecord() && k.IsFieldMark();
}

// The position after the field marks at q (at most Limit of them); Count gets their number added.
std::int32_t afterFieldMarks(const TMemory& s, std::int32_t q, std::int32_t* Count = nullptr,
                             std::int32_t Limit = INT32_MAX) {
  TContentCursor k(s, q);
  std::int32_t n = 0;
  for (; n < Limit && k.AtRecord() && k.IsFieldMark(); k.Next()) ++n;
  if (Count) *Count += n;
  return k.Pos();
}

// Stream position of the character at offset k.
// Stream position of the character at offset k; the end of the stream for
// the offset after the last character (a paragraph without a mark).
std::int32_t streamPos(const TPar* p, std::int32_t k) {
  // Offset 0 takes the second path even in an empty paragraph.
  return k > 0 && k >= p->GetLength() ? p->Content.Size : p->OffsetToStreamPos(k);
}

// Stream position right after the character at offset k.
std::int32_t afterPos(const TPar* p, std::int32_t k) {
  // Differs from streamPos(p, k + 1) when records stand between the two characters: this position
  // lies before them, that one after.
  TContentCursor at = ContentAt(*p, k);
  at.SkipChars(1);
  return at.Pos();
}

// Marks a paragraph whose stream changed: it is normalised and its UTF-16
// text rebuilt on next use.
void streamChanged(TPar* p) {
  p->Flags &= static_cast<std::uint16_t>(~(ParNormalized | ParWideCurrent | ParWordsCurrent));
  p->EditStamp = 0;
}

// The same, and its spelling is checked again.
void touched(TPar* p) {
  streamChanged(p);
  if (p->Doc)
    for (TPostActions& pa : p->Doc->PostActions) pa.NoteOtherChange();
  p->ForgetSpellCheck();
}

// The same for an edit within the paragraph's text (Removed characters at At
// replaced by Inserted ones): the spelling is checked again where the edit
// may change it.
void textEdited(TPar* p, std::int32_t At, std::int32_t Removed, std::int32_t Inserted) {
  streamChanged(p);
  if (p->Doc)
    for (TPostActions& pa : p->Doc->PostActions) pa.NoteTextEdit(p, At, Removed, Inserted);
  // Without a spelling service for partial edits, the whole paragraph is checked again.
  if (DocServices().SpellTextEdited)
    DocServices().SpellTextEdited(*p, At, Removed, Inserted);
  else
    p->ForgetSpellCheck();
}

bool holdsBreak(const TMemory& text) {
  for (std::int32_t i = 0; i < text.Size; ++i)
    if (text.Data[i] == scColumnBreak || text.Data[i] == scLineBreak || text.Data[i] == scPageBreak) return true;
  return false;
}

bool hasList(const TPar* p) { return p->ParFormat().List != 0 && p->ParFormat().List != FormatUnset; }

// Writes the fields of value that differ from other. Removed content that starts at offset 0 gets
// the start format this way, and the text behind a cut gets the end format, so that neither picks
// up the formatting of its new surroundings. Equal formats write nothing.
void appendEdgeRecords(TMemory& m, const TCharFormat& value, const TCharFormat& other) {
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (value.Field(f) != other.Field(f)) AppendContentRecord(m, static_cast<std::uint8_t>(f), value.Field(f));
}

void insertEdgeRecords(TMemory& m, std::int32_t at, const TCharFormat& value, const TCharFormat& other) {
  for (int f = 0; f < CharFormatFieldCount; ++f) {
    if (value.Field(f) == other.Field(f)) continue;
    at = InsertContentRecord(m, at, static_cast<std::uint8_t>(f), value.Field(f));
  }
}

// Drops up to n field marks at position at of m.
void dropFieldMarks(TMemory& m, std::int32_t at, std::int32_t n) {
  // The position stays the same, because removing a mark brings the next record to it.
  for (std::int32_t k = 0; k < n && isFieldMarkAt(m, at); ++k) RemoveContentRecord(m, at);
}

// The end of the stream bytes of the piece that starts at from (the position
// of its 29, or the end of the content for the final part).
// Copies the stream bytes of the piece at k to Stream and steps over its end;
// the cursor then stands after the piece end, on the piece's format if it has one.
void takePieceStream(TPieceCursor& k, const TMemory& c, TMemory& Stream) {
  const std::int32_t from = k.Pos();
  k.SkipToPieceEnd();
  Stream.Append(c.Data + from, k.Pos() - from);
  k.Next();
}

// Stores a paragraph format just where it differs from the one before. Formats A, A, B after a
// different running format are stored as A, nothing, B; fillFromPiece fills the gap from the
// previous paragraph.
void appendPiece(TMemory& content, const TPar* p, TParFormat& running) {
  content.Append(p->Content.Data, p->Content.Size);
  const bool changed = !ParFormatsEqual(p->ParFormat(), running);
  AppendPieceEnd(content, changed ? &p->ParFormat() : nullptr);
  if (changed) running = p->ParFormat();
}

// Fills a paragraph from the piece at pos; returns the position after the piece.
std::int32_t fillFromPiece(TPar* p, const TMemory& c, std::int32_t pos, const TParFormat& previous) {
  TPieceCursor k(c, pos);
  takePieceStream(k, c, p->Content);
  if (k.AtParFormat()) {
    TParFormat stored;
    k.GetParFormat(stored);
    p->SetParFormat(stored);
    k.Next();
  } else {
    // A piece without a format has the same one as the paragraph before it.
    p->SetParFormat(previous);
  }
  p->RebuildCharText();
  touched(p);
  return k.Pos();
}

std::int32_t charCount(const std::uint8_t* bytes, std::int32_t count) {
  TContentCursor k(bytes, count);
  while (!k.AtEnd()) k.Next();
  return k.Offset();
}

// A buffer for the character text of inserted content, kept between steps.
TMemory& scratchText() {
  // One shared buffer: the text is valid until the next call empties it.
  static TMemory text;
  text.Size = 0;
  return text;
}

}  // namespace

// Appends one byte for a character record and leaves out records that are not characters, so
// positions in Text match character offsets. What Text already holds is kept.
void TextOfStream(const std::uint8_t* Bytes, std::int32_t Count, TMemory& Text) {
  for (TContentCursor k(Bytes, Count); !k.AtEnd(); k.Next()) {
    if (k.AtText())
      Text.AppendString(k.Text());
    else if (k.IsCharRecord())
      Text.AppendByte(CharTextOfRecord(k.Code(), k.Value()));
  }
}

// The part after the last piece end is not counted, so content that joins three paragraphs has two
// pieces, matching ParCount.
std::int32_t CountPieces(const TMemory& Content) {
  std::int32_t n = 0;
  for (TPieceCursor k(Content); !k.AtEnd(); k.Next())
    if (k.AtPieceEnd()) ++n;
  return n;
}

// NoIndex means that no insertion has counted the field marks yet.
TInsDelOperation::TInsDelOperation(TDoc* ADoc, std::uint8_t AInDocument)
    : TSubOperation(ADoc), FieldMarksKept(NoIndex), InDocument(AInDocument) {}

TInsDelOperation::~TInsDelOperation() {
  // Empty Content means the text is in the document and so are its objects. While the document
  // itself is being destroyed, they are left to it.
  if (Doc->Flag(mfDestroying) || !OwnsObjects || Content.Size == 0) return;
  // Objects held only by this step's content die with it; one the document
  // lists as in its text again (another step put it back) is the text's.
  for (TPieceCursor k(Content); !k.AtEnd(); k.Next()) {
    if (!k.AtRecord()) continue;
    const std::int32_t id = k.Value();
    TDocRefObject* o = Doc->Refs.Get(id);
    if (!o) continue;
    switch (k.Code()) {
      case ccFieldStart:
        if (Doc->OwnedFields->ContainsItem(o) || Doc->Fields->ContainsItem(o)) break;
        // The id is taken out of the table before the object goes, so that it cannot lead to freed
        // memory.
        Doc->Refs.Remove(id);
        delete o;
        break;
      case ccPicture:
      case ccObject:
        if (auto* object = dynamic_cast<TDocObject*>(o)) DeleteObject(*Doc, object);
        break;
      case ccSectionBreak:
        if (Doc->Sections->ContainsItem(o)) break;
        Doc->Refs.Remove(id);
        delete o;
        break;
      case ccRowEnd:
        if (Doc->TableRows->ContainsItem(o)) break;
        Doc->Refs.Remove(id);
        delete o;
        break;
      default: break;
    }
  }
}

// While the text is out of the document, its range is empty and ends where it starts.
void TInsDelOperation::GetEndPos(std::int32_t& Par, std::int32_t& Offset) const {
  if (InDocument) {
    Par = EndPar;
    Offset = EndOffset;
  } else {
    Par = StartPar;
    Offset = StartOffset;
  }
}

std::int64_t TInsDelOperation::MemorySize() const { return sizeof(*this) + Content.Capacity; }

// Shrinks the buffer to its contents. When realloc fails it leaves the old block valid, so that
// block is attached again.
void TInsDelOperation::Compact() {
  if (Content.Size <= 0 || Content.Size == Content.Capacity) return;
  const std::int32_t size = Content.Size;
  void* block = Content.Detach();
  void* fitted = std::realloc(block, static_cast<std::size_t>(size));
  Content.Attach(fitted ? fitted : block, size);
}

// Enters the objects named in Content in the document's lists, or takes them out. It reads
// Content, so insertions call it before they clear the buffer and removals after they have filled
// it.
void TInsDelOperation::registerObjects(bool inserting) {
  if (!OwnsObjects) return;
  bool sectionsChanged = false;
  for (TPieceCursor k(Content); !k.AtEnd(); k.Next()) {
    if (!k.AtRecord()) continue;
    TDocRefObject* o = Doc->Refs.Get(k.Value());
    if (!o) continue;
    TList* list = nullptr;
    switch (k.Code()) {
      case ccSectionBreak:
        if (inserting) {
          // Put at the front for now; orderSections brings the list into document order once the
          // breaks are in the text.
          Doc->Sections->InsertItem(0, o);
          Doc->SectionsByStart->InsertItem(0, o);
        } else {
          Doc->Sections->RemoveItem(o);
          Doc->SectionsByStart->RemoveItem(o);
        }
        sectionsChanged = true;
        break;
      case ccRowEnd: list = Doc->TableRows; break;
      case ccFieldStart: list = Doc->Fields; break;
      case ccPicture:
      case ccObject:
        // The object stays listed; it is marked as held by this step while out of the text.
        if (auto* object = dynamic_cast<TDocObject*>(o)) object->Deleted = inserting ? 0 : 1;
        break;
      default: break;
    }
    if (!list) continue;
    if (inserting) {
      list->Add(o);
    } else {
      list->RemoveItem(o);
    }
  }
  if (!sectionsChanged) return;
  sectionsMoved = true;
  if (inserting) Doc->UpdatePageMetrics();
  Doc->SetFlag(mfSectionBoundsStale, true);
}

// Serves both directions: it takes the text out if it is in the document and puts it in otherwise.
// With ParCount 2, a removal turns three paragraphs into one and an insertion one into three. At
// the very end of the document there is no paragraph to join, so it is two into none, or none into
// two.
void TInsDelOperation::Undo() {
  // The paragraphs the change replaces and how many take their place, for the field index.
  std::int32_t oldPars = 1, newPars = 1;
  if (ParCount > 0 && InDocument) {
    const bool trailing = EndPar >= Doc->GetParCount();
    oldPars = trailing ? ParCount : ParCount + 1;
    newPars = trailing ? 0 : 1;
  } else if (ParCount > 0) {
    const bool trailing = StartPar >= Doc->GetParCount();
    oldPars = trailing ? 0 : 1;
    newPars = trailing ? ParCount : ParCount + 1;
  }
  const std::int32_t marksBefore = Doc->BeginFieldTextEdit(StartPar, oldPars);
  if (InDocument) {
    TTextPos start, end;
    MakeTextPos(StartPar, StartOffset, start);
    // EndPar lies one past the last paragraph when the range runs to the end of the document, so
    // the position is taken at the last character instead.
    if (EndPar >= Doc->GetParCount()) {
      const std::int32_t last = Doc->GetParCount() - 1;
      MakeTextPos(last, Doc->GetPar(last)->GetLength() - 1, end);
    } else {
      MakeTextPos(EndPar, EndOffset, end);
    }
    // Has to come before the removal, which reads both edge formats to keep the formatting on
    // either side of the cut.
    Doc->SaveEdgeFormats(start, end);
    if (ParCount > 0) {
      removeParagraphs();
    } else {
      removeWithin();
    }
  } else if (ParCount > 0) {
    insertParagraphs();
  } else {
    insertWithin();
  }
  InDocument = InDocument ? 0 : 1;
  // insertParagraphs has already ordered the sections and cleared the flag; the other paths are
  // handled here.
  if (sectionsMoved) {
    sectionsMoved = false;
    orderSections();
  }
  Doc->EndFieldTextEdit(marksBefore, StartPar, oldPars, newPars);
  Doc->RestartBackgroundSpellcheck();
  Doc->ClearTableCache();
}

void TInsDelOperation::orderSections() {
  // The section list stays in document order: the sections whose breaks the
  // main text holds, in the order of their breaks, then the last section.
  TList ordered;  // freed however the ordering ends
  for (std::int32_t par = 0; par < Doc->StoryParCounts[StoryMain] && par < Doc->GetParCount(); ++par) {
    TDocRefObject* s = Doc->GetPar(par)->GetSectionBreak();
    if (s && Doc->Sections->ContainsItem(s) && !ordered.ContainsItem(s)) ordered.Add(s);
  }
  // Sections without a break in the main text follow in the order they had.
  for (std::int32_t i = 0; i < Doc->Sections->Count; ++i)
    if (!ordered.ContainsItem(Doc->Sections->GetItem(i))) ordered.Add(Doc->Sections->GetItem(i));
  Doc->Sections->CopyFrom(ordered);
  Doc->SetFlag(mfSectionBoundsStale, true);
}

// Puts Content into one paragraph. The stream takes the bytes at q and the character text takes
// the plain characters at offset o.
void TInsDelOperation::insertWithin() {
  TPar* p = Doc->GetPar(StartPar);
  // Taken before Content changes: the text of a paragraph that gave it up is
  // made from the content as it was.
  TMemory& chars = p->EditCharText();
  const std::int32_t o = StartOffset;
  registerObjects(true);
  p->NormalizeContent();
  TMemory& s = p->Content;
  std::int32_t q;
  std::int32_t kept = 0;
  if (o > 0) {
    // The bytes go in after the field marks that follow the preceding character, and those marks
    // are counted. With two marks there, FieldMarksKept becomes 2, which tells removeWithin later
    // to leave the first two in the paragraph.
    q = afterFieldMarks(s, afterPos(p, o - 1), &kept);
  } else {
    q = streamPos(p, 0);
    afterFieldMarks(s, 0, &kept);
  }
  FieldMarksKept = kept;
  TMemory& text = scratchText();
  TextOfStream(Content.Data, Content.Size, text);
  s.Insert(Content.Data, q, Content.Size);
  chars.Insert(text.Data, o, text.Size);
  textEdited(p, o, 0, text.Size);
  EndPar = StartPar;
  // Three characters inserted at offset 5 end at 8.
  EndOffset = o + text.Size;
  Length = text.Size;
  ReformatPar(*Doc, StartPar);
  // The paragraph holds the bytes now, and an empty Content tells the destructor that nothing is
  // owned here.
  Content.Clear();
  if (hasList(p) && holdsBreak(p->CharText())) Doc->SetFlag(mfListNumberingStale, true);
  if (p->ParFormat().OutlineLevel != 9) Doc->SetFlag(mfOutlineChanged, true);
}

// Takes the range out of one paragraph into Content. Copying starts at b, right after the
// character before the range, while deletion starts at d, the first removed character; records
// between the two are copied but stay in the paragraph, apart from surplus field marks.
void TInsDelOperation::removeWithin() {
  TPar* p = Doc->GetPar(StartPar);
  const std::int32_t s0 = StartOffset, e = EndOffset;
  // The stream positions below are taken after this, since normalising may rewrite the stream.
  p->NormalizeContent();
  // Asked before the deletion, while the break may still be in the text.
  const bool listBreak = hasList(p) && holdsBreak(p->CharText());
  bool noteRef = false;
  for (std::int32_t i = 0; i < p->CharText().Size; ++i)
    if (p->CharText().Data[i] == scNoteReference) noteRef = true;
  TMemory& s = p->Content;
  std::int32_t d = streamPos(p, s0);
  const std::int32_t x = afterFieldMarks(s, afterPos(p, e - 1));
  std::int32_t b = 0;
  if (s0 > 0) {
    b = afterPos(p, s0 - 1);
  } else {
    appendEdgeRecords(Content, Doc->EdgeFormatStart, Doc->EdgeFormatEnd);
  }
  const std::int32_t taken = Content.Size;
  const std::int32_t posE = streamPos(p, e);
  Content.Append(s.Data + b, posE - b);
  // Marks that were there before the insertion belong to the paragraph and are dropped from the
  // copy.
  if (FieldMarksKept != NoIndex) dropFieldMarks(Content, taken, FieldMarksKept);
  s.Delete(d, x - d);
  const std::int32_t keep = FieldMarksKept == NoIndex ? 0 : FieldMarksKept;
  std::int32_t q = b;
  // The first keep marks stay and the rest go. With keep 1 and three marks, two are removed, and d
  // moves back by their size so that the edge records still land at the cut.
  for (std::int32_t k = 0; isFieldMarkAt(s, q);) {
    if (k < keep) {
      q = afterFieldMarks(s, q, nullptr, 1);
      ++k;
    } else {
      const std::int32_t size = s.Size;
      RemoveContentRecord(s, q);
      if (q < d) d -= size - s.Size;
    }
  }
  insertEdgeRecords(s, d, Doc->EdgeFormatEnd, Doc->EdgeFormatStart);
  bool removedBreak = false;
  for (std::int32_t i = s0; i < e; ++i)
    if (p->CharText().Data[i] == scColumnBreak || p->CharText().Data[i] == scPageBreak) removedBreak = true;
  Length = e - s0;
  p->EditCharText().Delete(s0, e - s0);
  textEdited(p, s0, e - s0, 0);
  // A removed column or page break, or a note reference in the paragraph, takes the long way: the
  // page is noted and the lines are rebuilt in full.
  if (removedBreak || noteRef) {
    Doc->NotePostActionPar(StartPar);
    p->RebuildLines(false, 0);
  } else {
    ReformatPar(*Doc, StartPar);
  }
  if (listBreak) Doc->SetFlag(mfListNumberingStale, true);
  if (p->ParFormat().OutlineLevel != 9) Doc->SetFlag(mfOutlineChanged, true);
  registerObjects(false);
}

// Takes out a range that spans paragraphs. Normally the first paragraph keeps its head and
// receives the tail of the last one; a range that reaches the end of the document is removed as
// whole paragraphs.
void TInsDelOperation::removeParagraphs() {
  const std::int32_t m = ParCount;
  const std::int32_t sectionCount = Doc->Sections->Count;
  std::int32_t firstChanged = StartPar;
  if (Story == StoryMain) {
    // A section that ends among the removed paragraphs is laid out again from its start.
    const TSection* s = Doc->GetSectionOfPar(StartPar);
    if (s && s->LastPar < EndPar && s->LastPar < Doc->StoryParCounts[StoryMain] - 1) firstChanged = s->FirstPar;
  }
  // Before the removal, because the page is found from lines that are still placed.
  Doc->NotePostActionPar(firstChanged);
  bool anyList = false;
  if (Doc->Lists->Count > 0)
    for (std::int32_t i = StartPar; i <= EndPar && i < Doc->GetParCount(); ++i)
      if (hasList(Doc->GetPar(i))) anyList = true;

  if (EndPar >= Doc->GetParCount()) {
    // insertParagraphs reads these pieces against the default format, so they have to be written
    // against it as well.
    TParFormat running = DefaultParFormat;
    for (std::int32_t i = StartPar; i < EndPar; ++i) {
      TPar* p = Doc->GetPar(i);
      p->NormalizeContent();
      appendPiece(Content, p, running);
      ReleasePar(p);
    }
    Doc->Pars->DeleteRange(StartPar, m);
  } else {
    TPar* f = Doc->GetPar(StartPar);
    TPar* l = Doc->GetPar(EndPar);
    TMemory& firstChars = f->EditCharText();
    const TMemory& lastChars = l->CharText();
    f->NormalizeContent();
    l->NormalizeContent();
    TMemory& fs = f->Content;
    std::int32_t b = 0;
    if (StartOffset > 0) {
      b = afterPos(f, StartOffset - 1);
    } else {
      appendEdgeRecords(Content, Doc->EdgeFormatStart, Doc->EdgeFormatEnd);
    }
    const std::int32_t taken = Content.Size;
    Content.Append(fs.Data + b, fs.Size - b);
    if (FieldMarksKept != NoIndex) dropFieldMarks(Content, taken, FieldMarksKept);
    // Cut after the bytes from b on have been copied to Content.
    fs.SetSize(streamPos(f, StartOffset));
    const std::int32_t keep = FieldMarksKept == NoIndex ? 0 : FieldMarksKept;
    std::int32_t q = b;
    for (std::int32_t k = 0; isFieldMarkAt(fs, q);) {
      if (k < keep) {
        q = afterFieldMarks(fs, q, nullptr, 1);
        ++k;
      } else {
        RemoveContentRecord(fs, q);
      }
    }
    // The first piece carries its format in full, because the joined paragraph takes over the
    // format of the last one below and its own would otherwise be lost.
    AppendPieceEnd(Content, &f->ParFormat());
    TParFormat running = f->ParFormat();
    for (std::int32_t i = StartPar + 1; i < EndPar; ++i) {
      TPar* p = Doc->GetPar(i);
      p->NormalizeContent();
      appendPiece(Content, p, running);
      ReleasePar(p);
    }
    // Placed between head and tail, so that the tail keeps its formatting after the join.
    appendEdgeRecords(fs, Doc->EdgeFormatEnd, Doc->EdgeFormatStart);
    TMemory& ls = l->Content;
    const std::int32_t y = afterFieldMarks(ls, EndOffset > 0 ? afterPos(l, EndOffset - 1) : 0);
    Content.Append(ls.Data, streamPos(l, EndOffset));
    ls.Delete(0, y);
    fs.Append(ls.Data, ls.Size);
    firstChars.SetSize(StartOffset);
    // Joining "abcd" cut at 2 with "wxyz" cut at 1 gives "abxyz".
    firstChars.Append(lastChars.Data + EndOffset, lastChars.Size - EndOffset);
    f->SetParFormat(l->ParFormat());
    ReleasePar(l);
    Doc->Pars->DeleteRange(StartPar + 1, m);
    f->RebuildLines(false, 0);
    touched(f);
  }
  Doc->StoryParCounts[Story] -= m;
  Doc->SetFlag(mfSectionBoundsStale, true);
  if (anyList) Doc->SetFlag(mfListNumberingStale, true);
  TParIndexBatch::RenewFrom(*Doc, StartPar);
  // The sections are taken off the list here, so the count below shows whether one has gone and
  // the zoom mode has to be applied again.
  registerObjects(false);
  if (Doc->Sections->Count != sectionCount) {
    Doc->PushFlagOff(mfRulersFollow);
    Doc->PushFlag(mfNoRepaintAfterZoom);
    Doc->PushFlag(mfNoView);
    SetZoomMode(*Doc, Doc->ZoomMode);
    Doc->PopFlags(3);
  }
  Doc->SetFlag(mfOutlineChanged, true);
}

// Reverses removeParagraphs: it splits the paragraph at StartOffset and spreads the pieces over
// the gap, or appends whole paragraphs at the end of the document.
void TInsDelOperation::insertParagraphs() {
  const std::int32_t m = ParCount;
  const std::int32_t sectionCount = Doc->Sections->Count;
  registerObjects(true);
  const TMemory& c = Content;
  if (StartPar >= Doc->GetParCount()) {
    // StartPar does not exist yet, so the paragraph before it is noted.
    Doc->NotePostActionPar(StartPar - 1);
    // The pieces were written against the default format, so the first one
    // without a format of its own has the default one.
    TParFormat previous = DefaultParFormat;
    std::int32_t pos = 0;
    for (std::int32_t i = 0; i < m; ++i) {
      TPar* p = AllocPar(Doc, &Doc->Refs);
      p->Content.SetSize(0);
      pos = fillFromPiece(p, c, pos, previous);
      previous = p->ParFormat();
      Doc->Pars->Add(p);
    }
    // One past the last paragraph, which is how removeParagraphs recognises content at the end of
    // the document. Ten paragraphs plus two give 12.
    EndPar = Doc->GetParCount();
    EndOffset = 0;
  } else {
    TPar* f = Doc->GetPar(StartPar);
    const std::int32_t o = StartOffset;
    Doc->NotePostActionPar(StartPar);
    f->NormalizeContent();
    f->RebuildLines(false, 0);
    touched(f);
    EndPar = StartPar + m;
    // With ParCount 2, two new paragraphs are placed: the first piece ends the split paragraph,
    // the second fills the next one, and the rest of Content goes before the tail in the last.
    Doc->Pars->OpenGap(StartPar + 1, m);
    for (std::int32_t i = 1; i <= m; ++i) {
      TPar* p = AllocPar(Doc, &Doc->Refs);
      p->Content.SetSize(0);
      p->EditCharText().SetSize(0);
      Doc->Pars->PutItem(StartPar + i, p);
    }
    TPar* l = Doc->GetPar(StartPar + m);
    // Copied before the first piece sets its stored format on f, since the tail keeps the format
    // that f has now.
    l->SetParFormat(f->ParFormat());
    TMemory& fs = f->Content;
    std::int32_t q = 0, headEnd = 0, kept = 0;
    if (o > 0) {
      q = afterFieldMarks(fs, afterPos(f, o - 1), &kept);
      headEnd = q;
    } else {
      q = afterFieldMarks(fs, q, &kept);
      // At offset 0 the head keeps everything up to the first character, while the tail starts
      // right after the field marks, so other leading records stand in both.
      headEnd = streamPos(f, 0);
    }
    FieldMarksKept = kept;
    // The tail has to be copied before the head is cut.
    l->Content.SetData(fs.Data + q, fs.Size - q);
    fs.SetSize(headEnd);
    std::int32_t pos = 0;
    {
      TPieceCursor k(c);
      takePieceStream(k, c, fs);
      if (k.AtParFormat()) {
        TParFormat stored;
        k.GetParFormat(stored);
        f->SetParFormat(stored);
        k.Next();
      }
      pos = k.Pos();
      f->RebuildCharText();
    }
    for (std::int32_t i = 1; i < m; ++i) {
      TPar* p = Doc->GetPar(StartPar + i);
      pos = fillFromPiece(p, c, pos, Doc->GetPar(StartPar + i - 1)->ParFormat());
    }
    const std::int32_t finalChars = charCount(c.Data + pos, c.Size - pos);
    l->Content.Insert(c.Data + pos, 0, c.Size - pos);
    // Outside undo and redo, a break with no characters after it, such as a plain new paragraph,
    // carries the typing format on to the caret.
    if (!Doc->Flag(mfUndoRedoRunning) && finalChars == 0) {
      Doc->CurrentCharFormat = Doc->TypingFormat;
      Doc->SetFlag(mfCaretOwnFormat, true);
      Doc->SetFlag(mfKeepCurrentCharFormat, true);
    }
    EndOffset = finalChars;
    l->RebuildCharText();
    touched(l);
  }
  // The variable c refers to Content, so it is empty from here on.
  Content.Clear();
  Doc->StoryParCounts[Story] += m;
  Doc->SetFlag(mfSectionBoundsStale, true);
  if (sectionsMoved) {
    sectionsMoved = false;
    // Done before the section is looked up below, because new sections were put at the front of
    // the list.
    orderSections();
  }
  bool sectionEndsInside = false;
  std::int32_t sectionStart = StartPar;
  if (Story == StoryMain) {
    const TSection* s = Doc->GetSectionOfPar(StartPar);
    if (s && s->LastPar < StartPar + m && s->LastPar < Doc->StoryParCounts[StoryMain] - 1) {
      sectionEndsInside = true;
      sectionStart = s->FirstPar;
    }
  }
  if (Doc->Sections->Count != sectionCount || sectionEndsInside) {
    Doc->NotePostActionPar(sectionStart);
    Doc->PushFlagOff(mfRulersFollow);
    Doc->PushFlag(mfNoRepaintAfterZoom);
    Doc->PushFlag(mfNoView);
    SetZoomMode(*Doc, Doc->ZoomMode);
    Doc->PopFlags(3);
  }
  for (std::int32_t i = StartPar; i <= StartPar + m && i < Doc->GetParCount(); ++i)
    if (hasList(Doc->GetPar(i))) Doc->SetFlag(mfListNumberingStale, true);
  TParIndexBatch::RenewFrom(*Doc, StartPar);
  Doc->SetFlag(mfOutlineChanged, true);
}

// Swaps the characters in Text with those in the paragraph, so running it again reverses it. With
// Text "dog" over "cat", the paragraph reads "dog" and Text holds "cat". Lengths stay equal and
// offsets do not move; records between the characters are stepped over.
void TFastReplaceTextOperation::Undo() {
  TPar* p = Doc->GetPar(Par);
  TMemory& chars = p->EditCharText();
  TMemory& s = p->Content;
  TContentCursor k = ContentAt(*p, Offset);
  for (std::size_t i = 0; i < Text.size() && !k.AtEnd();) {
    if (!k.AtText()) {
      k.Next();
      continue;
    }
    const std::int32_t at = k.Pos();
    const auto ch = static_cast<std::uint8_t>(Text[i]);
    const std::int32_t off = Offset + static_cast<std::int32_t>(i);
    Text[i] = static_cast<char>(s.Data[at]);
    s.Data[at] = ch;
    if (off < chars.Size) chars.Data[off] = ch;
    k.SkipChars(1);
    ++i;
  }
  const auto replaced = static_cast<std::int32_t>(Text.size());
  textEdited(p, Offset, replaced, replaced);
  ReformatPar(*Doc, Par);
}

// The same swap for one character that is stored as a record. The new record overwrites the old
// one in place, and Char keeps the previous character for the next run.
void TFastReplaceTextOperation2::Undo() {
  TPar* p = Doc->GetPar(Par);
  TMemory& chars = p->EditCharText();
  const TContentCursor k = ContentAt(*p, Offset);
  const std::int32_t at = k.Pos();
  TContentRecord r = k.Record();
  // The cell end has a record code of its own with value 0; other characters go into the value of
  // a special character record.
  if (Char == ctCellEnd) {
    r.Code = ccCellEnd;
    r.SetValue(0);
  } else {
    r.Code = ccSpecialChar;
    r.SetValue(Char);
  }
  std::memcpy(p->Content.Data + at, &r, sizeof r);
  const std::uint8_t old = chars.Data[Offset];
  chars.Data[Offset] = Char;
  Char = old;
  textEdited(p, Offset, 1, 1);
  ReformatPar(*Doc, Par);
  Doc->ClearTableCache();
}

// ---- Batched paragraph numbers --------------------------------------------------

namespace {
// The innermost open batch of this thread; nested ones chain through outer_.
thread_local TParIndexBatch* openBatch = nullptr;
// The largest value, so that std::min takes the first paragraph reported.
constexpr std::int32_t nothingStale = INT32_MAX;
}  // namespace

// Batches form a chain through outer_, so they have to end in the reverse order of their creation,
// as local variables do.
TParIndexBatch::TParIndexBatch(TDoc& Doc) : doc_(Doc), outer_(openBatch), from_(nothingStale) { openBatch = this; }

TParIndexBatch::~TParIndexBatch() {
  // Unlinked first, so that RenewFrom reaches the enclosing batch or renumbers at once instead of
  // coming back to this one.
  openBatch = outer_;
  // An enclosing batch of the same document takes over what is stale.
  if (from_ != nothingStale) RenewFrom(doc_, from_);
}

// Hands the paragraph to the innermost batch open for this document, or renumbers straight away if
// there is none. Reports of 12, 5 and 9 within a batch lead to one renewal from 5 when it ends.
void TParIndexBatch::RenewFrom(TDoc& Doc, std::int32_t Par) {
  for (TParIndexBatch* b = openBatch; b; b = b->outer_) {
    if (&b->doc_ != &Doc) continue;
    b->from_ = std::min(b->from_, std::max(Par, 0));
    return;
  }
  RenewParIndices(Doc, Par);
}
