// The default language dialog (see DefLangFrm.h).
#include "ui/panels/DefLangFrm.h"

#include "core/text/Languages.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/shell/Templates.h"

const char* const DefaultLanguageQuestion =
    "Do you want the current default language to become that of your default document template?";

namespace {

TStringObject asObject(std::int32_t Lang) { return reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Lang)); }
std::int32_t asLang(TStringObject Object) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Object)); }

bool hasLanguage(std::int32_t Lang) { return Lang != 0 && Lang != FormatUnset; }

}  // namespace

const TClassInfo& TDefLangForm::StaticClass() {
  static const TClassInfo info{"TDefLangForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TDefLangForm::TDefLangForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("DefLangChkBxClick", TNotifyEvent([this](TObject* s) { DefLangChkBxClick(s); }));
  RegisterMethod("DefBtnClick", TNotifyEvent([this](TObject* s) { DefBtnClick(s); }));
  RegisterMethod("LangCmbBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   LangCmbBxDrawItem(c, i, r, s);
                 }));
}

void TDefLangForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  DefLangChkBx = FindComponentAs<TCheckBox>("DefLangChkBx");
  LangCmbBx = FindComponentAs<TComboBox>("LangCmbBx");
}

void TDefLangForm::Setup(TDoc& ADoc) {
  Doc = &ADoc;
  TLangManager& manager = *GetLangManager();
  if (manager.Languages.GetCount() == 0) manager.LoadLanguages();
  TStrings& items = *LangCmbBx->Items;
  items.Clear();
  RecentCount = 0;
  for (std::int32_t i = 0; i < manager.History.Count && i < LangHistoryLength; ++i) {
    const std::int32_t lang = manager.HistoryItem(i);
    items.AddObject(manager.GetLanguageName(lang), asObject(lang));
    ++RecentCount;
  }
  items.AddObject(manager.GetLanguageName(LangNone), asObject(LangNone));
  for (std::int32_t i = 0; i < manager.Languages.GetCount(); ++i)
    items.AddObject(manager.Languages.Get(i), manager.Languages.GetObject(i));
  const std::int32_t current = Doc->DocCharFormat.Language;
  const bool has = hasLanguage(current);
  const std::int32_t wanted = has ? current : UserDefaultLanguage();
  std::int32_t selected = -1;
  for (std::int32_t i = 0; i < items.GetCount() && selected < 0; ++i)
    if (asLang(items.GetObject(i)) == wanted) selected = i;
  if (selected < 0) selected = items.AddObject(manager.GetLanguageName(wanted), asObject(wanted));
  LangCmbBx->SetItemIndex(selected);
  DefLangChkBx->WriteChecked(has);
  DefLangChkBxClick(DefLangChkBx);
}

std::int32_t TDefLangForm::ChosenLanguage() const {
  if (!DefLangChkBx->ReadChecked()) return 0;
  const std::int32_t row = LangCmbBx->GetItemIndex();
  return row >= 0 ? asLang(LangCmbBx->Items->GetObject(row)) : 0;
}

void TDefLangForm::DefLangChkBxClick(TObject*) { LangCmbBx->WriteEnabled(DefLangChkBx->ReadChecked()); }

void TDefLangForm::LangCmbBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  TCanvas& canvas = *LangCmbBx->Canvas;
  const bool selected = (State & odSelected) != 0;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(selected ? clHighlight : clWindow);
  canvas.Font->WriteColor(selected ? clHighlightText : clWindowText);
  if (Index < 0 || Index >= LangCmbBx->Items->GetCount()) {
    canvas.FillRect(Rect);
    return;
  }
  const bool separator = Index == RecentCount - 1 && LangCmbBx->GetDroppedDown();
  GetLangManager()->DrawLanguageItem(asLang(LangCmbBx->Items->GetObject(Index)), &canvas, separator, Rect);
}

void TDefLangForm::DefBtnClick(TObject*) {
  const std::int32_t language = ChosenLanguage();
  ChangeDefaultTemplate(DefaultLanguageQuestion, [language](TDoc& Template) {
    std::int32_t value = language;
    Template.PerformOperation(okDefaultLanguage, {&value});
  });
}

void TDefLangForm::DlgButtonClick(TObject* Sender) {
  TStdDlgForm::DlgButtonClick(Sender);
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (!button || button->Kind != dbOK || !Doc) return;
  std::int32_t language = ChosenLanguage();
  Doc->PerformOperation(okDefaultLanguage, {&language});
  if (language != 0) GetLangManager()->AddToHistory(language);
}

void ShowDefaultLanguageDialog() {
  TDoc* doc = CommandManager().GetTargetDoc();
  if (!doc) return;
  auto* form = CreateForm<TDefLangForm>(nullptr);
  try {
    form->Setup(*doc);
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}
