/*
 * Carries out the reversible changes to a document's structure: page and section settings,
 * paragraph order, embedded objects, fields and notes, and table row values. Most steps hold the
 * other state and exchange it with the document's in Undo, so running one twice restores the
 * start; the paragraph sort, the orientation change, the section assignment and the field step
 * need a direction and keep it in a state member, a document flag or a separate Redo. Steps over a
 * range look up its sections afresh on a run and pair them by index with the records they hold, so
 * the same sections must come back in the same order. After a change a step marks what depends on
 * it as stale and tells the post actions from where the document changed.
 */
#include "document/history/StructSteps.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/containers/PooledList.h"
#include "core/text/Units.h"
#include "document/layout/Layout.h"
#include "document/model/ContentCursor.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/TableGeometry.h"
#include "document/model/Tabs.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"
#include "platform/system/QuilloraError.h"

namespace {

// The hook is optional; with none installed the change passes without a notice.
void sectionControlsChanged() {
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

// Returns a byte position in Content, not a character offset: the place just behind character k,
// where any records standing between it and the next character begin.
std::int32_t offsetAfterChar(const TPar* p, std::int32_t k) {
  TContentCursor at = ContentAt(*p, k);
  at.SkipChars(1);
  return at.Pos();
}

// For use right after Content was edited directly. The flags that vouch for data derived from the
// old stream go first, then the lines are rebuilt from the new one.
void touchAndRebuildLines(TPar* p) {
  p->Flags &= static_cast<std::uint16_t>(~(ParNormalized | ParWideCurrent | ParWordsCurrent));
  p->RebuildLines(false, 0);
}

// List numbers, the outline, section bounds and field positions all follow from the paragraph
// order. They are marked stale here and not recomputed, so several steps in a row can share one
// later renewal; the table cache is emptied at once.
void structureChanged(TDoc& doc) {
  for (TModeFlag f : {mfListNumberingStale, mfOutlineChanged, mfSectionBoundsStale, mfFieldIndexStale})
    doc.SetFlag(f, true);
  doc.ClearTableCache();
}

// The list holds untyped pointers, so T must be the type the items were created with. The list
// itself goes too and must not be used afterwards.
template <typename T>
void freeBlocks(TList* list) {
  for (std::int32_t i = 0; i < list->Count; ++i) delete list->Get<T>(i);
  delete list;
}

}  // namespace

// --- Page settings ---------------------------------------------------------

void TChangePageParamsOperation::Undo() {
  // Params is an array of whole TPageParams, record i belonging to the i-th section of Range. If
  // the counts differ, the loop below stops at the shorter one.
  const TPooledList sections(Doc->GetSectionsOfRange(Range));
  // Three flags are pushed here, and the PopFlags(3) further down has to match that number.
  Doc->PushFlagOff(mfRulersFollow);
  Doc->PushFlag(mfNoRepaintAfterZoom);
  Doc->PushFlag(mfNoView);
  const std::int32_t records = Params.Size / static_cast<std::int32_t>(sizeof(TPageParams));
  for (std::int32_t i = 0; i < sections->Count && i < records; ++i) {
    TSection* s = sections->Get<TSection>(i);
    auto* rec = reinterpret_cast<TPageParams*>(Params.Data) + i;
    TPageParams& pp = s->PageParams;
    // Modes 0 to 5 exchange one distance and leave the section's other page values alone; mode 6
    // turns the page; any other mode exchanges the whole record.
    switch (Mode) {
      case 0: std::swap(pp.LeftMargin, rec->LeftMargin); break;
      case 1: std::swap(pp.RightMargin, rec->RightMargin); break;
      case 2: std::swap(pp.TopMargin, rec->TopMargin); break;
      case 3: std::swap(pp.BottomMargin, rec->BottomMargin); break;
      case 4: std::swap(pp.HeaderDistance, rec->HeaderDistance); break;
      case 5: std::swap(pp.FooterDistance, rec->FooterDistance); break;
      case 6:
        // Turning the page is computed, not exchanged: the forward run saves the page in the
        // record and then turns it, and undo copies the record back. That also restores whatever
        // ValidatePageParams adjusted, which turning the page a second time might not.
        if (Doc->Flag(mfUndoRunning)) {
          pp = *rec;
        } else {
          *rec = pp;
          // The sides change places only when they agree with the old orientation. A page of 300
          // by 400 with Landscape 0 becomes 400 by 300 with Landscape 1; one already 400 by 300
          // with Landscape 0 keeps its size and just gets the new Landscape value.
          if ((pp.Landscape == 0 && pp.PageWidth < pp.PageHeight) || (pp.Landscape == 1 && pp.PageHeight < pp.PageWidth))
            std::swap(pp.PageWidth, pp.PageHeight);
          pp.Landscape = pp.Landscape ? 0 : 1;
          ValidatePageParams(pp);
        }
        break;
      default: std::swap(pp, *rec); break;
    }
  }
  // MirrorMargins and FacingPages are spread from the first section of Range to all sections of
  // the document, those outside Range included. An undo spreads the restored values in the same
  // way.
  if (Mode == 7 && sections->Count > 0) {
    const TPageParams& first = sections->Get<TSection>(0)->PageParams;
    for (std::int32_t i = 0; i < Doc->Sections->Count; ++i) {
      TSection* s = Doc->Sections->Get<TSection>(i);
      s->PageParams.MirrorMargins = first.MirrorMargins;
      s->PageParams.FacingPages = first.FacingPages;
    }
  }
  ResetPages(*Doc);
  GetTabManager()->ForgetCachedTable();
  SetZoomMode(*Doc, Doc->ZoomMode);
  // Comes after the zoom call, which has to run while mfNoRepaintAfterZoom and mfNoView are still
  // on.
  Doc->PopFlags(3);
  Doc->SetFlag(mfSectionBoundsStale, true);
  Doc->SetFlag(mfColumnWidthsStale, true);
  TPostActions& pa = Doc->GetPostActions();
  pa.FirstChangedPage = 0;
  pa.Selection->Assign(*Doc->Selection);
}

// --- Paragraph order -------------------------------------------------------

TSortParsOperation::TSortParsOperation(TDoc* ADoc, std::int32_t AFirst, std::int32_t ALast, std::uint8_t ADescending)
    : TSubOperation(ADoc), First(AFirst), Last(ALast), Descending(ADescending) {}

namespace {

// The cell mark counts only as the paragraph's last character. The length test keeps the index
// from falling to -1 in an empty paragraph.
bool endsWithCell(const TPar* p) { return p->GetLength() > 0 && p->CharText().Data[p->GetLength() - 1] == ctCellEnd; }

}  // namespace

// Works out the order without moving anything. Order[k] is the old place, counted from First, of
// the paragraph that belongs at place k: the texts c, a, b give 1, 2, 0. Order stays empty when
// fewer than two paragraphs are given or they are already sorted, and Undo takes an empty Order as
// nothing to do.
void TSortParsOperation::sortOnce() {
  const std::int32_t n = Last - First + 1;
  if (n < 2) return;
  // Each paragraph's key once: its text under the system collation, then (for
  // texts that collate equal) the shorter first and then the bytes, so the
  // order is strict; texts equal byte for byte keep their order.
  const UINT cp = LcidAnsiCodePage(LOCALE_SYSTEM_DEFAULT);
  std::vector<std::string> keys(static_cast<std::size_t>(n));
  // These are views into the paragraphs' own character text, so no paragraph may be edited until
  // the sort is finished.
  std::vector<std::string_view> texts(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    texts[static_cast<std::size_t>(k)] = Doc->GetPar(First + k)->CharText().View();
    keys[static_cast<std::size_t>(k)] =
        CollationSortKey(LOCALE_SYSTEM_DEFAULT, 0, AnsiToWide(texts[static_cast<std::size_t>(k)], cp));
  }
  std::vector<std::int32_t> order(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) order[static_cast<std::size_t>(k)] = k;
  const auto less = [&](std::int32_t a, std::int32_t b) {
    const std::string &ka = keys[static_cast<std::size_t>(a)], &kb = keys[static_cast<std::size_t>(b)];
    if (int c = ka.compare(kb)) return c < 0;
    const std::string_view ta = texts[static_cast<std::size_t>(a)], tb = texts[static_cast<std::size_t>(b)];
    if (ta.size() != tb.size()) return ta.size() < tb.size();
    return ta < tb;
  };
  // Descending exchanges the arguments of the comparison instead of reversing an ascending result;
  // a reversal would also turn round paragraphs whose texts are equal byte for byte.
  if (Descending)
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return less(b, a); });
  else
    std::stable_sort(order.begin(), order.end(), less);
  bool moved = false;
  for (std::int32_t k = 0; k < n && !moved; ++k) moved = order[static_cast<std::size_t>(k)] != k;
  if (!moved) return;
  Order = std::move(order);
  Order.shrink_to_fit();
}

// Moves the list entries by Order, or back again with Inverse. With Order 1, 2, 0 the paragraphs
// c, a, b become a, b, c; the inverse puts entry 0 at place 1, entry 1 at place 2 and entry 2 at
// place 0, which gives c, a, b again. The numbers in the paragraphs are not renewed here; Undo
// does that once at the end.
void TSortParsOperation::permute(bool Inverse) {
  const std::int32_t n = static_cast<std::int32_t>(Order.size());
  std::vector<TListItem> items(static_cast<std::size_t>(n));
  // All entries are copied out first, because the loop below overwrites places it has yet to read
  // from.
  for (std::int32_t k = 0; k < n; ++k) items[static_cast<std::size_t>(k)] = Doc->Pars->GetItem(First + k);
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t from = Order[static_cast<std::size_t>(k)];
    if (Inverse)
      Doc->Pars->PutItem(First + from, items[static_cast<std::size_t>(k)]);
    else
      Doc->Pars->PutItem(First + k, items[static_cast<std::size_t>(from)]);
  }
}

// Exchanges the last characters of two paragraphs, given by their places counted from First. Both
// need at least one character. Running it again with the same pair undoes it, which is what lets
// MarkSwaps be replayed in either direction.
void TSortParsOperation::exchangeMarks(std::int32_t A, std::int32_t B) {
  TPar* pa = Doc->GetPar(First + A);
  TPar* pb = Doc->GetPar(First + B);
  const std::int32_t la = pa->GetLength() - 1, lb = pb->GetLength() - 1;
  TMemory& charsA = pa->EditCharText();
  TMemory& charsB = pb->EditCharText();
  const TContentCursor ka = ContentAt(*pa, la), kb = ContentAt(*pb, lb);
  // The last character is held twice, as a record in Content and as a byte in the character text,
  // and both are exchanged so that the two stay in agreement. Records have one size, so no other
  // bytes move. If either paragraph ends in plain text, neither is changed.
  if (ka.AtRecord() && kb.AtRecord()) {
    const TContentRecord ra = ka.Record(), rb = kb.Record();
    std::memcpy(pa->Content.Data + ka.Pos(), &rb, sizeof rb);
    std::memcpy(pb->Content.Data + kb.Pos(), &ra, sizeof ra);
    std::swap(charsA.Data[la], charsB.Data[lb]);
  }
  touchAndRebuildLines(pa);
  touchAndRebuildLines(pb);
}

// State is 0 before the first run, 1 while the sorted order is in the document and 2 while the old
// order is. The first run sorts and records Order and MarkSwaps; later runs replay these without
// comparing texts again, so a redo gives the same result as the first run.
void TSortParsOperation::Undo() {
  if (State == 0) {
    sortOnce();
    // Set to 2 so that the flip at the end makes it 1, as after a redo. With nothing to move, the
    // step returns here and later runs go through an empty Order and an empty MarkSwaps.
    State = 2;
    if (Order.empty()) return;
    // Where cells ended before the move, and where each paragraph went.
    const std::int32_t n = static_cast<std::int32_t>(Order.size());
    std::vector<std::int32_t> cellEnds;
    for (std::int32_t k = 0; k < n; ++k)
      if (endsWithCell(Doc->GetPar(First + k))) cellEnds.push_back(k);
    // The inverse of Order: placeOf[old place] is the new place. Order 1, 2, 0 gives placeOf 2, 0,
    // 1.
    std::vector<std::int32_t> placeOf(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) placeOf[static_cast<std::size_t>(Order[static_cast<std::size_t>(k)])] = k;
    permute(false);
    // The paragraph that now stands where a cell ended takes over that cell
    // end from the paragraph that held it; repeated while an exchange hands
    // the mark on to another cell end.
    for (bool again = true; again;) {
      again = false;
      // For example c, b, a with a cell ending at place 2, after a. Sorting gives a, b, c, so a
      // carries the cell end at place 0 while c stands at place 2 without one. Here q is 2 and the
      // holder is 0; the exchange gives c the cell end and a the mark c had, and the pair 2, 0 is
      // recorded.
      for (const std::int32_t q : cellEnds) {
        if (endsWithCell(Doc->GetPar(First + q))) continue;
        std::int32_t holder = -1;
        for (const std::int32_t c : cellEnds) {
          const std::int32_t at = placeOf[static_cast<std::size_t>(c)];
          // A holder must still carry a cell end and stand where no cell ended before. Taking the
          // mark from a place in cellEnds would just open a gap there.
          if (at != q && endsWithCell(Doc->GetPar(First + at)) &&
              std::find(cellEnds.begin(), cellEnds.end(), at) == cellEnds.end()) {
            holder = at;
            break;
          }
        }
        if (holder < 0) continue;
        exchangeMarks(q, holder);
        // The pairs lie flat, two entries each, in the order they were carried out.
        MarkSwaps.push_back(q);
        MarkSwaps.push_back(holder);
        again = true;
      }
    }
    MarkSwaps.shrink_to_fit();
  } else if (State == 2) {
    permute(false);
    for (std::size_t i = 0; i + 1 < MarkSwaps.size(); i += 2) exchangeMarks(MarkSwaps[i], MarkSwaps[i + 1]);
  } else {
    // The pairs name places in the sorted order, so the marks go back before the paragraphs do.
    // They are taken last pair first, because a later exchange may have handed on a mark that an
    // earlier one brought.
    for (std::size_t i = MarkSwaps.size(); i >= 2; i -= 2) exchangeMarks(MarkSwaps[i - 2], MarkSwaps[i - 1]);
    permute(true);
  }
  State = State == 2 ? 1 : 2;
  if (Order.empty()) return;
  Doc->NotePostActionPar(First);
  // The moved paragraphs still carry the numbers of their old places.
  RenewParIndices(*Doc, First);
  structureChanged(*Doc);
}

// Moves Count paragraphs from From to just before To, both counted before the move, then stores
// the reverse move in From and To. With From 5, Count 2 and To 1 the paragraphs land at 1 and 2,
// and the step now holds From 1 and To 7; the next run moves them back to 5 and 6 and holds From 5
// and To 1 again.
void TMoveParsOperation::Undo() {
  Doc->NotePostActionPar(std::min(From, To));
  // A block that already stands in front of To stays where it is. The story change further down
  // still applies, as for a block at the border of two stories that passes from one to the other
  // without moving.
  if (From + Count != To && From != To && Count > 0) {
    if (FixFields) Doc->PushFlag(mfMovingParagraphs);
    // The span takes in the block and the paragraphs it passes over, since the places of both
    // change: 1 to 6 for the move of 5 and 6 to 1.
    const std::int32_t spanFirst = std::min(From, To), spanLast = std::max(From + Count, To) - 1;
    std::vector<TListItem> moved(static_cast<std::size_t>(Count));
    for (std::int32_t i = 0; i < Count; ++i) moved[static_cast<std::size_t>(i)] = Doc->Pars->GetItem(From + i);
    std::int32_t newFrom, newTo;
    // Going up, the block is taken out first. To lies before it, so the removal does not shift To.
    if (To < From) {
      Doc->Pars->DeleteRange(From, Count);
      Doc->Pars->OpenGap(To, Count);
      for (std::int32_t i = 0; i < Count; ++i) Doc->Pars->PutItem(To + i, moved[static_cast<std::size_t>(i)]);
      newFrom = To;
      newTo = From + Count;
    } else {
      // Going down, the gap is opened first. From lies before To and stays valid, and once the old
      // entries are deleted the block has slid up to To - Count.
      Doc->Pars->OpenGap(To, Count);
      for (std::int32_t i = 0; i < Count; ++i) Doc->Pars->PutItem(To + i, moved[static_cast<std::size_t>(i)]);
      Doc->Pars->DeleteRange(From, Count);
      newFrom = To - Count;
      newTo = From;
    }
    // The fields whose marks moved take their new positions.
    if (FixFields) {
      RelocateFieldMarks(*Doc, spanFirst, spanLast);
      Doc->PopFlag();
    }
    RenewParIndices(*Doc, std::min(From, To));
    From = newFrom;
    To = newTo;
  }
  // The counts follow the paragraphs from one story to the other, and exchanging the two story
  // numbers prepares the way back.
  if (StoryChange) {
    Doc->StoryParCounts[FromStory] -= Count;
    Doc->StoryParCounts[ToStory] += Count;
    std::swap(FromStory, ToStory);
  }
  structureChanged(*Doc);
}

// --- Embedded objects ------------------------------------------------------

TFormatObjOperation::TFormatObjOperation(TDoc* ADoc, TDocObject* AObject, const TDocObjFormatParams& AParams,
                                         std::int32_t APar)
    : TSubOperation(ADoc), Object(AObject), Params(std::make_unique<TDocObjFormatParams>()), Par(APar) {
  Params->Assign(AParams);
}

// The values change hands through a third copy, so the object and the step each keep their own
// parameter block.
void TFormatObjOperation::Undo() {
  TDocObjFormatParams held;
  held.Assign(*Object->Params);
  Object->Params->Assign(*Params);
  Params->Assign(held);
  ReformatPar(*Doc, Par);
  // The rule's picture is made again after the exchange so that it is drawn from the parameters
  // now in force.
  if (Object->IsHorizontalRule()) {
    try {
      Object->MakeRuleImage();
    } catch (const std::exception&) {
      // Without a PNG writer the rule keeps its old picture; it paints as a bar anyway.
    }
  }
}

// Counts the held block with the room reserved for its properties, not just the properties in use.
std::int64_t TFormatObjOperation::MemorySize() const {
  return sizeof(*this) + sizeof(TDocObjFormatParams) +
         static_cast<std::int64_t>(Params->Props.capacity() * sizeof(Params->Props[0]));
}

TChangeObjImageOperation::TChangeObjImageOperation(TDoc* ADoc, TDocObject* AObject,
                                                   std::unique_ptr<TDocObjectImage> AImage, std::int32_t APar)
    : TSubOperation(ADoc), Object(AObject), Image(std::move(AImage)), Par(APar) {}

void TChangeObjImageOperation::Undo() {
  // The outgoing image is unloaded before it passes to the step, so the history does not keep its
  // loaded picture in memory.
  Object->Image->SetUnloaded(true);
  std::swap(Object->Image, Image);
  // Both images point back to the object, the one now held by the step too, since the next run
  // attaches it again.
  Object->Image->Object = Object;
  Image->Object = Object;
  // Taken out and attached again: its picture memory is counted anew.
  Doc->Objects->RemoveItem(Object);
  Doc->Objects->Add(Object);
  // The check comes after the new image was counted, so that image's own share can be what makes
  // it unload.
  if (!Object->Image->Unloaded && IsPictureMemoryHigh()) Object->Image->SetUnloaded(true);
  ReformatPar(*Doc, Par);
}

std::int64_t TChangeObjImageOperation::MemorySize() const {
  return sizeof(*this) + sizeof(TDocObjectImage) + static_cast<std::int64_t>(Image->Data.capacity());
}

// --- Document settings -----------------------------------------------------

void TChangeDefLangOperation::Undo() { std::swap(Language, Doc->DocCharFormat.Language); }

void TNoteSeparatorOperation::Undo() {
  Doc->NotePostActionPar(0);
  std::swap(Value, Doc->NoteSeparator);
}

void TChangeHyphOptionsOperation::Undo() {
  std::swap(Hyphenation, Doc->Hyphenation);
  Doc->NotePostActionPar(0);
  // Hyphenation can move line breaks in any paragraph, so the lines of the whole document are
  // dropped.
  InvalidateAllLines(*Doc);
}

// --- Sections --------------------------------------------------------------

TFormatSectOperation::TFormatSectOperation(TDoc* ADoc, const TSectFormat& Format, const TFragment& ARange)
    : TSubOperation(ADoc), Formats(new TList()), Range(ARange) {
  // Builds one complete record for each section the range touches, with the values Format leaves
  // unset filled in from that section, so that Undo can exchange whole formats. The bounds are
  // renewed first because the section lookup and FirstPar depend on them.
  Doc->UpdateSectionBounds();
  TSection* s = Doc->GetSectionOfPar(Range.StartPos.Par);
  // With sections starting at paragraphs 0, 10 and 20, a range from 5 to 12 gives records for the
  // first two; the third starts behind the range and ends the loop. If no section holds the start
  // paragraph, the loop does not run and no record is made.
  for (std::int32_t i = s ? Doc->Sections->IndexOfItem(s) : Doc->Sections->Count; i < Doc->Sections->Count; ++i) {
    s = Doc->Sections->Get<TSection>(i);
    if (s->FirstPar > Range.EndPos.Par) break;
    auto* rec = new TSectFormat(Format);
    if (Format.ColumnCount == FormatUnset) {
      // The columns block stays the section's; the break kind still comes from Format.
      rec->ColumnCount = s->SectFormat.ColumnCount;
      rec->EqualColumns = s->SectFormat.EqualColumns;
      rec->ColumnSpacing = s->SectFormat.ColumnSpacing;
      rec->Columns = s->SectFormat.Columns;
    }
    if (Format.EqualColumns == FormatUnset) {
      rec->EqualColumns = s->SectFormat.EqualColumns;
    } else if (Format.EqualColumns == -1) {
      rec->EqualColumns = s->SectFormat.ColumnCount > 1 && s->SectFormat.EqualColumns ? 1 : 0;
    }
    if (Format.LineBetween == FormatUnset) rec->LineBetween = s->SectFormat.LineBetween;
    // BreakKind has its own mark for unset, 255, and not FormatUnset.
    if (Format.BreakKind == 255) rec->BreakKind = s->SectFormat.BreakKind;
    Formats->Add(rec);
  }
}

TFormatSectOperation::~TFormatSectOperation() { freeBlocks<TSectFormat>(Formats); }

std::int64_t TFormatSectOperation::MemorySize() const {
  return sizeof(*this) + sizeof(TList) + Formats->Capacity * 8 +
         Formats->Count * static_cast<std::int64_t>(sizeof(TSectFormat));
}

void TFormatSectOperation::Undo() {
  const TPooledList sections(Doc->GetSectionsOfRange(Range));
  // Sections before the first one in the range keep their format, so the change is noted from that
  // section's first paragraph.
  if (sections->Count > 0) Doc->NotePostActionPar(sections->Get<TSection>(0)->FirstPar);
  for (std::int32_t i = 0; i < sections->Count && i < Formats->Count; ++i)
    std::swap(sections->Get<TSection>(i)->SectFormat, *Formats->Get<TSectFormat>(i));
  Doc->SetFlag(mfColumnWidthsStale, true);
  sectionControlsChanged();
}

// Exchanges the formatting of two sections, which keep their place in the document. It is its own
// inverse and symmetrical in Target and Source. The change is noted from paragraph 0, so the
// section bounds need not be current.
void TExchangeSectFormattingOperation::Undo() {
  Doc->NotePostActionPar(0);
  std::swap(Target->SectFormat, Source->SectFormat);
  std::swap(Target->PageParams, Source->PageParams);
  std::swap(Target->HeadersFooters, Source->HeadersFooters);
  std::swap(Target->PageNumberFormat, Source->PageNumberFormat);
  std::swap(Target->PageNumberStart, Source->PageNumberStart);
  std::swap(Target->FootnoteSettings, Source->FootnoteSettings);
  std::swap(Target->EndnoteSettings, Source->EndnoteSettings);
}

TFormatNotesOperation::TFormatNotesOperation(TDoc* ADoc, const TCharFormat& AEndnoteRefFormat,
                                             const TCharFormat& AFootnoteRefFormat,
                                             const TNoteSettings& AEndnoteSettings,
                                             const TNoteSettings& AFootnoteSettings, const TFragment& ARange)
    : TSubOperation(ADoc),
      FootnoteSettings(new TList()),
      EndnoteSettings(new TList()),
      FootnoteRefFormat(AFootnoteRefFormat),
      EndnoteRefFormat(AEndnoteRefFormat),
      Range(ARange) {
  // Both lists get one copy for each section of the range, so they have equal lengths; Undo relies
  // on this and checks its index against the footnote list alone.
  const TPooledList sections(Doc->GetSectionsOfRange(Range));
  for (std::int32_t i = 0; i < sections->Count; ++i) {
    FootnoteSettings->Add(new TNoteSettings(AFootnoteSettings));
    EndnoteSettings->Add(new TNoteSettings(AEndnoteSettings));
  }
}

TFormatNotesOperation::~TFormatNotesOperation() {
  freeBlocks<TNoteSettings>(FootnoteSettings);
  freeBlocks<TNoteSettings>(EndnoteSettings);
}

// The two lists are filled side by side, so the footnote list is measured and counted twice.
std::int64_t TFormatNotesOperation::MemorySize() const {
  return sizeof(*this) + 2 * (sizeof(TList) + FootnoteSettings->Capacity * 8 +
                              FootnoteSettings->Count * static_cast<std::int64_t>(sizeof(TNoteSettings)));
}

namespace {
// Decides whether Undo passes over a section. A setting added to TNoteSettings has to be compared
// here too, or a change in it alone would be skipped.
bool sameNoteSettings(const TNoteSettings& a, const TNoteSettings& b) {
  return a.Position == b.Position && a.NumberingStyle == b.NumberingStyle && a.StartNumber == b.StartNumber &&
         a.Restart == b.Restart;
}
}  // namespace

void TFormatNotesOperation::Undo() {
  Changed = 0;
  std::int32_t endnotePosition = 0;
  const TPooledList sections(Doc->GetSectionsOfRange(Range));
  for (std::int32_t i = 0; i < sections->Count && i < FootnoteSettings->Count; ++i) {
    TSection* s = sections->Get<TSection>(i);
    TNoteSettings& fn = *FootnoteSettings->Get<TNoteSettings>(i);
    TNoteSettings& en = *EndnoteSettings->Get<TNoteSettings>(i);
    // A section that already has both settings is left out, so Changed stays 0 and no change of
    // the whole document is noted if this holds for all of them.
    if (sameNoteSettings(s->FootnoteSettings, fn) && sameNoteSettings(s->EndnoteSettings, en)) continue;
    std::swap(s->FootnoteSettings, fn);
    std::swap(s->EndnoteSettings, en);
    // Read after the exchange, so this is the position just put in force. If several sections
    // change, the last one decides for the document.
    endnotePosition = s->EndnoteSettings.Position;
    Changed = 1;
  }
  if (Changed) {
    Doc->NotePostActionPar(0);
    // The endnote position is one setting for the whole document.
    for (std::int32_t i = 0; i < Doc->Sections->Count; ++i)
      Doc->Sections->Get<TSection>(i)->EndnoteSettings.Position = endnotePosition;
  }
  if (!CharFormatsEqual(FootnoteRefFormat, Doc->FootnoteRefFormat)) std::swap(FootnoteRefFormat, Doc->FootnoteRefFormat);
  if (!CharFormatsEqual(EndnoteRefFormat, Doc->EndnoteRefFormat)) std::swap(EndnoteRefFormat, Doc->EndnoteRefFormat);
  sectionControlsChanged();
}

// Copies Source's formatting over Target and leaves Source as it is. As this is a copy and not an
// exchange, Target's old values are saved first, and Redo must have run before Undo has anything
// to restore.
void TAssignSectOperation::Redo() {
  Doc->UpdateSectionBounds();
  Doc->NotePostActionPar(std::min(Target->FirstPar, Source->FirstPar));
  SavedFormat = Target->SectFormat;
  SavedPageParams = Target->PageParams;
  SavedHeaders = Target->HeadersFooters;
  SavedPageNumberFormat = Target->PageNumberFormat;
  SavedPageNumberStart = Target->PageNumberStart;
  SavedFootnoteSettings = Target->FootnoteSettings;
  SavedEndnoteSettings = Target->EndnoteSettings;
  Target->SectFormat = Source->SectFormat;
  Target->PageParams = Source->PageParams;
  Target->HeadersFooters = Source->HeadersFooters;
  Target->PageNumberFormat = Source->PageNumberFormat;
  Target->PageNumberStart = Source->PageNumberStart;
  Target->FootnoteSettings = Source->FootnoteSettings;
  Target->EndnoteSettings = Source->EndnoteSettings;
}

// Restores Target from the saved copies and leaves these in place; the next Redo takes them anew.
// Source is read here just for its first paragraph.
void TAssignSectOperation::Undo() {
  Doc->UpdateSectionBounds();
  Doc->NotePostActionPar(std::min(Target->FirstPar, Source->FirstPar));
  Target->SectFormat = SavedFormat;
  Target->PageParams = SavedPageParams;
  Target->HeadersFooters = SavedHeaders;
  // The saved value was read from this same member, so narrowing it loses nothing.
  Target->PageNumberFormat = static_cast<std::uint8_t>(SavedPageNumberFormat);
  Target->PageNumberStart = SavedPageNumberStart;
  Target->FootnoteSettings = SavedFootnoteSettings;
  Target->EndnoteSettings = SavedEndnoteSettings;
}

void TChangeSectHeadersOperation::Undo() {
  std::swap(Section->HeadersFooters, Headers);
  // FirstPar is read next and may be out of date until the bounds are renewed.
  Doc->UpdateSectionBounds();
  Doc->NotePostActionPar(Section->FirstPar);
  sectionControlsChanged();
}

TFormatPageNumberOperation::TFormatPageNumberOperation(TDoc* ADoc, const TPageNumberValues& AValues,
                                                       const TFragment& ARange)
    : TSubOperation(ADoc), Values(new TList()), Range(ARange) {
  const TPooledList sections(Doc->GetSectionsOfRange(Range));
  // Sections need separate copies, since after the first run each record holds the old values of
  // its own section.
  for (std::int32_t i = 0; i < sections->Count; ++i) Values->Add(new TPageNumberValues(AValues));
}

TFormatPageNumberOperation::~TFormatPageNumberOperation() { freeBlocks<TPageNumberValues>(Values); }

std::int64_t TFormatPageNumberOperation::MemorySize() const {
  return sizeof(*this) + sizeof(TList) + Values->Capacity * 8 +
         Values->Count * static_cast<std::int64_t>(sizeof(TPageNumberValues));
}

void TFormatPageNumberOperation::Undo() {
  const TPooledList sections(Doc->GetSectionsOfRange(Range));
  if (sections->Count > 0) Doc->NotePostActionPar(sections->Get<TSection>(0)->FirstPar);
  for (std::int32_t i = 0; i < sections->Count && i < Values->Count; ++i) {
    TSection* s = sections->Get<TSection>(i);
    TPageNumberValues& v = *Values->Get<TPageNumberValues>(i);
    // The two format members differ in type, so they are exchanged by hand; the start numbers can
    // be swapped directly.
    const std::int32_t format = s->PageNumberFormat;
    s->PageNumberFormat = static_cast<std::uint8_t>(v.Format);
    v.Format = format;
    std::swap(s->PageNumberStart, v.Start);
  }
  sectionControlsChanged();
}

void TChangeSectBreakOperation::Undo() {
  // The section is found through the paragraph that holds its break. If that paragraph has no
  // section break, the step does nothing.
  auto* s = dynamic_cast<TSection*>(Doc->GetPar(Par)->GetSectionBreak());
  if (!s) return;
  const std::uint8_t old = s->SectFormat.BreakKind;
  std::swap(s->SectFormat.BreakKind, Kind);
  Doc->SetFlag(mfSectionBoundsStale, true);
  if (old != bkContinuous && Kind != bkContinuous) {
    Doc->NotePostActionPar(Par);
  } else {
    TSection* holder = Doc->GetSectionOfPar(Par);
    Doc->NotePostActionPar(holder ? holder->FirstPar : Par);
  }
  sectionControlsChanged();
}

// --- Fields ----------------------------------------------------------------

TInsDelFieldOperation::TInsDelFieldOperation(TDoc* ADoc, std::uint8_t AInDocument, TField* AField)
    : TSubOperation(ADoc), InDocument(AInDocument), Field(AField) {}

TInsDelFieldOperation::~TInsDelFieldOperation() {
  // The step owns the field only while it holds it outside the document with both marks removed. A
  // step that moves a single mark leaves the field to others.
  if (InDocument || Marks != (fmStartMark | fmEndMark) || !Field) return;
  // A field another step put back in the text is listed again: the text holds it.
  if (Doc->OwnedFields->ContainsItem(Field) || Doc->Fields->ContainsItem(Field)) return;
  // The field index must not meet the field again among its pending changes.
  for (const TFieldIndexTouch& t : Doc->FieldIndexTouched)
    if (t.Field == Field) Doc->SetFlag(mfFieldIndexStale, true);
  // The reference goes before the field, so that its number cannot lead to freed memory.
  Doc->Refs.Remove(Doc->Refs.IdOf(Field));
  delete Field;
}

// Finds the field's mark of the given code among the records between the character before offset
// and the one at offset, and returns its byte position in Content, or NoIndex. Several marks can
// share one offset, so marksBefore receives the number of field marks passed on the way: with
// marks of A and B standing before the one sought, it is 2. On failure marksBefore is left
// unchanged.
std::int32_t TInsDelFieldOperation::findMark(std::int32_t par, std::int32_t offset, std::uint8_t code,
                                             std::int32_t* marksBefore) const {
  // A position that no longer fits the document counts as not found and is not read.
  if (par < 0 || par >= Doc->GetParCount()) return NoIndex;
  const TPar* p = Doc->GetPar(par);
  if (offset < 0 || offset > p->GetLength()) return NoIndex;
  const std::int32_t id = Doc->Refs.IdOf(Field);
  std::int32_t passed = 0;
  for (TContentCursor k(p->Content, offset > 0 ? offsetAfterChar(p, offset - 1) : 0); k.AtRecord(); k.Next()) {
    if (k.Code() == code && k.Value() == id) {
      if (marksBefore) *marksBefore = passed;
      return k.Pos();
    }
    if (k.IsFieldMark()) ++passed;
    // A record that is itself a character ends the place; marks behind it belong to the next
    // offset.
    if (k.IsCharRecord()) break;
  }
  return NoIndex;
}

// Takes the mark out and saves its rank among the marks at that place for insertMark. The position
// found is used unchecked, so the mark must be there; Undo looks for it before it changes
// anything.
void TInsDelFieldOperation::removeMark(std::int32_t par, std::int32_t offset, std::uint8_t code,
                                       std::int32_t& marksBefore) {
  TPar* p = Doc->GetPar(par);
  const std::int32_t at = findMark(par, offset, code, &marksBefore);
  RemoveContentRecord(p->Content, at);
  touchAndRebuildLines(p);
}

void TInsDelFieldOperation::insertMark(std::int32_t par, std::int32_t offset, std::uint8_t code,
                                       std::int32_t marksBefore) {
  TPar* p = Doc->GetPar(par);
  TMemory& s = p->Content;
  TContentCursor q(s, offset > 0 ? offsetAfterChar(p, offset - 1) : 0);
  // Passes over as many field marks as stood before this one, so the mark returns to its old rank
  // among those sharing the offset. It stops early at text or at a record of another sort.
  for (std::int32_t k = 0; k < marksBefore && q.AtRecord() && q.IsFieldMark(); ++k) q.Next();
  InsertContentRecord(s, q.Pos(), code, Doc->Refs.IdOf(Field));
  touchAndRebuildLines(p);
}

// InDocument gives the direction: 1 takes the marks named in Marks out of the text, 0 puts them
// back, and the run then flips it.
void TInsDelFieldOperation::Undo() {
  // Both marks are found before anything changes: a step that took out one
  // mark of two, or delisted a field whose marks stay in the text, would leave
  // the text and the field list at odds (and undoing it would double a mark).
  if (InDocument && (((Marks & fmEndMark) && findMark(EndPar, EndOffset, ccFieldEnd, nullptr) == NoIndex) ||
                     ((Marks & fmStartMark) && findMark(StartPar, StartOffset, ccFieldStart, nullptr) == NoIndex)))
    throw EQuilloraError("The field's marks are not where the field index has them.");
  Doc->NotePostActionPar((Marks & fmStartMark) ? StartPar : EndPar);
  const bool both = Marks == (fmStartMark | fmEndMark);
  if (Marks & fmStartMark) Doc->NoteFieldMarkStep(Field, StartPar);
  if (Marks & fmEndMark) Doc->NoteFieldMarkStep(Field, EndPar);
  // The mark counts are taken in the normal form, once, before either mark
  // changes: normalising between the two marks could reorder the marks left
  // at the place (a note's start moves ahead of a bookmark's start once the
  // bookmark's end is gone), and the counts would then put them back out of
  // their order.
  if (Marks & fmStartMark) Doc->GetPar(StartPar)->NormalizeContent();
  if (Marks & fmEndMark) Doc->GetPar(EndPar)->NormalizeContent();
  if (InDocument) {
    // The end goes first and the start comes back first, which keeps the counts right when both
    // stand at one offset. For an empty field with nothing else there, the end is removed with 1
    // mark before it and then the start with 0; putting back the start at 0 and the end after 1
    // mark restores the pair. In another order the counts would not fit.
    if (Marks & fmEndMark) removeMark(EndPar, EndOffset, ccFieldEnd, EndMarksBefore);
    if (Marks & fmStartMark) removeMark(StartPar, StartOffset, ccFieldStart, StartMarksBefore);
    // The field leaves the list only when both its marks leave the text; the step then keeps it
    // until it is put back or the step is freed.
    if (both) {
      Doc->Fields->RemoveItem(Field);
      Field->Indexed = false;
    }
    InDocument = 0;
  } else {
    if (Marks & fmStartMark) insertMark(StartPar, StartOffset, ccFieldStart, StartMarksBefore);
    if (Marks & fmEndMark) insertMark(EndPar, EndOffset, ccFieldEnd, EndMarksBefore);
    // A field with a start mark in the text is listed: the index rebuilds
    // from the listed fields only when there are any (a start put back on
    // its own, as a bracketed edit restores it, is listed here too).
    if (both || ((Marks & fmStartMark) && !Doc->Fields->ContainsItem(Field))) Doc->Fields->Add(Field);
    InDocument = 1;
  }
  // With both marks the stamps are reset from the start paragraph to the end paragraph, so a field
  // from 4 to 6 touches 4, 5 and 6; with one mark, just that mark's paragraph.
  const std::int32_t last = both ? EndPar : ((Marks & fmStartMark) ? StartPar : EndPar);
  for (std::int32_t par = (Marks & fmStartMark) ? StartPar : EndPar; par <= last && par < Doc->GetParCount(); ++par)
    Doc->GetPar(par)->EditStamp = 0;
  Doc->RestartBackgroundSpellcheck();
}

void TDoc::RemoveField(TField* Field) {
  // The step copies the field's positions from its Range, so the index is brought up to date
  // first. A null field or one that is not listed leaves the document unchanged and makes no step.
  UpdateFieldIndex();
  if (!Field || !Fields->ContainsItem(Field)) return;
  auto* step = new TInsDelFieldOperation(this, 1, Field);
  step->StartPar = Field->Range.StartPos.Par;
  step->StartOffset = Field->Range.StartPos.Offset;
  step->EndPar = Field->Range.EndPos.Par;
  step->EndOffset = Field->Range.EndPos.Offset;
  RunStep(*this, step);
  TPostActions& pa = GetPostActions();
  pa.CaretPos = Caret;
  pa.Selection->Assign(*Selection);
}

void TEditFieldOperation::Undo() {
  std::swap(Instruction, Field->Instruction);
  // The index is marked stale along with the instruction, in either direction.
  Doc->SetFlag(mfFieldIndexStale, true);
}

void TChangeFieldPropsOperation::Undo() {
  std::swap(FieldType, Field->FieldType);
  std::swap(Instruction, Field->Instruction);
}

TConvertNotesOperation::TConvertNotesOperation(TDoc* ADoc) : TSubOperation(ADoc), Notes(new TList()) {}

// The notes belong to the document; the step frees just its list of them.
TConvertNotesOperation::~TConvertNotesOperation() { delete Notes; }

// Turns footnotes into endnotes and endnotes into footnotes, so a second run restores them. Each
// note is switched by its own state, which means a mixed list works too.
void TConvertNotesOperation::Undo() {
  Doc->NotePostActionPar(0);
  for (std::int32_t i = Notes->Count - 1; i >= 0; --i) {
    auto* note = Notes->Get<TField>(i);
    note->IsEndnote = note->IsEndnote ? 0 : 1;
    if (note->Reference) {
      const std::int32_t par = note->Reference->Range.StartPos.Par;
      // The reference's position is checked against the document before its paragraph is rebuilt.
      if (par >= 0 && par < Doc->GetParCount()) Doc->GetPar(par)->RebuildLines(false, 0);
    }
  }
}

// --- Table rows ------------------------------------------------------------

TFormatRowsOperation::TFormatRowsOperation(TDoc* ADoc, const TList& ARows, const TList& NewRows,
                                           std::int32_t AFirstPar)
    : TSubOperation(ADoc), Rows(new TList()), FirstPar(AFirstPar) {
  // Copies the list of row pointers, not the rows, and then stores just the values in which a new
  // row differs. Diffs gets, for a row with differences, its pairs of value and position, then the
  // number of pairs and the row's index. If Values[3] of row 0 is to become 20, the entries are
  // 20, 3, 1, 0.
  Rows->CopyFrom(ARows);
  for (std::int32_t j = Rows->Count - 1; j >= 0; --j) {
    // A row without a counterpart gets no differences but stays in Rows, so Undo still counts it
    // in the table's width and marks its layout stale.
    if (j >= NewRows.Count) continue;
    const TTableRow* row = Rows->Get<TTableRow>(j);
    const TTableRow* next = NewRows.Get<TTableRow>(j);
    std::int32_t k = 0;
    for (std::int32_t v = TableRowValueCount - 1; v >= 0; --v) {
      const auto i = static_cast<std::size_t>(v);
      if (row->Values[i] == next->Values[i]) continue;
      Diffs.AppendInteger(next->Values[i]);
      Diffs.AppendInteger(v);
      ++k;
    }
    if (k > 0) {
      Diffs.AppendInteger(k);
      Diffs.AppendInteger(j);
    }
  }
}

TFormatRowsOperation::~TFormatRowsOperation() { delete Rows; }

void TFormatRowsOperation::Undo() {
  Doc->NotePostActionPar(FirstPar);
  // Diffs is read from its end, where a row's index and pair count stand behind its pairs. For the
  // entries 20, 3, 1, 0 that is 16 bytes: index 0 is read at byte 12, count 1 at byte 8, and then
  // the pair at byte 0.
  std::int32_t at = Diffs.Size;
  while (at >= 8) {
    std::int32_t k, j;
    std::memcpy(&j, Diffs.Data + at - 4, 4);
    std::memcpy(&k, Diffs.Data + at - 8, 4);
    at -= 8;
    // A count or index that does not fit the buffer or the row list ends the reading before any
    // row is touched through it.
    if (k < 0 || at < 8 * k || j < 0 || j >= Rows->Count) break;
    TTableRow* row = Rows->Get<TTableRow>(j);
    for (std::int32_t n = 0; n < k; ++n) {
      at -= 8;
      std::int32_t value, position;
      std::memcpy(&value, Diffs.Data + at, 4);
      std::memcpy(&position, Diffs.Data + at + 4, 4);
      if (position < 0 || position >= TableRowValueCount) continue;
      std::swap(row->Values[static_cast<std::size_t>(position)], value);
      // The row's old value takes the new one's place, so Diffs keeps its size and layout and now
      // describes the way back.
      std::memcpy(Diffs.Data + at, &value, 4);
    }
  }
  // Preferred percentage widths follow the restored table width.
  if (Rows->Count > 0) {
    // The table's width runs from its leftmost row edge to the rightmost cell edge that is set.
    // The starting values are the opposite extremes, so the first real edge replaces them, and
    // right keeps its own if no cell edge is set.
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), right = std::numeric_limits<std::int64_t>::min();
    for (std::int32_t i = 0; i < Rows->Count; ++i) {
      const TTableRow& row = *Rows->Get<TTableRow>(i);
      left = std::min<std::int64_t>(left, GetTableRowLeft(row));
      const std::int32_t n = GetTableRowCellCount(row);
      if (n > 0 && GetTableCellRight(row, n - 1) != BoundaryUnset)
        right = std::max<std::int64_t>(right, GetTableCellRight(row, n - 1));
    }
    const std::int32_t base = Rows->Get<TTableRow>(0)->Values[trPercentWidth];
    // A zero base would divide by zero, and without a right edge there is no width to work from.
    if (base != 0 && right != std::numeric_limits<std::int64_t>::min()) {
      const auto width = static_cast<std::int32_t>(right - left);
      for (std::int32_t i = 0; i < Rows->Count; ++i) {
        TTableRow& row = *Rows->Get<TTableRow>(i);
        // Rows that have a preferred width all get the same one, scaled by the first row's
        // percentage value: a width of 9000 with a base of 2500 gives 18000, and with a base of
        // 5000 it gives 9000.
        if (row.Values[trPreferredWidth] > 0) row.Values[trPreferredWidth] = MulDiv(5000, width, base);
      }
    }
  }
  // Rows without differences are marked too, since their preferred width may just have changed.
  for (std::int32_t i = 0; i < Rows->Count; ++i) Rows->Get<TTableRow>(i)->LayoutStale = 1;
  TPostActions& pa = Doc->GetPostActions();
  // The step keeps one anchor for each direction. The first run is not an undo and so uses the
  // redo anchor.
  const bool undoing = Doc->Flag(mfUndoRunning);
  pa.AnchorX = undoing ? UndoAnchorX : RedoAnchorX;
  pa.AnchorY = undoing ? UndoAnchorY : RedoAnchorY;
  pa.AnchorPos = AnchorPos;
  Doc->ClearTableCache();
  Doc->SetFlag(mfListNumberingStale, true);
}
