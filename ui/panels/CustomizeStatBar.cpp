// The status bar customization dialog (see CustomizeStatBar.h).
#include "ui/panels/CustomizeStatBar.h"

#include "core/settings/Options.h"
#include "core/texts/UITexts.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/forms/DlgButtons.h"

static_assert(std::tuple_size_v<decltype(StatusPanelNames)> == StatusBarItemCount, "one name for each item of the panel set");

const TClassInfo& TCustomizeStatusBar::StaticClass() {
  static const TClassInfo info{"TCustomizeStatusBar", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TCustomizeStatusBar::TCustomizeStatusBar(TComponent* AOwner) : TStdDlgForm(AOwner) {}

void TCustomizeStatusBar::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ChkLstBx = FindComponentAs<TCheckListBox>("ChkLstBx");
  SavedItems = Options.View.SBarPanels3;
  for (std::int32_t i = 0; i < StatusBarItemCount; ++i) {
    ChkLstBx->Items->Add(std::string(StatusPanelNames[static_cast<std::size_t>(i)]));
    ChkLstBx->SetChecked(i, (SavedItems >> i) & 1 ? 1 : 0);
  }
  ChkLstBx->OnClickCheck = [this](TObject* s) { ChkLstBxClickCheck(s); };
  ControlsReady = true;
}

void TCustomizeStatusBar::ChkLstBxClickCheck(TObject*) {
  if (!ControlsReady) return;
  std::uint32_t items = 0;
  for (std::int32_t i = 0; i < StatusBarItemCount; ++i)
    if (ChkLstBx->GetChecked(i)) items |= 1u << i;
  Options.View.SBarPanels3 = items;
  InvalidateInterface();
}

void TCustomizeStatusBar::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind == dbCancel) {
    Options.View.SBarPanels3 = SavedItems;
    InvalidateInterface();
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

void ShowCustomizeStatusBarDialog() {
  // Closing by the caption's button or Escape counts as Cancel.
  auto* form = CreateForm<TCustomizeStatusBar>(nullptr);
  TModalResultValue result = 0;
  try {
    result = form->RunModal();
    if (result != 1 && Options.View.SBarPanels3 != form->SavedItems) {
      Options.View.SBarPanels3 = form->SavedItems;
      InvalidateInterface();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}
