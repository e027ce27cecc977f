// The menu rules' questions about the target document: notes, fields and
// links at the selection, the caret's note story, section break and list,
// the paragraph spacing, selected pictures and the table selection; and
// those about the shell: the Didora Vozo's window, side-by-side viewing,
// the document bar's selection, the Insert Picture and language histories
// and the format of new documents.
#include "ui/shell/MainMenus.h"

#include <algorithm>
#include <vector>

#include "core/containers/List.h"
#include "core/text/Languages.h"
#include "core/ui/Folders.h"
#include "document/history/Dispatcher.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "platform/nls/CodePages.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/MenuBinding.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/FileNames.h"

namespace {

TDoc* targetDoc() { return CommandManager().GetTargetDoc(); }

// The fields, links and notes at the target's selection, collected anew
// (empty lists while fields cannot be told apart yet).
const TList* fieldsAtSelection(TFieldsAtSelection Kind) {
  TDoc* doc = targetDoc();
  if (!doc || !FieldWorkers().CollectFieldsAtSelection) return nullptr;
  try {
    FieldWorkers().CollectFieldsAtSelection(*doc, 255);
  } catch (const EOperationUnavailable&) {
    return nullptr;
  }
  return doc->FieldLists[static_cast<std::size_t>(Kind)];
}

// The code fields that meet the selection (the innermost one around the
// caret without a selection), in the order of their starts.
std::vector<TField*> codeFieldsAtSelection() {
  std::vector<TField*> fields;
  TDoc* doc = targetDoc();
  if (!doc) return fields;
  doc->UpdateFieldIndex();
  if (doc->Selection->IsEmpty()) {
    if (TField* f = doc->FindFieldAt(doc->Caret, nullptr, nullptr, 255, FieldKindCode)) fields.push_back(f);
    return fields;
  }
  TList found;
  for (std::int32_t n = 0; n < doc->Selection->GetCount(); ++n) {
    const TFragment& fragment = *doc->Selection->GetItem(n);
    found.Count = 0;
    doc->GetFieldsInRange(fragment, found);
    for (std::int32_t i = 0; i < found.Count; ++i) {
      TField* f = found.Get<TField>(i);
      if (f->Kind != FieldKindCode || std::find(fields.begin(), fields.end(), f) != fields.end()) continue;
      if (IntersectFragments(nullptr, f->Range, fragment) || PosInFragment(f->Range.StartPos, fragment))
        fields.push_back(f);
    }
  }
  std::stable_sort(fields.begin(), fields.end(), [](const TField* a, const TField* b) {
    return CompareTextPos(a->Range.StartPos, b->Range.StartPos) < 0;
  });
  return fields;
}

std::int32_t countAtSelection(TFieldsAtSelection Kind) {
  const TList* list = fieldsAtSelection(Kind);
  return list ? list->Count : 0;
}

// Takes Value into Merged: the first value stays, a different one marks a mix.
void mergeValue(std::int32_t& Merged, bool& First, std::int32_t Value) {
  if (First) Merged = Value;
  else if (Merged != Value) Merged = FormatUnset;
  First = false;
}

// The vertical alignment of the selected cells and the alignment of their
// paragraphs (FormatUnset where they differ); without a selection those of
// the caret's cell and the current paragraph format.
void cellAlignment(std::int32_t& Vertical, std::int32_t& Paragraph) {
  Vertical = Paragraph = -1;
  TDoc* doc = targetDoc();
  if (!doc) return;
  const bool selection = !doc->Selection->IsEmpty();
  bool firstVertical = true, firstParagraph = true;
  for (std::int32_t start : GetSelectedCellStarts(*doc)) {
    const TTableRow* row = GetTableRow(*doc, start);
    const std::int32_t cell = GetCellNumber(*doc, start);
    if (row && cell >= 0 && cell < GetTableRowCellCount(*row))
      mergeValue(Vertical, firstVertical, TableCellValue(*row, cell, tcVertAlign));
    if (!selection) continue;
    TFragment range;
    GetCellRange(*doc, start, range);
    for (std::int32_t par = range.StartPos.Par; par <= range.EndPos.Par && par < doc->GetParCount(); ++par)
      mergeValue(Paragraph, firstParagraph, doc->GetPar(par)->ParFormat().Alignment);
  }
  if (!selection) Paragraph = doc->CurrentParFormat.Alignment;
}

}  // namespace

void FillDocumentMenuQueries(TMenuQueries& q) {
  // The check marks of the cell-alignment grid.
  q.CellAlignment = cellAlignment;
  q.NotesAtSelection = [](bool Endnotes) { return countAtSelection(Endnotes ? faEndnotes : faFootnotes); };
  q.CaretInNote = [](bool Endnote) {
    TDoc* doc = targetDoc();
    return doc && doc->GetStoryOfPar(doc->Caret.Par) == (Endnote ? StoryEndnotes : StoryFootnotes);
  };
  q.ParagraphSpacing = [](std::int32_t& Before, std::int32_t& After) {
    if (TDoc* doc = targetDoc()) {
      Before = doc->CurrentParFormat.SpaceBefore;
      After = doc->CurrentParFormat.SpaceAfter;
    }
  };
  q.TableSelectionKind = []() -> std::int32_t {
    TDoc* doc = targetDoc();
    return doc ? GetTableSelectionKind(*doc) : 0;
  };
  q.ObjectsSelected = [](bool HorizontalLines) -> std::int32_t {
    TDoc* doc = targetDoc();
    if (!doc) return 0;
    TList found;
    FindObjectsInSelection(*doc, &found, nullptr, HorizontalLines ? 2 : 1);
    return found.Count;
  };
  q.SingleLevelList = [] {
    TDoc* doc = targetDoc();
    if (!doc || doc->CurrentParFormat.List == 0) return false;
    const TAutoList* list = doc->Refs.GetAs<TAutoList>(doc->CurrentParFormat.List);
    return list && list->SingleLevel != 0;
  };
  q.FieldAtSelection = [](std::int32_t& Count) -> std::string {
    const std::vector<TField*> fields = codeFieldsAtSelection();
    Count = static_cast<std::int32_t>(fields.size());
    if (fields.empty()) return std::string();
    std::u16string name;
    GetFieldDisplayName(*fields.front(), name);
    return WideToUtf8(name);
  };
  q.HyperlinksAtSelection = [] { return countAtSelection(faHyperlinks); };
  q.FirstFieldCode = []() -> std::int32_t {
    const std::vector<TField*> fields = codeFieldsAtSelection();
    return fields.empty() ? -1 : fields.front()->FieldType;
  };
  q.SectionBreakKind = []() -> std::int32_t {
    // The break that ends the caret's paragraph.
    TDoc* doc = targetDoc();
    const auto* section = doc ? dynamic_cast<const TSection*>(doc->GetPar(doc->Caret.Par)->GetSectionBreak()) : nullptr;
    return section ? section->SectFormat.BreakKind : -1;
  };
}


void FillShellMenuQueries(TMenuQueries& q) {
  // 6400 reads "Hide" while the Didora Vozo's window is among the open documents.
  q.DidoraVozoShown = [] {
    const auto& shown = ViewCommandHooks().ClippyBankShown;
    return shown && shown();
  };
  q.SideBySide = [] {
    const TDocDispatcher* d = GetDocDispatcher();
    return d && d->SideBySide.First && d->SideBySide.Second;
  };
  q.SelectedOnDocumentBar = []() -> std::int32_t {
    const TDocDispatcher* d = GetDocDispatcher();
    return d ? static_cast<std::int32_t>(d->SelectedDocs.size()) : 0;
  };
  // The Insert Picture menu lists the pictures inserted lately.
  q.InsertPictureHistory = [] {
    const TDocDispatcher* d = GetDocDispatcher();
    return d && d->RecentLists[TDocDispatcher::InsertPictureFiles].Items.GetCount() > 0;
  };
  q.LanguageHistory = [] {
    const TLangManager* languages = GetLangManager();
    return languages && languages->History.Count > 0;
  };
  q.NewDocumentFormat = DefaultDocumentFormat;
  // 660 reads "Install to PC..." on a copy that runs from a removable drive.
  q.PortableInstallation = IsPortableInstallation;
}
