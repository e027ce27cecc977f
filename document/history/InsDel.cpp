#include "document/history/InsDel.h"

#include <cstring>

#include "document/layout/Layout.h"
#include "document/model/DocObjects.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"

namespace {

bool isFieldMarkAt(const TMemory& s, std::int32_t q) {
  return q >= 0 && q + ContentRecordSize <= s.Size && s.Data[q] == 0 &&
         (s.Data[q + 1] == ccFieldStart || s.Data[q + 1] == ccFieldEnd);
}

// Stream position of the character at offset k.
std::int32_t streamPos(const TPar* p, std::int32_t k) { return p->OffsetToStreamPos(k); }

// Stream position right after the character at offset k.
std::int32_t afterPos(const TPar* p, std::int32_t k) {
  const std::int32_t at = p->OffsetToStreamPos(k);
  return at + (p->Content.Data[at] == 0 ? ContentRecordSize : 1);
}

// Marks a paragraph whose stream changed: it is normalised and its UTF-16
// text rebuilt on next use.
void touched(TPar* p) {
  p->Flags &= static_cast<std::uint16_t>(~(ParNormalized | ParWideCurrent | ParWordsCurrent));
  p->EditStamp = 0;
  p->StateWord1 = 0;
}

bool holdsBreak(const TMemory& text) {
  for (std::int32_t i = 0; i < text.Size; ++i)
    if (text.Data[i] == scColumnBreak || text.Data[i] == scLineBreak || text.Data[i] == scPageBreak) return true;
  return false;
}

bool hasList(const TPar* p) { return p->ParFormat.List != 0 && p->ParFormat.List != FormatUnset; }

void appendEdgeRecords(TMemory& m, const TCharFormat& value, const TCharFormat& other) {
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (value.Field(f) != other.Field(f)) AppendContentRecord(m, static_cast<std::uint8_t>(f), value.Field(f));
}

void insertEdgeRecords(TMemory& m, std::int32_t at, const TCharFormat& value, const TCharFormat& other) {
  for (int f = 0; f < CharFormatFieldCount; ++f) {
    if (value.Field(f) == other.Field(f)) continue;
    InsertContentRecord(m, at, static_cast<std::uint8_t>(f), value.Field(f));
    at += ContentRecordSize;
  }
}

// Drops up to n field marks at position at of m.
void dropFieldMarks(TMemory& m, std::int32_t at, std::int32_t n) {
  for (std::int32_t k = 0; k < n && isFieldMarkAt(m, at); ++k) m.Delete(at, ContentRecordSize);
}

// The end of the stream bytes of the piece that starts at from (the position
// of its 29, or the end of the content for the final part).
std::int32_t pieceStreamEnd(const TMemory& c, std::int32_t from) {
  std::int32_t i = from;
  while (i < c.Size) {
    const std::uint8_t b = c.Data[i];
    if (b == 0) {
      i += ContentRecordSize;
    } else if (b == PieceEnd) {
      return i;
    } else {
      ++i;
    }
  }
  return c.Size;
}

void appendPiece(TMemory& content, const TPar* p, TParFormat& running) {
  content.Append(p->Content.Data, p->Content.Size);
  content.AppendByte(PieceEnd);
  if (!ParFormatsEqual(p->ParFormat, running)) {
    content.AppendByte(PieceFormat);
    content.Append(&p->ParFormat, sizeof(TParFormat));
    running = p->ParFormat;
  }
}

// Fills a paragraph from the piece at pos; returns the position after the piece.
std::int32_t fillFromPiece(TPar* p, const TMemory& c, std::int32_t pos, const TParFormat& previous) {
  const std::int32_t end = pieceStreamEnd(c, pos);
  p->Content.Append(c.Data + pos, end - pos);
  pos = end + 1;
  if (pos < c.Size && c.Data[pos] == PieceFormat && pos + 1 + static_cast<std::int32_t>(sizeof(TParFormat)) <= c.Size) {
    std::memcpy(&p->ParFormat, c.Data + pos + 1, sizeof(TParFormat));
    pos += 1 + static_cast<std::int32_t>(sizeof(TParFormat));
  } else {
    p->ParFormat = previous;
  }
  p->CharText.SetSize(0);
  TextOfStream(p->Content.Data, p->Content.Size, p->CharText);
  touched(p);
  return pos;
}

std::int32_t charCount(const std::uint8_t* bytes, std::int32_t count) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < count;) {
    if (bytes[i] != 0) {
      ++n;
      ++i;
    } else {
      if (i + 1 < count && IsCharCode(bytes[i + 1])) ++n;
      i += ContentRecordSize;
    }
  }
  return n;
}

// A buffer for the character text of inserted content, kept between steps.
TMemory& scratchText() {
  static TMemory text;
  text.Size = 0;
  return text;
}

}  // namespace

void TextOfStream(const std::uint8_t* Bytes, std::int32_t Count, TMemory& Text) {
  std::int32_t i = 0;
  while (i < Count) {
    if (Bytes[i] != 0) {
      const std::int32_t start = i;
      while (i < Count && Bytes[i] != 0) ++i;
      Text.Append(Bytes + start, i - start);
      continue;
    }
    if (i + ContentRecordSize > Count) break;
    const TContentRecord r = ReadContentRecord(Bytes, i);
    if (IsCharCode(r.Code)) Text.AppendByte(CharTextOfRecord(r.Code, r.GetValue()));
    i += ContentRecordSize;
  }
}

std::int32_t CountPieces(const TMemory& Content) {
  std::int32_t n = 0;
  std::int32_t i = 0;
  while (i < Content.Size) {
    const std::int32_t end = pieceStreamEnd(Content, i);
    if (end >= Content.Size) break;
    ++n;
    i = end + 1;
    if (i < Content.Size && Content.Data[i] == PieceFormat) i += 1 + static_cast<std::int32_t>(sizeof(TParFormat));
  }
  return n;
}

TInsDelOperation::TInsDelOperation(TDoc* ADoc, std::uint8_t AInDocument)
    : TSubOperation(ADoc), FieldMarksKept(NoIndex), InDocument(AInDocument) {}

TInsDelOperation::~TInsDelOperation() {
  if (Doc->Flag(mfDestroying) || !OwnsObjects || Content.Size == 0) return;
  // Objects held only by this step's content die with it.
  const TMemory& c = Content;
  std::int32_t i = 0;
  while (i < c.Size) {
    const std::uint8_t b = c.Data[i];
    if (b == PieceFormat) {
      i += 1 + static_cast<std::int32_t>(sizeof(TParFormat));
      continue;
    }
    if (b != 0) {
      ++i;
      continue;
    }
    if (i + ContentRecordSize > c.Size) break;
    const TContentRecord r = ReadContentRecord(c.Data, i);
    i += ContentRecordSize;
    const std::int32_t id = r.GetValue();
    TDocRefObject* o = Doc->Refs.Get(id);
    if (!o) continue;
    switch (r.Code) {
      case ccFieldStart:
        if (Doc->OwnedFields->ContainsItem(o)) break;
        Doc->Refs.Remove(id);
        delete o;
        break;
      case ccPicture:
      case ccObject:
        if (auto* object = dynamic_cast<TDocObject*>(o)) DeleteObject(*Doc, object);
        break;
      case ccSectionBreak:
      case ccRowEnd:
        Doc->Refs.Remove(id);
        delete o;
        break;
      default: break;
    }
  }
}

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

void TInsDelOperation::registerObjects(bool inserting) {
  if (!OwnsObjects) return;
  const TMemory& c = Content;
  std::int32_t i = 0;
  bool sectionsChanged = false;
  while (i < c.Size) {
    const std::uint8_t b = c.Data[i];
    if (b == PieceFormat) {
      i += 1 + static_cast<std::int32_t>(sizeof(TParFormat));
      continue;
    }
    if (b != 0) {
      ++i;
      continue;
    }
    if (i + ContentRecordSize > c.Size) break;
    const TContentRecord r = ReadContentRecord(c.Data, i);
    i += ContentRecordSize;
    TDocRefObject* o = Doc->Refs.Get(r.GetValue());
    if (!o) continue;
    TList* list = nullptr;
    switch (r.Code) {
      case ccSectionBreak:
        if (inserting) {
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

void TInsDelOperation::Undo() {
  const std::int32_t fieldCount = Doc->Fields->Count;
  if (InDocument) {
    TTextPos start, end;
    MakeTextPos(StartPar, StartOffset, start);
    if (EndPar >= Doc->GetParCount()) {
      const std::int32_t last = Doc->GetParCount() - 1;
      MakeTextPos(last, Doc->GetPar(last)->GetLength() - 1, end);
    } else {
      MakeTextPos(EndPar, EndOffset, end);
    }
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
  if (sectionsMoved) {
    sectionsMoved = false;
    orderSections();
  }
  const bool wasClear = !Doc->Flag(mfFieldIndexStale);
  Doc->SetFlag(mfFieldIndexStale, true);
  if (wasClear && ParCount == 0 && Doc->Fields->Count == fieldCount) {
    const std::int32_t from = Doc->FieldIndexFrom, to = Doc->FieldIndexTo;
    Doc->FieldIndexFrom = Doc->FieldIndexTo = StartPar;
    Doc->UpdateFieldIndex();
    Doc->FieldIndexFrom = from;
    Doc->FieldIndexTo = to;
  }
  Doc->RestartBackgroundSpellcheck();
  Doc->ClearTableCache();
}

void TInsDelOperation::orderSections() {
  // The section list stays in document order: the sections whose breaks the
  // main text holds, in the order of their breaks, then the last section.
  TList* ordered = AcquireList();
  for (std::int32_t par = 0; par < Doc->StoryParCounts[StoryMain] && par < Doc->GetParCount(); ++par) {
    TDocRefObject* s = Doc->GetPar(par)->GetSectionBreak();
    if (s && Doc->Sections->ContainsItem(s) && !ordered->ContainsItem(s)) ordered->Add(s);
  }
  for (std::int32_t i = 0; i < Doc->Sections->Count; ++i)
    if (!ordered->ContainsItem(Doc->Sections->GetItem(i))) ordered->Add(Doc->Sections->GetItem(i));
  Doc->Sections->CopyFrom(*ordered);
  ordered->Release();
  Doc->SetFlag(mfSectionBoundsStale, true);
}

void TInsDelOperation::insertWithin() {
  TPar* p = Doc->GetPar(StartPar);
  const std::int32_t o = StartOffset;
  registerObjects(true);
  p->NormalizeContent();
  TMemory& s = p->Content;
  std::int32_t q;
  std::int32_t kept = 0;
  if (o > 0) {
    q = afterPos(p, o - 1);
    while (isFieldMarkAt(s, q)) {
      q += ContentRecordSize;
      ++kept;
    }
  } else {
    q = streamPos(p, 0);
    for (std::int32_t at = 0; isFieldMarkAt(s, at); at += ContentRecordSize) ++kept;
  }
  FieldMarksKept = kept;
  TMemory& text = scratchText();
  TextOfStream(Content.Data, Content.Size, text);
  s.Insert(Content.Data, q, Content.Size);
  p->CharText.Insert(text.Data, o, text.Size);
  touched(p);
  EndPar = StartPar;
  EndOffset = o + text.Size;
  Length = text.Size;
  ReformatPar(*Doc, StartPar);
  Content.Clear();
  if (hasList(p) && holdsBreak(p->CharText)) Doc->SetFlag(mfListNumberingStale, true);
  if (p->ParFormat.OutlineLevel != 9) Doc->SetFlag(mfOutlineChanged, true);
}

void TInsDelOperation::removeWithin() {
  TPar* p = Doc->GetPar(StartPar);
  const std::int32_t s0 = StartOffset, e = EndOffset;
  p->NormalizeContent();
  const bool listBreak = hasList(p) && holdsBreak(p->CharText);
  bool noteRef = false;
  for (std::int32_t i = 0; i < p->CharText.Size; ++i)
    if (p->CharText.Data[i] == scNoteReference) noteRef = true;
  TMemory& s = p->Content;
  std::int32_t d = streamPos(p, s0);
  std::int32_t x = afterPos(p, e - 1);
  while (isFieldMarkAt(s, x)) x += ContentRecordSize;
  std::int32_t b = 0;
  if (s0 > 0) {
    b = afterPos(p, s0 - 1);
  } else {
    appendEdgeRecords(Content, Doc->EdgeFormatStart, Doc->EdgeFormatEnd);
  }
  const std::int32_t taken = Content.Size;
  const std::int32_t posE = streamPos(p, e);
  Content.Append(s.Data + b, posE - b);
  if (FieldMarksKept != NoIndex) dropFieldMarks(Content, taken, FieldMarksKept);
  s.Delete(d, x - d);
  const std::int32_t keep = FieldMarksKept == NoIndex ? 0 : FieldMarksKept;
  std::int32_t q = b;
  for (std::int32_t k = 0; isFieldMarkAt(s, q);) {
    if (k < keep) {
      q += ContentRecordSize;
      ++k;
    } else {
      s.Delete(q, ContentRecordSize);
      if (q < d) d -= ContentRecordSize;
    }
  }
  insertEdgeRecords(s, d, Doc->EdgeFormatEnd, Doc->EdgeFormatStart);
  bool removedBreak = false;
  for (std::int32_t i = s0; i < e; ++i)
    if (p->CharText.Data[i] == scColumnBreak || p->CharText.Data[i] == scPageBreak) removedBreak = true;
  Length = e - s0;
  p->CharText.Delete(s0, e - s0);
  touched(p);
  if (removedBreak || noteRef) {
    Doc->NotePostActionPar(StartPar);
    p->RebuildLines(false, 0);
  } else {
    ReformatPar(*Doc, StartPar);
  }
  if (listBreak) Doc->SetFlag(mfListNumberingStale, true);
  if (p->ParFormat.OutlineLevel != 9) Doc->SetFlag(mfOutlineChanged, true);
  registerObjects(false);
}

void TInsDelOperation::removeParagraphs() {
  const std::int32_t m = ParCount;
  const std::int32_t sectionCount = Doc->Sections->Count;
  std::int32_t firstChanged = StartPar;
  if (Story == StoryMain) {
    // A section that ends among the removed paragraphs is laid out again from its start.
    const TSection* s = Doc->GetSectionOfPar(StartPar);
    if (s && s->LastPar < EndPar && s->LastPar < Doc->StoryParCounts[StoryMain] - 1) firstChanged = s->FirstPar;
  }
  Doc->NotePostActionPar(firstChanged);
  bool anyList = false;
  if (Doc->Lists->Count > 0)
    for (std::int32_t i = StartPar; i <= EndPar && i < Doc->GetParCount(); ++i)
      if (hasList(Doc->GetPar(i))) anyList = true;

  if (EndPar >= Doc->GetParCount()) {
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
    fs.SetSize(streamPos(f, StartOffset));
    const std::int32_t keep = FieldMarksKept == NoIndex ? 0 : FieldMarksKept;
    std::int32_t q = b;
    for (std::int32_t k = 0; isFieldMarkAt(fs, q);) {
      if (k < keep) {
        q += ContentRecordSize;
        ++k;
      } else {
        fs.Delete(q, ContentRecordSize);
      }
    }
    Content.AppendByte(PieceEnd);
    Content.AppendByte(PieceFormat);
    Content.Append(&f->ParFormat, sizeof(TParFormat));
    TParFormat running = f->ParFormat;
    for (std::int32_t i = StartPar + 1; i < EndPar; ++i) {
      TPar* p = Doc->GetPar(i);
      p->NormalizeContent();
      appendPiece(Content, p, running);
      ReleasePar(p);
    }
    appendEdgeRecords(fs, Doc->EdgeFormatEnd, Doc->EdgeFormatStart);
    TMemory& ls = l->Content;
    std::int32_t y = EndOffset > 0 ? afterPos(l, EndOffset - 1) : 0;
    while (isFieldMarkAt(ls, y)) y += ContentRecordSize;
    Content.Append(ls.Data, streamPos(l, EndOffset));
    ls.Delete(0, y);
    fs.Append(ls.Data, ls.Size);
    f->CharText.SetSize(StartOffset);
    f->CharText.Append(l->CharText.Data + EndOffset, l->CharText.Size - EndOffset);
    f->ParFormat = l->ParFormat;
    ReleasePar(l);
    Doc->Pars->DeleteRange(StartPar + 1, m);
    f->RebuildLines(false, 0);
    touched(f);
  }
  Doc->StoryParCounts[Story] -= m;
  Doc->SetFlag(mfSectionBoundsStale, true);
  if (anyList) Doc->SetFlag(mfListNumberingStale, true);
  RenewParIndices(*Doc, StartPar);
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

void TInsDelOperation::insertParagraphs() {
  const std::int32_t m = ParCount;
  const std::int32_t sectionCount = Doc->Sections->Count;
  registerObjects(true);
  const TMemory& c = Content;
  if (StartPar >= Doc->GetParCount()) {
    Doc->NotePostActionPar(StartPar - 1);
    // The pieces were written against the default format, so the first one
    // without a format of its own has the default one.
    TParFormat previous = DefaultParFormat;
    std::int32_t pos = 0;
    for (std::int32_t i = 0; i < m; ++i) {
      TPar* p = AllocPar(Doc, &Doc->Refs);
      p->Content.SetSize(0);
      pos = fillFromPiece(p, c, pos, previous);
      previous = p->ParFormat;
      Doc->Pars->Add(p);
    }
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
    Doc->Pars->OpenGap(StartPar + 1, m);
    for (std::int32_t i = 1; i <= m; ++i) {
      TPar* p = AllocPar(Doc, &Doc->Refs);
      p->Content.SetSize(0);
      p->CharText.SetSize(0);
      Doc->Pars->PutItem(StartPar + i, p);
    }
    TPar* l = Doc->GetPar(StartPar + m);
    l->ParFormat = f->ParFormat;
    TMemory& fs = f->Content;
    std::int32_t q = 0, headEnd = 0, kept = 0;
    if (o > 0) {
      q = afterPos(f, o - 1);
      while (isFieldMarkAt(fs, q)) {
        q += ContentRecordSize;
        ++kept;
      }
      headEnd = q;
    } else {
      while (isFieldMarkAt(fs, q)) {
        q += ContentRecordSize;
        ++kept;
      }
      headEnd = streamPos(f, 0);
    }
    FieldMarksKept = kept;
    l->Content.SetData(fs.Data + q, fs.Size - q);
    fs.SetSize(headEnd);
    f->CharText.SetSize(0);
    std::int32_t pos = 0;
    {
      const std::int32_t end = pieceStreamEnd(c, pos);
      fs.Append(c.Data + pos, end - pos);
      pos = end + 1;
      if (pos < c.Size && c.Data[pos] == PieceFormat) {
        std::memcpy(&f->ParFormat, c.Data + pos + 1, sizeof(TParFormat));
        pos += 1 + static_cast<std::int32_t>(sizeof(TParFormat));
      }
      TextOfStream(fs.Data, fs.Size, f->CharText);
    }
    for (std::int32_t i = 1; i < m; ++i) {
      TPar* p = Doc->GetPar(StartPar + i);
      pos = fillFromPiece(p, c, pos, Doc->GetPar(StartPar + i - 1)->ParFormat);
    }
    const std::int32_t finalChars = charCount(c.Data + pos, c.Size - pos);
    l->Content.Insert(c.Data + pos, 0, c.Size - pos);
    if (!Doc->Flag(mfUndoRedoRunning) && finalChars == 0) {
      Doc->CurrentCharFormat = Doc->TypingFormat;
      Doc->SetFlag(mfCaretOwnFormat, true);
      Doc->SetFlag(mfKeepCurrentCharFormat, true);
    }
    EndOffset = finalChars;
    l->CharText.SetSize(0);
    TextOfStream(l->Content.Data, l->Content.Size, l->CharText);
    touched(l);
  }
  Content.Clear();
  Doc->StoryParCounts[Story] += m;
  Doc->SetFlag(mfSectionBoundsStale, true);
  if (sectionsMoved) {
    sectionsMoved = false;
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
  RenewParIndices(*Doc, StartPar);
  Doc->SetFlag(mfOutlineChanged, true);
}

void TFastReplaceTextOperation::Undo() {
  TPar* p = Doc->GetPar(Par);
  TMemory& s = p->Content;
  std::int32_t at = p->OffsetToStreamPos(Offset);
  for (std::size_t i = 0; i < Text.size() && at < s.Size;) {
    if (s.Data[at] == 0) {
      at += ContentRecordSize;
      continue;
    }
    const auto ch = static_cast<std::uint8_t>(Text[i]);
    const std::int32_t off = Offset + static_cast<std::int32_t>(i);
    Text[i] = static_cast<char>(s.Data[at]);
    s.Data[at] = ch;
    if (off < p->CharText.Size) p->CharText.Data[off] = ch;
    ++at;
    ++i;
  }
  touched(p);
  ReformatPar(*Doc, Par);
}

void TFastReplaceTextOperation2::Undo() {
  TPar* p = Doc->GetPar(Par);
  const std::int32_t at = p->OffsetToStreamPos(Offset);
  TContentRecord r = ReadContentRecord(p->Content.Data, at);
  if (Char == ctCellEnd) {
    r.Code = ccCellEnd;
    r.SetValue(0);
  } else {
    r.Code = ccSpecialChar;
    r.SetValue(Char);
  }
  std::memcpy(p->Content.Data + at, &r, sizeof r);
  const std::uint8_t old = p->CharText.Data[Offset];
  p->CharText.Data[Offset] = Char;
  Char = old;
  touched(p);
  ReformatPar(*Doc, Par);
  Doc->ClearTableCache();
}
