// The apply-document-template dialog (see ApplyDocTemplateFrm.h).
#include "ui/dialogs/styles/ApplyDocTemplateFrm.h"

#include <map>
#include <memory>
#include <optional>

#include "core/settings/Options.h"
#include "document/history/FormatSteps.h"
#include "document/history/Operation.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/ListDefinitions.h"
#include "operations/PageSettings.h"
#include "operations/StyleOperations.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/Templates.h"

namespace {

// The undo name "apply document template".
constexpr std::uint8_t UndoApplyTemplate = 37;

// Where the dialog was closed last in this run.
std::optional<std::pair<std::int32_t, std::int32_t>>& rememberedPlace() {
  // A function-local static, so the place lasts from one run of the dialog to the next, and
  // ShowApplyTemplateDialog writes it through the returned reference. It stays empty until the
  // dialog has been closed once.
  static std::optional<std::pair<std::int32_t, std::int32_t>> place;
  return place;
}

// The steps of ApplyDocumentTemplate, inside its operation.
void applySteps(TDoc& Doc, TDoc& Source) {
  // The page settings of the source's first section on the main text.
  if (Source.Sections && Source.Sections->Count > 0) {
    TFragment main;
    GetMainTextRange(Doc, main);
    ApplyPageParams(Doc, Source.Sections->Get<TSection>(0)->PageParams, main);
  }
  // Every style of the source, same-named ones replaced without asking.
  if (!Source.Styles || !Doc.Styles || Source.Styles->Count() == 0) return;
  // The import works on a copy of the document's style list. Doc.Styles stays as it was until
  // FormatDocumentStyles receives the finished sheet, so the early returns below drop only the
  // copy.
  auto sheet = std::make_unique<TStyleList>(&Doc);
  sheet->Refs = Doc.Styles->Refs;
  sheet->Assign(*Doc.Styles);
  TImportStylesInfo import;
  import.Mode = 1;
  import.Source = Source.Styles;
  for (std::int32_t i = 0; i < Source.Styles->Count(); ++i) import.ToImport.AddInt(i);
  if (!sheet->ImportStyles(import, false)) return;
  if (import.Added.Count == 0 && import.Replaced.Count == 0) return;
  // The lists the imported styles name are copied in, once each.
  if (&Source != &Doc) {
    // Maps a list id of the source to the id of its copy in Doc. Two imported styles that both
    // name list 5 get the same new id, so they go on sharing one list.
    std::map<std::int32_t, std::int32_t> copies;
    auto fix = [&](std::int32_t Index) {
      TStyle* s = sheet->GetStyle(Index);
      if (!s || !s->HasList()) return;
      const std::int32_t id = s->ParFormat.List;
      auto found = copies.find(id);
      if (found == copies.end()) {
        std::int32_t copyId = 0;
        // A list id that the source cannot resolve leaves copyId at 0. That is remembered too, and
        // the style then loses both its list and its level instead of keeping an id that belongs
        // to another document.
        if (const auto* list = Source.Refs.GetAs<TAutoList>(id)) {
          TAutoList* copy = TAutoList::CopyFor(*list, Doc);
          AddListDefinition(Doc, copy);
          // The id is asked for only after AddListDefinition has brought the copy into the
          // document.
          copyId = Doc.Refs.IdOf(copy);
        }
        found = copies.emplace(id, copyId).first;
      }
      s->ParFormat.List = found->second != 0 ? found->second : FormatUnset;
      if (found->second == 0) s->ParFormat.ListLevel = FormatUnset;
    };
    for (std::int32_t i = 0; i < import.Added.Count; ++i) fix(static_cast<std::int32_t>(import.Added.GetInt(i)));
    for (std::int32_t i = 0; i < import.Replaced.Count; ++i) fix(static_cast<std::int32_t>(import.Replaced.GetInt(i)));
  }
  auto* info = new TFormatStyleListInfo();
  // The replaced styles and the styles based on them are applied again.
  for (std::int32_t i = 0; i < import.Replaced.Count; ++i) {
    const auto index = static_cast<std::int32_t>(import.Replaced.GetInt(i));
    info->RedefinedStyles->AddInt(index);
    TList derived;
    // Doc.Styles still holds the old styles here. The sheet began as a copy of it, so a replaced
    // style has the same index in both.
    Doc.Styles->GetDerivedStyles(index, derived, true);
    for (std::int32_t k = 0; k < derived.Count; ++k) {
      bool listed = false;
      for (std::int32_t j = 0; j < info->RedefinedStyles->Count && !listed; ++j)
        listed = info->RedefinedStyles->GetInt(j) == derived.GetInt(k);
      if (!listed) info->RedefinedStyles->AddInt(derived.GetInt(k));
    }
  }
  // The sheet is handed over to info, so the unique_ptr must let go of it first.
  info->NewStyles = sheet.release();
  FormatDocumentStyles(Doc, nullptr, nullptr, info);
}

}  // namespace

bool ApplyDocumentTemplate(TDoc& Doc, TDoc& Source) {
  // Everything runs as one operation, which is what lets TakeBackPreview remove a whole preview
  // with a single undo step.
  return RunAsOperation(Doc, UndoApplyTemplate, [&] { applySteps(Doc, Source); });
}

const TClassInfo& TApplyTemplateForm::StaticClass() {
  static const TClassInfo info{"TApplyTemplateForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TApplyTemplateForm::TApplyTemplateForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("DocLstBxDblClick", TNotifyEvent([this](TObject* s) { DocLstBxDblClick(s); }));
}

void TApplyTemplateForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  DocLstBx = FindComponentAs<TListBox>("DocLstBx");
  PreviewChkBx = FindComponentAs<TCheckBox>("PreviewChkBx");
}

void TApplyTemplateForm::BeforeDestruction() {
  freeSource();
  TStdDlgForm::BeforeDestruction();
}

void TApplyTemplateForm::freeSource() {
  // SourceOpen is filled by LoadTemplate. Only a source loaded for this dialog is deleted; one
  // that was already open stays alive.
  if (Source && !SourceOpen) delete Source;
  Source = nullptr;
  SourceOpen = false;
  SourceItem = -1;
}

TDoc* TApplyTemplateForm::loadSource() {
  const std::int32_t item = DocLstBx->ReadItemIndex();
  // The loaded source is kept for the selected row, so toggling the preview or pressing OK does
  // not load it again. A null result is kept as well.
  if (item == SourceItem) return Source;
  freeSource();
  if (item < 0 || item >= static_cast<std::int32_t>(Sources.size())) return nullptr;
  Source = LoadTemplate(Sources[static_cast<std::size_t>(item)].Name, SourceOpen);
  SourceItem = item;
  return Source;
}

void TApplyTemplateForm::Setup(TDoc& ADoc) {
  // Filling the controls may fire their change handlers, so those are held off until the end.
  // Refresh is then called once directly.
  Active = false;
  Doc = &ADoc;
  Sources = ListStyleSources(&ADoc);
  DocLstBx->Items->Clear();
  for (const TStyleSource& s : Sources) DocLstBx->Items->Add(s.Caption);
  DocLstBx->WriteItemIndex(Sources.empty() ? -1 : 0);
  PreviewChkBx->WriteChecked((Options.Internal.Flags & InternalApplyTemplatePreview) != 0);
  if (const auto& place = rememberedPlace()) {
    WritePosition(poDesigned);
    SetBounds(place->first, place->second, Width, Height);
  }
  Refresh();
  Active = true;
}

void TApplyTemplateForm::ApplySource() {
  TDoc* source = loadSource();
  if (!Doc || !source) return;
  // The old preview goes before the new one is applied. When the user moves from source A to
  // source B, A is undone first and B starts from the untouched document.
  TakeBackPreview();
  PreviewApplied = ApplyDocumentTemplate(*Doc, *source);
}

void TApplyTemplateForm::TakeBackPreview() {
  if (!PreviewApplied || !Doc) return;
  Doc->UndoStep(true);
  // Without this the discarded preview could be brought back with Redo.
  Doc->ClearRedoHistory();
  PreviewApplied = false;
}

void TApplyTemplateForm::Refresh() {
  const bool preview = PreviewChkBx->ReadChecked();
  // The setting is stored as soon as the box changes, so Cancel does not undo it.
  if (preview) Options.Internal.Flags |= InternalApplyTemplatePreview;
  else Options.Internal.Flags &= ~InternalApplyTemplatePreview;
  if (preview) ApplySource();
  else TakeBackPreview();
}

void TApplyTemplateForm::ControlChange(TObject*) {
  if (!Active) return;
  // Active also blocks re-entry while the document is being changed, and it is set again on an
  // exception, or the controls would stop responding.
  Active = false;
  try {
    Refresh();
  } catch (...) {
    Active = true;
    throw;
  }
  Active = true;
}

void TApplyTemplateForm::DocLstBxDblClick(TObject* Sender) {
  if (DocLstBx->ReadItemIndex() >= 0) DlgButtonClick(Sender);
}

void TApplyTemplateForm::DlgButtonClick(TObject* Sender) {
  // A double click arrives with the list box as Sender, so the cast gives null and the call is
  // handled like OK.
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) {
    TakeBackPreview();
    return;
  }
  // With the preview on, the change is already in the document, and applying it again would add a
  // second undo step.
  if (!PreviewApplied) ApplySource();
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowApplyTemplateDialog(TDoc& Doc) {
  auto* form = CreateForm<TApplyTemplateForm>(nullptr);
  bool changed = false;
  try {
    form->Setup(Doc);
    const bool ok = form->RunModal() == mrOk;
    // Closed another way than by its buttons: a preview goes back too.
    if (!ok) form->TakeBackPreview();
    // Read before the form is freed. After OK, PreviewApplied tells whether the source really
    // changed the document, with or without the preview.
    changed = ok && form->PreviewApplied;
    rememberedPlace() = std::make_pair(form->Left, form->Top);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return changed;
}
