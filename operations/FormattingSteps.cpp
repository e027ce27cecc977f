// The stepping workers (okCharFormatStep, okParFormatStep, okShrinkPageCount).
#include "operations/FormattingSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/LoadDriver.h"
#include "formats/resources/ResourceData.h"
#include "operations/Formatting.h"
#include "operations/ListDefinitions.h"
#include "operations/TableRows.h"

namespace {

// The fragments a stepping worker acts on, chosen as in Formatting.cpp but with the caret position
// put in when they are empty. It owns a pooled set and releases it in the destructor; a copy would
// release the same set twice, hence no copying.
struct TStepTarget {
  TCompoundFragment* F;
  TStepTarget(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range) : F(AllocCompoundFragment()) {
    if (range) {
      *F->GetItem(0) = *range;
    } else {
      F->Assign(fragments ? *fragments : *doc.Selection);
      F->Normalize();
    }
    if (F->IsEmpty()) MakeFragment(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset, *F->GetItem(0));
  }
  ~TStepTarget() { ReleaseCompoundFragment(F); }
  TStepTarget(const TStepTarget&) = delete;
  TStepTarget& operator=(const TStepTarget&) = delete;
};

// The sizes of the options win when there are some. SteppedCharValue takes the first match from
// either end, so it needs the list in ascending order.
const std::vector<std::int32_t>& fontSizes() {
  static const std::vector<std::int32_t> defaults(DefaultFontSizes.begin(), DefaultFontSizes.end());
  return Options.General.FontSizes.empty() ? defaults : Options.General.FontSizes;
}

// Runs of one value of Field in paragraph Par between From and To.
struct TValueRun {
  // Offsets within one paragraph: From belongs to the run, To does not.
  std::int32_t From, To, Value;
};

// Example: from 3 to 10 with records of 20 at offset 0 and 24 at offset 6 gives the runs 3 to 6
// with 20 and 6 to 10 with 24.
void collectRuns(TDoc& doc, std::int32_t par, std::int32_t from, std::int32_t to, int field,
                 std::vector<TValueRun>& runs) {
  TPar* p = doc.GetPar(par);
  p->NormalizeContent();
  // Text before the first record of the field has the default value, so a paragraph without such
  // records yields one run of the default.
  std::int32_t value = DefaultCharFormat.Field(field), runStart = 0;
  auto emit = [&](std::int32_t end) {
    // Cuts the run to the requested part. A run that lies wholly before From, or has no length,
    // comes out empty and is dropped.
    const std::int32_t a = std::max(runStart, from), b = std::min(end, to);
    if (b > a) runs.push_back({a, b, value});
  };
  for (TContentCursor k(p->Content); !k.AtEnd(); k.Next()) {
    // A record at the end offset applies to the text behind the range.
    if (k.Offset() >= to) break;
    if (k.AtRecord() && k.Code() == field) {
      emit(k.Offset());
      value = k.Value();
      runStart = k.Offset();
    }
  }
  // Closes the last run, which no further record ends.
  emit(to);
}

// The width of the text and the height of the page that apply to a paragraph.
void pageSizeAt(TDoc& doc, std::int32_t par, std::int32_t& width, std::int32_t& height) {
  const TSection* s = doc.GetPageSection(par);
  TPageParams p;
  if (s) {
    p = s->PageParams;
  } else {
    InitPageParams(p);
  }
  // A text width that is set wins; otherwise it is the page less its margins, held at 0 when the
  // margins are wider than the page.
  width = p.TextWidth > 0 ? p.TextWidth : std::max(0, p.PageWidth - p.LeftMargin - p.RightMargin);
  height = p.PageHeight;
}

// Both 0 and unset stand for a paragraph outside lists.
bool inList(const TParFormat& f) { return f.List != 0 && f.List != FormatUnset; }

// The record that moves a run of paragraphs one list level (nothing set:
// the run stays as it is).
TParFormat listLevelChange(TDoc& doc, const TParFormat& first, std::int32_t firstPar, bool promote,
                           TCompoundFragment* run) {
  // Returned unset, this makes the caller's ApplyParFormat return at once. That is the result at
  // the first or last level, outside lists, and where a style has done the work.
  TParFormat change = UnsetParFormat;
  if (!inList(first)) return change;
  const std::int32_t level = first.ListLevel == FormatUnset ? 0 : first.ListLevel;
  // Level 0 cannot be promoted, nor the last level demoted.
  if (promote ? level <= 0 : level >= ListLevelCount - 1) return change;
  const std::int32_t newLevel = level + (promote ? -1 : 1);
  // When the paragraph style itself carries a list, the level changes by going to the style that
  // has the same list one level away. If there is none, the run stays as it is.
  if (const TStyle* style = doc.Styles->GetStyle(first.StyleIndex); style && style->HasList()) {
    const std::int32_t styleLevel = style->ParFormat.ListLevel == FormatUnset ? 0 : style->ParFormat.ListLevel;
    for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) {
      const TStyle* s = doc.Styles->GetStyle(i);
      const std::int32_t l = s->ParFormat.ListLevel == FormatUnset ? 0 : s->ParFormat.ListLevel;
      // The search starts from the level of the style, not from the paragraph's own level.
      if (s->ParFormat.List == style->ParFormat.List && l == styleLevel + (promote ? -1 : 1)) {
        ApplyStyle(doc, run, nullptr, i, 1, nullptr, nullptr);
        return change;
      }
    }
    return change;
  }
  auto* list = doc.Refs.GetAs<TAutoList>(first.List);
  if (!list) return change;
  // A single-level list has no further levels to move to, so its definition is first exchanged for
  // a multi-level one of the same kind, bullets or numbers.
  if (list->SingleLevel && newLevel > 0) {
    if (TAutoList* gallery = LoadGalleryList(list->IsBulletLevel(0))) {
      // The existing first level is kept, so paragraphs already in the list keep their bullet or
      // number format.
      gallery->LevelDefs[0] = list->LevelDefs[0];
      const TParFormat& own = doc.GetPar(firstPar)->ParFormat();
      for (std::int32_t i = 0; i < ListLevelCount; ++i) {
        TParFormat& lf = gallery->LevelDefs[static_cast<std::size_t>(i)].LevelParFormat;
        lf.FirstIndent = own.FirstIndent;
        // Each level stands 360 further in than the one before: with an own left indent of 720,
        // level 1 gets 1080 and level 2 gets 1440.
        lf.LeftIndent = own.LeftIndent + i * 360;
      }
      gallery->SingleLevel = 0;
      ChangeListDefinition(doc, list, gallery);
    }
  }
  change.ListLevel = newLevel;
  if (const TListLevel* def = list->GetLevel(newLevel)) FillUnsetParFormat(change, def->LevelParFormat);
  // Paragraphs already at that level agree on their indents: the run takes them.
  bool found = false, same = true;
  std::int32_t f = 0, l = 0;
  // Looks through the whole document and stops at the first disagreement. The run itself is still
  // at its old level and does not take part.
  for (std::int32_t i = 0; i < doc.GetParCount() && same; ++i) {
    const TParFormat& pf = doc.GetPar(i)->ParFormat();
    if (pf.List != first.List || pf.ListLevel != newLevel) continue;
    if (!found) {
      found = true;
      f = pf.FirstIndent;
      l = pf.LeftIndent;
    } else if (pf.FirstIndent != f || pf.LeftIndent != l) {
      same = false;
    }
  }
  if (found && same) {
    // Indents in actual use go before those of the level definition filled in above, so the moved
    // run lines up with its new neighbours.
    change.FirstIndent = f;
    change.LeftIndent = l;
  }
  return change;
}

void charStepWorker(TDoc& doc, TOperationArgs& a) { StepCharFormatField(doc, a.Int(0), a.Int(1)); }

void parStepWorker(TDoc& doc, TOperationArgs& a) {
  StepParagraphFormat(doc, static_cast<const TCompoundFragment*>(a.Arg(0)), static_cast<const TFragment*>(a.Arg(1)),
                      a.Byte(2), a.Int(3));
}

void formatBrushWorker(TDoc& doc, TOperationArgs&) { ApplyFormatBrush(doc); }

// The only worker here that reports a result: whether the page count changed.
void shrinkWorker(TDoc& doc, TOperationArgs& a) { a.Success = ShrinkPageCount(doc); }

}  // namespace

// For sizes the step is coded: -2000 and 2000 go to the next smaller or larger listed size, values
// between them are added, and above 2000 the excess is a percentage. A step of 2110 turns 24 into
// 26.4, rounded to 26.
std::int32_t SteppedCharValue(int Field, std::int32_t Value, std::int32_t Step) {
  // Calculated in 64 bits, so adding a large step cannot overflow before the result is clamped.
  std::int64_t v = Value;
  if (Field == cfSize) {
    const auto& sizes = fontSizes();
    // With 20, 22 and 24 in the list, 23 steps down to 22 and up to 24. Below the smallest or
    // above the largest listed size no entry fits and the value stays.
    if (Step == -2000) {
      for (auto it = sizes.rbegin(); it != sizes.rend(); ++it)
        if (*it < Value) {
          v = *it;
          break;
        }
    } else if (Step == 2000) {
      for (std::int32_t s : sizes)
        if (s > Value) {
          v = s;
          break;
        }
    } else if (Step > -2000 && Step < 2000) {
      v = static_cast<std::int64_t>(Value) + Step;
    } else {
      v = std::llround(static_cast<double>(Value) * (Step - 2000) / 100.0);
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 2, 2000));
  }
  if (Field == cfSpacing) {
    // Spacing is rounded to an even number first, halves away from zero: 5 becomes 6, and a step
    // of 2 then gives 8.
    v = 2 * std::llround(Value / 2.0) + Step;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -20000, 20000));
  }
  v = static_cast<std::int64_t>(Value) + Step;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1000, 1000));
}

void StepCharFormatField(TDoc& Doc, int Field, std::int32_t Step) {
  if (Field != cfSize && Field != cfSpacing && Field != cfRaise)
    throw EQuilloraError(FormatMessage("The character field %d cannot be stepped.", Field));
  TCharFormat change = UnsetCharFormat;
  if (!HasSelection(Doc)) {
    // Without a selection the step starts from the format at the caret, or from the default where
    // that is unset. The empty range lets ApplyCharFormat choose between the word and the typing
    // format.
    const std::int32_t current = Doc.CurrentCharFormat.Field(Field);
    change.Field(Field) = SteppedCharValue(Field, current == FormatUnset ? DefaultCharFormat.Field(Field) : current, Step);
    TFragment none{};
    MakeFragment(Doc.Caret.Par, Doc.Caret.Offset, Doc.Caret.Par, Doc.Caret.Offset, none);
    ApplyCharFormat(Doc, nullptr, &none, change, 0);
    return;
  }
  TStepTarget target(Doc, nullptr, nullptr);
  // Read once before the loop, so that formatting the first fragment cannot shift the starting
  // value of the next.
  const std::int32_t current = Doc.CurrentCharFormat.Field(Field);
  for (std::int32_t i = 0; i < target.F->GetCount(); ++i) {
    const TFragment r = *target.F->GetItem(i);
    if (IsFragmentEmpty(r)) continue;
    if (current != FormatUnset) {
      TCharFormat f = change;
      f.Field(Field) = SteppedCharValue(Field, current, Step);
      // At a limit, such as size 2 with step -1, the clamp returns the old value. Nothing is then
      // left to apply and no step is recorded, which is how ShrinkPageCount notices a standstill.
      SubtractCharFormat(f, Doc.CurrentCharFormat);
      if (!IsCharFormatUnset(f)) ApplyCharFormat(Doc, nullptr, &r, f, 0);
      continue;
    }
    std::vector<TValueRun> runs;
    for (std::int32_t par = r.StartPos.Par; par <= r.EndPos.Par; ++par) {
      runs.clear();
      const std::int32_t from = par == r.StartPos.Par ? r.StartPos.Offset : 0;
      const std::int32_t to = par == r.EndPos.Par ? r.EndPos.Offset : Doc.GetPar(par)->GetLength();
      // The runs are gathered before the first is formatted, because formatting changes the
      // content that the cursor walks through.
      collectRuns(Doc, par, from, to, Field, runs);
      for (const TValueRun& run : runs) {
        TCharFormat f = change;
        // Without a common value each run steps from its own, so differences remain: 20 and 24
        // with a step of 2 become 22 and 26.
        f.Field(Field) = SteppedCharValue(Field, run.Value, Step);
        TFragment piece;
        MakeFragment(par, run.From, par, run.To, piece);
        ApplyCharFormat(Doc, nullptr, &piece, f, 0);
      }
    }
  }
}

void StepParagraphFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, std::uint8_t Mode,
                         std::int32_t Step) {
  if (Mode > spfDemote) throw EQuilloraError(FormatMessage("Unknown paragraph step %d.", Mode));
  TStepTarget target(Doc, Fragments, Range);
  // The values that the mode's change is calculated from. Neighbouring paragraphs with equal keys
  // get the same result and can be formatted as one run; modes with one value fill the second
  // place with 0.
  auto key = [&](const TParFormat& f) -> std::pair<std::int32_t, std::int32_t> {
    switch (Mode) {
      case spfLeftIndent:
      case spfFirstLineOutdent: return {f.FirstIndent, f.LeftIndent};
      case spfLessSpaceBefore:
      case spfMoreSpaceBefore: return {f.SpaceBefore, 0};
      case spfLessSpaceAfter:
      case spfMoreSpaceAfter: return {f.SpaceAfter, 0};
      default: return {f.List, f.ListLevel};
    }
  };
  for (std::int32_t i = 0; i < target.F->GetCount(); ++i) {
    const TFragment r = *target.F->GetItem(i);
    if (r.StartPos.Par < 0 || r.EndPos.Par >= Doc.GetParCount() || r.StartPos.Par > r.EndPos.Par)
      throw EQuilloraError("Invalid text range.");
    std::int32_t last = r.EndPos.Par;
    if (r.EndPos.Offset == 0 && last > r.StartPos.Par) --last;
    for (std::int32_t first = r.StartPos.Par; first <= last;) {
      // A copy, because a list step may apply a style or change the list definition while these
      // values are still in use.
      const TParFormat firstFormat = Doc.GetPar(first)->ParFormat();
      const auto k = key(firstFormat);
      std::int32_t end = first;
      while (end + 1 <= last && key(Doc.GetPar(end + 1)->ParFormat()) == k) {
        // Indents and spacing are limited by the page size, which can differ between sections, so
        // a run ends where a section begins. List steps do not use the page size and may run on.
        if (Mode < spfPromote) {
          const TSection* s = Doc.GetSectionOfPar(end + 1);
          if (s && s->FirstPar == end + 1) break;
        }
        ++end;
      }
      TFragment run;
      MakeFragment(first, 0, end, Doc.GetPar(end)->GetLength(), run);
      std::int32_t width = 0, height = 0;
      pageSizeAt(Doc, end, width, height);
      TParFormat change = UnsetParFormat;
      const std::int32_t f = firstFormat.FirstIndent, l = firstFormat.LeftIndent;
      // Spacing of -20 is a marker and not a distance: less spacing turns it into 0, more spacing
      // into 340. Growing spacing is capped at four tenths of the page height, 6336 for a height
      // of 15840.
      const std::int32_t auto_ = -20, most = height * 4 / 10;
      switch (Mode) {
        case spfLeftIndent: {
          std::int32_t left = l + Step;
          // A hanging first line must not pass the margin: with a first indent of -360 the left
          // indent stops at 360, which puts the first line at 0.
          if (f < 0 && left < -f) {
            left = -f;
          } else {
            left = std::clamp(left, 0, std::max(0, width));
          }
          // Both indents are given although one moves; with the left indent alone ApplyParFormat
          // would take it as the visible edge and shift a hanging paragraph.
          change.FirstIndent = f;
          change.LeftIndent = left;
          break;
        }
        case spfFirstLineOutdent: {
          const std::int32_t left = std::clamp(l + Step, 0, std::max(0, width));
          change.LeftIndent = left;
          // The first line stays in place while the others move: from 0 and 720 a step of 360
          // gives a left indent of 1080 and a first indent of -360, again 720 for the first line.
          change.FirstIndent = f + l - left;
          break;
        }
        case spfLessSpaceBefore:
        case spfLessSpaceAfter: {
          const std::int32_t v = Mode == spfLessSpaceBefore ? firstFormat.SpaceBefore : firstFormat.SpaceAfter;
          const std::int32_t nv = v == auto_ ? 0 : std::max(0, v - 60);
          (Mode == spfLessSpaceBefore ? change.SpaceBefore : change.SpaceAfter) = nv;
          break;
        }
        case spfMoreSpaceBefore: change.SpaceBefore = firstFormat.SpaceBefore == auto_ ? 340 : std::min(firstFormat.SpaceBefore + 60, most); break;
        case spfMoreSpaceAfter:
          change.SpaceAfter = std::min(firstFormat.SpaceAfter == auto_ ? 340 : firstFormat.SpaceAfter + 60, most);
          break;
        default: {
          // ApplyStyle wants a fragment set, so the run is wrapped in a pooled one, released on
          // success and on an exception.
          TCompoundFragment* runSet = AllocCompoundFragment();
          *runSet->GetItem(0) = run;
          try {
            change = listLevelChange(Doc, firstFormat, first, Mode == spfPromote, runSet);
          } catch (...) {
            ReleaseCompoundFragment(runSet);
            throw;
          }
          ReleaseCompoundFragment(runSet);
          break;
        }
      }
      ApplyParFormat(Doc, nullptr, &run, change);
      first = end + 1;
    }
  }
}

// One format for the whole program, unset until something is picked, so a format can be carried
// from one document to another.
TCharFormat& BrushCharFormat() {
  static TCharFormat format = UnsetCharFormat;
  return format;
}

namespace {

// The picked cell formats on the selected cells: row k of the selection
// takes picked row k (the last one when fewer were picked), and its
// selected cells in turn the picked cells of that row (the last one when
// fewer); picked rows or a whole table also give the row settings.
void brushCells(TDoc& Doc) {
  const TParFormatClipboard& store = ParFormatClipboard;
  const std::int32_t rowBytes = static_cast<std::int32_t>(sizeof(TRowData));
  // Less than one full row record means that no cells were picked.
  if (!store.CellFormats || store.CellFormats->Size < rowBytes || !IsCellwiseSelection(Doc)) return;
  const bool wholeRows = store.TableKind == 2 || store.TableKind == 3;
  if (!wholeRows && IsAtRowEnd(Doc)) return;
  const std::int32_t stored = store.CellFormats->Size / rowBytes;
  auto storedRow = [&](std::int32_t k) {
    TRowData row;
    // Copied out of the byte store into a proper record. With two picked rows, selected rows 0, 1,
    // 2 and 3 take 0, 1, 1 and 1.
    std::memcpy(row.data(), store.CellFormats->Data + static_cast<std::size_t>(std::min(k, stored - 1)) * rowBytes,
                sizeof row);
    return row;
  };
  TCompoundFragment* cells = AllocCompoundFragment();
  cells->Assign(*Doc.Selection);
  TFormatRowsRequest request;
  try {
    SplitFragmentsByCells(Doc, *cells);
    std::vector<std::vector<std::int32_t>> rowCells;  // the first paragraph of each selected cell, by row
    for (std::int32_t i = 0; i < cells->GetCount(); ++i) {
      const std::int32_t par = cells->GetItem(i)->StartPos.Par;
      if (IsRowEndPar(Doc, par)) continue;
      TTableRow* row = GetTableRow(Doc, par);
      if (!row) continue;
      // Rows are kept in the order they are first met. rowCells, and later NewRows, run parallel
      // to request.Rows and must grow in step with it.
      auto at = std::find(request.Rows.begin(), request.Rows.end(), row);
      if (at == request.Rows.end()) {
        request.Rows.push_back(row);
        rowCells.emplace_back();
        at = request.Rows.end() - 1;
      }
      rowCells[static_cast<std::size_t>(at - request.Rows.begin())].push_back(par);
    }
    if (request.Rows.empty()) {
      // This early return does not pass the release at the end, so the set is given back here.
      ReleaseCompoundFragment(cells);
      return;
    }
    TFragment table;
    GetTableRange(Doc, cells->GetItem(0)->StartPos.Par, table);
    request.TablePar = table.StartPos.Par;
    for (std::size_t k = 0; k < request.Rows.size(); ++k) {
      // Starts from the row's present values, so whatever the brush does not cover remains.
      TRowData copy = request.Rows[k]->Values;
      const TRowData from = storedRow(static_cast<std::int32_t>(k));
      if (wholeRows) {
        for (int v : {trKeepTogether, trHeaderRow, trAlignment, trLeft, trPadLeft, trPadTop, trPadRight, trPadBottom})
          copy[static_cast<std::size_t>(v)] = from[static_cast<std::size_t>(v)];
      }
      const std::int32_t fromCells = from[trCellCount];
      std::int32_t j = 0;
      for (std::int32_t par : rowCells[k]) {
        // With two picked cells, three selected ones take 0, 1 and 1. A picked row without cells
        // gives -1, which the next line catches.
        const std::int32_t source = std::min(j++, fromCells - 1);
        if (fromCells <= 0) continue;
        const std::size_t src = static_cast<std::size_t>(trHeaderSize + source * trCellSize);
        // A picked cell that is part of a merge gives no format; the selected cell then keeps its
        // own.
        if (from[src + tcMerge] != cmNone) continue;
        const std::int32_t cell = GetCellNumber(Doc, par);
        // The cell number indexes the fixed-size row record, so a number outside it must be
        // skipped before writing.
        if (cell < 0 || cell >= MaxRowCells) continue;
        const std::size_t dst = static_cast<std::size_t>(trHeaderSize + cell * trCellSize);
        for (int v = tcPadTop; v <= tcPadBottom; ++v) copy[dst + v] = from[src + v];
        copy[dst + tcVertAlign] = from[src + tcVertAlign];
        for (int v = 0; v < 4 * BorderRecordSize; ++v) copy[dst + tcBorders + v] = from[src + tcBorders + v];
        for (int v : {tcBackground, tcPatternColor, tcShading}) copy[dst + v] = from[src + v];
      }
      request.NewRows.push_back(copy);
    }
    FormatRows(Doc, request);
  } catch (...) {
    ReleaseCompoundFragment(cells);
    throw;
  }
  ReleaseCompoundFragment(cells);
}

}  // namespace

void PickFormatBrushCells(TDoc& Doc) {
  TParFormatClipboard& store = ParFormatClipboard;
  if (!store.CellFormats) store.CellFormats = std::make_unique<TMemory>();
  // Emptied before the selection is examined: after picking outside whole cells, brushCells finds
  // no record and does not apply an earlier pick.
  store.CellFormats->Clear();
  store.TableKind = tskCells;
  if (!HasSelection(Doc) || !IsWholeCellsFragment(Doc, *Doc.Selection)) return;
  TCompoundFragment* cells = AllocCompoundFragment();
  try {
    cells->Assign(*Doc.Selection);
    SplitFragmentsByCells(Doc, *cells);
    // One record per row met: the row's own header, and the selected cells
    // of the row in selection order as its cells.
    std::vector<const TTableRow*> rows;
    std::vector<TRowData> records;
    for (std::int32_t i = 0; i < cells->GetCount(); ++i) {
      const std::int32_t par = cells->GetItem(i)->StartPos.Par;
      if (IsRowEndPar(Doc, par)) continue;
      const TTableRow* row = GetTableRow(Doc, par);
      const std::int32_t cell = GetCellNumber(Doc, par);
      if (!row || cell < 0 || cell >= std::min(row->Values[trCellCount], MaxRowCells)) continue;
      auto at = std::find(rows.begin(), rows.end(), row);
      if (at == rows.end()) {
        rows.push_back(row);
        TRowData record = row->Values;
        // The count restarts at 0 and serves as the next free slot, so selected cells 2 and 4 of a
        // row end up as cells 0 and 1 of the record.
        record[trCellCount] = 0;
        records.push_back(record);
        at = rows.end() - 1;
      }
      TRowData& record = records[static_cast<std::size_t>(at - rows.begin())];
      const std::int32_t slot = record[trCellCount]++;
      std::copy_n(row->Values.begin() + trHeaderSize + cell * trCellSize, trCellSize,
                  record.begin() + trHeaderSize + slot * trCellSize);
    }
    for (const TRowData& record : records)
      store.CellFormats->Append(record.data(), static_cast<std::int32_t>(sizeof record));
    if (!records.empty()) store.TableKind = GetTableSelectionKind(Doc);
  } catch (...) {
    ReleaseCompoundFragment(cells);
    throw;
  }
  ReleaseCompoundFragment(cells);
}

void ApplyFormatBrush(TDoc& Doc) {
  const TParFormatClipboard& store = ParFormatClipboard;
  TCompoundFragment* target = GetSelectionOrCaretPar(Doc);
  try {
    // A picked style name excludes the direct formats below. If this document has no style of that
    // name, nothing is applied.
    if (!store.StyleName.empty()) {
      const std::int32_t style = Doc.Styles->IndexOfDisplayName(store.StyleName);
      if (style >= 0) ApplyStyle(Doc, target, nullptr, style, 1, nullptr, nullptr);
    } else {
      // Without a selection the picked font format goes where any font
      // format would: to the word at the caret, or waits for typing.
      ApplyCharFormat(Doc, Doc.Selection, nullptr, BrushCharFormat(), 0);
      bool anySet = false;
      for (int i = 0; i < ParFormatFieldCount; ++i) anySet = anySet || store.ParFormat.Field(i) != FormatUnset;
      if (store.Valid && anySet) ApplyParFormat(Doc, target, nullptr, store.ParFormat);
      brushCells(Doc);
    }
  } catch (...) {
    ReleaseCompoundFragment(target);
    throw;
  }
  ReleaseCompoundFragment(target);
}

bool ShrinkPageCount(TDoc& Doc) {
  PaginateIfNeeded(Doc);
  // These three entries are taken back by PopFlags(3) in restore; the two numbers must agree.
  Doc.PushFlag(mfSelectionSwitch17);
  Doc.PushFlag(mfKeepScrollBars);
  Doc.PushFlagOff(mfRulersFollow);
  TCompoundFragment* saved = AllocCompoundFragment();
  saved->Assign(*Doc.Selection);
  const TTextPos caret = Doc.Caret;
  bool shrunk = false;
  // Runs exactly once, on success or on an exception, since it releases the saved set. The post
  // actions are set again because the formatting steps have stored the selection of the whole text
  // there.
  auto restore = [&] {
    Doc.Selection->Assign(*saved);
    Doc.Caret = caret;
    UpdateCurrentFormat(Doc);
    Doc.GetPostActions().Selection->Assign(*saved);
    Doc.GetPostActions().CaretPos = caret;
    ReleaseCompoundFragment(saved);
    Doc.PopFlags(3);
  };
  try {
    TFragment main;
    MakeFragment(0, 0, Doc.GetStoryLastPar(StoryMain), Doc.GetPar(Doc.GetStoryLastPar(StoryMain))->GetLength(), main);
    // Steps recorded earlier in the same operation lie below this mark and are not undone.
    const std::int32_t firstStep = Doc.CurrentOperation ? Doc.CurrentOperation->Steps->Count : 0;
    // Nothing smaller is possible: the steps of this run go back.
    auto undoOwnSteps = [&] {
      if (TOperation* op = Doc.CurrentOperation) {
        // Undone from the last to the first, so that each step meets the document as it left it.
        while (op->Steps->Count > firstStep) {
          auto* step = op->Steps->Get<TSubOperation>(op->Steps->Count - 1);
          step->Undo();
          // The list lets go of the step before it is deleted.
          op->Steps->Count = op->Steps->Count - 1;
          delete step;
        }
      }
      PaginateRange(Doc, 0, 0x7FFFFFFF);
    };
    // The page count is compared over the whole document.
    PaginateRange(Doc, 0, 0x7FFFFFFF);
    for (;;) {
      // StepCharFormatField works on the selection and on CurrentCharFormat, so both are set to
      // the whole main text again in each round.
      Doc.Selection->SetFragment(main.StartPos.Par, main.StartPos.Offset, main.EndPos.Par, main.EndPos.Offset);
      UpdateCurrentFormat(Doc);
      // Size 2 is the lower limit of SteppedCharValue: once the whole text has it, no further
      // round can help. Mixed sizes leave this field different and the loop goes on.
      if (Doc.CurrentCharFormat.Size == 2) {
        undoOwnSteps();
        break;
      }
      const std::int32_t pages = Doc.Pages ? Doc.Pages->Count : 0;
      const std::int32_t steps = Doc.CurrentOperation ? Doc.CurrentOperation->Steps->Count : 0;
      StepCharFormatField(Doc, cfSize, -1);
      // A step that changed nothing would only repeat itself.
      if (!Doc.CurrentOperation || Doc.CurrentOperation->Steps->Count == steps) {
        undoOwnSteps();
        break;
      }
      PaginateRange(Doc, 0, 0x7FFFFFFF);
      // The round that changes the page count ends the search, and its steps stay in the
      // operation.
      if ((Doc.Pages ? Doc.Pages->Count : 0) != pages) {
        shrunk = true;
        break;
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return shrunk;
}

// Returns a new list for the caller to keep, or null when the resource is missing, cannot be
// loaded or has no fitting list.
TAutoList* LoadGalleryList(bool Bullets) {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("LSTGAL", "LSTGAL", data, size);
  if (!data || size == 0) return nullptr;
  // The loaded document lives only during this call, which is why the levels are copied into a
  // list of their own below.
  auto gallery = std::make_unique<TDoc>(true);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = data;
  o.Size = static_cast<std::int32_t>(size);
  if (!LoadDocument(*gallery, o)) return nullptr;
  for (std::int32_t i = 0; i < gallery->Lists->Count; ++i) {
    const TAutoList* list = gallery->Lists->Get<TAutoList>(i);
    if (list->SingleLevel) continue;
    bool match = true;
    // All levels must be of the wanted kind; a list that mixes bullets and numbers is passed over.
    for (std::int32_t l = 0; l < ListLevelCount && match; ++l) match = list->IsBulletLevel(l) == Bullets;
    if (!match) continue;
    auto* result = new TAutoList();
    result->AssignLevels(*list);
    return result;
  }
  return nullptr;
}

// Called from RegisterFormattingWorkers, so the start-up code needs no separate call.
void RegisterFormattingStepWorkers() {
  SetOperationWorker(okCharFormatStep, charStepWorker);
  SetOperationWorker(okParFormatStep, parStepWorker);
  SetOperationWorker(okShrinkPageCount, shrinkWorker);
  SetOperationWorker(okFormatBrush, formatBrushWorker);
}
