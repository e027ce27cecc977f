// The language chooser (see ChooseLang.h).
#include "ui/dialogs/language/ChooseLang.h"

#include "core/text/Languages.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Runs a modal list of languages in which each row carries its language id inside the item's
// object pointer, so no object stands behind it. Setup fills the rows in the order recent,
// neutral, all, and counts the recent ones for the drawing code. Chosen turns the selected row
// back into an id. ShowChooseLangDialog ties these together, frees the form on both the normal and
// the exception path, and only then updates the history and the caller's language.
TStringObject asObject(std::int32_t Lang) { return reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Lang)); }
std::int32_t asLang(TStringObject Object) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Object)); }

}  // namespace

const TClassInfo& TChooseLangForm::StaticClass() {
  static const TClassInfo info{"TChooseLangForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TChooseLangForm::TChooseLangForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("LangLstBxDblClick", TNotifyEvent([this](TObject* s) { LangLstBxDblClick(s); }));
  RegisterMethod("LangLstBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   LangLstBxDrawItem(c, i, r, s);
                 }));
}

void TChooseLangForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  LangLstBx = FindComponentAs<TListBox>("LangLstBx");
}

void TChooseLangForm::Setup(std::int32_t Lang, std::int32_t Options) {
  TLangManager& manager = *GetLangManager();
  if (manager.Languages.GetCount() == 0) manager.LoadLanguages();
  TStrings& items = *LangLstBx->Items;
  items.Clear();
  RecentCount = 0;
  for (std::int32_t i = 0; i < manager.History.Count && i < LangHistoryLength; ++i) {
    const std::int32_t lang = manager.HistoryItem(i);
    items.AddObject(manager.GetLanguageName(lang), asObject(lang));
    ++RecentCount;
  }
  if (Options & cloNeutral) items.AddObject(manager.GetLanguageName(LangNone), asObject(LangNone));
  // The manager's own item objects are copied as they are, so they must hold ids in the form that
  // asLang reads.
  for (std::int32_t i = 0; i < manager.Languages.GetCount(); ++i)
    items.AddObject(manager.Languages.Get(i), manager.Languages.GetObject(i));
  // The search runs from the top and stops at the first match, so a language that is both recent
  // and in the full list is selected in its recent row.
  std::int32_t selected = -1;
  if (Lang != LangNotSet) {
    for (std::int32_t i = 0; i < items.GetCount() && selected < 0; ++i)
      if (asLang(items.GetObject(i)) == Lang) selected = i;
    // A language with no row yet gets one at the end, so the current value can still be shown and
    // kept.
    if (selected < 0) selected = items.AddObject(manager.GetLanguageName(Lang), asObject(Lang));
  }
  LangLstBx->WriteItemIndex(selected);
}

std::int32_t TChooseLangForm::Chosen() const {
  const std::int32_t i = LangLstBx->ReadItemIndex();
  return i >= 0 ? asLang(LangLstBx->Items->GetObject(i)) : LangNotSet;
}

void TChooseLangForm::LangLstBxDblClick(TObject*) {
  if (Buttons && Buttons->ButtonsByKind[dbOK]) Buttons->ButtonsByKind[dbOK]->Click();
}

void TChooseLangForm::LangLstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  TCanvas& canvas = *LangLstBx->Canvas;
  const bool selected = (State & odSelected) != 0;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(selected ? clHighlight : clWindow);
  canvas.Font->WriteColor(selected ? clHighlightText : clWindowText);
  if (Index < 0 || Index >= LangLstBx->Items->GetCount()) {
    canvas.FillRect(Rect);
    return;
  }
  // The flag is true for the last recent row only; with no recent languages the comparison is with
  // -1, which no row reaching this point has.
  GetLangManager()->DrawLanguageItem(asLang(LangLstBx->Items->GetObject(Index)), &canvas, Index == RecentCount - 1,
                                     Rect);
}

bool ShowChooseLangDialog(std::int32_t& Lang, std::int32_t Options, const std::string& Caption,
                          std::int32_t HelpContext) {
  auto* form = CreateForm<TChooseLangForm>(nullptr);
  bool ok = false;
  std::int32_t chosen = LangNotSet;
  try {
    form->SetText(Caption);
    form->SetHelpId(HelpContext);
    form->Setup(Lang, Options);
    ok = form->RunModal() == 1;
    chosen = form->Chosen();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  if (!ok) return false;
  // The history is updated on OK even if the language stayed the same and the function goes on to
  // return false.
  if (chosen != LangNotSet) GetLangManager()->AddToHistory(chosen);
  if (chosen == Lang && !(Options & cloAlwaysChanged)) return false;
  Lang = chosen;
  return true;
}
