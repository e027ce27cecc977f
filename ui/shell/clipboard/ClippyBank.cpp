// The Didora Vozo and the working copies of a selection (see ClippyBank.h).
#include "ui/shell/clipboard/ClippyBank.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/ui/Folders.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/Operation.h"
#include "document/model/AutoList.h"
#include "document/model/Field.h"
#include "document/model/Styles.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Section.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/ListDefinitions.h"
#include "operations/StyleOperations.h"
#include "operations/Paste.h"
#include "operations/TableRowsColumns.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Templates.h"

namespace {

// Keeps rich text in a TDoc of its own and moves it in and out as RTF held in memory.
// AppendSelection renders the source's selection and either loads it as the new working document
// or pastes it at the caret, going through a scratch document when there are several ranges;
// PasteInto sends the text the other way. Working owns the document until it is lent, then Lent
// points to it, and Doc() picks whichever is set. The flags that loadWorkingCopy sets decide later
// what GetCopyRange leaves out.
constexpr const char* ClippyBankName = "Didora Vozo";

// o.Data points into Rtf itself, so the string has to outlive the LoadDocument call. Empty RTF
// counts as a failed load, and the callers then fall back to something else.
bool loadRtfInto(TDoc& Doc, const std::string& Rtf) {
  if (Rtf.empty()) return false;
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = Rtf.data();
  o.Size = static_cast<std::int32_t>(Rtf.size());
  return LoadDocument(Doc, o);
}

// Throws when the save fails, so a caller holds either a complete rendering or nothing. A
// TableKind of 255 means that no table cells are selected as such.
std::string saveRtf(TDoc& Doc, const TFragment& Range, std::uint8_t TableKind) {
  TMemory out;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &out;
  o.Range = Range;
  o.Format = dfRtf;
  o.Flags = soCopy;
  o.CopyingSelection = true;
  o.TableSelectionKind = TableKind;
  if (SaveDocument(Doc, o) != 0) throw EQuilloraError("The copy could not be written.");
  return std::string(out.View());
}

// The last paragraph's length counts its mark, so the range takes the final paragraph mark too.
void mainTextRange(const TDoc& Doc, TFragment& Range) {
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  Range = TFragment{};
  Range.EndPos.Par = last;
  Range.EndPos.Offset = Doc.GetPar(last)->GetLength();
}

// Only a range of exactly one character can match: offsets 4 to 5 with ctRowEnd at 4 do, 3 to 5 do
// not. AppendSelection uses this to keep a lone row end from being copied as text.
bool onlyRowEnd(const TDoc& Doc, const TFragment& F) {
  if (F.StartPos.Par != F.EndPos.Par || F.EndPos.Offset - F.StartPos.Offset != 1) return false;
  const TPar* p = Doc.GetPar(F.StartPos.Par);
  return static_cast<std::uint8_t>(p->CharText().View()[static_cast<std::size_t>(F.StartPos.Offset)]) == ctRowEnd;
}

void pasteRtf(TDoc& Doc, const std::string& Rtf, std::uint8_t Flags) {
  TPasteData data;
  data.Kind = pkRtf;
  data.Flags = Flags;
  data.Data.AppendString(Rtf);
  Doc.PerformOperation(okPaste, {&data});
}

// The selected table columns of Source as a table of their own in Scratch:
// the rows the selection crosses are pasted whole, then every cell that is
// not selected in Source (matched by row and cell number) is deleted.
bool appendColumns(TDoc& Source, TDoc& Scratch) {
  const std::vector<std::int32_t> cells = GetSelectedCellStarts(Source);
  // False tells AppendSelection to copy the ranges one by one instead.
  if (cells.empty()) return false;
  std::vector<std::pair<std::int32_t, std::int32_t>> selected;
  // The start values lie outside the real numbers, so the first cell replaces all three.
  std::int32_t firstRow = 0x7FFFFFFF, firstPar = 0x7FFFFFFF, lastPar = -1;
  for (std::int32_t par : cells) {
    const std::int32_t row = GetRowNumber(Source, par);
    // These pairs use Source's row numbers; the comparison below has to convert Scratch's rows to
    // match.
    selected.emplace_back(row, GetCellNumber(Source, par));
    firstRow = std::min(firstRow, row);
    TFragment r;
    GetRowRange(Source, par, r);
    firstPar = std::min(firstPar, r.StartPos.Par);
    lastPar = std::max(lastPar, r.EndPos.Par);
  }
  TFragment rows;
  rows.StartPos = TTextPos{firstPar, 0, 0, 0};
  rows.EndPos = TTextPos{lastPar, Source.GetPar(lastPar)->GetLength(), 0, 0};
  pasteRtf(Scratch, saveRtf(Source, rows, tskRows), pfExact);
  // The other cells of the pasted rows.
  std::int32_t tablePar = -1;
  for (std::int32_t p = 0; p < Scratch.GetParCount() && tablePar < 0; ++p)
    if (IsParInTable(Scratch, p)) tablePar = p;
  // With no table in Scratch there is nothing to cut away. The result is still true because the
  // rows are already pasted, and false would make the caller add the ranges a second time.
  if (tablePar < 0) return true;
  TFragment table;
  GetTableRange(Scratch, tablePar, table);
  TCompoundFragment* others = AllocCompoundFragment();
  std::int32_t count = 0;
  for (std::int32_t p = table.StartPos.Par; p <= table.EndPos.Par; ++p) {
    if (IsRowEndPar(Scratch, p)) continue;
    TFragment cell;
    GetCellRange(Scratch, p, cell);
    // Rows in Scratch count from 0 at the first pasted row. With firstRow 3, row 1 in Scratch is
    // compared as row 4 of Source.
    const std::pair<std::int32_t, std::int32_t> at{GetRowNumber(Scratch, p) + firstRow, GetCellNumber(Scratch, p)};
    if (std::find(selected.begin(), selected.end(), at) == selected.end()) {
      // The first cell is written with SetFragment into the fragment's existing item, and later
      // ones are inserted behind it. Inserting the first as well would leave the initial item in
      // the selection to be deleted.
      if (count++ == 0) others->SetFragment(cell.StartPos.Par, cell.StartPos.Offset, cell.EndPos.Par, cell.EndPos.Offset);
      else others->Insert(others->GetCount(), cell);
    }
    // Jumps to the cell's last paragraph so that a cell is handled once. A cell in paragraphs 5 to
    // 7 is met at 5, and the loop goes on at 8.
    p = cell.EndPos.Par;
  }
  if (count > 0) {
    TCompoundFragment* old = Scratch.Selection;
    // Scratch takes over the new selection here, so only the old one is released. The caret is
    // then moved to the first cell so that it agrees with the selection.
    Scratch.Selection = others;
    ReleaseCompoundFragment(old);
    Scratch.Caret = others->GetItem(0)->StartPos;
    std::uint8_t mode = dcShiftLeft;
    Scratch.PerformOperation(okDeleteCells, {&mode});
  } else {
    // All pasted cells were selected, so Scratch did not take this fragment and it has to be
    // released here.
    ReleaseCompoundFragment(others);
  }
  return true;
}

// A document and its window go together; a window that is not shown stays hidden.
void disposeDoc(std::unique_ptr<TDoc>& Doc) {
  if (!Doc) return;
  // The form pointer is read first because it cannot be reached once the document is gone. The
  // document is destroyed before its window is freed.
  TDocForm* form = Doc->Form;
  Doc.reset();
  if (form && DocWindowHooks().Free) DocWindowHooks().Free(form, true);
}

void keepWindowHidden(TDoc& Doc) {
  if (Doc.Form && DocWindowHooks().Hide) DocWindowHooks().Hide(Doc.Form);
}


// Lists of a template that its styles or paragraphs name, copied into a
// document once each as steps of the running operation.
class TListCopier {
 public:
  TListCopier(TDoc& Source, TDoc& Target) : source_(Source), target_(Target) {}
  std::int32_t operator()(std::int32_t Id) {
    // Zero and FormatUnset do not name a list, so they pass through unchanged.
    if (Id == 0 || Id == FormatUnset) return Id;
    if (auto found = copied_.find(Id); found != copied_.end()) return found->second;
    std::int32_t newId = 0;
    if (auto* list = source_.Refs.GetAs<TAutoList>(Id)) {
      TAutoList* copy = TAutoList::CopyFor(*list, target_);
      AddListDefinition(target_, copy);
      newId = target_.Refs.IdOf(copy);
    }
    // A list that Source cannot find is remembered as 0, so styles naming it end up without a list
    // rather than with an id from the wrong document.
    copied_[Id] = newId;
    return newId;
  }

 private:
  TDoc& source_;
  TDoc& target_;
  std::unordered_map<std::int32_t, std::int32_t> copied_;
};

// The emptied text takes the template's style sheet with the lists its styles
// use, and its one paragraph the template's first paragraph's formats (the
// language stays); a list stays only when the paragraph's style has one, and
// no field is left around the start of the text.
void restoreSteps(TDoc& Doc, TDoc& Template) {
  // One copier serves both the styles and the paragraph below, so a list that both use is copied
  // once and they share the copy.
  TListCopier lists(Template, Doc);
  auto* info = new TFormatStyleListInfo();
  info->NewStyles = new TStyleList(&Doc);
  info->NewStyles->Refs = Doc.Styles->Refs;
  info->NewStyles->Assign(*Template.Styles);
  for (std::int32_t i = 0; i < info->NewStyles->Count(); ++i) {
    TStyle* style = info->NewStyles->GetStyle(i);
    // The assigned styles still carry the template's list ids, which mean nothing in Doc. They are
    // translated before the sheet is applied.
    style->ParFormat.List = lists(style->ParFormat.List);
  }
  FormatDocumentStyles(Doc, nullptr, nullptr, info);

  TParFormat parFormat = Template.GetPar(0)->ParFormat();
  const std::int32_t styleIndex = parFormat.StyleIndex;
  const TStyle* ownStyle = Template.Styles->GetStyle(styleIndex);
  const TStyle* style = Doc.Styles->GetStyle(styleIndex);
  // An index only fits both sheets if the same style name stands there. Otherwise the paragraph
  // keeps the style it has, and that style decides below whether a list may stay.
  if (!ownStyle || !style || ownStyle->Name != style->Name) {
    parFormat.StyleIndex = FormatUnset;
    style = Doc.Styles->GetStyle(Doc.GetPar(0)->ParFormat().StyleIndex);
  }
  parFormat.List = style && style->HasList() ? lists(parFormat.List) : 0;
  TCharFormat charFormat;
  Template.GetRawCharFormatAt(0, 0, charFormat);
  // Unset leaves this attribute out of the formatting, so the text keeps its language.
  charFormat.Language = FormatUnset;
  TFragment range;
  range.EndPos.Offset = Doc.GetPar(0)->GetLength();
  ApplyParFormat(Doc, nullptr, &range, parFormat);
  ApplyCharFormat(Doc, nullptr, &range, charFormat, 0);

  const TTextPos start{};
  // The field count at the start bounds the loop, so it ends even if a removal leaves a field in
  // place. With two nested fields there are at most three passes, the third finding none.
  for (std::int32_t guard = Doc.Fields ? Doc.Fields->Count : 0; guard >= 0; --guard) {
    TField* field = Doc.FindFieldAt(start);
    if (!field) break;
    Doc.RemoveField(field);
  }
}

// restoreSteps as one operation of its own; Chained is set when it committed.
bool restoreFromTemplate(TDoc& Doc, TDoc& Template) {
  return RunAsOperation(Doc, unDeleteText, [&] { restoreSteps(Doc, Template); });
}

}  // namespace

std::string GetClippyBankFileName() {
  std::string folder;
  GetProgramFolder(4, folder);
  // An empty folder gives an empty name, as the bare file name would point into the current
  // directory. The folder is expected to end with its separator.
  return folder.empty() ? std::string() : folder + "Didora Vozo.rtf";
}

// Source decides the role for the object's whole life: SourceDoc stays null for the Didora Vozo,
// and the other methods test that.
TClippyBank::TClippyBank(TDoc* Source) : SourceDoc(Source) {
  if (Source) {
    // A working copy for one selection: never shown, never saved.
    Working = std::make_unique<TDoc>(true);
    Working->InitNewDocument();
    Working->Format = Source->Format;
  } else {
    // The Didora Vozo: its template's text in a new document of its own.
    Working = std::make_unique<TDoc>(false);
    keepWindowHidden(*Working);
    bool isOpen = false;
    TDoc* tmpl = LoadTemplate(DidoraVozoTemplateName, isOpen);
    bool loaded = false;
    if (tmpl) {
      TFragment range;
      mainTextRange(*tmpl, range);
      try {
        // saveRtf may throw; a template that cannot be rendered is treated like a missing one, and
        // the blank document below takes its place.
        loaded = loadRtfInto(*Working, saveRtf(*tmpl, range, 255));
      } catch (const EQuilloraError&) {
        loaded = false;
      }
      // A template that was already open belongs to whoever opened it; only one loaded for this
      // call is deleted.
      if (!isOpen) delete tmpl;
    }
    if (!loaded) Working->InitNewDocument();
    // Filling in the template is not the user's edit, so it must neither be undoable nor make the
    // document look modified.
    Working->ClearUndoHistory();
    Working->Untitled = 1;
    Working->Format = dfRtf;
    Working->SetModified(false);
  }
  MarkAsClippyBank();
}

TClippyBank::~TClippyBank() {
  if (Lent) {
    // Shown: the open documents let it go as an ordinary document.
    Lent->IsClippyBank = 0;
    TDoc* doc = Lent;
    // Cleared before the close, so that a TakeBack arriving during it no longer matches and cannot
    // put the document back into an object being destroyed.
    Lent = nullptr;
    if (TDocDispatcher* d = GetDocDispatcher()) d->CloseDocument(doc, true);
  }
  disposeDoc(Working);
}

// The raw pointer is stored before the move, which keeps Doc() working while someone else owns the
// document. Returns null when it is already lent.
std::unique_ptr<TDoc> TClippyBank::Lend() {
  if (!Working) return nullptr;
  Lent = Working.get();
  return std::move(Working);
}

// Only the lent document is accepted. Any other was passed in by value and is destroyed on return.
void TClippyBank::TakeBack(std::unique_ptr<TDoc> Document) {
  if (!Document || Document.get() != Lent) return;
  Working = std::move(Document);
  Lent = nullptr;
}

// Has to run after each replacement of Working, because the name and flags sit on the document and
// not on this object.
void TClippyBank::MarkAsClippyBank() {
  Working->FileName = ClippyBankName;
  if (!SourceDoc) {
    Working->IsClippyBank = 1;
    Working->SetFlag(mfClipboardHistory, true);
  }
}

bool TClippyBank::LoadFile(const std::string& FileName) {
  // While lent, the document is owned elsewhere and cannot be replaced here.
  if (Lent) return false;
  auto doc = std::make_unique<TDoc>(false);
  keepWindowHidden(*doc);
  TFileServices& fs = FileServices();
  // OpenFlags is shared by all file opening, so the old value is kept and put back. The load's
  // exceptions are caught below so that this happens on failure too.
  const std::int32_t flags = fs.OpenFlags;
  fs.OpenFlags |= ofReadOnly | ofLoadingTemplate | ofNoInUseQuestion;
  doc->LoadingClippyBank = 1;
  doc->NoCopyQuestion = 1;
  TDocOpeningOptions o;
  o.FileName = FileName;
  o.Format = dfDetect;
  bool ok = false;
  try {
    ok = LoadDocument(*doc, o);
  } catch (...) {
    ok = false;
  }
  fs.OpenFlags = flags;
  if (fs.ClearStatusMessage) fs.ClearStatusMessage();
  if (!ok) {
    disposeDoc(doc);
    return false;
  }
  CloseDocumentFile(*doc);
  doc->LoadingClippyBank = 0;
  doc->Format = dfRtf;
  doc->ReadOnly = 0;
  doc->SetModified(false);
  // The old document is given up only now that the new one is complete, so a failed load leaves it
  // untouched.
  disposeDoc(Working);
  Working = std::move(doc);
  MarkAsClippyBank();
  RestoreWritingData(*Working, ClippyBankName);
  return true;
}

bool TClippyBank::IsEmptyText() const {
  if (Doc().GetStoryLastPar(StoryMain) != 0) return false;
  const TPar* p = Doc().GetPar(0);
  return p->GetLength() == 0 ||
         (p->GetLength() == 1 && static_cast<std::uint8_t>(p->CharText().View()[0]) == scParagraphMark);
}

bool TClippyBank::HasContent() const {
  return !IsEmptyText() || Doc().GetPar(0)->ParFormat().StyleIndex != 0;
}

void TClippyBank::GetCopyRange(TFragment& Range) const {
  const TDoc& d = Doc();
  std::int32_t last = d.GetStoryLastPar(StoryMain);
  Range = TFragment{};
  if (LoadedDirectly) {
    // Only a mark that the load added at the end is left out.
    const TPar* p = d.GetPar(last);
    const std::int32_t n = p->GetLength();
    // A copied mark is part of the text and stays. For a last paragraph of length 6 that ends in a
    // mark, the range ends at 6 if the mark was copied and at 5 if the load added it.
    const bool addedMark = n > 0 && !EndsWithCopiedMark &&
                           static_cast<std::uint8_t>(p->CharText().View()[static_cast<std::size_t>(n - 1)]) == scParagraphMark;
    Range.EndPos.Par = last;
    Range.EndPos.Offset = addedMark ? n - 1 : n;
    return;
  }
  // A length of 1 is the mark alone. If paragraph 2 is last and holds only its mark, the range
  // ends at the full length of paragraph 1.
  if (d.GetPar(last)->GetLength() <= 1 && last > 0) {
    --last;
    Range.EndPos.Par = last;
    Range.EndPos.Offset = d.GetPar(last)->GetLength();
  } else {
    Range.EndPos.Par = last;
    Range.EndPos.Offset = std::max(0, d.GetPar(last)->GetLength() - 1);
  }
}

std::string TClippyBank::RangeAsRtf(const TFragment& Range, std::uint8_t TableKind) const {
  return saveRtf(Doc(), Range, TableKind);
}

void TClippyBank::AppendSelection(TDoc& Source) {
  const TCompoundFragment& ranges = *Source.Selection;
  if (ranges.GetCount() == 1 && !ranges.IsEmpty() && !onlyRowEnd(Source, *ranges.GetItem(0))) {
    const TFragment& f = *ranges.GetItem(0);
    const std::uint8_t kind = IsWholeCellsFragment(Source, ranges) ? GetTableSelectionKind(Source) : 255;
    const std::string rtf = saveRtf(Source, f, kind);
    // A new working copy simply reads the one range; the Didora Vozo takes
    // it in at its caret.
    if (SourceDoc && IsEmptyText() && loadWorkingCopy(rtf, f, Source)) return;
    pasteRtf(Doc(), rtf, pfExact | pfPartialWords);
    return;
  }
  // 1. A scratch document gathers the ranges.
  TDoc scratch(true);
  scratch.InitNewDocument();
  const TCompoundFragment& selection = *Source.Selection;
  const bool wholeCells = IsWholeCellsFragment(Source, selection);
  const std::uint8_t tableKind = wholeCells ? GetTableSelectionKind(Source) : 255;
  const bool single = selection.GetCount() == 1 && !selection.IsEmpty();
  // 2. Table columns: the rows they cross, then only their cells.
  const bool columns = tableKind == tskColumns && appendColumns(Source, scratch);
  // 3. Otherwise each range in order, from its own RTF.
  for (std::int32_t i = 0; i < selection.GetCount() && !columns; ++i) {
    const TFragment& f = *selection.GetItem(i);
    if (IsFragmentEmpty(f) || onlyRowEnd(Source, f)) continue;
    // A range that ended with a paragraph mark leaves the caret at offset 0, so a break is typed
    // only when the last one stopped inside a paragraph.
    if (!single && scratch.Caret.Offset != 0) TypeParagraphBreak(scratch);
    // The lines of a column block with nothing under it come back empty.
    if (selection.ColumnBlock != 0)
      for (std::int32_t g = 0; g < Source.ColumnBlockGaps->Count; ++g)
        if (Source.ColumnBlockGaps->GetInt(g) == i) TypeParagraphBreak(scratch);
    pasteRtf(scratch, saveRtf(Source, f, tableKind), pfExact | pfPartialWords);
  }
  // 5. The scratch text without its final mark goes in at the caret as one paste.
  TFragment range;
  {
    const std::int32_t last = scratch.GetStoryLastPar(StoryMain);
    range.EndPos.Par = last;
    range.EndPos.Offset = std::max(0, scratch.GetPar(last)->GetLength() - 1);
    if (scratch.GetPar(last)->GetLength() <= 1 && last > 0) {
      range.EndPos.Par = last - 1;
      range.EndPos.Offset = scratch.GetPar(last - 1)->GetLength();
    }
  }
  // The scratch document stayed empty, so the target is left without an empty paste in its
  // history.
  if (range.EndPos.Par == 0 && range.EndPos.Offset == 0) return;
  pasteRtf(Doc(), saveRtf(scratch, range, tableKind), pfExact | pfPartialWords);
}

bool TClippyBank::loadWorkingCopy(const std::string& Rtf, const TFragment& Range, const TDoc& Source) {
  auto doc = std::make_unique<TDoc>(true);
  // Set before loading because the load itself acts on it. GetCopyRange later removes a mark added
  // this way.
  doc->EnsureFinalMark = 1;
  if (!loadRtfInto(*doc, Rtf)) return false;
  doc->Format = Source.Format;
  disposeDoc(Working);
  Working = std::move(doc);
  MarkAsClippyBank();
  // Whether the range took the mark of its last paragraph with it.
  const TPar* last = Source.GetPar(Range.EndPos.Par);
  const std::int32_t end = Range.EndPos.Offset;
  EndsWithCopiedMark =
      (end == 0 && Range.EndPos.Par > Range.StartPos.Par) ||
      (end > 0 && end <= last->GetLength() &&
       static_cast<std::uint8_t>(last->CharText().View()[static_cast<std::size_t>(end - 1)]) == scParagraphMark);
  LoadedDirectly = true;
  return true;
}

void TClippyBank::PasteInto(TDoc& Doc) {
  if (IsEmptyText()) return;
  TFragment whole;
  TDoc& bank = this->Doc();
  const std::int32_t last = bank.GetStoryLastPar(StoryMain);
  whole.EndPos.Par = last;
  whole.EndPos.Offset = std::max(0, bank.GetPar(last)->GetLength() - 1);
  const std::string rtf = saveRtf(bank, whole, 255);
  // Over several ranges each one is replaced, the last first, so that the
  // earlier ones keep their places.
  TCompoundFragment* ranges = AllocCompoundFragment();
  // A copy is needed because SetSelection and Paste change Doc.Selection while the loop runs.
  ranges->Assign(*Doc.Selection);
  const std::int32_t count = ranges->GetCount();
  const TFileServices& fs = FileServices();
  const bool progress = count > 1 && fs.BeginProgress && fs.EndProgress;
  if (progress) fs.BeginProgress(count, FormatMessage("Performing %s ...", "paste"));
  struct TEnd {
    bool Active;
    // The destructor closes the progress display on a normal end and when a paste throws.
    ~TEnd() {
      if (Active) FileServices().EndProgress(true);
    }
  } endProgress{progress};
  try {
    for (std::int32_t i = count - 1; i >= 0; --i) {
      if (progress && fs.SetProgress) fs.SetProgress(count - i);
      const TFragment f = *ranges->GetItem(i);
      // A single range is already Doc's selection and is left as it is.
      if (count > 1)
        SetSelection(Doc, f.StartPos.Par, f.StartPos.Offset, f.EndPos.Par, f.EndPos.Offset, 0);
      TPasteData data;
      data.Kind = pkRtf;
      data.Flags = pfExact | (count > 1 ? pfPartialWords : 0);
      data.Data.AppendString(rtf);
      Paste(Doc, data);
    }
  } catch (...) {
    ReleaseCompoundFragment(ranges);
    throw;
  }
  ReleaseCompoundFragment(ranges);
}

void TClippyBank::Clear() {
  if (!HasContent()) return;
  TDoc& d = Doc();
  // The history length before the first change marks where this command's steps begin.
  const std::int32_t firstStep = d.History->Count;
  const std::int32_t last = d.GetStoryLastPar(StoryMain);
  TTextPos start{}, end{};
  end.Par = last;
  end.Offset = std::max(0, d.GetPar(last)->GetLength() - 1);
  // The final mark is kept, so a text consisting of that mark alone needs no deletion.
  if (end.Par > 0 || end.Offset > 0) {
    std::uint16_t flags = 0;
    d.PerformOperation(okDeleteText, {nullptr, &start, &end, &flags});
  }
  // What is left takes the template's page, styles and first formats.
  bool isOpen = false;
  if (TDoc* tmpl = LoadTemplate(DidoraVozoTemplateName, isOpen)) {
    // Owns the template only when it was loaded for this call; one already open must survive.
    std::unique_ptr<TDoc> owned(isOpen ? nullptr : tmpl);
    // The template's page settings for the whole text.
    if (const TSection* section = tmpl->GetSectionOfPar(0)) {
      TPageParams page = section->PageParams;
      TApplyToRecord whole;
      whole.Range.EndPos.Par = d.GetStoryLastPar(StoryMain);
      whole.Range.EndPos.Offset = d.GetPar(whole.Range.EndPos.Par)->GetLength();
      d.PerformOperation(okPageParams, {&page, &whole});
    }
    restoreFromTemplate(d, *tmpl);
  }
  // One undo step gives it all back.
  for (std::int32_t i = firstStep + 1; i < d.History->Count; ++i) d.GetOperation(i)->Chained = 1;
  d.Props.Title.clear();
  d.Props.Subject.clear();
  d.Props.Keywords.clear();
  d.Props.Comments.clear();
  if (DocServices().UserName) {
    const std::u16string user = DocServices().UserName();
    // Without a known user name the previous author stays.
    if (!user.empty()) d.Props.Author = user;
  }
}

void TypeParagraphBreak(TDoc& Doc) {
  TMemory text;
  // Writes each character low byte first, giving the bytes 0D 00 0A 00. ifUnicodeText has to go
  // with them so that they are read as two-byte characters.
  for (char16_t c : {u'\r', u'\n'}) {
    text.AppendByte(static_cast<std::uint8_t>(c & 0xFF));
    text.AppendByte(static_cast<std::uint8_t>(c >> 8));
  }
  std::uint16_t flags = ifUnicodeText;
  Doc.PerformOperation(okInputText, {&text, &flags});
}
