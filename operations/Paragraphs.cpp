/*
 * Joins, splits, sorts and moves runs of paragraphs. The dispatcher calls a small worker per
 * operation kind, which unpacks the arguments and passes them to the public function. That
 * function turns the request into text deletions, inserted paragraph breaks, or a sort or move
 * step, and leaves the resulting caret and selection in the document's post actions. Edits shift
 * the paragraph indices and offsets behind them, so the loops run from the end backwards or adjust
 * their bounds after each edit. RegisterParagraphWorkers has to run before the dispatcher can
 * reach these workers.
 */
#include "operations/Paragraphs.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/StructSteps.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/Deletion.h"
#include "operations/Editing.h"
#include "operations/Insertion.h"
#include "operations/TableRows.h"

namespace {

constexpr std::uint8_t ctLineBreak = 7;
constexpr std::int32_t EditSmartCutAndPaste = 0x20;

bool smartCutAndPaste() { return (Options.Edit.Flags & EditSmartCutAndPaste) != 0; }

bool isSpaceKind(std::uint8_t c) { return c == 32 || c == 12 || (c >= 19 && c <= 21); }

std::uint8_t charAt(const TDoc& doc, std::int32_t par, std::int32_t offset) {
  return static_cast<std::uint8_t>(doc.GetPar(par)->CharText().Data[offset]);
}

TTextPos posAt(std::int32_t par, std::int32_t offset) { return TTextPos{par, offset, 0, 0}; }

// Both ends must lie in one story: a range running from one story into another is refused, like
// one that is reversed or outside the document.
void checkRange(const TDoc& doc, std::int32_t first, std::int32_t last) {
  if (first < 0 || last >= doc.GetParCount() || first > last || doc.GetStoryOfPar(first) != doc.GetStoryOfPar(last))
    throw EQuilloraError("Invalid paragraph range.");
}

void showInformation(const std::string& text) { ShowMessageBox(text, mkInformation, mbOKOnly); }

// Progress of a long run, through the main window's progress display when
// one is installed and none is running yet.
class TProgress {
 public:
  TProgress(const std::string& text, std::int32_t max) {
    const THistoryProgress& h = HistoryProgress();
    // Stays inactive when one of the three callbacks is missing or a display is already showing,
    // so the destructor ends only a display that this object began.
    if (!h.BeginProgress || !h.SetProgress || !h.EndProgress || (h.IsShowingProgress && h.IsShowingProgress())) return;
    h.BeginProgress(text, max);
    active = true;
  }
  ~TProgress() {
    if (active) HistoryProgress().EndProgress();
  }
  void Set(std::int32_t position) {
    if (active) HistoryProgress().SetProgress(position);
  }

 private:
  bool active = false;
};

void insertParagraphBreak(TDoc& doc, const TTextPos& at, std::uint32_t flags) {
  TMemory cr;
  cr.AppendByte('\r');
  InsertPlainText(doc, cr, at, flags);
}

// The character at from goes, the one at to stays.
void deleteChars(TDoc& doc, std::int32_t par, std::int32_t from, std::int32_t to, std::uint32_t flags) {
  DeleteText(doc, nullptr, posAt(par, from), posAt(par, to), flags);
}

// Joins the lines of one paragraph: every single line break goes (double
// ones, empty lines, stay). With a selection inside the paragraph, the
// selected lines first become a paragraph of their own. Returns the number
// of line breaks changed; Par follows the selected lines.
std::int32_t joinLinesInParagraph(TDoc& doc, std::int32_t& par, bool& collapsed) {
  std::int32_t changed = 0;
  // Pushes the flag at most once over all calls that share collapsed, and only when an edit is
  // really coming. The caller pops it when collapsed is true.
  const auto collapse = [&] {
    if (collapsed) return;
    doc.PushFlag(mfSelectionSwitch17);
    collapsed = true;
  };
  if (HasSingleSelection(doc)) {
    // A copy, so the offsets worked out below don't depend on what the edits do to the selection.
    const TFragment f = *doc.Selection->GetItem(0);
    if (f.StartPos.Par == par && f.EndPos.Par == par) {
      std::int32_t start = f.StartPos.Offset, end = f.EndPos.Offset;
      const std::int32_t length = doc.GetPar(par)->GetLength();
      while (start > 0 && charAt(doc, par, start - 1) != ctLineBreak) --start;
      // Widens the selection to whole lines. With "ab", break, "cd", break, "ef" and 3 to 4
      // selected, start stays 3 and end moves to 6, just after the second break.
      if (end > start && end <= length && charAt(doc, par, end - 1) == ctLineBreak) {
        // Ends just after a line break already.
      } else {
        while (end < length - 1 && charAt(doc, par, end) != ctLineBreak) ++end;
        if (end < length - 1) ++end;  // just after the line break
      }
      doc.PushFlag(mfNoInputLanguage);
      // The end is split before the start, because an edit at the end leaves the start offset
      // valid. In the example above the break at 5 becomes a paragraph break, then the one at 2,
      // giving "ab", "cd" and "ef".
      if (end < length && end > 0 && charAt(doc, par, end - 1) == ctLineBreak) {
        collapse();
        // With smart cut and paste the spaces in front of the break go too, but none before the
        // start of the selected lines.
        std::int32_t from = end - 1;
        if (smartCutAndPaste())
          while (from > start && charAt(doc, par, from - 1) == 32) --from;
        deleteChars(doc, par, from, end, 0);
        insertParagraphBreak(doc, posAt(par, from), 0);
        ++changed;
      }
      if (start > 0 && charAt(doc, par, start - 1) == ctLineBreak) {
        collapse();
        deleteChars(doc, par, start - 1, start, 0);
        insertParagraphBreak(doc, posAt(par, start - 1), 0);
        // The text before the selection keeps the old index, so the selected lines are now one
        // paragraph further on.
        ++par;
        ++changed;
      }
      doc.PopFlag();
    }
  }
  // The single line breaks, from the end.
  for (std::int32_t i = doc.GetPar(par)->GetLength() - 2; i >= 0; --i) {
    if (charAt(doc, par, i) != ctLineBreak) continue;
    const std::int32_t length = doc.GetPar(par)->GetLength();
    const bool afterBreak = i > 0 && charAt(doc, par, i - 1) == ctLineBreak;
    // The paragraph mark at length - 1 is not looked at as a neighbour. In "a", break, break, "b",
    // break, "c" only the break at 4 goes; those at 1 and 2 touch each other and stay.
    const bool beforeBreak = i + 1 < length - 1 && charAt(doc, par, i + 1) == ctLineBreak;
    if (afterBreak || beforeBreak) continue;
    collapse();
    deleteChars(doc, par, i, i + 1, dfSmartSpacing);
    ++changed;
  }
  if (changed > 0) doc.GetPostActions().Selection->SetFragment(par, 0, par, doc.GetPar(par)->GetLength());
  return changed;
}

void joinWorker(TDoc& doc, TOperationArgs& a) { JoinParagraphs(doc, a.Int(0), a.Int(1)); }
void splitWorker(TDoc& doc, TOperationArgs& a) { SplitParagraphs(doc, a.Int(0), a.Int(1)); }
// Sorted tells the caller of the operation whether any paragraph changed its place.
void sortWorker(TDoc& doc, TOperationArgs& a) { a.Sorted = SortParagraphs(doc, a.Int(0), a.Int(1), a.Byte(2)); }
void moveWorker(TDoc& doc, TOperationArgs& a) { MoveParagraphs(doc, a.Int(0)); }

// Sorts one run; true when it moved a paragraph.
bool sortRun(TDoc& doc, std::int32_t first, std::int32_t last, std::uint8_t order) {
  if (first >= last) return false;
  // The sort has to be carried out before it is known whether it changes anything. A step without
  // effect is deleted here and never recorded, so it leaves nothing to undo.
  auto* step = new TSortParsOperation(&doc, first, last, order ? 1 : 0);
  step->Redo();
  if (!step->Changed()) {
    delete step;
    return false;
  }
  doc.AddSubOperation(step);
  return true;
}

// A range that ends at offset 0 of a later paragraph doesn't include that paragraph: from
// paragraph 3 to offset 0 of paragraph 6 the last one is 5.
std::int32_t lastParOfRange(const TFragment& f) {
  return f.EndPos.Offset == 0 && f.EndPos.Par > f.StartPos.Par ? f.EndPos.Par - 1 : f.EndPos.Par;
}

}  // namespace

bool IsBlankParagraph(const TDoc& Doc, std::int32_t Par) {
  const TPar* p = Doc.GetPar(Par);
  // The last character, the paragraph mark, is left out, so a paragraph holding only its mark
  // counts as blank.
  for (std::int32_t i = 0; i + 1 < p->GetLength(); ++i)
    if (!isSpaceKind(static_cast<std::uint8_t>(p->CharText().Data[i]))) return false;
  return true;
}

void JoinParagraphs(TDoc& Doc, std::int32_t First, std::int32_t Last) {
  checkRange(Doc, First, Last);
  const std::string name = OperationNames[unJoinParagraphs];
  const std::int32_t span = Last - First;
  std::unique_ptr<TProgress> progress;
  // The first pass reports up to a tenth of the span and the second one step per pair. For a span
  // of 100 that is 10 plus 100, the maximum of 110.
  if (span > 50) progress = std::make_unique<TProgress>(FormatMessage("Performing %s ...", name), span + span / 10);
  bool collapsed = false;
  std::int32_t changed = 0;
  if (HasSelection(Doc)) {
    for (std::int32_t p = First; p <= Last; ++p) {
      // Only a selection inside one paragraph (First = Last) makes new
      // paragraphs, and then nothing is left to join between paragraphs.
      std::int32_t at = p;
      changed += joinLinesInParagraph(Doc, at, collapsed);
      if (progress) progress->Set((p - First) / 10);
    }
  }
  // A single paragraph has no neighbour to join, so only its line breaks count. The flag must be
  // popped here as well, since this path returns early.
  if (First == Last) {
    if (collapsed) Doc.PopFlag();
    if (changed == 0)
      showInformation(FormatMessage("The \"%s\" operation can only be applied to a multiple selection of paragraphs.\r"
                                    "Make a selection of paragraphs and try again.",
                                    name));
    return;
  }
  TPostActions& pa = Doc.GetPostActions();
  if (changed > 0) pa.Selection->SetFragment(First, 0, Last, Doc.GetPar(Last)->GetLength());
  // Counts the neighbouring pairs with a blank paragraph in them; these are never joined. For A,
  // B, blank, C two of the three pairs count, so one join is left.
  std::int32_t blanks = 0;
  for (std::int32_t p = Last - 1; p >= First; --p)
    if (IsBlankParagraph(Doc, p) || IsBlankParagraph(Doc, p + 1)) ++blanks;
  if (Last - First > blanks) {
    if (!collapsed) {
      Doc.PushFlag(mfSelectionSwitch17);
      collapsed = true;
    }
    std::int32_t step = span / 10;
    for (std::int32_t p = First; p < Last;) {
      if (!IsBlankParagraph(Doc, p) && !IsBlankParagraph(Doc, p + 1)) {
        const std::int32_t length = Doc.GetPar(p)->GetLength();
        // Deleting the mark pulls the next paragraph into p. p stays where it is, so the longer
        // paragraph is then tried against its new neighbour, while Last drops by one.
        deleteChars(Doc, p, length - 1, length, dfSmartSpacing);
        --Last;
      } else {
        ++p;
      }
      if (progress) progress->Set(++step);
    }
    // Each pair that was kept still separates two paragraphs, so First + blanks is the last one
    // left. In the example, AB, blank and C end at First + 2.
    pa.Selection->SetFragment(First, 0, First + blanks, Doc.GetPar(First + blanks)->GetLength());
  }
  if (collapsed) Doc.PopFlag();
}

void SplitParagraphs(TDoc& Doc, std::int32_t First, std::int32_t Last) {
  checkRange(Doc, First, Last);
  // The line count comes from the layout, so a paragraph without lines is paginated before it can
  // be judged to have just one.
  if (First == Last && Doc.GetPar(First)->GetLineCount() == 0) PaginateThroughPar(Doc, Last);
  if (First == Last && Doc.GetPar(First)->GetLineCount() < 2) return;
  const TFragment remembered = *Doc.Selection->GetItem(0);
  Doc.PushFlag(mfSelectionSwitch17);
  PaginateThroughPar(Doc, Last);
  const std::uint32_t flags = smartCutAndPaste() ? ifSmartSpacing : 0;
  std::int32_t added = 0;
  // From the last paragraph to the first, so the paragraphs a split adds don't shift the indices
  // still to be visited.
  for (std::int32_t p = Last; p >= First; --p) {
    TPar* par = Doc.GetPar(p);
    if (par->GetLineCount() < 2) continue;
    // The line starts are collected before any insertion, because the breaks change the paragraph
    // these lines belong to. They are used from the back: with starts 40 and 80 the break at 80
    // goes in first and 40 still fits.
    std::vector<std::int32_t> starts;
    for (std::int32_t l = 1; l < par->GetLineCount(); ++l) starts.push_back(par->GetLine(l)->FirstChar);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
      if (*it <= 0 || *it >= Doc.GetPar(p)->GetLength()) continue;
      insertParagraphBreak(Doc, posAt(p, *it), flags);
      ++added;
    }
  }
  Doc.PopFlag();
  TPostActions& pa = Doc.GetPostActions();
  if (added == 0) {
    Doc.Selection->Clear();
    Doc.Selection->SetFragment(remembered.StartPos.Par, remembered.StartPos.Offset, remembered.EndPos.Par,
                               remembered.EndPos.Offset);
  }
  const std::int32_t end = Last + added;
  pa.CaretPos = posAt(end, Doc.GetPar(end)->GetLength() - 1);
  pa.Selection->SetFragment(First, 0, end, Doc.GetPar(end)->GetLength());
}

bool SortParagraphs(TDoc& Doc, std::int32_t First, std::int32_t Last, std::uint8_t Order) {
  checkRange(Doc, First, Last);
  bool sorted = false;
  // Cuts the range into runs that are sorted separately, so no paragraph crosses a table or cell
  // border. Inside a table a run reaches through the cell's end; outside it stops before the next
  // table paragraph.
  for (std::int32_t p = First; p <= Last;) {
    std::int32_t end = p;
    if (IsCellEndPar(Doc, p)) {
      // A cell of one paragraph, or a row end: a run by itself.
    } else if (IsParInTable(Doc, p)) {
      while (end < Last && !IsCellEndPar(Doc, end)) ++end;
    } else {
      while (end < Last && !IsParInTable(Doc, end + 1)) ++end;
    }
    if (sortRun(Doc, p, end, Order)) sorted = true;
    p = end + 1;
  }
  if (sorted) {
    TPostActions& pa = Doc.GetPostActions();
    pa.CaretPos = posAt(Doc.Caret.Par, 0);
    pa.Selection->SetFragment(First, 0, Last, Doc.GetPar(Last)->GetLength());
  }
  return sorted;
}

// Only the sign of Direction matters: negative moves the block up, positive down, by one paragraph
// or one whole table row. Impossible moves return without a step, some of them with a message.
void MoveParagraphs(TDoc& Doc, std::int32_t Direction) {
  if (Direction == 0) return;
  const bool cellwise = IsCellwiseSelection(Doc);
  const bool selected = HasSelection(Doc);
  TCompoundFragment* block = AllocCompoundFragment();
  block->SetCount(0);
  if (cellwise && !selected) {
    TFragment row;
    GetRowRange(Doc, Doc.Caret.Par, row);
    block->Insert(0, row);
  } else if (cellwise) {
    for (std::int32_t i = 0; i < Doc.Selection->GetCount(); ++i) {
      const TFragment* f = Doc.Selection->GetItem(i);
      TFragment row, endRow;
      GetRowRange(Doc, f->StartPos.Par, row);
      GetRowRange(Doc, f->EndPos.Par, endRow);
      // A fragment within one row grows to that whole row; one that spans rows is taken as it is.
      if (row.StartPos.Par == endRow.StartPos.Par) block->Insert(block->GetCount(), row);
      else block->Insert(block->GetCount(), *f);
    }
    JoinTouchingFragments(Doc, *block);
  } else if (selected) {
    block->Assign(*Doc.Selection);
    JoinTouchingFragments(Doc, *block);
  } else {
    TFragment f;
    MakeFragment(Doc.Caret.Par, 0, Doc.Caret.Par, Doc.GetPar(Doc.Caret.Par)->GetLength(), f);
    block->Insert(0, f);
  }
  // The block is borrowed from a pool, so every way out from here must release it once. The range
  // is copied out before the release for that reason.
  const auto done = [&] { ReleaseCompoundFragment(block); };
  if (block->GetCount() == 0) return done();
  const std::int32_t story = Doc.GetStoryOfPar(block->GetItem(0)->StartPos.Par);
  if (story == StoryFootnotes || story == StoryEndnotes) {
    showInformation("This operation is not possible on footnotes/endnotes.");
    return done();
  }
  if (block->GetCount() > 1) {
    showInformation(cellwise ? "This operation is not possible on tables."
                             : "Currently, a number of non-contiguous fragments are selected in this document. This "
                               "operation cannot be applied to such a multiple selection.\r\rPlease, select a single "
                               "fragment and try again.");
    return done();
  }
  const TFragment range = *block->GetItem(0);
  done();
  const std::int32_t first = range.StartPos.Par, last = std::max(first, lastParOfRange(range));
  const std::int32_t count = last - first + 1;
  const std::int32_t storyFirst = Doc.GetStoryFirstPar(Doc.GetStoryOfPar(Doc.Caret.Par));
  const std::int32_t storyLast = Doc.GetStoryLastPar(Doc.GetStoryOfPar(Doc.Caret.Par));
  const auto endsSection = [&](std::int32_t p) {
    const TPar* par = Doc.GetPar(p);
    return par->GetLength() > 0 && par->CharText().Data[par->GetLength() - 1] == ctSectionBreak;
  };
  // The story bounds come from the caret's paragraph, so a block outside the caret's story is not
  // moved.
  if (first < storyFirst || last > storyLast) return;
  std::int32_t dest;
  if (Direction < 0) {
    if (first == storyFirst) return;
    // storyLast < first + count means that the block reaches the end of the story. Moving it up
    // would then leave a table paragraph, or in the next check a section break, as the story's
    // last paragraph.
    if (storyLast < first + count && IsParInTable(Doc, first - 1)) return;
    if (endsSection(first - 1) && storyLast < first + count) return;
    dest = first - 1;
    // The paragraph above belongs to a row, so the block goes in front of the whole row rather
    // than into one of its cells.
    if (IsParInTable(Doc, dest)) {
      TFragment row;
      GetRowRange(Doc, dest, row);
      dest = row.StartPos.Par;
    }
  } else {
    const bool lastInTable = IsParInTable(Doc, last);
    // Something must follow the block. When the block ends in a table or with a section break, two
    // paragraphs must follow, so that one still comes after it at the end of the story.
    if (storyLast < first + count || (lastInTable && storyLast < first + count + 1)) return;
    if (endsSection(last) && storyLast < first + count + 1) return;
    // The destination is the paragraph the block will stand in front of, counted before the move.
    dest = first + count + 1;
    if (IsParInTable(Doc, first + count)) {
      TFragment row;
      GetRowRange(Doc, first + count, row);
      dest = row.EndPos.Par + 1;
    }
  }
  AddMoveParagraphsStep(Doc, first, last, true, dest);
  // Moving down takes the block out from above the destination, which shifts it by count. Block 3
  // to 4 moved down has destination 6 and ends up at 4 to 5; moved up it has destination 2 and
  // lies at 2 to 3.
  const std::int32_t newFirst = Direction < 0 ? dest : dest - count;
  const std::int32_t newLast = newFirst + count - 1;
  TPostActions& pa = Doc.GetPostActions();
  if (cellwise || selected) {
    const std::int32_t endOffset = Doc.GetPar(newLast)->GetLength();
    pa.Selection->SetFragment(newFirst, 0, newLast, endOffset);
    pa.CaretPos = Direction < 0 ? posAt(newFirst, 0) : posAt(newLast, endOffset);
  } else {
    pa.Selection->Clear();
    // Without a selection the caret keeps its offset in the moved paragraph, at most just before
    // the mark.
    pa.CaretPos = posAt(newFirst, std::min(Doc.Caret.Offset, Doc.GetPar(newFirst)->GetLength() - 1));
  }
  Doc.Caret = pa.CaretPos;
  // The paragraph that was at the destination now follows the block.
  for (const std::int32_t p : {newLast + 1, newFirst, newLast})
    if (p >= 0 && p < Doc.GetParCount() && IsParInTable(Doc, p)) NormalizeTable(Doc, p);
}

void RegisterParagraphWorkers() {
  SetOperationWorker(okJoinPars, joinWorker);
  SetOperationWorker(okSplitPars, splitWorker);
  SetOperationWorker(okSortPars, sortWorker);
  SetOperationWorker(okMovePars, moveWorker);
}
