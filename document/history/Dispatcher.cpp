#include "document/history/Dispatcher.h"

#include <algorithm>
#include <vector>

#include "core/settings/Options.h"
#include "document/history/ChangeStamp.h"
#include "document/history/FormatSteps.h"
#include "document/history/Operation.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"

const char* const OperationNames[OperationNameCount] = {
    "operation", "change page settings", "save selection to file", "save picture to file", "shrink page count",
    "format paragraph", "format tabs", "apply style", "format document styles", "font format", "format brush",
    "highlight", "font color", "paste", "paste all formatting", "text input", "insert symbol", "insert picture",
    "insert file", "insert function", "delete text", "Drag & Drop", "replace text", "Find/Replace",
    "join paragraphs", "split paragraphs", "sort paragraphs", "update style", "convert between keyboard layouts",
    "upper case", "lower case", "invert case", "change case (sentence)", "change case (heading)",
    "change font character set", "calculate expression", "format picture", "apply document template",
    "spellcheck", "change language", "change default language", "AutoCorrect", "format sections",
    "format bookmarks", "format hyperlinks", "deactivate hyperlinks", "Table Of Contents", "insert field",
    "remove fields", "update fields", "change section break", "Header and Footer", "Same as Previous",
    "Page Numbers", "Envelope", "Add to Clip Library", "Insert Clip", "Hyphenation", "Lists", "move paragraphs",
    "footnotes/endnotes", "thesaurus", "format table", "change document properties", "index",
    "lock/unlock selection", "horizontal line", "fast navigation"};

namespace {

// The fixed undo name of each kind (kinds 7, 8, 10 and 24 depend on their arguments).
constexpr std::uint8_t kindUndoNames[OperationKindCount] = {
    1,  5,  9,  9,  10, 4,  6,  5,  5,  7,  7,  27, 15, 15, 13, 13, 20, 15, 13, 24, 25, 26,
    59, 36, 28, 40, 41, 41, 42, 43, 43, 64, 64, 0,  44, 45, 44, 44, 46, 48, 47, 47, 49, 48,
    50, 52, 42, 16, 53, 54, 57, 49, 58, 58, 58, 58, 58, 36, 58, 58, 60, 60, 62, 62, 62, 62,
    62, 62, 62, 62, 62, 62, 62, 62, 62, 62, 62, 41, 62, 62, 63, 64, 65, 42, 0,  0};

TOperationWorker workers[OperationKindCount] = {};
TApplyStyleWorker applyStyleWorker = nullptr;
TFieldWorkers fieldWorkers;

template <typename T>
T readArg(const TOperationArgs& a, std::int32_t i) {
  const void* p = a.Arg(i);
  return p ? *static_cast<const T*>(p) : T{};
}

}  // namespace

std::uint8_t TOperationArgs::Byte(std::int32_t I) const { return readArg<std::uint8_t>(*this, I); }
std::uint16_t TOperationArgs::Word(std::int32_t I) const { return readArg<std::uint16_t>(*this, I); }
std::int32_t TOperationArgs::Int(std::int32_t I) const { return readArg<std::int32_t>(*this, I); }

void SetOperationWorker(std::uint8_t Kind, TOperationWorker Worker) {
  if (Kind < OperationKindCount) workers[Kind] = Worker;
}

TOperationWorker GetOperationWorker(std::uint8_t Kind) {
  return Kind < OperationKindCount ? workers[Kind] : nullptr;
}

void SetApplyStyleWorker(TApplyStyleWorker Worker) { applyStyleWorker = Worker; }
TFieldWorkers& FieldWorkers() { return fieldWorkers; }
TApplyStyleWorker GetApplyStyleWorker() { return applyStyleWorker; }

std::uint8_t UndoNameOfKind(std::uint8_t Kind, const TOperationArgs& Args) {
  switch (Kind) {
    case okResetFormat: return Args.Byte(2) != 0 ? unFontFormat : unFormatParagraph;
    case okParFormatStep: {
      const std::uint8_t mode = Args.Byte(2);
      return mode == 6 || mode == 7 ? unLists : unFormatParagraph;
    }
    case okFormatStyles: {
      const auto* info = static_cast<const TFormatStyleListInfo*>(Args.Arg(0));
      return info && info->NewStyles ? unFormatDocumentStyles : unApplyStyle;
    }
    case okConvertText: {
      const std::uint8_t mode = Args.Byte(2);
      return static_cast<std::uint8_t>(unConvertKeyboardLayouts + (mode <= 6 ? mode : 0));
    }
    default: return Kind < OperationKindCount ? kindUndoNames[Kind] : std::uint8_t{unOperation};
  }
}

bool IsKeepViewKind(std::uint8_t Kind) {
  return Kind == okPageParams || Kind == okShrinkPageCount || Kind == okUpdateStyle;
}

void TDoc::PerformOperation(std::uint8_t Kind, std::initializer_list<void*> Args) {
  PerformOperation(Kind, Args.begin(), static_cast<std::int32_t>(Args.size()));
}

namespace {

void clearDispatcherFlags(TDoc& doc) {
  doc.SetFlag(mfInDispatcher, false);
  doc.SetFlag(mfPaintRequested, false);
  doc.SetFlag(mfOperationRunning, false);
}

// Runs a follow-up operation; when it committed, it is chained to the one before.
void runFollowUp(TDoc& doc, std::uint8_t kind, void* const* args, std::int32_t count, std::uint8_t undoName) {
  if (undoName != NoUndoNameOverride) doc.UndoNameOverride = undoName;
  doc.PerformOperation(kind, args, count);
  if (doc.Flag(mfCommitted)) {
    if (doc.History->Count > 0) doc.GetOperation(doc.History->Count - 1)->Chained = 1;
  } else {
    // A follow-up that committed nothing leaves no name for the next operation.
    doc.UndoNameOverride = NoUndoNameOverride;
    doc.SetFlag(mfCommitted, true);
  }
}

void runFollowUp(TDoc& doc, std::uint8_t kind, std::initializer_list<void*> args, std::uint8_t undoName) {
  runFollowUp(doc, kind, args.begin(), static_cast<std::int32_t>(args.size()), undoName);
}

// The bookmarks the first table of contents at the selection relies on: those
// its hyperlinks jump to and those that start where it starts, each once,
// taken from the last field to the first.
std::vector<std::u16string> tableOfContentsBookmarks(TDoc& doc) {
  std::vector<std::u16string> names;
  fieldWorkers.CollectFieldsAtSelection(doc, 255);
  const TList* tables = doc.FieldLists[faTablesOfContents];
  if (!tables || tables->Count == 0) return names;
  doc.UpdateFieldIndex();
  const TFragment range = tables->Get<TField>(0)->Range;
  std::vector<const TField*> found;
  for (std::int32_t i = doc.Fields ? doc.Fields->Count - 1 : -1; i >= 0; --i) {
    const TField* f = doc.Fields->Get<TField>(i);
    const TField* bookmark = nullptr;
    if (f->Kind == FieldKindCode && f->FieldType == ftHyperlink &&
        CompareTextPos(f->Range.StartPos, range.StartPos) >= 0 && CompareTextPos(f->Range.StartPos, range.EndPos) < 0) {
      std::u16string target, name, tip;
      ParseHyperlinkInstruction(f->Instruction, target, name, tip);
      if (target.empty() && !name.empty()) bookmark = FindBookmark(doc, name);
    } else if (f->Kind == FieldKindBookmark && CompareTextPos(f->Range.StartPos, range.StartPos) == 0) {
      bookmark = f;
    }
    if (bookmark && std::find(found.begin(), found.end(), bookmark) == found.end()) {
      found.push_back(bookmark);
      names.push_back(bookmark->Instruction);
    }
  }
  return names;
}

// The index entries of one index run, in document order, with the page each starts on.
struct TIndexRun {
  bool ViewSwitched = false;
  std::vector<TField*> Entries;
  std::vector<std::int32_t> Pages;
};

void locateIndexEntries(TDoc& doc, TIndexRun& run) {
  fieldWorkers.UpdateIndexEntryList(doc);
  run.Entries.clear();
  run.Pages.clear();
  for (std::int32_t i = 0; doc.IndexEntries && i < doc.IndexEntries->Count; ++i)
    run.Entries.push_back(doc.IndexEntries->Get<TField>(i));
  std::stable_sort(run.Entries.begin(), run.Entries.end(), [](const TField* a, const TField* b) {
    return CompareTextPos(a->Range.StartPos, b->Range.StartPos) < 0;
  });
  for (const TField* entry : run.Entries) {
    TTextPos pos = entry->Range.StartPos;
    LocatePos(doc, pos, false);
    run.Pages.push_back(pos.Page);
  }
}

// Builds the index in print layout, with the pages of its entries known.
void buildIndex(TDoc& doc, const TOperationArgs& args, TIndexRun& run) {
  if (doc.ViewMode != vmPrintLayout) {
    doc.SwitchViewMode(vmPrintLayout);
    run.ViewSwitched = true;
  }
  PaginateIfNeeded(doc);
  locateIndexEntries(doc, run);
  TList entries;
  for (TField* entry : run.Entries) entries.Add(entry);
  const auto* instruction = static_cast<const std::u16string*>(args.Arg(0));
  fieldWorkers.BuildIndex(doc, instruction ? *instruction : std::u16string(), entries);
}

// After an index is built: when its own length moved entries to other pages
// (or the entries changed), it is built again in place, chained. The entries
// are located again in print layout, where their pages were taken: a draft
// view has pages of its own, and comparing those would build the index again
// and again.
void rebuildIndexIfMoved(TDoc& doc, void* const* args, std::int32_t count, TIndexRun& run) {
  TIndexRun now;
  PaginateIfNeeded(doc);
  locateIndexEntries(doc, now);
  if (run.ViewSwitched) {
    doc.RestoreViewMode();
    run.ViewSwitched = false;
  }
  ArrangePages(doc);
  PaintDocument(doc, nullptr);
  if (now.Entries == run.Entries && now.Pages == run.Pages) return;
  // An index whose length keeps moving its entries back and forth would be
  // built forever: the chain stops when the pages repeat an earlier round's,
  // or after a few rounds.
  static std::int32_t depth = 0;
  static std::vector<std::vector<std::int32_t>> seen;
  if (depth == 0) seen.clear();
  if (depth >= 4 || std::find(seen.begin(), seen.end(), now.Pages) != seen.end()) return;
  seen.push_back(run.Pages);
  if (doc.Caret.Par > 0) {
    const std::int32_t par = doc.Caret.Par - 1;
    MoveCaretTo(doc, par, std::max(0, doc.GetPar(par)->GetLength() - 1), 0, LastLineHint);
  }
  struct TRound {
    TRound() { ++depth; }
    ~TRound() { --depth; }
  } round;
  runFollowUp(doc, okIndex, args, count, NoUndoNameOverride);
}

// The edit option that applies a format given without a selection to the word at the caret.
constexpr std::int32_t eoFormatWithoutSelection = 0x80;

// Updates the fields of Types in Range as a follow-up of its own.
void updateFieldsFollowUp(TDoc& doc, const TFragment& range, const TFieldTypeSet& types, std::uint8_t undoName) {
  TFragment r = range;
  TFieldTypeSet t = types;
  runFollowUp(doc, okUpdateFields, {nullptr, &r, &t}, undoName);
}

TFieldTypeSet typeSet(std::initializer_list<int> types) {
  TFieldTypeSet set;
  for (int t : types) set.set(static_cast<std::size_t>(t));
  return set;
}

// The position of the character before the caret (the mark of the paragraph
// before when the caret starts its paragraph).
TTextPos beforeCaret(TDoc& doc) {
  TTextPos p = doc.Caret;
  if (p.Offset > 0) {
    --p.Offset;
  } else if (p.Par > 0) {
    --p.Par;
    p.Offset = std::max(0, doc.GetPar(p.Par)->GetLength() - 1);
  }
  return p;
}

// A new table of contents: the pages are laid out through the first page
// reference's bookmark, then the table's page numbers are filled in.
void tableOfContentsFollowUp(TDoc& doc) {
  TField* table = FindFieldAt(doc, beforeCaret(doc), FieldKindCode, ftToc);
  if (!table) return;
  const TFragment range = table->Range;
  doc.UpdateFieldIndex();
  // Laid out as far as the farthest heading a page reference of the table names.
  std::int32_t farthest = -1;
  for (std::int32_t i = 0; doc.Fields && i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    if (CompareTextPos(f->Range.StartPos, range.EndPos) >= 0) break;
    if (CompareTextPos(f->Range.StartPos, range.StartPos) < 0 || f->Kind != FieldKindCode || f->FieldType != ftPageRef)
      continue;
    bool hyperlink = false, position = false;
    std::u16string name;
    ParseRefInstruction(f->Instruction, hyperlink, position, name);
    if (const TField* bookmark = FindBookmark(doc, name))
      farthest = std::max(farthest, bookmark->Range.StartPos.Par);
  }
  if (farthest >= 0) PaginateThroughPar(doc, farthest);
  updateFieldsFollowUp(doc, range, typeSet({ftPageRef}), unTableOfContents);
}

// A new field: its result is computed, and the caret goes to its end.
void insertedFieldFollowUp(TDoc& doc, TField* field) {
  if (!field) return;
  updateFieldsFollowUp(doc, field->Range, typeSet({field->FieldType}), unInsertField);
  const TTextPos end = field->Range.EndPos;
  if (doc.History->Count > 0) {
    TOperation* last = doc.GetOperation(doc.History->Count - 1);
    last->CaretAfter.Par = end.Par;
    last->CaretAfter.Offset = end.Offset;
  }
  MoveCaretTo(doc, end.Par, end.Offset, 0, LastLineHint);
}

// Changed page numbering: the page fields of one section are brought up to date.
void pageNumbersFollowUp(TDoc& doc) {
  TSection* section = nullptr;
  if (doc.EditedHeaderFooter && doc.Pages && doc.EditedPage >= 0 && doc.EditedPage < doc.Pages->Count)
    section = doc.GetSectionOfPage(doc.EditedPage);
  if (!section && doc.Selection && !doc.Selection->IsEmpty())
    section = doc.GetSectionOfPar(doc.Selection->GetItem(0)->StartPos.Par);
  if (!section) section = doc.GetSectionOfPar(doc.Caret.Par);
  if (!section) return;
  const std::int32_t last = std::min(section->LastPar, doc.GetParCount() - 1);
  TFragment range;
  MakeFragment(section->FirstPar, 0, last, std::max(0, doc.GetPar(last)->GetLength() - 1), range);
  updateFieldsFollowUp(doc, range, typeSet({ftPage, ftPageRef}), unPageNumbers);
}

void showInformation(const std::string& text) {
  if (DocServices().ShowInformation) DocServices().ShowInformation(text);
}

// After a sort: offers to select the paragraphs whose text repeats the one before.
void selectDuplicates(TDoc& doc, std::int32_t first, std::int32_t last) {
  if (first < 0 || last >= doc.GetParCount()) return;
  TCompoundFragment* found = AllocCompoundFragment();
  found->SetCount(0);
  for (std::int32_t par = first + 1; par <= last; ++par) {
    if (doc.GetPar(par)->CharText().View() != doc.GetPar(par - 1)->CharText().View()) continue;
    TFragment f;
    MakeFragment(par, 0, par, doc.GetPar(par)->GetLength(), f);
    found->Insert(found->GetCount(), f);
  }
  const TDocServices& s = DocServices();
  if (found->GetCount() > 0 && s.AskOptionalMessage &&
      s.AskOptionalMessage(43, "The current selection includes several paragraphs with identical text. Would you "
                               "like Quillora to select all the duplicate items?")) {
    doc.Caret = found->GetItem(0)->StartPos;
    doc.Selection->Assign(*found);
    doc.Selection->Normalize();
    doc.SelectionAnchor = doc.Selection->GetItem(0)->StartPos;
    if (s.InvalidateUI) s.InvalidateUI();
    PaintDocument(doc, nullptr);
  }
  ReleaseCompoundFragment(found);
}

// Removes the fields of a list, the last first.
void removeFields(TDoc& doc, const TList* fields) {
  for (std::int32_t i = fields ? fields->Count - 1 : -1; i >= 0; --i) doc.RemoveField(fields->Get<TField>(i));
}

// Step 4: the kind's worker, or the dispatcher's own work for the kinds that
// have none of their own.
void runKind(TDoc& doc, std::uint8_t kind, TOperationWorker worker, TOperationArgs& args, TIndexRun& indexRun) {
  switch (kind) {
    case okIndex: buildIndex(doc, args, indexRun); return;
    case okPasteClipHistory: {
      const TDocServices& s = DocServices();
      if (s.ClipHistoryIsEmpty()) return;
      doc.PushFlag(mfPastingClipHistory);
      try {
        s.PasteClipHistory(&doc);
      } catch (...) {
        doc.PopFlag();
        throw;
      }
      doc.PopFlag();
      return;
    }
    case okRemoveBookmark: {
      doc.UpdateFieldIndex();
      const auto* name = static_cast<const std::u16string*>(args.Arg(0));
      if (TField* bookmark = name ? FindBookmark(doc, *name) : nullptr) doc.RemoveField(bookmark);
      return;
    }
    case okRemoveFields: removeFields(doc, static_cast<const TList*>(args.Arg(0))); return;
    case okInsertHyperlink:
      // The new link replaces the links of the selection.
      fieldWorkers.CollectFieldsAtSelection(doc, 255);
      if (doc.FieldLists[faHyperlinks]) {
        TList links;
        for (std::int32_t i = 0; i < doc.FieldLists[faHyperlinks]->Count; ++i)
          links.Add(doc.FieldLists[faHyperlinks]->Get<TField>(i));
        removeFields(doc, &links);
      }
      worker(doc, args);
      return;
    default: worker(doc, args); return;
  }
}

}  // namespace

bool IsOperationAvailable(std::uint8_t Kind) {
  if (Kind >= OperationKindCount) return false;
  const bool hasWorker = GetOperationWorker(Kind) != nullptr;
  switch (Kind) {
    // The index is built by the dispatcher itself around the index routines.
    case okIndex: return fieldWorkers.UpdateIndexEntryList && fieldWorkers.BuildIndex;
    case okRemoveTableOfContents:
    case okInsertHyperlink: return hasWorker && fieldWorkers.CollectFieldsAtSelection;
    // Kinds the dispatcher carries out itself.
    case okPasteClipHistory: {
      const TDocServices& services = DocServices();
      return services.ClipHistoryIsEmpty && services.PasteClipHistory;
    }
    case okRemoveBookmark:
    case okRemoveFields: return true;
    default: return hasWorker;
  }
}

void TDoc::PerformOperation(std::uint8_t Kind, void* const* Args, std::int32_t ArgCount) {
  // Numbers beyond the table name no operation: nothing runs, nothing is committed.
  if (Kind >= OperationKindCount) {
    SetFlag(mfCommitted, false);
    return;
  }
  const TOperationWorker worker = GetOperationWorker(Kind);
  const TDocServices& services = DocServices();
  if (!IsOperationAvailable(Kind)) {
    throw EOperationUnavailable(FormatMessage("The operation \"%s\" (%d) is not available.",
                                              Kind < OperationKindCount ? OperationNames[kindUndoNames[Kind]]
                                                                        : "unknown",
                                              static_cast<int>(Kind)));
  }
  // 1.
  BeginBusy(this);
  SetFlag(mfOperationRunning, true);
  SetFlag(mfInDispatcher, true);
  SetFlag(mfCommitted, false);
  SetFlag(mfMessageShown, false);
  if (!Flag(mfKeepLabelSelection)) SetFlag(mfLabelSelection, false);
  // 2.
  if (!(services.IsTransferring && services.IsTransferring()) && services.ForgetReturnPoint)
    services.ForgetReturnPoint();
  // 3. An outermost operation starts with no text edits noted (their spans
  // narrow the repaint of its refresh).
  if (!CurrentOperation && BuildStack->Count == 0)
    for (TPostActions& pa : PostActions) pa.ClearEdits();
  auto* op = new TOperation(this, unOperation);
  BeginOperation(op);
  // 4.
  TOperationArgs args;
  args.Items = Args;
  args.Count = ArgCount;
  // The name is read from the arguments before the worker runs: a worker may
  // consume what they point to (the style-sheet record of okFormatStyles is
  // freed once applied when no step keeps it).
  const std::uint8_t undoName = UndoNameOfKind(Kind, args);
  const TCharFormat savedCharFormat = CurrentCharFormat;
  const std::int32_t flagDepth = FlagStack->Count;
  std::vector<std::u16string> tocBookmarks;
  TIndexRun indexRun;
  try {
    if (Kind == okDeleteText) PushFlag(mfDeletingText);
    if (Kind == okInputContent || Kind == okInputText) UpdateCaretFormats(*this, Caret, false);
    if (Kind == okRemoveTableOfContents) tocBookmarks = tableOfContentsBookmarks(*this);
    runKind(*this, Kind, worker, args, indexRun);
    if (Kind == okDeleteText) PopFlag();
  } catch (...) {
    // 5. A failed worker leaves no trace: its recorded steps are undone, the
    // operation is dropped, the document refreshed, and the error goes on.
    if (indexRun.ViewSwitched) RestoreViewMode();
    PopFlags(FlagStack->Count - flagDepth);
    if (CurrentOperation == op) {
      EndOperation();
    } else {
      // A nested run that failed without closing its operation.
      std::int32_t at = BuildStack->IndexOfItem(op);
      if (at >= 0) BuildStack->Count = at;
      CurrentOperation = BuildStack->Count > 0 ? BuildStack->Get<TOperation>(BuildStack->Count - 1) : nullptr;
    }
    op->Rollback();
    TPostActions& pa = PostActions[0];
    pa.Selection->Assign(*op->SelectionBefore);
    pa.CaretPos = op->CaretBefore;
    if (IsHidden()) {
      Caret = op->CaretBefore;
      Selection->Assign(*op->SelectionBefore);
      pa.Reset();
    } else {
      RefreshAfterOperation();
    }
    delete op;
    EndBusy();
    clearDispatcherFlags(*this);
    throw;
  }
  op->UndoName = undoName;
  // 6.
  EndOperation();
  if (Flag(mfPaintRequested) && Form && services.FormPaintedDuringOperation) services.FormPaintedDuringOperation(Form);
  // 7.
  if (op->IsEmpty() || IsHidden()) {
    delete op;
  } else {
    op->SnapshotAfter();
    const bool keepView = IsKeepViewKind(Kind);
    if (keepView) PushFlag(mfNoScrollToCaret);
    RefreshAfterOperation();
    if (keepView) PopFlag();
    if (UndoNameOverride != NoUndoNameOverride) {
      op->UndoName = UndoNameOverride;
      UndoNameOverride = NoUndoNameOverride;
    }
    CommitOperation(op);
    SetFlag(mfCommitted, true);
    SetFlag(mfUntouchedNew, false);
    // 8. Follow-ups. One that fails rolls itself back; the committed
    // operation stays and the error goes on to the caller.
    try {
      switch (Kind) {
        case okCharFormat:
        case okDefaultLanguage: RestartBackgroundSpellcheck(); break;
        case okInsertSymbol: {
          // The typing format returns to what it was before the symbol, at
          // the caret only, whatever the format-without-selection option says.
          std::uint8_t flags = 0;
          TCharFormat format = savedCharFormat;
          const std::int32_t editFlags = Options.Edit.Flags;
          Options.Edit.Flags &= ~eoFormatWithoutSelection;
          try {
            runFollowUp(*this, okCharFormat, {Selection, nullptr, &format, &flags}, unInsertSymbol);
          } catch (...) {
            Options.Edit.Flags = editFlags;
            throw;
          }
          Options.Edit.Flags = editFlags;
          break;
        }
        case okTableOfContents:
          if (args.HeadingCount > 0) tableOfContentsFollowUp(*this);
          break;
        case okInsertFieldOfType: insertedFieldFollowUp(*this, static_cast<TField*>(args.NewField)); break;
        case okPageNumbers: pageNumbersFollowUp(*this); break;
        default: break;
      }
    } catch (...) {
      EndBusy();
      clearDispatcherFlags(*this);
      throw;
    }
    SetFlag(mfCommitted, true);
  }
  // 9.
  EndBusy();
  clearDispatcherFlags(*this);
  const bool committed = Flag(mfCommitted);
  // Split cells are followed by evenly distributed rows, whether or not the
  // split changed anything; the rows are chained to the split only when the
  // split was committed (else one Undo would take an unrelated operation too).
  if (Kind == okSplitCells) {
    if (committed) {
      runFollowUp(*this, okDistributeRows, {}, unFormatTable);
    } else {
      PerformOperation(okDistributeRows, {});
    }
  }
  if (Kind == okShrinkPageCount && !args.Success) {
    PaintDocument(*this, nullptr);
    showInformation("Cannot shrink page count.");
  }
  if ((Kind == okCharFormat || Kind == okCharFormatStep || Kind == okResetFormat) && Flag(mfCaretOwnFormat)) {
    if (Form && services.FormUpdateCaret) services.FormUpdateCaret(Form);
    if (services.InvalidateUI) services.InvalidateUI();
  }
  if ((Kind == okPaste || Kind == okDropContent) && !Flag(mfKeepStatusMessage) && services.ClearStatusMessage)
    services.ClearStatusMessage();
  if (Kind == okSortPars && args.Sorted) selectDuplicates(*this, args.Int(0), args.Int(1));
  if (Kind == okTableOfContents && args.HeadingCount == 0) {
    showInformation(
        "Quillora found no paragraph associated with \"Heading\" styles in this document.\rThe Table Of Contents "
        "for this document could not be created.\r\rNote: Quillora scans for \"Heading\" styles starting from "
        "current cursor position\rdown to end of documents, or till another Table Of Contents is encountered.\rYou "
        "might need to re-position the cursor to a proper location,\ror create \"Heading\" style associations for "
        "this document.");
  }
  if (Kind == okRemoveTableOfContents && !tocBookmarks.empty() && services.AskOptionalMessage &&
      services.AskOptionalMessage(16, "Quillora is removing a Table of Contents.\r\rWould you like the corresponding "
                                      "bookmarks to be removed too?")) {
    for (std::u16string& name : tocBookmarks) runFollowUp(*this, okRemoveBookmark, {&name}, unRemoveFields);
  }
  if (Kind == okIndex) rebuildIndexIfMoved(*this, Args, ArgCount, indexRun);
  // 10.
  if (Flag(mfMessageShown) && Form && services.FormHasFocus && services.FormHasFocus(Form) && Selection->IsEmpty() &&
      !IsWindowTracking() && services.FormUpdateCaret)
    services.FormUpdateCaret(Form);
}

namespace {

TPage* refreshPage(TDoc& doc, std::int32_t index) {
  return doc.Pages && index >= 0 && index < doc.Pages->Count ? doc.Pages->Get<TPage>(index) : nullptr;
}

// The document's own check of its caret: a caret in the header/footer story
// goes to the first body line of its page (the main text's start while no
// page is laid out); any other has its offset clamped to its paragraph.
void ownCaretCheck(TDoc& doc) {
  TTextPos& caret = doc.Caret;
  if (doc.GetStoryOfPar(caret.Par) == StoryHeadersFooters) {
    const std::int32_t pages = doc.Pages ? doc.Pages->Count : 0;
    const TLine* line = nullptr;
    std::int32_t index = 0;
    if (pages > 0) {
      index = std::clamp(caret.Page, 0, pages - 1);
      line = doc.Pages->Get<TPage>(index)->FindFirstLine(StoriesBody);
    }
    if (line && line->Par) {
      caret = TTextPos{line->Par->Index, line->FirstChar, index, LastLineHint};
    } else {
      caret = TTextPos{};
    }
  } else if (caret.Par >= 0 && caret.Par < doc.GetParCount()) {
    const std::int32_t last = doc.GetPar(caret.Par)->GetLength() - 1;
    if (caret.Offset > last) caret.Offset = last < 0 ? 0 : last;
  }
}

// Step 3: the caret after the operation, leaving header and footer editing
// when the operation's caret lies outside the edited header or footer.
void takeCaret(TDoc& doc, TPostActions& pa) {
  auto* edited = dynamic_cast<TField*>(doc.EditedHeaderFooter);
  const bool inHeaders = doc.GetStoryOfPar(pa.CaretPos.Par) == StoryHeadersFooters;
  if (!edited) {
    if (inHeaders) {
      ownCaretCheck(doc);
      pa.Selection->Clear();
    } else {
      doc.Caret.Par = pa.CaretPos.Par;
      doc.Caret.Offset = pa.CaretPos.Offset;
    }
    return;
  }
  if (PosInFragment(pa.CaretPos, edited->Range)) {
    doc.Caret.Par = pa.CaretPos.Par;
    doc.Caret.Offset = pa.CaretPos.Offset;
    return;
  }
  if (inHeaders) {
    ownCaretCheck(doc);
  } else {
    doc.Caret.Par = pa.CaretPos.Par;
    doc.Caret.Offset = pa.CaretPos.Offset;
  }
  pa.Selection->Clear();
  if (TPage* page = refreshPage(doc, doc.EditedPage)) ClearEditedHeaderFooter(*page);
  doc.EditedHeaderFooter = nullptr;
  doc.RestartBackgroundSpellcheck();
  pa.RepaintRange = ZeroFragment;
}

// Brings the caret inside the edited header or footer (to its start when outside).
void caretIntoEdited(TDoc& doc, const TField& edited) {
  if (PosInFragment(doc.Caret, edited.Range)) return;
  doc.Caret = edited.Range.StartPos;
  doc.Caret.Line = LastLineHint;
}

// Step 6: while a header or footer is edited, the edited page's area is laid
// out again for it; after a change of the pages the object is taken again
// from the edited page.
void retakeEditedHeaderFooter(TDoc& doc, const TPostActions& pa) {
  auto* edited = dynamic_cast<TField*>(doc.EditedHeaderFooter);
  if (!edited || !doc.Pages || doc.Pages->Count == 0) return;
  if (pa.FirstChangedPage != NoPage) {
    doc.EditedPage = std::min(doc.EditedPage, doc.Pages->Count - 1);
    TPage* page = doc.Pages->Get<TPage>(doc.EditedPage);
    TField* taken = page->HeaderField;
    if (page->FooterField && PosInFragment(TTextPos{doc.Caret.Par, 0, 0, 0}, page->FooterField->Range))
      taken = page->FooterField;
    if (taken == edited) {
      caretIntoEdited(doc, *edited);
    } else if (taken) {
      doc.EditedHeaderFooter = edited = taken;
      doc.Caret = taken->Range.StartPos;
      doc.Caret.Line = LastLineHint;
    }
  }
  TPage* page = refreshPage(doc, doc.EditedPage);
  if (!page) return;
  ReformatHeaderFooter(*page, edited);
  caretIntoEdited(doc, *edited);
  doc.RestartBackgroundSpellcheck();
}

// Step 9 with an anchor: the 50 by 50 pixel square above and left of the
// anchor point (the anchor line's box plus the anchor offset) comes into view.
void scrollToAnchor(TDoc& doc, const TPostActions& pa) {
  TTextPos at = pa.AnchorPos;
  LocatePos(doc, at, false);
  if (at.Par < 0 || at.Par >= doc.GetParCount()) return;
  TPar* par = doc.GetPar(at.Par);
  if (par->GetLineCount() == 0) return;
  const TLine* line = par->GetLine(std::clamp(at.Line, 0, par->GetLineCount() - 1));
  if (!line->Box) return;
  std::int32_t bx = 0, by = 0;
  line->Box->GetAbsolutePos(line->Box->PixelMargins().Left, line->Box->PixelMargins().Top, bx, by);
  const std::int32_t x = bx + doc.TwipsToPixelsX(pa.AnchorX), y = by + doc.TwipsToPixelsY(pa.AnchorY);
  const RECT square{x - 50, y - 50, x, y};
  doc.ScrollTo(ScrollPosForRect(doc, square, ScrollOrdinary, false));
}

}  // namespace

void TDoc::RefreshAfterOperation() {
  TPostActions& pa = PostActions[0];
  // 1.
  SetFlag(mfRefreshing, true);
  CountDocumentChange(*this);
  ResetOccurrenceState();
  if (Flag(mfListNumberingStale) && DocServices().RenumberLists) DocServices().RenumberLists(this);
  PendingTableEdit.reset();
  SetFlag(mfRefreshRunning33, true);
  // The draft widths are computed again when next asked for.
  SetFlag(mfKeepDraftWidths, false);
  InvalidateDraftMetrics(*this);
  PushFlagOff(mfRulersFollow);
  PushFlag(mfStoreScrollOnly);
  PushFlag(mfRefreshRaised37);
  PushFlag(mfKeepScrollBars);
  // 2.
  if (pa.FirstChangedPage != NoPage) {
    const TTextPos saved = Caret;
    Caret.Par = pa.CaretPos.Par;
    Caret.Offset = pa.CaretPos.Offset;
    std::int32_t last = GetLastVisiblePage(*this);
    if (EditedHeaderFooter && EditedPage > last) last = EditedPage;
    SetFlag(mfPaginatingForRefresh, true);
    PaginateRange(*this, pa.FirstChangedPage, last + 5);
    SetFlag(mfPaginatingForRefresh, false);
    Caret = saved;
  }
  // 3.
  takeCaret(*this, pa);
  // 4.
  if (!Selection->Equals(*pa.Selection)) pa.RepaintRange = ZeroFragment;
  // 5.
  bool scrolling = !Flag(mfNoScrollToCaret);
  if (scrolling && !pa.Selection->IsEmpty()) {
    TFragment bounds;
    pa.Selection->GetBounds(bounds);
    scrolling = !IsRangeVisible(*this, bounds);
    if (scrolling && !Flag(mfKeepCaret)) {
      Caret.Par = pa.Selection->GetItem(0)->StartPos.Par;
      Caret.Offset = pa.Selection->GetItem(0)->StartPos.Offset;
      Caret.Line = LastLineHint;
    }
  }
  // 6.
  retakeEditedHeaderFooter(*this, pa);
  // 7.
  if (IsInMergedCell(*this, Caret.Par)) {
    Caret = TTextPos{GetMergeOriginPar(*this, Caret.Par), 0, Caret.Page, LastLineHint};
  }
  LocatePos(*this, Caret, false);
  Selection->Assign(*pa.Selection);
  if (!Selection->IsEmpty()) {
    ExpandSelectionToCells(*this);
    SelectionAnchor = Selection->GetItem(0)->StartPos;
  }
  UpdateCurrentFormat(*this);
  // 8.
  if (Form && DocServices().FormHasFocus && DocServices().FormHasFocus(Form) && DocServices().FormHideCaret)
    DocServices().FormHideCaret(Form);
  UpdateCaretShape(*this);
  UpdateCaretPoint(*this);
  const TDocPoint origin = ViewOrigin;
  // 9.
  if (Flag(mfScrollRequest)) {
    SetFlag(mfScrollRequest, false);
    ScrollCaretIntoView(*this, ScrollRequested);
  } else if (scrolling) {
    if (pa.AnchorX == NoPage) {
      ScrollCaretIntoView(*this, Flag(mfSingleTypingStep) ? ScrollAfterTypingUndo : ScrollOrdinary);
    } else {
      scrollToAnchor(*this, pa);
      scrolling = false;
    }
  }
  // 10.
  if (!Flag(mfPaintingSuspended)) {
    RequestSpotlightUpdate();
    bool spotlightMoved = false;
    if (IsSpotlightOn()) {
      TFragment spotlight;
      GetSpotlightRange(*this, spotlight);
      spotlightMoved = !FragmentsEqual(spotlight, GetDocLayout(*this).SpotlightShown);
    }
    if (IsFragmentEmpty(pa.RepaintRange) || origin.X != ViewOrigin.X || origin.Y != ViewOrigin.Y || spotlightMoved) {
      PaintDocument(*this, nullptr);
    } else {
      TCompoundFragment* range = AllocCompoundFragment();
      *range->GetItem(0) = pa.RepaintRange;
      PaintDocument(*this, range);
      ReleaseCompoundFragment(range);
    }
  }
  // 11.
  pa.Reset();
  // 12.
  PopFlags(4);
  if (!scrolling) PushFlag(mfNoScrollToCaret);
  RequestSpotlightUpdate();
  PlaceCaret(*this, Caret, 0);
  if (!scrolling) PopFlag();
  SetFlag(mfSpotlightRepaint, false);
  // 13.
  SetFlag(mfKeepCurrentCharFormat, false);
  if (!Flag(mfFindRunning) && DocServices().ClearFindScopeHint) DocServices().ClearFindScopeHint(this);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
  if (!Flag(mfKeepPanelItems)) {
    StylesPanelData.Clear();
    RevealSelection->Clear();
  }
  DesiredCaretX = NoCaretX;
  HighlightedInstances->Clear();
  if (!Flag(mfKeepOccurrenceMode)) OccurrenceSelection->Clear();
  SetFlag(mfKeepCaret, false);
  SetFlag(mfRefreshing, false);
}
