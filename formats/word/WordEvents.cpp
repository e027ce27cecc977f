// The Word document reader's events at character positions: bookmarks,
// footnotes and endnotes, headers and footers, text boxes, and the
// characters with special meaning (fields, symbols, note marks, pictures and
// drawn objects).
//
// Each table of positions has a cursor that only moves forward while a story
// is read, so a document with many bookmarks is read in linear time.
#include <algorithm>
#include <cstring>

#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/utils/Locale.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableRow.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "formats/word/WordReaderState.h"
#include "platform/nls/CodePages.h"

// ---- tables --------------------------------------------------------------------------------------

void TWordReader::ReadEventTables() {
  // The number is the size of the record that goes with each position. Tables given 0 hold
  // positions alone.
  bkf.Set(TableBytes(wtPlcfbkf), 4);
  bkl.Set(TableBytes(wtPlcfbkl), 0);
  fndRef.Set(TableBytes(wtPlcffndRef), 2);
  fndTxt.Set(TableBytes(wtPlcffndTxt), 0);
  endRef.Set(TableBytes(wtPlcfendRef), 2);
  endTxt.Set(TableBytes(wtPlcfendTxt), 0);
  hdd.Set(TableBytes(wtPlcfhdd), 0);
  txbx.Set(TableBytes(wtPlcftxbxTxt), 22);
  hdrTxbx.Set(TableBytes(wtPlcfHdrtxbxTxt), 22);
  // Bookmark names.
  const TWordBytes names = TableBytes(wtSttbfbkmk);
  if (names.Size >= 2) {
    std::uint64_t at;
    // Older files store no count, so the loop then runs until the bytes are used up. The w97 forms
    // replace this with the stored count.
    std::uint32_t count = 0xFFFFFFFFu, extra = 0;
    bool wide = false;
    if (w97) {
      // 0xFFFF in the first word marks 16-bit names, which moves the count to offset 2, the extra
      // size to 4 and the first name to 6. Otherwise the first word is the count itself.
      if (names.U16(0) == 0xFFFF) {
        wide = true;
        count = names.U16(2);
        extra = names.U16(4);
        at = 6;
      } else {
        count = names.U16(0);
        extra = names.U16(2);
        at = 4;
      }
    } else {
      at = 2;
    }
    for (std::uint32_t i = 0; i < count && at < names.Size; ++i) {
      std::u16string name;
      if (wide) {
        const std::uint32_t n = names.U16(at);
        const TWordBytes s = names.Sub(at + 2, 2 * std::uint64_t(n));
        for (std::uint32_t k = 0; k < n; ++k) name += static_cast<char16_t>(s.U16(2 * std::uint64_t(k)));
        // The length counts characters, not bytes: a name of 3 characters takes 2 + 6 = 8 bytes
        // here, but 1 + 3 = 4 in the narrow form.
        at += 2 + 2 * std::uint64_t(n);
      } else {
        const std::uint32_t n = names.U8(at);
        const TWordBytes s = names.Sub(at + 1, n);
        name = Widen(std::string(reinterpret_cast<const char*>(s.Data), n));
        at += 1 + std::uint64_t(n);
      }
      // Each name may be followed by a fixed number of extra bytes, which are skipped to reach the
      // next length.
      at += extra;
      bookmarkNames.push_back(std::move(name));
    }
  }
  // The table of ends sets how many bookmarks there are. These three lists share one index, and
  // BookmarkStart ignores starts beyond their size.
  const std::uint32_t marks = bkl.Bytes.Size >= 8 ? bkl.Count : 0;
  bookmarks.assign(marks, nullptr);
  bookmarkIbkl.assign(marks, -1);
  bookmarkEnded.assign(marks, 0);
}

void TWordReader::LoadFieldPlc() {
  // The main text's table is the default; any other story with fields of its own replaces it. Must
  // run after story is set, and FieldTypeAt depends on the result.
  TWordTable t = wtPlcffldMom;
  switch (story) {
    case wsFootnotes: t = wtPlcffldFtn; break;
    case wsHeaders: t = wtPlcffldHdr; break;
    case wsEndnotes: t = wtPlcffldEdn; break;
    case wsTextBoxes: t = wtPlcffldTxbx; break;
    case wsHeaderTextBoxes: t = wtPlcffldHdrTxbx; break;
    default: break;
  }
  fld.Set(TableBytes(t), 2);
}

// ---- cursors -------------------------------------------------------------------------------------

std::int64_t TWordReader::CursorCp(const TEventCursor& K, std::uint32_t I) const {
  // Header entries have no table behind them (Plc is null): their positions come from the list
  // NormalizeHeaders prepared. Both kinds are relative to the story's start given in Base.
  if (K.Kind == ekHeader) return K.Base + hddCps[I];
  return K.Base + K.Plc->Cp(I);
}

void TWordReader::StartCursors(std::int64_t From) {
  // The order in which cursors are added is the order HandleEvents serves them at one position.
  // Bookmark starts come before ends, so a bookmark that starts and ends at the same place is open
  // before it is closed.
  cursors.clear();
  auto add = [&](TEventKind Kind, const TWordPlc* Plc, std::int64_t Base, std::uint32_t Limit) {
    TEventCursor k{Kind, Plc, Base, 0, Limit};
    // The first entry at or after From (entries are in order of position).
    std::uint32_t lo = 0, hi = Limit;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (CursorCp(k, mid) < From) lo = mid + 1;
      else hi = mid;
    }
    k.Next = lo;
    cursors.push_back(k);
  };
  const bool header = story == wsHeaders;
  if (bkf.Count > 0 && !header) add(ekBookmarkStart, &bkf, 0, std::min<std::uint32_t>(bkf.Count, static_cast<std::uint32_t>(bookmarks.size())));
  if (!bookmarks.empty() && !header) add(ekBookmarkEnd, &bkl, 0, static_cast<std::uint32_t>(bookmarks.size()));
  if (story == wsMain) {
    add(ekFootnoteRef, &fndRef, 0, fndRef.Count);
    add(ekEndnoteRef, &endRef, 0, endRef.Count);
  }
  // The limit is one more than the number of records, so the closing position is an event too:
  // NoteText needs it to end the last note.
  if (story == wsFootnotes && fndTxt.Bytes.Size >= 4) add(ekFootnoteText, &fndTxt, fib.StoryStart(wsFootnotes), fndTxt.Count + 1);
  if (story == wsEndnotes && endTxt.Bytes.Size >= 4) add(ekEndnoteText, &endTxt, fib.StoryStart(wsEndnotes), endTxt.Count + 1);
  if (header && !hddCps.empty()) add(ekHeader, nullptr, fib.StoryStart(wsHeaders), static_cast<std::uint32_t>(hddCps.size()));
  if (story == wsTextBoxes && txbx.Bytes.Size >= 4) add(ekTextBox, &txbx, fib.StoryStart(wsTextBoxes), txbx.Count + 1);
  if (story == wsHeaderTextBoxes && hdrTxbx.Bytes.Size >= 4)
    add(ekTextBox, &hdrTxbx, fib.StoryStart(wsHeaderTextBoxes), hdrTxbx.Count + 1);
}

void TWordReader::ComputeNextEvent(std::int64_t From) {
  // INT64_MAX means that no event is left. An open note reference counts as an event, since its
  // end has to be written at its own position.
  nextEvent = INT64_MAX;
  if (pendingReference) nextEvent = pendingReferenceEnd;
  for (TEventCursor& k : cursors) {
    while (k.Next < k.Limit && CursorCp(k, k.Next) < From) ++k.Next;
    if (k.Next < k.Limit) nextEvent = std::min(nextEvent, CursorCp(k, k.Next));
  }
}

void TWordReader::HandleEvents(std::int64_t Cp) {
  // The open reference is closed before any other event at this position, so that what those
  // events write falls outside it. A reference at position 100 is closed on reaching 101.
  if (pendingReference && Cp >= pendingReferenceEnd) {
    TField* field = pendingReference;
    pendingReference = nullptr;
    AppendRecord(ccFieldEnd, doc.Refs.IdOf(field));
    MakeTextPos(doc.Pars->Count - 1, par->GetLength(), field->Range.EndPos);
  }
  for (TEventCursor& k : cursors) {
    // Entries before Cp that were passed over are handled as well, not just those exactly at it.
    while (k.Next < k.Limit && CursorCp(k, k.Next) <= Cp) {
      // The cursor moves on before the handler runs, so an entry is handled once whatever the
      // handler does.
      const std::uint32_t i = k.Next++;
      switch (k.Kind) {
        case ekBookmarkStart: BookmarkStart(i); break;
        case ekBookmarkEnd: BookmarkEnd(i); break;
        case ekFootnoteRef: NoteReference(i, false); break;
        case ekEndnoteRef: NoteReference(i, true); break;
        case ekFootnoteText: NoteText(i, false, k.Limit); break;
        case ekEndnoteText: NoteText(i, true, k.Limit); break;
        case ekHeader: HeaderEntry(i); break;
        case ekTextBox: TakeTextBox(story == wsTextBoxes ? 0 : 1, true); break;
      }
    }
  }
  ComputeNextEvent(Cp + 1);
}

// ---- bookmarks -----------------------------------------------------------------------------------

void TWordReader::BookmarkStart(std::uint32_t J) {
  // A repeated start for the same bookmark is ignored; replacing the first field would leave it
  // without an end.
  if (J >= bookmarks.size() || bookmarks[J]) return;
  auto* field = new TField(FieldKindBookmark);
  // A bookmark without a stored name still gets a field, with an empty name.
  field->Instruction = J < bookmarkNames.size() ? bookmarkNames[J] : std::u16string();
  doc.Fields->Add(field);
  MakeTextPos(doc.Pars->Count - 1, par->GetLength(), field->Range.StartPos);
  AppendRecord(ccFieldStart, doc.Refs.Add(field));
  std::string utf8;
  WideToUtf8(field->Instruction, utf8);
  doc.BookmarkNames.Add(utf8);
  bookmarks[J] = field;
  // The record names the entry in the table of ends that closes this bookmark. BookmarkEnd
  // receives that entry's number, so the starts are filed under it.
  const std::int32_t ibkl = bkf.Record(J).U16(0);
  bookmarkIbkl[J] = ibkl;
  bookmarksByEnd[ibkl].push_back(J);
}

void TWordReader::BookmarkEnd(std::uint32_t J) {
  auto it = bookmarksByEnd.find(static_cast<std::int32_t>(J));
  if (it == bookmarksByEnd.end()) return;
  // The last started bookmark that names this end and has not ended.
  std::vector<std::uint32_t>& starts = it->second;
  while (!starts.empty() && bookmarkEnded[starts.back()]) starts.pop_back();
  if (starts.empty()) return;
  const std::uint32_t b = starts.back();
  // Taking the start off the list lets several bookmarks that name the same end be closed one by
  // one, the latest started first.
  starts.pop_back();
  bookmarkEnded[b] = 1;
  EndBookmark(bookmarks[b]);
}

void TWordReader::EndBookmark(TField* Field) {
  // At a paragraph's start the bookmark ends in the paragraph before, unless
  // it also starts here.
  std::int32_t index = doc.Pars->Count - 1;
  if (par->GetLength() == 0 && !StartsWithFieldStart(c, Field) && doc.Pars->Count > 1) --index;
  TPar* target = doc.GetPar(index);
  // The record goes to the target's content directly, because the target may be the paragraph
  // before the current one.
  AppendContentRecord(target->Content, ccFieldEnd, doc.Refs.IdOf(Field));
  MakeTextPos(index, target->GetLength(), Field->Range.EndPos);
}

// ---- notes ---------------------------------------------------------------------------------------

void TWordReader::NoteReference(std::uint32_t J, bool Endnote) {
  std::vector<TField*>& refs = Endnote ? endnoteRefs : footnoteRefs;
  if (doc.Flag(mfNoSectionStructure)) return;
  // Entry J must stay at index J, since NoteText finds its reference by number. Skipped entries
  // are filled with null.
  if (refs.size() != J) refs.resize(J, nullptr);
  // A deleted reference keeps an empty place in the list; NoteText then makes no note for it and
  // the later numbers still match.
  if (charState.Deleted) {
    refs.push_back(nullptr);
    return;
  }
  const TWordPlc& plc = Endnote ? endRef : fndRef;
  const bool autoNumbered = plc.Record(J).U16(0) != 0;
  auto* field = new TField(FieldKindNoteReference);
  if (autoNumbered) field->NoteFlags |= nfAutoNumbered;
  doc.Fields->Add(field);
  MakeTextPos(doc.Pars->Count - 1, par->GetLength(), field->Range.StartPos);
  AppendRecord(ccFieldStart, doc.Refs.Add(field));
  refs.push_back(field);
  if (pendingReference) {
    // References that follow each other: the one before ends here.
    AppendRecord(ccFieldEnd, doc.Refs.IdOf(pendingReference));
    MakeTextPos(doc.Pars->Count - 1, par->GetLength(), pendingReference->Range.EndPos);
  }
  pendingReference = field;
  // The reference covers the one character at this position, which is written between the two
  // field records. HandleEvents closes it at the next.
  pendingReferenceEnd = currentCp + 1;
}

void TWordReader::NoteText(std::uint32_t J, bool Endnote, std::uint32_t Limit) {
  std::vector<TField*>& texts = Endnote ? endnoteTexts : footnoteTexts;
  std::vector<TField*>& refs = Endnote ? endnoteRefs : footnoteRefs;
  // The note before ends here, in the paragraph before the current one, because the current one
  // already belongs to the new note. With 5 paragraphs the end goes to index 3.
  if (J > 0 && J - 1 < texts.size() && texts[J - 1]) {
    TField* prev = texts[J - 1];
    const std::int32_t index = std::max(0, doc.Pars->Count - 2);
    TPar* target = doc.GetPar(index);
    AppendContentRecord(target->Content, ccFieldEnd, doc.Refs.IdOf(prev));
    MakeTextPos(index, target->GetLength(), prev->Range.EndPos);
  }
  // The entries at the story's end (its closing mark and after) end the last note.
  if (J + 1 >= Limit || currentCp >= storyEnd) return;
  // As with the references, nulls keep text J at index J, so the next call finds the previous note
  // at J - 1.
  if (texts.size() != J) texts.resize(J, nullptr);
  if (J >= refs.size()) WordLayoutError();  // a note text without its reference
  TField* reference = refs[J];
  if (!reference) {
    texts.push_back(nullptr);
    return;
  }
  auto* note = new TField(FieldKindNoteText);
  note->IsEndnote = Endnote ? 1 : 0;
  // Note and reference point at each other, so either can be reached from the other.
  note->Reference = reference;
  reference->NoteText = note;
  doc.Fields->Add(note);
  MakeTextPos(doc.Pars->Count - 1, par->GetLength(), note->Range.StartPos);
  AppendRecord(ccFieldStart, doc.Refs.Add(note));
  texts.push_back(note);
}

// ---- headers and footers -------------------------------------------------------------------------

void TWordReader::NormalizeHeaders() {
  hddCps.clear();
  if (hdd.Bytes.Size < 4) return;
  std::vector<std::int32_t> file;
  // One more position than there are records is read: the last one is where the final story ends.
  for (std::uint32_t i = 0; i <= hdd.Count; ++i) file.push_back(hdd.Cp(i));
  if (!w97) {
    // Older files list only the stories that exist: empty ones are put back.
    std::vector<std::int32_t> full;
    std::size_t k = 0;
    // An absent story takes the position of the next one and so has length zero, which HeaderEntry
    // skips. With positions 0, 10, 20 and slots present, absent, present, the result starts 0, 10,
    // 10, 20: the middle story runs from 10 to 10.
    auto slot = [&](bool present) {
      const std::int32_t at = file[std::min(k, file.size() - 1)];
      full.push_back(at);
      if (present && k + 1 < file.size()) ++k;
    };
    // Three flag bits are moved down to bits 0 to 2, so the last three of the six separator slots
    // are always put back as empty.
    const std::uint32_t separators = (dopHeaderFlags & 0xE0) >> 5;
    for (int s = 0; s < 6; ++s) slot(separators >> s & 1);
    for (std::int32_t flags : sectionHeaderFlags)
      for (int s = 0; s < 6; ++s) slot(flags >> s & 1);
    // At least the last position is left over here, because slot never moves past it; it closes
    // the final story.
    for (; k < file.size(); ++k) full.push_back(file[k]);
    file = std::move(full);
  }
  if (file.size() >= 6) {
    if (file[1] - file[0] == 2) doc.NoteSeparator &= static_cast<std::uint8_t>(~1u);
    if (file[4] - file[3] == 2) doc.NoteSeparator &= static_cast<std::uint8_t>(~2u);
    file.erase(file.begin(), file.begin() + 6);
  }
  hddCps = std::move(file);
}

void TWordReader::CloseHeader() {
  if (!openHeader) return;
  TField* field = openHeader;
  // Cleared first, so a second call does nothing. Both the next header entry and the end of the
  // story call this.
  openHeader = nullptr;
  const std::int32_t current = doc.Pars->Count - 1;
  // For a header starting at paragraph 3 with the current one at 5, paragraph 4 is the guard. Once
  // it is gone the count is 5, and the field ends in paragraph max(3, 3) = 3.
  if (current - openHeaderStart >= 2) {
    // The header's closing (guard) paragraph goes, also after a header of
    // one paragraph.
    TPar* guard = doc.GetPar(current - 1);
    doc.Pars->DeleteAt(current - 1);
    droppedPars.push_back(guard);
  }
  const std::int32_t index = std::max(openHeaderStart, doc.Pars->Count - 2);
  TPar* target = doc.GetPar(index);
  AppendContentRecord(target->Content, ccFieldEnd, doc.Refs.IdOf(field));
  MakeTextPos(index, target->GetLength(), field->Range.EndPos);
}

void TWordReader::HeaderEntry(std::uint32_t I) {
  // Comes before the checks below, because an empty or surplus entry also marks the end of the
  // header that is open.
  CloseHeader();
  // Six stories belong to each section: entry 8 is section 1, slot 2.
  const std::uint32_t section = I / 6, slot = I % 6;
  if (section >= static_cast<std::uint32_t>(doc.Sections->Count)) return;
  if (I + 1 >= hddCps.size() || hddCps[I + 1] <= hddCps[I]) return;  // an empty story
  auto* field = new TField(FieldKindHeaderFooter);
  doc.Sections->Get<TSection>(static_cast<std::int32_t>(section))->HeadersFooters[slot] = field;
  doc.Fields->Add(field);
  MakeTextPos(doc.Pars->Count - 1, par->GetLength(), field->Range.StartPos);
  AppendRecord(ccFieldStart, doc.Refs.Add(field));
  openHeader = field;
  openHeaderStart = doc.Pars->Count - 1;
}

// ---- text boxes ----------------------------------------------------------------------------------

void TWordReader::TakeTextBox(int List, bool Keep) {
  TList& pars = *doc.Pars;
  // Everything before the current paragraph belongs to the box that ends here. At the first entry
  // there is just the current paragraph, so nothing is taken.
  if (pars.Count < 2) return;
  std::vector<TPar*> box;
  for (std::int32_t i = 0; i < pars.Count - 1; ++i) box.push_back(pars.Get<TPar>(i));
  TPar* current = pars.Get<TPar>(pars.Count - 1);
  // The list is emptied without its paragraphs being deleted. They pass to textBoxes, or to
  // droppedPars when the box is not wanted, so none loses its owner.
  pars.Count = 0;
  pars.Add(current);
  if (Keep) {
    textBoxes[List].push_back(std::move(box));
  } else {
    droppedPars.insert(droppedPars.end(), box.begin(), box.end());
  }
}

void TWordReader::PlaceTextBox(std::vector<TPar*>& Box) {
  if (Box.empty()) return;
  TPar* holder = par;
  // A copy, because the holder takes over the format of the box's first paragraph below, while the
  // text after the box needs the anchor's.
  const TParFormat anchorFormat = holder->ParFormat();
  const std::int32_t inTable = holder->ParFormat().InTable;
  for (TPar* p : Box) {
    // Tables do not nest: in a cell, the box's own table is its paragraphs.
    if (inTable) EndBoxTable(*p);
    p->EditParFormat().InTable = inTable ? inTable : p->ParFormat().InTable;
    // The box's fill is not kept: its text must show without it.
    ShowTextOfDroppedFill(*p);
  }
  if (!inTable && Box.front()->ParFormat().InTable && holder->GetLength() > 0) {
    // The box's table starts a paragraph of its own: the anchor's text
    // before the box stays out of its first cell.
    AppendSpecial(scParagraphMark);
    NewParagraph();
    par->SetParFormat(anchorFormat);
    holder = par;
  }
  // Sets every character field back to its default, since the anchor's formatting would otherwise
  // run on into the box's text.
  for (int f = 0; f < CharFormatFieldCount; ++f) AppendRecord(static_cast<std::uint8_t>(f), c.DefaultCharFormat.Field(f));
  TPar* first = Box.front();
  // The first box paragraph is merged into the anchor's and then released; the others are added to
  // the document whole. Content and character text are extended together, as they describe the
  // same characters.
  holder->Content.Append(first->Content.Data, first->Content.Size);
  holder->EditCharText().Append(first->CharText().Data, first->CharText().Size);
  holder->SetParFormat(first->ParFormat());
  ReleasePar(first);
  for (std::size_t i = 1; i < Box.size(); ++i) {
    doc.Pars->Add(Box[i]);
    // The reader's and the context's current paragraph must both follow, or later text would go
    // into the anchor instead of after the box.
    par = c.CurrentPar = Box[i];
  }
  Box.clear();
  // The anchor's paragraph goes on in a paragraph of its own after the box's
  // last paragraph mark.
  const std::int32_t len = par->CharText().Size;
  const std::uint8_t last = len > 0 ? static_cast<std::uint8_t>(par->CharText().Data[len - 1]) : 0;
  if (last == scParagraphMark || last == ctCellEnd || last == ctRowEnd) {
    NewParagraph();
    par->SetParFormat(anchorFormat);
  }
  // The box's text began from the default format, so the record of what was last written is set to
  // that before the format of the text that follows is written out.
  lastWritten = c.DefaultCharFormat;
  WriteCharFormat();
}

void TWordReader::EndBoxTable(TPar& P) {
  if (!P.ParFormat().InTable) return;
  bool changed = false;
  // Each cell end and row end becomes a paragraph mark (records of one size: the cursor stays valid).
  for (TContentCursor k(P.Content); !k.AtEnd(); k.Next()) {
    if (!k.AtRecord() || (k.Code() != ccCellEnd && k.Code() != ccRowEnd)) continue;
    if (k.Code() == ccRowEnd)
      if (auto* row = doc.Refs.GetAs<TTableRow>(k.Value())) {
        // The row is about to be deleted, so it is first taken out of every place that could still
        // lead to it: the open row, the table rows and the references.
        if (openTableRow == row) openTableRow = nullptr;
        doc.TableRows->RemoveItem(row);
        doc.Refs.Remove(k.Value());
        delete row;
      }
    ReplaceContentRecord(P.Content, k.Pos(), ccSpecialChar, scParagraphMark);
    changed = true;
  }
  // The character text still holds the old cell and row marks until it is rebuilt from the
  // content.
  if (changed) P.RebuildCharText();
}

// ---- fields ----------------------------------------------------------------------------------------

bool TWordReader::InInstruction() const {
  // All levels are looked at, not just the innermost: the result of a field nested in another's
  // instruction is still part of that instruction.
  for (const TFieldLevel& l : fieldStack)
    if (l.InInstruction) return true;
  return false;
}

void TWordReader::CollectInstruction(char16_t Ch) {
  if (Ch < 32) return;
  // The outermost open instruction takes the character, so the text of a nested field, its result
  // included, becomes part of the outer field's instruction.
  for (TFieldLevel& l : fieldStack)
    if (l.InInstruction) {
      l.Instruction += Ch;
      return;
    }
}

std::uint8_t TWordReader::FieldTypeAt(std::int64_t Cp) const {
  // Field positions are relative to the story, and they are sorted, which allows the binary
  // search.
  const std::int64_t rel = Cp - storyStart;
  std::uint32_t lo = 0, hi = fld.Count;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (fld.Cp(mid) < rel) lo = mid + 1;
    else hi = mid;
  }
  if (lo < fld.Count && fld.Cp(lo) == rel) {
    const TWordBytes r = fld.Record(lo);
    // The low five bits hold the mark's character, 19 for a field's beginning; the second byte is
    // then the field type. 255 stands for no type found.
    if ((r.U8(0) & 0x1F) == 19) return r.U8(1);
  }
  return 255;
}

void TWordReader::FieldBegin(std::int64_t Cp) {
  // Fields nested deeper than any document needs are counted, not kept, so
  // that each mark costs a bounded walk of the levels.
  if (fieldStack.size() >= MaxFieldDepth || fieldOverflow > 0) {
    ++fieldOverflow;
    return;
  }
  TFieldLevel level;
  level.BeginCp = Cp;
  level.InInstruction = true;
  // Asked before the level is pushed, otherwise the field would count its own instruction and
  // always appear nested.
  level.Nested = InInstruction();
  fieldStack.push_back(std::move(level));
}

void TWordReader::StartField(TFieldLevel& Level, std::uint8_t Type) {
  Level.Created = true;
  // The starting place is kept so that EndField can tell whether any text was written for the
  // result.
  Level.StartPar = doc.Pars->Count - 1;
  Level.StartLength = par->GetLength();
  Level.Field = StartImportedField(c, Level.Instruction, Type, story == wsHeaders);
}

void TWordReader::FieldSeparator() {
  // While fields are being counted rather than kept, a separator belongs to one of those and must
  // not touch the top level.
  if (fieldStack.empty() || fieldOverflow > 0) return;
  TFieldLevel& top = fieldStack.back();
  if (!top.InInstruction) return;
  top.InInstruction = false;
  // A field inside another's instruction makes no field of its own; its text has gone into the
  // outer instruction.
  if (top.Nested || InInstruction() || top.Created) return;
  StartField(top, FieldTypeAt(top.BeginCp));
  WriteCharFormat();
}

void TWordReader::EndField(TField* Field, std::int32_t StartPar, std::int32_t StartLength) {
  if (!Field) return;
  c.OpenFields.RemoveItem(Field);
  // A field whose result is empty gets one blank, added to content and text alike. Index entries
  // are exempt.
  if (Field->FieldType != FieldTypeIndexEntry && doc.Pars->Count - 1 == StartPar && par->GetLength() == StartLength) {
    par->Content.AppendByte(' ');
    par->EditCharText().AppendByte(' ');
  }
  std::int32_t index = doc.Pars->Count - 1;
  // At the start of a paragraph the field ends in the one before, so it does not reach into a
  // paragraph that holds none of its text. The first paragraph and index entries keep their place.
  if (!(par->GetLength() > 0 || doc.Pars->Count == 1 || Field->FieldType == FieldTypeIndexEntry)) --index;
  TPar* target = doc.GetPar(index);
  AppendContentRecord(target->Content, ccFieldEnd, doc.Refs.IdOf(Field));
  MakeTextPos(index, target->GetLength(), Field->Range.EndPos);
}

void TWordReader::FieldEnd() {
  // Ends pair with the counted begins first, so the kept levels are closed by their own marks.
  if (fieldOverflow > 0) {
    --fieldOverflow;
    return;
  }
  if (fieldStack.empty()) return;
  TFieldLevel& top = fieldStack.back();
  const bool wasInInstruction = top.InInstruction;
  // Cleared before InInstruction() is asked, so that the answer concerns the outer levels alone.
  top.InInstruction = false;
  if (!top.Nested && !InInstruction()) {
    const std::uint8_t type = top.Created ? 255 : FieldTypeAt(top.BeginCp);
    if (!top.Created && wasInInstruction && fieldStack.size() == 1 && type == FieldTypeSymbol) {
      // A symbol field without result: its character is made from the instruction.
      std::u16string fontName;
      const std::int32_t code = ParseSymbolInstruction(top.Instruction, fontName);
      StartField(top, static_cast<std::uint8_t>(FieldTypeSymbol));
      if (top.Field && code > 0) {
        std::int32_t font = lastWritten.Font;
        if (!fontName.empty()) {
          // If the named font cannot be found or added, the symbol stays in the font written last.
          const std::int32_t f = GetFontManager()->FindOrAddFont(WideToAnsi(fontName, DefaultCodePage), DefaultCharset, false);
          if (f >= 0) font = f;
        }
        const std::int32_t back = lastWritten.Font;
        // Record 0 sets the font. The symbol's font applies to its one character, and the previous
        // font is put back right after it.
        AppendRecord(0, font);
        if (code > 255) AppendWide(static_cast<char16_t>(code));
        else AppendText(reinterpret_cast<const char*>(&code), 1);
        AppendRecord(0, back);
      }
    }
    // Without a separator the field was not created yet; it is made now from the collected
    // instruction and, having no result, is given a blank by EndField.
    if (!top.Created) StartField(top, 255);
    EndField(top.Field, top.StartPar, top.StartLength);
  }
  fieldStack.pop_back();
  WriteCharFormat();
}

void TWordReader::CloseStoryFields() {
  fieldOverflow = 0;
  while (!fieldStack.empty()) {
    TFieldLevel& top = fieldStack.back();
    // Fields no longer on the open list are already closed and must not get a second end record.
    // The innermost are closed first.
    if (top.Created && top.Field && c.OpenFields.ContainsItem(top.Field)) EndField(top.Field, top.StartPar, top.StartLength);
    fieldStack.pop_back();
  }
  if (pendingReference) {
    AppendRecord(ccFieldEnd, doc.Refs.IdOf(pendingReference));
    MakeTextPos(doc.Pars->Count - 1, par->GetLength(), pendingReference->Range.EndPos);
    pendingReference = nullptr;
  }
  // The last header of the story has no following entry to close it.
  CloseHeader();
  // Bookmarks whose end lies outside the story end with it.
  for (std::size_t b = 0; b < bookmarks.size(); ++b) {
    if (!bookmarks[b] || bookmarkEnded[b]) continue;
    // Marked as ended so that a matching end entry met in a later story finds nothing left to
    // close.
    bookmarkEnded[b] = 1;
    EndBookmark(bookmarks[b]);
  }
}

// ---- special characters ----------------------------------------------------------------------------

void TWordReader::HandleSpecial(char16_t Ch, std::int64_t Cp) {
  // Field marks are handled before the instruction test, because they are what opens and closes
  // instructions. Other special characters inside an instruction are dropped.
  switch (Ch) {
    case 19: FieldBegin(Cp); return;
    case 20: FieldSeparator(); return;
    case 21: FieldEnd(); return;
    default: break;
  }
  if (InInstruction()) return;
  if (Ch == 1) {
    if (!charState.Ole2) {
      // A picture that cannot be read is left out and the reading goes on; other kinds of
      // exceptions still pass through.
      try {
        ReadPictureAt(charState.PicLocation);
      } catch (const EWordLayout&) {
      }
    }
    return;
  }
  if (Ch == 2) {
    AppendSpecial(scNoteReference);
    return;
  }
  if (Ch == 8) {
    if (w97 && (story == wsMain || story == wsHeaders)) {
      try {
        ReadDrawnObject(Cp);
      } catch (const EWordLayout&) {
      }
    }
    return;
  }
  const bool symbolChar = Ch == 40 || Ch == 9 || Ch == 13 || Ch == 17 || Ch == 18 || Ch == 31 || Ch == 32 ||
                          (Ch >= 42 && Ch <= 255);
  // The character in the text is a mere placeholder here: the symbol and its font come from the
  // character properties, with the run's own font when no symbol font is given.
  if (charState.HasSymbol && symbolChar) {
    const std::int32_t code = charState.SymbolChar;
    if (code < 32) return;
    std::string fontName;
    const std::int32_t font = charState.SymbolFont >= 0 ? FontOfIndex(charState.SymbolFont) : charState.Format.Font;
    if (const TRegFont* f = GetFontManager()->GetFont(font)) fontName = f->Name;
    std::u16string instruction;
    BuildSymbolInstruction(code, Widen(fontName), instruction);
    // This level is not put on the stack: the field is started, filled and ended here, with the
    // instruction built in place of one read from the file.
    TFieldLevel level;
    level.Instruction = instruction;
    StartField(level, static_cast<std::uint8_t>(FieldTypeSymbol));
    // Codes up to 255 are written as one byte, larger ones as a 16-bit character.
    if (code > 255) AppendWide(static_cast<char16_t>(code));
    else {
      const char b = static_cast<char>(code);
      AppendText(&b, 1);
    }
    EndField(level.Field, level.StartPar, level.StartLength);
    return;
  }
  // What is left is looked up as a special character in 16-bit pieces alone. In compressed pieces,
  // and for characters of no special kind (255), nothing is written.
  if (w97 && currentPiece && !currentPiece->Compressed) {
    const std::uint8_t kind = GetSpecialCharKind(Ch);
    if (kind != 255) AppendSpecial(kind);
  }
}
