// Range deletion (see Deletion.h).
#include "operations/Deletion.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/Exceptions.h"
#include "document/history/InsDel.h"
#include "document/history/StructSteps.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/EditingServices.h"
#include "operations/FieldMarks.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/PageSettings.h"
#include "operations/SectionOperations.h"
#include "operations/TableRows.h"

namespace {

void checkPosition(const TDoc& doc, const TTextPos& pos, bool allowDocEnd) {
  if (allowDocEnd && pos.Par == doc.GetParCount() && pos.Offset == 0) return;
  if (pos.Par < 0 || pos.Par >= doc.GetParCount() || pos.Offset < 0 ||
      pos.Offset > doc.GetPar(pos.Par)->GetLastCaretOffset())
    throw EQuilloraError(FormatMessage("Invalid text position (paragraph %d, offset %d).", pos.Par, pos.Offset));
}

std::int32_t parLength(const TDoc& doc, std::int32_t par) { return doc.GetPar(par)->GetLength(); }

TTextPos textPos(std::int32_t par, std::int32_t offset) { return TTextPos{par, offset, 0, 0}; }

std::int32_t tableStart(const TDoc& doc, std::int32_t par) {
  TFragment r;
  GetTableRange(doc, par, r);
  return r.StartPos.Par;
}

bool isListItem(const TDoc& doc, std::int32_t par) {
  const std::int32_t list = doc.GetPar(par)->ParFormat().List;
  return list != 0 && list != FormatUnset;
}

// One DeleteText call: its flags, count of deletions and the tables it cut across.
struct TDeletion {
  TDoc& Doc;
  std::uint32_t Flags;
  std::int32_t Count = 0;
  std::vector<TFragment> CutTables;
};

void deleteRange(TDeletion& d, TTextPos s, TTextPos e);

// The tables collected so far, shifted for the removal of S..E.
void shiftCutTables(TDeletion& d, const TTextPos& s, const TTextPos& e) {
  const auto shift = [&](TTextPos& p) {
    if (CompareTextPos(p, s) <= 0) return;
    if (CompareTextPos(p, e) <= 0) {
      p = s;
    } else if (p.Par == e.Par) {
      p = TTextPos{s.Par, s.Offset + p.Offset - e.Offset, 0, 0};
    } else {
      p.Par -= e.Par - s.Par;
    }
  };
  for (TFragment& t : d.CutTables) {
    shift(t.StartPos);
    shift(t.EndPos);
  }
}

// The paragraph whose mark survives a deletion that ends at E.
std::int32_t survivingPar(const TDoc& doc, const TTextPos& s, const TTextPos& e) {
  if (e.Par > s.Par && e.Offset == 0 &&
      (e.Par >= doc.GetParCount() || doc.GetStoryOfPar(e.Par) != doc.GetStoryOfPar(s.Par)))
    return e.Par - 1;
  return e.Par;
}

// The headers and footers the first section has and the surviving one lacks move to it.
void transferHeaders(TDoc& doc, const TTextPos& s, const TTextPos& e) {
  doc.UpdateSectionBounds();
  TSection* first = doc.GetSectionOfPar(s.Par);
  TSection* survivor = doc.GetSectionOfPar(survivingPar(doc, s, e));
  if (!first || !survivor || first == survivor) return;
  std::array<TField*, HeaderFooterCount> firstLinks = first->HeadersFooters;
  std::array<TField*, HeaderFooterCount> survivorLinks = survivor->HeadersFooters;
  bool moved = false;
  for (int i = 0; i < HeaderFooterCount; ++i) {
    if (!firstLinks[i] || survivorLinks[i]) continue;
    survivorLinks[i] = firstLinks[i];
    firstLinks[i] = nullptr;
    moved = true;
  }
  if (!moved) return;
  for (auto [section, links] : {std::pair{first, firstLinks}, std::pair{survivor, survivorLinks}}) {
    auto* step = new TChangeSectHeadersOperation(&doc);
    step->Section = section;
    step->Headers = links;
    RunStep(doc, step);
  }
}

// The note references lying wholly inside S..E (read from the marks in the text).
std::vector<TField*> noteReferencesIn(TDoc& doc, const TTextPos& s, const TTextPos& e) {
  std::vector<TField*> refs;
  std::vector<std::int32_t> started;
  ForEachFieldMark(doc, s.Par, e.Par, [&](std::int32_t par, std::uint8_t code, std::int32_t id, std::int32_t offset) {
    const TTextPos at{par, offset, 0, 0};
    if (CompareTextPos(at, s) < 0 || CompareTextPos(at, e) > 0) return;
    auto* f = doc.Refs.GetAs<TField>(id);
    if (!f || f->Kind != FieldKindNoteReference || !f->NoteText) return;
    if (code == ccFieldStart) {
      started.push_back(id);
    } else if (std::find(started.begin(), started.end(), id) != started.end()) {
      refs.push_back(f);
    }
  });
  return refs;
}

// Deletes the whole paragraphs of a field (a note text, a header or footer),
// found by its marks in the text.
void deleteFieldText(TDoc& doc, TField* field) {
  const std::int32_t id = doc.Refs.IdOf(field);
  if (id <= 0) return;
  std::int32_t first = -1, last = -1;
  ForEachFieldMark(doc, 0, doc.GetParCount() - 1, [&](std::int32_t par, std::uint8_t code, std::int32_t markId, std::int32_t) {
    if (markId != id) return;
    if (code == ccFieldStart && first < 0) first = par;
    if (code == ccFieldEnd) last = par;
  });
  if (first < 0 || last < first || doc.GetStoryOfPar(first) == StoryMain) return;
  const TTextPos caret = doc.Caret;
  // The marks that open the next paragraph (the next note's or area's start)
  // are not this text's: a deletion would take them along, so they step
  // aside and open the paragraph again afterwards.
  struct TMark {
    TField* Field;
    bool IsEnd;
  };
  std::vector<TMark> marks;
  if (last + 1 < doc.GetParCount()) {
    for (TContentCursor k(doc.GetPar(last + 1)->Content); !k.AtEnd() && !k.AtText() && !k.IsCharRecord(); k.Next())
      if (k.IsFieldMark())
        if (auto* f = doc.Refs.GetAs<TField>(k.Value())) marks.push_back({f, k.Code() == ccFieldEnd});
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
      doc.InsertOrRemoveFieldMark(it->Field, last + 1, 0, it->IsEnd, true, 0);
  }
  DeleteRange(doc, TFragment{textPos(first, 0), textPos(last + 1, 0)}, 0);
  for (const TMark& m : marks) doc.InsertOrRemoveFieldMark(m.Field, first, 0, m.IsEnd, false, TDoc::FieldSlotLast);
  if (!marks.empty()) doc.UpdateFieldIndex();
  doc.Caret = caret;
  doc.GetPostActions().CaretPos = caret;
}

// The whole main text takes the section formatting and page settings of the
// first section, whose break went with the deleted tail.
void carryFirstSection(TDoc& doc, const TSectFormat& format, const TPageParams& params) {
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  if (last < 0) return;
  const TFragment all{textPos(0, 0), textPos(last, parLength(doc, last) - 1)};
  const TTextPos caret = doc.Caret;
  FormatSections(doc, all, format);
  ApplyPageParams(doc, params, all);
  doc.Caret = caret;
  doc.GetPostActions().CaretPos = caret;
}

void deleteWholeCells(TDeletion& d, const TTextPos& s, const TTextPos& e) {
  TDoc& doc = d.Doc;
  doc.PushFlagOff(mfDeletingText);
  // From the last cell back to the first: each cell's text without its mark.
  std::int32_t par = e.Offset == 0 ? e.Par - 1 : e.Par;
  while (par >= s.Par) {
    TFragment cell;
    GetCellRange(doc, par, cell);
    const TTextPos cellEnd = textPos(cell.EndPos.Par, cell.EndPos.Offset - 1);
    if (CompareTextPos(cell.StartPos, cellEnd) < 0) deleteRange(d, cell.StartPos, cellEnd);
    par = cell.StartPos.Par - 1;
  }
  doc.PopFlag();
}

void deleteRange(TDeletion& d, TTextPos s, TTextPos e) {
  TDoc& doc = d.Doc;
  const std::int32_t parCount = doc.GetParCount();
  // 1.
  if (e.Par >= parCount) e = textPos(parCount - 1, parLength(doc, parCount - 1));
  if (CompareTextPos(s, e) > 0) throw EQuilloraError("Invalid text range.");
  // Whether the range as given reaches through the mark of its story's last
  // paragraph (the corrections below may keep that mark).
  const std::int32_t givenStoryLast = doc.GetStoryLastPar(doc.GetStoryOfPar(s.Par));
  const bool givenToStoryEnd =
      (e.Par == givenStoryLast && e.Offset == parLength(doc, e.Par) && e.Offset > doc.GetPar(e.Par)->GetLastCaretOffset()) ||
      (e.Par == givenStoryLast + 1 && e.Offset == 0);
  // 2. A paragraph is never joined with a following table.
  if (s.Offset > 0 && e.Par > s.Par && !IsParInTable(doc, s.Par) && IsParInTable(doc, e.Par)) return;
  const bool sameTable = IsParInTable(doc, s.Par) && IsParInTable(doc, e.Offset == 0 && e.Par > s.Par ? e.Par - 1 : e.Par) &&
                         tableStart(doc, s.Par) == tableStart(doc, e.Offset == 0 && e.Par > s.Par ? e.Par - 1 : e.Par);
  // 3. A range from a cell's start to a cell's end empties the cells.
  bool wholeCells = false;
  if (doc.Flag(mfDeletingText) && sameTable) {
    const std::int32_t lastPar = e.Offset == 0 && e.Par > s.Par ? e.Par - 1 : e.Par;
    const bool afterMark = e.Offset == 0 ? e.Par > s.Par : e.Offset == parLength(doc, e.Par);
    TFragment first, last;
    GetCellRange(doc, s.Par, first);
    GetCellRange(doc, lastPar, last);
    wholeCells = afterMark && CompareTextPos(first.StartPos, s) == 0 && last.EndPos.Par == lastPar;
  }
  if (wholeCells) {
    deleteWholeCells(d, s, e);
    return;
  }
  // 4. An end after a paragraph mark keeps the marks that must stay.
  if (e.Offset == parLength(doc, e.Par) && e.Offset > doc.GetPar(e.Par)->GetLastCaretOffset() &&
      !(d.Flags & dfEndAsGiven)) {
    const std::int32_t story = doc.GetStoryOfPar(s.Par);
    if (s.Offset > 0 && e.Par + 1 < parCount && IsParInTable(doc, e.Par + 1) && !IsParInTable(doc, e.Par)) {
      e.Offset -= 1;
    } else if (e.Par == doc.GetStoryLastPar(story)) {
      bool back = true;
      if ((d.Flags & dfMayTakeFinalMark) && story == StoryMain && s.Par != doc.GetStoryFirstPar(story) &&
          s.Offset == 0) {
        TSection* section = doc.GetSectionOfPar(s.Par);
        back = (!IsParInTable(doc, e.Par) && IsParInTable(doc, s.Par) && tableStart(doc, s.Par) < s.Par) ||
               (s.Par > 0 && IsParInTable(doc, s.Par - 1)) ||
               (doc.Sections->Count > 1 && section && section->FirstPar == s.Par);
      }
      if (back) {
        e.Offset -= 1;
      } else {
        e = textPos(e.Par + 1, 0);
      }
    } else {
      e = textPos(e.Par + 1, 0);
    }
  }
  // 5. The last paragraph of a cell keeps its cell mark.
  if (!doc.Flag(mfTableStructure) && e.Offset == 0 && e.Par == s.Par + 1 && IsParInTable(doc, s.Par) &&
      IsCellEndPar(doc, s.Par))
    return;
  // A paragraph mark of a row end or a cell end in the middle of the range
  // would leave a broken table: such a range must cover whole rows.
  if (e.Offset > 0 && e.Par < parCount && e.Offset <= parLength(doc, e.Par) - 1 && IsParInTable(doc, e.Par) &&
      e.Par > s.Par && IsRowEndPar(doc, e.Par))
    return;
  // 7.
  const std::int32_t endPar = e.Offset == 0 && e.Par > s.Par ? e.Par - 1 : e.Par;
  const bool crossesTable = IsParInTable(doc, s.Par) != (endPar < parCount && IsParInTable(doc, endPar)) ||
                            (IsParInTable(doc, s.Par) && endPar < parCount && IsParInTable(doc, endPar) &&
                             tableStart(doc, s.Par) != tableStart(doc, endPar));
  // 8. Format join: the surviving paragraph takes the first one's format.
  const std::int32_t story = doc.GetStoryOfPar(s.Par);
  const std::int32_t survivor = survivingPar(doc, s, e);
  if (!(d.Flags & dfNoFormatJoin) && survivor != s.Par && survivor < parCount && doc.GetStoryOfPar(survivor) == story &&
      (s.Offset > 0 || ((d.Flags & dfJoinListFormat) && isListItem(doc, s.Par)))) {
    TParFormat format = doc.GetPar(s.Par)->ParFormat();
    format.InTable = FormatUnset;
    const TFragment mark{textPos(survivor, 0), textPos(survivor, 0)};
    ApplyParFormat(doc, nullptr, &mark, format);
    if (isListItem(doc, s.Par)) {
      TCharFormat markFormat;
      doc.GetRawCharFormatAt(s.Par, parLength(doc, s.Par) - 1, markFormat);
      const std::int32_t len = parLength(doc, survivor);
      const TFragment markChar{textPos(survivor, len - 1), textPos(survivor, len)};
      ApplyCharFormat(doc, nullptr, &markChar, markFormat, 0);
    }
  }
  // 9. An empty range deletes nothing.
  if (CompareTextPos(s, e) >= 0) {
    doc.GetRawCharFormatAt(s.Par, s.Offset, doc.EdgeFormatStart);
    return;
  }
  // 10.
  doc.GetRawCharFormatAt(s.Par, s.Offset, doc.EdgeFormatStart);
  const bool mainText = story == StoryMain;
  const bool internal = (d.Flags & dfInternal) != 0;
  const TTextPos raw = e.Par < parCount ? e : textPos(parCount, 0);
  if (raw.Par == parCount && s.Offset != 0) {
    // Up to the end of the document from inside a paragraph: the last mark stays.
    e = textPos(parCount - 1, parLength(doc, parCount - 1) - 1);
    if (CompareTextPos(s, e) >= 0) return;
  } else {
    e = raw;
  }
  // Whether the range reaches through the mark of its story's last paragraph.
  const bool toStoryEnd =
      givenToStoryEnd || (e.Offset == 0 && e.Par > s.Par && e.Par - 1 == doc.GetStoryLastPar(story));
  const std::vector<TFollowedLink> links = CollectFollowedLinks(doc, s, e);
  std::vector<TField*> notes;
  if (!internal && mainText) notes = noteReferencesIn(doc, s, e);
  if (!(d.Flags & (dfNoSectionCarry | dfInternal))) transferHeaders(doc, s, e);
  doc.UpdateSectionBounds();
  const std::int32_t sectionCount = doc.Sections->Count;
  std::vector<TSection*> sectionsBefore;
  for (std::int32_t i = 0; i < doc.Sections->Count; ++i) sectionsBefore.push_back(doc.Sections->Get<TSection>(i));
  const bool firstSectionReachesS = sectionCount > 0 && doc.GetSectionOfPar(s.Par) == sectionsBefore[0];
  TSectFormat firstSectFormat;
  TPageParams firstPageParams;
  if (sectionCount > 0) {
    firstSectFormat = sectionsBefore[0]->SectFormat;
    firstPageParams = sectionsBefore[0]->PageParams;
  }
  TTextPos caret = s;
  {
    TFieldMarksBracket marks(doc, !doc.Flag(mfDeleteMarksBracketed));
    marks.Lift(s, e, 0);
    DeleteRange(doc, TFragment{s, e}, d.Flags & dfKeepObjectsOwned);
    shiftCutTables(d, s, e);
    // 7. The caret where the deletion started, or at the end of what is left
    // of the story; the marks of fields cut by the range come back there.
    const std::int32_t storyLast = doc.GetStoryLastPar(story);
    if (s.Par > storyLast || doc.GetStoryOfPar(std::min(s.Par, doc.GetParCount() - 1)) != story) {
      const std::int32_t last = std::min(storyLast, doc.GetParCount() - 1);
      caret = textPos(last, parLength(doc, last) - 1);
    }
    marks.Restore(caret, caret);
  }
  // The formats at the edges of this range: the deletions of note texts and
  // headers below must not leave theirs for the text typed in its place.
  const TCharFormat edgeStart = doc.EdgeFormatStart, edgeEnd = doc.EdgeFormatEnd;
  doc.Caret = caret;
  doc.GetPostActions().CaretPos = caret;
  // The first section's settings go to the whole main text when the range
  // reached through the main text's last mark, over the first section's end.
  if (!(d.Flags & (dfNoSectionCarry | dfInternal)) && toStoryEnd && mainText && sectionCount > 1 && firstSectionReachesS)
    carryFirstSection(doc, firstSectFormat, firstPageParams);
  if ((d.Flags & dfSmartSpacing) && EditingServices().AdjustSpacesAt && !(s.Offset == 0 && e.Offset == 0))
    EditingServices().AdjustSpacesAt(doc, caret);
  // 11. The texts of deleted notes, headers and footers of vanished sections.
  if (!internal && mainText) {
    doc.PushFlagOff(mfDeleteMarksBracketed);
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) deleteFieldText(doc, (*it)->NoteText);
    doc.UpdateSectionBounds();
    if (doc.Sections->Count != sectionCount) {
      // A story that a remaining section links too (sections may share
      // one) stays.
      std::vector<const TField*> deleted;
      for (TSection* gone : sectionsBefore) {
        if (doc.Sections->ContainsItem(gone)) continue;
        for (TField* area : gone->HeadersFooters) {
          if (!area || SectionLinksHeaderFooter(doc, area) || std::find(deleted.begin(), deleted.end(), area) != deleted.end()) continue;
          deleted.push_back(area);
          deleteFieldText(doc, area);
        }
      }
    }
    doc.PopFlag();
    doc.Caret = caret;
    doc.GetPostActions().CaretPos = caret;
  }
  FollowLinkTexts(doc, links, s.Par);
  doc.EdgeFormatStart = edgeStart;
  doc.EdgeFormatEnd = edgeEnd;
  ++d.Count;
  if (crossesTable) {
    const std::int32_t at = IsParInTable(doc, caret.Par) ? caret.Par : caret.Par - 1;
    if (at >= 0 && at < doc.GetParCount() && IsParInTable(doc, at)) {
      TFragment table;
      GetTableRange(doc, at, table);
      d.CutTables.push_back(table);
    }
  }
}

}  // namespace

std::vector<TField*> NoteReferencesIn(TDoc& Doc, const TTextPos& Start, const TTextPos& End) {
  if (Doc.GetStoryOfPar(Start.Par) != StoryMain) return {};
  return noteReferencesIn(Doc, Start, End);
}

void DeleteNoteTexts(TDoc& Doc, const std::vector<TField*>& References) {
  if (References.empty()) return;
  const TTextPos caret = Doc.Caret;
  Doc.PushFlagOff(mfDeleteMarksBracketed);
  try {
    for (auto it = References.rbegin(); it != References.rend(); ++it) deleteFieldText(Doc, (*it)->NoteText);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  Doc.Caret = caret;
  Doc.GetPostActions().CaretPos = caret;
}

void StepBackFromFinalMark(TDoc& Doc, const TTextPos& Start, TTextPos& End, std::uint32_t Flags) {
  if (End.Par >= Doc.GetParCount() || End.Offset != parLength(Doc, End.Par)) return;
  const std::int32_t story = Doc.GetStoryOfPar(Doc.Caret.Par < Doc.GetParCount() ? Doc.Caret.Par : End.Par);
  if (End.Par != Doc.GetStoryLastPar(story)) return;
  bool back = !(Flags & dfMayTakeFinalMark);
  if (!back) {
    Doc.UpdateSectionBounds();
    TSection* section = Doc.GetSectionOfPar(Start.Par);
    back = Start.Par == Doc.GetStoryFirstPar(story) || Start.Offset > 0 ||
           (Doc.Sections->Count > 1 && section && section->FirstPar == Start.Par);
  }
  if (back) End.Offset -= 1;
}

void DeleteRange(TDoc& Doc, const TFragment& Range, std::uint32_t Flags) {
  if (IsFragmentEmpty(Range)) return;
  checkPosition(Doc, Range.StartPos, false);
  checkPosition(Doc, Range.EndPos, true);
  if (CompareTextPos(Range.StartPos, Range.EndPos) > 0) throw EQuilloraError("Invalid text range.");
  const bool toDocEnd = Range.EndPos.Par == Doc.GetParCount();
  if (toDocEnd && (Range.StartPos.Offset != 0 || Range.StartPos.Par == 0))
    throw EQuilloraError("Only whole paragraphs can be removed at the end of a document.");
  auto* step = new TInsDelOperation(&Doc, 1);
  step->StartPar = Range.StartPos.Par;
  step->StartOffset = Range.StartPos.Offset;
  step->EndPar = Range.EndPos.Par;
  step->EndOffset = Range.EndPos.Offset;
  step->ParCount = Range.EndPos.Par - Range.StartPos.Par;
  step->Story = static_cast<std::uint8_t>(Doc.GetStoryOfPar(Range.StartPos.Par));
  step->OwnsObjects = (Flags & dfKeepObjectsOwned) ? 0 : 1;
  step->FieldMarksKept = Doc.FieldMarksAtCut;
  Doc.FieldMarksAtCut = NoIndex;
  RunStep(Doc, step);
}

void DeleteText(TDoc& Doc, const TCompoundFragment* Fragments, const TTextPos& Start, const TTextPos& End,
                std::uint32_t Flags) {
  TDeletion d{Doc, Flags, 0, {}};
  Doc.PushFlag(mfStructureChange);
  try {
    if (Fragments) {
      // A private copy: the fragments may be the selection, which the refresh replaces.
      TCompoundFragment* copy = AllocCompoundFragment();
      copy->Assign(*Fragments);
      copy->Normalize();
      try {
        for (std::int32_t i = copy->GetCount() - 1; i >= 0; --i) {
          TFragment f = *copy->GetItem(i);
          if (d.Count > 0) {
            if (CompareTextPos(f.StartPos, Doc.Caret) > 0) f.StartPos = Doc.Caret;
            if (CompareTextPos(f.EndPos, Doc.Caret) > 0) f.EndPos = Doc.Caret;
          }
          if (IsFragmentEmpty(f)) continue;
          if (Flags & dfSmartSpacingWholeWords) {
            d.Flags = IsWholeWordsFragment(Doc, f) ? (Flags | dfSmartSpacing) : (Flags & ~dfSmartSpacing);
          }
          deleteRange(d, f.StartPos, f.EndPos);
        }
        // The caret at the start of the first fragment.
        if (copy->GetCount() > 0 && d.Count > 0) {
          TTextPos caret = copy->GetItem(0)->StartPos;
          caret.Line = 0;
          if (caret.Par < Doc.GetParCount() && caret.Offset < parLength(Doc, caret.Par)) {
            Doc.Caret = caret;
            Doc.GetPostActions().CaretPos = caret;
          }
        }
      } catch (...) {
        ReleaseCompoundFragment(copy);
        throw;
      }
      ReleaseCompoundFragment(copy);
    } else {
      TTextPos s = Start, e = End;
      s.Line = e.Line = 0;
      checkPosition(Doc, s, false);
      const bool docEnd = e.Par == Doc.GetParCount() && e.Offset == 0;
      if (!docEnd && (e.Par < 0 || e.Par >= Doc.GetParCount() || e.Offset < 0 || e.Offset > parLength(Doc, e.Par)))
        throw EQuilloraError(FormatMessage("Invalid text position (paragraph %d, offset %d).", e.Par, e.Offset));
      deleteRange(d, s, e);
    }
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  // 2. The tables a deletion cut across are made whole again.
  for (auto it = d.CutTables.rbegin(); it != d.CutTables.rend(); ++it)
    if (it->StartPos.Par < Doc.GetParCount() && IsParInTable(Doc, it->StartPos.Par))
      NormalizeTable(Doc, it->StartPos.Par);
  // 3.
  if (!Doc.Flag(mfAdjustingSpaces) && (d.Count > 0 || Doc.Flag(mfDeletingWholeStory))) {
    Doc.GetPostActions().Selection->Clear();
    if (Doc.Flag(mfDeletingWholeStory)) {
      // What is left of the story returns to plain formatting.
      const TTextPos caret = Doc.Caret;
      const TFragment at{caret, caret};
      if (Doc.GetStoryOfPar(caret.Par) == StoryMain && Doc.GetPar(caret.Par)->ParFormat().StyleIndex != 0) {
        ApplyStyle(Doc, nullptr, &at, 0, 1, nullptr, nullptr);
      } else {
        ResetFormatToStyle(Doc, nullptr, &at, false);
      }
      Doc.Caret = caret;
      Doc.GetPostActions().CaretPos = caret;
      Doc.GetPostActions().Selection->Clear();
    }
  }
}
