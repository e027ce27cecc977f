// The keyboard layout chooser.
#include "ui/dialogs/layouts/ChooseKeyLayout.h"

#include "core/text/Languages.h"
#include "ui/framework/controls/StdCtrls.h"

// Lets the user pick two different keyboard layouts from two lists with the same content. Each
// row's object is the layout itself, so a click leads straight to the pointer kept in SrcLayout or
// DestLayout. Both click handlers go through picked, which settles clashes and has ShowChoice set
// both highlights again. ShowChooseKeyLayoutDialog translates between the caller's indices and
// these pointers.
const TClassInfo& TChooseKeyLayoutForm::StaticClass() {
  static const TClassInfo info{"TChooseKeyLayoutForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TChooseKeyLayoutForm::TChooseKeyLayoutForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("SrcLayoutLstBxClick", TNotifyEvent([this](TObject* s) { SrcLayoutLstBxClick(s); }));
  RegisterMethod("DestLayoutLstBxClick", TNotifyEvent([this](TObject* s) { DestLayoutLstBxClick(s); }));
  RegisterMethod("LstBxDblClick", TNotifyEvent([this](TObject* s) { LstBxDblClick(s); }));
}

void TChooseKeyLayoutForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  SrcLayoutLstBx = FindComponentAs<TListBox>("SrcLayoutLstBx");
  DestLayoutLstBx = FindComponentAs<TListBox>("DestLayoutLstBx");
}

void TChooseKeyLayoutForm::Setup(TLayout* Src, TLayout* Dest) {
  SrcLayout = Src;
  DestLayout = Dest;
  const TLayoutManager& manager = *GetLayoutManager();
  for (TListBox* list : {SrcLayoutLstBx, DestLayoutLstBx}) {
    TStrings& items = *list->Items;
    items.BeginUpdate();
    items.Clear();
    for (std::int32_t i = 0; i < manager.Layouts.Count; ++i) {
      TLayout* layout = manager.GetLayout(i);
      items.AddObject(layout->LanguageName, layout);
    }
    items.EndUpdate();
  }
  ShowChoice();
}

void TChooseKeyLayoutForm::ShowChoice() {
  // Click events raised while the highlights are being set are ignored by picked, so they cannot
  // change the pair halfway through.
  ListsReady = false;
  for (auto [list, layout] : {std::pair{SrcLayoutLstBx, SrcLayout}, std::pair{DestLayoutLstBx, DestLayout}}) {
    list->WriteItemIndex(layout ? list->Items->IndexOfObject(layout) : -1);
  }
  ListsReady = true;
}

TLayout* TChooseKeyLayoutForm::OtherLayout(const TLayout* L) const {
  const TLayoutManager& manager = *GetLayoutManager();
  for (std::int32_t i = 0; i < manager.Layouts.Count; ++i)
    if (manager.GetLayout(i) != L) return manager.GetLayout(i);
  return nullptr;
}

// Chosen and Other refer to the form's own fields, swapped by the two callers. With layouts A, B,
// C and the pair A to B, clicking B as the source makes the target A, the first layout that is not
// B. With a single layout installed Other becomes null.
void TChooseKeyLayoutForm::picked(TListBox* List, TLayout*& Chosen, TLayout*& Other) {
  if (!ListsReady || !List) return;
  const std::int32_t index = List->ReadItemIndex();
  if (index < 0) return;
  Chosen = static_cast<TLayout*>(List->Items->GetObject(index));
  if (Chosen == Other) Other = OtherLayout(Chosen);
  ShowChoice();
}

void TChooseKeyLayoutForm::SrcLayoutLstBxClick(TObject*) { picked(SrcLayoutLstBx, SrcLayout, DestLayout); }

void TChooseKeyLayoutForm::DestLayoutLstBxClick(TObject*) { picked(DestLayoutLstBx, DestLayout, SrcLayout); }

void TChooseKeyLayoutForm::LstBxDblClick(TObject* Sender) { DlgButtonClick(Sender); }

bool ShowChooseKeyLayoutDialog(std::int32_t& Source, std::int32_t& Target) {
  TLayoutManager& manager = *GetLayoutManager();
  // An index outside the list gives null, which leaves that list without a highlight.
  auto layoutAt = [&](std::int32_t i) {
    return i >= 0 && i < manager.Layouts.Count ? manager.GetLayout(i) : nullptr;
  };
  auto* form = CreateForm<TChooseKeyLayoutForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(layoutAt(Source), layoutAt(Target));
    // OK with only one side chosen counts as no result, and Source and Target keep their values.
    ok = form->RunModal() == 1 && form->SrcLayout && form->DestLayout;
    if (ok) {
      Source = manager.Layouts.IndexOfItem(form->SrcLayout);
      Target = manager.Layouts.IndexOfItem(form->DestLayout);
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
